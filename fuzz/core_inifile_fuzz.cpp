// The settings store on arbitrary file bytes and random sequences of writes.
//
// Input: two bytes giving the length of the file's starting bytes (little endian, cut to what the
// input holds), those bytes, then writes of three header bytes each:
//   byte 0: bits 0-5 pick the section from the pool, bits 6-7 the kind of write
//           (string, string, integer, Boolean);
//   byte 1: picks the key from the pool;
//   byte 2: the length of a string value (200 and up stand for longer values, up to 1120 bytes), the
//           value of a Boolean; an integer takes its value from the next four bytes.
// After each write the written key reads back the value as the file gives it back, every other key
// of the pool reads as before, and no temporary file is left beside the settings file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/inifile.h"

namespace {

namespace fs = std::filesystem;

// Case and blank variants of the same names, so that matching is exercised as well.
constexpr std::string_view kSections[] = {"General", "GENERAL", " general\t", "Base", "base", "X y", ""};
constexpr std::string_view kKeys[] = {"FontName", "fontname", "FONTNAME ", "Top", "\ttop", "x", "A b", "a B"};
constexpr std::string_view kMissing = "\x01<missing>";
constexpr std::string_view kFileName = "fuzz.ini";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Canonical(std::string_view name) {
  while (!name.empty() && IsBlank(name.front())) {
    name.remove_prefix(1);
  }
  while (!name.empty() && IsBlank(name.back())) {
    name.remove_suffix(1);
  }
  std::string result(name);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return result;
}

// What a read gives for a written value: line breaks became blanks, surrounding blanks go, a matching
// pair of quotes goes, and at most 1023 bytes come back.
std::string ExpectedRead(std::string_view written) {
  std::string value(written);
  std::replace(value.begin(), value.end(), '\r', ' ');
  std::replace(value.begin(), value.end(), '\n', ' ');
  std::string_view view = value;
  while (!view.empty() && IsBlank(view.front())) {
    view.remove_prefix(1);
  }
  while (!view.empty() && IsBlank(view.back())) {
    view.remove_suffix(1);
  }
  if (view.size() >= 2 && (view.front() == '"' || view.front() == '\'') && view.back() == view.front()) {
    view = view.substr(1, view.size() - 2);
  }
  return std::string(view.substr(0, 1023));
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "settings store fault: %s\n", what);
    std::abort();
  }
}

void RemoveDirectory();

const fs::path& Directory() {
  static const fs::path directory = [] {
    // A memory file system where there is one: every write syncs to disk.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "core_inifile_fuzz.XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr, "cannot create the work directory");
    return fs::path(pattern);
  }();
  static const bool cleanupRegistered = std::atexit(RemoveDirectory) == 0;
  (void)cleanupRegistered;
  return directory;
}

void RemoveDirectory() {
  std::error_code ignored;
  fs::remove_all(Directory(), ignored);
}

struct Name {
  std::string_view section;
  std::string_view key;
};

std::vector<Name> Pool() {
  std::vector<Name> pool;
  for (std::string_view section : kSections) {
    for (std::string_view key : kKeys) {
      pool.push_back({section, key});
    }
  }
  return pool;
}

std::vector<std::string> ReadAll(const sarvento::TIniFile& ini, const std::vector<Name>& pool) {
  std::vector<std::string> values;
  values.reserve(pool.size());
  for (const Name& name : pool) {
    values.push_back(ini.ReadString(name.section, name.key, kMissing));
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t fileLength = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  std::string_view writes = input.substr(2 + fileLength);

  const fs::path& directory = Directory();
  {
    std::ofstream file(directory / kFileName, std::ios::binary | std::ios::trunc);
    file << input.substr(2, fileLength);
    Check(file.good(), "cannot set up the file");
  }
  sarvento::TIniFile ini(std::string(kFileName), directory);
  static const std::vector<Name> pool = Pool();
  std::vector<std::string> before = ReadAll(ini, pool);
  // The number forms must never fail on what the file holds.
  for (const Name& name : pool) {
    (void)ini.ReadInteger(name.section, name.key, 8);
    (void)ini.ReadBool(name.section, name.key, true);
  }

  for (int count = 0; count < 16 && writes.size() >= 3; ++count) {
    const auto pick = static_cast<std::uint8_t>(writes[0]);
    const Name written{kSections[(pick & 0x3f) % std::size(kSections)],
                       kKeys[static_cast<std::uint8_t>(writes[1]) % std::size(kKeys)]};
    const auto length = static_cast<std::uint8_t>(writes[2]);
    writes.remove_prefix(3);

    std::string expected;
    switch (pick >> 6) {
      case 2: {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4 && !writes.empty(); ++i) {
          bits = bits << 8 | static_cast<std::uint8_t>(writes[0]);
          writes.remove_prefix(1);
        }
        const auto value = static_cast<std::int32_t>(bits);
        ini.WriteInteger(written.section, written.key, value);
        Check(ini.ReadInteger(written.section, written.key, value == 0 ? 1 : 0) == value,
              "an integer does not read back");
        expected = std::to_string(value);
        break;
      }
      case 3: {
        const bool value = (length & 1) != 0;
        ini.WriteBool(written.section, written.key, value);
        Check(ini.ReadBool(written.section, written.key, !value) == value, "a Boolean does not read back");
        expected = value ? "1" : "0";
        break;
      }
      default: {
        const std::size_t valueLength = length < 200 ? length : std::size_t{length - 199u} * 20;
        const std::string_view value = writes.substr(0, std::min(valueLength, writes.size()));
        writes.remove_prefix(value.size());
        ini.WriteString(written.section, written.key, value);
        expected = ExpectedRead(value);
        break;
      }
    }

    std::vector<std::string> after = ReadAll(ini, pool);
    const std::string section = Canonical(written.section);
    const std::string key = Canonical(written.key);
    for (std::size_t i = 0; i < pool.size(); ++i) {
      if (Canonical(pool[i].section) == section && Canonical(pool[i].key) == key) {
        Check(after[i] == expected, "the written key does not read back the written value");
      } else {
        Check(after[i] == before[i], "a write changed another key");
      }
    }
    Check(std::distance(fs::directory_iterator(directory), fs::directory_iterator()) == 1,
          "a temporary file was left behind");
    before = std::move(after);
  }
  return 0;
}
