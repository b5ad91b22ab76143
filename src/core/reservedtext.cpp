#include "core/reservedtext.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sarvento {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

std::string ReservedText(std::size_t capacity) {
  std::string text;
  text.reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (capacity >= 2 * kHugePage) {
    // The allocation is fresh and untouched: huge pages for its aligned interior take effect on first
    // touch. Only advice; where the kernel has none to give, ordinary pages are used.
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + capacity) & ~(kHugePage - 1);
    if (last > first) {
      madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
  }
#endif
  return text;
}

}  // namespace sarvento
