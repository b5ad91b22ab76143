// The display refresh reuses results: the one it shows while its inputs stay the same, and the one
// before it when an option is toggled back. A reused result must never outlive a clipboard change.
#include "main_fixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include "core/displaytext.h"
#include "countingmimedata.h"

namespace sarvento::testing {
namespace {

class RefreshTest : public AppTest {
 protected:
  void StartWith(std::string_view settings) {
    WriteSettings(std::string("[General]\nFontName=Courier New\nIncludeDateTime=0\n") +
                  std::string(settings));
    Start();
  }
};

TEST_F(RefreshTest, ToggledBackOptionShowsTheEarlierResultWithoutMakingItAgain) {
  StartWith("UpdateWhenClipboardChanges=1\nConvertEntireSelection=1\n");
  const CountingMimeData* data = CountingMimeData::Offer(QStringLiteral("ff 10"));
  ASSERT_EQ(Caption(), "ff 10");
  const int reads = data->retrievals;  // the capture's one transfer
  ASSERT_GT(reads, 0);
  // The label and the history share the captured text: no copy of it per holder.
  EXPECT_EQ(
      Control<THistoryList>("ListBox1")->Entry(Control<THistoryList>("ListBox1")->count() - 1)->Text().data(),
      Caption().data());
  Trigger("BaseConversion1");
  ASSERT_EQ(Caption(), "255 16");
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), "ff 10");
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), "255 16");
  EXPECT_EQ(data->retrievals, reads) << "the clipboard was read again for a result it had shown";
}

struct StaleCase {
  const char* name;
  bool liveUpdates;
};

class StaleResultTest : public RefreshTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleResultTest, ClipboardChangeDropsTheEarlierResult) {
  StartWith(std::string("ConvertEntireSelection=1\nUpdateWhenClipboardChanges=") +
            (GetParam().liveUpdates ? "1\n" : "0\n"));
  PutText("ff");
  Form().FormActivate();
  Trigger("BaseConversion1");
  ASSERT_EQ(Caption(), "255");
  PutText("1a");
  Form().FormActivate();  // without live updates the label follows at the next activation
  ASSERT_EQ(Caption(), "26");
  // Back to the plain text: the text now on the clipboard, not the one shown before the change.
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), "1a");
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), "26");
}

