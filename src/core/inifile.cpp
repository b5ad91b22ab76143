#include "core/inifile.h"

#include <sys/types.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/atomicfile.h"

// The file format, as the classic private-profile services read it:
//
//   - A line is ended by CR LF, LF or CR. A UTF-8 byte-order mark at the very start is not part of the
//     first line; it is left in place when the file is rewritten.
//   - Blanks (space and tab) around a line, a section name, a key name and a value are ignored.
//   - A line whose first non-blank character is ";" is a comment. A line whose first non-blank
//     character is "[" and that holds a "]" opens a section; its name is the text between them. Any
//     other line with a "=" is a setting: the key is the text before the first "=", the value the
//     text after it. Lines before the first section, and lines without "=", are no setting.
//   - Names match without regard to the case of ASCII letters. Only the first section of a name
//     counts, and within it only the first line of a key.
//   - A value enclosed in a matching pair of double or single quotes is read without them.
//
// A write rewrites the file with exactly one change and every other byte kept:
//   - an existing key line keeps everything before its old value (indentation, the key's spelling
//     and the blanks around "="); the old value and whatever followed it on the line are replaced;
//   - a missing key is inserted as a new line right after the last line of its section that is
//     neither blank nor a comment (the section's header when it has no such line), so blank lines
//     and comments that lead into the next section stay in front of that section;
//   - a missing section is appended to the end of the file, after a blank line unless the file is
//     empty or already ends with a blank line.
// New lines use the file's first line end (LF for a file without one). When the file's last line has
// no line end, the added text goes before that missing line end, so the file still ends without one.

namespace sarvento {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// GetPrivateProfileString's callers pass a 1024-byte buffer; a longer value comes back cut.
constexpr std::size_t kMaxValueLength = 1023;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

// One line of the file as offsets into the whole text: [begin, contentEnd) is the text,
// [contentEnd, end) its line end (empty for a last line without one).
struct Line {
  std::size_t begin;
  std::size_t contentEnd;
  std::size_t end;
};

std::size_t BodyStart(std::string_view text) {
  return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = BodyStart(text);
  while (pos < text.size()) {
    const std::size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) {
      lines.push_back({pos, text.size(), text.size()});
      break;
    }
    std::size_t next = stop + 1;
    if (text[stop] == '\r' && next < text.size() && text[next] == '\n') {
      ++next;
    }
    lines.push_back({pos, stop, next});
    pos = next;
  }
  return lines;
}

enum class LineKind { kBlank, kComment, kSection, kSetting, kOther };

struct LineInfo {
  LineKind kind = LineKind::kOther;
  std::string_view name;       // the section's or the key's name, trimmed
  std::size_t valueBegin = 0;  // a setting's value (trimmed) as offsets into the whole text;
  std::size_t valueEnd = 0;    // both are the line's content end when the value is empty
};

LineInfo Classify(std::string_view text, const Line& line) {
  const std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
  const std::string_view trimmed = Trim(content);
  LineInfo info;
  if (trimmed.empty()) {
    info.kind = LineKind::kBlank;
  } else if (trimmed.front() == ';') {
    info.kind = LineKind::kComment;
  } else if (const auto close = trimmed.find(']');
             trimmed.front() == '[' && close != std::string_view::npos) {
    info.kind = LineKind::kSection;
    info.name = Trim(trimmed.substr(1, close - 1));
  } else if (const auto equals = content.find('='); equals != std::string_view::npos) {
    info.kind = LineKind::kSetting;
    info.name = Trim(content.substr(0, equals));
    std::size_t begin = equals + 1;
    while (begin < content.size() && IsBlank(content[begin])) {
      ++begin;
    }
    std::size_t end = content.size();
    while (end > begin && IsBlank(content[end - 1])) {
      --end;
    }
    info.valueBegin = line.begin + begin;
    info.valueEnd = line.begin + end;
  }
  return info;
}

// Where a section and a key are in the file: the first section of the name, the first line of the
// key in it, and the section's last line that is neither blank nor a comment.
struct Location {
  std::optional<std::size_t> section;
  std::size_t lastContent = 0;
  std::optional<std::size_t> key;
  LineInfo keyInfo;
};

Location Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  Location where;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineInfo info = Classify(text, lines[i]);
    if (!where.section) {
      if (info.kind == LineKind::kSection && SameName(info.name, section)) {
        where.section = i;
        where.lastContent = i;
      }
      continue;
    }
    if (info.kind == LineKind::kSection) {
      break;
    }
    if (info.kind == LineKind::kBlank || info.kind == LineKind::kComment) {
      continue;
    }
    where.lastContent = i;
    if (info.kind == LineKind::kSetting && !where.key && SameName(info.name, key)) {
      where.key = i;
      where.keyInfo = info;
    }
  }
  return where;
}

std::optional<std::string> FindValue(std::string_view text, const std::vector<Line>& lines,
                                     std::string_view section, std::string_view key) {
  const Location where = Locate(text, lines, Trim(section), Trim(key));
  if (!where.key) {
    return std::nullopt;
  }
  std::string_view value =
      text.substr(where.keyInfo.valueBegin, where.keyInfo.valueEnd - where.keyInfo.valueBegin);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kMaxValueLength));
}

