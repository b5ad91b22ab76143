// The few UTF-8 rules the program's text handling shares. Text is kept as the bytes it came in: these
// find code point boundaries in them without decoding, and never split a code point.
#pragma once

#include <cstddef>
#include <string_view>

namespace sarvento {

// Whether byte continues a multi-byte code point (10xxxxxx): no code point starts there. A stray one
// in broken text counts the same, so a cut never lands on it.
constexpr bool IsUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}
constexpr bool IsUtf8Continuation(char byte) {
  return IsUtf8Continuation(static_cast<unsigned char>(byte));
}

// The start of the code point that holds byte pos (pos < text.size()): pos moved back over
// continuation bytes, never before floor.
std::size_t Utf8CodePointStart(std::string_view text, std::size_t pos, std::size_t floor = 0);

// The end of at most `count` code points of the line that goes on at byte from: the offset of the
// code point after them, of the line break ('\n' or '\r') or of the text's end, whichever comes first.
// Looks no further than that, so a huge text costs what the cut keeps.
std::size_t Utf8LineCut(std::string_view text, std::size_t from, std::size_t count);

}  // namespace sarvento
