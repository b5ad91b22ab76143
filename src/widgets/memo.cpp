#include "widgets/memo.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QThreadPool>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "clipboard/clipboard.h"
#include "core/loglines.h"
#include "core/utf8.h"
#include "widgets/textindex.h"
#include "widgets/textpainter.h"
#include "widgets/textrows.h"

namespace sarvento {

namespace {

// While the log is hidden, texts are indexed on its own thread only while fewer than this many bytes
// wait for it; past it they are handed to a worker thread for their lines. The history is hidden by
// default, and the index of a 100 MiB capture takes longer than the capture may keep the window from
// responding. Waiting texts are held as they were given until they are indexed, and the worker is
// given them at once: held until a later capture, the raw bytes of every capture would stay in memory
// beside their compressed form in the store, after the label has let go of them.
constexpr std::size_t kLazyBytes = std::size_t{4} << 20;
// How far back from a segment's nominal start its grapheme cluster's start is looked for: more than
// the longest walk of ClusterStartBefore (64 code points of marks, then 64 regional indicators).
constexpr std::size_t kClusterWindow = 1024;
// How far back a segment's start is moved to keep a right-to-left run out of two segments (and how far
// ahead the text is looked at to tell whether the start lies in one): a segment's last row then ends
// before the run, and the run is put in display order in one row, as far as the view's width lets it.
constexpr std::size_t kRunWindow = 1024;

// The line break that ends every added text in the store.
const TSharedText kBreak(nullptr, "\n");

}  // namespace

// The log is the sequence of the texts added, each followed by a line break. The texts and their
// breaks are kept in one compressed store (shared with the history list's entries) and indexed as
// they come, so that the lines in view are found and read back a few kilobytes at a time.
struct TMemo::Impl {
  std::shared_ptr<TTextStore> store = std::make_shared<TTextStore>();
  std::unique_ptr<TLogLines> index = std::make_unique<TLogLines>(store.get());
  // Texts added but not yet indexed, held as they were given until then.
  struct Waiting {
    std::uint64_t start;
    TSharedText text;
  };
  std::vector<Waiting> waiting;
  std::size_t waitingBytes = 0;
  // The lines of the first `scanning` waiting texts, being found on a worker.
  using Scanned = std::vector<TLogLines::TTextLines>;
  QFutureWatcher<Scanned> scan;
  std::size_t scanning = 0;
  qint64 lines = 0;
  // Measured when first needed: a log that is given its font right after it is created never loads
  // the application's default font.
  TTextPainter painter;

  // Indexes the texts added since the last call; true when there were any. A worker's scan of the
  // first of them is waited for.
  bool IndexWaiting() {
    if (waiting.empty()) {
      return false;
    }
    if (scanning > 0) {
      QFuture<Scanned> future = scan.future();
      future.waitForFinished();
      TakeScan();
    }
    for (const Waiting& w : waiting) {
      index->Add(w.start, w.text.View());
    }
    waiting.clear();
    waitingBytes = 0;
    lines = index->Lines();
    return true;
  }

