#include "widgets/memo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "clipboard/clipboard.h"

namespace sarvento {
namespace {

struct LineCase {
  std::string added;
  std::size_t lines;
};

TEST(TMemo, EachAddStartsANewLineAndLineBreaksInsideSplitIt) {
  const LineCase cases[] = {
      {"", 1},     {"one", 1},    {"a\nb", 2},       {"a\r\nb", 2},
      {"a\rb", 2}, {"a\n\nb", 3}, {"trailing\n", 2}, {"\xC3\xA9t\xC3\xA9", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added);
    TMemo memo;
    memo.Add(c.added);
    EXPECT_EQ(memo.LineCount(), c.lines);
    EXPECT_EQ(memo.Text(), c.added + "\n");
  }
}

TEST(TMemo, AppendsKeepEarlierLinesAndClearEmptiesTheLog) {
  TMemo memo;
  memo.Add("first");
  memo.Add("second\r\nthird");
  EXPECT_EQ(memo.Text(), "first\nsecond\r\nthird\n");
  EXPECT_EQ(memo.LineCount(), 3u);
  memo.Clear();
  EXPECT_EQ(memo.Text(), "");
  EXPECT_EQ(memo.LineCount(), 0u);
  memo.Add("again");
  EXPECT_EQ(memo.LineCount(), 1u);
}

// A log of 100001 lines whose last line wraps over many rows: the scroll bar counts logical lines,
// its end shows the log's end, and nothing ever scrolls sideways.
TEST(TMemo, ScrollBarCountsLinesAndItsEndShowsTheLastRow) {
  TMemo memo;
  memo.resize(200, 100);
  std::string many;
  for (int i = 0; i < 100000; ++i) {
    many += "line\n";
  }
  many += std::string(5000, 'x');
  memo.Add(many);
  ASSERT_EQ(memo.LineCount(), 100001u);
  EXPECT_EQ(memo.verticalScrollBar()->maximum(), 100000);
  EXPECT_EQ(memo.verticalScrollBar()->value(), 100000);
  EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  memo.Clear();
  EXPECT_EQ(memo.verticalScrollBar()->maximum(), 0);
}

// Keys and the clipboard, as a user drives the log.
struct KeyStep {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

struct SelectCase {
  const char* name;
  std::vector<std::string> added;
  std::vector<KeyStep> keys;
  std::string copied;
};

class MemoView : public ::testing::Test {
 protected:
  void SetUp() override {
    memo.resize(400, 200);
    memo.show();
    memo.setFocus();
    Clipboard().SetAsText("before");
  }
  void Press(const std::vector<KeyStep>& keys) {
    for (const KeyStep& k : keys) {
      QTest::keyClick(&memo, k.key, k.modifiers);
    }
  }
  std::string Copied() {
    QTest::keySequence(&memo, QKeySequence::Copy);
    return Clipboard().AsText();
  }
  // The point of the place after `before` on row `row` of the view (its middle in height), as the
  // font lays the row out.
  QPoint At(int row, const QString& before) const {
    const double x = QFontMetricsF(memo.font()).horizontalAdvance(before);
    const int lineHeight = QFontMetrics(memo.font()).height();
    return {static_cast<int>(std::lround(2 + x)), row * lineHeight + lineHeight / 2};
  }
  TMemo memo;
};

constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kControl = Qt::ControlModifier;

TEST_F(MemoView, KeysSelectAndTheCopyKeyCopiesTheSelectedBytes) {
  const SelectCase cases[] = {
      {"ShiftRight", {"first line", "second"}, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}}, "fi"},
      {"AcrossALineEnd",
       {"ab", "cd"},
       {{Qt::Key_End, kNone}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}},
       "\nc"},
      {"ShiftDown", {"one\r\ntwo"}, {{Qt::Key_Down, kShift}}, "one\r\n"},
      {"MultiByteFromTheEnd",
       {"x", "\xC3\xA9t\xC3\xA9"},
       {{Qt::Key_End, kControl}, {Qt::Key_Left, kShift}, {Qt::Key_Left, kShift}, {Qt::Key_Left, kShift}},
       "\xC3\xA9t\xC3\xA9"},
      {"ATabIsOneStep",
       {"a\tb"},
       {{Qt::Key_Right, kNone}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}},
       "\tb"},
      {"SelectAll", {"first", "second\nthird"}, {{Qt::Key_A, kControl}}, "first\nsecond\nthird"},
      {"CtrlHomeBack",
       {"first", "second"},
       {{Qt::Key_End, kControl}, {Qt::Key_Home, kControl | kShift}},
       "first\nsecond"},
      {"MovingDropsTheSelection",
       {"abc"},
       {{Qt::Key_Right, kShift}, {Qt::Key_Right, kNone}, {Qt::Key_Right, kShift}},
       "c"},
      {"NothingSelectedCopiesNothing", {"abc"}, {{Qt::Key_Right, kNone}}, "before"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    memo.Clear();
    Clipboard().SetAsText("before");
    for (const std::string& text : c.added) {
      memo.Add(text);
    }
    QTest::keyClick(&memo, Qt::Key_Home, kControl);
    Press(c.keys);
    EXPECT_EQ(Copied(), c.copied);
  }
}

