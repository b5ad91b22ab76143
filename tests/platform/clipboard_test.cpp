// The clipboard object on the offscreen platform, whose clipboard lives in this process. Content "from
// another program" is put there through QClipboard directly, as another program's toolkit would.
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringEncoder>
#include <functional>
#include <string>

#include "platform/picture.h"
#include "platform/sample_pictures.h"

namespace sarvento {
namespace {

using test::Encode;
using test::FilledSvg;
using test::Normalised;
using test::PatternImage;
using test::PatternPng;

// Mime data that counts how often a reader took data out of it.
class CountingMimeData : public QMimeData {
 public:
  // Mutable because the counting happens in a const override.
  mutable int retrievals = 0;

 protected:
  // QMimeData fetches content for data(), text() and imageData() through here, while hasFormat()
  // and formats() do without it. So the count tells a look at the types from a fetch of the data.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    ++retrievals;
    return QMimeData::retrieveData(mimeType, type);
  }
};

class ClipboardTest : public ::testing::Test {
 protected:
  // The clipboard belongs to the process, not to the fixture, so what one test leaves there would
  // be seen by the next.
  void TearDown() override { system()->clear(QClipboard::Clipboard); }

  static QClipboard* system() { return QGuiApplication::clipboard(); }

  // Puts data on the clipboard as another program would.
  static void Offer(const std::function<void(QMimeData&)>& fill) {
    // Must come from the heap and is not deleted here: setMimeData() takes ownership.
    auto* data = new QMimeData;
    fill(*data);
    system()->setMimeData(data, QClipboard::Clipboard);
  }