  // Hands every waiting text to a worker, which finds their lines from the bytes it is given (its own
  // holds of them): nothing of the log is touched there.
  void StartScan() {
    if (scanning > 0 || waiting.empty()) {
      return;
    }
    std::vector<TSharedText> texts;
    texts.reserve(waiting.size());
    for (const Waiting& w : waiting) {
      texts.push_back(w.text);
    }
    scanning = waiting.size();
    auto promise = std::make_shared<QPromise<Scanned>>();
    promise->start();
    // Watching the new future stops the finished signal of the one watched before.
    scan.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, texts = std::move(texts)] {
      try {
        Scanned scanned;
        scanned.reserve(texts.size());
        for (const TSharedText& text : texts) {
          scanned.push_back(TLogLines::Scan(text.View()));
        }
        promise->addResult(std::move(scanned));
      } catch (const std::bad_alloc&) {
        // No result: the texts are indexed on the log's own thread when it next needs them.
      }
      promise->finish();
    });
  }

  // Puts a finished scan's lines in the index and lets go of its texts; true when it gave any.
  bool TakeScan() {
    const QFuture<Scanned> future = scan.future();
    if (scanning == 0 || !future.isFinished()) {
      return false;
    }
    const std::size_t count = std::exchange(scanning, 0);
    scan.setFuture(QFuture<Scanned>());
    if (future.resultCount() == 0) {
      return false;
    }
    const Scanned& scanned = future.result();
    for (std::size_t i = 0; i < count; ++i) {
      index->Add(waiting[i].start, scanned[i]);
      waitingBytes -= waiting[i].text.size();
    }
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(count));
    lines = index->Lines();
    return true;
  }

  // A place in the log: a logical line and a byte of it (0 to the line's length), always between
  // two grapheme clusters when the keys or the mouse put it there.
  struct Pos {
    qint64 line = 0;
    std::size_t byte = 0;
    auto operator<=>(const Pos&) const = default;
  };
  // A visual row: row `row` of segment `segment` of logical line `line`.
  struct Row {
    qint64 line = 0;
    std::size_t segment = 0;
    int row = 0;
    auto operator<=>(const Row&) const = default;
  };
  // A line: where it starts and ends in the store.
  struct Line {
    std::uint64_t start;
    std::uint64_t end;
    std::size_t Size() const { return static_cast<std::size_t>(end - start); }
  };
  // A segment of a line, laid out, and where it starts in the line.
  struct Segment {
    const TLaidOutSegment* laid = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
  };

  // The lines looked at last: a paint asks for the same few lines many times.
  static constexpr std::size_t kLineSlots = 256;
  mutable std::array<std::pair<qint64, Line>, kLineSlots> lineSlots{};
  // The segment starts found last, the same: finding one may read a kilobyte of right-to-left text.
  struct StartSlot {
    std::uint64_t lineStart = UINT64_MAX;
    std::size_t k = 0;
    std::size_t start = 0;
  };
  static constexpr std::size_t kStartSlots = 64;
  mutable std::array<StartSlot, kStartSlots> startSlots{};
  void ForgetLines() {
    lineSlots.fill({-1, Line{}});
    startSlots.fill(StartSlot{});
  }

  Line LineAt(qint64 line) const {
    if (line < 0 || line >= lines) {
      return {};
    }
    auto& slot = lineSlots[static_cast<std::size_t>(line) % kLineSlots];
    if (slot.first != line) {
      const TLogLines::TLine found = index->Line(line);
      slot = {line, Line{found.start, found.end}};
    }
    return slot.second;
  }
  std::size_t Length(qint64 line) const { return LineAt(line).Size(); }
  static std::size_t SegmentsOf(const Line& l) {
    return std::max<std::size_t>(1, (l.Size() + kSegmentBytes - 1) / kSegmentBytes);
  }
  // Where segment k of line l starts: at a grapheme cluster's start, moved out of a right-to-left run
  // (OutsideRightToLeftRun), found from the bytes around the nominal start alone.
  std::size_t SegmentStartOf(const Line& l, std::size_t k) const {
    if (k == 0) {
      return 0;
    }
    if (k >= SegmentsOf(l)) {
      return l.Size();
    }
    // A line's bytes never change while it is in the log: its start in the store tells it apart.
    StartSlot& slot = startSlots[static_cast<std::size_t>(l.start * 31 + k) % kStartSlots];
    if (slot.lineStart == l.start && slot.k == k) {
      return slot.start;
    }
    const std::size_t pos = k * kSegmentBytes;
    // Back from the nominal start to a cluster's start, back out of a run, back to that cluster's start.
    const std::size_t from = pos - std::min(pos, 2 * kClusterWindow + kRunWindow);
    const std::size_t to = std::min(l.Size(), pos + kRunWindow);
    const TSharedText bytes = store->Bytes(l.start + from, to - from);
    const std::string_view view = bytes.View();
    slot = {l.start, k, from + OutsideRightToLeftRun(view, ClusterStartBefore(view, pos - from), kRunWindow)};
    return slot.start;
  }
  // The segment that holds byte `byte`: the one it starts, where it is a segment's start.
  std::size_t SegmentOfByte(const Line& l, std::size_t byte) const {
    return SegmentHolding(byte, SegmentsOf(l), kSegmentBytes,
                          [&](std::size_t k) { return SegmentStartOf(l, k); });
  }
  std::size_t Segments(qint64 line) const { return SegmentsOf(LineAt(line)); }
  Segment SegmentAt(qint64 line, std::size_t k) const {
    const Line l = LineAt(line);
    const std::size_t from = SegmentStartOf(l, k);
    const std::size_t to = SegmentStartOf(l, k + 1);
    const TLaidOutSegment* laid = layouts.Find(l.start + from, to - from);
    if (laid == nullptr) {
      const TSharedText bytes = store->Bytes(l.start + from, to - from);
      laid = &layouts.Add(l.start + from, bytes.View());
    }
    return {laid, from, to};
  }
  int RowsOf(qint64 line, std::size_t k) const { return std::max(1, SegmentAt(line, k).laid->Rows()); }
  // Where p lies in its segment's laid-out text.
  std::pair<Segment, int> Place(Pos p) const {
    const std::size_t k = SegmentOfByte(LineAt(p.line), p.byte);
    const Segment s = SegmentAt(p.line, k);
    return {s, s.laid->drawn.Position(p.byte - s.start)};
  }
  // The row that shows place p.
  Row RowOf(Pos p) const {
    const std::size_t k = SegmentOfByte(LineAt(p.line), p.byte);
    const Segment s = SegmentAt(p.line, k);
    const int row = s.laid->RowOf(s.laid->drawn.Position(p.byte - s.start));
    return {p.line, k, row >= 0 ? row : std::max(0, s.laid->Rows() - 1)};
  }
  Row top;                // the first row in view
  bool followEnd = true;  // the view shows the log's end and keeps showing it as lines come
  Pos anchor;             // the selection runs from anchor to cursor
  Pos cursor;
  bool dragging = false;
  int wheelRemainder = 0;
  int viewRows = 1;  // whole rows in view
  mutable TLayoutCache layouts;

  bool Next(Row& r) const {
    if (r.row + 1 < RowsOf(r.line, r.segment)) {
      ++r.row;
    } else if (r.segment + 1 < Segments(r.line)) {
      r = {r.line, r.segment + 1, 0};
    } else if (r.line + 1 < lines) {
      r = {r.line + 1, 0, 0};
    } else {
      return false;
    }
    return true;
  }
  bool Previous(Row& r) const {
    if (r.row > 0) {
      --r.row;
    } else if (r.segment > 0) {
      r = {r.line, r.segment - 1, RowsOf(r.line, r.segment - 1) - 1};
    } else if (r.line > 0) {
      const std::size_t last = Segments(r.line - 1) - 1;
      r = {r.line - 1, last, RowsOf(r.line - 1, last) - 1};
    } else {
      return false;
    }
    return true;
  }
  Row LastRow() const {
    if (lines == 0) {
      return {};
    }
    const std::size_t last = Segments(lines - 1) - 1;
    return {lines - 1, last, RowsOf(lines - 1, last) - 1};
  }
  // The first row in view when the view shows the log's end.
  Row EndTop() const {
    Row r = LastRow();
    for (int i = 1; i < viewRows && Previous(r); ++i) {
    }
    return r;
  }
  // The x of place p in its row (the text's left edge is 0).
  double XOf(Pos p) const {
    const auto [s, position] = Place(p);
    const int row = RowOf(p).row;
    return row < s.laid->Rows() ? s.laid->CursorToX(row, position) : 0;
  }
  // The place nearest to x in row r.
  Pos PosAt(Row r, double x) const {
    const Segment s = SegmentAt(r.line, r.segment);
    if (r.row >= s.laid->Rows()) {
      return {r.line, s.start};
    }
    const int position = s.laid->XToCursor(r.row, x);
    return {r.line, s.start + s.laid->drawn.byteAt[static_cast<std::size_t>(position)]};
  }
  // Where row r starts and ends in its line.
  std::pair<std::size_t, std::size_t> RowBytes(Row r) const {
    const Segment s = SegmentAt(r.line, r.segment);
    if (r.row >= s.laid->Rows()) {
      return {s.start, s.end};
    }
    const auto& byteAt = s.laid->drawn.byteAt;
    return {s.start + byteAt[static_cast<std::size_t>(s.laid->RowStart(r.row))],
            s.start + byteAt[static_cast<std::size_t>(s.laid->RowEnd(r.row))]};
  }
  // The place one grapheme cluster (or, with words, one word) after or before p, across line ends.
  Pos Step(Pos p, bool forward, bool words) const {
    const QTextLayout::CursorMode mode = words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const auto [s, position] = Place(p);
    const TLaidOutSegment& laid = *s.laid;
    const auto& byteAt = s.laid->drawn.byteAt;
    const int size = static_cast<int>(s.laid->drawn.text.size());
    if (forward) {
      if (position < size) {
        return {p.line, s.start + byteAt[static_cast<std::size_t>(laid.NextCursor(position, mode))]};
      }
      return p.line + 1 < lines ? Pos{p.line + 1, 0} : p;
    }
    if (position > 0) {
      return {p.line, s.start + byteAt[static_cast<std::size_t>(laid.PreviousCursor(position, mode))]};
    }
    if (s.start > 0) {
      const Segment before = SegmentAt(p.line, SegmentOfByte(LineAt(p.line), s.start - 1));
      const int end = static_cast<int>(before.laid->drawn.text.size());
      return {
          p.line,
          before.start +
              before.laid->drawn.byteAt[static_cast<std::size_t>(before.laid->PreviousCursor(end, mode))]};
    }
    return p.line > 0 ? Pos{p.line - 1, Length(p.line - 1)} : p;
  }
  Pos End() const { return lines == 0 ? Pos{} : Pos{lines - 1, Length(lines - 1)}; }
  // Where place p lies in the whole log (each added text followed by a line break), in bytes.
  std::uint64_t GlobalByte(Pos p) const {
    const Line l = LineAt(p.line);
    return l.start + std::min(p.byte, l.Size());
  }
  // The place of byte `global` of the whole log (the break after an added text: the end of its last
  // line); a byte inside a code point goes back to its start.
  Pos PosOfByte(std::uint64_t global) const {
    if (lines == 0 || global >= store->Size()) {
      return End();
    }
    const qint64 line = index->LineOf(global);
    const Line l = LineAt(line);
    std::uint64_t byte = std::min(global, l.end);
    if (byte > l.start && byte < l.end) {
      const std::size_t back = static_cast<std::size_t>(std::min<std::uint64_t>(3, byte - l.start));
      const TSharedText bytes = store->Bytes(byte - back, back + 1);
      for (std::size_t i = back; i > 0 && IsUtf8Continuation(bytes.View()[i]); --i) {
        --byte;
      }
    }
    return {line, static_cast<std::size_t>(byte - l.start)};
  }

  explicit Impl(TMemo* owner) : painter(owner), self(owner) { ForgetLines(); }
  TMemo* self;
  bool settingBar = false;

  // Scrolls so that row r is the first in view (never past the end's view).
  void SetTop(Row r) {
    const Row endTop = EndTop();
    top = std::min(r, endTop);
    followEnd = top == endTop;
    settingBar = true;
    self->verticalScrollBar()->setValue(static_cast<int>(std::min<qint64>(top.line, INT32_MAX)));
    settingBar = false;
    self->viewport()->update();
  }
  void ScrollRows(int n) {
    Row r = top;
    for (; n > 0 && Next(r); --n) {
    }
    for (; n < 0 && Previous(r); ++n) {
    }
    SetTop(r);
  }
  void EnsureCursorVisible() {
    const Row target = RowOf(cursor);
    if (target < top) {
      SetTop(target);
      return;
    }
    Row bottom = top;
    for (int i = 1; i < viewRows && Next(bottom); ++i) {
    }
    if (bottom < target) {
      Row r = target;
      for (int i = 1; i < viewRows && Previous(r); ++i) {
      }
      SetTop(r);
    }
  }
  void MoveCursor(Pos p, bool extend) {
    cursor = p;
    if (!extend) {
      anchor = p;
    }
    EnsureCursorVisible();
    self->viewport()->update();
  }
  // The place shown at point `at` of the viewport (past the text's rows: the log's end).
  Pos HitTest(QPoint at) const {
    if (lines == 0) {
      return {};
    }
    Row r = top;
    const int row = std::max(0, at.y()) / painter.LineHeight();
    for (int i = 0; i < row; ++i) {
      if (!Next(r)) {
        return End();
      }
    }
    return PosAt(r, at.x() - TTextPainter::kMargin);
  }
};

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<Impl>(this)) {
  // Lines wrap: nothing is ever out of view to the right.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::ClickFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  connect(&d_->scan, &QFutureWatcher<Impl::Scanned>::finished, this, [this] {
    if (!d_->TakeScan()) {
      return;  // dropped, or no memory for it: the texts wait for the log's own thread
    }
    // What came while the worker ran.
    if (d_->waitingBytes >= kLazyBytes) {
      d_->StartScan();
    } else {
      d_->IndexWaiting();
    }
    UpdateScrollRanges();
    viewport()->update();
  });
}

