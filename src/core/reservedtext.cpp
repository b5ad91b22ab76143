#include "core/reservedtext.h"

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

std::string ReservedText(std::size_t capacity) {
  std::string text;
  text.reserve(capacity);
  // The allocation is fresh and untouched.
  AdviseHugePages(text.data(), capacity);
  return text;
}

}  // namespace sarvento
