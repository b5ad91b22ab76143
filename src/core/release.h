// Large blocks handed back to the system on a thread of their own. Returning a block of small pages
// costs work for every page (on a virtual machine some 10 ms for 100 MiB), which the thread that lets
// go of the block, the event loop as a rule, need not wait for.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace sarvento {

// Blocks at least this large are worth the hand-over; smaller ones cost less than a thread's wake-up.
constexpr std::size_t kReleaseElsewhereBytes = std::size_t{4} << 20;

namespace release_detail {

struct TReleased {
  virtual ~TReleased() = default;
};

template <typename T>
struct TReleasedValue final : TReleased {
  explicit TReleasedValue(T v) : value(std::move(v)) {}
  T value;
};

// Queues it for the releasing thread, which destroys what it is given in that order; destroys it at
// once when no thread can take it.
void Release(std::unique_ptr<TReleased> released) noexcept;

}  // namespace release_detail

// Destroys `value` on the releasing thread. Never throws: without memory for the hand-over, `value` is
// destroyed here.
template <typename T>
void ReleaseElsewhere(T value) noexcept {
  std::unique_ptr<release_detail::TReleased> released;
  try {
    released = std::make_unique<release_detail::TReleasedValue<T>>(std::move(value));
  } catch (const std::bad_alloc&) {
    return;
  }
  release_detail::Release(std::move(released));
}

// Waits until everything handed over so far has been destroyed (for the tests and benchmarks).
void WaitReleased();

}  // namespace sarvento
