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

// zstd's default: as fast as its lowest levels on text here, and a few per cent smaller.
constexpr int kLevel = 3;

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
  }
  blocks_.push_back(std::make_unique<Block>());
  openBytes_ = 0;
  if (!worker_.joinable()) {
    worker_ = std::thread(&TTextStore::Work, this);
  }
  wake_.notify_one();
}

void TTextStore::Work() {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  std::string raw(blockBytes_, '\0');
  std::string out(ZSTD_compressBound(blockBytes_), '\0');
  auto lastTrim = std::chrono::steady_clock::now();
  for (;;) {
    Block* block = nullptr;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) {
        break;
      }
      block = queue_.front();
    }
    // A queued block's pieces change only below, under the lock: they are read here without it.
    std::vector<TSharedText> pieces;
    std::shared_ptr<const std::string> packed;
    try {
      CopyPieces(block->pieces, block->starts, 0, blockBytes_, raw.data());
      const std::size_t n = ZSTD_compressCCtx(cctx, out.data(), out.size(), raw.data(), blockBytes_, kLevel);
      if (cctx != nullptr && !ZSTD_isError(n)) {
        packed = std::make_shared<const std::string>(out.data(), n);
      }
    } catch (const std::bad_alloc&) {
      // No memory for the compressed form: the block stays as it was given.
    }
    {
      const std::lock_guard lock(mutex_);
      queue_.pop_front();
      if (packed != nullptr) {
        compressedBytes_ += packed->size();
        block->packed = std::move(packed);
        // Let go of the raw bytes here, outside the lock, below.
        pieces.swap(block->pieces);
        block->starts = {};
      }
    }
    const bool drained = [this] {
      const std::lock_guard lock(mutex_);
      return queue_.empty();
    }();
    pieces.clear();
    if (drained && std::chrono::steady_clock::now() - lastTrim > std::chrono::seconds(1)) {
      // The raw bytes let go above were mostly the bytes of texts read from the clipboard; their
      // memory goes back to the system rather than staying in the allocator's free lists. Not more
      // than once a second: the allocator is held while it looks.
      GiveBackFreeMemory();
      lastTrim = std::chrono::steady_clock::now();
    }
    idle_.notify_all();
  }
  ZSTD_freeCCtx(cctx);
}

void TTextStore::WaitIdle() const {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty(); });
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
