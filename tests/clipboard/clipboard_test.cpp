// The clipboard object on the offscreen platform, whose clipboard lives in this process. Content "from
// another program" is put there through QClipboard directly, as another program's toolkit would.
#include "clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringEncoder>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clipboard/clipboard_backends.h"
#include "clipboard/picture.h"
#include "clipboard/sample_pictures.h"
#include "countingmimedata.h"

namespace sarvento {
namespace {

using test::Encode;
using test::FilledSvg;
using test::Normalised;
using test::PatternImage;
using test::PatternPng;

using testing::CountingMimeData;

class ClipboardTest : public ::testing::Test {
 protected:
  void TearDown() override { system()->clear(QClipboard::Clipboard); }

  static QClipboard* system() { return QGuiApplication::clipboard(); }

  // Puts data on the clipboard as another program would.
  static void Offer(const std::function<void(QMimeData&)>& fill) {
    auto* data = new QMimeData;
    fill(*data);
    system()->setMimeData(data, QClipboard::Clipboard);
  }

  static const QMimeData& Offered() { return *system()->mimeData(QClipboard::Clipboard); }
};

TEST_F(ClipboardTest, TextRoundTripsWholeAsUtf8NulBytesIncluded) {
  using namespace std::string_literals;
  const struct {
    std::string written;
    std::string read;
  } cases[] = {
      {"hello", "hello"},
      {"Grüße, 1 € — 日本", "Grüße, 1 € — 日本"},
      {"two\nlines\r\n", "two\nlines\r\n"},
      {"abc\0def"s, "abc\0def"s},
      {"\0def"s, "\0def"s},
      {"NUL[\0]SOH[\x01]ESC[\x1b]end\0"s, "NUL[\0]SOH[\x01]ESC[\x1b]end\0"s},
      {"", ""},
      {"invalid \xff\xfe UTF-8 \xc3", "invalid \xff\xfe UTF-8 \xc3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    Clipboard().SetAsText(c.written);
    EXPECT_EQ(Clipboard().AsText(), c.read);
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  }
  // Other programs read the same text.
  Clipboard().SetAsText("Grüße");
  EXPECT_EQ(system()->text(), QString::fromUtf8("Grüße"));
}

TEST_F(ClipboardTest, TextFromOtherProgramsInEachForm) {
  using namespace std::string_literals;
  QStringEncoder utf16(QStringEncoder::Utf16LE);
  const QByteArray utf16Bytes = utf16.encode(QString::fromUtf8("Grüße"));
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
         d.setText("other");
         d.setData("text/plain;charset=utf-8", "raw \xff");
       },
       "raw \xff"},
      {"UTF-16 charset", [&](QMimeData& d) { d.setData("text/plain;charset=utf-16le", utf16Bytes); },
       "Grüße"},
      {"NUL inside", [](QMimeData& d) { d.setData("text/plain", QByteArray("before\0after", 12)); },
       std::string("before\0after", 12)},
      {"text that starts with NUL", [](QMimeData& d) { d.setData("text/plain", QByteArray("\0x", 2)); },
       std::string("\0x", 2)},
      {"no text", [](QMimeData& d) { d.setData("image/png", PatternPng()); }, ""},
      {"nothing", [](QMimeData&) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(c.fill);
    EXPECT_EQ(Clipboard().AsText(), c.expected);
  }
}

TEST_F(ClipboardTest, HasFormatAnswersFromTheChangesSnapshotWithoutTakingDataAgain) {
  const QByteArray png = PatternPng();
  const QByteArray bmp = Encode(PatternImage(), "bmp");
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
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
         d.setData("image/svg+xml", FilledSvg());
         d.setData("application/x-qt-image", QByteArray());
       },
       false, false, true},
      {"other types only",
       [](QMimeData& d) {
         d.setData("text/html", "<b>x</b>");
         d.setData("image/x-unknown", "x");
         d.setData("image/svg+xml-compressed", "x");
       },
       false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* data = new CountingMimeData;
    c.fill(*data);
    system()->setMimeData(data, QClipboard::Clipboard);
    // The change's content was read before it was announced; the questions after it take nothing.
    data->retrievals = 0;
    EXPECT_EQ(Clipboard().HasFormat(CF_TEXT), c.text);
    EXPECT_EQ(Clipboard().HasFormat(CF_BITMAP), c.bitmap);
    EXPECT_EQ(Clipboard().HasFormat(CF_METAFILEPICT), c.metafile);
    EXPECT_EQ(Clipboard().HasFormat(CF_ENHMETAFILE), c.metafile);
    EXPECT_EQ(data->retrievals, 0);
  }
}