TMemo::~TMemo() = default;

TStoredText TMemo::Add(std::string_view text) {
  return Add(TSharedText(std::string(text)));
}

TStoredText TMemo::Add(TSharedText text) {
  const std::uint64_t start = d_->store->Append(text);
  d_->store->Append(kBreak);
  const std::size_t size = text.size();
  d_->waitingBytes += size;
  d_->waiting.push_back({start, std::move(text)});
  if (isVisible() || d_->waitingBytes < kLazyBytes) {
    d_->IndexWaiting();
    UpdateScrollRanges();
    viewport()->update();
  } else {
    d_->StartScan();
  }
  return TStoredText(d_->store, start, size);
}

void TMemo::Clear() {
  // The list's entries may still hold the old store: it goes with the last of them.
  d_->store = std::make_shared<TTextStore>();
  d_->index = std::make_unique<TLogLines>(d_->store.get());
  // A scan still running finishes into its own promise; its lines are not wanted.
  d_->scan.setFuture(QFuture<Impl::Scanned>());
  d_->scanning = 0;
  d_->waiting.clear();
  d_->waiting.shrink_to_fit();
  d_->waitingBytes = 0;
  d_->lines = 0;
  d_->ForgetLines();
  d_->layouts.Clear();
  d_->top = {};
  d_->anchor = d_->cursor = {};
  d_->followEnd = true;
  UpdateScrollRanges();
  viewport()->update();
}

