// The conversion of every run of digits, 16 bytes at a time where SSE2 is at hand: the fast path of
// DisplayText for texts dense in numbers. Without SSE2, or built with SARVENTO_PORTABLE_SCAN, it
// converts nothing and the byte-by-byte scan does all the work.
#pragma once

#include "core/runrules.h"

namespace sarvento {

// Converts from p on while p is before stop and the block scan has two blocks to read; returns where it
// stopped. Writes at most 16 bytes past the end of the converted text. The digits of a block and the
// next are held as one mask, and the runs are walked in it: where the next run starts and how long it
// is come from a shift and a bit count, with no load on the way from one run to the next.
// Converts nothing (returns p) unless r.blockScan.
const unsigned char* ConvertBlocks(const unsigned char* p, const unsigned char* stop,
                                   const unsigned char* end, char*& w, const runs::Rules& r);

}  // namespace sarvento
