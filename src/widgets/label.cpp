#include "widgets/label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLine>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/trace.h"
#include "widgets/backgroundindex.h"
#include "widgets/linewidths.h"
#include "widgets/textrows.h"
#include "widgets/widgetsize.h"

namespace sarvento {

namespace {

constexpr qint64 kMaxExtent = QWIDGETSIZE_MAX;
constexpr std::size_t kLabelSegmentBytes = TLabel::kSegmentBytes;
constexpr TSegmentCut kLabelCut = TLabel::kSegmentCut;
// Captions up to this size are measured by what the font draws, line by line. A larger one is
// measured by estimates from the advances of its characters (linewidths.h), on the worker that indexes
// it when it is large; each segment laid out to be drawn then corrects its estimate. Until the
// estimates are there, and for ASCII text in a monospaced font (where they are exact), a larger caption
// is measured by its columns, at the widest advance a character of its kind may take.
constexpr std::size_t kMeasuredBytes = std::size_t{256} << 10;
// A caption this large is indexed on a worker thread; until its index comes back, the label shows it
// from an index of its first kHeadBytes (its first lines, a few milliseconds to find).
constexpr std::size_t kBackgroundIndexBytes = std::size_t{4} << 20;
constexpr std::size_t kHeadBytes = std::size_t{1} << 20;

// The first lines of a text, about `size` bytes of them: cut before a line break (so that no empty
// line is added), or where no break comes, between code points.
std::string_view Head(std::string_view text, std::size_t size) {
  if (text.size() <= size) {
    return text;
  }
  std::string_view head = text.substr(0, size);
  std::size_t cut = head.find_last_of("\r\n");
  if (cut != std::string_view::npos && cut > 0) {
    if (head[cut] == '\n' && head[cut - 1] == '\r') {
      --cut;
    }
    return head.substr(0, cut);
  }
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
    --size;
  }
  return text.substr(0, size);
}

bool PrintableAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Whether the font draws printable ASCII on one grid of columns: a line of it is then exactly as wide
// as its columns. The user may choose any font, a proportional one too.
bool GridAscii(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal column = metrics.horizontalAdvance(QLatin1Char('M'));
  const std::string_view probes = "iW. 1";
  return std::all_of(probes.begin(), probes.end(),
                     [&](char c) { return metrics.horizontalAdvance(QLatin1Char(c)) == column; });
}

// The direction of the character at byte pos, as far as it places a run of right-to-left text.
enum class TStrong { kNone, kLeft, kRight, kNumber };
TStrong StrongAt(std::string_view text, std::size_t pos) {
  switch (QChar::direction(DecodeAt(text, pos).codePoint)) {
    case QChar::DirL:
      return TStrong::kLeft;
    case QChar::DirR:
    case QChar::DirAL:
      return TStrong::kRight;
    case QChar::DirEN:
    case QChar::DirAN:
      return TStrong::kNumber;
    default:
      return TStrong::kNone;
  }
}

// Bytes looked at, each way, to tell whether a place lies inside a right-to-left run.
constexpr std::size_t kRunLook = 1024;

}  // namespace

struct TLabel::Impl {
  // A segment's pieces: where a right-to-left run goes on across its start or its end, the part of the
  // run in it is a piece of its own, laid out right to left; the rest is one piece, laid out left to
  // right (a run that does not go on across, as Qt lays it out within).
  struct TPiece {
    std::size_t from = 0;  // bytes of the line
    std::size_t to = 0;
    bool run = false;
  };
  static constexpr std::size_t kUnknown = std::string_view::npos;
  // Segments a run is followed over at most: a longer one is mirrored in parts of this many.
  static constexpr std::size_t kRunSegments = 1024;
  struct TSplit {
    std::array<TPiece, 3> pieces{};
    int count = 0;
    bool runBefore = false;           // the first piece is part of a run that goes on in the segment before
    bool runAfter = false;            // the last piece, of one that goes on in the segment after
    std::size_t runFirst = kUnknown;  // the segments the run of the first piece starts in
    std::size_t runLast = kUnknown;   // and of the last piece ends in, once looked up
    bool Pure() const { return runBefore && runAfter && count == 1; }
  };
  // The caption is text from byte `offset` on: a capture's entry text less its date/time prefix
  // shows without a copy of its own.
  TSharedText text;
  std::size_t offset = 0;
  // Indexed when first needed: a caption set twice in one go (the capture, then the refresh) is
  // indexed once.
  TTextIndex index;
  bool indexed = true;
  // The index is of the caption's first lines only, while the worker indexes it whole.
  bool provisional = false;
  TBackgroundIndex background;

