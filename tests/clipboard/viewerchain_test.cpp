#include "clipboard/viewerchain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clipboard/clipboard.h"

namespace sarvento {
namespace {

struct Delivery {
  std::string viewer;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HWND nextAtDelivery;
  bool operator==(const Delivery&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivery& d) {
  return out << d.viewer << ":" << std::hex << d.message << std::dec << "(" << d.wParam << "," << d.lParam
             << ") next=" << d.nextAtDelivery;
}

// A viewer that follows the rules: it records what reaches it, keeps its link to the next viewer
// and passes every message on.
class RecordingViewer : public TMessageTarget {
 public:
  RecordingViewer(std::string name, std::vector<Delivery>* log)
      : name_(std::move(name)), log_(log), handle_(RegisterWindow(this)) {}
  ~RecordingViewer() override { UnregisterWindow(handle_); }

  HWND Handle() const { return handle_; }
  HWND Next() const { return next_; }
  void Join() { next_ = SetClipboardViewer(handle_); }
  bool Leave() { return ChangeClipboardChain(handle_, next_); }
  // Run once, at the next WM_DRAWCLIPBOARD, before it is passed on. It may destroy other viewers or
  // this one; it returns true when it destroyed this one, which then must not touch itself again.
  std::function<bool()> onDraw;

  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    log_->push_back({name_, message, wParam, lParam, next_});
    if (message == WM_DRAWCLIPBOARD) {
      if (onDraw) {
        const std::function<bool()> action = std::move(onDraw);
        onDraw = nullptr;
        if (action()) {
          return 0;
        }
      }
      SendMessage(next_, message, wParam, lParam);
    } else if (message == WM_CHANGECBCHAIN) {
      if (wParam == next_) {
        next_ = static_cast<HWND>(lParam);
      } else {
        SendMessage(next_, message, wParam, lParam);
      }
    }
    return 1;
  }

 private:
  std::string name_;
  std::vector<Delivery>* log_;
  HWND handle_;
  HWND next_ = 0;
};

class ViewerChainTest : public ::testing::Test {
 protected:
  RecordingViewer& Make(const std::string& name) {
    viewers_.push_back(std::make_unique<RecordingViewer>(name, &log_));
    return *viewers_.back();
  }
  // Each viewer joins in turn; the last one to join is the head.
  void JoinAll() {
    for (auto& viewer : viewers_) {
      viewer->Join();
    }
    log_.clear();
  }
  std::vector<std::string> Reached(UINT message) const {
    std::vector<std::string> names;
    for (const Delivery& d : log_) {
      if (d.message == message) {
        names.push_back(d.viewer);
      }
    }
    return names;
  }
  void TearDown() override {
    viewers_.clear();
    EXPECT_EQ(ClipboardChainHead(), 0u) << "a test left viewers in the chain";
  }

