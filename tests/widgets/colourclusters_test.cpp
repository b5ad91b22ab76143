// Emoji drawn from a colour bitmap font are laid out once and drawn from what was kept; a segment that
// holds them must still give exactly what Qt's own layout of its text gives: the same rows, the same x
// of every place, the same place under every x, and the same pixels, with and without a clip. Each case
// is laid out both ways and compared; nothing is expected from fixed numbers.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>
#include <string>
#include <vector>

#include "displayfont.h"
#include "repeat.h"
#include "widgets/colourclusters.h"
#include "widgets/textrows.h"

namespace sarvento {
namespace {

TLayoutStyle Style(const QFont& font, double wrapWidth) {
  TLayoutStyle style;
  style.font = font;
  style.wrapWidth = wrapWidth;
  const QFontMetricsF metrics(font);
  style.tabStop = metrics.horizontalAdvance(QLatin1Char('x')) * 8;
  style.lineHeight = QFontMetrics(font).height();
  style.ascent = QFontMetrics(font).ascent();
  return style;
}

// Qt's layout of the text as the views lay a segment out, with nothing put in place of the emoji.
void LayOutAsQt(QTextLayout& layout, const TLayoutStyle& style,
                const QList<QTextLayout::FormatRange>& formats = {}) {
  layout.setFont(style.font);
  layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(style.wrapWidth > 0 ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
  option.setTabStopDistance(style.tabStop);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  for (int row = 0;; ++row) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    line.setLineWidth(style.wrapWidth > 0 ? style.wrapWidth : 1.0e6);
    line.setPosition(QPointF(0, row * style.lineHeight + style.ascent - line.ascent()));
  }
  layout.endLayout();
}

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// How many pixels differ.
int Differing(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
  }
  return differing;
}

bool HaveColourEmoji(const QFont& font) {
  return !ColourClusters(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), font)
              .empty();  // a thumb, toned
}

// Qt's layout of the text with each colour cluster in a text item of its own (a format that changes
// nothing drawn): in a right-to-left item drawn in several fonts, Qt's own cursor places depend on
// where its items end, so that is the layout whose places the stand-ins must give.
void LayOutAsQtInItems(QTextLayout& layout, const TLayoutStyle& style) {
  QTextCharFormat same;
  same.setProperty(QTextFormat::UserProperty, 1);
  QList<QTextLayout::FormatRange> formats;
  for (const TColourCluster& c : ColourClusters(layout.text(), style.font)) {
    formats.append({c.position, c.length, same});
  }
  LayOutAsQt(layout, style, formats);
}

