// The history without the main window: what a capture logs and lists from a stand-in clipboard, the
// list's size, secrets, notes of content past the read limit, and the recall with the skip of its own
// change.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/clipboardhistory.h"
#include "app/history.h"
#include "clipboard/clipboard.h"
#include "clipboard/picture.h"
#include "widgets/memo.h"

namespace sarvento {
namespace {

// A clipboard whose content the test sets, and which records what is written to it.
class StandInClipboard : public TClipboard {
 public:
  // An empty optional means that no text is on the clipboard. An empty string still counts as
  // text, because HasFormat asks only whether a value is there.
  std::optional<std::string> text;
  // Handed out as image/png exactly as it stands, so a test may put bytes here that are no picture
  // at all. An empty array means that no picture is offered.
  QByteArray png;
  bool secret = false;
  // The two notes that TooLargeNote hands out by kind. A test leaves a note empty where nothing of
  // that kind is past the limit.
  std::string textNote;
  std::string pictureNote;

  // Writes are only recorded and never reach text or png, so a recall leaves what the next capture
  // reads unchanged.
  std::vector<std::string> textsWritten;
  int bitmapsWritten = 0;

  bool HasFormat(TClipboardFormat format) const override {
    switch (format) {
      case CF_TEXT:
        return text.has_value();
      case CF_BITMAP:
        return !png.isEmpty();
      default:
        return false;
    }
  }
  QStringList Formats() const override {
    QStringList formats;
    if (text) {
      formats << QStringLiteral("text/plain;charset=utf-8");
    }
    if (!png.isEmpty()) {
      formats << QStringLiteral("image/png");
    }
    return formats;
  }
  // Bytes are given for the picture type only. The text type that Formats lists yields an empty
  // array here, since the text is served by AsText and PrefixedText.
  QByteArray Data(const QString& type) const override {
    return type == QLatin1String("image/png") ? png : QByteArray();
  }
  std::string AsText() const override { return text.value_or(std::string()); }
  std::string PrefixedText(std::string_view prefix) const override { return std::string(prefix) + AsText(); }
  void SetAsText(std::string_view written) override { textsWritten.emplace_back(written); }
  void Assign(const TBitmap&) override { ++bitmapsWritten; }
  void Assign(const TMetafile&) override {}
  bool IsSecret() const override { return secret; }
  std::string TooLargeNote(TTooLarge kind) const override {
    return kind == TTooLarge::kText ? textNote : pictureNote;
  }
};

// Encodes a small green picture in memory. QBuffer writes straight into the byte array, so the
// bytes are complete once save returns and the buffer needs no closing first.
QByteArray Png() {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class ClipboardHistoryTest : public ::testing::Test {
 protected:
  // The result is lost if the capture throws, because it is a local here. The test that expects a
  // throw therefore calls history_.Capture itself, with a result of its own.
  TClipboardHistory::TCaptured Capture(TClipboardHistory::TCaptureOptions options) {
    TClipboardHistory::TCaptured captured;
    history_.Capture(clipboard_, options, view_, captured);
    return captured;
  }
  TClipboardHistory::TCaptured CaptureText(const std::string& text, int maxItems = 5) {
    clipboard_.text = text;
    return Capture({"", false, false, maxItems});
  }
  // Splitting with getline means that a line break at the end of the log adds no empty line, and
  // that an empty log gives an empty vector.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(log_.Text());
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> texts;
    for (int i = 0; i < list_.count(); ++i) {
      texts.emplace_back(list_.Entry(i)->Text());
    }
    return texts;
  }

  StandInClipboard clipboard_;
  TMemo log_;
  THistoryList list_;
  TPicture view_;
  // Must stay below log_ and list_: members are built in the order of their declaration and
  // destroyed in reverse, so both exist for as long as the history does.
  TClipboardHistory history_{log_, list_};
};

TEST_F(ClipboardHistoryTest, TextIsLoggedListedSelectedAndHintedWithItsStamp) {
  // The round without the tool tip comes first, so no tip from an earlier round can be on the list
  // when its absence is checked.
  for (const bool showHint : {false, true}) {
    SCOPED_TRACE(showHint);
    history_.Clear(false);
    clipboard_.text = "hello";
    const auto captured = Capture({"12:00", false, showHint, 5});
    ASSERT_TRUE(captured.text.has_value());
    EXPECT_EQ(*captured.text, "[12:00] hello");
    // The stamp counts with its brackets and the blank after it: "[12:00] " is 1 + 5 + 1 + 1 = 8
    // characters.
    EXPECT_EQ(captured.stampSize, 8u);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"[12:00] hello"});
    ASSERT_EQ(Entries(), std::vector<std::string>{"[12:00] hello"});
    EXPECT_EQ(list_.Entry(0)->Unstamped(), "hello");
    EXPECT_EQ(list_.ItemIndex(), 0);
    EXPECT_EQ(history_.Hint(), "[12:00] hello");
    // Hint() holds the text in both rounds; the option decides only whether the list shows it as
    // its tool tip.
    EXPECT_EQ(list_.toolTip().contains(QStringLiteral("hello")), showHint);
  }
}

