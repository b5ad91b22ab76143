/*
 * Replaces the global new and delete to record the largest single block a thread requests while it
 * has a TAllocationCount alive. Nested counters share one record, which only the outermost one
 * resets.
 */
#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int watching = 0;
thread_local std::size_t largest = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (watching > 0 && size > largest) {
    largest = size;
  }
  // malloc(0) may return null, which would look like a failure here.
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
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
