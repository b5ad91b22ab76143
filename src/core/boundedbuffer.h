// What the program takes from a clipboard owner is bounded: one limit for every read, whoever the owner
// and whatever it says it will send. The bytes land in the block that keeps them once the read is done;
// past the limit, or when memory runs out, the read is given up and everything taken so far returns to
// the system at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "core/reservedtext.h"

namespace sarvento {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// The limit when the settings name none.
constexpr std::size_t kDefaultClipboardLimit = 256 * kMiB;

// Room a clipboard read leaves in front of the bytes it takes: where a text comes in such a block, its
// capture's date/time prefix is written there instead of copying the text behind a prefix.
constexpr std::size_t kTextFrontRoom = 96;

// What a read gave up on. A type's content is either had in full, or not at all.
enum class TTooLarge { kText, kPicture };

// The one line the window and the log show instead of content past the limit, such as
// "Clipboard text larger than 256 MiB: not shown".
std::string TooLargeNote(TTooLarge kind, std::size_t limit);

// How the room of a large read is backed. Huge pages take one fault for 2 MiB instead of 512; but
// where a fresh huge page is expensive to make (a virtual machine whose free memory goes back to its
// host faults it in there again, page by page), a reader that gets its bytes as fast as the kernel
// copies them, as from a pipe, waits for those faults, far longer than for small pages.
enum class TPageSize { kHuge, kSmall };

// Bytes gathered from an owner up to `limit`. Bytes is a contiguous byte container (std::string,
// QByteArray) whose reserve() keeps the bytes held; QByteArray grows through realloc, which moves a large
// block by remapping its pages rather than copying them.
template <typename Bytes>
class TBoundedBuffer {
 public:
  enum class TState { kOpen, kTooLarge, kNoMemory };

  // frontRoom bytes are left free in front of the bytes read, where a few may be put later without
  // moving them (Take() hands them over with that room in front, where the container keeps such room).
  explicit TBoundedBuffer(std::size_t limit, std::size_t frontRoom = 0, TPageSize pages = TPageSize::kHuge)
      : limit_(limit), front_(frontRoom), pages_(pages) {}
  // The warmer stops before the room it works on goes: here, and, as it is the first member, in a move
  // assignment, which replaces it before the bytes. A moved buffer's room stays where it was (a large
  // block is never held in place), and its warmer with it.
  ~TBoundedBuffer() { warmer_.reset(); }
  TBoundedBuffer(TBoundedBuffer&&) noexcept = default;
  TBoundedBuffer& operator=(TBoundedBuffer&&) noexcept = default;

  // The owner's word on how much is coming: room for that much is made at once, so that an honest
  // announcement lands in one block without a copy. A word past the limit is taken as no more than
  // what the limit allows (plus the one byte that tells it is past); room never written costs no memory.
  void Expect(std::size_t size) {
    if (state_ == TState::kOpen && size > capacity_) {
      Grow(std::min(size, limit_ + 1), /*announced=*/true);
    }
  }

  // Appends bytes; false once the bytes pass the limit or no memory is left, and nothing is kept then.
  bool Append(const char* bytes, std::size_t size) {
    std::size_t room = 0;
    while (size > 0) {
      char* into = Room(size, room);
      if (into == nullptr) {
        return false;
      }
      const std::size_t taken = std::min(room, size);
      std::copy_n(bytes, taken, into);
      if (!Commit(taken)) {
        return false;
      }
      bytes += taken;
      size -= taken;
    }
    return state_ == TState::kOpen;
  }

  // Free room right after the bytes held, for a read straight into it: `room` bytes, between one and
  // `want` (fewer near the limit, more when the block has them). Null once the read has failed or when
  // no memory is left.
  char* Room(std::size_t want, std::size_t& room) {
    room = 0;
    if (state_ != TState::kOpen) {
      return nullptr;
    }
    const std::size_t allowed = limit_ + 1 - size_;  // one past the limit tells the read is too large
    want = std::clamp<std::size_t>(want, 1, allowed);
    if (capacity_ - size_ < want) {
      // Doubling: a read of unknown size is copied a bounded number of times, and a large block is
      // moved by remapping its pages.
      const std::size_t grown = std::max({size_ + want, 2 * capacity_, kMinimumRoom});
      if (!Grow(std::min(grown, limit_ + 1), /*announced=*/false)) {
        return nullptr;
      }
    }
    room = std::min(capacity_ - size_, allowed);
    return bytes_.data() + front_ + size_;
  }

