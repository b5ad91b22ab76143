// The lines of a log kept in a TTextStore: a sequence of texts, each followed by a line break of its
// own (stored after it). The log is indexed as texts come, from their bytes as given; later lookups
// read only the few bytes near what they look for, from the store, so that a log of gigabytes held
// compressed is found in without decompressing more than a block or two.
//
// A line start is remembered at least every kMarkBytes bytes and every kMarkLines lines, and at every
// text's start, so finding any line reads at most that much from the nearest mark. Line breaks are LF,
// CR LF and a lone CR within a text (a CR that ends a text is a break of its own: the text's own line
// break is never part of it); a text ending in a break has an empty last line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/textstore.h"

namespace sarvento {

class TLogLines {
 public:
  static constexpr std::size_t kMarkBytes = 4096;
  static constexpr std::int64_t kMarkLines = 256;

  struct TLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // its break, or its text's end
  };

  // Lines are read from `store`, which must outlive the index.
  explicit TLogLines(const TTextStore* store) : store_(store) {}

  // The lines of one text, found from its bytes alone (its marks counted from its own start): the
  // pass over the bytes, which may be made on any thread, apart from the index it goes into.
  struct TTextLines {
    std::uint64_t size = 0;
    bool hasCR = false;
    std::vector<std::pair<std::uint64_t, std::int64_t>> marks;  // byte and line, from the text's start
    std::int64_t breaks = 0;
  };
  static TTextLines Scan(std::string_view text);

  // Indexes a text the store holds at `start`, from its bytes as given (one pass). Texts are added in
  // the order of the log.
  void Add(std::uint64_t start, std::string_view text) { Add(start, Scan(text)); }
  // The same from the text's scanned lines.
  void Add(std::uint64_t start, const TTextLines& lines);
  std::int64_t Lines() const { return lines_; }
  std::size_t Texts() const { return texts_.size(); }
  // Where line `line` (0 to Lines() - 1) starts and ends.
  TLine Line(std::int64_t line) const;
  // The line that holds byte `byte` of the log; a text's own line break belongs to its last line, and
  // a byte past the log's end to the last line.
  std::int64_t LineOf(std::uint64_t byte) const;

 private:
  struct Text {
    std::uint64_t start;
    std::uint64_t size;
    std::int64_t firstLine;
    bool hasCR;
  };
  struct Mark {
    std::uint64_t byte;
    std::int64_t line;
  };

  const Text& TextOfLine(std::int64_t line) const;
  std::int64_t EndLine(const Text& text) const;  // one past its last line
  std::uint64_t Start(const Text& text, std::int64_t line) const;

  const TTextStore* store_;
  std::vector<Text> texts_;
  std::vector<Mark> marks_;
  std::int64_t lines_ = 0;
};

}  // namespace sarvento
