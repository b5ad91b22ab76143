// Text as people write it, in the log and the label: wide CJK characters, characters made of several
// code points, right-to-left scripts, NUL and tabs. Every expected width and pixel position is taken
// from the font the machine has (Qt's own layout of the same text), never from fixed numbers; a case
// whose script no installed font draws is skipped, not passed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "clipboard/clipboard.h"
#include "fontwidth.h"
#include "repeat.h"
#include "widgets/label.h"
#include "widgets/linewidths.h"
#include "widgets/memo.h"
#include "widgets/scrollbox.h"
#include "widgets/textrows.h"

namespace sarvento {
namespace {

using namespace std::string_literals;

constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kControl = Qt::ControlModifier;
constexpr int kMargin = 2;

// The monospaced font the program shows text in by default, as this machine resolves it.
QFont DisplayFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(12);
  return font;
}

// Whether some installed font draws every character of text (no glyph is the missing-glyph box).
bool Drawable(const QFont& font, const std::string& text) {
  QTextLayout layout(VisibleText(text), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QList<quint32> glyphs = run.glyphIndexes();
    if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) {
      return false;
    }
  }
  return true;
}

#define SKIP_UNLESS_DRAWN(font, text)                                                          \
  if (!Drawable(font, text)) {                                                                 \
    GTEST_SKIP() << "no installed font draws every character of \"" << (text)                  \
                 << "\" (install fonts-noto-cjk, fonts-noto-color-emoji, fonts-freefont-ttf)"; \
  }

double Advance(const QFont& font, const std::string& text) {
  return FontWidth(font, VisibleText(text), 8 * FontWidth(font, QStringLiteral("M"), 64));
}

// Qt's own layout of a line as the views lay it out: left to right, in rows `width` wide (or one row,
// not wrapped), each row's baseline `ascent` below its top on a grid of `lineHeight`.
void LayOutReference(QTextLayout& layout, double width, QTextOption::WrapMode wrap, int lineHeight = 0,
                     int ascent = 0) {
  QTextOption option;
  option.setWrapMode(wrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  for (int row = 0;; ++row) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    line.setLineWidth(width);
    line.setPosition(QPointF(0, row * lineHeight + ascent - line.ascent()));
  }
  layout.endLayout();
}

class UnicodeLog : public ::testing::Test {
 protected:
  void SetUp() override {
    memo.setFont(DisplayFont());
    memo.resize(500, 300);
    memo.show();
    memo.setFocus();
    Clipboard().SetAsText("before");
  }
  std::string Copied() {
    QTest::keySequence(&memo, QKeySequence::Copy);
    return Clipboard().AsText();
  }
  // The room a row has: the view less its margins.
  double Room() const { return memo.viewport()->width() - 2 * kMargin; }
  // The middle of the row `row` of the view at x pixels into the text.
  QPoint At(int row, double x) const {
    const int lineHeight = QFontMetrics(memo.font()).height();
    return {static_cast<int>(std::lround(kMargin + x)), row * lineHeight + lineHeight / 2};
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(memo.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(memo.viewport(), to);
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, Qt::NoModifier, to);
  }
  std::size_t Cursor() const { return memo.SelectionBytes().cursor; }
  TMemo memo;
};

struct WrapCase {
  const char* name;
  std::string text;
};

std::string CjkLine(int characters) {
  std::string line;
  const char* const kCjk[] = {"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE5\xAD\x97", "\xED\x95\x9C"};  // 中文字한
  for (int i = 0; i < characters; ++i) {
    line += kCjk[i % 4];
  }
  return line;
}

