// The main window as the desktop meets it: dialogs that belong to it, and the end of the program that
// a signal or the session's end asks for.
#include <QAccessible>
#include <QDialog>
#include <QScrollBar>
#include <filesystem>
#include <fstream>

#include "app/about.h"
#include "app/application.h"
#include "app/basedialog.h"
#include "app/curr.h"
#include "main_fixture.h"

namespace sarvento::testing {
namespace {

class WindowTest : public AppTest {};

TEST_F(WindowTest, DialogsBelongToTheMainWindowAreFixedAndHaveACloseBoxOnly) {
  WriteSettings("[General]\nFontName=Courier New\n");
  Start();
  const std::vector<QDialog*> dialogs = {BasesDialog(), AboutDialog(), CurrConfigDialog()};
  for (QDialog* dialog : dialogs) {
    ASSERT_NE(dialog, nullptr);
    SCOPED_TRACE(dialog->objectName().toStdString());
    // Owned by the main window (Qt makes it transient for it) and still a top-level window of its own.
    EXPECT_EQ(dialog->parentWidget(), FormBases);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowType(), Qt::Dialog);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  }
}

TEST_F(WindowTest, ToolWindowTitleBarHasTheCaptionAndACloseButtonOnly) {
  WriteSettings("[General]\nFontName=Courier New\nNoTitleBar=0\n");
  Start();
  const Qt::WindowFlags flags = Form().windowFlags();
  EXPECT_EQ(Form().windowType(), Qt::Tool);
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(WindowTest, HistoryOffShowsNeitherLogNorListAtAnySize) {
  // Default settings: the history is off. Neither history control may lie over the label, bring
  // scroll bars into the small window, or be announced to a screen reader as showing.
  WriteSettings("[General]\nFontName=Courier New\n");
  PutText("hello 0x1F ff");
  Start();
  Form().show();
  for (const QSize size : {QSize(100, 32), QSize(500, 150), QSize(40, 12)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    Form().resize(size);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Control<TMemo>("Memo1")->isVisible());
    EXPECT_FALSE(Control<THistoryList>("ListBox1")->isVisible());
    EXPECT_TRUE(Control<TLabel>("Label1")->isVisible());
    EXPECT_FALSE(Control<TScrollBox>("ScrollBox1")->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Control<TScrollBox>("ScrollBox1")->verticalScrollBar()->isVisible());
    for (QWidget* control : {static_cast<QWidget*>(Control<TMemo>("Memo1")),
                             static_cast<QWidget*>(Control<THistoryList>("ListBox1"))}) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
      ASSERT_NE(accessible, nullptr);
      EXPECT_TRUE(accessible->state().invisible) << control->objectName().toStdString();
    }
  }
  // Turned on and off again: the same.
  Trigger("Active1");
  EXPECT_TRUE(Control<TMemo>("Memo1")->isVisible());
  Trigger("Active1");
  EXPECT_FALSE(Control<TMemo>("Memo1")->isVisible());
  EXPECT_FALSE(Control<THistoryList>("ListBox1")->isVisible());
}

TEST_F(WindowTest, EndSessionSavesOrReportsAFailureWithoutABox) {
  // A directory below a regular file can never be made, whoever runs the test.
  const std::filesystem::path blocker = directory_ / "blocker";
  { std::ofstream(blocker) << "x"; }
  const std::filesystem::path unwritable = blocker / "config";
  CreateForms(unwritable, kExecutable);
  Form().show();
  EXPECT_EQ(Form().EndSession(), 1);
  EXPECT_TRUE(errors_.empty()) << "a box waits for an answer nobody gives";
  EXPECT_NE(IniFile, nullptr);

  std::filesystem::remove(blocker);
  std::filesystem::create_directories(unwritable);
  EXPECT_EQ(Form().EndSession(), 0);
  EXPECT_EQ(IniFile, nullptr);
  EXPECT_TRUE(std::filesystem::exists(unwritable / "sarvento.ini"));
}

}  // namespace
}  // namespace sarvento::testing
