// The capture and the history panel: what each clipboard content adds and shows, forced views, the
// trim with the release of stored pictures, and the view and history commands.
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>

#include "clipboard/picture.h"
#include "main_fixture.h"

namespace sarvento::testing {
namespace {

// Runs the main window against prepared settings and clipboard contents and checks what the log,
// the history list, the label and the image show afterwards. StartWith has to come first in a
// test, since it writes the settings file and then starts the program on it. Content put on the
// clipboard after that is captured through the running window, and the results are read back from
// its controls. ForcedViewTest and TrimTest run the same fixture over tables of settings. The
// count of stored pictures and MaxListItems belong to the whole process, so tests compare the
// count with one taken earlier.
const QRegularExpression kStamp(QStringLiteral("^\\[[^\\]]+\\] "));

class CaptureTest : public AppTest {
 protected:
  // Every line in general must end with a newline, or the last one would run into FontName=A. A
  // test that passes IncludeDateTime=1 gets stamps because its line stands before the
  // IncludeDateTime=0 added here; the others can compare entries with the bare text.
  void StartWith(std::string_view general = "") {
    // The test's own lines come first: of two equal keys the first counts.
    WriteSettings("[General]\n" + std::string(general) + "FontName=A\nIncludeDateTime=0\n");
    Start();
  }
  // Gives null for an entry without a picture. The pointer is borrowed from the entry and ends
  // with it, so fetch it again after a trim or a clear. The index must be an existing row, as the
  // entry is used unchecked.
  const TPicture* StoredPicture(int index) const {
    return Control<THistoryList>("ListBox1")->Entry(index)->Picture();
  }
};

TEST_F(CaptureTest, TextGoesToLabelLogListAndHint) {
  StartWith();
  PutText("hello");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"hello"});
  EXPECT_EQ(Entries(), std::vector<std::string>{"hello"});
  EXPECT_EQ(StoredPicture(0), nullptr);
  EXPECT_EQ(Form().HistoryHint(), "hello");
  EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), 0);
  EXPECT_EQ(Caption(), "hello");
  EXPECT_TRUE(LabelShown());
  EXPECT_FALSE(ImageShown());
}

TEST_F(CaptureTest, PicturesGoToTheImageWithTheirMarkerAndAStoredCopy) {
  struct Case {
    const char* type;
    QByteArray bytes;
    const char* marker;
    TPicture::Kind kind;
  };
  const Case cases[] = {
      {"image/png", PngBytes(4, 3), "(bitmap)", TPicture::Kind::Bitmap},
      {"image/svg+xml", SvgBytes(4, 3), "(metafile)", TPicture::Kind::Metafile},
  };
  // Both cases run in one window, so the second capture lands behind the first and the checks have
  // to look at the last row.
  StartWith();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    PutOnClipboard({{c.type, c.bytes}});
    EXPECT_EQ(LogLines().back(), c.marker);
    EXPECT_EQ(Entries().back(), c.marker);
    EXPECT_EQ(Form().HistoryHint(), c.marker);
    // New entries go to the end: row 0 for the bitmap, row 1 for the metafile.
    const int newest = Control<THistoryList>("ListBox1")->count() - 1;
    EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), newest);
    ASSERT_NE(StoredPicture(newest), nullptr);
    EXPECT_EQ(StoredPicture(newest)->GraphicKind(), c.kind);
    EXPECT_EQ(StoredPicture(newest)->Size(), QSize(4, 3));
    EXPECT_EQ(Control<TImage>("Image1")->Picture().GraphicKind(), c.kind);
    EXPECT_TRUE(ImageShown());
    EXPECT_FALSE(LabelShown());
  }
  // The stored copies are independent of what the image shows later.
  PutOnClipboard({{"image/png", PngBytes(9, 9)}});
  EXPECT_EQ(StoredPicture(0)->Size(), QSize(4, 3));
}

