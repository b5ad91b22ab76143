// What the text views (the display label, the history log, the history list) draw for a line of UTF-8
// text, laid out by the font: Qt's text layout shapes it with the font and its fallbacks, so every
// grapheme cluster takes the advance the font gives it, whatever its script or width, right-to-left
// runs are placed in display order, and cursor places fall between whole clusters only.
//
// A line of any length is laid out in segments of at most kSegmentBytes bytes that end between
// clusters, so that what is in view costs the same in a line of 100 MiB as in a short one. A line
// shorter than that is one segment. Each byte of the text stays where it is: a segment's laid-out
// string maps every one of its places back to the byte it stands for, so what is selected on screen
// is copied as the very bytes.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "widgets/asciirows.h"
#include "widgets/colourclusters.h"

class QPainter;

namespace sarvento {

// Bytes in one laid-out segment of a line at most.
inline constexpr std::size_t kSegmentBytes = 4096;

// The character a byte or code point is drawn as. NUL and the other C0 controls (the tab aside, which
// advances to the next tab stop) and DEL are drawn as their visible symbols of the U+2400 block; a
// byte that is not part of valid UTF-8 is drawn as U+FFFD. Line breaks are not passed here.
char32_t VisibleCodePoint(char32_t codePoint);

// The code point at byte `pos` of UTF-8 text; a byte that does not start a valid, shortest sequence
// stands alone (drawn as U+FFFD).
struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes; 1 for a byte that is not valid UTF-8
  bool valid;
};
Decoded DecodeAt(std::string_view text, std::size_t pos);
// Code points that never start a grapheme cluster: they extend the one before them (marks, the zero
// width joiner, variation selectors, skin tones, tags). A flag is a pair of regional indicators.
bool Extends(char32_t codePoint);
bool IsRegionalIndicator(char32_t codePoint);

// UTF-8 text as drawn, with the byte each UTF-16 unit stands for.
struct TDrawnText {
  QString text;
  // byteAt[i]: the offset of the byte that unit i starts in (both halves of a surrogate pair name
  // their code point's first byte); byteAt[text.size()] is the length in bytes.
  std::vector<std::uint32_t> byteAt;
  // The first unit that stands for byte `byte` or a later one.
  int Position(std::size_t byte) const;
};
TDrawnText DrawnText(std::string_view utf8);
// The same without the byte map (the list's rows).
QString VisibleText(std::string_view utf8);

// A grapheme cluster's start at or a little before byte `pos` of text, found from the bytes around it
// (a run of dozens of combining marks may be cut).
std::size_t ClusterStartBefore(std::string_view text, std::size_t pos);

// How a segment's start is chosen: at a grapheme cluster's start, or (for a view that draws a line's
// segments side by side on one row) also outside any run of right-to-left text, so that each run is
// put in display order whole. A run that a half segment's bytes back do not get out of is still cut,
// between two words where a blank lies in those bytes: each part is then put in order by itself.
enum class TSegmentCut { kCluster, kOutsideRightToLeftRuns };

// The segment, of `count` of about `size` bytes, that holds byte `byte`, where startOf(k) gives where
// segment k starts: the one it starts, where it is a segment's start. A segment starts at or before its
// nominal start, so the byte may lie in the one after its nominal segment.
template <typename StartOf>
std::size_t SegmentHolding(std::size_t byte, std::size_t count, std::size_t size, const StartOf& startOf) {
  std::size_t k = std::min(byte / size, count - 1);
  while (k > 0 && byte < startOf(k)) {
    --k;
  }
  if (k + 1 < count && byte >= startOf(k + 1)) {
    ++k;
  }
  return k;
}

// Segments of a line: segment k runs from SegmentStart(line, k) to SegmentStart(line, k + 1), the
// last to the line's end. Segment k starts at or a little before byte k * size, after the nominal
// start of the one before, at the start of a grapheme cluster; found from the bytes around it alone.
// `size` is about the bytes of a segment: a view that draws a segment whole uses short ones.
std::size_t SegmentCount(std::string_view line, std::size_t size = kSegmentBytes);
std::size_t SegmentStart(std::string_view line, std::size_t k, std::size_t size = kSegmentBytes,
                         TSegmentCut cut = TSegmentCut::kCluster);
// The segment that holds byte `byte` (the line's end is in the last segment).
std::size_t SegmentOf(std::string_view line, std::size_t byte, std::size_t size = kSegmentBytes,
                      TSegmentCut cut = TSegmentCut::kCluster);
// The start of the code point before `pos` (pos > 0).
std::size_t PreviousStart(std::string_view text, std::size_t pos);
// Whether byte `pos` of a left-to-right line lies inside a run of right-to-left text, as Qt resolves the
// line's levels: the nearest strong character before it is a right-to-left one, and after it a
// right-to-left letter or a digit comes before any left-to-right letter, each within `window` bytes.
bool InsideRightToLeftRun(std::string_view line, std::size_t pos, std::size_t window);
// A cut at `pos` (a grapheme cluster's start) moved back, by at most `window` bytes, to where it does
// not fall inside a run of right-to-left text of a left-to-right line: before a left-to-right letter;
// where none lies within the window, after the nearest blank, so that no word is cut; where there is
// no blank either, the cut stays. Bidirectional embedding and isolate controls are not followed.
std::size_t OutsideRightToLeftRun(std::string_view line, std::size_t pos, std::size_t window);

