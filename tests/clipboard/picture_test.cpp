/*
 * Tests how clipboard graphics are loaded, kept, drawn and copied: raster bitmaps, SVG metafiles,
 * and the picture that holds one or the other. Helpers build PNG headers that lie about their size
 * and paint a picture onto a transparent canvas, so a pixel value of 0 means nothing was drawn
 * there. Load tests go through LoadFromData and then compare the kept bytes, the reported size and
 * the decoded or rendered pixels. Failure tests first load good data into the same object, so they
 * can show that a load which throws EInvalidGraphic leaves the earlier content in place. Several
 * tests change or release state midway, which makes the order of their steps part of what they
 * check.
 */
#include "clipboard/picture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QRectF>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

#include "clipboard/sample_pictures.h"

namespace sarvento {
namespace {

using test::Encode;
using test::FilledSvg;
using test::Normalised;
using test::PatternImage;
using test::PatternPng;

// Bitwise CRC-32 as PNG uses it: the register starts as all ones, takes the low bit first and is
// inverted at the end. With size 0 the loop is skipped and the result is 0.
std::uint32_t Crc32(const char* data, int size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (int i = 0; i < size; ++i) {
    // The cast matters where char is signed: 0x89 would otherwise widen to 0xFFFFFF89 and disturb
    // the upper 24 bits of the register.
    crc ^= static_cast<std::uint8_t>(data[i]);
    for (int bit = 0; bit < 8; ++bit) {
      // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
      // is mixed in only for a set bit, without a branch.
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

// Overwrites four existing bytes, highest first: 100000 is 0x000186A0 and is stored as 00 01 86
// A0. The caller must make sure that offset + 3 lies inside the array.
void PutBigEndian(QByteArray& bytes, int offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  }
}

// A PNG whose IHDR claims another size. The chunk's CRC covers type and data (bytes 12..28); with
// fixCrc the header is consistent and only the size is a lie.
QByteArray PngClaimingSize(std::uint32_t width, std::uint32_t height, bool fixCrc) {
  QByteArray png = PatternPng();
  // The 8-byte signature, the 4-byte chunk length and the 4-byte chunk type come first, which puts
  // the width at offset 16 and the height at 20.
  PutBigEndian(png, 16, width);
  PutBigEndian(png, 20, height);
  if (fixCrc) {
    // Runs after both size fields are patched, since the sum covers them: 4 type bytes plus 13
    // data bytes make 17, and the CRC field follows at 12 + 17 = 29.
    PutBigEndian(png, 29, Crc32(png.constData() + 12, 17));
  }
  return png;
}

// Paints the picture into target on an otherwise transparent canvas. Tests probe single pixels of
// the result: 0 outside the target, an opaque colour inside it.
QImage Render(const TPicture& picture, QSize canvas, const QRectF& target) {
  QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  picture.Draw(painter, target);
  // Ends painting while the image is still local, so no active painter refers to it when it is
  // returned.
  painter.end();
  return image;
}

// ---- bitmaps ----

TEST(BitmapTest, LoadKeepsEncodedBytesAndDecodesTheSamePixels) {
  const QByteArray png = PatternPng();
  TBitmap bitmap;
  bitmap.LoadFromData(png, "image/png");

  EXPECT_FALSE(bitmap.Empty());
  // Compares bytes, not pixels: a load that decoded and encoded again could give the same picture
  // in a different file.
  EXPECT_EQ(bitmap.Encoded(), png);
  EXPECT_EQ(bitmap.MimeType(), "image/png");
  EXPECT_EQ(bitmap.Size(), QSize(7, 5));
  EXPECT_EQ(Normalised(bitmap.Image()), Normalised(PatternImage()));

  // Released pixels come back from the kept bytes.
  bitmap.ReleaseDecoded();
  EXPECT_EQ(Normalised(bitmap.Image()), Normalised(PatternImage()));
  EXPECT_EQ(bitmap.Encoded(), png);
}

TEST(BitmapTest, LoadsEachRasterTypeTheClipboardOffers) {
  // JPEG changes pixel values, so for that row only the decoded size is compared; the other
  // formats must give back the exact pixels.
  const struct {
    const char* format;
    const char* mimeType;
    bool lossless;
  } cases[] = {
      {"png", "image/png", true},
      {"bmp", "image/bmp", true},
      {"ppm", "image/x-portable-pixmap", true},
      {"jpeg", "image/jpeg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const QByteArray bytes = Encode(PatternImage(), c.format);
    TBitmap bitmap;
    bitmap.LoadFromData(bytes, c.mimeType);
    EXPECT_EQ(bitmap.Size(), QSize(7, 5));
    EXPECT_EQ(bitmap.MimeType(), c.mimeType);
    EXPECT_EQ(bitmap.Encoded(), bytes);
    if (c.lossless) {
      EXPECT_EQ(Normalised(bitmap.Image()), Normalised(PatternImage()));
    } else {
      EXPECT_EQ(bitmap.Image().size(), QSize(7, 5));
    }
  }
}

TEST(BitmapTest, BadDataFailsTheLoadAndLeavesTheBitmapAsItWas) {
  const QByteArray png = PatternPng();
  // The rows fail for different reasons. 100000 x 100000 would need 40 GB at four bytes a pixel,
  // and is refused whether or not the CRC matches. 40000 x 1 has fewer pixels than the 300 x 200
  // picture that loads in the next test, so a limit on the area alone would not catch it. A valid
  // PNG under the BMP type must fail too: the stated type counts, not what the bytes look like.
  const struct {
    const char* name;
    QByteArray data;
    const char* mimeType;
  } cases[] = {
      {"empty", QByteArray(), "image/png"},
      {"not a picture", QByteArray("hello, world"), "image/png"},
      {"only the signature", png.left(8), "image/png"},
      {"header claims 100000 x 100000", PngClaimingSize(100000, 100000, true), "image/png"},
      {"header claims 100000 x 100000, CRC left wrong", PngClaimingSize(100000, 100000, false), "image/png"},
      {"header claims 40000 x 1", PngClaimingSize(40000, 1, true), "image/png"},
      {"header claims 0 x 5", PngClaimingSize(0, 5, true), "image/png"},
      {"PNG labelled as BMP", png, "image/bmp"},
      {"SVG is no raster type", FilledSvg(), "image/svg+xml"},
      {"unknown type", png, "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    // Gives the bitmap known content first; on a fresh object, a failed load that wiped everything
    // would go unnoticed.
    bitmap.LoadFromData(png, "image/png");
    EXPECT_THROW(bitmap.LoadFromData(c.data, c.mimeType), EInvalidGraphic);
    EXPECT_EQ(bitmap.Encoded(), png);
    EXPECT_EQ(bitmap.Size(), QSize(7, 5));
  }
}

TEST(BitmapTest, CorruptPixelDataLoadsByItsHeaderAndFailsToDecode) {
  const QImage large = PatternImage(300, 200);
  const QByteArray png = Encode(large, "png");
  QByteArray flipped = png;
  // Damage starts a third of the way in, past the header, and stops before the 12-byte end chunk.
  // The size therefore stays readable while the compressed pixels are broken. XOR with a non-zero
  // value changes every byte it touches.
  for (int i = png.size() / 3; i < png.size() - 12; i += 7) {
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  }
  // Three kinds of damage: half the file missing, a cut that removes the end chunk and the last 8
  // bytes of the chunk before it, and a file of full length with altered bytes.
  const QByteArray cases[] = {png.left(png.size() / 2), png.left(png.size() - 20), flipped};
  for (const QByteArray& data : cases) {
    SCOPED_TRACE(data.size());
    TBitmap bitmap;
    bitmap.LoadFromData(data, "image/png");  // the header alone is read here
    EXPECT_EQ(bitmap.Size(), QSize(300, 200));
    EXPECT_THROW(bitmap.Image(), EInvalidGraphic);
    EXPECT_THROW(bitmap.Image(), EInvalidGraphic);  // again: no empty picture passed off as decoded

    // Drawing a picture that does not decode draws nothing and does not fail.
    TPicture picture;
    picture.Bitmap() = bitmap;
    EXPECT_EQ(Render(picture, {20, 20}, QRectF(0, 0, 20, 20)).pixel(10, 10), 0u);
  }
}

TEST(EncodePngTest, EncodesThePixelsAndNothingForANullImage) {
  EXPECT_TRUE(EncodePng(QImage()).isEmpty());
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(qRgba(10, 20, 30, 128));
  // One opaque pixel among half-transparent ones shows that alpha is kept per pixel. It sits in
  // the last column and row, so a swapped axis would show as well.
  image.setPixel(2, 1, qRgba(200, 0, 50, 255));
  const QByteArray png = EncodePng(image);
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  // The decoder chooses its own pixel format, so the result is converted before comparing; QImage
  // equality would otherwise depend on that choice.
  EXPECT_EQ(QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32), image);
}

TEST(BitmapTest, PixelsSetDirectlyAreEncodedAsPngOnDemand) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_TRUE(bitmap.Encoded().isEmpty());
  EXPECT_TRUE(bitmap.Image().isNull());

  bitmap.SetImage(PatternImage());
  EXPECT_FALSE(bitmap.Empty());
  EXPECT_EQ(bitmap.Size(), QSize(7, 5));
  EXPECT_EQ(bitmap.MimeType(), "image/png");

  TBitmap decoded;
  decoded.LoadFromData(bitmap.Encoded(), "image/png");
  EXPECT_EQ(Normalised(decoded.Image()), Normalised(PatternImage()));

  // Here the pixels came from SetImage, not from loaded data, and must still be available after
  // the release.
  bitmap.ReleaseDecoded();
  EXPECT_EQ(Normalised(bitmap.Image()), Normalised(PatternImage()));

  bitmap.SetImage(QImage());
  EXPECT_TRUE(bitmap.Empty());
}

TEST(BitmapTest, DrawScalesToEachTargetWithoutKeepingProportions) {
  // Left half red, right half blue.
  QImage halves(40, 20, QImage::Format_RGB32);
  halves.fill(qRgb(255, 0, 0));
  for (int y = 0; y < 20; ++y) {
    for (int x = 20; x < 40; ++x) {
      halves.setPixel(x, y, qRgb(0, 0, 255));
    }
  }
  TPicture picture;
  picture.Bitmap().LoadFromData(Encode(halves, "png"), "image/png");

  // Each target is drawn from the picture, not from what an earlier target was scaled to.
  const QImage tiny = Render(picture, {50, 50}, QRectF(0, 0, 1, 1));
  EXPECT_NE(tiny.pixel(0, 0), 0u);
  // Probe points stay clear of the seam, where scaling may blend the colours. In the first row the
  // target spans x 5 to 35 with the seam at 20, so 7 is red and 33 is blue, while y 18 lies above
  // the target. The last row repeats the 10 x 20 size at another position, which would expose a
  // position remembered along with the size.
  const struct {
    QRectF target;
    QPoint red, blue, outside;
  } cases[] = {
      {QRectF(5, 20, 30, 10), {7, 25}, {33, 25}, {20, 18}},    // wider than tall
      {QRectF(0, 0, 10, 20), {1, 10}, {8, 10}, {12, 10}},      // taller than wide
      {QRectF(0, 10, 50, 30), {2, 20}, {48, 38}, {25, 5}},     // larger than the picture
      {QRectF(30, 30, 10, 20), {31, 40}, {38, 49}, {29, 40}},  // the tall size again, elsewhere
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.width());
    const QImage drawn = Render(picture, {50, 50}, c.target);
    EXPECT_EQ(drawn.pixel(c.red), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(c.blue), qRgb(0, 0, 255));
    EXPECT_EQ(drawn.pixel(c.outside), 0u);
  }
}

// ---- metafiles ----

TEST(MetafileTest, LoadKeepsTheDocumentAndDrawsItIntoTheTarget) {
  const QByteArray svg = FilledSvg("#00ff00", "12");
  TPicture picture;
  picture.Metafile().LoadFromData(svg);
  EXPECT_EQ(picture.Metafile().Data(), svg);
  EXPECT_EQ(picture.Size(), QSize(12, 12));

  // The square document is stretched to 20 x 10. Kept in proportion it would be only 10 wide, and
  // the probe at x 28 would miss it even if it were centred.
  const QImage drawn = Render(picture, {40, 40}, QRectF(10, 10, 20, 10));
  EXPECT_EQ(drawn.pixel(15, 15), qRgb(0, 255, 0));
  EXPECT_EQ(drawn.pixel(28, 18), qRgb(0, 255, 0));
  EXPECT_EQ(drawn.pixel(15, 25), 0u);
  EXPECT_EQ(drawn.pixel(5, 5), 0u);
}

TEST(MetafileTest, ReportedSizeStaysWithinLimitsAndKeepsProportions) {
  // Sizes over 16384 are scaled down by one factor for both sides: 100000000 x 50000000 becomes
  // 16384 x 8192. For 10 x 1000000000 the width would shrink to about 0.0002, so it is held at 1
  // to keep the size from being empty.
  const struct {
    const char* width;
    const char* height;
    QSize expected;
  } cases[] = {
      {"640", "480", {640, 480}},
      {"100000000", "50000000", {16384, 8192}},
      {"16385", "16385", {16384, 16384}},
      {"10", "1000000000", {1, 16384}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    const QByteArray svg = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + c.width +
                           "\" height=\"" + c.height +
                           "\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"blue\"/></svg>";
    TPicture picture;
    picture.Metafile().LoadFromData(svg);
    EXPECT_EQ(picture.Size(), c.expected);
    // Whatever the document claims, it is drawn into the target.
    EXPECT_EQ(Render(picture, {8, 8}, QRectF(0, 0, 8, 8)).pixel(4, 4), qRgb(0, 0, 255));
  }
}

TEST(MetafileTest, DocumentsThatAreNotSafeSvgFailTheLoad) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The file really exists and holds a valid PNG, so the rows that refer to it cannot fail merely
  // because the image is missing.
  const QString localPng = dir.filePath("red.png");
  {
    // The enclosing block closes the file, and so flushes it, before any document refers to it.
    QFile file(localPng);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PatternPng());
  }
  const QByteArray local = localPng.toUtf8();
  // Left open on purpose: the image rows append their element and the closing tag.
  const QByteArray xlink =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" "
      "height=\"8\">";
  // Each level expands to ten of the one before: 10^9 characters if nothing stopped it.
  QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY l0 \"lollollollol\">";
  for (int level = 1; level <= 9; ++level) {
    // Level 1 is ten references to the 12-character l0, or 120 characters, and each further level
    // multiplies that by ten, while the document itself stays under 1 kB.
    const QByteArray previous = "&l" + QByteArray::number(level - 1) + ";";
    laughs += "<!ENTITY l" + QByteArray::number(level) + " \"" + previous.repeated(10) + "\">";
  }
  laughs += "]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>&l9;</text></svg>";

  // The image rows name the outside source in different ways: a bare path, a file URL, a path that
  // appears only once an entity is resolved, and a device path behind a leading space. A check on
  // the raw attribute text alone would miss the entity row.
  const struct {
    const char* name;
    QByteArray svg;
  } cases[] = {
      {"empty", QByteArray()},
      {"plain text", QByteArray("just some text")},
      {"HTML", QByteArray("<html><body>hi</body></html>")},
      {"truncated", FilledSvg().left(FilledSvg().size() - 10)},
      {"not well-formed", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></svg>")},
      {"nested entity expansion", laughs},
      {"image from a local path",
       xlink + "<image width=\"8\" height=\"8\" xlink:href=\"" + local + "\"/></svg>"},
      {"image from a file URL",
       xlink + "<image width=\"8\" height=\"8\" xlink:href=\"file://" + local + "\"/></svg>"},
      {"image path from an entity", "<!DOCTYPE svg [<!ENTITY p \"" + local + "\">]>" + xlink +
                                        "<image width=\"8\" height=\"8\" xlink:href=\"&p;\"/></svg>"},
      {"image from a device", xlink + "<image width=\"8\" height=\"8\" xlink:href=\" /dev/stdin\"/></svg>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile metafile;
    metafile.LoadFromData(FilledSvg());
    EXPECT_THROW(metafile.LoadFromData(c.svg), EInvalidGraphic);
    EXPECT_EQ(metafile.Data(), FilledSvg());
  }
}

TEST(MetafileTest, EmbeddedImagesAreDrawn) {
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  // The counterpart to the refused outside images: a data URL carries its bytes inside the
  // document, so it must load and be drawn.
  const QByteArray svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" "
      "height=\"8\"><image width=\"8\" height=\"8\" xlink:href=\"data:image/png;base64," +
      Encode(red, "png").toBase64() + "\"/></svg>";
  TPicture picture;
  picture.Metafile().LoadFromData(svg);
  EXPECT_EQ(Render(picture, {8, 8}, QRectF(0, 0, 8, 8)).pixel(4, 4), qRgb(255, 0, 0));
}

// ---- pictures ----

TEST(PictureTest, AskingForTheOtherKindDiscardsTheGraphic) {
  TPicture picture;
  EXPECT_EQ(picture.GraphicKind(), TPicture::Kind::None);
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(picture.BitmapIfAny(), nullptr);
  EXPECT_EQ(picture.MetafileIfAny(), nullptr);

  picture.Bitmap().LoadFromData(PatternPng(), "image/png");
  EXPECT_EQ(picture.GraphicKind(), TPicture::Kind::Bitmap);
  EXPECT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Size(), QSize(7, 5));
  ASSERT_NE(picture.BitmapIfAny(), nullptr);
  EXPECT_EQ(picture.MetafileIfAny(), nullptr);
  EXPECT_EQ(&picture.Bitmap(), picture.BitmapIfAny());  // the same kind is kept, not replaced
  EXPECT_FALSE(picture.Bitmap().Empty());

  // The call alone switches the kind, even though its result is unused. The picture then holds a
  // metafile with no document, so it has a kind and is still empty.
  picture.Metafile();
  EXPECT_EQ(picture.GraphicKind(), TPicture::Kind::Metafile);
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(picture.BitmapIfAny(), nullptr);

  picture.Metafile().LoadFromData(FilledSvg());
  // Switching back does not revive the earlier bitmap; it gives a new, empty one and drops the SVG
  // just loaded.
  EXPECT_TRUE(picture.Bitmap().Empty());
  EXPECT_EQ(picture.MetafileIfAny(), nullptr);

  picture.Clear();
  EXPECT_EQ(picture.GraphicKind(), TPicture::Kind::None);
  // A default QSize is invalid (-1 x -1), which differs from a size of 0 x 0.
  EXPECT_EQ(picture.Size(), QSize());
}

TEST(PictureTest, AssignMakesAnIndependentCopyOfTheSameKind) {
  const QByteArray png = PatternPng();
  TPicture bitmapPicture;
  bitmapPicture.Bitmap().LoadFromData(png, "image/png");
  // Decodes before the copy is made, so Assign is tried on a bitmap that has already produced its
  // pixels.
  bitmapPicture.Bitmap().Image();
  TPicture metafilePicture;
  metafilePicture.Metafile().LoadFromData(FilledSvg());
  TPicture pixelsPicture;
  pixelsPicture.Bitmap().SetImage(PatternImage());

  TPicture copy;
  copy.Assign(bitmapPicture);
  ASSERT_EQ(copy.GraphicKind(), TPicture::Kind::Bitmap);
  // Changes the source after the copy; if the two shared state, the copy would now report 3 x 3.
  bitmapPicture.Bitmap().SetImage(QImage(3, 3, QImage::Format_RGB32));
  EXPECT_EQ(copy.BitmapIfAny()->Encoded(), png);
  EXPECT_EQ(copy.Size(), QSize(7, 5));
  EXPECT_EQ(Normalised(copy.BitmapIfAny()->Image()), Normalised(PatternImage()));

  copy.Assign(metafilePicture);
  ASSERT_EQ(copy.GraphicKind(), TPicture::Kind::Metafile);
  metafilePicture.Metafile().LoadFromData(FilledSvg("#0000ff", "20"));
  EXPECT_EQ(copy.MetafileIfAny()->Data(), FilledSvg());
  // The source document is blue by now, so red shows that the copy still draws its own.
  EXPECT_EQ(Render(copy, {10, 10}, QRectF(0, 0, 10, 10)).pixel(5, 5), qRgb(255, 0, 0));

  // A bitmap made from pixels has nothing to decode again from: its copy keeps them.
  copy.Assign(pixelsPicture);
  pixelsPicture.Clear();
  EXPECT_EQ(Normalised(copy.BitmapIfAny()->Image()), Normalised(PatternImage()));

  // Self-assignment must not clear the target before reading the source, as both are the same
  // object.
  copy.Assign(copy);
  EXPECT_EQ(copy.GraphicKind(), TPicture::Kind::Bitmap);
  copy.Assign(TPicture());
  EXPECT_EQ(copy.GraphicKind(), TPicture::Kind::None);
}

}  // namespace
}  // namespace sarvento
