// The main window's link in the viewer chain without the window: its join, its handler of a change,
// the notification passed on to the viewer after it, and the chain repaired when that viewer leaves.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/viewerlink.h"
#include "chainviewer.h"

namespace sarvento::testing {
namespace {

// A viewer that joined before the link, so that the link passes on to it; it counts what reaches it.
class LaterViewer : public TMessageTarget {
 public:
  LaterViewer() : handle(RegisterWindow(this)) { next = SetClipboardViewer(handle); }
  ~LaterViewer() override {
    ChangeClipboardChain(handle, next);
    UnregisterWindow(handle);
  }
  LaterViewer(const LaterViewer&) = delete;
  LaterViewer& operator=(const LaterViewer&) = delete;

  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWCLIPBOARD) {
      ++draws;
    }
    PassOnInChain(next, message, wParam, lParam);
    return 0;
  }

  const HWND handle;
  HWND next = 0;
  int draws = 0;
};

class ViewerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { NextViewer = 0; }
  void TearDown() override { NextViewer = 0; }
};

TEST_F(ViewerLinkTest, NotificationIsHandledThenPassedOnEvenWhenTheHandlerFails) {
  LaterViewer later;
  int handled = 0;
  bool fail = false;
  TViewerLink link([&] {
    ++handled;
    if (fail) {
      throw std::runtime_error("capture failed");
    }
  });
  link.Follow(true);
  ASSERT_EQ(ClipboardChainHead(), link.Handle());
  ASSERT_EQ(NextViewer, later.handle);
  EXPECT_EQ(handled, 1);  // the join's own notification, which the link keeps
  EXPECT_EQ(later.draws, 1);

  NotifyClipboardChanged();
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(later.draws, 2);

  fail = true;
  NotifyClipboardChanged();
  EXPECT_EQ(handled, 3);
  EXPECT_EQ(later.draws, 3);  // the failure stays with the link

  link.Follow(false);
  EXPECT_EQ(ClipboardChainHead(), later.handle);
  NotifyClipboardChanged();
  EXPECT_EQ(handled, 3);
  EXPECT_EQ(later.draws, 4);
}

TEST_F(ViewerLinkTest, NextViewerLeavingIsRepairedAndOtherLeavesArePassedOn) {
  auto last = std::make_unique<LaterViewer>();
  LaterViewer middle;  // between the link and the last
  TViewerLink link([] {});
  link.Follow(true);
  ASSERT_EQ(NextViewer, middle.handle);
  ASSERT_EQ(middle.next, last->handle);

  last.reset();  // leaves behind the middle: the link passes the leave on, the middle repairs itself
  EXPECT_EQ(NextViewer, middle.handle);
  EXPECT_EQ(middle.next, 0u);

  ChangeClipboardChain(middle.handle, middle.next);  // the link's next leaves: the link repairs itself
  EXPECT_EQ(NextViewer, 0u);
  EXPECT_EQ(ClipboardChainHead(), link.Handle());
}

}  // namespace
}  // namespace sarvento::testing