TEST_F(ClipboardTest, ChangedIsSignalledOncePerChange) {
  TBitmap bitmap;
  bitmap.LoadFromData(PatternPng(), "image/png");
  TMetafile metafile;
  metafile.LoadFromData(FilledSvg());
  const std::function<void()> changes[] = {
      [] { Clipboard().SetAsText("text"); },
      [&] { Clipboard().Assign(bitmap); },
      [&] { Clipboard().Assign(metafile); },
      [] { system()->setText("another program"); },
  };
  for (const auto& change : changes) {
    QSignalSpy spy(&Clipboard(), &TClipboard::Changed);
    change();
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
    EXPECT_EQ(Normalised(bitmap.Image()), Normalised(PatternImage()));
    if (!c.encoded.isEmpty()) {
      EXPECT_EQ(bitmap.Encoded(), c.encoded);
    }
  }
}

TEST_F(ClipboardTest, PictureThatCannotBeHadFailsTheLoadAndKeepsTheOldOne) {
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
    TBitmap bitmap;
    bitmap.LoadFromData(PatternPng(), "image/png");
    TMetafile metafile;
    metafile.LoadFromData(FilledSvg());
    Offer(c.fill);
    EXPECT_THROW(bitmap.Assign(Clipboard()), EInvalidGraphic);
    EXPECT_THROW(metafile.Assign(Clipboard()), EInvalidGraphic);
    EXPECT_EQ(bitmap.Encoded(), PatternPng());
    EXPECT_EQ(metafile.Data(), FilledSvg());
  }
}

TEST_F(ClipboardTest, MetafileIsLoadedFromSvg) {
  const QByteArray svg = FilledSvg("#0000ff", "16");
  Offer([&](QMimeData& d) {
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
  TBitmap fromPng;
  fromPng.LoadFromData(png, "image/png");
  TBitmap fromBmp;
  fromBmp.LoadFromData(bmp, "image/bmp");
  TBitmap fromPixels;
  fromPixels.SetImage(PatternImage());

  for (const TBitmap* bitmap : {&fromPng, &fromBmp, &fromPixels}) {
    SCOPED_TRACE(bitmap->MimeType().toStdString());
    Clipboard().SetAsText("replaced");
    Clipboard().Assign(*bitmap);

    const QMimeData& offered = Offered();
    ASSERT_TRUE(offered.hasFormat("image/png"));
    EXPECT_FALSE(offered.hasText());
    TBitmap decoded;
    decoded.LoadFromData(offered.data("image/png"), "image/png");
    EXPECT_EQ(Normalised(decoded.Image()), Normalised(PatternImage()));
    EXPECT_EQ(Normalised(system()->image()), Normalised(PatternImage()));

    EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));
    EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_FALSE(Clipboard().HasFormat(CF_METAFILEPICT));
  }
  // A PNG goes back as the very bytes it came as; another encoding keeps its own bytes beside.
  Clipboard().Assign(fromPng);
  EXPECT_EQ(Offered().data("image/png"), png);
  Clipboard().Assign(fromBmp);
  EXPECT_EQ(Offered().data("image/bmp"), bmp);
}

TEST_F(ClipboardTest, MetafileWrittenBackIsOfferedAsSvgOnly) {
  TMetafile metafile;
  metafile.LoadFromData(FilledSvg());
  Clipboard().SetAsText("replaced");
  Clipboard().Assign(metafile);
  EXPECT_EQ(Offered().formats(), QStringList{"image/svg+xml"});
  EXPECT_EQ(Offered().data("image/svg+xml"), FilledSvg());
  EXPECT_TRUE(Clipboard().HasFormat(CF_METAFILEPICT));
  EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
}