const TTextStore& TMemo::Store() const {
  return *d_->store;
}

std::string TMemo::Text() const {
  std::string text;
  d_->store->CopyTo(0, d_->store->Size(), text);
  return text;
}

std::size_t TMemo::LineCount() const {
  d_->IndexWaiting();
  return static_cast<std::size_t>(d_->lines);
}

std::string TMemo::SelectedText() const {
  d_->IndexWaiting();
  const auto [from, to] = std::minmax(d_->anchor, d_->cursor);
  const std::uint64_t first = d_->GlobalByte(from);
  std::string out;
  d_->store->CopyTo(first, d_->GlobalByte(to) - first, out);
  return out;
}

void TMemo::SelectAll() {
  d_->IndexWaiting();
  d_->anchor = {};
  d_->cursor = d_->End();
  viewport()->update();
}

TMemo::TByteSelection TMemo::SelectionBytes() const {
  d_->IndexWaiting();
  const auto anchor = static_cast<std::size_t>(d_->GlobalByte(d_->anchor));
  const auto cursor = static_cast<std::size_t>(d_->GlobalByte(d_->cursor));
  return {std::min(anchor, cursor), std::max(anchor, cursor), cursor};
}

void TMemo::SelectBytes(std::size_t anchor, std::size_t cursor) {
  d_->IndexWaiting();
  d_->anchor = d_->PosOfByte(anchor);
  d_->cursor = d_->PosOfByte(cursor);
  viewport()->update();
}