  bool autoSize = true;
  TTextPainter painter;
  bool pressed = false;
  QPointer<QWidget> watchedParent;
  TLabel* owner;

  // What the font draws, measured when first needed after the caption or the font changed.
  TLayoutCache layouts;
  // The parts of right-to-left runs that go on across segment starts, laid out right to left.
  TLayoutCache runLayouts;
  std::map<std::pair<qint64, std::size_t>, TSplit> splits;  // by line and segment, once cut
  bool measured = false;
  double columnWidth = 1;  // a column's width when measured by columns
  double width = 0;        // the widest line's advance
  // The lines' widths (null while measured by columns): where each segment of a line of several
  // starts, and the widest line. Segments laid out for a paint correct them; the label takes its new
  // size once the paint is over.
  std::shared_ptr<TLineWidths> widths;
  bool widthsFailed = false;  // the worker ran out of memory: by columns until the next change
  // While only columns are known: by line, how far each segment laid out is from its columns' width
  // (its advance less its columns' width), so that the segments after it stand where it ends.
  std::unordered_map<qint64, TSegmentWidths> columnFixes;
  bool resizeQueued = false;

  explicit Impl(TLabel* o) : painter(o), owner(o) {}

  std::string_view Caption() const { return text.View().substr(offset); }
  // The index to show the caption by: while a large caption is indexed on the worker, that of its
  // first lines.
  const TTextIndex& Index() {
    if (!indexed) {
      provisional = background.Running(text, offset);
      index.Build(provisional ? Head(Caption(), kHeadBytes) : Caption());
      indexed = true;
    }
    return index;
  }
  // The index of the whole caption, waited for when the worker is still making it.
  const TTextIndex& WholeIndex() {
    if (background.Indexing() && background.Running(text, offset)) {
      if (const std::shared_ptr<TIndexedText> made = background.Wait()) {
        Take(*made);
      }
    }
    if (provisional) {
      indexed = false;
      background.Cancel();
      Changed();
    }
    return Index();
  }
  // What the worker made: the whole index, the estimated widths (kept if made in today's style).
  void Take(TIndexedText& made) {
    if (made.index != nullptr) {
      index = std::move(*made.index);
      indexed = true;
      provisional = false;
      Changed();
    }
    if (made.widths != nullptr && made.widths->Style() == Style()) {
      widths = std::move(made.widths);
      columnFixes.clear();
      measured = false;
    }
  }
  // A new caption: indexed when first needed, on the worker when it is large.
  void Reindex() {
    provisional = false;
    if (Caption().size() < kBackgroundIndexBytes) {
      background.Cancel();
    } else if (!background.Running(text, offset)) {
      background.Start(text, offset, WidthsRequest());
    }
  }
  void Changed() {
    measured = false;
    layouts.Clear();
    runLayouts.Clear();
    splits.clear();
    widths.reset();
    widthsFailed = false;
    columnFixes.clear();
  }
  TLayoutStyle Style() const {
    TLayoutStyle style;
    style.font = owner->font();
    style.tabStop = painter.CharWidth() * TTextIndex::kTabWidth;
    style.lineHeight = painter.LineHeight();
    style.ascent = painter.Ascent();
    return style;
  }
  // ASCII text is estimated too where the font does not draw it on a grid.
  TWidthsRequest WidthsRequest() const {
    const TLayoutStyle style = Style();
    return {style, kLabelSegmentBytes, kLabelCut, !GridAscii(style.font)};
  }
  std::string_view LineBytes(qint64 line, std::size_t* start = nullptr) {
    const TTextIndex& i = Index();
    const std::size_t from = i.LineStart(line);
    if (from == std::string::npos) {
      return {};
    }
    if (start != nullptr) {
      *start = from;
    }
    return Caption().substr(from, i.LineExtent(line, from).first - from);
  }
  const TLaidOutSegment& Segment(std::string_view line, std::size_t k) {
    const std::size_t from = SegmentStart(line, k, kLabelSegmentBytes, kLabelCut);
    return layouts.Get(line.substr(from, SegmentStart(line, k + 1, kLabelSegmentBytes, kLabelCut) - from));
  }
  void Measure() {
    if (measured) {
      return;
    }
    measured = true;
    const TLayoutStyle style = Style();
    layouts.SetStyle(style);
    TLayoutStyle runStyle = style;
    runStyle.direction = Qt::RightToLeft;
    runLayouts.SetStyle(runStyle);
    const TTextIndex& i = Index();
    if (Caption().size() <= kMeasuredBytes) {
      LayOutLines(i, style);
      width = widths->Width();
      return;
    }
    const bool gridAscii = GridAscii(style.font);
    if (widths == nullptr && !provisional && !widthsFailed && (!i.Ascii() || !gridAscii) &&
        TLineWidths::ReadsAsText(Caption())) {
      if (Caption().size() < kBackgroundIndexBytes) {
        widths = std::make_shared<TLineWidths>(
            TLineWidths::Estimate(Caption(), style, kLabelSegmentBytes, kLabelCut));
      } else if (!background.Running(text, offset)) {
        background.Start(text, offset, WidthsRequest(), false);
      }
    }
    if (widths != nullptr) {
      width = widths->Width();
      return;
    }
    columnWidth = painter.CharWidth();
    if (!i.Ascii()) {
      // The widest of the kinds of characters a text may hold: CJK, emoji, Arabic ligatures.
      const QFontMetricsF metrics(style.font);
      for (const char* wide : {"\xE4\xB8\xAD", "\xEA\xB0\x80", "\xF0\x9F\x98\x80", "\xEF\xB7\xBA", "W"}) {
        columnWidth = std::max(columnWidth, metrics.horizontalAdvance(QString::fromUtf8(wide)));
      }
    } else if (!gridAscii) {
      const QFontMetricsF metrics(style.font);
      for (char c = 0x20; c < 0x7F; ++c) {
        columnWidth = std::max(columnWidth, metrics.horizontalAdvance(QLatin1Char(c)));
      }
    }
    width = static_cast<double>(i.LongestLineColumns()) * columnWidth;
  }
  // Every line laid out: the widths of a caption small enough for it.
  void LayOutLines(const TTextIndex& i, const TLayoutStyle& style) {
    widths = std::make_shared<TLineWidths>(style);
    const bool monospaced = GridAscii(style.font);
    for (qint64 line = 0; line < i.Lines(); ++line) {
      const std::string_view bytes = LineBytes(line);
      if (monospaced && PrintableAscii(bytes)) {
        widths->AddLine(line, static_cast<double>(bytes.size()) * painter.CharWidth());
        continue;
      }
      const std::size_t count = SegmentCount(bytes, kLabelSegmentBytes);
      if (count == 1) {
        widths->AddLine(line, Segment(bytes, 0).Width());
        continue;
      }
      widths->AddLine(line, std::vector<std::int64_t>(count, 0));
      TSegmentWidths& xs = *widths->Segments(line);
      for (std::size_t k = 0; k < count; ++k) {
        const auto [advance, overhang] = SegmentAdvance(line, bytes, k);
        xs.Set(k, advance, overhang);
      }
      widths->LineChanged();
    }
  }
  // The widths changed while drawn: the label's size follows once the paint is over.
  void Remeasured() {
    if (widths != nullptr) {
      width = widths->Width();
    }
    if (!resizeQueued) {
      resizeQueued = true;
      QMetaObject::invokeMethod(
          owner,
          [this] {
            resizeQueued = false;
            owner->SizeChanged();
          },
          Qt::QueuedConnection);
    }
  }
  qint64 TextHeight() { return Index().Lines() * painter.LineHeight(); }
  qint64 TextWidth() {
    Measure();
    return static_cast<qint64>(std::ceil(width)) + 2 * kMargin;
  }
  // Calls draw(piece, x, from) for the pieces of the segments of line `line` that reach into
  // [fromX, toX) of the text, `from` the byte of the line the piece starts at.
  template <typename Draw>
  void Segments(qint64 line, double fromX, double toX, Draw draw) {
    Measure();
    TLineAt l;
    l.line = line;
    l.bytes = LineBytes(line, &l.start);
    l.count = SegmentCount(l.bytes, kLabelSegmentBytes);
    if (l.count == 1) {
      const TLaidOutSegment& segment = Segment(l.bytes, 0);
      if (widths != nullptr && segment.Width() > width) {
        widths->Widen(segment.Width());
        Remeasured();
      }
      draw(segment, 0.0, std::size_t{0});
      return;
    }
    // By the estimates (each segment where the ones before it end, by their real advances where laid
    // out); or by columns, at the widest advance a character of the text may take, while nothing else
    // is known: each segment laid out moves the ones after it to where it ends, so that the segments in
    // view touch, and the line's end stays within reach.
    l.xs = widths != nullptr ? widths->Segments(line) : nullptr;
    if (l.xs == nullptr) {
      const auto fixes = columnFixes.find(line);
      l.fixes = fixes != columnFixes.end() ? &fixes->second : nullptr;
    }
    Place(l, fromX, toX, draw);
  }

