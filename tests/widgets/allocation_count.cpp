#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int watching = 0;
thread_local std::size_t largest = 0;

void* Take(std::size_t size) {
  if (watching > 0 && size > largest) {
    largest = size;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = Take(size)) {
    return block;
  }
  throw std::bad_alloc();
}

// The standard library's temporary buffers (std::stable_sort's) come from the non-throwing form; it
// must take its block from the same allocator the replaced delete gives it back to, or the sanitizers
// see a new freed by free().
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return Take(size);
}

void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  std::free(block);
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}

namespace sarvento {

TAllocationCount::TAllocationCount() {
  if (watching++ == 0) {
    largest = 0;
  }
}

TAllocationCount::~TAllocationCount() {
  --watching;
}

std::size_t TAllocationCount::LargestBlock() const {
  return largest;
}

}  // namespace sarvento
