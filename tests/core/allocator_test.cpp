#include "core/allocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sarvento {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

void* Touched(std::size_t size) {
  void* block = std::malloc(size);
  static_cast<volatile char*>(block)[0] = 1;
  static_cast<volatile char*>(block)[size - 1] = 1;
  return block;
}

// glibc raises its bound for mappings to the size of each mapped block freed; set, the bound stays,
// so that a text read after a larger one had gone is still a mapping of its own.
TEST(AllocatorTest, LargeBlocksStayMappingsAndSmallOnesKeepTheHeapTop) {
#if defined(__GLIBC__)
  if (kOwnAllocator) {
    GTEST_SKIP() << "the sanitizer's allocator is not glibc's";
  }
  KeepLargeBlocksMapped();
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t size : {std::size_t{kLargeBlockBytes}, kMiB, 10 * kMiB}) {
    SCOPED_TRACE(size);
    std::free(Touched(24 * kMiB));
    const std::size_t before = mallinfo2().hblks;
    void* block = Touched(size);
    EXPECT_EQ(mallinfo2().hblks, before + 1);
    std::free(block);
    EXPECT_EQ(mallinfo2().hblks, before);
  }
  // Smaller blocks still come from the heap.
  const std::size_t before = mallinfo2().hblks;
  void* small = Touched(kLargeBlockBytes / 2);
  EXPECT_EQ(mallinfo2().hblks, before);
  std::free(small);
  // Blocks under the bound coming and going at the heap's top: what they leave there is kept for the
  // next ones, up to the amount held, rather than handed back and faulted in again.
  std::vector<void*> pieces;
  for (int i = 0; i < 6; ++i) {
    pieces.push_back(Touched(kLargeBlockBytes / 2));
  }
  while (!pieces.empty()) {
    std::free(pieces.back());
    pieces.pop_back();
  }
  EXPECT_GE(mallinfo2().keepcost, 3 * std::size_t{kLargeBlockBytes});
  EXPECT_LE(mallinfo2().keepcost, std::size_t{kHeldHeapTopBytes});
#else
  GTEST_SKIP() << "only glibc's allocator is set";
#endif
}

}  // namespace
}  // namespace sarvento