  std::vector<Delivery> log_;
  std::vector<std::unique_ptr<RecordingViewer>> viewers_;
};

TEST_F(ViewerChainTest, JoinReturnsThePreviousHeadAfterTheFirstNotification) {
  RecordingViewer& a = Make("a");
  RecordingViewer& b = Make("b");
  a.Join();
  EXPECT_EQ(a.Next(), 0u);
  EXPECT_EQ(ClipboardChainHead(), a.Handle());
  // The notification arrived during the join, before its result was stored.
  EXPECT_EQ(log_, (std::vector<Delivery>{{"a", WM_DRAWCLIPBOARD, 0, 0, 0}}));

  log_.clear();
  b.Join();
  EXPECT_EQ(b.Next(), a.Handle());
  EXPECT_EQ(ClipboardChainHead(), b.Handle());
  // b passed its first notification on to nobody yet; a hears nothing of b's join.
  EXPECT_EQ(log_, (std::vector<Delivery>{{"b", WM_DRAWCLIPBOARD, 0, 0, 0}}));

  b.Leave();
  a.Leave();
}

TEST_F(ViewerChainTest, NotificationReachesEveryViewerFromTheHeadDown) {
  Make("a");
  Make("b");
  Make("c");
  JoinAll();
  NotifyClipboardChanged();
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ViewerChainTest, LeavingRepairsTheChain) {
  const struct {
    const char* leaving;
    std::vector<std::string> reachedAfter;
    HWND expectedHeadIndex;  // into a, b, c
  } cases[] = {
      {"b", {"c", "a"}, 2},  // the middle one: c now links to a
      {"c", {"b", "a"}, 1},  // the head: b is the head
      {"a", {"c", "b"}, 2},  // the last one: b links to nobody
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaving);
    viewers_.clear();
    RecordingViewer& a = Make("a");
    RecordingViewer& b = Make("b");
    RecordingViewer& cv = Make("c");
    JoinAll();
    RecordingViewer* all[] = {&a, &b, &cv};
    RecordingViewer& leaving = *all[c.leaving[0] - 'a'];

    EXPECT_TRUE(leaving.Leave());
    // The message went down from the head until the viewer before the leaving one.
    for (const Delivery& d : log_) {
      EXPECT_EQ(d.message, WM_CHANGECBCHAIN);
      EXPECT_EQ(d.wParam, leaving.Handle());
      EXPECT_EQ(d.lParam, static_cast<LPARAM>(leaving.Next()));
    }
    EXPECT_EQ(ClipboardChainHead(), all[c.expectedHeadIndex]->Handle());
    if (c.leaving[0] == 'a') {
      EXPECT_EQ(b.Next(), 0u);
    }

    log_.clear();
    NotifyClipboardChanged();
    EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), c.reachedAfter);
    for (RecordingViewer* viewer : all) {
      if (viewer != &leaving) {
        viewer->Leave();
      }
    }
  }
}

TEST_F(ViewerChainTest, HeadThatLeavesNamesTheNewHead) {
  const struct {
    const char* name;
    int named;  // index into a, b; -1 for none
    int newHead;
  } cases[] = {
      {"its next viewer", 1, 1},
      {"a viewer further down", 0, 0},
      // A head that names no viewer would cut the others off; the one after it becomes the head.
      {"nobody", -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viewers_.clear();
    RecordingViewer& a = Make("a");
    RecordingViewer& b = Make("b");
    RecordingViewer& head = Make("head");
    JoinAll();
    RecordingViewer* all[] = {&a, &b};
    EXPECT_TRUE(ChangeClipboardChain(head.Handle(), c.named < 0 ? 0 : all[c.named]->Handle()));
    EXPECT_EQ(ClipboardChainHead(), all[c.newHead]->Handle());
    viewers_.clear();
  }
}

TEST_F(ViewerChainTest, LeavingWithoutHavingJoinedOnlyTellsTheChain) {
  RecordingViewer& a = Make("a");
  RecordingViewer& b = Make("b");
  RecordingViewer& outsider = Make("outsider");
  a.Join();
  b.Join();
  log_.clear();

  EXPECT_FALSE(outsider.Leave());
  // Every viewer passed the message on; nobody held the outsider.
  EXPECT_EQ(Reached(WM_CHANGECBCHAIN), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ClipboardChainHead(), b.Handle());
  EXPECT_EQ(b.Next(), a.Handle());
  EXPECT_EQ(a.Next(), 0u);

  log_.clear();
  NotifyClipboardChanged();
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"b", "a"}));

  // With an empty chain the message goes nowhere.
  b.Leave();
  a.Leave();
  log_.clear();
  EXPECT_FALSE(outsider.Leave());
  EXPECT_TRUE(log_.empty());
}

TEST_F(ViewerChainTest, UnregisteringAMemberTakesItOutOfTheChain) {
  RecordingViewer& a = Make("a");
  Make("b");
  Make("c");
  JoinAll();
  viewers_.erase(viewers_.begin() + 1);  // b is destroyed without leaving by itself

  log_.clear();
  NotifyClipboardChanged();
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(viewers_[1]->Next(), a.Handle());
  viewers_.clear();
}

