// The start-up sequence where its order shows: the first run, the first-run window, the start-up
// capture before the history settings, the dialogs left for their first use, and start-ups that fail
// part-way.
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <stdexcept>

#include "app/about.h"
#include "app/basedialog.h"
#include "app/curr.h"
#include "clipboard/picture.h"
#include "main_fixture.h"

namespace sarvento::testing {
namespace {

class StartupTest : public AppTest {};

TEST_F(StartupTest, FirstRunShowsAboutBeforeTheWindowAndOnlyOnce) {
  Start();
  EXPECT_TRUE(FirstRun);
  Form().show();
  ASSERT_EQ(modalDialogs_.size(), 1u);
  EXPECT_EQ(modalDialogs_[0], OKBottomDlgAbout);
  EXPECT_FALSE(mainVisibleAtModal_[0]);
  EXPECT_TRUE(Form().isVisible());
  EXPECT_FALSE(FirstRun);
  Form().hide();
  Form().show();
  EXPECT_EQ(modalDialogs_.size(), 1u);
  ASSERT_TRUE(Form().close());

  // The save wrote the font name: the next start is no first run.
  DestroyForms();
  Start();
  EXPECT_FALSE(FirstRun);
  Form().show();
  EXPECT_EQ(modalDialogs_.size(), 1u);
}

// The start-up creates only the main window; each dialog is made when first used, then kept (the
// base dialog shows the same object every time) and destroyed with the forms, never made again
// after them.
TEST_F(StartupTest, DialogsAreMadeOnFirstUseAndKeptUntilTheEnd) {
  WriteSettings("[General]\nFontName=Courier New\n");
  Start();
  Form().show();
  EXPECT_EQ(BasesDlg, nullptr);
  EXPECT_EQ(OKBottomDlgAbout, nullptr);
  EXPECT_EQ(OKBottomDlgCurrConfig, nullptr);

  Form().BaseSelection1Click();
  Form().BaseSelection1Click();
  Form().AboutSarvento1Click();
  ASSERT_NE(BasesDlg, nullptr);
  ASSERT_NE(OKBottomDlgAbout, nullptr);
  EXPECT_EQ(modalDialogs_, (std::vector<QDialog*>{BasesDlg, BasesDlg, OKBottomDlgAbout}));
  EXPECT_EQ(CurrConfigDialog(), CurrConfigDialog());
  EXPECT_NE(OKBottomDlgCurrConfig, nullptr);

  DestroyForms();
  EXPECT_EQ(BasesDlg, nullptr);
  EXPECT_EQ(OKBottomDlgAbout, nullptr);
  EXPECT_EQ(OKBottomDlgCurrConfig, nullptr);
  EXPECT_EQ(BasesDialog(), nullptr);
  EXPECT_EQ(AboutDialog(), nullptr);
  EXPECT_EQ(CurrConfigDialog(), nullptr);
}

TEST_F(StartupTest, FirstRunWindowSitsSmallInTheLowerRightCorner) {
  Start();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(Form().size(), QSize(100, 32));
  EXPECT_EQ(Form().pos(), QPoint(screen.width() - 100, screen.height() - 32 - 32));
  EXPECT_EQ(Form().windowType(), Qt::Tool);
  EXPECT_TRUE(Form().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Form().windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(Form().windowTitle(), QStringLiteral("Sarvento - Clipboard Display"));
  EXPECT_EQ(Control<TLabel>("Label1")->font().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(Control<TLabel>("Label1")->font().pointSize(), 8);
  EXPECT_EQ(Form().FontDialog1(), Control<TLabel>("Label1")->font());
  EXPECT_EQ(ClipboardChainHead(), Form().Handle());
}

TEST_F(StartupTest, CaptureAtStartSeesTheDesignMarksAndNoLimit) {
  // Live updates off: only the start-up capture runs, with no prefix and the limit still 0.
  WriteSettings("[General]\nFontName=Courier New\nUpdateWhenClipboardChanges=0\nIncludeDateTime=1\n");
  PutText("hello");
  Start();
  EXPECT_EQ(LogLines(), std::vector<std::string>{"hello"});
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(Form().HistoryHint(), "hello");
  EXPECT_EQ(Caption(), "hello");
  EXPECT_TRUE(Control("IncludeDateTime1")->isChecked());
  EXPECT_EQ(MaxListItems, 5);
  EXPECT_NE(ClipboardChainHead(), Form().Handle());
}

TEST_F(StartupTest, JoinBringsASecondCaptureWithEverySettingApplied) {
  WriteSettings("[General]\nFontName=Courier New\nIncludeDateTime=1\nMaxListItems=5\n");
  PutText("hello");
  Start();
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "hello");
  const QRegularExpression stamped(QStringLiteral("^\\[[^\\]]+\\] hello$"));
  EXPECT_TRUE(stamped.match(QString::fromStdString(log[1])).hasMatch()) << log[1];
  EXPECT_EQ(Entries(), std::vector<std::string>{log[1]});
  // The refresh after the join's capture shows the text without the prefix.
  EXPECT_EQ(Caption(), "hello");
}

TEST_F(StartupTest, PictureCapturedAtStartIsReleasedByTheZeroLimit) {
  WriteSettings("[General]\nFontName=Courier New\nUpdateWhenClipboardChanges=0\n");
  PutOnClipboard({{"image/png", PngBytes(3, 2)}});
  const int pictures = THistoryItem::StoredPictureCount();
  Start();
  EXPECT_EQ(LogLines(), std::vector<std::string>{"(bitmap)"});
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(THistoryItem::StoredPictureCount(), pictures);
  EXPECT_TRUE(ImageShown());
  EXPECT_EQ(Control<TImage>("Image1")->Picture().Size(), QSize(3, 2));
}

TEST_F(StartupTest, CaptureFailureIsReportedAndTheRestOfTheStartGoesOn) {
  WriteSettings("[General]\nFontName=Courier New\nMaxListItems=10\nIncludeDateTime=0\nAlwaysOnTop=0\n");
  PutOnClipboard({{"text/plain", "words"}, {"image/png", "not a picture"}});
  Start();
  ASSERT_EQ(errors_.size(), 1u);
  // The text's entry of the failed capture stands; the settings after the capture are loaded and the
  // window joined the chain (whose own capture failed again, silently).
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"words", "words"}));
  EXPECT_EQ(MaxListItems, 10);
  EXPECT_FALSE(Control("AlwaysonTop1")->isChecked());
  EXPECT_EQ(ClipboardChainHead(), Form().Handle());
  ASSERT_TRUE(Form().close());
  const std::string saved = SettingsText();
  EXPECT_NE(saved.find("MaxListItems=10\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("AlwaysOnTop=0\n"), std::string::npos) << saved;
}

TEST_F(StartupTest, FailureMidwaySavesOnlyWhatWasLoaded) {
  const std::string stored =
      "[Base]\nFrom=2\nTo=8\n[General]\nFontName=Arial\nFontSize=12\nAlwaysOnTop=0\nMaxListItems=25\n";
  WriteSettings(stored);
  SetSettingsReadHook([](std::string_view key) {
    if (key == "From") {
      throw std::runtime_error("Out of memory");
    }
  });
  Start();
  ASSERT_EQ(errors_, std::vector<std::string>{"Out of memory."});
  EXPECT_EQ(MaxListItems, 0);
  EXPECT_NE(ClipboardChainHead(), Form().Handle());
  Form().show();
  EXPECT_TRUE(Form().isVisible());
  Form().resize(150, 60);
  ASSERT_TRUE(Form().close());
  // Font and geometry were loaded and are saved; the bases, the options and the limit were not and
  // keep their stored values.
  EXPECT_EQ(SettingsText(),
            "[Base]\nFrom=2\nTo=8\n[General]\nFontName=Arial\nFontSize=12\nAlwaysOnTop=0\nMaxListItems=25\n"
            "Top=" +
                std::to_string(Form().y()) + "\nLeft=" + std::to_string(Form().x()) +
                "\nHeight=60\nWidth=150\n");
}

}  // namespace
}  // namespace sarvento::testing
