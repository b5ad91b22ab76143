// An INI settings file that behaves like the classic private-profile services: every read parses the
// file as it is now, every write rewrites only the line of its key and replaces the file atomically.
// The format and where a write puts a new key or section are described in inifile.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sarvento {

// Raised when a write cannot be made; what() is "Unable to write to <bare file name>".
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

 private:
  std::string fileName_;
  std::filesystem::path directory_;
};

}  // namespace sarvento
