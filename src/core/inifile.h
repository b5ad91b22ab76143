// An INI settings file that behaves like the classic private-profile services: every read parses the
// file as it is now, every write rewrites only the line of its key and replaces the file atomically.
// The format and where a write puts a new key or section are described in inifile.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sarvento {

// Raised when a write cannot be made; what() is "Unable to write to <bare file name>".
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One setting of a write of several at once.
struct TIniSetting {
  std::string section;
  std::string key;
  std::string value;
};

// The file directory/fileName. No file is held open and no text is kept between calls.
//
// Reads never fail: a missing or unreadable file, section or key gives the default. ReadString gives
// at most 1023 bytes; ReadInteger takes a decimal value with an optional sign, or a hexadecimal one
// after "$", "0x" or "0X" with at most eight significant digits (read as a 32-bit pattern), and gives
// the default for anything else; ReadBool is ReadInteger with the default 1 or 0, on when not 0.
//
// A write creates the directory when it is missing, then replaces the file through a temporary file
// in the same directory (written, flushed to disk, renamed over the old file). When any step fails it
// throws EIniFileException and leaves the old file as it was, with no temporary file behind. Line
// breaks in a value are written as blanks. A section name holding "]" or a line break, or a key name
// holding "=" or a line break or beginning with ";" or "[", could not be read back: such a write is
// the caller's fault and throws std::invalid_argument without touching the file.
class TIniFile {
 public:
  TIniFile(std::string fileName, std::filesystem::path directory);

  std::filesystem::path Path() const { return directory_ / fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // Writes the settings in order in one replacement of the file: each changes the file as WriteString
  // would, and the file holds either none of them or all. Throws as WriteString does; a name that
  // cannot be stored throws before anything is written.
  void WriteStrings(const std::vector<TIniSetting>& settings);

  // The text of a value as the integer and Boolean writes put it.
  static std::string IntegerText(std::int32_t value);
  static std::string BoolText(bool value);

 private:
  std::string fileName_;
  std::filesystem::path directory_;
};

// The file as it was when made, read and parsed once, with TIniFile's reads over it: for a reader
// that takes many keys at once (the start-up), which would otherwise read and parse the file a time
// each. Copies share the parsed text.
class TIniSnapshot {
 public:
  explicit TIniSnapshot(const TIniFile& file);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

 private:
  struct Parsed;
  std::shared_ptr<const Parsed> parsed_;  // null: no file, or one that cannot be read
};

}  // namespace sarvento