struct TLayoutStyle {
  QFont font;
  double wrapWidth = 0;  // 0: the segment is one row
  double tabStop = 64;
  int lineHeight = 1;
  int ascent = 0;
  // The paragraph's direction. Right to left is for a part of a right-to-left run laid out alone: it
  // then shows as it does within the whole run (digits, blanks at its ends), still from its left edge.
  Qt::LayoutDirection direction = Qt::LeftToRight;
  friend bool operator==(const TLayoutStyle&, const TLayoutStyle&) = default;
};

// One segment laid out: its rows are the layout's lines, row r's top at r * lineHeight, all rows'
// baselines at the style's ascent below their top whatever fallback fonts a row draws with.
// Positions are UTF-16 units of `drawn.text`. A segment of printable ASCII in a font that draws ASCII
// on one grid gets its rows from asciirows.h, the same rows Qt's layout gives, and builds Qt's layout
// only for what those rows do not answer (word moves, selections drawn).
class TLaidOutSegment {
 public:
  TDrawnText drawn;

  int Rows() const;
  // Where row `row` starts and ends (its trailing blanks included).
  int RowStart(int row) const;
  int RowEnd(int row) const;
  // The row's left edge and the advance of its text (trailing blanks where it wraps left out).
  double RowX(int row) const;
  double RowWidth(int row) const;
  // Where text that went on after the row would start (QTextLine::horizontalAdvance): RowWidth less
  // what the last glyph reaches past its advance.
  double RowAdvance(int row) const;
  double Width() const;  // the widest row's advance
  // The row that shows a position, or -1 (QTextLayout::lineForTextPosition).
  int RowOf(int position) const;
  // QTextLine::cursorToX and QTextLine::xToCursor (between characters) in row `row`.
  double CursorToX(int row, int position) const;
  int XToCursor(int row, double x) const;
  // QTextLayout::nextCursorPosition and previousCursorPosition.
  int NextCursor(int position, QTextLayout::CursorMode mode) const;
  int PreviousCursor(int position, QTextLayout::CursorMode mode) const;
  // Draws the rows that reach into `clip` with the segment's top left at `origin`, as
  // QTextLayout::draw does.
  void Draw(QPainter* painter, const QPointF& origin, const QList<QTextLayout::FormatRange>& selections,
            const QRectF& clip) const;
  // Qt's layout of the segment, made when first asked for where the rows came from the fast path.
  const QTextLayout& Layout() const;
  bool Fast() const { return ascii_ != nullptr; }

 private:
  friend std::unique_ptr<TLaidOutSegment> LayOutSegment(std::string_view, const TLayoutStyle&,
                                                        const TAsciiFont*);
  void Build() const;

  TLayoutStyle style_;
  const TAsciiFont* ascii_ = nullptr;
  std::vector<TAsciiRow> rows_;
  mutable std::unique_ptr<QTextLayout> layout_;
  // Clusters drawn from a colour bitmap font, laid out in layout_ as their stand-ins; with them, a
  // selection is drawn by Qt's layout of the text as it is, made when first asked for.
  mutable std::vector<TColourCluster> colour_;
  mutable std::unique_ptr<QTextLayout> plain_;
};

// Laid-out segments, kept while they are used: every paint of a view lays out only what it has not
// laid out before. A segment is known by where its bytes are, which never move while a view shows
// them; Clear() whenever the text or the style changes.
class TLayoutCache {
 public:
  void SetStyle(const TLayoutStyle& style);
  const TLayoutStyle& Style() const { return style_; }
  const TLaidOutSegment& Get(std::string_view segment);
  // The same for a view whose bytes are not always at one address (a log read from compressed blocks):
  // a segment is known by `where`, its place in the text, which never holds other bytes.
  const TLaidOutSegment* Find(std::uint64_t where, std::size_t size);
  const TLaidOutSegment& Add(std::uint64_t where, std::string_view segment);
  void Clear();

 private:
  struct Key {
    std::uint64_t where;
    std::size_t size;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>()(k.where) ^ (std::hash<std::size_t>()(k.size) << 1);
    }
  };
  struct Entry {
    Key key;
    std::unique_ptr<TLaidOutSegment> segment;
  };
  TLayoutStyle style_;
  // The style font's grid metrics, looked up at the first ASCII segment.
  const TAsciiFont* ascii_ = nullptr;
  bool asciiKnown_ = false;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> find_;
  std::size_t bytes_ = 0;
};

// `ascii`: the font's grid metrics when it has them; a printable ASCII segment is then laid out by
// them.
std::unique_ptr<TLaidOutSegment> LayOutSegment(std::string_view segment, const TLayoutStyle& style,
                                               const TAsciiFont* ascii = nullptr);

}  // namespace sarvento