// `itemPlaces`: the places are compared with Qt's layout in items (LayOutAsQtInItems), the rest with its
// plain layout.
void ExpectSameAsQt(const std::string& text, const TLayoutStyle& style, bool itemPlaces) {
  SCOPED_TRACE("wrap width " + std::to_string(style.wrapWidth));
  const auto laid = LayOutSegment(text, style);
  QTextLayout plain(laid->drawn.text);
  LayOutAsQt(plain, style);
  QTextLayout qt(laid->drawn.text);
  if (itemPlaces) {
    LayOutAsQtInItems(qt, style);
  } else {
    LayOutAsQt(qt, style);
  }
  ASSERT_EQ(laid->Rows(), plain.lineCount());
  ASSERT_EQ(qt.lineCount(), plain.lineCount());
  for (int row = 0; row < qt.lineCount(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(qt.lineAt(row).textStart(), plain.lineAt(row).textStart());
    EXPECT_EQ(qt.lineAt(row).naturalTextWidth(), plain.lineAt(row).naturalTextWidth());
    const QTextLine line = qt.lineAt(row);
    EXPECT_EQ(laid->RowStart(row), line.textStart());
    EXPECT_EQ(laid->RowEnd(row), line.textStart() + line.textLength());
    EXPECT_EQ(laid->RowWidth(row), line.naturalTextWidth());
    for (double x = -4; x < line.naturalTextWidth() + 8; x += 0.75) {
      ASSERT_EQ(laid->XToCursor(row, x), line.xToCursor(x, QTextLine::CursorBetweenCharacters)) << "x " << x;
    }
  }
  const int size = static_cast<int>(laid->drawn.text.size());
  for (int position = 0; position <= size; ++position) {
    SCOPED_TRACE("position " + std::to_string(position));
    const QTextLine line = qt.lineForTextPosition(position);
    ASSERT_EQ(laid->RowOf(position), line.isValid() ? line.lineNumber() : -1);
    // Inside a cluster Qt's own answers are no place a cursor can be; between clusters they must agree.
    if (line.isValid() && qt.isValidCursorPosition(position)) {
      EXPECT_EQ(laid->CursorToX(line.lineNumber(), position), line.cursorToX(position));
    }
    EXPECT_EQ(laid->NextCursor(position, QTextLayout::SkipWords),
              qt.nextCursorPosition(position, QTextLayout::SkipWords));
  }
  // The pixels: the whole segment, a clip that starts and ends inside it, and a selection.
  const int width = static_cast<int>(laid->Width()) + 40;
  const int height = (laid->Rows() + 2) * style.lineHeight;
  const QPointF origin(3, style.lineHeight / 2);
  QTextCharFormat selected;
  selected.setBackground(Qt::blue);
  selected.setForeground(Qt::white);
  const std::vector<QList<QTextLayout::FormatRange>> selections = {{}, {{size / 4, size / 2, selected}}};
  const std::vector<QRectF> clips = {
      QRectF(), QRectF(0, origin.y() + style.lineHeight, width, style.lineHeight * (laid->Rows() / 2 + 0.5))};
  for (const auto& selection : selections) {
    for (const QRectF& clip : clips) {
      SCOPED_TRACE(std::string(selection.isEmpty() ? "no selection" : "a selection") +
                   (clip.isNull() ? ", no clip" : ", clipped"));
      QImage ours = Blank(width, height);
      QImage theirs = Blank(width, height);
      {
        QPainter painter(&ours);
        painter.setPen(Qt::black);
        laid->Draw(&painter, origin, selection, clip);
      }
      {
        QPainter painter(&theirs);
        painter.setPen(Qt::black);
        plain.draw(&painter, origin, selection, clip);
      }
      EXPECT_EQ(Differing(ours, theirs), 0);
    }
  }
}

struct Case {
  const char* what;
  std::string text;
  bool colour;      // whether the colour font draws some of it
  bool itemPlaces;  // right to left: places as in Qt's layout in items
};

TEST(ColourClustersTest, EmojiAreLaidOutAndDrawnAsQtDoes) {
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // with a skin tone
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string flag = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";
  const std::string grin = "\xF0\x9F\x98\x80";
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  const std::string arabic = "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
  const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87";
  const std::string hangul = "\xED\x95\x9C\xEA\xB5\xAD";
  const std::vector<Case> cases = {
      {"emoji among Latin", Repeat("ab " + thumb + " " + family + " " + flag + " cd ", 12), true, false},
      {"emoji first, then Latin", grin + family + "abc" + grin, true, false},
      {"emoji next to each other", Repeat(grin + thumb + family + flag, 20), false, false},
      {"after CJK and Hangul", Repeat(cjk + grin + hangul + " " + family + " " + flag + " ", 15), true,
       false},
      {"between Hebrew words", Repeat(hebrew + " " + thumb + " " + hebrew + flag + hebrew + " ", 10), true,
       true},
      {"between Arabic words", Repeat(arabic + grin + arabic + " " + family + " 123 ", 10), true, true},
      {"emoji first, then Hebrew", flag + " " + hebrew + " abc", true, true},
      {"scripts written left to right",
       Repeat("line " + cjk + " " + hangul + " " + thumb + " " + family + " " + flag + " e\xCC\x81 123 ", 10),
       true, false},
      {"the benchmark's mixed text",
       Repeat("line " + cjk + " " + hangul + " " + thumb + " " + family + " " + flag + " " + hebrew + " " +
                  arabic + " e\xCC\x81 123 ",
              10),
       true, true},
      {"no emoji", Repeat("abc " + cjk + " " + hebrew + " 12 ", 12), false, false},
  };

  for (const int points : {8, 12}) {
    const QFont font = DisplayFont(points);
    if (!HaveColourEmoji(font)) {
      GTEST_SKIP() << "no colour bitmap emoji font is installed (fonts-noto-color-emoji)";
    }
    const double advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(points) + " points");
      const TLayoutStyle one = Style(font, 0);
      EXPECT_EQ(ColourClusters(LayOutSegment(c.text, one)->drawn.text, font).empty(), !c.colour);
      ExpectSameAsQt(c.text, one, c.itemPlaces);
      // Widths that end rows before, on and after emoji.
      for (const double columns : {7.0, 19.5, 31.25, 60.0}) {
        ExpectSameAsQt(c.text, Style(font, columns * advance), c.itemPlaces);
      }
    }
  }
}

// Bytes that are not text, read as UTF-8, bring characters that may be emoji beside others no font
// has, which Qt draws in its stand-in for missing glyphs: a font with no tables and no family. Such
// clusters are left to Qt.
TEST(ColourClustersTest, RandomBytesReadAsTextAreLaidOut) {
  const QFont font = DisplayFont(12);
  std::uint32_t state = 12345;
  std::string bytes(std::size_t{1} << 20, '\0');
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  for (std::size_t at = 0; at + 2048 <= bytes.size(); at += 2048) {
    (void)ColourClusters(QString::fromUtf8(bytes.data() + at, 2048), font);
  }
}

}  // namespace
}  // namespace sarvento
