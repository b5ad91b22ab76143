#include "widgets/textpainter.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "widgets/textindex.h"
namespace sarvento {

namespace {

// The 'M's a column's width is measured over, so that the fractional advance glyphs are laid out
// with adds up as it does along a line.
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

}  // namespace sarvento
