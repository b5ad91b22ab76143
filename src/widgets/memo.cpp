#include "widgets/memo.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <compare>
#include <utility>
#include <vector>

#include "clipboard/clipboard.h"
#include "core/utf8.h"
#include "widgets/textindex.h"
#include "widgets/textpainter.h"
#include "widgets/textrows.h"

namespace sarvento {

namespace {

// While the log is hidden, texts are indexed only once this many bytes wait for it; the rest waits
// until the log is shown. The history is hidden by default, and the index of a 100 MiB capture takes
// longer than the capture may keep the window from responding.
constexpr std::size_t kLazyBytes = std::size_t{4} << 20;

}  // namespace

// The log is the sequence of the texts added, each followed by a line break that is not stored. Each
// text is held as it was given (shared with the history list when the caller shares it) with an index
// of its lines.
struct TMemo::Impl {
  struct Piece {
    TSharedText text;
    TTextIndex index;  // refers to text's bytes, which never move
    qint64 firstLine = 0;
  };
  std::vector<Piece> pieces;
  std::size_t indexedPieces = 0;  // the pieces before this one are indexed
  std::size_t waitingBytes = 0;   // bytes of the pieces not yet indexed
  qint64 lines = 0;
  // Measured when first needed: a log that is given its font right after it is created never loads
  // the application's default font.
  TTextPainter painter;
  // The whole log as one string, made only when asked for.
  mutable std::string joined;
  mutable bool joinedValid = true;

  // Indexes the pieces added since the last call; true when there were any.
  bool IndexWaiting() {
    if (indexedPieces == pieces.size()) {
      return false;
    }
    for (; indexedPieces < pieces.size(); ++indexedPieces) {
      Piece& piece = pieces[indexedPieces];
      piece.index.Build(piece.text.View());
      piece.firstLine = lines;
      lines += piece.index.Lines();
    }
    waitingBytes = 0;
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
  struct Line {
    const Piece* piece = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view Bytes() const {
      return piece == nullptr ? std::string_view() : piece->text.View().substr(start, end - start);
    }
  };
  // A segment of a line, laid out, and where it starts in the line.
  struct Segment {
    const TLaidOutSegment* laid = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
  };

  Row top;                // the first row in view
  bool followEnd = true;  // the view shows the log's end and keeps showing it as lines come
  Pos anchor;             // the selection runs from anchor to cursor
  Pos cursor;
  bool dragging = false;
  int wheelRemainder = 0;
  int viewRows = 1;  // whole rows in view
  mutable TLayoutCache layouts;

  Line LineAt(qint64 line) const {
    const Piece* piece = PieceOf(line);
    if (piece == nullptr) {
      return {};
    }
    const qint64 pieceLine = line - piece->firstLine;
    const std::size_t start = piece->index.LineStart(pieceLine);
    return {piece, start, piece->index.LineExtent(pieceLine, start).first};
  }
  std::size_t Length(qint64 line) const {
    const Line l = LineAt(line);
    return l.end - l.start;
  }
  std::size_t Segments(qint64 line) const { return SegmentCount(LineAt(line).Bytes()); }
  Segment SegmentAt(qint64 line, std::size_t k) const {
    const std::string_view bytes = LineAt(line).Bytes();
    const std::size_t from = SegmentStart(bytes, k);
    const std::size_t to = SegmentStart(bytes, k + 1);
    return {&layouts.Get(bytes.substr(from, to - from)), from, to};
  }
  int RowsOf(qint64 line, std::size_t k) const { return std::max(1, SegmentAt(line, k).laid->Rows()); }
  // Where p lies in its segment's laid-out text.
  std::pair<Segment, int> Place(Pos p) const {
    const std::size_t k = SegmentOf(LineAt(p.line).Bytes(), p.byte);
    const Segment s = SegmentAt(p.line, k);
    return {s, s.laid->drawn.Position(p.byte - s.start)};
  }
  // The row that shows place p.
  Row RowOf(Pos p) const {
    const std::size_t k = SegmentOf(LineAt(p.line).Bytes(), p.byte);
    const Segment s = SegmentAt(p.line, k);
    const int row = s.laid->RowOf(s.laid->drawn.Position(p.byte - s.start));
    return {p.line, k, row >= 0 ? row : std::max(0, s.laid->Rows() - 1)};
  }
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
      const Segment before = SegmentAt(p.line, SegmentOf(LineAt(p.line).Bytes(), s.start - 1));
      const int end = static_cast<int>(before.laid->drawn.text.size());
      return {
          p.line,
          before.start +
              before.laid->drawn.byteAt[static_cast<std::size_t>(before.laid->PreviousCursor(end, mode))]};
    }
    return p.line > 0 ? Pos{p.line - 1, Length(p.line - 1)} : p;
  }
  Pos End() const { return lines == 0 ? Pos{} : Pos{lines - 1, Length(lines - 1)}; }
  // Where place p's bytes start: the piece's position in `pieces` and the byte in its text.
  std::pair<std::size_t, std::size_t> ByteOf(Pos p) const {
    const Line l = LineAt(p.line);
    if (l.piece == nullptr) {
      return {indexedPieces, 0};
    }
    return {static_cast<std::size_t>(l.piece - pieces.data()), l.start + std::min(p.byte, l.end - l.start)};
  }

