// A screenshot-like picture for the picture benchmarks: a wallpaper gradient, a panel, and windows
// with title bars, lines of text, tables and a chart, placed and filled from a seed so that every
// seed gives a different picture. Its PNG compresses about as a real desktop screenshot does.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>
#include <random>

namespace sarvento::bench {

// Paints back to front into one image: wallpaper, a 48-pixel strip along the bottom, then three to
// six windows that may cover the strip and each other. The random choices come from one generator
// started from the seed, so adding, removing or moving a pick changes what is drawn after it. Each
// window gets a background and a title bar, then either a chart or lines of text.
inline QImage ScreenshotLikeImage(std::uint32_t seed, int width = 3840, int height = 2160) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient wallpaper(0, 0, width, height);
  wallpaper.setColorAt(0, QColor::fromHsv(pick(0, 359), 120, 160));
  wallpaper.setColorAt(1, QColor::fromHsv(pick(0, 359), 160, 60));
  p.fillRect(image.rect(), wallpaper);
  p.fillRect(QRect(0, height - 48, width, 48), QColor(40, 40, 48));

  static const char* const kWords[] = {"clipboard", "error", "value", "0x1F3A", "return", "int", "const",
                                       "window",    "the",   "of",    "4096",   "struct", "if",  "else",
                                       "Sarvento",  "load",  "paint", "=",      "{",      "}",   "();"};
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(15);
  p.setFont(font);
  const int windows = pick(3, 6);
  for (int w = 0; w < windows; ++w) {
    // Left and width are each at most width / 2, and likewise downwards, so no window leaves the
    // image: at 3840 wide the furthest reach is 1920 + 1920.
    const QRect frame(pick(0, width / 2), pick(0, height / 2), pick(width / 4, width / 2),
                      pick(height / 4, height / 2));
    p.fillRect(frame, QColor(pick(235, 255), pick(235, 255), pick(235, 255)));
    p.fillRect(QRect(frame.topLeft(), QSize(frame.width(), 32)), QColor::fromHsv(pick(0, 359), 90, 200));
    p.setPen(Qt::white);
    p.drawText(frame.left() + 12, frame.top() + 22, QStringLiteral("Window %1 - seed %2").arg(w).arg(seed));
    const int kind = pick(0, 2);
    if (kind == 2) {
      // A bar chart.
      const int bars = pick(10, 40);
      // A frame 960 wide with 40 bars gives 920 / 40 = 23 per bar, 20 painted and 3 of gap; the
      // minimum of 4 keeps one pixel painted.
      const int barWidth = std::max(4, (frame.width() - 40) / bars);
      for (int b = 0; b < bars; ++b) {
        // The range must not be empty, so the frame has to be at least 90 high, hence an image of
        // at least 360.
        const int h = pick(10, frame.height() - 80);
        p.fillRect(QRect(frame.left() + 20 + b * barWidth, frame.bottom() - 20 - h, barWidth - 3, h),
                   QColor::fromHsv((b * 37 + static_cast<int>(seed)) % 360, 160, 210));
      }
      continue;
    }
    p.setPen(QColor(30, 30, 30));
    for (int y = frame.top() + 56; y < frame.bottom() - 8; y += 19) {
      QString line;
      const int words = pick(2, 14);
      for (int i = 0; i < words; ++i) {
        line += QString::fromLatin1(kWords[pick(0, static_cast<int>(std::size(kWords)) - 1)]);
        line += QLatin1Char(' ');
      }
      if (kind == 1) {
        // A thin rule above the row's text makes this kind a table; kind 0 is text alone.
        p.fillRect(QRect(frame.left() + 4, y - 14, frame.width() - 8, 1), QColor(200, 200, 210));
      }
      p.drawText(frame.left() + 12 + pick(0, 3) * 32, y, line);
    }
  }
  return image;
}

}  // namespace sarvento::bench
