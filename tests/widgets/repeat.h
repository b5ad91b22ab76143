// Long sample texts for the control tests.
#pragma once

#include <string>
#include <string_view>

namespace sarvento {

// piece, times times over.
inline std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

}  // namespace sarvento