  struct TLineAt {
    qint64 line = 0;
    std::string_view bytes;
    std::size_t start = 0;  // the line's first byte in the caption
    std::size_t count = 0;  // segments
    TSegmentWidths* xs = nullptr;
    TSegmentWidths* fixes = nullptr;  // by columns: null while every segment laid out fits its columns
    // The column places of the last two segments asked for (each a seek through the text index): a
    // segment's start and end are asked for again and again while it is placed and corrected.
    mutable std::array<std::pair<std::size_t, double>, 2> columnXs{{{kUnknown, 0.0}, {kUnknown, 0.0}}};
  };
  double ColumnX(const TLineAt& l, std::size_t k) {
    std::pair<std::size_t, double>& kept = l.columnXs[k & 1];
    if (kept.first != k) {
      const std::size_t from = SegmentStart(l.bytes, k, kLabelSegmentBytes, kLabelCut);
      kept = {k, static_cast<double>(Index().Columns(l.start, l.start + from)) * columnWidth};
    }
    return kept.second;
  }
  // Where segment k starts, were no run mirrored.
  double X(const TLineAt& l, std::size_t k) {
    if (l.xs != nullptr) {
      return l.xs->X(k);
    }
    return ColumnX(l, k) + (l.fixes != nullptr ? l.fixes->X(k) : 0.0);
  }
  // The segment at x, so placed.
  std::size_t At(const TLineAt& l, double x) {
    if (l.xs != nullptr) {
      return l.xs->At(x);
    }
    if (l.fixes == nullptr) {
      const auto column = static_cast<qint64>(std::max(0.0, x / columnWidth));
      const std::size_t byte = Index().ColumnByte(l.start, l.start + l.bytes.size(), column) - l.start;
      return SegmentOf(l.bytes, byte, kLabelSegmentBytes, kLabelCut);
    }
    // The places only grow from segment to segment: the last one at or left of x is found by halves.
    std::size_t first = 0;
    for (std::size_t end = l.count; end - first > 1;) {
      const std::size_t middle = first + (end - first) / 2;
      (X(l, middle) <= x ? first : end) = middle;
    }
    return first;
  }
  // Segment k laid out: its advance replaces what was known of it.
  void LayOutSegment(TLineAt& l, std::size_t k) {
    const auto [advance, overhang] = SegmentAdvance(l.line, l.bytes, k);
    if (l.xs != nullptr) {
      if (l.xs->Set(k, advance, overhang)) {
        widths->LineChanged();
        Remeasured();
      }
      return;
    }
    const double moved = advance - (ColumnX(l, k + 1) - ColumnX(l, k));
    if (l.fixes == nullptr) {
      // Columns that are exact (ASCII in a monospaced font) need no correction.
      if (std::abs(moved) < 1.0 / 128 && (k + 1 < l.count || overhang < 1.0 / 128)) {
        return;
      }
      l.fixes = &ColumnFixes(l.line, l.count);
    }
    if (l.fixes->Set(k, moved, overhang)) {
      const double end = ColumnX(l, l.count) + l.fixes->Width();
      if (end > width) {
        width = end;
        Remeasured();
      }
    }
  }
  template <typename Draw>
  void Place(TLineAt& l, double fromX, double toX, const Draw& draw) {
    // The runs that go on across segment starts and reach into view: drawn after the rest.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t k = At(l, fromX); k < l.count; ++k) {
      double x = X(l, k);
      if (x >= toX) {
        break;
      }
      LayOutSegment(l, k);
      const TSplit& split = Split(l.line, l.bytes, k);
      for (int p = 0; p < split.count; ++p) {
        const TPiece& piece = split.pieces[static_cast<std::size_t>(p)];
        const TLaidOutSegment& laid = Piece(l.bytes, piece);
        if (!piece.run) {
          if (x < toX && x + laid.Width() >= fromX) {
            draw(laid, x, piece.from);
          }
        } else {
          const std::pair<std::size_t, std::size_t> run = Run(l, k, p == 0 && split.runBefore);
          if (std::find(runs.begin(), runs.end(), run) == runs.end()) {
            runs.push_back(run);
          }
        }
        x += laid.RowAdvance(0);
      }
    }
    // A run is drawn as Qt draws it whole in a left-to-right line: mirrored within its extent, its
    // first part rightmost. Each part is laid out right to left, so it reads as it does in the whole.
    // The segments of the runs are laid out and corrected first, then drawn where they stand.
    for (int pass = 0; pass < 2 && !runs.empty(); ++pass) {
      PlaceRuns(l, runs, fromX, toX, [&](const TLaidOutSegment& laid, double x, std::size_t from) {
        if (pass == 1) {
          draw(laid, x, from);
        }
      });
    }
  }
  template <typename Draw>
  void PlaceRuns(TLineAt& l, const std::vector<std::pair<std::size_t, std::size_t>>& runs, double fromX,
                 double toX, const Draw& draw) {
    for (const auto& [a, b] : runs) {
      LayOutSegment(l, a);
      LayOutSegment(l, b);
      const TSplit& first = Split(l.line, l.bytes, a);
      double left = X(l, a);
      for (int p = 0; p + 1 < first.count; ++p) {
        left += Piece(l.bytes, first.pieces[static_cast<std::size_t>(p)]).RowAdvance(0);
      }
      const double right = X(l, b) + Piece(l.bytes, Split(l.line, l.bytes, b).pieces[0]).RowAdvance(0);
      const double from = std::max(left, left + right - toX);
      const double to = std::min(right, left + right - fromX);
      for (std::size_t j = std::max(a, At(l, from)); j <= b && from < to; ++j) {
        double x = X(l, j);
        if (x >= to) {
          break;
        }
        LayOutSegment(l, j);
        const TSplit& split = Split(l.line, l.bytes, j);
        // The run's part: the last piece of the segment it starts in, the first of the others.
        const int p = j == a ? split.count - 1 : 0;
        for (int q = 0; q < p; ++q) {
          x += Piece(l.bytes, split.pieces[static_cast<std::size_t>(q)]).RowAdvance(0);
        }
        const TPiece& piece = split.pieces[static_cast<std::size_t>(p)];
        const TLaidOutSegment& laid = Piece(l.bytes, piece);
        const double advance = laid.RowAdvance(0);
        if (x < to && x + advance >= from) {
          draw(laid, left + right - x - advance, piece.from);
        }
      }
    }
  }
  // The segments a run that goes on across a start of segment k starts and ends in: the run that goes
  // on from the segment before (its first piece) or the one that goes on into the next (its last).
  std::pair<std::size_t, std::size_t> Run(TLineAt& l, std::size_t k, bool firstPiece) {
    TSplit& split = Split(l.line, l.bytes, k);
    const bool before = firstPiece ? split.runBefore : split.Pure();
    const bool after = firstPiece ? split.Pure() : split.runAfter;
    // (A split stays where it is in the map while others are added.)
    if (before && split.runFirst == kUnknown) {
      std::size_t j = k;
      do {
        --j;
      } while (j > 0 && k - j < kRunSegments && Split(l.line, l.bytes, j).Pure());
      split.runFirst = j;
    }
    if (after && split.runLast == kUnknown) {
      std::size_t j = k;
      do {
        ++j;
      } while (j + 1 < l.count && j - k < kRunSegments && Split(l.line, l.bytes, j).Pure());
      split.runLast = j;
    }
    return {before ? split.runFirst : k, after ? split.runLast : k};
  }
  TSplit& Split(qint64 line, std::string_view bytes, std::size_t k) {
    const auto found = splits.find({line, k});
    if (found != splits.end()) {
      return found->second;
    }
    const std::size_t from = SegmentStart(bytes, k, kLabelSegmentBytes, kLabelCut);
    const std::size_t to = SegmentStart(bytes, k + 1, kLabelSegmentBytes, kLabelCut);
    return splits.emplace(std::pair{line, k}, SplitOf(bytes, from, to)).first->second;
  }
  static TSplit SplitOf(std::string_view line, std::size_t from, std::size_t to) {
    TSplit split;
    split.runBefore = InsideRightToLeftRun(line, from, kRunLook);
    split.runAfter = InsideRightToLeftRun(line, to, kRunLook);
    const auto add = [&split](std::size_t start, std::size_t end, bool run) {
      if (end > start) {
        split.pieces[static_cast<std::size_t>(split.count++)] = {start, end, run};
      }
    };
    std::size_t middle = from;
    if (split.runBefore) {
      // The run goes on to its last right-to-left letter or digit before a left-to-right letter.
      std::size_t q = from;
      for (; q < to && StrongAt(line, q) != TStrong::kLeft; q += DecodeAt(line, q).length) {
        if (StrongAt(line, q) != TStrong::kNone) {
          middle = q + DecodeAt(line, q).length;
        }
      }
      if (q >= to && split.runAfter) {
        add(from, to, true);
        return split;
      }
      add(from, middle, true);
    }
    std::size_t head = to;
    if (split.runAfter) {
      // The run starts at the first right-to-left letter after the last left-to-right one.
      std::size_t q = middle;
      for (std::size_t p = to; p > middle;) {
        p = PreviousStart(line, p);
        if (StrongAt(line, p) == TStrong::kLeft) {
          q = p;
          break;
        }
      }
      while (q < to && StrongAt(line, q) != TStrong::kRight) {
        q += DecodeAt(line, q).length;
      }
      head = q;
    }
    add(middle, head, false);
    add(head, to, split.runAfter);
    return split;
  }
  const TLaidOutSegment& Piece(std::string_view bytes, const TPiece& piece) {
    return (piece.run ? runLayouts : layouts).Get(bytes.substr(piece.from, piece.to - piece.from));
  }
  // What segment k of a line advances by, laid out, and how far its last glyph reaches past that.
  std::pair<double, double> SegmentAdvance(qint64 line, std::string_view bytes, std::size_t k) {
    const TSplit& split = Split(line, bytes, k);
    double advance = 0;
    double overhang = 0;
    for (int p = 0; p < split.count; ++p) {
      const TLaidOutSegment& laid = Piece(bytes, split.pieces[static_cast<std::size_t>(p)]);
      advance += laid.RowAdvance(0);
      overhang = laid.Width() - laid.RowAdvance(0);
    }
    return {advance, overhang};
  }
  TSegmentWidths& ColumnFixes(qint64 line, std::size_t count) {
    return columnFixes.try_emplace(line, std::vector<std::int64_t>(count, 0)).first->second;
  }
};

