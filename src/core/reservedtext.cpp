#include "core/reservedtext.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace sarvento {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void AdviseHugePages(char* room, std::size_t capacity) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (capacity >= 2 * kHugePage) {
    // Huge pages for the aligned interior take effect on first touch.
    const auto begin = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + capacity) & ~(kHugePage - 1);
    if (last > first) {
      madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
  }
#else
  (void)room;
  (void)capacity;
#endif
}

void AdviseHugePagesOfBlock(const char* block, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size >= 2 * kHugePage) {
    // From the page that holds the block's start (its allocator's header lies there too) to the end of
    // the page that holds its last byte: the whole mapping.
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~(pageSize - 1);
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(block) + size + pageSize - 1) & ~(pageSize - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#else
  (void)block;
  (void)size;
#endif
}

TPageWarmer::TPageWarmer(char* room, std::size_t size, std::size_t ahead)
    : room_(room), size_(size), ahead_(std::min(ahead, kAhead)), thread_([this] { Run(); }) {}

TPageWarmer::~TPageWarmer() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TPageWarmer::Written(std::size_t bytes, std::size_t ahead) {
  {
    const std::lock_guard lock(mutex_);
    written_ = bytes;
    ahead_ = std::min(ahead, kAhead);
    waiting_ = false;  // until it has looked again
  }
  wake_.notify_one();
}

void TPageWarmer::WaitAhead() {
  std::unique_lock lock(mutex_);
  held_.wait(lock, [this] { return waiting_ || finished_; });
}

void TPageWarmer::Run() {
  // However it ends, it waits for nothing more.
  struct Done {
    TPageWarmer* warmer;
    ~Done() {
      const std::lock_guard lock(warmer->mutex_);
      warmer->finished_ = true;
      warmer->held_.notify_all();
    }
  } done{this};
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // A step at a time: the advice holds the process's memory map while it works, which the reader's
  // own allocations may be waiting for.
  constexpr std::size_t kStep = std::size_t{1} << 20;
  const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto room = reinterpret_cast<std::uintptr_t>(room_);
  const std::uintptr_t begin = (room + pageSize - 1) & ~(pageSize - 1);
  const std::uintptr_t end = (room + size_) & ~(pageSize - 1);
  for (std::uintptr_t at = begin; at < end; at += kStep) {
    {
      std::unique_lock lock(mutex_);
      while (!stop_ && at - room >= written_ + ahead_) {
        waiting_ = true;
        held_.notify_all();
        wake_.wait(lock);
      }
      waiting_ = false;
      if (stop_) {
        return;
      }
    }
    // Pages already there are left as they are, bytes already written in them too.
    if (madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(kStep, end - at),
                MADV_POPULATE_WRITE) != 0) {
      return;  // a kernel without it, or no memory: the reader takes its own faults
    }
  }
#endif
}

std::string ReservedText(std::size_t capacity) {
  std::string text;
  text.reserve(capacity);
  // The allocation is fresh and untouched.
  AdviseHugePages(text.data(), capacity);
  return text;
}

}  // namespace sarvento
