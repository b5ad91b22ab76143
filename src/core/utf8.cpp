/*
 * Finds code point boundaries from the bytes alone, with one walk backward and one forward.
 */
#include "core/utf8.h"

namespace sarvento {

std::size_t Utf8CodePointStart(std::string_view text, std::size_t pos, std::size_t floor) {
  while (pos > floor && IsUtf8Continuation(text[pos])) {
    --pos;
  }
  return pos;
}

std::size_t Utf8LineCut(std::string_view text, std::size_t from, std::size_t count) {
  std::size_t end = from;
  std::size_t counted = 0;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
    if (!IsUtf8Continuation(text[end])) {
      // Tested only where a code point starts, so the last one counted keeps its continuation
      // bytes.
      if (counted == count) {
        break;
      }
      ++counted;
    }
    ++end;
  }
  return end;
}

}  // namespace sarvento