TEST_F(ClipboardTest, EachChangeIsReadOnceAndEveryReadSeesThatSnapshot) {
  auto* data = new CountingMimeData;
  data->setData("text/plain", "first");
  data->setData("image/png", PatternPng());
  QSignalSpy spy(&Clipboard(), &TClipboard::Changed);
  system()->setMimeData(data, QClipboard::Clipboard);
  ASSERT_EQ(spy.count(), 1);
  const int read = data->retrievals;
  EXPECT_GT(read, 0);
  // The owner's data moves on without a change being reported: the change's snapshot stays.
  data->setData("text/plain", "second");
  EXPECT_EQ(Clipboard().AsText(), "first");
  EXPECT_EQ(Clipboard().PrefixedText("> "), "> first");
  TBitmap bitmap;
  bitmap.Assign(Clipboard());
  EXPECT_EQ(bitmap.Encoded(), PatternPng());
  EXPECT_EQ(data->retrievals, read);
}

TEST_F(ClipboardTest, TypesThatGiveNothingCountAsNotOffered) {
  const QByteArray bmp = Encode(PatternImage(), "bmp");
  const struct {
    const char* name;
    std::function<void(QMimeData&)> fill;
    bool text, bitmap;
    QStringList formats;
  } cases[] = {
      {"charset without a value",
       [](QMimeData& d) { d.setData("text/plain;charset", "x"); },
       false,
       false,
       {}},
      {"unknown charset",
       [](QMimeData& d) { d.setData("text/plain;charset=no-such", "x"); },
       false,
       false,
       {}},
      {"empty text", [](QMimeData& d) { d.setData("text/plain", QByteArray()); }, false, false, {}},
      {"empty text beside a good charset",
       [](QMimeData& d) {
         d.setData("text/plain;charset=utf-8", QByteArray());
         d.setData("text/plain;charset=iso-8859-1", "caf\xe9");
       },
       true, false, QStringList{"text/plain;charset=utf-8", "text/plain;charset=iso-8859-1"}},
      {"empty PNG beside text",
       [](QMimeData& d) {
         d.setData("image/png", QByteArray());
         d.setData("text/plain", "x");
       },
       true, false, QStringList{"text/plain"}},
      {"empty PNG beside a BMP",
       [&](QMimeData& d) {
         d.setData("image/png", QByteArray());
         d.setData("image/bmp", bmp);
       },
       false, true, QStringList{"image/bmp"}},
      {"empty SVG", [](QMimeData& d) { d.setData("image/svg+xml", QByteArray()); }, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(c.fill);
    EXPECT_EQ(Clipboard().HasFormat(CF_TEXT), c.text);
    EXPECT_EQ(Clipboard().HasFormat(CF_BITMAP), c.bitmap);
    EXPECT_FALSE(Clipboard().HasFormat(CF_METAFILEPICT));
    EXPECT_EQ(Clipboard().Formats(), c.formats);
  }
  // The text of the charset that did decode.
  Offer(cases[3].fill);
  EXPECT_EQ(Clipboard().AsText(), "caf\xc3\xa9");
}

TEST_F(ClipboardTest, PasswordManagersSecretHintMarksTheChange) {
  const struct {
    const char* name;
    QByteArray hint;  // null: none offered
    bool secret;
  } cases[] = {
      {"secret", "secret", true},         {"secret with a line end", "secret\n", true},
      {"another value", "public", false}, {"empty", QByteArray(""), false},
      {"no hint", QByteArray(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer([&](QMimeData& d) {
      d.setText("hunter2");
      if (!c.hint.isNull()) {
        d.setData("x-kde-passwordManagerHint", c.hint);
      }
    });
    EXPECT_EQ(Clipboard().IsSecret(), c.secret);
    EXPECT_EQ(Clipboard().AsText(), "hunter2");  // for the mask's length; the app keeps none of it
    // The next plain change is no secret, and neither is the program's own write.
    Offer([](QMimeData& d) { d.setText("plain"); });
    EXPECT_FALSE(Clipboard().IsSecret());
  }
  Offer([](QMimeData& d) {
    d.setText("hunter2");
    d.setData("x-kde-passwordManagerHint", "secret");
  });
  Clipboard().SetAsText("recalled");
  EXPECT_FALSE(Clipboard().IsSecret());
}

TEST_F(ClipboardTest, OwnWriteIsAnnouncedOnceWithWhatWasWritten) {
  const QByteArray bmp = Encode(PatternImage(), "bmp");
  TBitmap fromBmp;
  fromBmp.LoadFromData(bmp, "image/bmp");
  QSignalSpy spy(&Clipboard(), &TClipboard::Changed);
  Clipboard().Assign(fromBmp);
  EXPECT_EQ(spy.count(), 1);
  // A recall of this change writes the very bytes again, not a conversion of them.
  TBitmap recalled;
  recalled.Assign(Clipboard());
  EXPECT_EQ(recalled.Encoded(), bmp);
  EXPECT_EQ(recalled.MimeType(), "image/bmp");
  Clipboard().SetAsText(std::string("abc\0def", 7));
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(Clipboard().AsText(), std::string("abc\0def", 7));
}

// Qt's clipboard where its reports repeat (Wayland without data-control: the compositor offers the
// selection again at every keyboard focus, and offers the program's own back to it): only a report
// with other content is a change. Where each report is a change (X11), the same text copied twice is
// two copies.
TEST_F(ClipboardTest, RepeatedReportsOfTheSameSelectionAreNoChange) {
  for (const QtSelectionReports reports : {QtSelectionReports::kRepeated, QtSelectionReports::kEachAChange}) {
    SCOPED_TRACE(reports == QtSelectionReports::kRepeated ? "repeated" : "each a change");
    const bool repeated = reports == QtSelectionReports::kRepeated;
    QObject owner;
    system()->setText("before the start");
    TSnapshotClipboard* clipboard = NewQtClipboard(system(), reports, &owner);
    QSignalSpy spy(clipboard, &TClipboard::Changed);
    const auto expectChanges = [&](int count, const std::string& text) {
      EXPECT_EQ(spy.count(), count);
      EXPECT_EQ(clipboard->AsText(), text);
      spy.clear();
    };

    // The content held at the start, offered again when the window is first activated.
    emit system()->dataChanged();
    expectChanges(repeated ? 0 : 1, "before the start");
    // A copy made while the window was inactive shows when the selection comes with the focus.
    system()->setText("copied");
    expectChanges(1, "copied");
    // Three focus round trips.
    for (int i = 0; i < 3; ++i) {
      emit system()->dataChanged();
    }
    expectChanges(repeated ? 0 : 3, "copied");
    // The same text offered anew: on Wayland nothing tells it from the same selection again.
    system()->setText("copied");
    expectChanges(repeated ? 0 : 1, "copied");

    // The program's own write, also of what the clipboard holds, is announced once; the compositor
    // offering it back is no further change.
    clipboard->SetAsText("copied");
    expectChanges(1, "copied");
    clipboard->SetAsText("recalled");
    expectChanges(1, "recalled");
    emit system()->dataChanged();
    expectChanges(repeated ? 0 : 1, "recalled");
    // A picture of its own, whose offer Qt reads back in other types than were written.
    TBitmap bitmap;
    bitmap.LoadFromData(Encode(PatternImage(), "bmp"), "image/bmp");
    clipboard->Assign(bitmap);
    EXPECT_EQ(spy.count(), 1);
    spy.clear();
    emit system()->dataChanged();
    EXPECT_EQ(spy.count(), repeated ? 0 : 1);
    spy.clear();

    // Another program's copy after it. On Wayland, Qt first reports the end of the program's own
    // selection, with the offer from before it; the new selection comes with the next report.
    system()->setText("theirs");
    if (repeated) {
      expectChanges(0, "");
      emit system()->dataChanged();
    }
    expectChanges(1, "theirs");
  }
}

// The order in which an offer's types are read, and what the snapshot keeps of them.
TEST(SnapshotBuilderTest, ReadsTheHintTheBestTextAndPictureInTurn) {
  using Reads = std::vector<std::pair<QString, QByteArray>>;  // type asked for, bytes it gives
  const struct {
    const char* name;
    QStringList offered;
    Reads reads;
    QStringList formats;
    QByteArray text;
    bool secret;
  } cases[] = {
      {"UTF-8 target first",
       {"STRING", "UTF8_STRING", "text/plain;charset=utf-8", "TEXT"},
       {{"text/plain;charset=utf-8", "\xc3\xa9"}},
       {"STRING", "UTF8_STRING", "text/plain;charset=utf-8", "TEXT"},
       "\xc3\xa9",
       false},
      {"STRING as Latin-1 when UTF8_STRING fails",
       {"UTF8_STRING", "STRING"},
       {{"UTF8_STRING", ""}, {"STRING", "caf\xe9"}},
       {"UTF8_STRING", "STRING"},
       "caf\xc3\xa9",
       false},
      {"no text from any", {"UTF8_STRING", "text/plain;charset"}, {{"UTF8_STRING", ""}}, {}, "", false},
      {"hint, text, PNG before BMP, SVG",
       {"image/bmp", "image/svg+xml", "UTF8_STRING", "image/png", "x-kde-passwordManagerHint", "text/html"},
       {{"x-kde-passwordManagerHint", "secret"},
        {"UTF8_STRING", "pw"},
        {"image/png", ""},
        {"image/bmp", "BM"},
        {"image/svg+xml", "<svg/>"}},
       {"image/bmp", "image/svg+xml", "UTF8_STRING", "x-kde-passwordManagerHint", "text/html"},
       "pw",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSnapshotBuilder builder(c.offered);
    for (const auto& [type, bytes] : c.reads) {
      ASSERT_EQ(builder.Next(), type);
      builder.Take(bytes);
    }
    EXPECT_EQ(builder.Next(), std::nullopt);
    const TClipboardSnapshot snapshot = builder.Finish();
    EXPECT_EQ(snapshot.formats, c.formats);
    EXPECT_EQ(snapshot.text, c.text);
    EXPECT_EQ(snapshot.secret, c.secret);
  }
}

TEST(SnapshotBuilderTest, WhatWasNotReadWhenGivenUpOnCountsAsNotOffered) {
  TSnapshotBuilder builder({"UTF8_STRING", "image/png", "text/html"});
  ASSERT_EQ(builder.Next(), "UTF8_STRING");
  builder.Take("text");
  ASSERT_EQ(builder.Next(), "image/png");  // the owner stops answering here
  const TClipboardSnapshot snapshot = builder.Finish();
  EXPECT_EQ(snapshot.formats, (QStringList{"UTF8_STRING", "text/html"}));
  EXPECT_EQ(snapshot.text, "text");
  EXPECT_TRUE(snapshot.data.isEmpty());
}

// Content past the read limit: nothing of it is kept, no other type of its kind is asked for, and the
// snapshot says which kind it was.
TEST(SnapshotBuilderTest, ContentPastTheLimitIsNotKeptAndEndsItsKind) {
  const struct {
    const char* name;
    QStringList offered;
    std::vector<QString> tooLarge;  // the types that pass the limit, in the order asked
    std::vector<QString> asked;     // every type asked for, in order
    QStringList formats;
    std::size_t textTooLarge;
    std::size_t pictureTooLarge;
  } cases[] = {
      {"text",
       {"UTF8_STRING", "STRING", "image/png"},
       {"UTF8_STRING"},
       {"UTF8_STRING", "image/png"},
       {"image/png"},
       7,
       0},
      {"raster, and no SVG asked for after it",
       {"image/png", "image/bmp", "image/svg+xml", "UTF8_STRING"},
       {"image/png"},
       {"UTF8_STRING", "image/png"},
       {"UTF8_STRING"},
       0,
       7},
      {"hint too large is no hint",
       {"x-kde-passwordManagerHint", "UTF8_STRING"},
       {"x-kde-passwordManagerHint"},
       {"x-kde-passwordManagerHint", "UTF8_STRING"},
       {"UTF8_STRING"},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSnapshotBuilder builder(c.offered);
    std::vector<QString> asked;
    while (const std::optional<QString> next = builder.Next()) {
      asked.push_back(*next);
      if (std::find(c.tooLarge.begin(), c.tooLarge.end(), *next) != c.tooLarge.end()) {
        builder.TakeTooLarge(7);
      } else {
        builder.Take(next->startsWith(QLatin1String("image/")) ? QByteArray("BM") : QByteArray("x"));
      }
    }
    EXPECT_EQ(asked, c.asked);
    const TClipboardSnapshot snapshot = builder.Finish();
    EXPECT_EQ(snapshot.formats, c.formats);
    EXPECT_EQ(snapshot.textTooLarge, c.textTooLarge);
    EXPECT_EQ(snapshot.pictureTooLarge, c.pictureTooLarge);
    EXPECT_FALSE(snapshot.secret);
  }
}

// Text that a charset makes larger than the limit as UTF-8 is past the limit too.
TEST(SnapshotBuilderTest, TextPastTheLimitOnceMadeUtf8) {
  const std::size_t limit = ClipboardLimit();
  SetClipboardLimit(5);
  TSnapshotBuilder builder({"STRING"});
  builder.Take("\xe9\xe9\xe9");  // Latin-1: six bytes as UTF-8
  const TClipboardSnapshot snapshot = builder.Finish();
  SetClipboardLimit(limit);
  EXPECT_TRUE(snapshot.text.isEmpty());
  EXPECT_EQ(snapshot.textTooLarge, 5u);
}

// On Qt's clipboard, which hands each type over whole: past the limit the content is let go, the
// change is announced with the note, and the next change is read as usual.
TEST_F(ClipboardTest, QtClipboardLetsContentPastTheLimitGoAndSaysSo) {
  const std::size_t limit = ClipboardLimit();
  SetClipboardLimit(16);
  TSnapshotClipboard* clipboard = NewQtClipboard(system(), QtSelectionReports::kEachAChange, nullptr);
  const auto offerText = [](const QByteArray& text) {
    Offer([&text](QMimeData& data) { data.setData(QStringLiteral("text/plain"), text); });
  };
  offerText(QByteArray(17, 'x'));
  EXPECT_FALSE(clipboard->HasFormat(CF_TEXT));
  EXPECT_EQ(clipboard->AsText(), "");
  EXPECT_EQ(clipboard->TooLargeNote(TTooLarge::kText), "Clipboard text larger than 16 bytes: not shown");
  EXPECT_EQ(clipboard->TooLargeNote(TTooLarge::kPicture), "");
  offerText(QByteArray(16, 'y'));
  EXPECT_EQ(clipboard->AsText(), std::string(16, 'y'));
  EXPECT_EQ(clipboard->TooLargeNote(TTooLarge::kText), "");
  Offer([](QMimeData& data) { data.setData(QStringLiteral("image/png"), QByteArray(17, 'p')); });
  EXPECT_FALSE(clipboard->HasFormat(CF_BITMAP));
  EXPECT_EQ(clipboard->TooLargeNote(TTooLarge::kPicture),
            "Clipboard picture larger than 16 bytes: not shown");
  delete clipboard;
  SetClipboardLimit(limit);
}

}  // namespace
}  // namespace sarvento

namespace sarvento {
namespace {

// A clipboard whose changes a test makes: each text is taken in the way the X11 and Wayland readers
// take it, into a block with room in front.
class ReadClipboard final : public TSnapshotClipboard {
 public:
  void Change(std::string_view text) {
    TBoundedBuffer<QByteArray> buffer(ClipboardLimit(), kTextFrontRoom);
    buffer.Append(text.data(), text.size());
    TSnapshotBuilder builder({QStringLiteral("UTF8_STRING")});
    builder.Take(buffer.Take());
    Announce(builder.Finish());
  }

 protected:
  void Write(QMimeData* data, TClipboardSnapshot) override { delete data; }
};

// The capture's entry is the block the text was read into, its prefix in the room in front: no copy
// of the text. Once that room holds a prefix, an entry with another prefix is a copy of its own, and
// the first entry stays as it was.
TEST(CapturedTextTest, EntryIsTheReadBlockWithThePrefixInFront) {
  ReadClipboard clipboard;
  const std::string text(200000, 't');
  clipboard.Change(text);
  const TSharedText first = clipboard.CapturedText("[1] ");
  EXPECT_EQ(first.View(), "[1] " + text);
  const TSharedText same = clipboard.CapturedText("[1] ");
  EXPECT_EQ(same.data(), first.data());
  const TSharedText other = clipboard.CapturedText("[22] ");
  EXPECT_NE(other.data() + 5, first.data() + 4);
  EXPECT_EQ(other.View(), "[22] " + text);
  EXPECT_EQ(first.View(), "[1] " + text);
  EXPECT_EQ(clipboard.AsText(), text);

  // A prefix longer than the room: a copy, and right.
  clipboard.Change("short");
  const std::string longPrefix(kTextFrontRoom + 1, '[');
  EXPECT_EQ(clipboard.CapturedText(longPrefix).View(), longPrefix + "short");
  // The next change's block is a new one: the entry before keeps its bytes.
  clipboard.Change("next");
  EXPECT_EQ(clipboard.CapturedText("[3] ").View(), "[3] next");
  EXPECT_EQ(first.View(), "[1] " + text);
}

}  // namespace
}  // namespace sarvento
