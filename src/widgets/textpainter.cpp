#include "widgets/textpainter.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "widgets/textindex.h"

namespace sarvento {

namespace {

// Text is painted in runs of this many columns at fixed column positions, so every paint of a place
// draws the same glyphs there, whatever part of a line it covers.
constexpr qint64 kChunkColumns = 128;

}  // namespace

void TTextPainter::Measure() const {
  if (measured_) {
    return;
  }
  measured_ = true;
  const QFont font = owner_->font();
  // A column is as wide as the font's advance for 'M' (every glyph's in a monospaced font). Measured
  // over a whole chunk, so the fractional advance that glyphs are laid out with makes one chunk end
  // exactly where the next is drawn.
  charWidth_ = std::max(1.0, QFontMetricsF(font).horizontalAdvance(QString(kChunkColumns, QLatin1Char('M'))) /
                                 static_cast<double>(kChunkColumns));
  // Lines stay on whole pixels.
  const QFontMetrics metrics(font);
  lineHeight_ = std::max(1, metrics.height());
  ascent_ = metrics.ascent();
}

double TTextPainter::CharWidth() const {
  Measure();
  return charWidth_;
}

int TTextPainter::LineHeight() const {
  Measure();
  return lineHeight_;
}

int TTextPainter::Ascent() const {
  Measure();
  return ascent_;
}

qint64 TTextPainter::Width(qint64 columns) const {
  return static_cast<qint64>(std::ceil(static_cast<double>(columns) * CharWidth())) + 2 * kMargin;
}

void TTextPainter::PaintLine(QPainter& painter, const TTextIndex& index, std::size_t start, std::size_t end,
                             qint64 firstColumn, qint64 endColumn, double originX, double top) const {
  const double baseline = top + Ascent();
  const qint64 endChunk = (endColumn + kChunkColumns - 1) / kChunkColumns;
  for (qint64 chunk = std::max<qint64>(0, firstColumn) / kChunkColumns; chunk < endChunk; ++chunk) {
    const qint64 column = chunk * kChunkColumns;
    const QString text = index.Slice(start, end, column, column + kChunkColumns);
    if (text.isEmpty()) {
      break;  // past the line's end
    }
    painter.drawText(QPointF(originX + static_cast<double>(column) * CharWidth(), baseline), text);
  }
}

}  // namespace sarvento