TEST_F(CaptureTest, TextAndPictureTogetherGiveTwoItemsTextFirst) {
  StartWith("IncludeDateTime=1\n");
  // Three formats are offered but only two items come out: beside a bitmap the SVG adds nothing,
  // and the stored picture is the bitmap.
  PutOnClipboard({{"text/plain", "words"}, {"image/png", PngBytes(2, 2)}, {"image/svg+xml", SvgBytes(2, 2)}});
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  const QRegularExpressionMatch stamp = kStamp.match(QString::fromStdString(log[0]));
  ASSERT_TRUE(stamp.hasMatch()) << log[0];
  // The whole match includes the closing bracket and the space, so prefix + "words" rebuilds the
  // complete line. Both items must carry the same stamp, as they come from one capture.
  const std::string prefix = stamp.captured().toStdString();
  EXPECT_EQ(log, (std::vector<std::string>{prefix + "words", prefix + "(bitmap)"}));
  EXPECT_EQ(Entries(), log);
  EXPECT_EQ(StoredPicture(0), nullptr);
  ASSERT_NE(StoredPicture(1), nullptr);
  EXPECT_EQ(StoredPicture(1)->GraphicKind(), TPicture::Kind::Bitmap);
  // The hint keeps the stamp that the label drops.
  EXPECT_EQ(Form().HistoryHint(), prefix + "(bitmap)");
  EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), 1);
  EXPECT_TRUE(ImageShown());
  EXPECT_FALSE(LabelShown());
  // The refresh after the capture shows the text without its prefix.
  EXPECT_EQ(Caption(), "words");
}

TEST_F(CaptureTest, PictureThatDoesNotLoadEndsTheCaptureAndSkipsTheRefresh) {
  StartWith("IncludeDateTime=1\n");
  PutOnClipboard({{"image/png", PngBytes(5, 5)}});
  // Text is handled before the picture, so it is already in the log and the list when the broken
  // PNG ends the capture. That makes two log lines: the marker of the first picture and the
  // stamped words.
  PutOnClipboard({{"text/plain", "words"}, {"image/png", "not a png"}});
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(kStamp.match(QString::fromStdString(log[1])).hasMatch());
  EXPECT_EQ(log[1].substr(log[1].size() - 5), "words");
  EXPECT_EQ(Entries(), log);
  // The label keeps what the capture wrote, prefix included.
  EXPECT_EQ(Caption(), log[1]);
  // The next change is handled as usual.
  PutText("next");
  EXPECT_EQ(Caption(), "next");
}

// With the settings' read limit (1 MiB here): content up to it is captured as always; past it, the
// label shows the note, the log one line, the list nothing, and the next good copy is captured.
TEST_F(CaptureTest, ContentPastTheReadLimitShowsANoteAndAddsNoEntry) {
  // BaseConversion makes the label show hexadecimal text in decimal, "10" as 16 and "20" as 32.
  // That tells captured content, which is converted, from a note, which is shown as it stands.
  StartWith("MaxClipboardMiB=1\nBaseConversion=1\n");
  // Exactly 1,048,576 bytes, the largest content still accepted; the single byte appended further
  // down takes it past the limit.
  const QByteArray limit(1 << 20, '7');
  const std::string textNote = "Clipboard text larger than 1 MiB: not shown";
  const std::string pictureNote = "Clipboard picture larger than 1 MiB: not shown";

  PutOnClipboard({{"text/plain", limit}});
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].size(), limit.size());

  PutOnClipboard({{"text/plain", limit + "7"}});
  EXPECT_EQ(Caption(), textNote);  // not converted: it is no content
  EXPECT_TRUE(LabelShown());
  EXPECT_EQ(LogLines().back(), textNote);
  EXPECT_EQ(Entries().size(), 1u);

  // A picture past the limit beside good text: the text is captured, the note goes to the log.
  PutOnClipboard({{"text/plain", "10"}, {"image/png", QByteArray((1 << 20) + 1, 'p')}});
  EXPECT_EQ(Caption(), "16");
  EXPECT_EQ(LogLines().back(), pictureNote);
  EXPECT_EQ(Entries().back(), "10");
  // A picture past the limit alone: the label shows its note.
  PutOnClipboard({{"image/png", QByteArray((1 << 20) + 1, 'p')}});
  EXPECT_EQ(Caption(), pictureNote);
  EXPECT_TRUE(LabelShown());
  EXPECT_FALSE(ImageShown());
  // The two entries are the text of exactly 1 MiB and "10"; none of the three oversized contents
  // added one.
  EXPECT_EQ(Entries().size(), 2u);

  PutText("20");
  EXPECT_EQ(Caption(), "32");
  EXPECT_EQ(Entries().back(), "20");
}

