// The radio group the base dialog uses: items from a form description, the selected index both ways,
// and the exclusive choice surviving a cleared selection.
#include "widgets/radiogroup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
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

TEST(RadioGroupKeysTest, TabLandsOnTheCheckedItemAndArrowsMoveTheChoice) {
  // A window with a button before and after the group, made in that order as a form makes them.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* before = new QPushButton(QStringLiteral("before"), &window);
  auto* group = new TRadioGroup(QStringLiteral("group"), &window);
  group->SetItems(kItems);
  auto* after = new QPushButton(QStringLiteral("after"), &window);
  layout->addWidget(before);
  layout->addWidget(group);
  layout->addWidget(after);
  group->SetItemIndex(2);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* focus;  // nullptr: the button of `checked`
    int checked;
  };
  const Step steps[] = {
      {Qt::Key_Tab, Qt::NoModifier, nullptr, 2},   // into the group: the checked item
      {Qt::Key_Down, Qt::NoModifier, nullptr, 3},  // an arrow moves the choice with the focus
      {Qt::Key_Down, Qt::NoModifier, nullptr, 3},  // and stops at the last item
      {Qt::Key_Up, Qt::NoModifier, nullptr, 2},      {Qt::Key_Left, Qt::NoModifier, nullptr, 1},
      {Qt::Key_Right, Qt::NoModifier, nullptr, 2},   {Qt::Key_Up, Qt::NoModifier, nullptr, 1},
      {Qt::Key_Tab, Qt::NoModifier, after, 1},        // out of the group in one step
      {Qt::Key_Backtab, Qt::NoModifier, nullptr, 1},  // back in: the checked item again
      {Qt::Key_Backtab, Qt::NoModifier, before, 1},
  };
  before->setFocus();
  int index = 0;
  for (const Step& step : steps) {
    QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
    SCOPED_TRACE("step " + std::to_string(index++));
    EXPECT_EQ(group->ItemIndex(), step.checked);
    EXPECT_EQ(QApplication::focusWidget(), step.focus != nullptr ? step.focus : group->Button(step.checked));
  }
}

}  // namespace
}  // namespace sarvento