// Every row is as much of the line as fits, by the font's advances, and the next row goes on where it
// ended: the rows cover the line once, none reaches past the view's right edge, none overlaps another.
TEST_F(UnicodeLog, RowsAreWhatFitsByTheFontsAdvances) {
  const WrapCase cases[] = {
      {"Cjk", CjkLine(300) + "|END"},
      {"MixedScripts", Repeat("abc \xE4\xB8\xAD\xE6\x96\x87 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 123 ", 30)},
      {"Emoji", Repeat("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7|"
                       "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5|\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD|",
                       30)},
      {"CombiningMarks", Repeat("e\xCC\x81o\xCC\x88u\xCC\x8A ", 60)},
      {"Arabic",
       Repeat("\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 ",
              30)},
      {"Controls", Repeat("NUL[\0]SOH[\x01]ESC[\x1b] "s, 30)},
      {"Tabs", Repeat("a\tbc\t\xE4\xB8\xAD\t", 30)},
      {"HugeCjk", CjkLine(100'000)},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SKIP_UNLESS_DRAWN(memo.font(), c.text.substr(0, 400));
    memo.Clear();
    memo.Add(c.text);
    QTest::keyClick(&memo, Qt::Key_Home, kControl);
    std::size_t start = 0;
    for (int row = 0; row < 40 && start < c.text.size(); ++row) {
      // Down, then Home: the start of the next row in logical order, also when it begins right to left.
      QTest::keyClick(&memo, Qt::Key_Down);
      QTest::keyClick(&memo, Qt::Key_Home);
      // On the last row, Down goes to the line's end and Home back to the row's start.
      const std::size_t end = Cursor() > start ? Cursor() : c.text.size();
      ASSERT_GT(end, start) << "row " << row;
      // Blanks at a row's end hang past the view's edge, as in every text view of Qt's.
      std::string rowText = c.text.substr(start, end - start);
      rowText.erase(rowText.find_last_not_of(" \t") + 1);
      EXPECT_LE(Advance(memo.font(), rowText), Room() + 0.5) << "row " << row;
      if (end < c.text.size()) {
        // One more character (up to the next cursor place) would not have fitted.
        QTest::keyClick(&memo, Qt::Key_Right, kShift);
        const std::size_t further = Cursor();
        QTest::keyClick(&memo, Qt::Key_Left);
        EXPECT_GT(Advance(memo.font(), c.text.substr(start, further - start)), Room() - 0.5) << "row " << row;
      }
      start = end;
    }
  }
}

// A wrapped line is drawn as Qt draws its own layout of it once: every glyph blended once (a glyph
// drawn again on itself has darker antialiased edges), on rows of the grid's height, whatever the
// fallback fonts' heights. The page in view starts inside the line and shows its rows to the bottom.
// Each line is shorter than a segment, so that Qt's layout of the whole line is the one the log makes.
TEST_F(UnicodeLog, WrappedRowsAreDrawnOnceAsQtDrawsThem) {
  const WrapCase cases[] = {
      {"Cjk", CjkLine(1300) + "|END"},
      {"MixedScripts",
       Repeat("abc \xE4\xB8\xAD\xE6\x96\x87 \xED\x95\x9C\xEA\xB5\xAD \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
              "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 e\xCC\x81 123 ",
              80)},
      {"Ascii", Repeat("the quick brown fox ", 200)},
  };
  memo.clearFocus();  // no cursor drawn
  const int lineHeight = QFontMetrics(memo.font()).height();
  const int ascent = QFontMetrics(memo.font()).ascent();
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SKIP_UNLESS_DRAWN(memo.font(), c.text);
    memo.Clear();
    memo.Add(c.text);
    QTextLayout reference(VisibleText(c.text), memo.font());
    LayOutReference(reference, Room(), QTextOption::WrapAnywhere, lineHeight, ascent);
    const int viewRows = memo.viewport()->height() / lineHeight;
    ASSERT_LE(c.text.size(), kSegmentBytes);
    ASSERT_GT(reference.lineCount(), viewRows + 3);
    // The view at the line's end shows its last rows; the first of them is the top row drawn.
    const int firstRow = reference.lineCount() - viewRows;
    const QImage shown = memo.viewport()->grab().toImage();
    QImage expected(shown.size(), shown.format());
    expected.fill(memo.palette().color(QPalette::Base));
    {
      QPainter painter(&expected);
      painter.setPen(memo.palette().color(QPalette::Text));
      painter.setFont(memo.font());
      reference.draw(&painter, QPointF(kMargin, -firstRow * lineHeight));
    }
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        differing += shown.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// Shift+Right and Shift+Left move over whole grapheme clusters: the copied text grows and shrinks by
// one visible character at a time.
TEST_F(UnicodeLog, ShiftArrowsSelectWholeCharacters) {
  const std::vector<std::string> clusters = {
      "e\xCC\x81",  // e + combining acute
      "|",
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",  // family
      "|",
      "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5",  // flag JP
      "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",  // flag DE
      "|",
      "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",  // thumbs up, skin tone
      "\xD7\xA9\xD7\x81\xD6\xB8",          // shin with shin dot and qamats
      "\0"s,
      "\t",
      "\xE4\xB8\xAD",
      "end",
  };
  std::string text;
  for (const std::string& c : clusters) {
    text += c;
  }
  memo.Add(text);
  QTest::keyClick(&memo, Qt::Key_Home, kControl);
  std::string expected;
  for (std::size_t i = 0; i + 1 < clusters.size(); ++i) {
    QTest::keyClick(&memo, Qt::Key_Right, kShift);
    expected += clusters[i];
    EXPECT_EQ(Copied(), expected) << "after " << i + 1 << " Shift+Right";
  }
  for (std::size_t i = clusters.size() - 1; i-- > 1;) {
    QTest::keyClick(&memo, Qt::Key_Left, kShift);
    expected.resize(expected.size() - clusters[i].size());
    EXPECT_EQ(Copied(), expected) << "back to " << i << " characters";
  }
}

TEST_F(UnicodeLog, CtrlArrowsMoveByWords) {
  const std::string text = "abc \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D xyz";
  memo.Add(text);
  QTest::keyClick(&memo, Qt::Key_Home, kControl);
  QTest::keyClick(&memo, Qt::Key_Right, kControl | kShift);
  EXPECT_EQ(Copied(), "abc ");
  QTest::keyClick(&memo, Qt::Key_End);
  QTest::keyClick(&memo, Qt::Key_Left, kControl | kShift);
  EXPECT_EQ(Copied(), "xyz");
}

struct DragCase {
  const char* name;
  std::string text;
  std::string before;  // the text before the part dragged over, in logical order
  std::string part;    // what the drag covers on screen
};

// A drag over what a part of the text is drawn as selects exactly that part, also inside a run of
// right-to-left text; the highlight covers the same pixels that the copied text is drawn on.
TEST_F(UnicodeLog, DragSelectsWhatIsUnderTheMouse) {
  const DragCase cases[] = {
      {"Cjk",
       "\xE4\xB8\xAD\xE6\x96\x87 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
       "ABC|",
       "\xE4\xB8\xAD\xE6\x96\x87 ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"Hebrew",
       "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 123 \xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
       "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 xyz",
       "abc ", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      {"Arabic",
       "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 123 \xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
       "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 xyz",
       "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 123 ", "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
      {"Emoji",
       "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
       "b",
       "a", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},
      {"Nul", "x\0y\0z"s, "x\0"s, "y\0"s},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    SKIP_UNLESS_DRAWN(memo.font(), c.text);
    memo.Clear();
    memo.Add(c.text);
    // Where Qt's own layout of the line draws the part: the span of its glyphs.
    QTextLayout reference(VisibleText(c.text), memo.font());
    LayOutReference(reference, Room(), QTextOption::WrapAnywhere);
    ASSERT_EQ(reference.lineCount(), 1);
    const int from = static_cast<int>(VisibleText(c.before).size());
    const int to = from + static_cast<int>(VisibleText(c.part).size());
    QRectF span;
    for (const QGlyphRun& run : reference.glyphRuns(from, to - from)) {
      span |= run.boundingRect();
    }
    ASSERT_FALSE(span.isEmpty());
    const double a = span.left();
    const double b = span.right();
    // From just inside one edge to just inside the other: the edges of its first and last character
    // on screen, in whichever order the script runs.
    Drag(At(0, a + 2), At(0, b - 2));
    EXPECT_EQ(Copied(), c.part);
    // The highlight lies on the part's glyphs (their ink may be a little narrower than their advances).
    const QImage shown = memo.viewport()->grab().toImage();
    const QColor highlight = memo.palette().color(QPalette::Highlight);
    const int y = At(0, 0).y();
    int lit = 0;
    for (int x = 0; x < shown.width(); ++x) {
      if (shown.pixelColor(x, y) == highlight) {
        ++lit;
        EXPECT_GE(x, kMargin + a - 3) << x;
        EXPECT_LE(x, kMargin + b + 3) << x;
      }
    }
    EXPECT_GT(lit, 0);
  }
}

// A long line's right-to-left run that lies across the place where the log would start a new segment
// (and so a new row) stays in one row, drawn in display order whole.
TEST_F(UnicodeLog, RightToLeftRunAcrossASegmentStaysInOneRow) {
  const std::string run = Repeat("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 4) + "123";  // שלום
  const std::string lead = Repeat("abc ", 1020);  // the run starts 16 bytes before 4,096
  const std::string text = lead + run + " xyz";
  ASSERT_GT(text.size(), kSegmentBytes);
  SKIP_UNLESS_DRAWN(memo.font(), run);
  memo.Add(text);
  // Home and End from inside the run: the row that holds it.
  memo.SelectBytes(lead.size() + 2, lead.size() + 2);
  QTest::keyClick(&memo, Qt::Key_Home);
  const std::size_t rowStart = Cursor();
  QTest::keyClick(&memo, Qt::Key_End);
  const std::size_t rowEnd = Cursor();
  EXPECT_LE(rowStart, lead.size());
  EXPECT_GE(rowEnd, lead.size() + run.size());
}

// Where a segment starts before its nominal start (its first cluster began earlier), the cursor at
// that start is in that segment: Shift+Right from there selects the cluster, and Down goes to the
// segment's second row (taken for the end of the segment before, the cursor stayed in the first row,
// and Page Down in a long line could stop there for good).
TEST_F(UnicodeLog, TheStartOfASegmentIsInThatSegment) {
  const std::string cluster = "e" + Repeat("\xCC\x81", 10);  // e and ten combining acute accents
  const std::string lead(kSegmentBytes - 6, 'a');
  const std::string text = lead + cluster + Repeat("xyz ", 100);
  // A log cleared after a line whose second segment starts at its nominal start: nothing of it stays.
  memo.Add(std::string(2 * kSegmentBytes, 'b'));
  memo.SelectBytes(kSegmentBytes, kSegmentBytes);
  QTest::keyClick(&memo, Qt::Key_Right, kShift);
  memo.Clear();
  memo.Add(text);
  memo.SelectBytes(lead.size(), lead.size());
  QTest::keyClick(&memo, Qt::Key_Right, kShift);
  EXPECT_EQ(Copied(), cluster);
  memo.SelectBytes(lead.size(), lead.size());
  QTest::keyClick(&memo, Qt::Key_Down);
  QTest::keyClick(&memo, Qt::Key_Home);
  EXPECT_GT(Cursor(), lead.size() + cluster.size());
  // The same place as the label's segments see it.
  EXPECT_EQ(SegmentOf(text, lead.size()), 1u);
  EXPECT_EQ(SegmentOf(text, lead.size() - 1), 0u);
}

// A NUL and the other control characters are kept whole end to end in the log and drawn as symbols.
TEST_F(UnicodeLog, ControlCharactersAreKeptAndCopiedWhole) {
  const std::string text = "NUL[\0]SOH[\x01]ESC[\x1b]DEL[\x7f]end"s;
  memo.Add(text);
  QTest::keySequence(&memo, QKeySequence::SelectAll);
  EXPECT_EQ(Copied(), text);
  EXPECT_EQ(VisibleText(text), QString::fromUtf8("NUL[\u2400]SOH[\u2401]ESC[\u241B]DEL[\u2421]end"));
}

// The label, Stretch to Fit off in a window narrower than a line: its scroll range reaches the line's
// end, whatever the font draws its characters as.
TEST(UnicodeLabel, ScrollRangeReachesTheEndOfAWideLine) {
  const std::string cases[] = {CjkLine(100) + "|END",
                               Repeat("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 40) + "|END",
                               Repeat("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 60) + "|END"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 24));
    TScrollBox box;
    box.resize(700, 200);
    auto* label = new TLabel(box.Content());
    label->setFont(DisplayFont());
    if (!Drawable(label->font(), text)) {
      GTEST_SKIP() << "no installed font draws \"" << text.substr(0, 24) << "\"";
    }
    label->SetAutoSize(true);
    box.SetAlign(label, TAlign::alNone);
    label->SetCaption(text);
    box.show();
    const double drawn = Advance(label->font(), text);
    EXPECT_GE(label->width(), drawn + 2 * kMargin - 1);
    EXPECT_LE(label->width(), drawn + 2 * kMargin + 2);
    box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->maximum());
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), label->width() - box.viewport()->width());
    // The last pixels in view are those of "END".
    EXPECT_EQ(label->ByteAt(0, drawn), text.size());
    EXPECT_EQ(label->ByteAt(0, drawn - Advance(label->font(), "END")), text.size() - 3);
  }
}

struct CutCase {
  const char* name;
  std::string line;
  std::string cutBefore;    // the cut asked for lies just before the first occurrence of this
  std::string movedBefore;  // and is moved to just before the first of this ("" : it stays)
};

// Where a cut that would fall inside a right-to-left run goes: back to before the last left-to-right
// letter before the run, or in a run too long to get out of, back to the start of its word; a cut
// between a run and left-to-right text, or in a word too long to get out of, stays.
TEST(SegmentCut, MovesOutOfRightToLeftRuns) {
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // שלום
  const std::string lamed = "\xD7\x9C";                           // ל
  const CutCase cases[] = {
      {"InsideTheRun", "abc " + shalom + " xyz", lamed, "c "},
      {"DigitsAfterTheRun", "abc " + shalom + " 123 xyz", "123", "c "},
      {"BlankAfterTheRun", "abc " + shalom + " xyz", " xyz", ""},
      {"LetterAfterTheRun", "abc " + shalom + "xyz", "xyz", ""},
      {"NoRun", "abc 123 xyz", "123", ""},
      {"RunLongerThanTheWindow", "a" + Repeat(shalom, 10) + "|" + Repeat(shalom, 10), "|", ""},
      // Too long to get out of, but with blanks: cut between words, where the word began.
      {"LongRunBetweenWords", "a" + Repeat(shalom + " ", 12) + "\xD7\x90\xD7\x91\xD7\x92 " + shalom,
       "\xD7\x91", "\xD7\x90"},
      {"LongRunAtAWordsStart", "a" + Repeat(shalom + " ", 12) + "\xD7\x90\xD7\x91 " + shalom, "\xD7\x90", ""},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t pos = c.line.find(c.cutBefore);
    ASSERT_NE(pos, std::string::npos);
    const std::size_t expected = c.movedBefore.empty() ? pos : c.line.find(c.movedBefore);
    EXPECT_EQ(OutsideRightToLeftRun(c.line, pos, 64), expected);
  }
}

// Qt's layout of one line of text alone, not wrapped, tab stops `tabStop` apart.
struct ReferenceLine {
  ReferenceLine(const QFont& font, std::string_view text, double tabStop)
      : drawn(DrawnText(text)), layout(drawn.text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(tabStop);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(1.0e6);
    layout.endLayout();
  }
  double Advance() const { return layout.lineAt(0).horizontalAdvance(); }
  // The byte nearest to x, as the views find it.
  std::size_t ByteAt(double x) const {
    return drawn
        .byteAt[static_cast<std::size_t>(layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters))];
  }
  TDrawnText drawn;
  QTextLayout layout;
};

// How a label draws the characters [from, to) of its line 0 (every step-th; blanks draw nothing):
// each looked up a quarter into its glyph in Qt's layout of the whole line (nearest the glyph's left
// edge, whichever way its script runs) must be the one the label draws there. The first few wrong
// ones are reported; gives how many were looked at.
int ExpectCharactersWhereQtDrawsThem(const TLabel& label, const ReferenceLine& reference, int from, int to,
                                     int step = 1) {
  int looked = 0;
  int wrong = 0;
  for (int i = from; i < to; i += step) {
    QRectF glyph;
    for (const QGlyphRun& run : reference.layout.glyphRuns(i, 1)) {
      glyph |= run.boundingRect();
    }
    if (glyph.width() < 2) {
      continue;
    }
    const double x = glyph.left() + glyph.width() / 4;
    const std::size_t expected = reference.ByteAt(x);
    const std::size_t found = label.ByteAt(0, x);
    wrong += found == expected ? 0 : 1;
    if (found != expected && wrong < 4) {
      ADD_FAILURE() << "character " << i << " at x " << x << ": byte " << found << ", Qt draws byte "
                    << expected;
    }
    ++looked;
  }
  EXPECT_EQ(wrong, 0) << "of " << looked;
  return looked;
}

struct RunCase {
  const char* name;
  std::string text;
  std::string run;  // the right-to-left part that lies across a nominal segment start of the label
};

// A line longer than the label's segments, with right-to-left text where one segment would end: the
// label shows it in the order Qt's layout of the whole line shows it, so each character is found at
// the place it is drawn at.
TEST(UnicodeLabel, RightToLeftRunsAcrossSegmentsKeepTheirDisplayOrder) {
  const std::string kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";                  // שלום
  const std::string kArabic = "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ";  // السلام
  const std::string lead = Repeat("abc ", 500);  // 2,000 bytes: the runs below reach past 2,048
  const RunCase cases[] = {
      {"Hebrew", lead + Repeat(kHebrew, 20) + "xyz", Repeat(kHebrew, 20)},
      {"ArabicAndDigits", lead + Repeat(kArabic + "123 ", 8) + "xyz", Repeat(kArabic + "123 ", 8)},
      {"Mixed", lead + "(" + Repeat(kHebrew + kArabic, 6) + ") xyz", Repeat(kHebrew + kArabic, 6)},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLabel label;
    label.setFont(DisplayFont());
    SKIP_UNLESS_DRAWN(label.font(), c.run);
    label.SetAutoSize(true);
    label.SetCaption(c.text);
    const ReferenceLine reference(label.font(), c.text, 8 * label.CharWidth());
    const int from = reference.drawn.Position(c.text.find(c.run));
    const int to = reference.drawn.Position(c.text.find(c.run) + c.run.size());
    const int looked = ExpectCharactersWhereQtDrawsThem(label, reference, from, to);
    EXPECT_GT(looked, (to - from) / 2);
  }
}

const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const std::string kFlag = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";
const std::string kThumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
const std::string kArabicWords =
    "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 ";
const std::string kMixedWords =
    "abc \xE4\xB8\xAD\xE6\x96\x87 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
    "e\xCC\x81 123 ";

// The widths of lines estimated from their characters' advances are those Qt's layout of each line
// gives, for every kind of text whose shaping stays within a character or a word; a line of several
// segments has each segment start where Qt's layout of the ones before it ends.
TEST(LineWidths, EstimatesAreWhatQtsLayoutGives) {
  const WrapCase cases[] = {
      {"Cjk", CjkLine(300)},
      {"Emoji", Repeat(kFamily + "|" + kFlag + kThumb + " ", 20)},
      {"CombiningMarks", Repeat("e\xCC\x81o\xCC\x88u\xCC\x8A ", 30)},
      {"Hebrew", Repeat("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 40)},
      {"Arabic", Repeat(kArabicWords, 30)},
      {"Devanagari", Repeat("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 ", 30)},
      {"Mixed", Repeat(kMixedWords, 20)},
      {"Controls", Repeat("NUL[\0]SOH[\x01]DEL[\x7F] "s, 20)},
      {"Tabs", Repeat("a\tbc\t\xE4\xB8\xAD\t", 30)},
      {"BrokenUtf8", Repeat("ab\xE4\xB8 \xFF\xC3(", 30)},
      {"SeveralSegments", Repeat(kMixedWords + kArabicWords + kFamily + " ", 200)},
  };
  const QFont font = DisplayFont();
  const double tabStop = 8 * FontWidth(font, QStringLiteral("M"), 64);
  TLayoutStyle style;
  style.font = font;
  style.tabStop = tabStop;
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SKIP_UNLESS_DRAWN(font, c.text.substr(0, 200));
    constexpr std::size_t kBytes = 2048;
    // The line twice over, between a short line and an empty one, with each kind of break.
    const std::string text = "x\n" + c.text + "\r\n" + c.text + "\r";
    TLineWidths widths = TLineWidths::Estimate(text, style, kBytes, TSegmentCut::kOutsideRightToLeftRuns);
    const std::size_t count = SegmentCount(c.text, kBytes);
    double end = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t from = SegmentStart(c.text, k, kBytes, TSegmentCut::kOutsideRightToLeftRuns);
      const std::size_t to = SegmentStart(c.text, k + 1, kBytes, TSegmentCut::kOutsideRightToLeftRuns);
      end += ReferenceLine(font, std::string_view(c.text).substr(from, to - from), tabStop).Advance();
      if (count > 1) {
        for (const qint64 line : {1, 2}) {
          ASSERT_NE(widths.Segments(line), nullptr);
          EXPECT_DOUBLE_EQ(widths.Segments(line)->X(k + 1), end) << "line " << line << ", segment " << k;
        }
      }
    }
    EXPECT_EQ(widths.Segments(0), nullptr);
    EXPECT_EQ(widths.Segments(3), nullptr);
    EXPECT_GE(widths.Width(), end);
    EXPECT_LE(widths.Width(), end + 2);
  }
}

// A font the user may choose that draws ASCII in proportion, not on a grid of columns. Not kerned, so
// that estimates from single characters are exact; kerning is the subject of a test of its own.
QFont ProportionalFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(12);
  font.setKerning(false);
  return font;
}

const std::string kLatinWords = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod. ";

struct HugeLineCase {
  const char* name;
  std::string text;
  QFont font;
};

// The segments as the label cuts a line, each laid out alone by Qt.
struct ReferenceSegments {
  ReferenceSegments(const QFont& font, std::string_view line, double tabStop) {
    const std::size_t count = SegmentCount(line, TLabel::kSegmentBytes);
    for (std::size_t k = 0; k <= count; ++k) {
      starts.push_back(SegmentStart(line, k, TLabel::kSegmentBytes, TLabel::kSegmentCut));
    }
    for (std::size_t k = 0; k < count; ++k) {
      segments.push_back(
          std::make_unique<ReferenceLine>(font, line.substr(starts[k], starts[k + 1] - starts[k]), tabStop));
    }
  }
  // The byte drawn x pixels into segment k.
  std::size_t ByteAt(std::size_t k, double x) const { return starts[k] + segments[k]->ByteAt(x); }
  std::vector<std::size_t> starts;
  std::vector<std::unique_ptr<ReferenceLine>> segments;
};

// A line of over 256 KiB in the label: each of its segments stands where the ones before it end by
// what the font draws them as, so that neighbours touch (no blank stretch between them, no overlap)
// whatever the width of the line's characters, and the scroll range reaches the line's end.
TEST(UnicodeLabel, SegmentsOfAHugeLineTouchAndItsEndIsReached) {
  const HugeLineCase cases[] = {
      {"Cjk", CjkLine(100'000), DisplayFont()},
      {"Emoji", Repeat(kFamily + "|" + kFlag + kThumb + " ", 8'000), DisplayFont()},
      {"Mixed", Repeat(kMixedWords, 8'000), DisplayFont()},
      {"AsciiInAProportionalFont", Repeat(kLatinWords, 4'000), ProportionalFont()},
  };
  for (const HugeLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.text.size(), std::size_t{256} << 10);
    TScrollBox box;
    box.resize(700, 200);
    auto* label = new TLabel(box.Content());
    label->setFont(c.font);
    SKIP_UNLESS_DRAWN(label->font(), c.text.substr(0, 400));
    label->SetAutoSize(true);
    box.SetAlign(label, TAlign::alNone);
    label->SetCaption(c.text);
    box.show();
    const ReferenceSegments reference(label->font(), c.text, 8 * label->CharWidth());
    const std::size_t count = reference.segments.size();
    std::vector<double> xs{0.0};
    for (const auto& segment : reference.segments) {
      xs.push_back(xs.back() + segment->Advance());
    }
    QScrollBar* bar = box.horizontalScrollBar();
    // Around a few segments' starts, every half pixel finds the byte drawn there.
    for (const std::size_t k : {std::size_t{1}, std::size_t{2}, count / 2, count - 1}) {
      SCOPED_TRACE("segment " + std::to_string(k));
      bar->setValue(static_cast<int>(xs[k]) - 300);
      box.viewport()->grab();
      QCoreApplication::processEvents();
      int wrong = 0;
      for (double x = xs[k] - 30; x < xs[k] + 30; x += 0.5) {
        const std::size_t in = x < xs[k] ? k - 1 : k;
        wrong += label->ByteAt(0, x) == reference.ByteAt(in, x - xs[in]) ? 0 : 1;
      }
      EXPECT_EQ(wrong, 0);
    }
    // Scrolled to the end, the line's end is in view and nothing lies past it.
    for (int i = 0; i < 3; ++i) {
      bar->setValue(bar->maximum());
      box.viewport()->grab();
      QCoreApplication::processEvents();
    }
    EXPECT_GE(label->width(), xs.back() + 2 * kMargin);
    EXPECT_LE(label->width(), xs.back() + 2 * kMargin + 3);
    EXPECT_EQ(bar->maximum(), label->width() - box.viewport()->width());
    EXPECT_EQ(label->ByteAt(0, xs.back()), reference.ByteAt(count - 1, xs.back() - xs[count - 1]));
  }
}

// A huge line before the worker's estimates of its advances are back (nothing here lets the event
// loop deliver them): the segments the label lays out stand where the one before them ends, however
// far their columns are from what the font draws, and the end of what it shows stays within reach.
TEST(UnicodeLabel, BeforeItsEstimatesAHugeLinesSegmentsTouchAndItsEndIsReached) {
  const HugeLineCase cases[] = {
      {"Cjk", CjkLine(1'800'000), DisplayFont()},
      {"Emoji", Repeat(kFamily + "|" + kFlag + kThumb + " ", 130'000), DisplayFont()},
      {"AsciiInAProportionalFont", Repeat(kLatinWords, 70'000), ProportionalFont()},
  };
  for (const HugeLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.text.size(), std::size_t{4} << 20);
    TLabel label;
    label.setFont(c.font);
    SKIP_UNLESS_DRAWN(label.font(), c.text.substr(0, 400));
    label.SetCaption(TSharedText(std::string(c.text)));
    const double tabStop = 8 * label.CharWidth();
    // The end of what is shown: the byte drawn at the far right.
    const double textWidth = label.sizeHint().width() - 2 * kMargin;
    const std::size_t shown = label.ByteAt(0, textWidth);
    ASSERT_GT(shown, TLabel::kSegmentBytes * 4);
    const ReferenceSegments reference(label.font(), std::string_view(c.text).substr(0, shown), tabStop);
    const std::size_t count = reference.segments.size();
    for (const std::size_t k : {std::size_t{1}, std::size_t{2}, count / 2}) {
      SCOPED_TRACE("segment " + std::to_string(k));
      // Laid out by a look at the place the previous segment starts at.
      const double before = label.SegmentX(0, k - 1);
      label.ByteAt(0, before + 1);
      const double x = label.SegmentX(0, k);
      EXPECT_NEAR(x - before, reference.segments[k - 1]->Advance(), 1.0 / 64);
      int wrong = 0;
      for (double at = x - 30; at < x + 30; at += 0.5) {
        const std::size_t in = at < x ? k - 1 : k;
        wrong += label.ByteAt(0, at) == reference.ByteAt(in, at - (in == k ? x : before)) ? 0 : 1;
      }
      EXPECT_EQ(wrong, 0);
    }
    // The last segment, laid out, ends within the label's width.
    const double last = label.SegmentX(0, count - 1);
    label.ByteAt(0, last + 1);
    EXPECT_LE(last + reference.segments.back()->Advance(), label.sizeHint().width() - 2 * kMargin + 1);
    EXPECT_EQ(label.ByteAt(0, label.sizeHint().width()), shown);
  }
}

// Where the estimate of a segment's advance is not what the font draws (kerning between clusters,
// which the estimate leaves out), the segments a paint lays out take their real advances: those in
// view touch, and what lies under the mouse is what Qt's layout of each puts there.
TEST(UnicodeLabel, ASegmentLaidOutCorrectsWhereTheNextOneStands) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(12);
  const std::string text = Repeat("AVAWAY To\xC3\xA9 ", 24'000);
  TScrollBox box;
  box.resize(700, 200);
  auto* label = new TLabel(box.Content());
  label->setFont(font);
  label->SetAutoSize(true);
  box.SetAlign(label, TAlign::alNone);
  label->SetCaption(text);
  box.show();
  const double tabStop = 8 * label->CharWidth();
  const std::size_t k = SegmentCount(text, TLabel::kSegmentBytes) / 2;
  std::vector<std::size_t> starts;
  std::vector<std::unique_ptr<ReferenceLine>> segments;
  for (std::size_t j = k - 1; j <= k + 1; ++j) {
    starts.push_back(SegmentStart(text, j, TLabel::kSegmentBytes, TLabel::kSegmentCut));
  }
  for (std::size_t j = 0; j < 2; ++j) {
    segments.push_back(std::make_unique<ReferenceLine>(
        label->font(), std::string_view(text).substr(starts[j], starts[j + 1] - starts[j]), tabStop));
  }
  if (std::abs(label->SegmentX(0, k + 1) - label->SegmentX(0, k) - segments[1]->Advance()) < 1) {
    GTEST_SKIP() << "the font kerns nothing here: the estimates are exact";
  }
  box.horizontalScrollBar()->setValue(static_cast<int>(label->SegmentX(0, k)) - 350);
  box.viewport()->grab();
  QCoreApplication::processEvents();
  const double x0 = label->SegmentX(0, k - 1);
  const double x1 = label->SegmentX(0, k);
  EXPECT_DOUBLE_EQ(x1 - x0, segments[0]->Advance());
  EXPECT_DOUBLE_EQ(label->SegmentX(0, k + 1) - x1, segments[1]->Advance());
  int wrong = 0;
  for (double x = x1 - 30; x < x1 + 30; x += 0.5) {
    const std::size_t in = x < x1 ? 0 : 1;
    wrong += label->ByteAt(0, x) == starts[in] + segments[in]->ByteAt(x - (in == 0 ? x0 : x1)) ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0);
}

// Lines with right-to-left runs of several KiB, longer than the label's segments: the label shows them
// as Qt's layout of the whole line does (a run reversed as a whole, its first part rightmost, digits in
// it left to right, the left-to-right text around it where it stands), so that each character is
// found at the place Qt draws it at.
TEST(UnicodeLabel, LongRightToLeftRunsAreDrawnAsQtDrawsTheWholeLine) {
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";                  // שלום
  const std::string arabic = "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ";  // السلام
  const std::string lead = Repeat("abc def ", 100);
  const WrapCase cases[] = {
      {"PureHebrew", Repeat(hebrew, 700)},
      {"ArabicBetweenLeftToRight", lead + Repeat(kArabicWords, 300) + "xyz end"},
      {"DigitsInTheRun", lead + Repeat(arabic + "123 ", 400) + "xyz"},
      {"TwoRunsAndBrackets",
       lead + "(" + Repeat(hebrew + arabic, 200) + ") mid " + Repeat(arabic, 400) + ".end"},
      {"RunStartsTheLine", Repeat(arabic, 500) + "tail text"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.text.size(), 3 * TLabel::kSegmentBytes);
    TLabel label;
    label.setFont(DisplayFont());
    SKIP_UNLESS_DRAWN(label.font(), c.text.substr(0, 600));
    label.SetCaption(c.text);
    const ReferenceLine reference(label.font(), c.text, 8 * label.CharWidth());
    // A few hundred characters, spread over the line.
    const int size = static_cast<int>(reference.drawn.text.size());
    EXPECT_GT(ExpectCharactersWhereQtDrawsThem(label, reference, 0, size, std::max(1, size / 400)), 100);
    // The line's ends are where Qt puts them.
    EXPECT_NEAR(label.sizeHint().width() - 2 * kMargin, reference.layout.lineAt(0).naturalTextWidth(), 2);
  }
}

// A right-to-left line of over 256 KiB, placed by estimates: it reads right to left across the whole
// line, its start at the right end and its end at the left, and across the starts of its segments (in
// view, laid out) the bytes drawn go on without a jump (each found where it is drawn).
TEST(UnicodeLabel, AHugeRightToLeftLineReadsRightToLeftThroughout) {
  const std::string text = Repeat(kArabicWords, 12'000);
  TLabel label;
  label.setFont(DisplayFont());
  SKIP_UNLESS_DRAWN(label.font(), text.substr(0, 600));
  label.SetCaption(text);
  const double width = label.sizeHint().width() - 2 * kMargin;
  EXPECT_GT(label.ByteAt(0, 1), text.size() - kArabicWords.size());
  // Past the run at the right end, the line's last blank: a blank at the end of a line stands apart.
  EXPECT_LT(label.ByteAt(0, width - 2 * label.CharWidth()), kArabicWords.size());
  const std::size_t count = SegmentCount(text, TLabel::kSegmentBytes);
  for (const std::size_t k : {std::size_t{1}, count / 2, count - 1}) {
    SCOPED_TRACE("segment " + std::to_string(k));
    const std::size_t seam = SegmentStart(text, k, TLabel::kSegmentBytes, TLabel::kSegmentCut);
    // Where the seam is drawn: found by halves, as the bytes fall while x grows.
    double left = 0;
    double right = width;
    while (right - left > 0.25) {
      const double middle = (left + right) / 2;
      (label.ByteAt(0, middle) >= seam ? left : right) = middle;
    }
    std::size_t previous = label.ByteAt(0, left - 40);
    int rising = 0;
    std::size_t largestStep = 0;
    for (double x = left - 40; x < left + 40; x += 0.5) {
      const std::size_t at = label.ByteAt(0, x);
      rising += at > previous ? 1 : 0;
      largestStep = std::max(largestStep, previous - std::min(previous, at));
      previous = at;
    }
    EXPECT_EQ(rising, 0);
    EXPECT_LT(largestStep, 16u);  // a word at most, never a segment's bytes
  }
}

}  // namespace
}  // namespace sarvento