TEST_F(ClipboardHistoryTest, SecretIsNeitherLoggedNorListed) {
  CaptureText("before");
  // Text, picture and note are all offered at once, so the test fails if even one of them gets
  // past the secret check.
  clipboard_.secret = true;
  clipboard_.text = "hunter2";
  clipboard_.png = Png();
  clipboard_.pictureNote = "(picture too large)";
  const auto captured = Capture({"12:00", true, true, 5});
  EXPECT_TRUE(captured.secret);
  EXPECT_FALSE(captured.text.has_value());
  EXPECT_FALSE(captured.pictureRead);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"before"});
  EXPECT_EQ(Entries(), std::vector<std::string>{"before"});
  EXPECT_EQ(history_.Hint(), "before");
}

TEST_F(ClipboardHistoryTest, ListKeepsItsSizeAndTheLogKeepsEverything) {
  for (const char* text : {"a", "b", "c"}) {
    CaptureText(text, 2);
  }
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"a", "b", "c"}));
  // With room for two, the third capture pushes out "a". The newest entry stands last and is
  // selected, hence index 1 below.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(list_.ItemIndex(), 1);
  // A smaller size cuts the oldest entries; the selection goes with a removed entry.
  list_.SetItemIndex(0);
  // The list holds "b" and "c" with "b" selected. Cutting to one removes "b", and the selection
  // becomes -1 instead of moving on to "c".
  history_.Trim(1);
  EXPECT_EQ(Entries(), std::vector<std::string>{"c"});
  EXPECT_EQ(list_.ItemIndex(), -1);
  // A size of zero leaves the list empty, yet the text still reaches the log.
  CaptureText("d", 0);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(LogLines().back(), "d");
  // A size below zero cannot be reached: the cut fails once the list is empty, after the log.
  EXPECT_THROW(CaptureText("e", -1), std::out_of_range);
  EXPECT_EQ(LogLines().back(), "e");
}

TEST_F(ClipboardHistoryTest, RecallWritesTheTextWithoutItsStampAndSkipsItsOwnChange) {
  clipboard_.text = "one";
  Capture({"12:00", false, false, 5});
  clipboard_.text = "two";
  Capture({"12:01", false, false, 5});

  // Nothing selected: nothing happens.
  list_.SetItemIndex(-1);
  // The second argument asks for the write to the clipboard, the third for the tool tip.
  history_.Recall(clipboard_, true, false);
  EXPECT_TRUE(clipboard_.textsWritten.empty());
  EXPECT_FALSE(history_.Skipping());

  // Without the write the choice only moves the hint.
  list_.SetItemIndex(0);
  history_.Recall(clipboard_, false, true);
  EXPECT_TRUE(clipboard_.textsWritten.empty());
  EXPECT_FALSE(history_.Skipping());
  EXPECT_EQ(history_.Hint(), "[12:00] one");
  EXPECT_TRUE(list_.toolTip().contains(QStringLiteral("one")));

  list_.SetItemIndex(1);
  history_.Recall(clipboard_, true, false);
  // The write carries the text without "[12:01] ", while the hint below keeps the stamp.
  EXPECT_EQ(clipboard_.textsWritten, std::vector<std::string>{"two"});
  EXPECT_TRUE(history_.Skipping());
  EXPECT_EQ(history_.Hint(), "[12:01] two");
  // The skip lasts until the notification of the history's own write has been dealt with; this
  // call ends it.
  history_.EndNotification();
  EXPECT_FALSE(history_.Skipping());
}

