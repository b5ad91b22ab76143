// An append-only store of text that holds what it was given compressed, for a history that is never
// shortened: a week of copying must not cost its size in memory.
//
// The bytes are cut into blocks of a fixed size. The newest block stays as it was given while it fills
// (the store shares the appended texts' bytes, no copy); a full block is sealed and compressed with zstd
// by the store's own worker thread, never by the thread that appends, and its raw bytes are let go
// once the compressed form is in place. That first pass is fast, so that a large capture's raw bytes
// go soon; when the worker has nothing else to do it packs each block again, at a level that takes
// far longer and holds the history in less memory for the rest of the run (reading a block costs the
// same at either level). A read decompresses only the blocks it touches, through a small
// cache of decompressed blocks that the reader's views keep alive while they use them. A block that
// does not compress is kept in zstd's stored form, a few bytes more than its size.
//
// Every call is made by one thread, the owner's; only the compression runs on the worker.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/sharedtext.h"

namespace sarvento {

class TTextStore {
 public:
  // 256 KiB decompress in about 0.2 ms, and zstd finds most of what text repeats within that much
  // (blocks of 1 MiB take 5 % less at the slow level, but a scroll to a place not cached then waits
  // four times as long).
  static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
  // Decompressed blocks kept: a view shows one or two; the rest spare the neighbours of a scroll.
  static constexpr std::size_t kCacheBlocks = 16;

  explicit TTextStore(std::size_t blockBytes = kBlockBytes, std::size_t cacheBlocks = kCacheBlocks);
  ~TTextStore();
  TTextStore(const TTextStore&) = delete;
  TTextStore& operator=(const TTextStore&) = delete;

  // Appends the bytes of text and gives where they start. Up to a block of them is shared, not copied,
  // until its block is compressed; the tail of a text larger than a block is copied, so that a few bytes
  // left in the open block never keep a huge text alive.
  std::uint64_t Append(const TSharedText& text);
  std::uint64_t Size() const { return size_; }

  // The bytes [offset, offset + size) (cut at the end): a view into one block, kept alive by the
  // result, when they lie in one block or in one appended piece of it; otherwise a copy.
  TSharedText Bytes(std::uint64_t offset, std::size_t size) const;
  // Appends the bytes [offset, offset + size) to out, block by block (whole blocks decompressed
  // straight into out, past the cache).
  void CopyTo(std::uint64_t offset, std::uint64_t size, std::string& out) const;

  // Waits until the worker has compressed every full block (its first, fast pass).
  void WaitIdle() const;
  // Waits until the worker has also packed every block again at its final level and handed the memory
  // it let go back to the system: the store's size for the rest of the run.
  void WaitSettled() const;

  struct TStats {
    std::uint64_t bytes = 0;          // all bytes appended
    std::uint64_t compressed = 0;     // the compressed form of the blocks compressed so far
    std::size_t rawBlocks = 0;        // blocks still held as given (the open one, those waiting)
    std::size_t unsettledBlocks = 0;  // compressed blocks still waiting to be packed again
    std::size_t cachedBlocks = 0;     // decompressed blocks in the cache
  };
  TStats Stats() const;

 private:
  struct Block {
    // Guarded by mutex_: the pieces while the block is raw, then its compressed form.
    std::vector<TSharedText> pieces;
    std::vector<std::size_t> starts;  // where each piece starts in the block
    std::shared_ptr<const std::string> packed;
  };
  // Compresses raw[0, size) into out at level, giving the compressed size; 0 when it does not compress
  // or stop_ was set meanwhile (a store going away does not wait for a slow pass to end), and, where
  // yields, when a sealed block is queued meanwhile (yielded then says so): the slow pass gives way
  // to the first, whose raw bytes are what the memory waits for.
  std::size_t Compress(void* cctx, int level, const char* raw, std::size_t size, std::string& out,
                       bool yields, bool& yielded) const;
  struct Cached {
    std::size_t block;
    std::shared_ptr<char[]> bytes;
  };

  void Work();
  // Block b's compressed form; or, while it is raw, nullptr with bytes [from, from + n) of it: in view
  // when they lie in one piece (and view is given), else copied to out.
  std::shared_ptr<const std::string> ReadRaw(std::size_t b, std::size_t from, std::size_t n,
                                             TSharedText* view, char* out) const;
  // Block b decompressed, from the cache or into it.
  const std::shared_ptr<char[]>& Decompressed(std::size_t b, const std::string& packed) const;
  void Unpack(const std::string& packed, char* out, std::size_t size) const;
  void AppendPiece(TSharedText piece);
  std::size_t BlockSize(std::size_t b) const { return b + 1 < blocks_.size() ? blockBytes_ : openBytes_; }

  const std::size_t blockBytes_;
  const std::size_t cacheBlocks_;
  std::uint64_t size_ = 0;
  std::size_t openBytes_ = 0;  // bytes in the last (open) block
  std::vector<std::unique_ptr<Block>> blocks_;

  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  mutable std::condition_variable idle_;
  std::deque<Block*> queue_;                        // sealed blocks waiting for the first pass
  std::deque<Block*> settle_;                       // compressed blocks waiting to be packed again
  bool trimDue_ = false;                            // memory was let go since the worker last handed it back
  std::chrono::steady_clock::time_point lastSeal_;  // when a block was last queued
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> queued_ = 0;  // queue_.size(), for the slow pass to look at without the lock
  std::uint64_t compressedBytes_ = 0;
  std::thread worker_;

  mutable std::vector<Cached> cache_;  // most recently used last
  mutable void* dctx_ = nullptr;
};

// A text kept in a store (a range of it), or held as it was given: what the history's entries and hint
// hold. Copies share the store and the bytes.
class TStoredText {
 public:
  TStoredText() = default;
  explicit TStoredText(TSharedText raw) : raw_(std::move(raw)), size_(raw_.size()) {}
  TStoredText(std::shared_ptr<const TTextStore> store, std::uint64_t offset, std::size_t size)
      : store_(std::move(store)), offset_(offset), size_(size) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { *this = TStoredText(); }
  // Bytes [from, from + n) of the text, cut at its end (a view when they lie in one block).
  TSharedText Bytes(std::size_t from, std::size_t n) const;
  // The whole text.
  TSharedText Whole() const { return Bytes(0, size_); }

  friend bool operator==(const TStoredText& a, std::string_view b) { return a.Whole().View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const TStoredText& text) { return out << text.Whole(); }

 private:
  std::shared_ptr<const TTextStore> store_;
  TSharedText raw_;
  std::uint64_t offset_ = 0;
  std::size_t size_ = 0;
};

}  // namespace sarvento