TEST_F(MemoView, MouseDragAndShiftClickSelect) {
  memo.Add("0123456789");
  memo.Add("abcdefghij");
  QTest::mousePress(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(0, "01"));
  QTest::mouseMove(memo.viewport(), At(1, "abcde"));
  QTest::mouseRelease(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(1, "abcde"));
  EXPECT_EQ(Copied(), "23456789\nabcde");
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::ShiftModifier, At(0, "01234567"));
  EXPECT_EQ(Copied(), "234567");
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(1, "abc"));
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::ShiftModifier, At(5, ""));  // below the text
  EXPECT_EQ(Copied(), "defghij");
}

// A long line wraps at the view's width: each row down goes one row's worth of columns further along
// the same line, and nothing is out of view to the right.
TEST_F(MemoView, LongLinesWrapAtTheViewsWidth) {
  std::string line;
  for (int i = 0; i < 1000; ++i) {
    line += static_cast<char>('a' + i % 26);
  }
  memo.Add(line);
  memo.Add("next");
  QTest::keyClick(&memo, Qt::Key_Home, kControl);
  QTest::keyClick(&memo, Qt::Key_Down, kShift);
  const std::string firstRow = Copied();
  ASSERT_FALSE(firstRow.empty());
  EXPECT_EQ(firstRow, line.substr(0, firstRow.size()));
  // As much of the line as fits the view's width less its margins, by the font's advances.
  const QFontMetricsF metrics(memo.font());
  const double room = memo.viewport()->width() - 4;
  EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(firstRow)), room);
  EXPECT_GT(metrics.horizontalAdvance(QString::fromStdString(line.substr(0, firstRow.size() + 1))), room);
  // Each row down goes on from where the row before ended; End goes to the end of the row, not of
  // the line; every row fits the view.
  QTest::keyClick(&memo, Qt::Key_Down, kShift);
  const std::string twoRows = Copied();
  ASSERT_GT(twoRows.size(), firstRow.size());
  EXPECT_EQ(twoRows, line.substr(0, twoRows.size()));
  QTest::keyClick(&memo, Qt::Key_End, kShift);
  const std::string threeRows = Copied();
  ASSERT_GT(threeRows.size(), twoRows.size());
  EXPECT_LT(threeRows.size(), line.size());
  EXPECT_EQ(threeRows, line.substr(0, threeRows.size()));
  for (const auto& [from, to] :
       {std::pair{firstRow.size(), twoRows.size()}, std::pair{twoRows.size(), threeRows.size()}}) {
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(line.substr(from, to - from))), room);
    EXPECT_GT(metrics.horizontalAdvance(QString::fromStdString(line.substr(from, to - from + 1))), room);
  }
  EXPECT_FALSE(memo.horizontalScrollBar()->isVisible());
  // The mouse finds the wrapped rows too: the start of row 1 is one row's worth along the line.
  const QString secondRow = QString::fromStdString(line.substr(firstRow.size(), 3));
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(1, ""));
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::ShiftModifier, At(1, secondRow));
  EXPECT_EQ(Copied(), line.substr(firstRow.size(), 3));
}