TEST_F(CaptureTest, StoreGraphicsOffGivesEntriesWithoutPictureAndKeepsEarlierOnes) {
  StartWith();
  PutOnClipboard({{"image/png", PngBytes(2, 2)}});
  // The option acts on captures from here on. The marker is still entered for the second picture,
  // but without a stored copy, while row 0 keeps the one it has.
  Trigger("StoreGraphicsinListItems1");
  PutOnClipboard({{"image/png", PngBytes(3, 3)}});
  ASSERT_EQ(Entries(), (std::vector<std::string>{"(bitmap)", "(bitmap)"}));
  EXPECT_NE(StoredPicture(0), nullptr);
  EXPECT_EQ(StoredPicture(1), nullptr);
}

TEST_F(CaptureTest, EmptyClipboardAddsNothingAndKeepsTheView) {
  StartWith();
  PutOnClipboard({{"image/png", PngBytes(2, 2)}});
  // Two ways of having nothing to capture: an empty clipboard, and one whose only format is
  // neither text nor a picture.
  QGuiApplication::clipboard()->clear();
  PutOnClipboard({{"application/x-other", "data"}});
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_TRUE(ImageShown());
  EXPECT_FALSE(LabelShown());
}

TEST_F(CaptureTest, TextWithLineBreaksIsSeveralLogLinesAndOneEntryShownOnOneLine) {
  StartWith();
  PutText("first\nsecond\nthird");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(Entries(), std::vector<std::string>{"first\nsecond\nthird"});
  EXPECT_EQ(Control<THistoryList>("ListBox1")->item(0)->text(), QStringLiteral("first…"));
}

// The image is expected to be the opposite of labelShown, so one flag describes both controls.
struct ForcedViewCase {
  const char* name;
  const char* views;  // settings lines
  bool picture;       // a bitmap on the clipboard, else text
  bool labelShown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const ForcedViewCase& c, std::ostream* out) {
  *out << c.name;
}

class ForcedViewTest : public CaptureTest, public ::testing::WithParamInterface<ForcedViewCase> {};

TEST_P(ForcedViewTest, DecidesTheVisibleControl) {
  const ForcedViewCase& c = GetParam();
  // An empty views string leaves the view options at their defaults, where the kind of content
  // decides which control is seen.
  StartWith(c.views);
  if (c.picture) {
    PutOnClipboard({{"image/png", PngBytes(2, 2)}});
  } else {
    PutText("text");
  }
  EXPECT_EQ(LabelShown(), c.labelShown);
  EXPECT_EQ(ImageShown(), !c.labelShown);
  // The view decides only what is displayed: the capture adds its entry even when the visible
  // control does not suit the content.
  EXPECT_EQ(Entries().size(), 1u);
}

// The last case sets two views at once and leaves AutoselectViewType out, so it checks which
// setting wins and not only that a single one is obeyed.
const ForcedViewCase kForcedViews[] = {
    {"AutoText", "", false, true},
    {"AutoPicture", "", true, false},
    {"BitmapViewOfText", "ViewasBitmapGraphic=1\nAutoselectViewType=0\n", false, false},
    {"VectorViewOfText", "ViewasVectorGraphic=1\nAutoselectViewType=0\n", false, false},
    {"TextViewOfPicture", "ViewasText=1\nAutoselectViewType=0\n", true, true},
    {"TextViewWinsOverPictureView", "ViewasText=1\nViewasBitmapGraphic=1\n", true, true},
};

INSTANTIATE_TEST_SUITE_P(Capture, ForcedViewTest, ::testing::ValuesIn(kForcedViews),
                         [](const ::testing::TestParamInfo<ForcedViewCase>& info) {
                           // The name becomes part of the test's name, so names in the table must
                           // be unique and made of letters, digits or underscores.
                           return info.param.name;
                         });

