/*
 * Checks how an image control sizes itself to its picture and how it draws it stretched or at
 * natural size, by reading pixels of a grab. The tests change the bitmap in place and then call
 * PictureChanged() before looking at the control.
 */
#include "widgets/image.h"

#include <gtest/gtest.h>

#include <QImage>

namespace sarvento {
namespace {

QImage Quadrants() {
  // 2 x 2 pixels: red, green / blue, white.
  QImage image(2, 2, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(255, 0, 0));
  image.setPixel(1, 0, qRgb(0, 255, 0));
  image.setPixel(0, 1, qRgb(0, 0, 255));
  image.setPixel(1, 1, qRgb(255, 255, 255));
  return image;
}

TEST(Image, AutoSizeTakesThePictureSize) {
  TImage image;
  image.resize(105, 105);
  EXPECT_FALSE(image.sizeHint().isValid());
  image.Picture().Bitmap().SetImage(QImage(30, 20, QImage::Format_RGB32));
  image.PictureChanged();
  EXPECT_EQ(image.sizeHint(), QSize(30, 20));
  EXPECT_EQ(image.size(), QSize(30, 20));
}

TEST(Image, StretchScalesToTheControlIgnoringProportions) {
  TImage image;
  image.SetAutoSize(false);
  image.SetStretch(true);
  image.resize(40, 20);
  image.Picture().Bitmap().SetImage(Quadrants());
  image.PictureChanged();
  EXPECT_EQ(image.size(), QSize(40, 20));
  // Stretched to 40 x 20, each source pixel covers 20 x 10, so the four samples lie well inside
  // their quadrants, away from the seams.
  const QImage shown = image.grab().toImage();
  EXPECT_EQ(shown.pixel(5, 2), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(35, 2), qRgb(0, 255, 0));
  EXPECT_EQ(shown.pixel(5, 17), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(35, 17), qRgb(255, 255, 255));
}

TEST(Image, WithoutStretchDrawsAtItsOwnSize) {
  TImage image;
  image.SetAutoSize(false);
  image.resize(40, 20);
  image.Picture().Bitmap().SetImage(Quadrants());
  image.PictureChanged();
  const QImage shown = image.grab().toImage();
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 255, 255));
  // Unstretched, the picture covers only the top left 2 x 2 pixels; stretching would make this
  // point green.
  EXPECT_NE(shown.pixel(35, 2), qRgb(0, 255, 0));
}

}  // namespace
}  // namespace sarvento
