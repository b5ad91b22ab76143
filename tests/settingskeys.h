// The settings file's keys as the tests know them, from their one list (settings_keys.tsv), in the order
// the close writes them.
#pragma once

#include <cstddef>
#include <string_view>

namespace sarvento {

struct ListedSetting {
  std::string_view section;
  std::string_view key;
  std::string_view type;  // "text", "number" or "mark"
  std::string_view def;   // as the file holds it; "screen" where the screen decides it
  bool always = false;    // written from the first run on, not only once used
};

inline constexpr ListedSetting kListedSettings[] = {
#include "settings_keys.inc"
};

// How many of them the close writes from the first run on.
constexpr std::size_t AlwaysWrittenCount() {
  std::size_t count = 0;
  for (const ListedSetting& setting : kListedSettings) {
    count += setting.always ? 1 : 0;
  }
  return count;
}

}  // namespace sarvento