TEST_F(CaptureTest, ViewCommandsSetTheMarksAndHideTheHistory) {
  struct Case {
    const char* name;
    int initial;          // marks of text, bitmap, vector, auto as bits 0..3
    const char* command;  // the menu entry chosen
    int expected;
    bool historyHidden;
  };
  // Bit i belongs to views[i] below, so the order of that array must match these values. B | T is
  // 3, which marks the text and bitmap entries together.
  constexpr int T = 1, B = 2, V = 4, A = 8;
  // The history is hidden only when a view that was not yet marked is chosen. Choosing the marked
  // one again, or switching the automatic choice on or off, leaves it open. Switching the
  // automatic choice off falls back to text, and the mixed case must lose both its marks when
  // vector is chosen.
  const Case cases[] = {
      {"TextFromAuto", A, "ViewasText1", T, true},
      {"TextAgain", T, "ViewasText1", T, false},
      {"BitmapFromText", T, "ViewasBitmapGraphic1", B, true},
      {"BitmapAgain", B, "ViewasBitmapGraphic1", B, false},
      {"VectorFromBitmap", B, "ViewasVectorGraphic1", V, true},
      {"VectorAgain", V, "ViewasVectorGraphic1", V, false},
      {"AutoOff", A, "AutoselectViewType1", T, false},
      {"AutoOn", V, "AutoselectViewType1", A, false},
      {"HandEditedMixToVector", B | T, "ViewasVectorGraphic1", V, true},
  };
  StartWith("ScrollingClipboardHistory=1\n");
  PutText("shown");
  QAction* const views[] = {Control("ViewasText1"), Control("ViewasBitmapGraphic1"),
                            Control("ViewasVectorGraphic1"), Control("AutoselectViewType1")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i) {
      // setChecked changes the mark without emitting triggered, so the starting state is set up
      // without choosing the menu entry.
      views[i]->setChecked((c.initial & (1 << i)) != 0);
    }
    // Active1 toggles the history, and the previous case may have left it open or hidden. If it
    // was hidden, one trigger opens it; if it was open, the first hides it and the second brings
    // it back.
    Trigger("Active1");
    if (Control<TMemo>("Memo1")->isHidden()) {
      Trigger("Active1");
    }
    ASSERT_FALSE(Control<TMemo>("Memo1")->isHidden());
    Trigger(c.command);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(views[i]->isChecked(), (c.expected & (1 << i)) != 0) << i;
    }
    EXPECT_EQ(Control<TMemo>("Memo1")->isHidden(), c.historyHidden);
    EXPECT_EQ(Control("ScrollingClipboardHistory1")->isChecked(), !c.historyHidden);
    // The chosen view waits for the next capture.
    EXPECT_TRUE(LabelShown());
  }
}

TEST_F(CaptureTest, HistoryCommandsSwitchModeAndVisibility) {
  StartWith();
  // The flags are the state expected after the command. Steps build on one another in a single
  // window, so inserting or moving one changes what the later ones must expect.
  struct Step {
    const char* command;  // the menu entry chosen
    bool logShown;
    bool listShown;
    bool viewAsText;
  };
  // Active1 only hides or shows the panel in its current mode, while the two mode entries also
  // open it. In the sixth step text is already marked and the panel hidden: ViewasText2 then flips
  // the mode, and the list appears.
  const Step steps[] = {
      {"Active1", true, false, true},      {"Active1", false, false, true},
      {"ViewasList1", false, true, false}, {"ViewasText2", true, false, true},
      {"Active1", false, false, true},     {"ViewasText2", false, true, false},
      {"Active1", false, false, false},    {"Active1", false, true, false},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Trigger(steps[i].command);
    EXPECT_EQ(!Control<TMemo>("Memo1")->isHidden(), steps[i].logShown);
    EXPECT_EQ(!Control<THistoryList>("ListBox1")->isHidden(), steps[i].listShown);
    EXPECT_EQ(Control("ViewasText2")->isChecked(), steps[i].viewAsText);
    EXPECT_EQ(Control("ViewasList1")->isChecked(), !steps[i].viewAsText);
  }
  // Both controls fill the box whatever the mode, so the one that is shown has the whole space.
  EXPECT_EQ(Control<TScrollBox>("ScrollBox1")->Align(Control<THistoryList>("ListBox1")), TAlign::alClient);
  EXPECT_EQ(Control<TScrollBox>("ScrollBox1")->Align(Control<TMemo>("Memo1")), TAlign::alClient);
}

TEST_F(CaptureTest, StretchAppliesToLabelAndImage) {
  StartWith();
  // The state is checked before the trigger at the end of the round. The first round therefore
  // sees the default, which is on, and the later ones see the result of the trigger before them.
  for (bool stretch : {true, false, true}) {
    SCOPED_TRACE(stretch);
    EXPECT_EQ(Control("StretchtoFit1")->isChecked(), stretch);
    EXPECT_EQ(Control<TLabel>("Label1")->AutoSize(), !stretch);
    EXPECT_EQ(Control<TImage>("Image1")->Stretch(), stretch);
    EXPECT_EQ(Control<TImage>("Image1")->AutoSize(), !stretch);
    const TAlign align = stretch ? TAlign::alClient : TAlign::alNone;
    EXPECT_EQ(Control<TScrollBox>("ScrollBox1")->Align(Control<TLabel>("Label1")), align);
    EXPECT_EQ(Control<TScrollBox>("ScrollBox1")->Align(Control<TImage>("Image1")), align);
    Trigger("StretchtoFit1");
  }
}

