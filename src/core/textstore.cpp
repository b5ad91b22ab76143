#include "core/textstore.h"

#include <zstd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace sarvento {

namespace {

// The first pass: zstd's default, as fast as its lowest levels on text here and a few per cent smaller.
constexpr int kFastLevel = 3;
// The pass made when the worker is otherwise idle: on text here it takes 15 to 20 % less than level 3
// in the same blocks, at about 7 MB/s, and decompresses as fast.
constexpr int kFinalLevel = 16;
// How much of a block the compressor takes at a time.
constexpr std::size_t kCompressStep = std::size_t{64} << 10;
// How long no block must have been sealed before the slow pass starts.
constexpr std::chrono::milliseconds kSettleQuiet{1000};

// Copies bytes [from, from + n) of a raw block, given as its pieces and their starts, to out.
void CopyPieces(const std::vector<TSharedText>& pieces, const std::vector<std::size_t>& starts,
                std::size_t from, std::size_t n, char* out) {
  std::size_t i =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin());
  for (i = i == 0 ? 0 : i - 1; n > 0 && i < pieces.size(); ++i) {
    const std::size_t at = from - starts[i];
    const std::size_t take = std::min(n, pieces[i].size() - at);
    std::memcpy(out, pieces[i].data() + at, take);
    out += take;
    from += take;
    n -= take;
  }
}

void GiveBackFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

TTextStore::TTextStore(std::size_t blockBytes, std::size_t cacheBlocks)
    : blockBytes_(std::max<std::size_t>(1, blockBytes)), cacheBlocks_(std::max<std::size_t>(1, cacheBlocks)) {
  blocks_.push_back(std::make_unique<Block>());
}

TTextStore::~TTextStore() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
  ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(dctx_));
}

std::uint64_t TTextStore::Append(const TSharedText& text) {
  const std::uint64_t start = size_;
  const bool large = text.size() > blockBytes_;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t room = blockBytes_ - openBytes_;
    const std::size_t take = std::min(room, text.size() - pos);
    TSharedText piece = text.Sub(pos, take);
    if (large && take < room) {
      piece = TSharedText(std::string(piece.View()));
    }
    AppendPiece(std::move(piece));
    pos += take;
  }
  return start;
}

void TTextStore::AppendPiece(TSharedText piece) {
  openBytes_ += piece.size();
  size_ += piece.size();
  Block* open = blocks_.back().get();
  {
    // The open block is this thread's alone until it is queued; the lock orders its pieces before the
    // worker's read of them.
    const std::lock_guard lock(mutex_);
    open->starts.push_back(openBytes_ - piece.size());
    open->pieces.push_back(std::move(piece));
    if (openBytes_ < blockBytes_) {
      return;
    }
    queue_.push_back(open);
    queued_.store(queue_.size(), std::memory_order_relaxed);
    lastSeal_ = std::chrono::steady_clock::now();
  }
  blocks_.push_back(std::make_unique<Block>());
  openBytes_ = 0;
  if (!worker_.joinable()) {
    worker_ = std::thread(&TTextStore::Work, this);
  }
  wake_.notify_one();
}