TLabel::TLabel(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(this)) {
  // The whole index of a large caption: the label takes its full size and every line is reachable.
  connect(&d_->background, &TBackgroundIndex::Finished, this,
          [this](const std::shared_ptr<TIndexedText>& made) {
            if (made != nullptr) {
              d_->Take(*made);
            } else if (d_->provisional) {
              d_->indexed = false;
              d_->provisional = false;
              d_->Changed();
            } else {
              d_->widthsFailed = true;
              d_->measured = false;
            }
            TextChanged();
          });
  WatchParent();
}

TLabel::~TLabel() = default;

void TLabel::SetCaption(std::string caption) {
  SetCaption(TSharedText(std::move(caption)));
}

void TLabel::SetCaption(TSharedText text, std::size_t offset) {
  d_->text = std::move(text);
  d_->offset = std::min(offset, d_->text.size());
  d_->indexed = false;
  d_->Reindex();
  d_->Changed();
  TextChanged();
}

std::string_view TLabel::Caption() const {
  return d_->Caption();
}

void TLabel::SwapCaption(TKeptCaption& kept) {
  // A caption kept aside takes only a whole index along.
  if (d_->provisional || d_->background.Indexing()) {
    d_->indexed = false;
    d_->provisional = false;
  }
  // The indexes refer to the texts' bytes, which stay where they are.
  std::swap(d_->text, kept.text_);
  std::swap(d_->offset, kept.offset_);
  std::swap(d_->index, kept.index_);
  std::swap(d_->indexed, kept.indexed_);
  if (d_->indexed) {
    d_->background.Cancel();
  } else {
    d_->Reindex();
  }
  d_->Changed();
  TextChanged();
}