// A capture here adds two entries, a text and a bitmap, so entries is the smaller of limit and 2 *
// captures, and 0 for a negative limit. For Three that is the smaller of 3 and 10; for Seven, of 7
// and 12.
struct TrimCase {
  const char* name;
  int limit;
  int captures;
  int entries;
};

void PrintTo(const TrimCase& c, std::ostream* out) {
  *out << c.name;
}

class TrimTest : public CaptureTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimTest, KeepsTheNewestAndReleasesThePicturesOfTheRest) {
  const TrimCase& c = GetParam();
  StartWith("MaxListItems=" + std::to_string(c.limit) + "\n");
  // The count is static and covers every history item in the process, so only the difference from
  // this value says something about the test.
  const int pictures = THistoryItem::StoredPictureCount();
  std::vector<std::string> texts;
  for (int i = 0; i < c.captures; ++i) {
    texts.push_back("item " + std::to_string(i));
    PutOnClipboard(
        {{"text/plain", QByteArray::fromStdString(texts.back())}, {"image/png", PngBytes(2, 1 + i)}});
  }
  // The limit trims the list and not the log: five captures with limit 3 still leave ten log
  // lines.
  EXPECT_EQ(LogLines().size(), 2u * c.captures);
  const std::vector<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(c.entries));
  if (c.entries > 0) {
    EXPECT_EQ(entries.back(), "(bitmap)");
    EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), c.entries - 1);
  }
  int stored = 0;
  for (int i = 0; i < Control<THistoryList>("ListBox1")->count(); ++i) {
    // Adds 1 for an entry with a picture. In the case Three the surviving rows are bitmap, text,
    // bitmap, so two pictures must be left; a higher count would mean that trimmed entries had
    // kept theirs.
    stored += StoredPicture(i) != nullptr;
  }
  EXPECT_EQ(THistoryItem::StoredPictureCount() - pictures, stored);
  // The hint follows the last content even with limits 0 and -1, where no entry remains to show
  // it.
  EXPECT_EQ(Form().HistoryHint(), "(bitmap)");
}

const TrimCase kTrims[] = {
    {"Zero", 0, 3, 0},  {"Three", 3, 5, 3},     {"ExactlyFull", 4, 2, 4},
    {"Seven", 7, 6, 7}, {"Negative", -1, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Capture, TrimTest, ::testing::ValuesIn(kTrims),
                         [](const ::testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

TEST_F(CaptureTest, NegativeLimitEndsEveryCaptureInTheTrimFailure) {
  // Even an empty list holds more than -1 entries, so no amount of removing can satisfy this
  // limit.
  StartWith("MaxListItems=-1\nIncludeDateTime=1\n");
  PutText("kept in the label");
  EXPECT_TRUE(Entries().empty());
  // The refresh after the failed capture is skipped: the label keeps the stamped capture text.
  EXPECT_TRUE(kStamp.match(QString::fromStdString(std::string(Caption()))).hasMatch()) << Caption();
  // Removing from an empty list throws and does not pass silently; a caller has to check the count
  // first or handle the exception.
  EXPECT_THROW(DeleteOldestHistoryItem(), std::out_of_range);
}

TEST_F(CaptureTest, LoweringTheLimitTrimsAtOnceAndKeepsTheSelectedEntry) {
  StartWith("MaxListItems=100\n");
  for (int i = 0; i < 10; ++i) {
    // The height tells the captures apart: row i holds a picture of height i + 1.
    PutOnClipboard({{"image/png", PngBytes(1, 1 + i)}});
  }
  const int pictures = THistoryItem::StoredPictureCount();
  // Row 8 is the picture of height 9. The limit of 3 removes rows 0 to 6, which leaves heights 8,
  // 9 and 10, and the selection must move along with its entry to row 1.
  Control<THistoryList>("ListBox1")->SetItemIndex(8);
  Control("N31")->trigger();
  EXPECT_EQ(MaxListItems, 3);
  ASSERT_EQ(Control<THistoryList>("ListBox1")->count(), 3);
  EXPECT_EQ(StoredPicture(0)->Size(), QSize(1, 8));
  EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), 1);
  EXPECT_EQ(THistoryItem::StoredPictureCount(), pictures - 7);
  // A higher limit brings nothing back: the removed entries are gone.
  Control("N1001")->trigger();
  EXPECT_EQ(Control<THistoryList>("ListBox1")->count(), 3);

  // The oldest entry selected: after its removal no entry is.
  Control<THistoryList>("ListBox1")->SetItemIndex(0);
  DeleteOldestHistoryItem();
  EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), -1);
  EXPECT_EQ(Control<THistoryList>("ListBox1")->count(), 2);
  // Nothing selected, the current entry the oldest: still nothing selected after.
  Control<THistoryList>("ListBox1")->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  // NoUpdate made the row current without selecting it. Qt moves the current row to a neighbour
  // when its item is removed, and that move must not turn into a selection.
  DeleteOldestHistoryItem();
  EXPECT_EQ(Control<THistoryList>("ListBox1")->ItemIndex(), -1);
}