std::size_t TTextStore::Compress(void* context, int level, const char* raw, std::size_t size,
                                 std::string& out, bool yields, bool& yielded) const {
  yielded = false;
  auto* cctx = static_cast<ZSTD_CCtx*>(context);
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
  // The whole block is one frame, as a one-shot compression would make it; fed in steps so that the
  // slow pass notices a store going away.
  ZSTD_CCtx_setPledgedSrcSize(cctx, size);
  ZSTD_outBuffer output{out.data(), out.size(), 0};
  ZSTD_inBuffer input{raw, 0, 0};
  for (;;) {
    if (stop_.load(std::memory_order_relaxed)) {
      return 0;
    }
    if (yields && queued_.load(std::memory_order_relaxed) > 0) {
      yielded = true;
      return 0;
    }
    input.size = std::min(size, input.pos + kCompressStep);
    const bool last = input.size == size;
    const std::size_t left = ZSTD_compressStream2(cctx, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
    if (ZSTD_isError(left)) {
      return 0;
    }
    if (last && left == 0) {
      return output.pos;
    }
  }
}

void TTextStore::Work() {
  // The slow pass's context (several MiB) and buffers are made when it has work and let go when
  // there is none. The first pass's context (about 1.5 MiB) and its output buffer are kept from the
  // first sealed block on, a cost paid once: made again for each capture, their fresh pages came on
  // top of every capture's peak, while the text before it is still held by the window.
  ZSTD_CCtx* fast = nullptr;
  ZSTD_CCtx* slow = nullptr;
  ZSTD_DCtx* dctx = nullptr;
  std::string raw;
  std::string out;
  auto lastTrim = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  for (;;) {
    Block* block = nullptr;
    bool first = true;
    std::shared_ptr<const std::string> old;
    {
      std::unique_lock lock(mutex_);
      // The slow pass waits until no block has been sealed for a while: while texts come in, its
      // context of several MiB and its CPU would come on top of the reads that bring them.
      const auto settleDue = [this] {
        return !settle_.empty() && std::chrono::steady_clock::now() - lastSeal_ >= kSettleQuiet;
      };
      const auto hasWork = [this, &settleDue] { return stop_ || !queue_.empty() || settleDue(); };
      if (!hasWork()) {
        lock.unlock();
        ZSTD_freeCCtx(slow);
        ZSTD_freeDCtx(dctx);
        slow = nullptr;
        dctx = nullptr;
        std::string().swap(raw);
        lock.lock();
      }
      // Memory let go less than a second after the last hand-back goes back once that second is
      // over, unless more work comes first; blocks waiting for the slow pass are taken up once the
      // texts have been quiet long enough.
      auto until = std::chrono::steady_clock::time_point::max();
      if (trimDue_) {
        until = lastTrim + std::chrono::seconds(1);
      }
      if (!settle_.empty()) {
        until = std::min(until, lastSeal_ + kSettleQuiet);
      }
      if (until == std::chrono::steady_clock::time_point::max()) {
        wake_.wait(lock, hasWork);
      } else {
        wake_.wait_until(lock, until, hasWork);
      }
      if (stop_) {
        break;
      }
      if (!hasWork()) {
        lock.unlock();
        GiveBackFreeMemory();
        lastTrim = std::chrono::steady_clock::now();
        lock.lock();
        trimDue_ = false;
        idle_.notify_all();
        continue;
      }
      // Sealed blocks first: their raw bytes are what the memory is waiting for.
      first = !queue_.empty();
      block = first ? queue_.front() : settle_.front();
      old = block->packed;
    }
    // A queued block's pieces change only below, under the lock: they are read here without it. Only
    // this thread changes a compressed block's packed form.
    std::vector<TSharedText> pieces;
    std::shared_ptr<const std::string> packed;
    bool yielded = false;
    try {
      ZSTD_CCtx*& context = first ? fast : slow;
      context = context != nullptr ? context : ZSTD_createCCtx();
      ZSTD_CCtx* cctx = context;
      out.resize(ZSTD_compressBound(blockBytes_));
      bool have = cctx != nullptr;
      // A block that is one piece of a text (most of a large capture) is compressed where it lies;
      // gathered into a buffer of the worker's, its bytes would be in memory twice while it runs.
      const char* source = raw.data();
      if (have && first && block->pieces.size() == 1) {
        source = block->pieces.front().data();
      } else if (have && first) {
        raw.resize(blockBytes_);
        source = raw.data();
        CopyPieces(block->pieces, block->starts, 0, blockBytes_, raw.data());
      } else if (have) {
        dctx = dctx != nullptr ? dctx : ZSTD_createDCtx();
        raw.resize(blockBytes_);
        source = raw.data();
        const std::size_t n =
            dctx == nullptr ? 0
                            : ZSTD_decompressDCtx(dctx, raw.data(), blockBytes_, old->data(), old->size());
        have = dctx != nullptr && !ZSTD_isError(n) && n == blockBytes_;
      }
      const std::size_t n =
          have ? Compress(cctx, first ? kFastLevel : kFinalLevel, source, blockBytes_, out, !first, yielded)
               : 0;
      if (n > 0 && (first || n < old->size())) {
        packed = std::make_shared<const std::string>(out.data(), n);
      }
    } catch (const std::bad_alloc&) {
      // No memory for the compressed form: the block stays as it was.
    }
    bool drained = false;
    {
      const std::lock_guard lock(mutex_);
      // A slow pass that gave way is made again from the start once the queue is empty.
      if (!yielded) {
        (first ? queue_ : settle_).pop_front();
      }
      queued_.store(queue_.size(), std::memory_order_relaxed);
      if (packed != nullptr) {
        compressedBytes_ += packed->size();
        compressedBytes_ -= old != nullptr ? old->size() : 0;
        // A block that did not compress at the fast level (random bytes) is not worth the slow one.
        if (first && packed->size() < blockBytes_ - blockBytes_ / 8) {
          settle_.push_back(block);
        }
        block->packed = std::move(packed);
        // Let go of the raw bytes here, outside the lock, below.
        pieces.swap(block->pieces);
        block->starts = {};
        trimDue_ = true;
      }
      drained = queue_.empty();
    }
    pieces.clear();
    old.reset();
    if (drained && std::chrono::steady_clock::now() - lastTrim >= std::chrono::seconds(1)) {
      // The raw bytes let go above were mostly the bytes of texts read from the clipboard; their
      // memory goes back to the system rather than staying in the allocator's free lists. Not more
      // than once a second: the allocator is held while it looks.
      GiveBackFreeMemory();
      lastTrim = std::chrono::steady_clock::now();
      const std::lock_guard lock(mutex_);
      trimDue_ = false;
    }
    idle_.notify_all();
  }
  ZSTD_freeDCtx(dctx);
  ZSTD_freeCCtx(slow);
  ZSTD_freeCCtx(fast);
}

void TTextStore::WaitIdle() const {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty(); });
}