TEST_F(MemoView, KeysScrollAndTheEndStaysInViewAsLinesCome) {
  for (int i = 0; i < 1000; ++i) {
    memo.Add("line " + std::to_string(i));
  }
  QScrollBar& bar = *memo.verticalScrollBar();
  const int rows = bar.pageStep();
  ASSERT_GT(rows, 1);
  EXPECT_EQ(bar.value(), bar.maximum()) << "a log starts at its end";
  EXPECT_EQ(bar.maximum(), 1000 - rows);
  memo.Add("one more");
  EXPECT_EQ(bar.value(), bar.maximum());
  EXPECT_EQ(bar.maximum(), 1001 - rows);

  QTest::keyClick(&memo, Qt::Key_Home, kControl);
  EXPECT_EQ(bar.value(), 0);
  QTest::keyClick(&memo, Qt::Key_PageDown);
  EXPECT_EQ(bar.value(), rows);
  QTest::keyClick(&memo, Qt::Key_PageUp);
  EXPECT_EQ(bar.value(), 0);
  // The cursor walks down the rows in view, and the view follows it past the last.
  for (int i = 0; i < rows; ++i) {
    QTest::keyClick(&memo, Qt::Key_Down);
  }
  EXPECT_EQ(bar.value(), 1);
  // Scrolled back, the view stays where the user put it while lines come.
  memo.Add("another");
  EXPECT_EQ(bar.value(), 1);
  QTest::keyClick(&memo, Qt::Key_End, kControl);
  EXPECT_EQ(bar.value(), bar.maximum());
  memo.Add("last");
  EXPECT_EQ(bar.value(), bar.maximum());
  EXPECT_EQ(bar.maximum(), 1003 - rows);
}

// The log keeps its text in compressed blocks and decompresses a few at a time: a log of 12 MiB, far
// more than those few, shows the right line wherever it is scrolled to, and selections
// that cross blocks copy the very bytes.
class LargeLog : public MemoView {
 protected:
  void SetUp() override {
    MemoView::SetUp();
    for (int text = 0; text < 12; ++text) {
      std::string added;
      for (int line = 0; line < 40000; ++line) {
        const std::size_t n = static_cast<std::size_t>(text) * 40000 + static_cast<std::size_t>(line);
        added += "text " + std::to_string(text) + " line " + std::to_string(line) + " " +
                 std::string(n % 23, static_cast<char>('a' + n % 26)) + (line + 1 < 40000 ? "\n" : "");
      }
      memo.Add(added);
      all += added + "\n";
    }
    ASSERT_GT(all.size(), 2 * TTextStore::kBlockBytes * TTextStore::kCacheBlocks);
    memo.Store().WaitIdle();
    ASSERT_EQ(memo.Store().Stats().rawBlocks, 1u) << "every block but the newest is compressed";
  }
  std::string all;
};

TEST_F(LargeLog, ScrollsAnywhereAndShowsTheLineThere) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\n', start);
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(memo.LineCount(), lines.size());
  QScrollBar& bar = *memo.verticalScrollBar();
  QImage target(memo.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (int step = 0; step <= 40; ++step) {
    const int line = static_cast<int>((static_cast<long long>(bar.maximum()) * ((step * 7919) % 41)) / 40);
    SCOPED_TRACE(line);
    bar.setValue(line);
    memo.viewport()->render(&target);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(0, ""));
    QTest::keyClick(&memo, Qt::Key_End, kShift);
    ASSERT_EQ(Copied(), lines[static_cast<std::size_t>(line)]);
  }
}

TEST_F(LargeLog, SelectionsAcrossBlocksCopyTheirBytes) {
  constexpr std::size_t kBlock = std::size_t{256} << 10;
  for (const std::size_t boundary : {kBlock, 5 * kBlock, 47 * kBlock}) {
    SCOPED_TRACE(boundary);
    ASSERT_LT(boundary + 5000, all.size());
    // Offsets as the accessibility interface gives them, and as the keys then extend them.
    memo.SelectBytes(boundary - 3000, boundary + 5000);
    const TMemo::TByteSelection selection = memo.SelectionBytes();
    const std::string expected = all.substr(selection.start, selection.end - selection.start);
    EXPECT_EQ(memo.SelectedText(), expected);
    EXPECT_EQ(Copied(), expected);
    EXPECT_LE(selection.start, boundary - 3000);
    EXPECT_GE(selection.end + 4, boundary + 5000);
  }
  QTest::keyClick(&memo, Qt::Key_A, kControl);
  EXPECT_EQ(Copied(), all.substr(0, all.size() - 1));
}

