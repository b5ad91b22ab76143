// How wide the lines of a large text are drawn, without laying the whole text out.
//
// A view that draws a long line's segments side by side (the display label) must know where each
// segment starts, that is the advances of all the segments before it, and how wide the widest line is,
// so that every line's end can be scrolled to. Laying out 100 MiB to find out would take seconds, so
// the advances are estimated in one pass over the bytes: each grapheme cluster takes the advance the
// font (with its fallbacks) gives it alone, and a word of a script whose letters join or combine
// (Arabic, the Indic scripts) the advance of the whole word with the blanks after it. That is exact unless
// shaping reaches across those pieces (kerning, a fallback font chosen by the neighbours' script). Every
// segment that is laid out to be drawn replaces its estimate by its real advance, so the segments in view
// touch.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "widgets/textrows.h"

namespace sarvento {

// The advances of a line's segments, in Qt's 1/64 pixel units so that sums are exact, with the place
// where each segment starts kept as a running sum that an advance can be changed in (a Fenwick tree).
class TSegmentWidths {
 public:
  explicit TSegmentWidths(std::vector<std::int64_t> advances64);

  std::size_t Count() const { return advances_.size(); }
  // Where segment k starts (k <= Count(): Count() gives where the last one ends).
  double X(std::size_t k) const;
  // The segment drawn at x: the first one left of the line, the last one past its end.
  std::size_t At(double x) const;
  // Segment k laid out: its advance, and how far its last glyph reaches past it (the line's last
  // segment's makes the line wider). Whether that changed the line.
  bool Set(std::size_t k, double advance, double overhang);
  // The line's width: where it ends, and the last glyph's reach past that.
  double Width() const;

 private:
  std::int64_t Prefix(std::size_t k) const;

  std::vector<std::int64_t> advances_;
  std::vector<std::int64_t> tree_;  // tree_[i]: the sum of the advances (i - (i & -i), i]
  std::int64_t overhang_ = 0;
};

// The widths of a text's lines: each line of several segments with its segments' advances, and the
// widest of the lines of one segment.
class TLineWidths {
 public:
  // Estimates from the bytes of text (lines end at LF, CR LF or a lone CR) in the style's font, tab
  // stops and segments as the view cuts its lines. One pass; touches only its arguments, so a worker
  // thread can make it. Once `stop` is set, it ends within a MiB, with the lines it had got to.
  static TLineWidths Estimate(std::string_view text, const TLayoutStyle& style, std::size_t segmentBytes,
                              TSegmentCut cut, const std::atomic<bool>* stop = nullptr);

  // Whether text reads as text, and so is worth estimating: bytes that are not UTF-8 and control
  // characters other than tabs and line ends are rare in it. Random bytes, a binary file or UTF-16 read
  // as text are about half such bytes; an estimate of them would load a fallback font for nearly
  // every script (tens of MiB) for lines nobody reads, so they are measured by columns. Judged from
  // samples spread over the text, in microseconds.
  static bool ReadsAsText(std::string_view text);

  explicit TLineWidths(const TLayoutStyle& style) : style_(style) {}

  const TLayoutStyle& Style() const { return style_; }
  // Lines in increasing order.
  void AddLine(qint64 line, double width);
  void AddLine(qint64 line, std::vector<std::int64_t> segmentAdvances64);
  // The segments of a line of several; nullptr for a line of one.
  TSegmentWidths* Segments(qint64 line);
  // A line of one segment was laid out this wide.
  void Widen(double width);
  // The widest line.
  double Width();
  // A line's segment changed (through Segments()): Width() looks again.
  void LineChanged() { widestKnown_ = false; }

 private:
  TLayoutStyle style_;
  double widestSingle_ = 0;
  std::vector<std::pair<qint64, TSegmentWidths>> long_;
  double widest_ = 0;
  bool widestKnown_ = true;
};

}  // namespace sarvento
