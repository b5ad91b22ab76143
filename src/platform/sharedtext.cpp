#include "platform/sharedtext.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <sys/mman.h>

namespace sarvento {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

TSharedText::TSharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

const std::string& TSharedText::String() const {
  static const std::string empty;
  return text_ != nullptr ? *text_ : empty;
}

std::string ReservedText(std::size_t capacity) {
  std::string text;
  text.reserve(capacity);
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
  return text;
}

void AppendGrowing(std::string& text, std::string_view more) {
  if (text.capacity() - text.size() < more.size()) {
    std::string grown = ReservedText(std::max(2 * text.capacity(), text.size() + more.size()));
    grown.append(text);
    text.swap(grown);
  }
  text.append(more);
}

}  // namespace sarvento
