// A sparse index of the lines of a UTF-8 text, for controls that show texts of hundreds of megabytes
// and paint only the lines in view (the display label, the history log).
//
// One linear pass finds the number of lines and the longest line, and remembers where a line starts at
// least every kMarkBytes bytes and every kMarkLines lines (and, inside lines longer than that, where a
// column starts), so that any line and column is then found by scanning at most that much. The index
// refers to the text; the text must outlive it and stay unchanged.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace sarvento {

class TTextIndex {
 public:
  // Line breaks are LF, CR LF and a lone CR; a text ending in a break has an empty last line. A code
  // point is one column; a tab runs to the next multiple of kTabWidth.
  static constexpr int kTabWidth = 8;

  // Indexes text (one pass). An empty text has one empty line.
  void Build(std::string_view text);

  qint64 Lines() const { return lines; }
  qint64 LongestLineColumns() const { return longest; }
  // Whether every byte of the text is ASCII.
  bool Ascii() const { return ascii; }

  // Where line `line` starts; npos when there is no such line.
  std::size_t LineStart(qint64 line) const;
  // The end (the position of its break, or the text's end) of the line starting at `start`, and
  // the start of the next line (npos after the last line).
  std::pair<std::size_t, std::size_t> LineExtent(qint64 line, std::size_t start) const;
  // The columns of the line [start, end). Found from the column marks: a long line costs no more.
  qint64 Columns(std::size_t start, std::size_t end) const {
    return SeekColumn(start, end, INT64_MAX).second;
  }
  // Where column `column` of the line [start, end) falls: the start of the code point that covers it
  // (a tab covers several columns), or end past the line's end.
  std::size_t ColumnByte(std::size_t start, std::size_t end, qint64 column) const {
    return SeekColumn(start, end, column).first;
  }
  // Columns [firstColumn, endColumn) of the line [start, end), tabs expanded to blanks.
  QString Slice(std::size_t start, std::size_t end, qint64 firstColumn, qint64 endColumn) const;
  // Columns [firstColumn, endColumn) of line `line`; empty past its end or for a line that does not
  // exist.
  QString LineText(qint64 line, qint64 firstColumn, qint64 endColumn) const;

 private:
  struct LineMark {
    std::size_t byte;
    qint64 line;
  };
  struct ColumnMark {
    std::size_t byte;  // a code point start inside a long line
    qint64 column;     // its column within that line
  };

  void Index();
  std::size_t FindBreak(std::size_t pos, std::size_t limit) const;
  std::size_t AfterBreak(std::size_t breakPos) const;
  // The first code point of [start, end) whose columns reach past `column`, and its column.
  std::pair<std::size_t, qint64> SeekColumn(std::size_t start, std::size_t end, qint64 column) const;

  std::string_view text;
  bool hasCR = false;
  qint64 lines = 1;
  qint64 longest = 0;
  bool ascii = true;
  std::vector<LineMark> lineMarks{LineMark{0, 0}};
  std::vector<ColumnMark> columnMarks;
};

}  // namespace sarvento
