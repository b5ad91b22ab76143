// The display refresh without a window: which results it reuses, when it reads the clipboard, and
// which late conversion results it drops.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QThreadPool>
#include <functional>
#include <string>
#include <string_view>

#include "app/displayrefresh.h"
#include "clipboard/clipboard.h"
#include "core/displaytext.h"
#include "countingmimedata.h"
#include "widgets/label.h"

namespace sarvento::testing {
namespace {

const TDisplayInputs kPlain{false, true, 16, 10};
const TDisplayInputs kConverted{true, true, 16, 10};
const TDisplayInputs kLastRunOnly{true, false, 16, 10};

class DisplayRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override { QGuiApplication::clipboard()->clear(); }
  void TearDown() override { QGuiApplication::clipboard()->clear(); }

  static CountingMimeData* Offer(const char* text) {
    return CountingMimeData::Offer(QString::fromUtf8(text));
  }

  // Lets every conversion finish and its result arrive.
  static void Settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  std::string_view Caption() const { return label_.Caption(); }

  TLabel label_;
  // How often the refresh read the clipboard's text: a remembered result is shown without a read.
  int textReads_ = 0;
  TDisplayRefresh refresh_{&label_, nullptr, [this] {
                             ++textReads_;
                             return Clipboard().AsText();
                           }};
};

TEST_F(DisplayRefreshTest, ShowsPlainConvertedAndFailedTexts) {
  const struct {
    const char* text;
    TDisplayInputs inputs;
    const char* shown;
  } cases[] = {
      {"ff 10", kPlain, "ff 10"},         {"ff 10", kConverted, "255 16"},    {"ff 10", kLastRunOnly, "16"},
      {"123456789", kConverted, "Error"}, {"123456789", kPlain, "123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " -> " + c.shown);
    Offer(c.text);
    refresh_.Refresh(c.inputs);
    EXPECT_EQ(Caption(), c.shown);
  }
}

TEST_F(DisplayRefreshTest, ToggledBackOptionReusesTheResultUntilTheClipboardChanges) {
  Offer("ff");
  refresh_.Refresh(kPlain);
  refresh_.Refresh(kConverted);
  ASSERT_EQ(Caption(), "255");
  const int reads = textReads_;
  ASSERT_GT(reads, 0);
  refresh_.Refresh(kPlain);
  EXPECT_EQ(Caption(), "ff");
  refresh_.Refresh(kConverted);
  EXPECT_EQ(Caption(), "255");
  EXPECT_EQ(textReads_, reads) << "the clipboard was read again for a remembered result";

  // A stale result is never shown: both remembered results belong to the text before the change.
  Offer("1a");
  refresh_.Refresh(kConverted);
  EXPECT_EQ(Caption(), "26");
  refresh_.Refresh(kPlain);
  EXPECT_EQ(Caption(), "1a");
  refresh_.Refresh(kConverted);
  EXPECT_EQ(Caption(), "26");
}

TEST_F(DisplayRefreshTest, ANotificationAloneCountsAsAClipboardChange) {
  Offer("ff");
  refresh_.Refresh(kPlain);
  const int reads = textReads_;
  refresh_.Refresh(kPlain);
  EXPECT_EQ(textReads_, reads) << "read again with unchanged inputs";
  // A change that the clipboard object did not notice: the text is read anew.
  refresh_.ClipboardNotified();
  refresh_.Refresh(kPlain);
  EXPECT_GT(textReads_, reads);
  EXPECT_EQ(Caption(), "ff");
}

TEST_F(DisplayRefreshTest, CapturedTextIsHandedToTheNextRefreshOfTheSameChangeOnly) {
  // The captured text differs from the clipboard's here, so the result tells which one was converted.
  const struct {
    const char* name;
    std::function<void(TDisplayRefresh&)> meanwhile;
    const char* shown;
  } cases[] = {
      {"NextRefresh", [](TDisplayRefresh&) {}, "26"},
      {"AfterTheCaptureEnded", [](TDisplayRefresh& r) { r.CaptureEnded(); }, "255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer("ff");
    refresh_.Captured(TSharedText(std::string("[now] 1a")), 6);
    EXPECT_EQ(Caption(), "[now] 1a");
    c.meanwhile(refresh_);
    refresh_.Refresh(kConverted);
    EXPECT_EQ(Caption(), c.shown);
  }
  // A capture of an earlier change hands nothing on.
  refresh_.Captured(TSharedText(std::string("ff")), 0);
  Offer("1a");
  refresh_.Refresh(kPlain);
  EXPECT_EQ(Caption(), "1a");
}

// A clipboard that has seen a change and is still reading its content, for as long as the test says.
class ReadingClipboard : public TSnapshotClipboard {
 public:
  bool ReadInProgress() const override { return reading; }
  bool reading = false;

 protected:
  void Write(QMimeData* data, TClipboardSnapshot) override { delete data; }
};

TEST_F(DisplayRefreshTest, RefreshDuringAReadWithoutLiveUpdatesIsAskedForAgainOnce) {
  const struct {
    const char* name;
    bool liveAtRefresh;
    bool readingAtRefresh;
    bool liveWhenInHand;
    bool again;
  } cases[] = {
      {"NoLiveUpdatesDuringARead", false, true, false, true},
      {"NoLiveUpdatesNoRead", false, false, false, false},
      // With live updates the capture of the change refreshes the label.
      {"LiveUpdatesDuringARead", true, true, true, false},
      {"LiveUpdatesTurnedOnDuringTheRead", false, true, true, false},
      {"LiveUpdatesTurnedOffDuringTheRead", true, true, false, false},
  };
  ReadingClipboard clipboard;
  SetClipboardForTesting(&clipboard);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDisplayInputs inputs = kPlain;
    inputs.liveUpdates = c.liveAtRefresh;
    clipboard.reading = c.readingAtRefresh;
    refresh_.Refresh(inputs);
    refresh_.Refresh(inputs);  // asked for twice during the read, made again once
    clipboard.reading = false;
    EXPECT_EQ(refresh_.ContentInHand(c.liveWhenInHand), c.again);
    EXPECT_FALSE(refresh_.ContentInHand(false)) << "made again for a later change too";
  }
  SetClipboardForTesting(nullptr);
}

class LargeRefreshTest : public DisplayRefreshTest {
 protected:
  void SetUp() override {
    DisplayRefreshTest::SetUp();
    while (text_.size() < 2 * TDisplayRefresh::kBackgroundConversionBytes) {
      text_ += "1a 0x7f value ff\n";
    }
    converted_ = DisplayText(text_, true, true, 16, 10);
    Offer(text_.c_str());
    refresh_.Refresh(kPlain);
    ASSERT_EQ(Caption(), text_);
  }

  std::string text_;
  std::string converted_;
};

TEST_F(LargeRefreshTest, ResultComesLaterAndIsThenReusedAtOnce) {
  refresh_.Refresh(kConverted);
  EXPECT_EQ(Caption(), text_) << "the label changed before the event loop ran";
  refresh_.Refresh(kConverted);  // the conversion under way is not started again
  Settle();
  ASSERT_EQ(Caption(), converted_);
  refresh_.Refresh(kPlain);
  EXPECT_EQ(Caption(), text_);
  refresh_.Refresh(kConverted);
  EXPECT_EQ(Caption(), converted_) << "converted again instead of reused";
}

TEST_F(LargeRefreshTest, AbandonedConversionIsNeverShown) {
  const struct {
    const char* name;
    std::function<void(TDisplayRefresh&)> meanwhile;
    const char* shown;  // nullptr: the large text, unconverted
  } cases[] = {
      {"ConversionTurnedOffAgain", [](TDisplayRefresh& r) { r.Refresh(kPlain); }, nullptr},
      {"ClipboardChanged",
       [](TDisplayRefresh& r) {
         Offer("1a");
         r.Refresh(kConverted);
       },
       "26"},
      {"OtherModeChosen",
       [](TDisplayRefresh& r) {
         Offer("ff 1b");
         r.Refresh(kLastRunOnly);
       },
       "27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(text_.c_str());
    refresh_.Refresh(kPlain);
    refresh_.Refresh(kConverted);
    c.meanwhile(refresh_);
    Settle();
    EXPECT_EQ(Caption(), c.shown != nullptr ? std::string_view(c.shown) : std::string_view(text_));
  }
}

}  // namespace
}  // namespace sarvento::testing