  // The clipboard owns the object, so the reference is good only until the content is next
  // replaced; fetch it again after each write.
  static const QMimeData& Offered() { return *system()->mimeData(QClipboard::Clipboard); }
};

TEST_F(ClipboardTest, TextRoundTripsAsUtf8UpToTheFirstNul) {
  using namespace std::string_literals;
  // The s suffix keeps the characters after a NUL: "abc\0def"s is 7 bytes long, where the plain
  // literal would end at "abc" and test nothing. The last case holds bytes that are not UTF-8 and
  // must come back unchanged, not as replacement characters.
  const struct {
    std::string written;
    std::string read;
  } cases[] = {
      {"hello", "hello"},
      {"Grüße, 1 € — 日本", "Grüße, 1 € — 日本"},
      {"two\nlines\r\n", "two\nlines\r\n"},
      {"abc\0def"s, "abc"},
      {"\0def"s, ""},
      {"", ""},
      {"invalid \xff\xfe UTF-8 \xc3", "invalid \xff\xfe UTF-8 \xc3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    Clipboard().SetAsText(c.written);
    EXPECT_EQ(Clipboard().AsText(), c.read);
    // Holds for the empty results too: text of length zero still counts as text on offer.
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  }
  // Other programs read the same text.
  Clipboard().SetAsText("Grüße");
  EXPECT_EQ(system()->text(), QString::fromUtf8("Grüße"));
}

TEST_F(ClipboardTest, TextFromOtherProgramsInEachForm) {
  using namespace std::string_literals;
  // Writes no byte order mark unless asked to, so the five letters become ten bytes and the reader
  // has only the charset in the type to go by.
  QStringEncoder utf16(QStringEncoder::Utf16LE);
  const QByteArray utf16Bytes = utf16.encode(QString::fromUtf8("Grüße"));
  // Covers text as a string, as raw bytes and under a charset. Bytes that are invalid UTF-8 are
  // expected back as they are, while UTF-16 is converted. The NUL case passes its length, 6 + 1 +
  // 5 = 12, because a QByteArray made from the bare literal would stop at the NUL. Without any
  // text the result is an empty string, not an error.
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
    std::string expected;
  } cases[] = {
      {"a string", [](QMimeData& d) { d.setText(QString::fromUtf8("Grüße € ✓")); }, "Grüße € ✓"},
      {"raw text/plain", [](QMimeData& d) { d.setData("text/plain", "raw \xff bytes"); }, "raw \xff bytes"},
      {"UTF-8 charset, spelled freely",
       [](QMimeData& d) { d.setData("text/plain; charset=UTF-8", "caf\xc3\xa9 \xfe"); }, "caf\xc3\xa9 \xfe"},
      {"UTF-8 charset beside plain text",
       [](QMimeData& d) {
         // This sets text/plain. The two types carry different text so that the result shows which
         // was read: the one that names its charset wins.
         d.setText("other");
         d.setData("text/plain;charset=utf-8", "raw \xff");
       },
       "raw \xff"},
      {"UTF-16 charset", [&](QMimeData& d) { d.setData("text/plain;charset=utf-16le", utf16Bytes); },
       "Grüße"},
      {"NUL inside", [](QMimeData& d) { d.setData("text/plain", QByteArray("before\0after", 12)); },
       "before"},
      {"no text", [](QMimeData& d) { d.setData("image/png", PatternPng()); }, ""},
      {"nothing", [](QMimeData&) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(c.fill);
    EXPECT_EQ(Clipboard().AsText(), c.expected);
  }
}

TEST_F(ClipboardTest, HasFormatTellsWhatIsOfferedWithoutTakingData) {
  const QByteArray png = PatternPng();
  const QByteArray bmp = Encode(PatternImage(), "bmp");
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
    // The expected answers; metafile stands for both metafile formats.
    bool text, bitmap, metafile;
  } cases[] = {
      {"empty", [](QMimeData&) {}, false, false, false},
      {"text", [](QMimeData& d) { d.setText("x"); }, true, false, false},
      {"text with a charset", [](QMimeData& d) { d.setData("text/plain;charset=utf-8", "x"); }, true, false,
       false},
      {"PNG", [&](QMimeData& d) { d.setData("image/png", png); }, false, true, false},
      {"BMP", [&](QMimeData& d) { d.setData("image/bmp", bmp); }, false, true, false},
      {"Qt image", [](QMimeData& d) { d.setImageData(PatternImage()); }, false, true, false},
      {"SVG", [](QMimeData& d) { d.setData("image/svg+xml", FilledSvg()); }, false, false, true},
      {"text and PNG",
       [&](QMimeData& d) {
         d.setText("x");
         d.setData("image/png", png);
       },
       true, true, false},
      {"PNG and SVG",
       [&](QMimeData& d) {
         d.setData("image/png", png);
         d.setData("image/svg+xml", FilledSvg());
       },
       false, true, true},
      // X11's clipboard adds Qt's image type to any picture type it can read, SVG included.
      {"SVG with Qt's image type",
       [](QMimeData& d) {
         // Qt's image type alone would mean a bitmap, but beside SVG with no other picture type it
         // must not: only the metafile is reported.
         d.setData("image/svg+xml", FilledSvg());
         d.setData("application/x-qt-image", QByteArray());
       },
       false, false, true},
      {"other types only",
       [](QMimeData& d) {
         d.setData("text/html", "<b>x</b>");
         d.setData("image/x-unknown", "x");
         // A near miss: it begins with the SVG type, so matching by prefix would wrongly report a
         // metafile.
         d.setData("image/svg+xml-compressed", "x");
       },
       false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clipboard takes ownership, but the pointer stays valid through this pass, as the object
    // is replaced only by the next pass or by TearDown. That lets the count be read at the end.
    auto* data = new CountingMimeData;
    c.fill(*data);
    system()->setMimeData(data, QClipboard::Clipboard);
    EXPECT_EQ(Clipboard().HasFormat(CF_TEXT), c.text);
    EXPECT_EQ(Clipboard().HasFormat(CF_BITMAP), c.bitmap);
    EXPECT_EQ(Clipboard().HasFormat(CF_METAFILEPICT), c.metafile);
    EXPECT_EQ(Clipboard().HasFormat(CF_ENHMETAFILE), c.metafile);
    // Checked after all four queries: a program may have to produce its data on request, so asking
    // for the format must not fetch it.
    EXPECT_EQ(data->retrievals, 0);
  }
}

TEST_F(ClipboardTest, ChangedIsSignalledOncePerChange) {
  TBitmap bitmap;
  bitmap.LoadFromData(PatternPng(), "image/png");
  TMetafile metafile;
  metafile.LoadFromData(FilledSvg());
  // Three writes through the program's own clipboard object and one past it, through QClipboard,
  // which must be noticed just the same.
  const std::function<void()> changes[] = {
      [] { Clipboard().SetAsText("text"); },
      [&] { Clipboard().Assign(bitmap); },
      [&] { Clipboard().Assign(metafile); },
      [] { system()->setText("another program"); },
  };
  for (const auto& change : changes) {
    // A new spy for each change starts again from zero.
    QSignalSpy spy(&Clipboard(), &TClipboard::Changed);
    change();
    // No event loop runs in between, so the signal has to come during the change itself. A count
    // of 2 would mean that one write was announced twice.
    EXPECT_EQ(spy.count(), 1);
  }
  // Reading is no change.
  QSignalSpy spy(&Clipboard(), &TClipboard::Changed);
  Clipboard().AsText();
  Clipboard().HasFormat(CF_BITMAP);
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(ClipboardTest, BitmapIsLoadedFromTheBestOfferedType) {
  const QByteArray png = PatternPng();
  const QByteArray bmp = Encode(PatternImage(), "bmp");
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
    QByteArray encoded;  // empty: any
  } cases[] = {
      {"PNG", [&](QMimeData& d) { d.setData("image/png", png); }, png},
      {"BMP, then PNG",
       [&](QMimeData& d) {
         // BMP is put in first, so taking the first picture type offered would fail this case: PNG
         // is preferred whatever the order.
         d.setData("image/bmp", bmp);
         d.setData("image/png", png);
       },
       png},
      {"BMP", [&](QMimeData& d) { d.setData("image/bmp", bmp); }, bmp},
      {"Qt image", [](QMimeData& d) { d.setImageData(PatternImage()); }, QByteArray()},
      {"text and PNG",
       [&](QMimeData& d) {
         d.setText("x");
         d.setData("image/png", png);
       },
       png},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(c.fill);
    TBitmap bitmap;
    bitmap.Assign(Clipboard());
    // Both sides are normalised so that the pixels are compared, not the storage format each
    // decoder happens to choose.
    EXPECT_EQ(Normalised(bitmap.Image()), Normalised(PatternImage()));
    // The Qt image case offers an image object with no encoded bytes to compare with, so only its
    // pixels are checked.
    if (!c.encoded.isEmpty()) {
      // PNG and BMP decode to the same pixels, so only the bytes kept show which of the two was
      // loaded.
      EXPECT_EQ(bitmap.Encoded(), c.encoded);
    }
  }
}

TEST_F(ClipboardTest, PictureThatCannotBeHadFailsTheLoadAndKeepsTheOldOne) {
  // Half of a valid file: its beginning still looks like a PNG, so the failure appears only when
  // the data is decoded.
  QByteArray truncated = Encode(PatternImage(300, 200), "png");
  truncated.truncate(truncated.size() / 2);
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
  } cases[] = {
      {"nothing", [](QMimeData&) {}},
      {"text only", [](QMimeData& d) { d.setText("x"); }},
      {"truncated PNG", [&](QMimeData& d) { d.setData("image/png", truncated); }},
      {"announced but empty", [](QMimeData& d) { d.setData("image/png", QByteArray()); }},
      {"broken SVG",
       [](QMimeData& d) { d.setData("image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g>"); }},
      {"SVG announced but empty", [](QMimeData& d) { d.setData("image/svg+xml", QByteArray()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both pictures are filled before the failing load, so that a load which clears its target
    // first would be caught.
    TBitmap bitmap;
    bitmap.LoadFromData(PatternPng(), "image/png");
    TMetafile metafile;
    metafile.LoadFromData(FilledSvg());
    Offer(c.fill);
    // Each case must fail for both kinds: a broken PNG is no metafile either, and a broken SVG is
    // no bitmap.
    EXPECT_THROW(bitmap.Assign(Clipboard()), EInvalidGraphic);
    EXPECT_THROW(metafile.Assign(Clipboard()), EInvalidGraphic);
    // The exception alone is not enough: the old content must survive it byte for byte.
    EXPECT_EQ(bitmap.Encoded(), PatternPng());
    EXPECT_EQ(metafile.Data(), FilledSvg());
  }
}

TEST_F(ClipboardTest, MetafileIsLoadedFromSvg) {
  // The size passed in, 16, comes back below as 16 by 16, which shows that the SVG was parsed and
  // not just stored.
  const QByteArray svg = FilledSvg("#0000ff", "16");
  Offer([&](QMimeData& d) {
    // Text beside the SVG must not get in the way of loading it.
    d.setText("a caption");
    d.setData("image/svg+xml", svg);
  });
  TMetafile metafile;
  metafile.Assign(Clipboard());
  EXPECT_EQ(metafile.Data(), svg);
  EXPECT_EQ(metafile.Size(), QSize(16, 16));
}

TEST_F(ClipboardTest, BitmapWrittenBackIsOfferedAsPngOfTheSamePixels) {
  const QByteArray png = PatternPng();
  const QByteArray bmp = Encode(PatternImage(), "bmp");
  // Three origins: PNG bytes, BMP bytes, and bare pixels that have no encoding until one is made.
  TBitmap fromPng;
  fromPng.LoadFromData(png, "image/png");
  TBitmap fromBmp;
  fromBmp.LoadFromData(bmp, "image/bmp");
  TBitmap fromPixels;
  fromPixels.SetImage(PatternImage());

  for (const TBitmap* bitmap : {&fromPng, &fromBmp, &fromPixels}) {
    SCOPED_TRACE(bitmap->MimeType().toStdString());
    // Puts text there first, so that the checks below prove the picture replaces the old content
    // and is not added to it.
    Clipboard().SetAsText("replaced");
    Clipboard().Assign(*bitmap);

    const QMimeData& offered = Offered();
    // Stops the test here, as decoding a type that is not offered could only add misleading
    // failures.
    ASSERT_TRUE(offered.hasFormat("image/png"));
    EXPECT_FALSE(offered.hasText());
    TBitmap decoded;
    decoded.LoadFromData(offered.data("image/png"), "image/png");
    EXPECT_EQ(Normalised(decoded.Image()), Normalised(PatternImage()));
    // The same picture as a Qt program would ask for it, without naming a type.
    EXPECT_EQ(Normalised(system()->image()), Normalised(PatternImage()));

    EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));
    EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_FALSE(Clipboard().HasFormat(CF_METAFILEPICT));
  }
  // A PNG goes back as the very bytes it came as; another encoding keeps its own bytes beside.
  Clipboard().Assign(fromPng);
  // Stricter than the pixel check above, which a PNG encoded afresh would pass too.
  EXPECT_EQ(Offered().data("image/png"), png);
  Clipboard().Assign(fromBmp);
  EXPECT_EQ(Offered().data("image/bmp"), bmp);
}

TEST_F(ClipboardTest, MetafileWrittenBackIsOfferedAsSvgOnly) {
  TMetafile metafile;
  metafile.LoadFromData(FilledSvg());
  Clipboard().SetAsText("replaced");
  Clipboard().Assign(metafile);
  // Compares the whole list, so an added bitmap rendering or leftover text would fail here.
  EXPECT_EQ(Offered().formats(), QStringList{"image/svg+xml"});
  EXPECT_EQ(Offered().data("image/svg+xml"), FilledSvg());
  EXPECT_TRUE(Clipboard().HasFormat(CF_METAFILEPICT));
  EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
}

}  // namespace
}  // namespace sarvento
