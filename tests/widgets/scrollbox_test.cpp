/*
 * Checks how a scroll box sizes the children of its content widget and derives its scroll ranges
 * from them. A child aligned to the client area follows the viewport and adds no range, while an
 * unaligned one keeps its own size and extends the range. Tests parent children to Content(), set
 * alignment through the box, then read geometry and scroll bar maxima directly, with no event loop
 * turn between, so layout has to be up to date when each call returns.
 */
#include "widgets/scrollbox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>

#include "repeat.h"
#include "widgets/image.h"
#include "widgets/label.h"

namespace sarvento {
namespace {

class ScrollBox : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.resize(200, 120);
    // Qt does not show children added to a visible parent by itself, so the tests show each child
    // explicitly.
    box_.show();
  }
  TScrollBox box_;
};

TEST_F(ScrollBox, ClientChildFillsTheVisibleArea) {
  auto* child = new QWidget(box_.Content());
  box_.SetAlign(child, TAlign::alClient);
  child->show();
  EXPECT_EQ(child->geometry(), QRect(QPoint(0, 0), box_.viewport()->size()));
  box_.resize(300, 250);
  // The alignment outlasts the resize: SetAlign is not called again.
  EXPECT_EQ(child->geometry(), QRect(QPoint(0, 0), box_.viewport()->size()));
  EXPECT_EQ(box_.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(box_.horizontalScrollBar()->maximum(), 0);
}

TEST_F(ScrollBox, AutoSizedChildKeepsItsSizeAndScrolls) {
  auto* label = new TLabel(box_.Content());
  label->SetCaption(Repeat("a line wider than the box is, in any font the machine has\n", 50));
  label->show();
  EXPECT_EQ(label->size(), label->sizeHint());
  EXPECT_EQ(label->pos(), QPoint(0, 0));
  // The larger of label and viewport in each dimension: a 600x90 label in a 200x120 viewport would
  // give 600x120.
  EXPECT_EQ(box_.Content()->size(), label->size().expandedTo(box_.viewport()->size()));
  EXPECT_GT(box_.verticalScrollBar()->maximum(), 0);
  EXPECT_GT(box_.horizontalScrollBar()->maximum(), 0);

  // A shorter caption shrinks the range again.
  label->SetCaption("x");
  EXPECT_EQ(box_.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(box_.horizontalScrollBar()->maximum(), 0);
}

TEST_F(ScrollBox, HiddenChildrenDoNotCount) {
  auto* label = new TLabel(box_.Content());
  label->SetCaption(Repeat("a line wider than the box is, in any font the machine has\n", 50));
  label->show();
  ASSERT_GT(box_.verticalScrollBar()->maximum(), 0);
  label->hide();
  EXPECT_EQ(box_.verticalScrollBar()->maximum(), 0);
  label->show();
  EXPECT_GT(box_.verticalScrollBar()->maximum(), 0);
}

TEST_F(ScrollBox, ClientChildStaysInViewWhileContentScrolls) {
  auto* label = new TLabel(box_.Content());
  label->SetCaption(Repeat("text\n", 200));
  label->show();
  auto* list = new QWidget(box_.Content());
  box_.SetAlign(list, TAlign::alClient);
  list->show();
  // The 200 lines must give a range of at least 150, as a scroll bar clamps larger values to its
  // maximum.
  box_.verticalScrollBar()->setValue(150);
  // In content coordinates the child moves down by the scrolled 150, which cancels the content's
  // shift up.
  EXPECT_EQ(list->geometry(), QRect(QPoint(0, 150), box_.viewport()->size()));
  EXPECT_EQ(list->mapTo(&box_, QPoint(0, 0)), box_.viewport()->mapTo(&box_, QPoint(0, 0)));
}

TEST_F(ScrollBox, ChangingAlignmentReplacesTheChild) {
  auto* label = new TLabel(box_.Content());
  label->SetCaption(Repeat("a line wider than the box is, in any font the machine has\n", 50));
  label->show();
  // Stretch on: the label fills the box and no longer sizes itself.
  label->SetAutoSize(false);
  box_.SetAlign(label, TAlign::alClient);
  EXPECT_EQ(box_.Align(label), TAlign::alClient);
  EXPECT_EQ(label->geometry(), QRect(QPoint(0, 0), box_.viewport()->size()));
  // The caption still has its 50 lines, but a client child adds no range.
  EXPECT_EQ(box_.verticalScrollBar()->maximum(), 0);
  // And back.
  label->SetAutoSize(true);
  box_.SetAlign(label, TAlign::alNone);
  EXPECT_EQ(label->size(), label->sizeHint());
  EXPECT_GT(box_.verticalScrollBar()->maximum(), 0);
}

TEST(ScrollBoxImage, AutoSizedImageScrolls) {
  TScrollBox box;
  box.resize(100, 80);
  box.show();
  auto* image = new TImage(box.Content());
  image->Picture().Bitmap().SetImage(QImage(300, 50, QImage::Format_RGB32));
  image->PictureChanged();
  image->show();
  EXPECT_EQ(image->size(), QSize(300, 50));
  // At least 200 of the picture's 300 pixels lie outside the 100 pixel wide box.
  EXPECT_GT(box.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace sarvento
