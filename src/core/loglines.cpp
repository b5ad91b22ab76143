#include "core/loglines.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sarvento {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The first line break at or after pos.
std::size_t FindBreak(std::string_view text, std::size_t pos, bool hasCR) {
  if (pos >= text.size()) {
    return npos;
  }
  if (!hasCR) {
    const void* found = std::memchr(text.data() + pos, '\n', text.size() - pos);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : npos;
  }
  const auto found = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(),
                                  [](char c) { return c == '\n' || c == '\r'; });
  return found != text.end() ? static_cast<std::size_t>(found - text.begin()) : npos;
}

// Where the line after the break at brk starts (text is cut at its text's end, or further in).
std::size_t AfterBreak(std::string_view text, std::size_t brk) {
  // CR LF is one break: in "a\r\nb" the break at 1 gives 3.
  return text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? brk + 2 : brk + 1;
}

}  // namespace

TLogLines::TTextLines TLogLines::Scan(std::string_view text) {
  TTextLines lines;
  lines.size = text.size();
  lines.hasCR = std::memchr(text.data(), '\r', text.size()) != nullptr;
  // Every text's start is marked; the rest as the marks' spacing asks, counted from it.
  std::pair<std::uint64_t, std::int64_t> last{0, 0};
  lines.marks.push_back(last);
  std::int64_t line = 0;
  for (std::size_t pos = 0;;) {
    const std::size_t brk = FindBreak(text, pos, lines.hasCR);
    if (brk == npos) {
      break;
    }
    pos = AfterBreak(text, brk);
    ++line;
    if (line - last.second >= kMarkLines || pos - last.first >= kMarkBytes) {
      last = {pos, line};
      lines.marks.push_back(last);
    }
  }
  lines.breaks = line;
  return lines;
}

void TLogLines::Add(std::uint64_t start, const TTextLines& lines) {
  texts_.push_back({start, lines.size, lines_, lines.hasCR});
  for (const auto& [byte, line] : lines.marks) {
    marks_.push_back({start + byte, lines_ + line});
  }
  lines_ += lines.breaks + 1;
}

const TLogLines::Text& TLogLines::TextOfLine(std::int64_t line) const {
  // Each text adds at least one line, so firstLine strictly rises from 0 and a line of 0 or above
  // has a text before next.
  const auto next = std::upper_bound(texts_.begin(), texts_.end(), line,
                                     [](std::int64_t value, const Text& t) { return value < t.firstLine; });
  return *(next - 1);
}

std::int64_t TLogLines::EndLine(const Text& text) const {
  // The index comes from the address, so text must be an element of texts_, not a copy.
  const std::size_t i = static_cast<std::size_t>(&text - texts_.data());
  return i + 1 < texts_.size() ? texts_[i + 1].firstLine : lines_;
}

std::uint64_t TLogLines::Start(const Text& text, std::int64_t line) const {
  const auto next = std::upper_bound(marks_.begin(), marks_.end(), line,
                                     [](std::int64_t value, const Mark& m) { return value < m.line; });
  const Mark& mark = *(next - 1);  // every text's first line is marked
  if (mark.line == line) {
    return mark.byte;
  }
  // Lines between two marks start within kMarkBytes of the first.
  const std::uint64_t textEnd = text.start + text.size;
  // Cut at the text's end, so that the break stored after it is not counted.
  const TSharedText bytes = store_->Bytes(
      mark.byte, static_cast<std::size_t>(std::min<std::uint64_t>(textEnd - mark.byte, kMarkBytes + 1)));
  const std::string_view view = bytes.View();
  std::size_t pos = 0;
  for (std::int64_t l = mark.line; l < line; ++l) {
    const std::size_t brk = FindBreak(view, pos, text.hasCR);
    if (brk == npos) {
      return textEnd;  // only a damaged index gets here
    }
    pos = AfterBreak(view, brk);
  }
  return mark.byte + pos;
}

TLogLines::TLine TLogLines::Line(std::int64_t line) const {
  if (line < 0 || line >= lines_) {
    return {};
  }
  const Text& text = TextOfLine(line);
  const std::uint64_t textEnd = text.start + text.size;
  const std::uint64_t start = Start(text, line);
  // If these 4097 bytes hold no break, a next line in this text starts more than kMarkBytes past
  // the last mark and so has its own.
  const std::uint64_t limit = std::min<std::uint64_t>(textEnd, start + kMarkBytes + 1);
  const TSharedText bytes = store_->Bytes(start, static_cast<std::size_t>(limit - start));
  if (const std::size_t brk = FindBreak(bytes.View(), 0, text.hasCR); brk != npos) {
    return {start, start + brk};
  }
  if (limit == textEnd || line + 1 >= EndLine(text)) {
    return {start, textEnd};
  }
  // A long line: the next line's start is marked, so it is found without reading this one.
  const std::uint64_t next = Start(text, line + 1);
  std::uint64_t end = next - 1;
  // If CR LF sits at 5000 and 5001, next is 5002 and end steps back from 5001 to 5000.
  if (text.hasCR && end > start && store_->Bytes(end - 1, 2).View() == "\r\n") {
    --end;
  }
  return {start, end};
}

std::int64_t TLogLines::LineOf(std::uint64_t byte) const {
  if (texts_.empty()) {
    return 0;
  }
  const auto next = std::upper_bound(texts_.begin(), texts_.end(), byte,
                                     [](std::uint64_t value, const Text& t) { return value < t.start; });
  const Text& text = next == texts_.begin() ? texts_.front() : *(next - 1);
  const std::uint64_t textEnd = text.start + text.size;
  if (byte >= textEnd) {
    return EndLine(text) - 1;
  }
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), byte,
                                      [](std::uint64_t value, const Mark& m) { return value < m.byte; });
  const Mark& mark = *(after - 1);
  const TSharedText bytes = store_->Bytes(
      mark.byte, static_cast<std::size_t>(std::min<std::uint64_t>(textEnd - mark.byte, kMarkBytes + 1)));
  const std::string_view view = bytes.View();
  std::int64_t line = mark.line;
  for (std::size_t pos = 0;;) {
    const std::size_t brk = FindBreak(view, pos, text.hasCR);
    if (brk == npos) {
      break;
    }
    pos = AfterBreak(view, brk);
    if (mark.byte + pos > byte) {
      break;
    }
    ++line;
  }
  return line;
}

}  // namespace sarvento
