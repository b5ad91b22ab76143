#include "platform/memo.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/textindex.h"
#include "platform/textpainter.h"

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
  qint64 widestColumns = 0;
  // Measured when first needed: a log that is given its font right after it is created never loads
  // the application's default font.
  TTextPainter painter;
  // The whole log as one string, made only when asked for.
  mutable std::string joined;
  mutable bool joinedValid = true;

  explicit Impl(const QWidget* owner) : painter(owner) {}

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
      widestColumns = std::max(widestColumns, piece.index.LongestLineColumns());
    }
    waitingBytes = 0;
    return true;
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
};

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<Impl>(this)) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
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
  d_->widestColumns = 0;
  d_->joined.clear();
  d_->joined.shrink_to_fit();
  d_->joinedValid = true;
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

void TMemo::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (d_->IndexWaiting()) {
    UpdateScrollRanges();
    viewport()->update();
  }
}

void TMemo::paintEvent(QPaintEvent* event) {
  d_->IndexWaiting();
  const TTextPainter& grid = d_->painter;
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  const QRect area = event->rect();
  const qint64 firstVisible = verticalScrollBar()->value();
  const qint64 firstColumn = horizontalScrollBar()->value();
  const qint64 endColumn = firstColumn + static_cast<qint64>(viewport()->width() / grid.CharWidth()) + 2;
  const double originX = TTextPainter::kMargin - static_cast<double>(firstColumn) * grid.CharWidth();
  const int top = area.top() / grid.LineHeight();
  const int bottom = area.bottom() / grid.LineHeight();
  for (int row = top; row <= bottom; ++row) {
    const qint64 line = firstVisible + row;
    const Impl::Piece* piece = d_->PieceOf(line);
    if (piece == nullptr) {
      break;
    }
    const qint64 pieceLine = line - piece->firstLine;
    const std::size_t start = piece->index.LineStart(pieceLine);
    const std::size_t end = piece->index.LineExtent(pieceLine, start).first;
    grid.PaintLine(painter, piece->index, start, end, firstColumn, endColumn, originX,
                   static_cast<double>(row) * grid.LineHeight());
  }
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void TMemo::UpdateScrollRanges() {
  // Scrolling counts whole lines and columns, so the ranges stay small for any size of log.
  const TTextPainter& grid = d_->painter;
  const int rows = std::max(1, viewport()->height() / grid.LineHeight());
  const int cols =
      std::max(1, static_cast<int>((viewport()->width() - TTextPainter::kMargin) / grid.CharWidth()));
  const auto clamp = [](qint64 n) { return static_cast<int>(std::min<qint64>(n, INT32_MAX)); };
  verticalScrollBar()->setRange(0, std::max(0, clamp(d_->lines) - rows));
  verticalScrollBar()->setPageStep(rows);
  horizontalScrollBar()->setRange(0, std::max(0, clamp(d_->widestColumns) - cols));
  horizontalScrollBar()->setPageStep(cols);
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
  viewport()->update();
}

}  // namespace sarvento