void TTextStore::WaitSettled() const {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && settle_.empty() && !trimDue_; });
}

std::shared_ptr<const std::string> TTextStore::ReadRaw(std::size_t b, std::size_t from, std::size_t n,
                                                       TSharedText* view, char* out) const {
  const std::lock_guard lock(mutex_);
  const Block& block = *blocks_[b];
  if (block.packed != nullptr) {
    return block.packed;
  }
  if (view != nullptr) {
    const auto next = std::upper_bound(block.starts.begin(), block.starts.end(), from);
    const std::size_t i = static_cast<std::size_t>(next - block.starts.begin()) - 1;
    if (i < block.pieces.size() && from + n <= block.starts[i] + block.pieces[i].size()) {
      *view = block.pieces[i].Sub(from - block.starts[i], n);
      return nullptr;
    }
  }
  if (out != nullptr) {
    CopyPieces(block.pieces, block.starts, from, n, out);
  }
  return nullptr;
}

void TTextStore::Unpack(const std::string& packed, char* out, std::size_t size) const {
  if (dctx_ == nullptr) {
    dctx_ = ZSTD_createDCtx();
    if (dctx_ == nullptr) {
      throw std::bad_alloc();
    }
  }
  const std::size_t n =
      ZSTD_decompressDCtx(static_cast<ZSTD_DCtx*>(dctx_), out, size, packed.data(), packed.size());
  if (ZSTD_isError(n) || n != size) {
    throw std::runtime_error("a block of the text store does not decompress");
  }
}

