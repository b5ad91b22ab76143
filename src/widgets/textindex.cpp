#include "widgets/textindex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.h"

namespace sarvento {

namespace {

constexpr int kTabWidth = TTextIndex::kTabWidth;
// A line start is remembered at least every kMarkBytes bytes and every kMarkLines lines, so finding
// any line scans at most that much from the nearest mark. Lines longer than kMarkBytes get column
// marks at the same spacing, so a column far to the right is found without scanning the whole line.
constexpr std::size_t kMarkBytes = 4096;
constexpr qint64 kMarkLines = 256;

inline bool IsBreak(char c) {
  return c == '\n' || c == '\r';
}

// Set bits of a 16-bit mask. A table, because std::popcount is a library call on CPUs that x86-64
// does not promise a POPCNT instruction for.
inline int BitCount16(unsigned mask) {
  static constexpr auto kBits = [] {
    std::array<std::uint8_t, 256> bits{};
    for (unsigned i = 0; i < 256; ++i) {
      bits[i] = static_cast<std::uint8_t>((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1) +
                                          ((i >> 4) & 1) + ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1));
    }
    return bits;
  }();
  return mask == 0 ? 0 : kBits[mask & 0xFF] + kBits[(mask >> 8) & 0xFF];
}

// One code point (or a stray continuation byte) of a line: its length in bytes and its width.
struct CodePoint {
  std::size_t length;
  qint64 width;
};

CodePoint CodePointAt(const char* text, std::size_t pos, std::size_t end, qint64 column) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (IsUtf8Continuation(byte)) {
    return {1, 0};
  }
  std::size_t length = 1;
  while (length < 4 && pos + length < end &&
         IsUtf8Continuation(static_cast<unsigned char>(text[pos + length]))) {
    ++length;
  }
  const qint64 width = byte == '\t' ? kTabWidth - column % kTabWidth : 1;
  return {length, width};
}

}  // namespace

void TTextIndex::Build(std::string_view newText) {
  text = newText;
  Index();
}

// One linear pass: line marks, column marks of long lines, the line count and the longest line.
// On x86-64 sixteen bytes are looked at together (SSE2 is part of the architecture): a block without
// line breaks or tabs only adds its code points; elsewhere a byte at a time.
void TTextIndex::Index() {
  const char* base = text.data();
  const std::size_t n = text.size();
  hasCR = false;
  unsigned high = 0;  // the high bits of the bytes seen: none for ASCII
  lineMarks.assign(1, LineMark{0, 0});
  columnMarks.clear();
  lines = 1;  // counting the line being read
  longest = 0;
  LineMark lastMark{0, 0};
  qint64 column = 0;
  std::size_t columnMarkFrom = kMarkBytes;  // a line reaching this far gets a column mark

  // Ends the line whose break is at `pos`; gives the next line's start.
  auto endLine = [&](std::size_t pos) {
    hasCR = hasCR || base[pos] == '\r';
    longest = std::max(longest, column);
    const std::size_t next = AfterBreak(pos);
    column = 0;
    columnMarkFrom = next + kMarkBytes;
    const qint64 line = lines++;
    if (line - lastMark.line >= kMarkLines || next - lastMark.byte >= kMarkBytes) {
      lastMark = LineMark{next, line};
      lineMarks.push_back(lastMark);
    }
    return next;
  };

  std::size_t pos = 0;
  while (pos < n) {
    if (pos >= columnMarkFrom && !IsUtf8Continuation(static_cast<unsigned char>(base[pos]))) {
      columnMarks.push_back(ColumnMark{pos, column});
      columnMarkFrom = pos + kMarkBytes;
    }
#if defined(__SSE2__)
    if (n - pos >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + pos));
      high |= static_cast<unsigned>(_mm_movemask_epi8(block));
      const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                          _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
      auto special = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(breaks, _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')))));
      // Continuation bytes 0x80..0xBF are, as signed bytes, those below -64.
      const auto continuation =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64))));
      // Code points among the block's bytes [from, to).
      auto codePoints = [continuation](unsigned from, unsigned to) {
        const unsigned range = ((1u << to) - 1) & ~((1u << from) - 1);
        return static_cast<qint64>(to - from) - BitCount16(continuation & range);
      };
      unsigned done = 0;  // bytes of the block accounted for (more than 16 after a CR LF across its end)
      while (special != 0) {
        const auto at = static_cast<unsigned>(std::countr_zero(special));
        column += codePoints(done, at);
        if (base[pos + at] == '\t') {
          column = (column / kTabWidth + 1) * kTabWidth;
          done = at + 1;
        } else {
          done = static_cast<unsigned>(endLine(pos + at) - pos);
        }
        special &= done >= 16 ? 0u : ~((1u << done) - 1);
      }
      if (done < 16) {
        column += codePoints(done, 16);
        done = 16;
      }
      pos += done;
      continue;
    }
