// Small pictures made in the test, in the encodings the clipboard carries them in.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>

namespace sarvento::test {

// A picture with distinct pixels, so that a swapped, shifted or rescaled result shows.
inline QImage PatternImage(int width = 7, int height = 5) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x * y * 11) % 256, 255));
    }
  }
  return image;
}

inline QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(image);
  return bytes;
}

inline QByteArray PatternPng() {
  return Encode(PatternImage(), "png");
}

// The same pixels in one format, so that images decoded from different encodings compare equal.
inline QImage Normalised(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32);
}

// A square SVG filled with one colour.
inline QByteArray FilledSvg(const char* colour = "#ff0000", const char* size = "10") {
  return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + size + "\" height=\"" + size +
         "\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"" + colour + "\"/></svg>";
}

}  // namespace sarvento::test