  // Where place p lies in the whole log (each added text followed by a line break), in bytes.
  std::size_t GlobalByte(Pos p) const {
    const auto [pieceIndex, byte] = ByteOf(p);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < pieceIndex && i < pieces.size(); ++i) {
      offset += pieces[i].text.size() + 1;
    }
    return pieceIndex < indexedPieces ? offset + byte : offset;
  }
  // The place of byte `global` of the whole log (the break after an added text: the end of its last
  // line); a byte inside a code point goes back to its start.
  Pos PosOfByte(std::size_t global) const {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < indexedPieces; ++i) {
      const Piece& piece = pieces[i];
      if (global <= offset + piece.text.size()) {
        std::size_t byte = global - offset;
        const std::string_view bytes = piece.text.View();
        while (byte > 0 && byte < bytes.size() && IsUtf8Continuation(bytes[byte])) {
          --byte;
        }
        // The last line that starts at or before the byte.
        qint64 low = 0;
        qint64 high = piece.index.Lines() - 1;
        while (low < high) {
          const qint64 middle = low + (high - low + 1) / 2;
          if (piece.index.LineStart(middle) <= byte) {
            low = middle;
          } else {
            high = middle - 1;
          }
        }
        const std::size_t start = piece.index.LineStart(low);
        const std::size_t end = piece.index.LineExtent(low, start).first;
        return {piece.firstLine + low, std::min(byte, end) - start};
      }
      offset += piece.text.size() + 1;
    }
    return End();
  }

  // The piece that holds log line `line`, or nullptr past the log's end.
  const Piece* PieceOf(qint64 line) const {
    auto piece = std::upper_bound(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(indexedPieces),
                                  line, [](qint64 value, const Piece& p) { return value < p.firstLine; });
    if (piece == pieces.begin() || line >= lines) {
      return nullptr;
    }
    return &*(piece - 1);
  }

  explicit Impl(TMemo* owner) : painter(owner), self(owner) {}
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
}

TMemo::~TMemo() = default;

void TMemo::Add(std::string_view text) {
  Add(TSharedText(std::string(text)));
}

void TMemo::Add(TSharedText text) {
  d_->waitingBytes += text.size();
  d_->pieces.emplace_back().text = std::move(text);
  d_->joinedValid = false;
  if (isVisible() || d_->waitingBytes < kLazyBytes) {
    d_->IndexWaiting();
    UpdateScrollRanges();
    viewport()->update();
  }
}

void TMemo::Clear() {
  d_->pieces.clear();
  d_->pieces.shrink_to_fit();
  d_->indexedPieces = 0;
  d_->waitingBytes = 0;
  d_->lines = 0;
  d_->layouts.Clear();
  d_->joined.clear();
  d_->joined.shrink_to_fit();
  d_->joinedValid = true;
  d_->top = {};
  d_->anchor = d_->cursor = {};
  d_->followEnd = true;
  UpdateScrollRanges();
  viewport()->update();
}

const std::string& TMemo::Text() const {
  if (!d_->joinedValid) {
    std::size_t size = 0;
    for (const Impl::Piece& piece : d_->pieces) {
      size += piece.text.size() + 1;
    }
    d_->joined.clear();
    d_->joined.reserve(size);
    for (const Impl::Piece& piece : d_->pieces) {
      d_->joined.append(piece.text.View());
      d_->joined.push_back('\n');
    }
    d_->joinedValid = true;
  }
  return d_->joined;
}