// The history is hidden by default: a hidden log finds the lines of a large text on a worker thread,
// and holds the text as given only until then.
class HiddenLog : public MemoView {
 protected:
  void SetUp() override {
    memo.resize(800, 200);  // wide enough for every line on one row
    Clipboard().SetAsText("before");
  }
  // Line i of text t, ended by the text's own kind of break (LF, CR LF, lone CR, as the lines come).
  static std::string Line(int t, std::size_t i) {
    return "text " + std::to_string(t) + " line " + std::to_string(i) + std::string(i % 29, 'x');
  }
  static const char* Break(int t, std::size_t i) {
    static const char* const kBreaks[] = {"\n", "\r\n", "\r"};
    return t == 0 ? "\n" : kBreaks[i % 3];
  }
  // A text of about `bytes` bytes, and how many lines it has.
  static std::pair<TSharedText, std::size_t> Text(int t, std::size_t bytes,
                                                  std::weak_ptr<const void>& owner) {
    auto text = std::make_shared<std::string>();
    std::size_t lines = 0;
    while (text->size() < bytes) {
      *text += Line(t, lines);
      *text += Break(t, lines);
      ++lines;
    }
    *text += Line(t, lines++);  // the last line has no break of its own
    owner = text;
    return {TSharedText(text, *text), lines};
  }
  // The texts' lines come back when the log is shown, wherever it is scrolled to: `at` are (text, line
  // of it, line of the log).
  void ExpectLines(const std::vector<std::tuple<int, std::size_t, int>>& at) {
    memo.show();
    QScrollBar& bar = *memo.verticalScrollBar();
    for (const auto& [t, i, line] : at) {
      SCOPED_TRACE("line " + std::to_string(line));
      // The last lines are in view below the top at the bar's end.
      const int top = std::min(line, bar.maximum());
      bar.setValue(top);
      ASSERT_EQ(bar.value(), top);
      QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(line - top, ""));
      QTest::keyClick(&memo, Qt::Key_End, kShift);
      EXPECT_EQ(Copied(), t < 0 ? std::string("added while the worker ran") : Line(t, i));
    }
  }
  // Lets the worker end and its result come back, as the event loop would: twice, as the texts added
  // while the worker ran go to it together once its first result is in.
  static void Settle() {
    for (int round = 0; round < 2; ++round) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }
};

TEST_F(HiddenLog, ManyWaitingTextsAreIndexedOnAWorkerInTheOrderAddedAndLetGo) {
  std::weak_ptr<const void> first, second;
  std::size_t lines0 = 0, lines1 = 0;
  {
    auto [text0, n0] = Text(0, std::size_t{40} << 20, first);
    auto [text1, n1] = Text(1, std::size_t{30} << 20, second);
    lines0 = n0;
    lines1 = n1;
    memo.Add(std::move(text0));
    memo.Add(std::move(text1));
  }
  // Added while the worker may still be finding the lines of the two before it.
  memo.Add("added while the worker ran");
  Settle();
  memo.Store().WaitIdle();
  // Neither the log nor its store holds the texts as given any more: only their compressed form.
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(second.expired());
  ASSERT_EQ(memo.LineCount(), lines0 + lines1 + 1);
  const int log0 = 0, log1 = static_cast<int>(lines0), last = static_cast<int>(lines0 + lines1);
  ExpectLines({{0, 0, log0},
               {0, 1, log0 + 1},
               {0, lines0 - 1, log1 - 1},
               {1, 0, log1},
               {1, 1, log1 + 1},
               {1, 2, log1 + 2},
               {1, 3, log1 + 3},
               {1, lines1 / 2, log1 + static_cast<int>(lines1 / 2)},
               {1, lines1 - 1, last - 1},
               {-1, 0, last}});
}

// One large text alone, not followed by any other: it is not kept as given until a later capture (the
// label lets go of it then, and its raw bytes would stay beside their compressed form).
TEST_F(HiddenLog, ALargeTextAloneIsLetGoOnceItsLinesAreFound) {
  for (const std::size_t mib : {5, 20}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    memo.Clear();
    std::weak_ptr<const void> owner;
    std::size_t lines = 0;
    {
      auto [text, n] = Text(0, mib << 20, owner);
      lines = n;
      memo.Add(std::move(text));
    }
    Settle();
    memo.Store().WaitIdle();
    EXPECT_TRUE(owner.expired());
    ASSERT_EQ(memo.LineCount(), lines);
  }
  ExpectLines({{0, 0, 0}, {0, 1, 1}});
}

// A Clear while the worker runs: what it found of the texts before is not put in the new log.
TEST_F(HiddenLog, AClearDropsWhatTheWorkerFinds) {
  std::weak_ptr<const void> first, second;
  {
    memo.Add(Text(0, std::size_t{40} << 20, first).first);
    memo.Add(Text(1, std::size_t{30} << 20, second).first);
  }
  memo.Clear();
  memo.Add("added while the worker ran");
  Settle();
  EXPECT_EQ(memo.LineCount(), 1u);
  EXPECT_EQ(memo.Text(), "added while the worker ran\n");
  ExpectLines({{-1, 0, 0}});
}

}  // namespace
}  // namespace sarvento