void TMemo::CopyToClipboard() const {
  d_->IndexWaiting();
  if (d_->anchor == d_->cursor) {
    return;
  }
  // A selection within one block (or one text still held as given) goes to the clipboard straight
  // from its bytes; a larger one is put together once, and the clipboard makes its own copy of it.
  const auto [from, to] = std::minmax(d_->anchor, d_->cursor);
  const std::uint64_t first = d_->GlobalByte(from);
  const std::uint64_t last = d_->GlobalByte(to);
  Clipboard().SetAsText(d_->store->Bytes(first, static_cast<std::size_t>(last - first)).View());
}

void TMemo::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (d_->IndexWaiting()) {
    UpdateScrollRanges();
    viewport()->update();
  }
}

void TMemo::paintEvent(QPaintEvent* event) {
  d_->IndexWaiting();
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int lineHeight = d_->painter.LineHeight();
  const auto [selFrom, selTo] = std::minmax(d_->anchor, d_->cursor);
  const QColor text = palette().color(QPalette::Text);
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  if (d_->lines == 0) {
    return;
  }
  painter.setPen(text);
  const int width = viewport()->width();
  const bool showCursor = hasFocus();
  const Impl::Row cursorRow = showCursor ? d_->RowOf(d_->cursor) : Impl::Row{};
  Impl::Row r = d_->top;
  // The segment drawn last, by its line and number.
  std::pair<qint64, std::size_t> lastSegment{-1, 0};
  for (int row = 0;; ++row) {
    const int y = row * lineHeight;
    if (y > area.bottom()) {
      break;
    }
    if (y + lineHeight > area.top()) {
      const Impl::Segment s = d_->SegmentAt(r.line, r.segment);
      const QPointF origin(TTextPainter::kMargin, y - r.row * lineHeight);
      // The selection's part of this segment, in logical order: Qt shows it as its own text views do.
      QList<QTextLayout::FormatRange> selections;
      const std::size_t length = d_->Length(r.line);
      const bool inSelection = selFrom != selTo && selFrom.line <= r.line && r.line <= selTo.line;
      // A segment's rows in view are drawn in one call, at its first row in view. Qt's layout draws the
      // rows that touch the clip, and a row in a fallback font is taller than the grid's, so a clip
      // per row would draw each row again with its neighbours': three times the glyphs, and
      // antialiased edges blended darker than the text is.
      if (lastSegment != std::pair{r.line, r.segment}) {
        lastSegment = {r.line, r.segment};
        if (inSelection) {
          const std::size_t from = std::max(s.start, selFrom.line == r.line ? selFrom.byte : 0);
          const std::size_t to = std::min(s.end, selTo.line == r.line ? selTo.byte : length);
          if (from < to) {
            const int first = s.laid->drawn.Position(from - s.start);
            selections.append({first, s.laid->drawn.Position(to - s.start) - first, selected});
          }
        }
        const int rowsLeft = std::max(1, s.laid->Rows() - r.row);
        const double bottom = std::min<double>(y + rowsLeft * lineHeight, area.bottom() + 1);
        s.laid->Draw(&painter, origin, selections, QRectF(0, y, width, bottom - y));
      }
      // A selected line break shows as a blank's width after the line's last row.
      if (inSelection && selTo.line > r.line && s.end == length && r.row + 1 == s.laid->Rows()) {
        const double x = origin.x() + s.laid->RowX(r.row) + s.laid->RowWidth(r.row);
        painter.fillRect(QRectF(x, y, d_->painter.CharWidth(), lineHeight), selected.background());
      }
      if (showCursor && cursorRow == r) {
        const double x = TTextPainter::kMargin + d_->XOf(d_->cursor);
        painter.fillRect(QRectF(x, y, 1, lineHeight), text);
      }
    }
    if (!d_->Next(r)) {
      break;
    }
  }
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void TMemo::UpdateScrollRanges() {
  // The scroll bar counts logical lines, so its range stays small for any size of log; the last line
  // it reaches is the first in view at the log's end.
  const TTextPainter& grid = d_->painter;
  d_->viewRows = std::max(1, viewport()->height() / grid.LineHeight());
  TLayoutStyle style;
  style.font = font();
  style.wrapWidth =
      std::max(grid.CharWidth(), static_cast<double>(viewport()->width() - 2 * TTextPainter::kMargin));
  style.tabStop = grid.CharWidth() * TTextIndex::kTabWidth;
  style.lineHeight = grid.LineHeight();
  style.ascent = grid.Ascent();
  d_->layouts.SetStyle(style);
  const Impl::Row endTop = d_->EndTop();
  d_->settingBar = true;
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<qint64>(endTop.line, INT32_MAX)));
  verticalScrollBar()->setPageStep(d_->viewRows);
  d_->settingBar = false;
  d_->SetTop(d_->followEnd ? endTop : std::min(d_->top, endTop));
}

void TMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::FontChange) {
    return;
  }
  d_->painter.FontChanged();
  UpdateScrollRanges();
  viewport()->update();
}

void TMemo::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (!d_->settingBar) {
    // The user moved the scroll bar: its last step shows the log's end.
    const qint64 line = verticalScrollBar()->value();
    d_->SetTop(line >= verticalScrollBar()->maximum() ? d_->EndTop() : Impl::Row{line, 0, 0});
  }
  viewport()->update();
}

bool TMemo::event(QEvent* event) {
  // The copy and select-all keys are the log's while it has the focus, whatever shortcuts the window has.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  d_->IndexWaiting();
  if (event->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  if (d_->lines == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
  const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
  Impl::Pos p = d_->cursor;
  // One row up or down, keeping the cursor's x where the rows allow.
  const auto rowUp = [&](Impl::Pos q) -> Impl::Pos {
    Impl::Row r = d_->RowOf(q);
    const double x = d_->XOf(q);
    return d_->Previous(r) ? d_->PosAt(r, x) : Impl::Pos{0, 0};
  };
  const auto rowDown = [&](Impl::Pos q) -> Impl::Pos {
    Impl::Row r = d_->RowOf(q);
    const double x = d_->XOf(q);
    return d_->Next(r) ? d_->PosAt(r, x) : d_->End();
  };
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
      p = d_->Step(p, event->key() == Qt::Key_Right, control);
      break;
    case Qt::Key_Up:
      if (control) {
        d_->ScrollRows(-1);
        return;
      }
      p = rowUp(p);
      break;
    case Qt::Key_Down:
      if (control) {
        d_->ScrollRows(1);
        return;
      }
      p = rowDown(p);
      break;
    case Qt::Key_PageUp:
      for (int i = 0; i < d_->viewRows; ++i) {
        p = rowUp(p);
      }
      d_->ScrollRows(-d_->viewRows);
      break;
    case Qt::Key_PageDown:
      for (int i = 0; i < d_->viewRows; ++i) {
        p = rowDown(p);
      }
      d_->ScrollRows(d_->viewRows);
      break;
    case Qt::Key_Home:
      p = control ? Impl::Pos{} : Impl::Pos{p.line, d_->RowBytes(d_->RowOf(p)).first};
      break;
    case Qt::Key_End:
      p = control ? d_->End() : Impl::Pos{p.line, d_->RowBytes(d_->RowOf(p)).second};
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  d_->MoveCursor(p, extend);
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  d_->IndexWaiting();
  d_->dragging = true;
  d_->MoveCursor(d_->HitTest(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (!d_->dragging) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  // Dragging past the top or the bottom scrolls a row each move.
  const QPoint at = event->position().toPoint();
  if (at.y() < 0) {
    d_->ScrollRows(-1);
  } else if (at.y() >= viewport()->height()) {
    d_->ScrollRows(1);
  }
  d_->MoveCursor(d_->HitTest(at), true);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  d_->dragging = false;
  event->accept();
}

void TMemo::wheelEvent(QWheelEvent* event) {
  // A notch (120) scrolls three rows; smaller steps add up.
  d_->wheelRemainder += event->angleDelta().y();
  const int rows = d_->wheelRemainder / 40;
  d_->wheelRemainder -= rows * 40;
  d_->ScrollRows(-rows);
  event->accept();
}

}  // namespace sarvento
