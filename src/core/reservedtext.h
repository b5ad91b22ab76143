// Room for a large result string, made so that filling it costs few page faults.
#pragma once

#include <cstddef>
#include <string>

namespace sarvento {

// An empty string with room for `capacity` bytes. Large room is first advised to the kernel as huge
// pages: filling 100 MiB of fresh 4 KiB pages costs a page fault every 4 KiB, and on a virtual machine
// those faults cost far more than copying the bytes.
std::string ReservedText(std::size_t capacity);

// Advises the aligned interior of fresh, not yet touched room of `capacity` bytes at `room` as huge
// pages, when it is large enough to hold some. Only advice: without it ordinary pages are used.
void AdviseHugePages(char* room, std::size_t capacity);

// Advises every page of a large heap block of `size` bytes at `block`, the bytes already in it too, as
// huge pages. A block this large is a mapping of its own, and advice on part of a mapping splits it in
// two; realloc can then no longer move it by remapping its pages (the kernel moves one mapping at a
// time), and copies the whole block into fresh pages instead. Advised whole, the mapping stays one
// piece, and the room a remap adds to it is advised with it.
void AdviseHugePagesOfBlock(const char* block, std::size_t size);

}  // namespace sarvento