const std::shared_ptr<char[]>& TTextStore::Decompressed(std::size_t b, const std::string& packed) const {
  const auto found =
      std::find_if(cache_.begin(), cache_.end(), [b](const Cached& cached) { return cached.block == b; });
  if (found != cache_.end()) {
    std::rotate(found, found + 1, cache_.end());
    return cache_.back().bytes;
  }
  std::shared_ptr<char[]> bytes;
  if (cache_.size() >= cacheBlocks_) {
    // The least recently used block goes; its buffer is used again unless a view still holds it.
    if (cache_.front().bytes.use_count() == 1) {
      bytes = std::move(cache_.front().bytes);
    }
    cache_.erase(cache_.begin());
  }
  if (bytes == nullptr) {
    bytes = std::shared_ptr<char[]>(new char[blockBytes_]);
  }
  Unpack(packed, bytes.get(), blockBytes_);
  cache_.push_back({b, std::move(bytes)});
  return cache_.back().bytes;
}

TSharedText TTextStore::Bytes(std::uint64_t offset, std::size_t size) const {
  if (offset >= size_ || size == 0) {
    return {};
  }
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
  const std::size_t b = static_cast<std::size_t>(offset / blockBytes_);
  const std::size_t from = static_cast<std::size_t>(offset - std::uint64_t{b} * blockBytes_);
  if (from + size <= blockBytes_) {
    TSharedText view;
    if (const auto packed = ReadRaw(b, from, size, &view, nullptr)) {
      const std::shared_ptr<char[]>& bytes = Decompressed(b, *packed);
      return TSharedText(std::shared_ptr<const void>(bytes), std::string_view(bytes.get() + from, size));
    }
    if (view.size() == size) {
      return view;
    }
  }
  std::string copy;
  CopyTo(offset, size, copy);
  return TSharedText(std::move(copy));
}

void TTextStore::CopyTo(std::uint64_t offset, std::uint64_t size, std::string& out) const {
  const std::uint64_t end = offset + std::min(size, size_ - std::min(offset, size_));
  out.reserve(out.size() + static_cast<std::size_t>(end - std::min(offset, end)));
  for (std::uint64_t pos = offset; pos < end;) {
    const std::size_t b = static_cast<std::size_t>(pos / blockBytes_);
    const std::uint64_t blockStart = std::uint64_t{b} * blockBytes_;
    const std::size_t from = static_cast<std::size_t>(pos - blockStart);
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(end, blockStart + BlockSize(b)) - pos);
    const std::size_t old = out.size();
    out.resize(old + n);
    if (const auto packed = ReadRaw(b, from, n, nullptr, out.data() + old)) {
      const auto cached =
          std::find_if(cache_.begin(), cache_.end(), [b](const Cached& c) { return c.block == b; });
      if (cached != cache_.end()) {
        std::memcpy(out.data() + old, cached->bytes.get() + from, n);
      } else if (n == blockBytes_) {
        // A whole block goes straight into out: a copy of the whole log does not churn the cache.
        Unpack(*packed, out.data() + old, n);
      } else {
        std::memcpy(out.data() + old, Decompressed(b, *packed).get() + from, n);
      }
    }
    pos += n;
  }
}

TTextStore::TStats TTextStore::Stats() const {
  TStats stats;
  stats.bytes = size_;
  stats.cachedBlocks = cache_.size();
  const std::lock_guard lock(mutex_);
  stats.compressed = compressedBytes_;
  stats.unsettledBlocks = settle_.size();
  for (const auto& block : blocks_) {
    stats.rawBlocks += block->packed == nullptr ? 1 : 0;
  }
  return stats;
}

TSharedText TStoredText::Bytes(std::size_t from, std::size_t n) const {
  if (from >= size_) {
    return {};
  }
  n = std::min(n, size_ - from);
  return store_ != nullptr ? store_->Bytes(offset_ + from, n) : raw_.Sub(from, n);
}

}  // namespace sarvento
