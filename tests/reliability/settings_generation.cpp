#include "settings_generation.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/inifile.h"

namespace sarvento::reliability {

namespace fs = std::filesystem;

std::int32_t IntegerValue(std::size_t index, std::int64_t generation) {
  const auto g = static_cast<std::int32_t>(generation);
  switch (index) {
    case 0:  // From
      return g;
    case 1:  // To
      return -g;
    case 3:  // FontSize
      return g + 8;
    case 4:  // Top
      return 3 * g;
    case 5:  // Left
      return -5 * g;
    case 6:  // Height
      return g + 32;
    case 7:  // Width
      return g + 100;
    default:  // MaxListItems
      return g;
  }
}

bool BooleanValue(std::size_t index, std::int64_t generation) {
  return (static_cast<std::uint64_t>(generation) + index) % 2 == 1;
}

std::string StringValue(std::size_t, std::int64_t generation) {
  // The length changes from one generation to the next, so a file cut short or joined from two
  // versions does not come out the same length by chance.
  const auto pad = static_cast<std::size_t>(generation % 17) + 1;
  return "Font " + std::to_string(generation) + " " +
         std::string(pad, static_cast<char>('a' + generation % 26));
}

std::string ValueText(std::size_t index, std::int64_t generation) {
  switch (kSaveOrder[index].type) {
    case KeyType::String:
      return StringValue(index, generation);
    case KeyType::Integer:
      return std::to_string(IntegerValue(index, generation));
    case KeyType::Boolean:
      return BooleanValue(index, generation) ? "1" : "0";
  }
  return {};
}

void WriteKey(const fs::path& directory, std::size_t index, std::int64_t generation) {
  // A new object for every write, as nothing of the file is kept between calls anyway.
  TIniFile ini(std::string(kSettingsFileName), directory);
  const SettingsKey& k = kSaveOrder[index];
  switch (k.type) {
    case KeyType::String:
      ini.WriteString(k.section, k.key, StringValue(index, generation));
      break;
    case KeyType::Integer:
      ini.WriteInteger(k.section, k.key, IntegerValue(index, generation));
      break;
    case KeyType::Boolean:
      ini.WriteBool(k.section, k.key, BooleanValue(index, generation));
      break;
  }
}

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A text that no value of any generation has.
constexpr std::string_view kMissing = "\x01(missing)";

Inspection Fail(SaveState state, std::string problem) {
  return Inspection{false, state, std::move(problem)};
}

// Whether the typed read of key `index` gives the value of `generation`.
bool TypedReadMatches(const TIniFile& ini, std::size_t index, std::int64_t generation) {
  const SettingsKey& k = kSaveOrder[index];
  switch (k.type) {
    case KeyType::String:
      return ini.ReadString(k.section, k.key, "") == StringValue(index, generation);
    case KeyType::Integer: {
      // Two different defaults: a read that falls back to its default cannot match both.
      const std::int32_t v = IntegerValue(index, generation);
      return ini.ReadInteger(k.section, k.key, v) == v && ini.ReadInteger(k.section, k.key, v + 1) == v;
    }
    case KeyType::Boolean: {
      const bool v = BooleanValue(index, generation);
      return ini.ReadBool(k.section, k.key, true) == v && ini.ReadBool(k.section, k.key, false) == v;
    }
  }
  return false;
}

}  // namespace

Inspection Inspect(const fs::path& directory, const fs::path& scratch) {
  const fs::path file = directory / kSettingsFileName;
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    return Inspection{true, SaveState{1, 0}, {}};
  }
  const TIniFile ini(std::string(kSettingsFileName), directory);

  // The first key of the save holds the newest generation in the file.
  const std::string from = ini.ReadString("Base", "From", kMissing);
  if (from == kMissing) {
    return Fail({}, "the file exists but holds no From, the first key every save writes");
  }
  const std::int64_t g = ini.ReadInteger("Base", "From", 0);
  if (g < 1 || ValueText(0, g) != from) {
    return Fail({}, "From holds \"" + from + "\", the value of no generation");
  }

  // Generation of every key, in the order of the save.
  std::vector<std::int64_t> gens;
  for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
    const SettingsKey& k = kSaveOrder[i];
    const std::string raw = ini.ReadString(k.section, k.key, kMissing);
    std::int64_t found = -1;
    if (raw == ValueText(i, g)) {
      found = g;
    } else if (g > 1 && raw == ValueText(i, g - 1)) {
      found = g - 1;
    } else if (g == 1 && raw == kMissing) {
      found = 0;
    }
    if (found < 0) {
      return Fail({g, 0}, std::string(k.section) + "/" + std::string(k.key) + " = \"" +
                              (raw == kMissing ? std::string("(missing)") : raw) +
                              "\" is the value of neither generation " + std::to_string(g) + " nor " +
                              std::to_string(g - 1));
    }
    if (found > 0 && !TypedReadMatches(ini, i, found)) {
      return Fail({g, 0}, std::string(k.key) + ": its typed read differs from its text \"" + raw + "\"");
    }
    gens.push_back(found);
  }

  std::size_t newKeys = 0;
  while (newKeys < gens.size() && gens[newKeys] == g) {
    ++newKeys;
  }
  for (std::size_t i = newKeys; i < gens.size(); ++i) {
    if (gens[i] != g - 1) {
      return Fail({g, newKeys}, std::string(kSaveOrder[i].key) + " holds generation " +
                                    std::to_string(gens[i]) + " after a key of generation " +
                                    std::to_string(g - 1) + ": the keys are not a prefix of one save");
    }
  }
  const SaveState state{g, newKeys};

  // The same writes into a fresh file give the bytes this file must hold.
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch);
  for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
    const std::int64_t gi = i < newKeys ? g : g - 1;
    if (gi > 0) {
      WriteKey(scratch, i, gi);
    }
  }
  const std::string actual = Slurp(file);
  const std::string expected = Slurp(scratch / kSettingsFileName);
  if (actual != expected) {
    return Fail(state, "the file's " + std::to_string(actual.size()) + " bytes differ from the " +
                           std::to_string(expected.size()) + " bytes of the same writes made afresh");
  }
  return Inspection{true, state, {}};
}

fs::path ScratchDirectory() {
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
  std::string pattern = (base / "sarvento-expected-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory in " + base.string());
  }
  return pattern;
}

}  // namespace sarvento::reliability
