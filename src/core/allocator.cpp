#include "core/allocator.h"

#include <cstdlib>  // for __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sarvento {

void KeepLargeBlocksMapped() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes));
  // Set, the bound above no longer moves the one for handing the heap's free top back either, which
  // stays at 128 KiB: the blocks of a read coming and going at the heap's top would be handed back
  // and faulted in again one after the other.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeldHeapTopBytes));
#endif
}

}  // namespace sarvento
