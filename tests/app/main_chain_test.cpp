// The clipboard viewer chain with other viewers around the main window, and the recall of history
// entries onto the clipboard with the one notification it must not capture.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "chainviewer.h"
#include "clipboard/viewerchain.h"
#include "main_fixture.h"

namespace sarvento::testing {
namespace {

// A viewer that follows the chain's rules and records what reaches it.
class RecordingViewer : public TMessageTarget {
 public:
  // One message with both its arguments; the defaulted comparison covers all three fields, so a
  // test can compare a whole message at once.
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
  };

  // Registers the window only. Nothing arrives from the chain until Join is called.
  RecordingViewer() : handle(RegisterWindow(this)) {}
  ~RecordingViewer() override {
    // The chain must be left while the handle is still registered; otherwise the viewer in front
    // would go on linking to a window that no longer exists.
    Leave();
    UnregisterWindow(handle);
  }
  // A copy would unregister the same handle a second time, and messages for it would still go to
  // the first object.
  RecordingViewer(const RecordingViewer&) = delete;
  RecordingViewer& operator=(const RecordingViewer&) = delete;

  void Join() {
    // The call makes this window the head and returns the previous head, 0 if there was none. The
    // new viewer gets its first draw message within the call, while next is still 0, so that
    // message is not passed on.
    next = SetClipboardViewer(handle);
    joined = true;
  }
  void Leave() {
    // The flag lets a test leave early and the destructor call Leave again without a second chain
    // change.
    if (joined) {
      joined = false;
      ChangeClipboardChain(handle, next);
    }
  }
  // Counts draw messages only; chain changes are recorded too but left out here.
  int Draws() const {
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [](const Message& m) { return m.message == WM_DRAWCLIPBOARD; }));
  }

  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back({message, wParam, lParam});
    // Also keeps next up to date: when the viewer behind this one leaves, the link is changed
    // here. ClosingTheWindowLinksTheViewersAroundIt relies on it, as nothing else in this class
    // changes next after Join.
    PassOnInChain(next, message, wParam, lParam);
    return 0;
  }

  const HWND handle;
  // The viewer behind this one, 0 at the end of the chain.
  HWND next = 0;
  bool joined = false;
  std::vector<Message> received;
};

class ChainTest : public AppTest {
 protected:
  // Lines passed in must end with a newline. Unless a test asks for IncludeDateTime=1, log lines
  // and entries carry no stamp and can be compared with the bare text.
  void StartWith(std::string_view general = "") {
    // The test's own lines come first: of two equal keys the first counts.
    WriteSettings("[General]\n" + std::string(general) + "FontName=A\nIncludeDateTime=0\n");
    Start();
  }
};

TEST_F(ChainTest, JoinMakesTheWindowHeadWithThePreviousHeadNext) {
  RecordingViewer earlier;
  earlier.Join();
  ASSERT_EQ(earlier.Draws(), 1);  // its own join
  // Put there before the window starts, so that both the capture at start-up and the one caused by
  // joining find it.
  PutText("at start");
  ASSERT_EQ(earlier.Draws(), 2);
  StartWith();
  EXPECT_EQ(ClipboardChainHead(), Form().Handle());
  EXPECT_EQ(NextViewer, earlier.handle);
  // The join's own notification ran one capture (after the start-up's) and was not passed on.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"at start", "at start"}));
  EXPECT_EQ(earlier.Draws(), 2);

  PutText("change");
  EXPECT_EQ(LogLines().back(), "change");
  EXPECT_EQ(Caption(), "change");
  // The window is now the head, so this draw message reached the earlier viewer only because the
  // window passed it on.
  EXPECT_EQ(earlier.Draws(), 3);
}

TEST_F(ChainTest, NextViewerLeavingIsRepairedAndNotPassedOn) {
  RecordingViewer last;
  last.Join();
  StartWith();
  ASSERT_EQ(NextViewer, last.handle);
  // Taken before leaving, so that the chain change itself would show up as one message too many if
  // the window passed it on.
  const std::size_t seen = last.received.size();
  last.Leave();
  // The leaving viewer was the last one, so the window takes over its next, which is 0, and
  // becomes the end of the chain.
  EXPECT_EQ(NextViewer, 0u);
  EXPECT_EQ(last.received.size(), seen);
  PutText("after");
  EXPECT_EQ(last.received.size(), seen);
  EXPECT_EQ(LogLines().back(), "after");
}