  // `written` bytes of the room were filled. False when they took the bytes past the limit: the read
  // is over, and nothing of it is kept.
  bool Commit(std::size_t written) {
    if (state_ != TState::kOpen) {
      return false;
    }
    size_ += written;
    if (size_ > limit_) {
      Fail(TState::kTooLarge);
      return false;
    }
    if (warmer_ != nullptr) {
      warmer_->Written(size_ - warmedFrom_, Ahead());
    }
    return true;
  }

  TState State() const { return state_; }
  bool Failed() const { return state_ != TState::kOpen; }
  std::size_t Size() const { return size_; }
  std::size_t Limit() const { return limit_; }
  const char* Data() const { return bytes_.data() + front_; }

  // The bytes read, in a block no larger than they need (but for the room in front); the buffer is
  // empty afterwards.
  Bytes Take() {
    warmer_.reset();
    Bytes taken;
    if (state_ == TState::kOpen) {
      bytes_.resize(static_cast<decltype(bytes_.size())>(front_ + size_));
      // Room an owner announced but never filled goes back.
      if (capacity_ - size_ > size_ / 8 + kMinimumRoom) {
        Squeeze();
      }
      // A QByteArray drops bytes at its front by moving its start, and keeps them as room there.
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(front_));
      taken = std::move(bytes_);
    }
    Release();
    return taken;
  }

 private:
  static constexpr std::size_t kMinimumRoom = 64 * 1024;

  // Makes room for `capacity` bytes, the bytes held kept. The whole room is made part of the container
  // (its added bytes are not written: resize within the capacity of a QByteArray leaves them as they
  // are), so that Room hands it out without a further call. The pages of the room are made ahead of
  // the bytes (see Ahead()).
  bool Grow(std::size_t capacity, bool announced) {
    warmer_.reset();  // the block may move
    try {
      using Size = decltype(bytes_.size());
      bytes_.resize(static_cast<Size>(front_ + size_));
      bytes_.reserve(static_cast<Size>(front_ + capacity));
      if (pages_ == TPageSize::kHuge) {
        // The block whole, its terminating NUL included: see AdviseHugePagesOfBlock.
        AdviseHugePagesOfBlock(bytes_.data(), static_cast<std::size_t>(bytes_.capacity()) + 1);
      }
      bytes_.resize(static_cast<Size>(front_ + capacity));
      capacity_ = capacity;
    } catch (const std::bad_alloc&) {
      Fail(TState::kNoMemory);
      return false;
    }
    announced_ = announced;
    if (capacity_ - size_ >= TPageWarmer::kLeastRoom) {
      try {
        warmer_ = std::make_unique<TPageWarmer>(bytes_.data() + front_ + size_, capacity_ - size_, Ahead());
        warmedFrom_ = size_;
      } catch (const std::exception&) {
        // No thread, or no memory for one: the read takes its own page faults.
      }
    }
    return true;
  }

  // How far ahead of the bytes their pages are made: as far as the warmer goes in room an owner
  // announced, which its bytes are to fill; in room doubled for bytes of unknown size, up to half of
  // which may never be written, a piece or two, and no more than a sixteenth of the bytes held: what
  // the reader copies next is ready, and little is made in vain when the bytes end.
  std::size_t Ahead() const { return announced_ ? TPageWarmer::kAhead : std::min(kDoubledAhead, size_ / 16); }
  static constexpr std::size_t kDoubledAhead = std::size_t{2} << 20;

  void Squeeze() {
    try {
      if constexpr (requires(Bytes b) { b.squeeze(); }) {
        bytes_.squeeze();
      } else {
        bytes_.shrink_to_fit();
      }
    } catch (const std::bad_alloc&) {
      // The bytes stay in their larger block.
    }
  }

  void Fail(TState state) {
    state_ = state;
    Release();
  }

  void Release() {
    warmer_.reset();
    Bytes().swap(bytes_);
    size_ = 0;
    capacity_ = 0;
  }

  std::unique_ptr<TPageWarmer> warmer_;
  std::size_t limit_;
  std::size_t front_;  // room in front of the bytes read
  TPageSize pages_;
  Bytes bytes_;
  std::size_t size_ = 0;      // bytes read
  std::size_t capacity_ = 0;  // bytes_.size(): the room made so far
  TState state_ = TState::kOpen;
  std::size_t warmedFrom_ = 0;  // where in the bytes the warmed room starts
  bool announced_ = false;      // the room is what the owner announced
};

}  // namespace sarvento