// The file's text with one setting written; see the comment at the top for where it goes.
std::string WithSetting(std::string_view old, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::vector<Line> lines = SplitLines(old);
  std::string_view eol = "\n";
  for (const Line& line : lines) {
    if (line.end > line.contentEnd) {
      eol = old.substr(line.contentEnd, line.end - line.contentEnd);
      break;
    }
  }
  const Location where = Locate(old, lines, section, key);

  std::string out;
  out.reserve(old.size() + section.size() + key.size() + value.size() + 8);
  if (where.key) {
    const std::size_t replaceEnd = lines[*where.key].contentEnd;
    out.append(old.substr(0, where.keyInfo.valueBegin));
    out.append(value);
    out.append(old.substr(replaceEnd));
  } else if (where.section) {
    const std::size_t at = lines[where.lastContent].contentEnd;
    out.append(old.substr(0, at));
    out.append(eol).append(key).append("=").append(value);
    out.append(old.substr(at));
  } else {
    out.append(old);
    const bool terminated = lines.empty() || lines.back().end > lines.back().contentEnd;
    if (!terminated) {
      out.append(eol);
    }
    if (!lines.empty() && Classify(old, lines.back()).kind != LineKind::kBlank) {
      out.append(eol);
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value);
    if (terminated) {
      out.append(eol);
    }
  }
  return out;
}

// A section or key name that the file could not hold is a fault of the caller; writing it would add
// a line that reads back as something else (a comment, another section, a different key).
void CheckNames(std::string_view section, std::string_view key) {
  if (section.find_first_of("\r\n]") != std::string_view::npos) {
    throw std::invalid_argument("settings section name cannot be stored: " + std::string(section));
  }
  if (key.find_first_of("\r\n=") != std::string_view::npos ||
      (!key.empty() && (key.front() == ';' || key.front() == '['))) {
    throw std::invalid_argument("settings key name cannot be stored: " + std::string(key));
  }
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::string value(text);
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    value.replace(0, 2, "$");
  }
  if (!value.empty() && value[0] == '$') {
    if (value.size() == 1) {
      return std::nullopt;
    }
    std::uint32_t result = 0;
    int significant = 0;
    for (std::size_t i = 1; i < value.size(); ++i) {
      const char c = value[i];
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      if (result != 0 || digit != 0) {
        ++significant;
      }
      if (significant > 8) {
        return std::nullopt;
      }
      result = result * 16 + digit;
    }
    // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
    return static_cast<std::int32_t>(result);
  }
  std::size_t i = 0;
  bool negative = false;
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
    negative = value[0] == '-';
    ++i;
  }
  if (i == value.size()) {
    return std::nullopt;
  }
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) {
      return std::nullopt;
    }
  }
  if (!negative && magnitude == kLimit) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

TIniFile::TIniFile(std::string fileName, std::filesystem::path directory)
    : fileName_(std::move(fileName)), directory_(std::move(directory)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  return TIniSnapshot(*this).ReadString(section, key, def);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
  return ParseInteger(ReadString(section, key, "")).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WriteStrings({{std::string(section), std::string(key), std::string(value)}});
}

void TIniFile::WriteStrings(const std::vector<TIniSetting>& settings) {
  for (const TIniSetting& setting : settings) {
    CheckNames(Trim(setting.section), Trim(setting.key));
  }

  const EIniFileException failure("Unable to write to " + fileName_);
  // The settings directory (~/.config) need not exist yet on a fresh account.
  if (!directory_.empty()) {
    std::error_code error;
    fs::create_directories(directory_, error);
    if (error) {
      throw failure;
    }
  }
  const fs::path target = ResolveLinks(Path());
  std::string text;
  mode_t mode = 0;
  const ReadOutcome outcome = ReadWholeFile(target, text, &mode);
  if (outcome == ReadOutcome::kFailed) {
    // Rewriting a file that cannot be read would lose every other setting in it.
    throw failure;
  }
  for (const TIniSetting& setting : settings) {
    // Line breaks in a value would end its line early and let the rest read as other lines.
    std::string cleanValue(setting.value);
    for (char& c : cleanValue) {
      if (c == '\r' || c == '\n') {
        c = ' ';
      }
    }
    text = WithSetting(text, Trim(setting.section), Trim(setting.key), cleanValue);
  }

  if (!ReplaceFile(target, text,
                   outcome == ReadOutcome::kRead ? std::optional<mode_t>(mode) : std::nullopt)) {
    throw failure;
  }
}

std::string TIniFile::IntegerText(std::int32_t value) {
  return std::to_string(value);
}

std::string TIniFile::BoolText(bool value) {
  return value ? "1" : "0";
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, IntegerText(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, BoolText(value));
}

struct TIniSnapshot::Parsed {
  std::string text;
  std::vector<Line> lines;
};

TIniSnapshot::TIniSnapshot(const TIniFile& file) {
  auto parsed = std::make_shared<Parsed>();
  if (ReadWholeFile(file.Path(), parsed->text, nullptr) == ReadOutcome::kRead) {
    parsed->lines = SplitLines(parsed->text);
    parsed_ = std::move(parsed);
  }
}

std::string TIniSnapshot::ReadString(std::string_view section, std::string_view key,
                                     std::string_view def) const {
  if (parsed_ == nullptr) {
    return std::string(def);
  }
  std::optional<std::string> value = FindValue(parsed_->text, parsed_->lines, section, key);
  return value ? std::move(*value) : std::string(def);
}

std::int32_t TIniSnapshot::ReadInteger(std::string_view section, std::string_view key,
                                       std::int32_t def) const {
  return ParseInteger(ReadString(section, key, "")).value_or(def);
}

bool TIniSnapshot::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

}  // namespace sarvento
