// The settings file: what a first run writes, every value carried through a run, the stored values
// that need care, and a close whose write fails.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

#include "main_fixture.h"
#include "settingskeys.h"

namespace sarvento::testing {
namespace {

// Runs the program on a settings file and checks both directions: what the start makes of the
// stored text and what a close writes back. A test writes the file or leaves it absent, starts the
// forms, looks at globals and controls, and may close the window to compare the saved text. The
// table of stored values goes through one parameterised test, where each row brings its own lines
// and its own check. Saving is tied to closing, so the file is read back only after the close.
class SettingsTest : public AppTest {};

TEST_F(SettingsTest, FirstRunClosedWithoutChangeWritesEveryDefaultInSaveOrder) {
  Start();
  ASSERT_TRUE(Form().close());
  // The file the tests' list of keys describes: the keys written from the first run on, in their order,
  // each with its default, a blank line between sections.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const std::map<std::string_view, int> screenDefaults{{"Top", screen.height() - 64},
                                                       {"Left", screen.width() - 100}};
  std::string expected;
  std::string_view section;
  for (const ListedSetting& setting : kListedSettings) {
    if (!setting.always) {
      continue;
    }
    if (setting.section != section) {
      expected += std::string(section.empty() ? "" : "\n") + "[" + std::string(setting.section) + "]\n";
      section = setting.section;
    }
    const std::string value =
        setting.def == "screen" ? std::to_string(screenDefaults.at(setting.key)) : std::string(setting.def);
    expected += std::string(setting.key) + "=" + value + "\n";
  }
  EXPECT_EQ(SettingsText(), expected);
}

TEST_F(SettingsTest, EveryStoredValueComesBackUnchanged) {
  // Every value differs from its default, so each one must reach its holder and come back from it.
  const std::string stored =
      "[Base]\nFrom=2\nTo=8\n"
      "[General]\nFontName=DejaVu Sans\nFontSize=12\nTop=10\nLeft=20\nHeight=50\nWidth=150\n"
      "AlwaysOnTop=0\nConvertEntireSelection=0\nNoTitleBar=0\nBaseConversion=1\n"
      "UpdateWhenClipboardChanges=0\nStretchtoFit=0\nViewasText=1\nViewasBitmapGraphic=1\n"
      "ViewasVectorGraphic=1\nAutoselectViewType=0\nIncludeDateTime=0\nScrollingClipboardHistory=1\n"
      "ScrollingClipboardHistoryasText=0\nShowFullListIteminToolTip=0\n"
      "ForceSelectedListItemOntoClipboard=0\nMaxListItems=25\nStoreGraphicsinListItems=0\n"
      "MaxClipboardMiB=64\n";
  WriteSettings(stored);
  Start();
  EXPECT_FALSE(FirstRun);
  EXPECT_EQ(ClipboardLimit(), 64 * kMiB);
  // AlwaysOnTop and NoTitleBar are both stored as 0, so neither window flag may be set.
  EXPECT_FALSE(Form().windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
  EXPECT_TRUE(Control("ViewasList1")->isChecked());
  EXPECT_FALSE(Control<THistoryList>("ListBox1")->isHidden());
  EXPECT_TRUE(Control<TMemo>("Memo1")->isHidden());
  EXPECT_TRUE(Control("N251")->isChecked());
  EXPECT_TRUE(Control<THistoryList>("ListBox1")->toolTip().isEmpty());
  EXPECT_EQ(Control<TMemo>("Memo1")->font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(Control<THistoryList>("ListBox1")->font().pointSize(), 12);
  ASSERT_TRUE(Form().close());
  // The comparison is byte for byte, so the layout counts too: no blank line may appear between
  // the sections. The three view marks are all stored as 1, and the run must not reduce them to
  // one.
  EXPECT_EQ(SettingsText(), stored);
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores; check runs once the forms exist.
struct StoredCase {
  const char* name;
  const char* general;  // lines of the "General" section
  std::function<void(const TFormBases&)> check;
};

// GoogleTest finds this by the argument's type and prints the name in its messages instead of the
// bytes of the struct.
void PrintTo(const StoredCase& c, std::ostream* out) {
  *out << c.name;
}

class StoredValueTest : public SettingsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValueTest, IsReadAsItShould) {
  WriteSettings(std::string("[General]\n") + GetParam().general);
  Start();
  GetParam().check(Form());
}

// Each row stores a FontName line, because its presence decides whether the start counts as a
// first run.
const StoredCase kStoredCases[] = {
    {"LimitWithoutSizeEntry", "FontName=A\nMaxListItems=7\n",
     [](const TFormBases&) {
       EXPECT_EQ(MaxListItems, 7);
       EXPECT_EQ(Control("MaxItemsKeptinHistory51")->text(), QStringLiteral("Max Items Kept in History: 7"));
       // No size entry offers 7, so the caption alone shows the limit and no entry is marked.
       EXPECT_EQ(Control<QActionGroup>("MaxItemsGroup")->checkedAction(), nullptr);
     }},
    {"NegativeLimit", "FontName=A\nMaxListItems=-1\n",
     [](const TFormBases&) {
       // A negative limit is taken as stored, neither raised to 0 nor replaced by the default of
       // 5.
       EXPECT_EQ(MaxListItems, -1);
       EXPECT_EQ(Control("MaxItemsKeptinHistory51")->text(), QStringLiteral("Max Items Kept in History: -1"));
       EXPECT_EQ(Control<QActionGroup>("MaxItemsGroup")->checkedAction(), nullptr);
     }},
    {"ZeroLimit", "FontName=A\nMaxListItems=0\n", [](const TFormBases&) { EXPECT_EQ(MaxListItems, 0); }},
    {"NoClipboardLimit", "FontName=A\n",
     [](const TFormBases&) { EXPECT_EQ(ClipboardLimit(), kDefaultClipboardLimit); }},
    {"ClipboardLimitBelowOne", "FontName=A\nMaxClipboardMiB=0\n",
     [](const TFormBases&) { EXPECT_EQ(ClipboardLimit(), kDefaultClipboardLimit); }},
    {"OfferedLimit", "FontName=A\nMaxListItems=100\n",
     [](const TFormBases&) {
       EXPECT_EQ(Control<QActionGroup>("MaxItemsGroup")->checkedAction(), Control("N1001"));
     }},
    {"EmptyFontName", "FontName=\n",
     [](const TFormBases&) {
       // A name that is present but empty still counts as stored, and no default family takes its
       // place.
       EXPECT_FALSE(FirstRun);
       EXPECT_EQ(Control<TLabel>("Label1")->font().family(), QString());
     }},
    {"ProbeFontName", "FontName=!!!\n",
     [](const TFormBases&) {
       // This one text is treated as if no name were stored, yet it still reaches the label as its
       // family.
       EXPECT_TRUE(FirstRun);
       EXPECT_EQ(Control<TLabel>("Label1")->font().family(), QStringLiteral("!!!"));
     }},
    {"HexFontSize", "FontName=A\nFontSize=0x0C\n",
     [](const TFormBases&) {
       // The integer reader accepts hexadecimal: 0x0C is 12.
       EXPECT_EQ(Control<TLabel>("Label1")->font().pointSize(), 12);
       EXPECT_EQ(Control<TMemo>("Memo1")->font().pointSize(), 12);
     }},
    {"FontSizeWithUnit", "FontName=A\nFontSize=12pt\n",
     [](const TFormBases&) { EXPECT_EQ(Control<TLabel>("Label1")->font().pointSize(), 8); }},
    {"FontSizeZero", "FontName=A\nFontSize=0\n",
     [](const TFormBases&) { EXPECT_EQ(Control<TLabel>("Label1")->font().pointSize(), 8); }},
    {"BooleansFromIntegers", "FontName=A\nAlwaysOnTop=2\nBaseConversion=-1\nStretchtoFit=0\n",
     [](const TFormBases& form) {
       // Any integer other than 0 means true, so both 2 and -1 set the mark.
       EXPECT_TRUE(Control("AlwaysonTop1")->isChecked());
       EXPECT_TRUE(Control("BaseConversion1")->isChecked());
       EXPECT_FALSE(Control("StretchtoFit1")->isChecked());
       EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
     }},
    {"BooleanWordGivesDefault", "FontName=A\nNoTitleBar=false\nBaseConversion=true\n",
     [](const TFormBases& form) {
       // A word is no integer, so the default holds. Both words are the opposite of their
       // defaults, which shows that they were not read: NoTitleBar stays 1 despite "false" and
       // BaseConversion stays 0 despite "true".
       EXPECT_TRUE(Control("NoTitleBar1")->isChecked());
       EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
       EXPECT_FALSE(Control("BaseConversion1")->isChecked());
     }},
    // A window off the screen could be neither seen nor reached: it is moved just onto the screen.
    {"OffScreenPlace", "FontName=A\nTop=-5000\nLeft=90000\n",
     [](const TFormBases& form) {
       const QRect screen = QGuiApplication::primaryScreen()->geometry();
       EXPECT_EQ(form.size(), QSize(100, 32));
       // QRect::right() is the last pixel inside, hence the + 1: with a right edge of 1919, the
       // window's left becomes 1920 - 100 = 1820.
       EXPECT_EQ(form.pos(), QPoint(screen.right() + 1 - 100, screen.top()));
     }},
    {"LargerThanTheScreen", "FontName=A\nTop=-300\nLeft=-500\nWidth=20000\nHeight=15000\n",
     [](const TFormBases& form) {
       EXPECT_EQ(form.geometry(), QGuiApplication::primaryScreen()->geometry());
     }},
    {"OnePixel", "FontName=A\nTop=100\nLeft=100\nWidth=1\nHeight=1\n",
     [](const TFormBases& form) {
       // At least one line of the font (at most the design size), and so it stays.
       const QFontMetrics metrics(Control<TLabel>("Label1")->font());
       EXPECT_EQ(form.pos(), QPoint(100, 100));
       // The smaller of the font's line height and 32 wins: a height of 15 gives 15, one of 40
       // gives 32.
       EXPECT_EQ(form.height(), std::min(32, metrics.height()));
       EXPECT_GE(form.width(), std::min(100, 8 * metrics.horizontalAdvance(QLatin1Char('0'))));
       EXPECT_LE(form.width(), 100);
       // The minimum equals the size reached, so the window cannot be made smaller afterwards
       // either.
       EXPECT_EQ(form.minimumSize(), form.size());
     }},
    {"PlaceOnTheScreenIsKept", "FontName=A\nTop=7\nLeft=9\nWidth=300\nHeight=200\n",
     [](const TFormBases& form) { EXPECT_EQ(form.geometry(), QRect(9, 7, 300, 200)); }},
    {"DefaultPlaceFollowsStoredSize", "FontName=A\nHeight=100\nWidth=300\n",
     [](const TFormBases& form) {
       const QRect screen = QGuiApplication::primaryScreen()->geometry();
       EXPECT_EQ(form.size(), QSize(300, 100));
       // The default place uses the stored size: 1920 by 1080 gives left 1620 and top 1080 - 100 -
       // 32 = 948.
       EXPECT_EQ(form.pos(), QPoint(screen.width() - 300, screen.height() - 100 - 32));
     }},
};

INSTANTIATE_TEST_SUITE_P(Settings, StoredValueTest, ::testing::ValuesIn(kStoredCases),
                         [](const ::testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

TEST_F(SettingsTest, FailedWriteKeepsTheWindowOpenAndALaterCloseSavesAgain) {
  // A directory below a regular file can never be made, whoever runs the test.
  const std::filesystem::path blocker = directory_ / "blocker";
  { std::ofstream(blocker) << "x"; }
  const std::filesystem::path unwritable = blocker / "config";
  // The start itself must succeed in a directory that does not exist; only the save on close
  // fails.
  CreateForms(unwritable, kExecutable);
  Form().show();
  EXPECT_FALSE(Form().close());
  // The box names the file in full: the bare name does not tell a user where it lies.
  EXPECT_EQ(errors_,
            std::vector<std::string>{"Unable to write to " + (unwritable / "sarvento.ini").string() + "."});
  EXPECT_TRUE(Form().isVisible());
  // The settings object must survive the failed close, since the next close saves from it.
  ASSERT_NE(IniFile, nullptr);

  // The same path becomes a real directory, so the second close can succeed without a new start.
  std::filesystem::remove(blocker);
  std::filesystem::create_directories(unwritable);
  EXPECT_TRUE(Form().close());
  // Still the one message from the first close; the second must add none.
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(IniFile, nullptr);
  // Read directly, because SettingsText looks in the fixture's own directory and not in this one.
  std::ifstream in(unwritable / "sarvento.ini");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "[Base]");
}

TEST_F(SettingsTest, CloseCommandSavesAndEndsTheProgram) {
  Start();
  bool closed = false;
  QObject::connect(&Form(), &TFormBases::Closed, [&closed] { closed = true; });
  Form().show();
  // Moves a value off its default of 0, so the text found at the end can only come from this run's
  // save.
  Trigger("BaseConversion1");
  Control("Close1")->trigger();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Form().isVisible());
  EXPECT_NE(SettingsText().find("BaseConversion=1\n"), std::string::npos);
}

}  // namespace
}  // namespace sarvento::testing
