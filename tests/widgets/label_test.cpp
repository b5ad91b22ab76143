/*
 * Checks a label that shows plain text of any line-break style, from an empty caption to millions
 * of lines. Expected widths are measured with the label's own font, so the cases hold on machines
 * with different fonts. For text larger than a widget may be, the tests pass a visible rectangle
 * to TextWindow and check which lines and which stretch of x it maps to. Clicks, font changes and
 * automatic sizing are covered at the end.
 */
#include "widgets/label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>

#include "allocation_count.h"
#include "fontwidth.h"
#include "repeat.h"

namespace sarvento {
namespace {

// ---------------------------------------------------------------------------------------------------
// TLabel: measuring the text

struct MeasureCase {
  const char* name;
  std::string text;
  qint64 lines;
  qint64 columns;
};

// The case name becomes part of the test name, so it has to be unique and hold only letters,
// digits or underscores.
class LabelMeasure : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(LabelMeasure, CountsLinesAndColumns) {
  const MeasureCase& c = GetParam();
  TLabel label;
  label.SetCaption(std::string(c.text));
  EXPECT_EQ(label.LineCount(), c.lines);
  EXPECT_EQ(label.LongestLineColumns(), c.columns);
  // As wide as the font draws the widest line, tab stops every 8 columns.
  double widest = 0;
  // "\r\n" comes first in the pattern so that a CR LF pair splits once; otherwise it would give an
  // extra empty line.
  for (const QString& line : QString::fromStdString(c.text).split(QRegularExpression("\r\n|\r|\n"))) {
    widest = std::max(widest, FontWidth(label.font(), line, 8 * label.CharWidth()));
  }
  const int width = static_cast<int>(std::ceil(widest));
  // The margin is added on the left and right only; the height is exactly the number of lines
  // times the line height.
  EXPECT_EQ(label.sizeHint(),
            QSize(width + 2 * TLabel::kMargin, static_cast<int>(c.lines) * label.LineHeight()));
}

// Columns count code points, and a tab runs to the next multiple of 8. In "ab\tc" the tab goes
// from column 2 to 8 and "c" makes 9; in "12345678\tx" it starts on a stop and goes on to 16,
// giving 17. A trailing break opens one more, empty line, and LF followed by CR is two breaks,
// hence 3 lines.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelMeasure,
    ::testing::Values(MeasureCase{"Empty", "", 1, 0}, MeasureCase{"Markup", "<b>x</b>", 1, 8},
                      MeasureCase{"LF", "a\nbc", 2, 2}, MeasureCase{"CRLF", "a\r\nbcd", 2, 3},
                      MeasureCase{"LoneCR", "a\rb\rc", 3, 1}, MeasureCase{"TrailingBreak", "abc\n", 2, 3},
                      MeasureCase{"OnlyCRLFs", "\r\n\r\n", 3, 0}, MeasureCase{"LFThenCR", "\n\r", 3, 0},
                      MeasureCase{"Tab", "\t", 1, 8}, MeasureCase{"TabAfterText", "ab\tc", 1, 9},
                      MeasureCase{"TabAtStop", "12345678\tx", 1, 17}, MeasureCase{"TwoTabs", "\t\t", 1, 16},
                      MeasureCase{"TwoByteUtf8", "\xC3\xA9t\xC3\xA9", 1, 3},
                      MeasureCase{"ThreeByteUtf8", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 1, 3},
                      MeasureCase{"FourByteUtf8", "\xF0\x9F\x98\x80!", 1, 2},
                      MeasureCase{"LongestIsLast", "ab\r\nabcd\rabcdef", 3, 6},
                      // Lines longer than the index's block size take the long-line path.
                      MeasureCase{"LongUtf8Line", Repeat("\xC3\xA9", 5000) + "\nx", 2, 5000},
                      MeasureCase{"LongLineWithTabs", Repeat("abc\t", 3000), 1, 24000},
                      MeasureCase{"ManyLines", Repeat("xy\n", 1000) + "z", 1001, 2}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return std::string(info.param.name); });

TEST(Label, KeepsMarkupAsText) {
  TLabel label;
  label.SetCaption("<b>x</b> &amp;");
  EXPECT_EQ(label.Caption(), "<b>x</b> &amp;");
  EXPECT_EQ(label.LineText(0, 0, 100), QStringLiteral("<b>x</b> &amp;"));
}

TEST(Label, PaintsTheCaptionLiterally) {
  // What the label paints equals the caption drawn as plain glyphs at the label's text origin.
  TLabel label;
  QFont font(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(14);
  label.setFont(font);
  label.SetCaption("<b>x</b>");
  const QImage painted = label.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

  QImage expected(painted.size(), QImage::Format_ARGB32_Premultiplied);
  expected.fill(label.palette().color(QPalette::Window));
  {
    // The inner block ends the painter before the images are compared.
    QPainter painter(&expected);
    painter.setFont(label.font());
    painter.setPen(label.palette().color(QPalette::WindowText));
    // drawText takes the baseline, so a y equal to the ascent puts the top of the line at 0.
    painter.drawText(QPointF(TLabel::kMargin, QFontMetrics(label.font()).ascent()),
                     QStringLiteral("<b>x</b>"));
  }
  EXPECT_EQ(painted, expected);
}

TEST(Label, TakesTheStringOverWithoutCopying) {
  constexpr std::size_t kSize = std::size_t{1} << 20;
  std::string text(kSize, 'x');
  TLabel label;
  {
    // The count lives only in this block, so neither building the string above nor the one
    // compared below is included. A copy would need a block of at least kSize bytes, while the
    // label's smaller allocations are allowed. Only this thread's allocations are seen.
    TAllocationCount count;
    label.SetCaption(std::move(text));
    EXPECT_LT(count.LargestBlock(), kSize) << "the caption was copied";
  }
  EXPECT_EQ(label.Caption(), std::string(kSize, 'x'));
}

// ---------------------------------------------------------------------------------------------------
// TLabel: what is painted

struct SliceCase {
  const char* name;
  std::string text;
  qint64 line;
  qint64 firstColumn;
  qint64 endColumn;
  QString expected;
};

// The end column is exclusive, and columns are counted after tabs are expanded.
class LabelSlice : public ::testing::TestWithParam<SliceCase> {};

TEST_P(LabelSlice, GivesTheColumns) {
  const SliceCase& c = GetParam();
  TLabel label;
  label.SetCaption(std::string(c.text));
  EXPECT_EQ(label.LineText(c.line, c.firstColumn, c.endColumn), c.expected);
}

// The two-byte characters make byte offsets drift away from columns: column 8990 starts at byte
// 9889, as 899 of them come before it. A lookup that took columns for bytes would give the wrong
// slice.
std::string LongLine() {
  // 9000 columns: "é" at every column divisible by 10, "x" elsewhere, then a second line.
  std::string line;
  for (int i = 0; i < 9000; ++i) {
    line += i % 10 == 0 ? "\xC3\xA9" : "x";
  }
  return line + "\r\nnext";
}

// In "b\tc" the tab fills columns 1 to 7, so a slice from 3 starts with five blanks, and one
// ending at 4 keeps three of them. A slice past the end of its line is empty and does not run on
// into the next line, and neither does a line number past the last give an error.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelSlice,
    ::testing::Values(
        SliceCase{"WholeLine", "ab\ncd", 1, 0, 100, QStringLiteral("cd")},
        SliceCase{"TabExpanded", "a\r\nb\tc", 1, 0, 16, QStringLiteral("b       c")},
        SliceCase{"StartsInsideTab", "b\tc", 0, 3, 10, QStringLiteral("     c")},
        SliceCase{"EndsInsideTab", "b\tc", 0, 0, 4, QStringLiteral("b   ")},
        SliceCase{"Utf8Columns", "\xC3\xA9\xE6\x97\xA5z", 0, 1, 3, QString::fromUtf8("\xE6\x97\xA5z")},
        SliceCase{"PastLineEnd", "abc\ndefgh", 0, 3, 10, QString()},
        SliceCase{"LineAfterLoneCR", "a\rb\rc", 2, 0, 5, QStringLiteral("c")},
        SliceCase{"NoSuchLine", "a\nb", 2, 0, 5, QString()},
        SliceCase{"FarInLongLine", LongLine(), 0, 8990, 8995, QString::fromUtf8("\xC3\xA9xxxx")},
        SliceCase{"LineAfterLongLine", LongLine(), 1, 0, 10, QStringLiteral("next")}),
    [](const ::testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

TEST(Label, PaintsOnlyTheLinesOfTheRect) {
  TLabel label;
  label.SetCaption(Repeat("0123456789\n", 100000));
  const int lh = label.LineHeight();
  const QRect visible(0, 500 * lh, 200, 10 * lh);
  // Inside line 503, from the first column into the fourth.
  const QRect strip(TLabel::kMargin, 503 * lh + 1, static_cast<int>(std::floor(4 * label.CharWidth())),
                    lh - 2);
  const TLabel::TTextWindow w = label.TextWindow(strip, visible);
  EXPECT_EQ(w.firstLine, 503);
  EXPECT_EQ(w.endLine, 504);
  EXPECT_EQ(w.firstX, 0);
  // Text x starts after the margin, so a strip beginning at kMargin begins at 0.
  EXPECT_EQ(w.endX, strip.width());
  // This text fits within the largest widget height, so widget and text positions coincide.
  EXPECT_EQ(w.originY, 0);
}

// A text taller than any widget may be: the label is clamped, and the scroll position is mapped onto
// the text so the first line shows at the top of the range and the last one at its bottom.
class HugeLabel : public ::testing::Test {
 protected:
  static constexpr qint64 kLines = 2'000'000;
  void SetUp() override {
    // Letters sit at even indexes and breaks at odd ones. Leaving out the final break keeps the
    // line count at exactly kLines; three lines would be "a\nb\nc", 5 characters.
    std::string text(2 * kLines - 1, '\n');
    for (qint64 i = 0; i < kLines; ++i) {
      text[static_cast<std::size_t>(2 * i)] = 'a' + static_cast<char>(i % 26);
    }
    label_.SetCaption(std::move(text));
    label_.resize(label_.sizeHint());
  }

  // Passing the same rectangle twice asks for everything in the view.
  TLabel::TTextWindow ViewAt(int scrollY) const {
    const QRect visible(0, scrollY, 300, kViewport);
    return label_.TextWindow(visible, visible);
  }

  static constexpr int kViewport = 400;
  TLabel label_;
};

TEST_F(HugeLabel, IsClampedToTheLargestWidget) {
  ASSERT_EQ(label_.LineCount(), kLines);
  // The clamping tests mean something only if the text is taller than the limit, which at
  // 2,000,000 lines takes a line height of at least 9 pixels.
  ASSERT_GT(kLines * label_.LineHeight(), QWIDGETSIZE_MAX);
  EXPECT_EQ(label_.sizeHint().height(), QWIDGETSIZE_MAX);
  EXPECT_EQ(label_.height(), QWIDGETSIZE_MAX);
}

TEST_F(HugeLabel, ScrollRangeReachesFirstAndLastLine) {
  const TLabel::TTextWindow top = ViewAt(0);
  EXPECT_EQ(top.firstLine, 0);
  EXPECT_EQ(top.originY, 0);
  // The largest scroll position is the widget's height less the view's.
  const TLabel::TTextWindow bottom = ViewAt(QWIDGETSIZE_MAX - kViewport);
  EXPECT_EQ(bottom.endLine, kLines);
  // The last line ends exactly at the bottom of the view.
  EXPECT_DOUBLE_EQ(bottom.originY + static_cast<double>(kLines) * label_.LineHeight(), QWIDGETSIZE_MAX);
  // 1,999,999 % 26 is 1, so the last line reads "b".
  EXPECT_EQ(label_.LineText(bottom.endLine - 1, 0, 10),
            QString(QLatin1Char(static_cast<char>('a' + (kLines - 1) % 26))));
}

TEST_F(HugeLabel, EveryLineIsReachedByScrolling) {
  // Scrolling one pixel moves the text by less than a view's height, so no line is skipped.
  const qint64 linesInView = kViewport / label_.LineHeight();
  // The last value stops one pixel short of the range's end so that y + 1 is still a valid scroll
  // position.
  for (const int y : {0, 1, 12345, 8'000'000, QWIDGETSIZE_MAX - kViewport - 1}) {
    const TLabel::TTextWindow here = ViewAt(y);
    const TLabel::TTextWindow next = ViewAt(y + 1);
    EXPECT_LE(here.firstLine, next.firstLine) << y;
    // The next view must start before this one ends; with equality allowed, a line cut at the edge
    // could be missed.
    EXPECT_LT(next.firstLine, here.endLine) << y;
    EXPECT_GE(here.endLine - here.firstLine, linesInView) << y;
  }
}

TEST_F(HugeLabel, PaintsOnlyTheStripOfTheRect) {
  const QRect visible(0, 9'000'000, 300, kViewport);
  const QRect strip(0, 9'000'000 + 100, 300, 2 * label_.LineHeight());
  const TLabel::TTextWindow view = label_.TextWindow(visible, visible);
  // A strip two lines high can start in the middle of a line and so touch three. The visible
  // rectangle fixes the mapping, which is why originY must match the whole view's; otherwise a
  // partial repaint would not line up with what is already on screen.
  const TLabel::TTextWindow part = label_.TextWindow(strip, visible);
  EXPECT_LE(part.endLine - part.firstLine, 3);
  // The strip lies inside the view and is mapped the same way.
  EXPECT_GE(part.firstLine, view.firstLine);
  EXPECT_LE(part.endLine, view.endLine);
  EXPECT_EQ(part.originY, view.originY);
}

TEST(Label, WideTextMapsColumnsToTheScrollRange) {
  TLabel label;
  // Too long to lay out whole: measured by columns, which a monospaced font draws exactly.
  label.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  label.SetCaption(std::string(3'000'000, 'w') + "END");
  label.resize(label.sizeHint());
  // Makes sure the width is really clamped: 3,000,003 columns pass the limit once a character is
  // wider than about 5.6 pixels.
  ASSERT_EQ(label.width(), QWIDGETSIZE_MAX);
  const QRect right(QWIDGETSIZE_MAX - 500, 0, 500, label.LineHeight());
  const TLabel::TTextWindow w = label.TextWindow(right, right);
  // The view's right edge is the text's end, where "END" is drawn.
  EXPECT_NEAR(w.endX, 3'000'003 * label.CharWidth(), 1);
  // The window's x values are in text coordinates, not widget ones, so they can be passed straight
  // to ByteAt. The text is ASCII, so bytes equal columns: three characters back from the end is
  // the "E" at 3,000,000, and the end itself is one past the last byte.
  EXPECT_EQ(label.ByteAt(0, w.endX - 3 * label.CharWidth()), 3'000'000u);
  EXPECT_EQ(label.ByteAt(0, w.endX), 3'000'003u);
}

TEST(Label, FontChangeRemeasures) {
  TLabel label;
  label.SetCaption("abc\ndef");
  QFont small = label.font();
  small.setPixelSize(10);
  // Setting the font alone must refresh the size hint, with no new caption.
  label.setFont(small);
  const QSize before = label.sizeHint();
  QFont large = small;
  large.setPixelSize(30);
  label.setFont(large);
  EXPECT_GT(label.sizeHint().height(), before.height());
  EXPECT_GT(label.sizeHint().width(), before.width());
  EXPECT_EQ(label.size(), label.sizeHint());  // AutoSize follows
}

TEST(Label, AutoSizeOffKeepsItsSize) {
  TLabel label;
  label.SetAutoSize(false);
  label.resize(50, 20);
  label.SetCaption("a much longer caption than fits\nand a second line");
  EXPECT_EQ(label.size(), QSize(50, 20));
  // Turning automatic sizing back on takes effect at once, without waiting for the next caption.
  label.SetAutoSize(true);
  EXPECT_EQ(label.size(), label.sizeHint());
}

TEST(Label, ClickIsALeftPressAndReleaseInside) {
  TLabel label;
  label.SetCaption("click me");
  label.show();
  // The spy's count adds up over the test, so staying at 1 shows that neither the right button nor
  // the release outside gave a click.
  QSignalSpy clicks(&label, &TLabel::Click);
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(3, 3));
  EXPECT_EQ(clicks.count(), 1);
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(3, 3));
  // Ten pixels past the right edge, so the press was inside and the release is not.
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() + 10, 3));
  EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace sarvento
