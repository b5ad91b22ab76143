// A large caption is indexed on a worker thread: the label shows its first lines at once, and once the
// whole index is back it has exactly the size, line count and lines that an index made on the spot
// gives. Its exact measures, asked for meanwhile, wait for the worker instead of guessing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "displayfont.h"
#include "repeat.h"
#include "widgets/label.h"
#include "widgets/linewidths.h"

namespace sarvento {
namespace {

// A text of about `size` bytes: lines of varied length, with LF, CR LF and lone CR breaks, one long line.
std::string LargeText(std::size_t size, const char* lineBreak) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
    text += i == 5000 ? std::string(300000, 'w') : std::string();
    text += i % 1000 == 7 ? "\r" : lineBreak;
  }
  return text;
}

// What a label shows of text when it indexes it on the spot (the caption is made ready beforehand).
// In a monospaced font, so that the width of ASCII text is known from the index alone.
struct Expected {
  QSize size;
  qint64 lines;
  qint64 longest;
};
Expected OnTheSpot(const std::string& text) {
  TLabel label;
  label.setFont(DisplayFont(12));
  TLabel::TKeptCaption kept = TLabel::Prepared(TSharedText(std::string(text)));
  label.SwapCaption(kept);
  return {label.sizeHint(), label.LineCount(), label.LongestLineColumns()};
}

void WaitForSize(const TLabel& label, QSize size) {
  const QDeadlineTimer deadline(30000);
  while (label.sizeHint() != size && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

TEST(LabelBackgroundIndex, ShowsTheFirstLinesAtOnceAndTheWholeTextWhenIndexed) {
  for (const char* lineBreak : {"\n", "\r\n"}) {
    const std::string text = LargeText(std::size_t{6} << 20, lineBreak);
    const Expected expected = OnTheSpot(text);
    TLabel label;
    label.setFont(DisplayFont(12));
    label.SetCaption(TSharedText(std::string(text)));
    // Painted at once, from the first lines.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    label.render(&image);
    EXPECT_EQ(label.LineText(0, 0, 10).toStdString(), "line 0");
    WaitForSize(label, expected.size);
    EXPECT_EQ(label.sizeHint(), expected.size);
    EXPECT_EQ(label.LineCount(), expected.lines);
    EXPECT_EQ(label.LongestLineColumns(), expected.longest);
  }
}

TEST(LabelBackgroundIndex, ExactMeasuresWaitForTheWholeIndex) {
  const std::string text = LargeText(std::size_t{5} << 20, "\n");
  const Expected expected = OnTheSpot(text);
  TLabel label;
  label.setFont(DisplayFont(12));
  label.SetCaption(TSharedText(std::string(text)));
  EXPECT_EQ(label.LineCount(), expected.lines);
  EXPECT_EQ(label.LongestLineColumns(), expected.longest);
  EXPECT_EQ(label.sizeHint(), expected.size);
}

// A caption replaced while its index is made: the index of the old one is never shown.
TEST(LabelBackgroundIndex, AReplacedCaptionsIndexIsDropped) {
  const std::string first = LargeText(std::size_t{6} << 20, "\n");
  const std::string second = LargeText(std::size_t{5} << 20, "\r\n");
  const Expected expected = OnTheSpot(second);
  TLabel label;
  label.setFont(DisplayFont(12));
  label.SetCaption(TSharedText(std::string(first)));
  label.SetCaption(TSharedText(std::string(second)));
  WaitForSize(label, expected.size);
  // Events left over from the first caption's worker change nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(label.sizeHint(), expected.size);
  EXPECT_EQ(label.LineCount(), expected.lines);
  // Kept aside and shown again, it is indexed whole once more.
  TLabel::TKeptCaption kept = TLabel::Prepared(TSharedText(std::string("short")));
  label.SwapCaption(kept);
  EXPECT_EQ(label.LineCount(), 1);
  label.SwapCaption(kept);
  WaitForSize(label, expected.size);
  EXPECT_EQ(label.sizeHint(), expected.size);
  EXPECT_EQ(label.LongestLineColumns(), expected.longest);
}

// What a label of `font` measures text as, the lines' widths estimated on the spot.
QSize Estimated(const std::string& text, const QFont& font) {
  TLabel label;
  label.setFont(font);
  TLayoutStyle style;
  style.font = font;
  style.tabStop = label.CharWidth() * TTextIndex::kTabWidth;
  TLineWidths widths = TLineWidths::Estimate(text, style, TLabel::kSegmentBytes, TLabel::kSegmentCut);
  TTextIndex index;
  index.Build(text);
  return {static_cast<int>(std::ceil(widths.Width())) + 2 * TLabel::kMargin,
          static_cast<int>(index.Lines()) * label.LineHeight()};
}

struct WorkerCase {
  const char* name;
  std::string text;
  QFont font;
};

QFont Proportional(int points) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  return font;
}

// A large caption that is not all ASCII, or is ASCII in a font that does not draw it on one grid: its
// lines' widths are estimated on the worker, with its index or (a caption indexed beforehand, a new
// font) on their own, and the label then takes the width they give, as if they had been made on the
// spot. ASCII in a monospaced font is as wide as its columns.
TEST(LabelBackgroundIndex, WidthsOfALargeCaptionComeFromTheWorker) {
  std::string mixed;
  for (int i = 0; mixed.size() < (std::size_t{5} << 20); ++i) {
    mixed += "line " + std::to_string(i) + " \xE4\xB8\xAD\xE6\x96\x87 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    mixed += i == 300 ? Repeat("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 ", 30000) : std::string();
    mixed += "\n";
  }
  const std::string ascii = LargeText(std::size_t{5} << 20, "\n");
  const WorkerCase cases[] = {
      {"NotAscii", mixed, DisplayFont(12)},
      {"AsciiInAProportionalFont", ascii, Proportional(12)},
      {"AsciiInAMonospacedFont", ascii, DisplayFont(12)},
  };
  for (const WorkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    QFont larger = c.font;
    larger.setPointSize(16);
    const QSize expected = Estimated(c.text, c.font);
    const QSize expectedLarger = Estimated(c.text, larger);
    ASSERT_NE(expected.width(), expectedLarger.width());
    for (const bool prepared : {false, true}) {
      SCOPED_TRACE(prepared ? "indexed beforehand" : "indexed on the worker");
      TLabel label;
      label.setFont(c.font);
      if (prepared) {
        TLabel::TKeptCaption kept = TLabel::Prepared(TSharedText(std::string(c.text)));
        label.SwapCaption(kept);
      } else {
        label.SetCaption(TSharedText(std::string(c.text)));
      }
      WaitForSize(label, expected);
      EXPECT_EQ(label.sizeHint(), expected);
      label.setFont(larger);
      WaitForSize(label, expectedLarger);
      EXPECT_EQ(label.sizeHint(), expectedLarger);
    }
  }
}

}  // namespace
}  // namespace sarvento
