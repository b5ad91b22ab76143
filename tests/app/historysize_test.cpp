// The history's size entries without the main window: the caption, and the mark that sits on the entry
// of the limit or on none.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <array>

#include "app/historysize.h"

namespace sarvento::testing {
namespace {

class HistorySizeTest : public ::testing::Test {
 protected:
  HistorySizeTest() {
    group.setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i] = group.addAction(QString::number(kSizes[i]));
      entries[i]->setCheckable(true);
      entries[i]->setData(kSizes[i]);
    }
  }
  ~HistorySizeTest() override { MaxListItems = 0; }

  int Marked() const {
    const QAction* marked = group.checkedAction();
    return marked == nullptr ? -1 : marked->data().toInt();
  }

  static constexpr std::array<int, 3> kSizes{5, 10, 25};
  QAction caption;
  QActionGroup group{nullptr};
  std::array<QAction*, 3> entries{};
  THistorySize size{caption, group};
};

TEST_F(HistorySizeTest, LimitIsMarkedOnItsEntryOrOnNone) {
  size.Set(10);
  EXPECT_EQ(MaxListItems, 10);
  EXPECT_EQ(Marked(), 10);
  EXPECT_EQ(caption.text(), QStringLiteral("Max Items Kept in History: 10"));

  size.Set(7);  // no entry offers it: the mark of the last limit goes
  EXPECT_EQ(MaxListItems, 7);
  EXPECT_EQ(Marked(), -1);
  EXPECT_EQ(caption.text(), QStringLiteral("Max Items Kept in History: 7"));
}

TEST_F(HistorySizeTest, ChoosingAnEntryTakesItsSizeAndTheMarkedOneStaysMarked) {
  size.Set(5);
  entries[2]->trigger();
  size.Choose(*entries[2]);
  EXPECT_EQ(MaxListItems, 25);
  EXPECT_EQ(Marked(), 25);
  EXPECT_EQ(caption.text(), QStringLiteral("Max Items Kept in History: 25"));

  entries[2]->trigger();  // the group lets the marked entry drop its mark
  ASSERT_EQ(Marked(), -1);
  size.Choose(*entries[2]);
  EXPECT_EQ(Marked(), 25);
  EXPECT_EQ(MaxListItems, 25);
}

}  // namespace
}  // namespace sarvento::testing