TEST_F(ChainTest, OtherChainChangesArePassedOnUnchanged) {
  RecordingViewer last;
  last.Join();
  StartWith();
  // 12345 is not the window's next viewer, so the change concerns a link further down: the window
  // must leave NextViewer alone and hand on the message with both arguments intact.
  SendMessage(Form().Handle(), WM_CHANGECBCHAIN, 12345, 678);
  ASSERT_FALSE(last.received.empty());
  EXPECT_EQ(last.received.back(), (RecordingViewer::Message{WM_CHANGECBCHAIN, 12345, 678}));
  EXPECT_EQ(NextViewer, last.handle);
}

TEST_F(ChainTest, ClosingTheWindowLinksTheViewersAroundIt) {
  RecordingViewer last;
  last.Join();
  StartWith();
  RecordingViewer first;
  first.Join();
  // The chain now runs from first to the form to last.
  ASSERT_EQ(first.next, Form().Handle());
  PutText("through all three");
  EXPECT_EQ(LogLines().back(), "through all three");
  const int lastDraws = last.Draws();
  // One draw from its own join and one from the text.
  EXPECT_EQ(first.Draws(), 2);

  ASSERT_TRUE(Form().close());
  DestroyForms();
  EXPECT_EQ(first.next, last.handle);
  PutText("around");
  EXPECT_EQ(first.Draws(), 3);
  EXPECT_EQ(last.Draws(), lastDraws + 1);
}

TEST_F(ChainTest, WithoutLiveUpdatesAtStartNoNotificationArrives) {
  StartWith("UpdateWhenClipboardChanges=0\n");
  // No head at all means that the window did not join, so the text below can reach nobody.
  EXPECT_EQ(ClipboardChainHead(), 0u);
  PutText("unseen");
  EXPECT_TRUE(LogLines().empty());
  // Flipping the option during the run neither joins nor leaves.
  Control("UpdateWhenClipboardChanges1")->trigger();
  EXPECT_EQ(ClipboardChainHead(), 0u);
  // The option is read at start-up, so testing the opposite setting needs a fresh start with new
  // settings.
  DestroyForms();
  StartWith();
  Control("UpdateWhenClipboardChanges1")->trigger();
  EXPECT_EQ(ClipboardChainHead(), Form().Handle());
  PutText("seen");
  EXPECT_EQ(LogLines().back(), "seen");
}

class RecallTest : public ChainTest {
 protected:
  // SetItemIndex is a selection by the program and emits no click, so the handler has to be called
  // directly to stand in for the user's click.
  void Select(int index) {
    Control<THistoryList>("ListBox1")->SetItemIndex(index);
    Form().ListBox1Click();
  }
};

TEST_F(RecallTest, TextEntryGoesBackWithoutItsStampAndIsNotCapturedAgain) {
  RecordingViewer last;
  last.Join();
  StartWith("IncludeDateTime=1\n");
  PutText("older");
  PutText("newer");
  const std::vector<std::string> entries = Entries();
  const std::vector<std::string> log = LogLines();
  const int draws = last.Draws();
  const QRegularExpression stamp(QStringLiteral("^\\[[^\\]]+\\] older$"));
  ASSERT_TRUE(stamp.match(QString::fromStdString(entries[0])).hasMatch()) << entries[0];
  Select(0);
  // The text that was copied, not the history's stamp in front of it.
  EXPECT_EQ(Clipboard().AsText(), "older");
  // The hint shows the entry with its stamp although the clipboard gets the text without it.
  EXPECT_EQ(Form().HistoryHint(), entries[0]);
  EXPECT_TRUE(Control<THistoryList>("ListBox1")->toolTip().contains(QString::fromStdString(entries[0])));
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(LogLines(), log);
  // The notification caused by the recall has already used up the skip, so the next copy is
  // captured normally.
  EXPECT_FALSE(Form().SkipClipboardUpdate());
  EXPECT_EQ(last.Draws(), draws + 1);  // the skipped notification still went on
  EXPECT_EQ(Caption(), "newer");       // the display keeps what it showed

  PutText("handled again");
  EXPECT_EQ(LogLines().size(), log.size() + 1);
  EXPECT_EQ(Caption(), "handled again");

  // The recalled text copied once more is stamped once, and recalled again it is still the text.
  Select(0);
  PutText(Clipboard().AsText());
  const std::string again = Entries().back();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[[^\\]]+\\] older$"))
                  .match(QString::fromStdString(again))
                  .hasMatch())
      << again;
  Select(Control<THistoryList>("ListBox1")->count() - 1);
  EXPECT_EQ(Clipboard().AsText(), "older");
}