TEST_F(ClipboardHistoryTest, PictureIsLoadedListedAndKeptOnlyWhenStored) {
  clipboard_.png = Png();
  // The storing round must come last: the recall after the loop needs the copy that this round
  // leaves in the list.
  for (const bool store : {false, true}) {
    SCOPED_TRACE(store);
    history_.Clear(false);
    // The view is emptied each round, so the check that it is filled cannot pass on the picture of
    // the round before.
    view_ = TPicture();
    const auto captured = Capture({"", store, false, 5});
    EXPECT_TRUE(captured.picture);
    EXPECT_FALSE(view_.Empty());
    EXPECT_EQ(LogLines(), std::vector<std::string>{"(bitmap)"});
    ASSERT_EQ(Entries(), std::vector<std::string>{"(bitmap)"});
    EXPECT_EQ(list_.Entry(0)->Picture() != nullptr, store);
  }
  // The stored copy is what the recall writes back.
  list_.SetItemIndex(0);
  history_.Recall(clipboard_, true, false);
  EXPECT_EQ(clipboard_.bitmapsWritten, 1);
  EXPECT_TRUE(clipboard_.textsWritten.empty());
}

TEST_F(ClipboardHistoryTest, BrokenPictureFailsAfterTheTextIsKept) {
  clipboard_.text = "caption";
  clipboard_.png = "not a png";
  TClipboardHistory::TCaptured captured;
  EXPECT_ANY_THROW(history_.Capture(clipboard_, {"", true, false, 5}, view_, captured));
  EXPECT_TRUE(captured.text.has_value());
  // The two flags differ on purpose: the picture was read from the clipboard, but loading it
  // failed, so no picture was captured.
  EXPECT_TRUE(captured.pictureRead);
  EXPECT_FALSE(captured.picture);
  // The text was logged and listed before the picture was tried, and the failed picture leaves no
  // "(bitmap)" line behind it.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"caption"});
  EXPECT_EQ(Entries(), std::vector<std::string>{"caption"});
}

TEST_F(ClipboardHistoryTest, NoteOfContentPastTheLimitIsLoggedNotListed) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::string textNote;
    std::string pictureNote;
    bool noteShown;  // the note stands where nothing else would show
  };
  const Case cases[] = {
      {"TextTooLarge", std::nullopt, "(text too large)", "", true},
      {"PictureTooLargeAlone", std::nullopt, "", "(picture too large)", true},
      {"PictureTooLargeBesideText", "words", "", "(picture too large)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history_.Clear(false);
    clipboard_.text = c.text;
    clipboard_.textNote = c.textNote;
    clipboard_.pictureNote = c.pictureNote;
    const auto captured = Capture({"t", false, false, 5});
    EXPECT_EQ(captured.noteInsteadOfContent, c.noteShown);
    // Each case sets exactly one of the two notes, so joining them gives that note, for example
    // "[t] (text too large)".
    const std::string note = "[t] " + c.textNote + c.pictureNote;
    // Only the last line is compared, because in the case with both the log also holds the line
    // for "words", ahead of the note.
    EXPECT_EQ(LogLines().back(), note);
    EXPECT_EQ(Entries(), c.text ? std::vector<std::string>{"[t] " + *c.text} : std::vector<std::string>{});
  }
}

TEST_F(ClipboardHistoryTest, ClearEmptiesTheLogTheListAndTheHint) {
  // Gives the log, the list and the hint something to lose, so the checks below cannot pass on a
  // fresh history.
  CaptureText("kept");
  history_.Clear(true);
  EXPECT_TRUE(log_.Text().empty());
  EXPECT_EQ(list_.count(), 0);
  EXPECT_EQ(history_.Hint(), "");
  EXPECT_TRUE(list_.toolTip().isEmpty());
}

}  // namespace
}  // namespace sarvento