std::size_t TMemo::LineCount() const {
  d_->IndexWaiting();
  return static_cast<std::size_t>(d_->lines);
}

std::string TMemo::SelectedText() const {
  d_->IndexWaiting();
  const auto [from, to] = std::minmax(d_->anchor, d_->cursor);
  const auto [firstPiece, firstByte] = d_->ByteOf(from);
  const auto [lastPiece, lastByte] = d_->ByteOf(to);
  std::string out;
  if (firstPiece >= d_->indexedPieces) {
    return out;
  }
  if (firstPiece == lastPiece) {
    return std::string(d_->pieces[firstPiece].text.View().substr(firstByte, lastByte - firstByte));
  }
  std::size_t size = d_->pieces[firstPiece].text.size() - firstByte + 1 + lastByte;
  for (std::size_t p = firstPiece + 1; p < lastPiece; ++p) {
    size += d_->pieces[p].text.size() + 1;
  }
  out.reserve(size);
  out.append(d_->pieces[firstPiece].text.View().substr(firstByte));
  out.push_back('\n');
  for (std::size_t p = firstPiece + 1; p < lastPiece && p < d_->indexedPieces; ++p) {
    out.append(d_->pieces[p].text.View());
    out.push_back('\n');
  }
  if (lastPiece < d_->indexedPieces) {
    out.append(d_->pieces[lastPiece].text.View().substr(0, lastByte));
  }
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
  const std::size_t anchor = d_->GlobalByte(d_->anchor);
  const std::size_t cursor = d_->GlobalByte(d_->cursor);
  return {std::min(anchor, cursor), std::max(anchor, cursor), cursor};
}

void TMemo::SelectBytes(std::size_t anchor, std::size_t cursor) {
  d_->IndexWaiting();
  d_->anchor = d_->PosOfByte(anchor);
  d_->cursor = d_->PosOfByte(cursor);
  viewport()->update();
}

void TMemo::CopyToClipboard() const {
  if (d_->anchor == d_->cursor) {
    return;
  }
  // A selection within one added text goes to the clipboard straight from its bytes: a copy of a
  // huge capture makes no copy of its own on the way.
  const auto [from, to] = std::minmax(d_->anchor, d_->cursor);
  const auto [firstPiece, firstByte] = d_->ByteOf(from);
  const auto [lastPiece, lastByte] = d_->ByteOf(to);
  if (firstPiece == lastPiece && firstPiece < d_->indexedPieces) {
    Clipboard().SetAsText(d_->pieces[firstPiece].text.View().substr(firstByte, lastByte - firstByte));
    return;
  }
  Clipboard().SetAsText(SelectedText());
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
  Impl::Row r = d_->top;
  for (int row = 0;; ++row) {
    const int y = row * lineHeight;
    if (y > area.bottom()) {
      break;
    }
    if (y + lineHeight > area.top()) {
      const Impl::Segment s = d_->SegmentAt(r.line, r.segment);
      const QPointF origin(TTextPainter::kMargin, y - r.row * lineHeight);
      const QRectF band(0, y, viewport()->width(), lineHeight);
      // The selection's part of this segment, in logical order: Qt shows it as its own text views do.
      QList<QTextLayout::FormatRange> selections;
      const std::size_t length = d_->Length(r.line);
      if (selFrom != selTo && selFrom.line <= r.line && r.line <= selTo.line) {
        const std::size_t from = std::max(s.start, selFrom.line == r.line ? selFrom.byte : 0);
        const std::size_t to = std::min(s.end, selTo.line == r.line ? selTo.byte : length);
        if (from < to) {
          const int first = s.laid->drawn.Position(from - s.start);
          selections.append({first, s.laid->drawn.Position(to - s.start) - first, selected});
        }
        // A selected line break shows as a blank's width after the line's last row.
        if (selTo.line > r.line && s.end == length && r.row + 1 == s.laid->Rows()) {
          const double x = origin.x() + s.laid->RowX(r.row) + s.laid->RowWidth(r.row);
          painter.fillRect(QRectF(x, y, d_->painter.CharWidth(), lineHeight), selected.background());
        }
      }
      s.laid->Draw(&painter, origin, selections, band);
      if (hasFocus() && d_->RowOf(d_->cursor) == r) {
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
