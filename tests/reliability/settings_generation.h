// A complete settings set as the program saves it at close, with every value derived from a
// generation number, so that a reader can tell which save each key of a settings file came from.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "settingskeys.h"

namespace sarvento::reliability {

enum class KeyType { String, Integer, Boolean };

struct SettingsKey {
  std::string_view section;
  std::string_view key;
  KeyType type = KeyType::String;
};

constexpr KeyType TypeNamed(std::string_view type) {
  return type == "number" ? KeyType::Integer : type == "mark" ? KeyType::Boolean : KeyType::String;
}

// The keys the save writes from the first run on, in its order, from the tests' list of keys.
inline constexpr auto kSaveOrder = [] {
  std::array<SettingsKey, AlwaysWrittenCount()> keys{};
  std::size_t next = 0;
  for (const ListedSetting& setting : kListedSettings) {
    if (setting.always) {
      keys[next++] = {setting.section, setting.key, TypeNamed(setting.type)};
    }
  }
  return keys;
}();

inline constexpr std::string_view kSettingsFileName = "sarvento.ini";

// Typed values of key `index` in generation `generation` (>= 1). Integers and strings differ from one
// generation to the next; a Boolean alternates, so it tells a generation from the one before.
std::int32_t IntegerValue(std::size_t index, std::int64_t generation);
bool BooleanValue(std::size_t index, std::int64_t generation);
std::string StringValue(std::size_t index, std::int64_t generation);
// The value as it stands in the file: decimal, "1"/"0", or the text itself.
std::string ValueText(std::size_t index, std::int64_t generation);

// Writes key `index` of `generation` through the settings store, as the save does.
void WriteKey(const std::filesystem::path& directory, std::size_t index, std::int64_t generation);

// The state of a settings file written by saves of consecutive generations, each save writing the
// keys in order: the first `newKeys` keys hold `generation`, the rest `generation - 1` (generation 0
// meaning "not yet written"). newKeys == kSaveOrder.size() is a complete set. No file at all is
// {1, 0}.
struct SaveState {
  std::int64_t generation = 1;
  std::size_t newKeys = 0;

  bool Complete() const { return newKeys == kSaveOrder.size(); }
  // Where a writer continues: an interrupted save at its first key not yet written.
  std::int64_t NextGeneration() const { return Complete() ? generation + 1 : generation; }
  std::size_t NextKey() const { return Complete() ? 0 : newKeys; }
  auto operator<=>(const SaveState&) const = default;
};

struct Inspection {
  bool ok = false;
  SaveState state;
  std::string problem;  // what is wrong, when !ok
};

// Reads the settings file in `directory` key by key and checks that it is a SaveState: every key
// holds the value of one of two consecutive generations, a prefix of the save order the newer one;
// then compares the file byte for byte with the file that the same writes make in `scratch` (a
// directory of its own, emptied first), so a truncated file or a partial line shows.
Inspection Inspect(const std::filesystem::path& directory, const std::filesystem::path& scratch);

// A new empty directory for Inspect's reference files, on /dev/shm when there is one: they need no
// durability, and making them on a disk that syncs every write would double the time of a check.
std::filesystem::path ScratchDirectory();

}  // namespace sarvento::reliability