TEST_F(ViewerChainTest, ViewersDestroyedDuringDeliveryAreNotReachedAgain) {
  RecordingViewer& a = Make("a");
  Make("b");
  RecordingViewer& c = Make("c");
  JoinAll();
  // While the head handles the notification, the viewer after it is destroyed: the head hears of it
  // at once and passes the notification on to the one after.
  c.onDraw = [this] {
    viewers_[1].reset();
    return false;
  };
  NotifyClipboardChanged();
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(c.Next(), a.Handle());

  // The last viewer is destroyed by its own handler, while the notification is being delivered to it.
  const HWND aHandle = a.Handle();
  a.onDraw = [this] {
    viewers_[0].reset();
    return true;
  };
  log_.clear();
  NotifyClipboardChanged();
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(c.Next(), 0u);
  EXPECT_EQ(ClipboardChainHead(), c.Handle());
  EXPECT_EQ(SendMessage(aHandle, WM_DRAWCLIPBOARD, 0, 0), 0);

  log_.clear();
  NotifyClipboardChanged();
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"c"}));
  c.Leave();
}

TEST_F(ViewerChainTest, HandlesAreNeverReused) {
  std::vector<HWND> seen;
  for (int i = 0; i < 3; ++i) {
    RecordingViewer viewer("v", &log_);
    seen.push_back(viewer.Handle());
  }
  EXPECT_NE(seen[0], 0u);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_NE(seen[0], seen[2]);
  RecordingViewer live("live", &log_);
  for (HWND stale : seen) {
    EXPECT_EQ(SendMessage(stale, WM_DRAWCLIPBOARD, 0, 0), 0);
  }
  EXPECT_EQ(SendMessage(0, WM_DRAWCLIPBOARD, 0, 0), 0);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(SendMessage(live.Handle(), WM_DRAWCLIPBOARD, 7, 9), 1);
  EXPECT_EQ(log_, (std::vector<Delivery>{{"live", WM_DRAWCLIPBOARD, 7, 9, 0}}));
  EXPECT_EQ(SetClipboardViewer(seen[0]), 0u);
  EXPECT_EQ(ClipboardChainHead(), 0u);
}

TEST_F(ViewerChainTest, JoiningTwiceKeepsTheChainFreeOfLoops) {
  RecordingViewer& a = Make("a");
  RecordingViewer& b = Make("b");
  JoinAll();
  b.Join();
  a.Join();
  EXPECT_EQ(b.Next(), a.Handle());
  EXPECT_EQ(a.Next(), 0u);
  log_.clear();
  NotifyClipboardChanged();
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"b", "a"}));
  b.Leave();
  a.Leave();
}

TEST_F(ViewerChainTest, MessagesPassedRoundInALoopEnd) {
  RecordingViewer& a = Make("a");
  a.Join();
  // A viewer that wrongly names itself as its next viewer.
  struct Looping : TMessageTarget {
    HWND self = 0;
    int calls = 0;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      ++calls;
      return SendMessage(self, message, wParam, lParam);
    }
  } looping;
  looping.self = RegisterWindow(&looping);
  SendMessage(looping.self, WM_DRAWCLIPBOARD, 0, 0);
  EXPECT_GT(looping.calls, 1);
  UnregisterWindow(looping.self);
  a.Leave();
}

TEST_F(ViewerChainTest, ClipboardChangesEnterAtTheHead) {
  Make("a");
  Make("b");
  JoinAll();
  Clipboard().SetAsText("first");
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"b", "a"}));
  log_.clear();
  Clipboard().SetAsText("second");
  EXPECT_EQ(Reached(WM_DRAWCLIPBOARD), (std::vector<std::string>{"b", "a"}));
  viewers_.clear();
}

}  // namespace
}  // namespace sarvento