TEST_F(RecallTest, PictureEntriesGoBackAsTheirPictureOnly) {
  StartWith();
  const QByteArray svg = SvgBytes(7, 5);
  PutOnClipboard({{"text/plain", "words"}, {"image/png", PngBytes(6, 4, Qt::green)}});
  PutOnClipboard({{"image/svg+xml", svg}});
  ASSERT_EQ(Entries(), (std::vector<std::string>{"words", "(bitmap)", "(metafile)"}));

  // Row 0 holds the words, row 1 the bitmap and row 2 the metafile.
  Select(1);
  // The words copied together with this picture are an entry of their own and must not come back
  // with it.
  EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
  const QImage image = QGuiApplication::clipboard()->image();
  EXPECT_EQ(image.size(), QSize(6, 4));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::green));
  EXPECT_TRUE(ClipboardTypes().contains(QStringLiteral("image/png")));

  Select(2);
  EXPECT_EQ(ClipboardTypes(), QStringList{QStringLiteral("image/svg+xml")});
  // The SVG returns byte for byte and not as a redrawn picture.
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml")), svg);
  EXPECT_EQ(Entries().size(), 3u);
  EXPECT_FALSE(Form().SkipClipboardUpdate());
}

TEST_F(RecallTest, WordsInTextCountOnlyForEntriesWithAStoredPicture) {
  StartWith("StoreGraphicsinListItems=0\n");
  PutText("a bitmap of words");
  PutOnClipboard({{"image/png", PngBytes(2, 2)}});
  Select(0);
  EXPECT_EQ(Clipboard().AsText(), "a bitmap of words");
  // The entry has no stored picture, so its marker is ordinary text and goes onto the clipboard as
  // such.
  Select(1);
  EXPECT_EQ(Clipboard().AsText(), "(bitmap)");
}

TEST_F(RecallTest, WithoutTheOptionASelectionOnlyChangesTheHint) {
  StartWith("ForceSelectedListItemOntoClipboard=0\n");
  PutText("first");
  PutText("second");
  // Created after the two copies, so that it counts only what the selection writes.
  QSignalSpy changes(&Clipboard(), &TClipboard::Changed);
  Select(0);
  EXPECT_EQ(Form().HistoryHint(), "first");
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(Form().SkipClipboardUpdate());
  // No selection: nothing at all.
  Control<THistoryList>("ListBox1")->SetItemIndex(-1);
  Form().ListBox1Click();
  EXPECT_EQ(Form().HistoryHint(), "first");
}

TEST_F(RecallTest, OutsideTheChainTheSkipWaitsForTheNextNotification) {
  StartWith("UpdateWhenClipboardChanges=0\n");
  PutText("a");
  // Outside the chain the copy brings no notification, so the capture is started by hand to get an
  // entry to select.
  Form().CheckAutoselectView();
  Select(0);
  EXPECT_TRUE(Form().SkipClipboardUpdate());
  const std::size_t lines = LogLines().size();
  // Stands in for the notification that did not come: this one only clears the skip, and the
  // second one below is captured.
  SendMessage(Form().Handle(), WM_DRAWCLIPBOARD, 0, 0);
  EXPECT_FALSE(Form().SkipClipboardUpdate());
  EXPECT_EQ(LogLines().size(), lines);
  SendMessage(Form().Handle(), WM_DRAWCLIPBOARD, 0, 0);
  EXPECT_EQ(LogLines().size(), lines + 1);
}

TEST_F(RecallTest, UserSelectionsRecallAndTheProgramsDoNot) {
  // The list must be open and large enough for its rows to be clicked at their real positions.
  StartWith("ScrollingClipboardHistory=1\nScrollingClipboardHistoryasText=0\nHeight=200\nWidth=300\n");
  Form().show();
  QSignalSpy changes(&Clipboard(), &TClipboard::Changed);
  for (const char* text : {"one", "two", "three"}) {
    PutText(text);
  }
  // The captures selected each newest entry and wrote nothing.
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), 2);
  const std::size_t lines = LogLines().size();

  THistoryList* list = Control<THistoryList>("ListBox1");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(Clipboard().AsText(), "one");
  EXPECT_EQ(changes.count(), 4);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(Clipboard().AsText(), "two");
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(Clipboard().AsText(), "three");
  // Three copies, one click and two key presses, each of which wrote to the clipboard once.
  EXPECT_EQ(changes.count(), 6);
  // A click on the entry already selected recalls it too; a key that moves nothing does not.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(changes.count(), 7);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(changes.count(), 7);
  // None of the recalls was captured as new content.
  EXPECT_EQ(LogLines().size(), lines);
  EXPECT_EQ(Control<THistoryList>("ListBox1")->count(), 3);
  EXPECT_FALSE(Form().SkipClipboardUpdate());
}

}  // namespace
}  // namespace sarvento::testing