INSTANTIATE_TEST_SUITE_P(Refresh, StaleResultTest,
                         ::testing::Values(StaleCase{"LiveUpdates", true}, StaleCase{"NoLiveUpdates", false}),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

// A clipboard whose reads the test finishes: a change is seen, and its content comes in later, as an
// owner's answer does on a real display.
class PendingClipboard : public TSnapshotClipboard {
 public:
  using TSnapshotClipboard::TSnapshotClipboard;
  bool ReadInProgress() const override { return reading_; }
  void ChangeSeen() { reading_ = true; }
  void ContentRead(const QByteArray& text) {
    reading_ = false;
    TClipboardSnapshot snapshot;
    snapshot.formats << QStringLiteral("text/plain");
    snapshot.text = text;
    Announce(std::move(snapshot));
  }

 protected:
  void Write(QMimeData* data, TClipboardSnapshot written) override {
    delete data;
    reading_ = false;
    Announce(std::move(written));
  }

 private:
  bool reading_ = false;
};

// Without live updates, a refresh asked for while a change is still being read shows it once its
// content is in hand; without such a refresh the label waits for the next one, as always.
class PendingReadTest : public RefreshTest {
 protected:
  void SetUp() override {
    RefreshTest::SetUp();
    SetClipboardForTesting(&clipboard_);
  }
  void TearDown() override {
    RefreshTest::TearDown();
    SetClipboardForTesting(nullptr);
  }
  PendingClipboard clipboard_;
};

TEST_F(PendingReadTest, RefreshDuringTheReadIsMadeAgainWhenTheContentComes) {
  clipboard_.ContentRead("ff");
  StartWith("UpdateWhenClipboardChanges=0\nConvertEntireSelection=1\n");
  ASSERT_EQ(Caption(), "ff");
  ASSERT_EQ(LogLines(), std::vector<std::string>{"ff"});

  clipboard_.ChangeSeen();
  Form().PopupMenu1Popup();
  EXPECT_EQ(Caption(), "ff") << "shown before the content was in hand";
  clipboard_.ContentRead("1a");
  EXPECT_EQ(Caption(), "1a");

  // With conversion on, the refresh made again converts with the options of now.
  Trigger("BaseConversion1");
  ASSERT_EQ(Caption(), "26");
  clipboard_.ChangeSeen();
  Form().Label1Click();
  clipboard_.ContentRead("10");
  EXPECT_EQ(Caption(), "16");

  // No refresh asked for during the read: the label follows at the next one only.
  clipboard_.ChangeSeen();
  clipboard_.ContentRead("20");
  EXPECT_EQ(Caption(), "16");
  Form().PopupMenu1Popup();
  EXPECT_EQ(Caption(), "32");
  // A refresh asked for once is made once: later changes wait for the next refresh again.
  clipboard_.ChangeSeen();
  clipboard_.ContentRead("30");
  EXPECT_EQ(Caption(), "32");
  // Without live updates nothing is captured.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"ff"});
}

TEST_F(PendingReadTest, LiveUpdatesLeaveTheRefreshToTheCapture) {
  clipboard_.ContentRead("ff");
  StartWith("UpdateWhenClipboardChanges=0\n");
  // Live updates turned on while the window stays out of the viewer chain: the click's refresh shows
  // what is in hand, and it is not made again when the content comes.
  Trigger("UpdateWhenClipboardChanges1");
  clipboard_.ChangeSeen();
  Form().Label1Click();
  clipboard_.ContentRead("1a");
  EXPECT_EQ(Caption(), "ff");
}

// A large text is converted on a worker thread: the command returns at once, the label keeps what it
// shows until the result comes, and a result whose inputs were left behind meanwhile is never shown.
class LargeTextTest : public RefreshTest {
 protected:
  void SetUp() override {
    RefreshTest::SetUp();
    for (int i = 0; text_.size() < (std::size_t{3} << 20); ++i) {
      text_ += (i % 7 == 0) ? "value ff\n" : "1a 0x7f ";
    }
    converted_ = DisplayText(text_, true, true, 16, 10);
    ASSERT_NE(converted_, text_);
  }

  // Lets every conversion finish and its result arrive.
  static void Settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  bool ShowsConverted() const { return Caption() == converted_; }

  std::string text_;
  std::string converted_;
};

TEST_F(LargeTextTest, ConversionRunsOffTheEventLoopAndItsResultIsKept) {
  StartWith("UpdateWhenClipboardChanges=1\nConvertEntireSelection=1\n");
  PutText(text_);
  ASSERT_EQ(Caption(), text_);
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), text_) << "the label changed before the event loop ran";
  EXPECT_TRUE(QTest::qWaitFor([this] { return ShowsConverted(); }, 60000));
  // Both results are kept: toggling shows each again at once.
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), text_);
  Trigger("BaseConversion1");
  EXPECT_TRUE(ShowsConverted());
  Form().FormActivate();
  EXPECT_TRUE(ShowsConverted());
}

// The worker still converting when the window goes holds its own share of the text and hands its
// result to no one (run under AddressSanitizer in CI).
TEST_F(LargeTextTest, WindowClosedDuringConversion) {
  StartWith("UpdateWhenClipboardChanges=1\nConvertEntireSelection=1\n");
  PutText(text_);
  Trigger("BaseConversion1");
  DestroyForms();
  PutText("");  // the clipboard's copy of the text goes too
  Settle();
  EXPECT_EQ(FormBases, nullptr);
}

struct AbandonedCase {
  const char* name;
  std::function<void(TFormBases&)> meanwhile;
  const char* shown;  // nullptr: the large text, unconverted
};

class AbandonedConversionTest : public LargeTextTest, public ::testing::WithParamInterface<AbandonedCase> {};

TEST_P(AbandonedConversionTest, LateResultIsNotShown) {
  StartWith("UpdateWhenClipboardChanges=1\nConvertEntireSelection=1\n");
  PutText(text_);
  Trigger("BaseConversion1");
  GetParam().meanwhile(Form());
  Settle();
  const std::string expected = GetParam().shown != nullptr ? GetParam().shown : text_;
  EXPECT_EQ(Caption(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Refresh, AbandonedConversionTest,
    ::testing::Values(AbandonedCase{"ConversionTurnedOffAgain",
                                    [](TFormBases&) { Trigger("BaseConversion1"); }, nullptr},
                      AbandonedCase{"ClipboardChanged", [](TFormBases&) { PutText("1a"); }, "26"},
                      AbandonedCase{"OtherModeChosen",
                                    [](TFormBases&) {
                                      Trigger("ConvertEntireSelection1");
                                      PutText("ff 1b");  // only the last run is shown converted
                                    },
                                    "27"}),
    [](const ::testing::TestParamInfo<AbandonedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sarvento::testing