#endif
    const auto byte = static_cast<unsigned char>(base[pos]);
    high |= byte & 0x80u;
    if (byte == '\n' || byte == '\r') {
      pos = endLine(pos);
      continue;
    }
    if (byte == '\t') {
      column = (column / kTabWidth + 1) * kTabWidth;
    } else if (!IsUtf8Continuation(byte)) {
      ++column;
    }
    ++pos;
  }
  longest = std::max(longest, column);
  ascii = high == 0;
}

std::size_t TTextIndex::FindBreak(std::size_t pos, std::size_t limit) const {
  // An empty range has no break; an empty text may have no bytes at all to point into.
  if (pos >= limit) {
    return std::string::npos;
  }
  const char* base = text.data();
  if (!hasCR) {
    const void* found = std::memchr(base + pos, '\n', limit - pos);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - base)
                            : std::string::npos;
  }
  const char* found = std::find_if(base + pos, base + limit, IsBreak);
  return found != base + limit ? static_cast<std::size_t>(found - base) : std::string::npos;
}

std::size_t TTextIndex::AfterBreak(std::size_t breakPos) const {
  if (text[breakPos] == '\r' && breakPos + 1 < text.size() && text[breakPos + 1] == '\n') {
    return breakPos + 2;
  }
  return breakPos + 1;
}

std::size_t TTextIndex::LineStart(qint64 line) const {
  if (line < 0 || line >= lines) {
    return std::string::npos;
  }
  auto mark = std::upper_bound(lineMarks.begin(), lineMarks.end(), line,
                               [](qint64 value, const LineMark& m) { return value < m.line; });
  --mark;  // the first mark is line 0, so there is always one at or before `line`
  std::size_t pos = mark->byte;
  // Between two marks lie fewer than kMarkLines lines within kMarkBytes bytes.
  for (qint64 l = mark->line; l < line; ++l) {
    pos = AfterBreak(FindBreak(pos, text.size()));
  }
  return pos;
}

std::pair<std::size_t, std::size_t> TTextIndex::LineExtent(qint64 line, std::size_t start) const {
  const std::size_t n = text.size();
  const std::size_t limit = std::min(n, start + kMarkBytes + 1);
  if (const std::size_t brk = FindBreak(start, limit); brk != std::string::npos) {
    return {brk, AfterBreak(brk)};
  }
  if (limit == n) {
    return {n, std::string::npos};
  }
  // A long line: the next line's start is marked, so it is found without scanning this one.
  const std::size_t next = LineStart(line + 1);
  if (next == std::string::npos) {
    return {n, std::string::npos};
  }
  std::size_t end = next - 1;
  if (text[end] == '\n' && end > start && text[end - 1] == '\r') {
    --end;
  }
  return {end, next};
}

std::pair<std::size_t, qint64> TTextIndex::SeekColumn(std::size_t start, std::size_t end,
                                                      qint64 column) const {
  std::size_t pos = start;
  qint64 col = 0;
  if (end - start > kMarkBytes && column > 0) {
    // Column marks of this line: the last one at or before `column`.
    auto first = std::lower_bound(columnMarks.begin(), columnMarks.end(), start,
                                  [](const ColumnMark& m, std::size_t byte) { return m.byte < byte; });
    auto last = std::lower_bound(first, columnMarks.end(), end,
                                 [](const ColumnMark& m, std::size_t byte) { return m.byte < byte; });
    auto mark = std::upper_bound(first, last, column,
                                 [](qint64 value, const ColumnMark& m) { return value < m.column; });
    if (mark != first) {
      --mark;
      pos = mark->byte;
      col = mark->column;
    }
  }
  const char* base = text.data();
  while (pos < end) {
    const CodePoint cp = CodePointAt(base, pos, end, col);
    if (col + cp.width > column) {
      break;
    }
    col += cp.width;
    pos += cp.length;
  }
  return {pos, col};
}

QString TTextIndex::Slice(std::size_t start, std::size_t end, qint64 firstColumn, qint64 endColumn) const {
  QString out;
  if (firstColumn >= endColumn) {
    return out;
  }
  auto [pos, col] = SeekColumn(start, end, firstColumn);
  const char* base = text.data();
  std::size_t runStart = pos;
  auto flush = [&](std::size_t runEnd) {
    if (runEnd > runStart) {
      out += QString::fromUtf8(base + runStart, static_cast<qsizetype>(runEnd - runStart));
    }
  };
  while (pos < end && col < endColumn) {
    const CodePoint cp = CodePointAt(base, pos, end, col);
    if (base[pos] == '\t') {
      flush(pos);
      const qint64 from = std::max(col, firstColumn);
      const qint64 to = std::min(col + cp.width, endColumn);
      out += QString(static_cast<qsizetype>(to - from), QLatin1Char(' '));
      runStart = pos + cp.length;
    }
    col += cp.width;
    pos += cp.length;
  }
  flush(pos);
  return out;
}

QString TTextIndex::LineText(qint64 line, qint64 firstColumn, qint64 endColumn) const {
  const std::size_t start = LineStart(line);
  if (start == std::string::npos) {
    return {};
  }
  return Slice(start, LineExtent(line, start).first, std::max<qint64>(0, firstColumn), endColumn);
}

}  // namespace sarvento
