// Watches the memory that operator new hands out on this thread, so a test can tell that a control took
// a big text over without copying it, whatever the control keeps it in.
#pragma once

#include <cstddef>

namespace sarvento {

class TAllocationCount {
 public:
  TAllocationCount();
  ~TAllocationCount();
  TAllocationCount(const TAllocationCount&) = delete;
  TAllocationCount& operator=(const TAllocationCount&) = delete;

  // The largest single block asked for since this count began.
  std::size_t LargestBlock() const;
};

}  // namespace sarvento
