// Printable ASCII laid out on the font's grid must give exactly what Qt's text layout gives for the
// same text: the same rows, the same widths, the same x of every place, the same place under every x,
// and the same pixels. Each case is laid out both ways and compared; nothing is expected from fixed
// numbers, so the cases hold for whatever monospaced font the machine resolves.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextCharFormat>
#include <string>
#include <vector>

#include "displayfont.h"
#include "widgets/asciirows.h"
#include "widgets/textrows.h"

namespace sarvento {
namespace {

TLayoutStyle Style(const QFont& font, const TAsciiFont& ascii, double columns, double extra) {
  TLayoutStyle style;
  style.font = font;
  style.wrapWidth = columns > 0 ? columns * ascii.Advance() + extra : 0;
  style.tabStop = ascii.Advance() * 8;
  const QFontMetrics metrics(font);
  style.lineHeight = metrics.height();
  style.ascent = metrics.ascent();
  return style;
}

QImage Drawn(const TLaidOutSegment& segment, const TLayoutStyle& style,
             const QList<QTextLayout::FormatRange>& selections) {
  QImage image(static_cast<int>(segment.Width() + 20), segment.Rows() * style.lineHeight + 4,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  segment.Draw(&painter, QPointF(2, 2), selections, QRectF());
  return image;
}

// Compares the grid's layout of `text` with Qt's, place by place.
void ExpectSameAsQt(const std::string& text, const TLayoutStyle& style, const TAsciiFont& ascii) {
  SCOPED_TRACE("text \"" + text + "\", wrap width " + std::to_string(style.wrapWidth));
  const auto grid = LayOutSegment(text, style, &ascii);
  const auto qt = LayOutSegment(text, style, nullptr);
  ASSERT_TRUE(grid->Fast());
  ASSERT_FALSE(qt->Fast());
  ASSERT_EQ(grid->drawn.text, qt->drawn.text);
  EXPECT_EQ(grid->drawn.byteAt, qt->drawn.byteAt);
  ASSERT_EQ(grid->Rows(), qt->Rows());
  EXPECT_EQ(grid->Width(), qt->Width());
  const int size = static_cast<int>(text.size());
  for (int row = 0; row < qt->Rows(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(grid->RowStart(row), qt->RowStart(row));
    EXPECT_EQ(grid->RowEnd(row), qt->RowEnd(row));
    EXPECT_EQ(grid->RowX(row), qt->RowX(row));
    EXPECT_EQ(grid->RowWidth(row), qt->RowWidth(row));
    // Every x from left of the row to well past its end, in steps of an eighth of a character, and
    // the halfway points exactly.
    const double step = ascii.Advance() / 8;
    const double end = std::max(style.wrapWidth, qt->RowWidth(row)) + 3 * ascii.Advance();
    for (double x = -ascii.Advance(); x < end; x += step) {
      ASSERT_EQ(grid->XToCursor(row, x), qt->XToCursor(row, x)) << "x " << x;
    }
  }
  for (int position = 0; position <= size; ++position) {
    SCOPED_TRACE("position " + std::to_string(position));
    const int row = qt->RowOf(position);
    ASSERT_EQ(grid->RowOf(position), row);
    if (row >= 0) {
      EXPECT_EQ(grid->CursorToX(row, position), qt->CursorToX(row, position));
    }
    EXPECT_EQ(grid->NextCursor(position, QTextLayout::SkipCharacters),
              qt->NextCursor(position, QTextLayout::SkipCharacters));
    EXPECT_EQ(grid->PreviousCursor(position, QTextLayout::SkipCharacters),
              qt->PreviousCursor(position, QTextLayout::SkipCharacters));
    EXPECT_EQ(grid->NextCursor(position, QTextLayout::SkipWords),
              qt->NextCursor(position, QTextLayout::SkipWords));
  }
  // The same pixels, plain and with a selection over the middle.
  EXPECT_EQ(Drawn(*grid, style, {}), Drawn(*qt, style, {}));
  QTextCharFormat selected;
  selected.setBackground(Qt::blue);
  selected.setForeground(Qt::white);
  const QList<QTextLayout::FormatRange> selection{{size / 3, size / 3, selected}};
  EXPECT_EQ(Drawn(*grid, style, selection), Drawn(*qt, style, selection));
}

struct Case {
  const char* what;
  std::string text;
  double columns;  // wrap width in characters; 0: one row
  double extra;    // pixels added to the wrap width
};

TEST(AsciiRowsTest, TheGridLaysOutAsQtDoes) {
  const std::string words = "the quick brown fox jumps over the lazy dog; 0x1F + 42 = 73 (decimal)";
  std::string long4k;
  for (int i = 0; long4k.size() < 4096; ++i) {
    long4k += "line " + std::to_string(i * 7919) + " of a log: status=ok  ";
  }
  long4k.resize(4096);
  const std::vector<Case> cases = {
      {"words, one row", words, 0, 0},
      {"words wrapped", words, 20, 0},
      {"words wrapped, a fraction of a character to spare", words, 20, 0.4},
      {"words wrapped, a fraction short", words, 20, -0.3},
      {"exact fit: the text is as wide as the row", "abcdefghij", 10, 0},
      {"one character too many", "abcdefghijk", 10, 0},
      {"a blank where the row is full", "abcdefghij klmnopqrst", 10, 0},
      {"blanks past the row's end", "abcdefgh      ijkl", 10, 0},
      {"a run of blanks wider than a row", "ab                            cd", 10, 0},
      {"blanks at the end that fit", "abcdef   ", 10, 0},
      {"blanks at the end that do not fit", "abcdefghi      ", 10, 0},
      {"leading blanks", "     abcdefghijklmnop", 8, 0},
      {"blanks only", "                        ", 7, 0},
      {"one character per row", "abcdef", 1, 0},
      {"narrower than a character", "abcdef", 0.5, 0},
      {"punctuation and digits", "!\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~", 13, 0},
      {"a long line of a segment's length", long4k, 97, 0.7},
      {"a long line unwrapped", long4k, 0, 0},
  };
  for (const int points : {8, 12}) {
    const QFont font = DisplayFont(points);
    const TAsciiFont* ascii = TAsciiFont::Checked(font);
    if (ascii == nullptr) {
      GTEST_SKIP() << "the machine's monospaced font does not draw ASCII on one grid";
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + std::string(", ") + std::to_string(points) + " points");
      ExpectSameAsQt(c.text, Style(font, *ascii, c.columns, c.extra), *ascii);
    }
  }
}

// What the grid does not lay out goes to Qt's layout: a tab, a control character, anything not ASCII,
// and every font that does not draw ASCII on one grid.
TEST(AsciiRowsTest, WhatTheGridCannotLayOutGoesToQt) {
  const QFont font = DisplayFont(10);
  const TAsciiFont* ascii = TAsciiFont::Checked(font);
  if (ascii == nullptr) {
    GTEST_SKIP() << "the machine's monospaced font does not draw ASCII on one grid";
  }
  const TLayoutStyle style = Style(font, *ascii, 30, 0);
  for (const std::string& text :
       {std::string("a\tb\tc"), std::string("nul\0here", 8), std::string("caf\xC3\xA9"), std::string()}) {
    EXPECT_FALSE(LayOutSegment(text, style, ascii)->Fast()) << text;
  }
  EXPECT_TRUE(LayOutSegment("plain", style, ascii)->Fast());

  QFont proportional(QStringLiteral("DejaVu Sans"));
  proportional.setStyleHint(QFont::SansSerif);
  proportional.setPointSize(10);
  if (QFontMetricsF(proportional).horizontalAdvance('i') !=
      QFontMetricsF(proportional).horizontalAdvance('M')) {
    EXPECT_EQ(TAsciiFont::Checked(proportional), nullptr);
  }
  QFont underlined = font;
  underlined.setUnderline(true);
  EXPECT_EQ(TAsciiFont::Checked(underlined), nullptr);
}

// The cache of laid-out segments takes the grid for ASCII lines in a grid font.
TEST(AsciiRowsTest, TheLayoutCacheUsesTheGrid) {
  const QFont font = DisplayFont(10);
  const TAsciiFont* ascii = TAsciiFont::Checked(font);
  if (ascii == nullptr) {
    GTEST_SKIP() << "the machine's monospaced font does not draw ASCII on one grid";
  }
  TLayoutCache cache;
  cache.SetStyle(Style(font, *ascii, 40, 0));
  const std::string ascii1 = "an ASCII line";
  const std::string wide = "\xE4\xB8\xAD\xE6\x96\x87";
  EXPECT_TRUE(cache.Get(ascii1).Fast());
  EXPECT_FALSE(cache.Get(wide).Fast());
}

}  // namespace
}  // namespace sarvento
