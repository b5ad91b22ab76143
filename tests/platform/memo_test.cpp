/*
 * Feeds text to a TMemo and checks what it stores, how many lines it counts and how far its scroll
 * bars reach. No test shares a memo with another, so order does not matter. The widget needs a
 * QApplication to exist first, which the Qt test runner creates.
 */
#include "platform/memo.h"

#include <gtest/gtest.h>
#include <QScrollBar>
#include <string>

namespace sarvento {
namespace {

struct LineCase {
  std::string added;
  std::size_t lines;
};

// CRLF counts as one break and a lone CR or LF as one too. "trailing\n" gives 2 lines because the
// text after its break is an empty line.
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

TEST(TMemo, ScrollRangesCountLinesAndColumnsSoEveryLineIsReachable) {
  TMemo memo;
  memo.resize(200, 100);
  std::string many;
  for (int i = 0; i < 100000; ++i) {
    many += "line\n";
  }
  many += std::string(5000, 'x');
  memo.Add(many);
  ASSERT_EQ(memo.LineCount(), 100001u);
  const int rows = memo.verticalScrollBar()->pageStep();
  ASSERT_GT(rows, 0);
  // The maximum is the topmost line at full scroll, so with 5 visible rows it would be 99996.
  EXPECT_EQ(memo.verticalScrollBar()->maximum() + rows, 100001);
  // The widest line has 5000 columns; the horizontal range reaches its end.
  EXPECT_EQ(memo.horizontalScrollBar()->maximum() + memo.horizontalScrollBar()->pageStep(), 5000);
  memo.Clear();
  EXPECT_EQ(memo.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(memo.horizontalScrollBar()->maximum(), 0);
}

TEST(TMemo, TabsCountToTheNextMultipleOfEightColumns) {
  TMemo memo;
  memo.resize(50, 50);
  memo.Add("ab\tc");  // "ab" fills columns 0-1, the tab runs to column 8, "c" is column 8: 9 columns
  const int pageColumns = memo.horizontalScrollBar()->pageStep();
  // A page of 9 or more columns leaves nothing to scroll, hence the floor at 0.
  EXPECT_EQ(memo.horizontalScrollBar()->maximum(), std::max(0, 9 - pageColumns));
}

}  // namespace
}  // namespace sarvento