TLabel::TKeptCaption TLabel::Prepared(TSharedText text, std::size_t offset) {
  TKeptCaption kept;
  kept.offset_ = std::min(offset, text.size());
  kept.text_ = std::move(text);
  // The shared bytes never move, so the index stays valid wherever the caption goes.
  kept.index_.Build(kept.text_.View().substr(kept.offset_));
  kept.indexed_ = true;
  return kept;
}

TLabel::TCaptionText TLabel::CaptionText() const {
  return {d_->text, d_->offset};
}

void TLabel::SetAutoSize(bool autoSize) {
  d_->autoSize = autoSize;
  TextChanged();
}

bool TLabel::AutoSize() const {
  return d_->autoSize;
}

QSize TLabel::sizeHint() const {
  return {ClampToWidgetSize(d_->TextWidth()), ClampToWidgetSize(d_->TextHeight())};
}

qint64 TLabel::LineCount() const {
  return d_->WholeIndex().Lines();
}
qint64 TLabel::LongestLineColumns() const {
  return d_->WholeIndex().LongestLineColumns();
}
qreal TLabel::CharWidth() const {
  return d_->painter.CharWidth();
}
int TLabel::LineHeight() const {
  return d_->painter.LineHeight();
}

void TLabel::TextChanged() {
  if (QAccessible::isActive()) {
    // A screen reader hears the new text as the label's new name.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
  SizeChanged();
}

void TLabel::SizeChanged() {
  updateGeometry();
  if (d_->autoSize) {
    resize(sizeHint());
  }
  update();
}

TLabel::TTextWindow TLabel::TextWindow(const QRect& rect, const QRect& visible) const {
  TTextWindow w;
  const double lineHeight = d_->painter.LineHeight();

  // Along one axis: where the text's origin lies in the widget. A text that fits the widget
  // starts at the widget's origin; one that had to be clamped is shifted so that the scroll
  // position's fraction of the widget's range is the same fraction of the text's range.
  auto origin = [](qint64 textExtent, int widgetExtent, int visibleStart, int visibleExtent) {
    if (textExtent <= kMaxExtent || widgetExtent <= visibleExtent) {
      return 0.0;
    }
    const double fraction =
        std::clamp(static_cast<double>(visibleStart) / (widgetExtent - visibleExtent), 0.0, 1.0);
    return visibleStart - fraction * static_cast<double>(textExtent - visibleExtent);
  };
  w.originY = origin(d_->TextHeight(), height(), visible.top(), visible.height());
  w.originX = origin(d_->TextWidth(), width(), visible.left(), visible.width()) + kMargin;

  const TTextIndex& index = d_->Index();
  auto clampLines = [&index](double value) {
    return static_cast<qint64>(std::clamp(value, 0.0, static_cast<double>(index.Lines())));
  };
  w.firstLine = clampLines(std::floor((rect.top() - w.originY) / lineHeight));
  w.endLine = clampLines(std::ceil((rect.top() + rect.height() - w.originY) / lineHeight));
  w.firstX = std::clamp(rect.left() - w.originX, 0.0, d_->width);
  w.endX = std::clamp(rect.left() + rect.width() - w.originX, 0.0, d_->width);
  if (rect.isEmpty()) {
    w.endLine = w.firstLine;
    w.endX = w.firstX;
  }
  return w;
}

QString TLabel::LineText(qint64 line, qint64 firstColumn, qint64 endColumn) const {
  return d_->Index().LineText(line, firstColumn, endColumn);
}

std::size_t TLabel::ByteAt(qint64 line, double x) const {
  std::size_t start = 0;
  if (d_->LineBytes(line, &start).data() == nullptr) {
    return std::string::npos;
  }
  // The piece drawn over x; the first one drawn where none is.
  std::size_t found = std::string::npos;
  bool over = false;
  d_->Segments(line, x, x + 1, [&](const TLaidOutSegment& segment, double segmentX, std::size_t from) {
    const bool here = segmentX <= x && x < segmentX + segment.RowAdvance(0);
    if (found == std::string::npos || (here && !over)) {
      const int position = segment.XToCursor(0, x - segmentX);
      found = start + from + segment.drawn.byteAt[static_cast<std::size_t>(position)];
      over = here;
    }
  });
  // Past what is drawn: the line's end.
  return found != std::string::npos ? found : start + d_->LineBytes(line).size();
}

double TLabel::SegmentX(qint64 line, std::size_t k) const {
  d_->Measure();
  if (TSegmentWidths* xs = d_->widths != nullptr ? d_->widths->Segments(line) : nullptr) {
    return xs->X(k);
  }
  if (d_->widths != nullptr) {
    return 0.0;
  }
  // By columns, moved by the segments before it that were laid out.
  std::size_t start = 0;
  const std::string_view bytes = d_->LineBytes(line, &start);
  const std::size_t from = SegmentStart(bytes, k, kLabelSegmentBytes, kLabelCut);
  const auto fixes = d_->columnFixes.find(line);
  return static_cast<double>(d_->Index().Columns(start, start + from)) * d_->columnWidth +
         (fixes != d_->columnFixes.end() ? fixes->second.X(k) : 0.0);
}

void TLabel::paintEvent(QPaintEvent* event) {
  QRect visible = visibleRegion().boundingRect();
  if (visible.isEmpty()) {
    visible = event->rect();  // rendered without being on screen (grab, render)
  }
  QRect area = event->rect() & visible;
  if (area.isEmpty()) {
    area = event->rect();
  }
  const TTextWindow w = TextWindow(area, visible);
  if (w.firstLine >= w.endLine || w.firstX >= w.endX) {
    SARVENTO_TRACE_EVENT("label-paint", static_cast<std::int64_t>(d_->Caption().size()));
    return;
  }
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QRectF clip(area);
  for (qint64 line = w.firstLine; line < w.endLine; ++line) {
    const double top = w.originY + static_cast<double>(line) * d_->painter.LineHeight();
    d_->Segments(line, w.firstX, w.endX, [&](const TLaidOutSegment& segment, double x, std::size_t) {
      segment.Draw(&painter, QPointF(w.originX + x, top), {}, clip);
    });
  }
  SARVENTO_TRACE_EVENT("label-paint", static_cast<std::int64_t>(d_->Caption().size()));
}

void TLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    d_->painter.FontChanged();
    d_->Changed();
    TextChanged();
  } else if (event->type() == QEvent::ParentChange) {
    WatchParent();
  }
  QWidget::changeEvent(event);
}

// The parent moves when a scroll box scrolls. A clamped text is mapped by the scroll position, so
// then the whole visible part must be painted again, not just the part scrolled into view.
void TLabel::WatchParent() {
  if (d_->watchedParent == parentWidget()) {
    return;
  }
  if (d_->watchedParent != nullptr) {
    d_->watchedParent->removeEventFilter(this);
  }
  d_->watchedParent = parentWidget();
  if (d_->watchedParent != nullptr) {
    d_->watchedParent->installEventFilter(this);
  }
}

bool TLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == d_->watchedParent && event->type() == QEvent::Move &&
      (d_->TextHeight() > kMaxExtent || d_->TextWidth() > kMaxExtent)) {
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void TLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    d_->pressed = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && d_->pressed) {
    d_->pressed = false;
    event->accept();
    if (rect().contains(event->position().toPoint())) {
      emit Click();
    }
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace sarvento
