// How the process's allocator treats the large blocks the program lives on (texts read from the
// clipboard, pictures): set once, at the start, before any of them is made.
#pragma once

namespace sarvento {

// Blocks from 512 KiB up become mappings of their own, whatever was freed before. glibc otherwise
// raises this bound to the size of each large block freed (up to 32 MiB): once a 10 MiB text had
// gone, the next ones came from the heap, where a read of unknown size was copied into each larger
// block in turn (a mapping is moved by remapping its pages instead), and a text let go stayed
// resident until the allocator was next trimmed, so a capture's peak held the text before it as well
// as its own. Nothing where the allocator is not glibc's.
void KeepLargeBlocksMapped();

// The bound KeepLargeBlocksMapped sets: blocks below it come from the heap, reused while warm.
constexpr unsigned kLargeBlockBytes = 512 * 1024;
// Free memory at the heap's top kept for the next blocks rather than handed back at once.
constexpr unsigned kHeldHeapTopBytes = 4 * kLargeBlockBytes;

}  // namespace sarvento
