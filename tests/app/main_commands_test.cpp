// The display refresh and the window commands: conversion toggles, the popup's refresh, plain-text
// display, the base dialog, fonts, window styles and About.
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>

#include "app/about.h"
#include "app/basedialog.h"
#include "main_fixture.h"
#include "widgets/radiogroup.h"

namespace sarvento::testing {
namespace {

class CommandsTest : public AppTest {
 protected:
  // Live updates off: the label follows the clipboard only through the display refresh.
  void StartWithoutLiveUpdates(std::string_view moreSettings = "") {
    WriteSettings(std::string("[General]\nFontName=Courier New\nUpdateWhenClipboardChanges=0\n") +
                  std::string(moreSettings));
    Start();
    Form().FormActivate();
  }
};

TEST_F(CommandsTest, ConversionTogglesRefreshAtOnce) {
  StartWithoutLiveUpdates();
  PutText("ff 10");
  Form().FormActivate();
  struct Step {
    const char* command;  // the menu entry chosen
    const char* caption;
  };
  const Step steps[] = {
      {"ConvertEntireSelection1", "ff 10"},  // conversion off: plain text whatever the mode
      {"BaseConversion1", "16"},             // last run only
      {"ConvertEntireSelection1", "255 16"},
      {"BaseConversion1", "ff 10"},
      {"BaseConversion1", "255 16"},
  };
  EXPECT_EQ(Caption(), "ff 10");
  for (const Step& step : steps) {
    Trigger(step.command);
    EXPECT_EQ(Caption(), step.caption);
  }
}

TEST_F(CommandsTest, RefreshFollowsEveryInput) {
  StartWithoutLiveUpdates("BaseConversion=1\n");
  PutText("123456789");
  Form().FormActivate();
  EXPECT_EQ(Caption(), "Error");  // nine digits are too many for base 16
  Form().FormActivate();
  EXPECT_EQ(Caption(), "Error");
  PutText("x=255");
  Form().Label1Click();
  EXPECT_EQ(Caption(), "X=597");  // read in 16, shown in 10
  BaseFrom = 10;
  BaseTo = 16;
  Form().FormActivate();
  EXPECT_EQ(Caption(), "X=FF");
  QGuiApplication::clipboard()->clear();
  Form().FormActivate();
  EXPECT_EQ(Caption(), "");
}

TEST_F(CommandsTest, PopupRefreshesOnlyWithoutLiveUpdates) {
  StartWithoutLiveUpdates();
  PutText("first");
  emit Control<QMenu>("PopupMenu1")->aboutToShow();
  EXPECT_EQ(Caption(), "first");

  // Turned on during the run: no notifications yet (the window joins at the next start), and the popup
  // no longer refreshes.
  Trigger("UpdateWhenClipboardChanges1");
  EXPECT_NE(ClipboardChainHead(), Form().Handle());
  PutText("second");
  Form().PopupMenu1Popup();
  EXPECT_EQ(Caption(), "first");
  Form().FormActivate();
  EXPECT_EQ(Caption(), "second");
}

TEST_F(CommandsTest, ClipboardMarkupShowsAsPlainText) {
  WriteSettings(kNoPrefix);
  Start();
  PutText("<b>x</b>");
  EXPECT_EQ(Caption(), "<b>x</b>");
  EXPECT_EQ(Control<THistoryList>("ListBox1")->item(0)->text(), QStringLiteral("<b>x</b>"));
  EXPECT_TRUE(Control<THistoryList>("ListBox1")->toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
  EXPECT_EQ(Control<TMemo>("Memo1")->Text(), "<b>x</b>\n");
}

TEST_F(CommandsTest, BaseDialogOpensOnTheCurrentBasesAndTakesBothOnOk) {
  StartWithoutLiveUpdates("BaseConversion=1\n");
  PutText("1010 11");
  std::vector<std::pair<int, int>> shown;
  modalAnswer_ = [&shown](QDialog& dialog) {
    auto& bases = static_cast<TBasesDlg&>(dialog);
    shown.emplace_back(bases.RadioGroupFrom->ItemIndex(), bases.RadioGroupTo->ItemIndex());
    bases.RadioGroupFrom->SetItemIndex(0);  // binary
    bases.RadioGroupTo->SetItemIndex(3);    // hexadecimal
    return mrOk;
  };
  Form().BaseSelection1Click();
  ASSERT_EQ(modalDialogs_, std::vector<QDialog*>{BasesDlg});
  EXPECT_EQ(shown[0], std::make_pair(3, 2));
  EXPECT_EQ(BaseFrom, 2);
  EXPECT_EQ(BaseTo, 16);
  EXPECT_EQ(Caption(), "A 3");
}

TEST_F(CommandsTest, BaseDialogCancelKeepsTheBasesAndStillRefreshes) {
  WriteSettings("[Base]\nFrom=7\n[General]\nFontName=A\nUpdateWhenClipboardChanges=0\n");
  Start();
  PutText("fresh");
  std::vector<int> shownFrom;
  modalAnswer_ = [&shownFrom](QDialog& dialog) {
    auto& bases = static_cast<TBasesDlg&>(dialog);
    shownFrom.push_back(bases.RadioGroupFrom->ItemIndex());
    bases.RadioGroupFrom->SetItemIndex(2);
    return mrCancel;
  };
  Form().BaseSelection1Click();
  EXPECT_EQ(BaseFrom, 7);
  EXPECT_EQ(BaseTo, 10);
  EXPECT_EQ(Caption(), "fresh");
  // Base 7 opens as binary; OK then takes binary.
  modalAnswer_ = [&shownFrom](QDialog& dialog) {
    shownFrom.push_back(static_cast<TBasesDlg&>(dialog).RadioGroupFrom->ItemIndex());
    return mrOk;
  };
  Form().BaseSelection1Click();
  EXPECT_EQ(shownFrom, (std::vector<int>{0, 0}));
  EXPECT_EQ(BaseFrom, 2);
  EXPECT_EQ(BaseTo, 10);
}

TEST_F(CommandsTest, ConfirmedFontReachesLabelWholeAndHistoryByNameAndSize) {
  StartWithoutLiveUpdates();
  QFont chosen(QStringLiteral("DejaVu Sans"), 12);
  chosen.setBold(true);
  fontAnswer_ = chosen;
  PutText("after");
  // "Courier New" is drawn in a substitute where the system lacks it: the dialog opens on the family
  // drawn, at the label's size.
  const QString drawn = QFontInfo(Control<TLabel>("Label1")->font()).family();
  Form().ChangeFont1Click();
  ASSERT_EQ(fontPresets_.size(), 1u);
  EXPECT_EQ(fontPresets_[0].family(), drawn);
  EXPECT_EQ(fontPresets_[0].pointSize(), 8);
  EXPECT_EQ(Control<TLabel>("Label1")->font(), chosen);
  for (const QWidget* history :
       std::initializer_list<const QWidget*>{Control<TMemo>("Memo1"), Control<THistoryList>("ListBox1")}) {
    EXPECT_EQ(history->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(history->font().pointSize(), 12);
    EXPECT_FALSE(history->font().bold());
  }
  EXPECT_EQ(Form().FontDialog1(), chosen);
  EXPECT_EQ(Caption(), "after");

  // Cancelled: nothing changes but the refresh.
  fontAnswer_.reset();
  PutText("cancelled");
  Form().ChangeFont1Click();
  EXPECT_EQ(fontPresets_.back(), chosen);
  EXPECT_EQ(Control<TLabel>("Label1")->font(), chosen);
  EXPECT_EQ(Caption(), "cancelled");
  ASSERT_TRUE(Form().close());
  const std::string saved = SettingsText();
  EXPECT_NE(saved.find("FontName=DejaVu Sans\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("FontSize=12\n"), std::string::npos) << saved;
}

TEST_F(CommandsTest, FontDialogConfirmedAsOpenedKeepsTheDisplayMonospaced) {
  StartWithoutLiveUpdates();
  ASSERT_TRUE(QFontInfo(Control<TLabel>("Label1")->font()).fixedPitch())
      << "no monospaced substitute for Courier New";
  // OK alone: the dialog gives back the font it was preset to, as the real one does.
  SetFontDialogHook([this](const QFont& initial) -> std::optional<QFont> {
    fontPresets_.push_back(initial);
    return initial;
  });
  Form().ChangeFont1Click();
  ASSERT_EQ(fontPresets_.size(), 1u);
  // A family the dialog lists is one the system has: the preset must be one of those.
  EXPECT_TRUE(QFontDatabase::families().contains(fontPresets_[0].family()))
      << fontPresets_[0].family().toStdString();
  EXPECT_TRUE(QFontInfo(Control<TLabel>("Label1")->font()).fixedPitch())
      << Control<TLabel>("Label1")->font().family().toStdString();
  EXPECT_EQ(QFontInfo(Control<TLabel>("Label1")->font()).family(),
            QFontInfo(Control<TMemo>("Memo1")->font()).family());
}

TEST_F(CommandsTest, StyleCommandsSwitchFlagsKeepTheWindowAndItsMembership) {
  WriteSettings(kNoPrefix);
  Start();
  Form().show();
  PutText("one");
  const HWND handle = Form().Handle();
  Trigger("AlwaysonTop1");
  EXPECT_FALSE(Control("AlwaysonTop1")->isChecked());
  EXPECT_FALSE(Form().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Form().windowFlags().testFlag(Qt::FramelessWindowHint));
  Trigger("NoTitleBar1");
  EXPECT_FALSE(Control("NoTitleBar1")->isChecked());
  EXPECT_FALSE(Form().windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
  EXPECT_TRUE(Form().isVisible());
  Trigger("AlwaysonTop1");
  Trigger("NoTitleBar1");
  EXPECT_TRUE(Form().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Form().windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(Form().isVisible());
  // Still in the chain: the next change is captured.
  EXPECT_EQ(ClipboardChainHead(), handle);
  PutText("two");
  EXPECT_EQ(Entries().back(), "two");
}

TEST_F(CommandsTest, StyleCommandsRefreshTheDisplay) {
  StartWithoutLiveUpdates();
  PutText("before on top");
  Trigger("AlwaysonTop1");
  EXPECT_EQ(Caption(), "before on top");
  PutText("before title bar");
  Trigger("NoTitleBar1");
  EXPECT_EQ(Caption(), "before title bar");
}

TEST_F(CommandsTest, AboutCommandShowsTheAboutDialogEachTime) {
  WriteSettings("[General]\nFontName=A\n");
  Start();
  Form().show();
  EXPECT_TRUE(modalDialogs_.empty());
  Control("AboutSarvento1")->trigger();
  Form().AboutSarvento1Click();
  EXPECT_EQ(modalDialogs_, (std::vector<QDialog*>{OKBottomDlgAbout, OKBottomDlgAbout}));
}

}  // namespace
}  // namespace sarvento::testing