TEST_F(CaptureTest, ClearHistoryEmptiesEverythingAndReleasesEveryPicture) {
  StartWith();
  const int pictures = THistoryItem::StoredPictureCount();
  PutOnClipboard({{"text/plain", "a"}, {"image/png", PngBytes(2, 2)}});
  PutOnClipboard({{"image/svg+xml", SvgBytes(2, 2)}});
  // One picture for each of the two captures; the text entry adds none.
  EXPECT_EQ(THistoryItem::StoredPictureCount(), pictures + 2);
  // Checked before clearing, so that the empty tool tip further down is known to result from the
  // command.
  EXPECT_FALSE(Control<THistoryList>("ListBox1")->toolTip().isEmpty());
  Control("ClearHistory1")->trigger();
  EXPECT_EQ(Control<TMemo>("Memo1")->Text(), "");
  EXPECT_EQ(Control<THistoryList>("ListBox1")->count(), 0);
  EXPECT_EQ(Form().HistoryHint(), "");
  EXPECT_TRUE(Control<THistoryList>("ListBox1")->toolTip().isEmpty());
  EXPECT_EQ(THistoryItem::StoredPictureCount(), pictures);
}

TEST_F(CaptureTest, ToolTipFollowsItsOptionAndTheHint) {
  StartWith();
  PutText("hint text");
  EXPECT_TRUE(Control<THistoryList>("ListBox1")->toolTip().contains(QStringLiteral("hint text")));
  Trigger("ShowFullListIteminToolTip1");
  EXPECT_TRUE(Control<THistoryList>("ListBox1")->toolTip().isEmpty());
  PutText("newer");
  // The hint goes on following captures while the tool tip is off, which is why switching the
  // option back on shows "newer" without another capture.
  EXPECT_EQ(Form().HistoryHint(), "newer");
  Trigger("ShowFullListIteminToolTip1");
  EXPECT_TRUE(Control<THistoryList>("ListBox1")->toolTip().contains(QStringLiteral("newer")));
}

// The tool window is seldom the active one: its list's hint shows all the same when the pointer rests
// on the list.
TEST_F(CaptureTest, ListToolTipShowsWhileTheWindowIsInactive) {
  // Starts with the history open and in list mode, since a hidden list could show no tool tip.
  StartWith("ScrollingClipboardHistory=1\nScrollingClipboardHistoryasText=0\n");
  PutText("hint text");
  Form().show();
  ASSERT_TRUE(Control<THistoryList>("ListBox1")->isVisible());
  QWidget other;
  other.show();
  other.activateWindow();
  // Activation happens asynchronously in the window system, so the test has to wait before it may
  // rely on the form being inactive.
  ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }));
  ASSERT_FALSE(Form().isActiveWindow());
  // Removes a tool tip that may be left over, so that the one waited for below can only come from
  // the pointer move.
  QToolTip::hideText();
  // As the window system delivers it, so that it is the pointer resting there.
  QWidget* list = Control<THistoryList>("ListBox1")->viewport();
  // The event goes to the top-level window, so the point in the list's viewport is first mapped to
  // the form's coordinates.
  QTest::mouseMove(Form().windowHandle(), list->mapTo(&Form(), QPoint(5, 5)));
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("hint text")));
  QToolTip::hideText();
}

}  // namespace
}  // namespace sarvento::testing
