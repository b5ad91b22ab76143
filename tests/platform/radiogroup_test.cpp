// The radio group the base dialog uses: items from a form description, the selected index both ways,
// and the exclusive choice surviving a cleared selection.
#include "platform/radiogroup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QStringList>
#include <QTest>
#include <QVariant>

namespace sarvento {
namespace {

const QStringList kItems = {"Binary (base 2)", "Octal (base 8)", "Decimal (base 10)", "Hexadecimal (16)"};

int CheckedCount(const TRadioGroup& group) {
  int checked = 0;
  for (int i = 0; i < group.Items().size(); ++i) {
    checked += group.Button(i)->isChecked() ? 1 : 0;
  }
  return checked;
}

class RadioGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The way a form description sets the items: through the property, not the C++ setter.
    ASSERT_TRUE(group_.setProperty("items", QVariant(kItems)));
  }
  TRadioGroup group_;
};

TEST_F(RadioGroupTest, ItemsBecomeButtonsInOrderWithNothingSelected) {
  EXPECT_EQ(group_.Items(), kItems);
  for (int i = 0; i < kItems.size(); ++i) {
    ASSERT_NE(group_.Button(i), nullptr) << i;
    EXPECT_EQ(group_.Button(i)->text(), kItems[i]);
  }
  EXPECT_EQ(group_.Button(kItems.size()), nullptr);
  EXPECT_EQ(group_.ItemIndex(), -1);
  EXPECT_EQ(CheckedCount(group_), 0);
}

TEST_F(RadioGroupTest, SetItemIndexSelectsOneItemOrNone) {
  struct Case {
    int before;  // -1: nothing selected first
    int set;
    int expected;
  };
  const Case cases[] = {
      {-1, 0, 0},  {-1, 3, 3}, {2, 1, 1},   {3, 3, 3},                 // in range
      {2, -1, -1}, {2, 4, -1}, {1, -2, -1}, {0, 99, -1}, {-1, 4, -1},  // out of range clears
  };
  for (const Case& c : cases) {
    group_.SetItemIndex(c.before);
    group_.SetItemIndex(c.set);
    EXPECT_EQ(group_.ItemIndex(), c.expected) << c.before << " then " << c.set;
    EXPECT_EQ(CheckedCount(group_), c.expected < 0 ? 0 : 1) << c.before << " then " << c.set;
  }
}

TEST_F(RadioGroupTest, ChoiceStaysExclusiveAfterTheSelectionWasCleared) {
  group_.SetItemIndex(1);
  group_.SetItemIndex(-1);
  group_.SetItemIndex(2);
  group_.Button(0)->click();  // the user's choice
  EXPECT_EQ(group_.ItemIndex(), 0);
  EXPECT_EQ(CheckedCount(group_), 1);
  // A click on the selected item keeps it: a radio group never lets the user clear its choice.
  group_.Button(0)->click();
  EXPECT_EQ(group_.ItemIndex(), 0);
}

TEST_F(RadioGroupTest, UsersClickIsReadBack) {
  group_.show();
  group_.SetItemIndex(3);
  QTest::mouseClick(group_.Button(1), Qt::LeftButton);
  EXPECT_EQ(group_.ItemIndex(), 1);
  EXPECT_EQ(CheckedCount(group_), 1);
}

TEST_F(RadioGroupTest, NewItemsReplaceTheOldAndClearTheSelection) {
  group_.SetItemIndex(2);
  group_.SetItems({"a", "b"});
  EXPECT_EQ(group_.Items(), QStringList({"a", "b"}));
  EXPECT_EQ(group_.ItemIndex(), -1);
  EXPECT_EQ(group_.Button(2), nullptr);
  group_.SetItemIndex(1);
  EXPECT_EQ(group_.ItemIndex(), 1);
  EXPECT_EQ(group_.findChildren<QAbstractButton*>().size(), 2);
}

}  // namespace
}  // namespace sarvento
