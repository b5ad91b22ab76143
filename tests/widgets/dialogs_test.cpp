/*
 * Checks the dialog helpers and the tooltip text builder. A dialog call goes one of two ways: a
 * hook set beforehand answers in place of the window, or a real Qt modal loop blocks until a
 * queued callback closes it. The callback therefore has to be queued before the blocking call. The
 * tooltip tests turn each result back into the text Qt would display and compare that with the
 * input after wrapping and cutting.
 */
#include "widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <string>

namespace sarvento {
namespace {

// Runs `answer` on the modal widget once the modal loop has started.
void WhenModal(std::function<void(QWidget*)> answer) {
  // The zero timer can only fire from an event loop, here the one the blocking call starts. The
  // callback is moved into the lambda because this function returns long before it runs.
  // activeModalWidget() is null when nothing modal is open, hence the checks in callbacks that
  // cast it.
  QTimer::singleShot(0, qApp, [answer = std::move(answer)] { answer(QApplication::activeModalWidget()); });
}

// Hooks are set through free functions and stay set after a test body ends, and the lambdas
// installed here capture its locals by reference. Clearing them in TearDown, which GoogleTest runs
// even after a failed ASSERT, keeps a later test from calling into a dead stack frame.
class Dialogs : public ::testing::Test {
 protected:
  void TearDown() override {
    SetModalHook(nullptr);
    SetFontDialogHook(nullptr);
    SetErrorBoxHook(nullptr);
  }
};

TEST_F(Dialogs, ModalHookAnswersInsteadOfTheDialog) {
  QDialog dialog;
  QDialog* seen = nullptr;
  // No closing callback is queued, so a real dialog would block here; getting a result back shows
  // that the hook took its place.
  SetModalHook([&](QDialog& d) {
    seen = &d;
    return mrCancel;
  });
  EXPECT_EQ(ShowModal(dialog), mrCancel);
  EXPECT_EQ(seen, &dialog);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Dialogs, ModalResultOfTheRealDialog) {
  struct Case {
    std::function<void(QDialog&)> close;
    int expected;
  };
  // Any way of closing ends in one of two results. close() on a visible QDialog goes through
  // reject(), and done(7), a code that is neither accept nor reject, comes back as mrCancel.
  for (const Case& c :
       {Case{[](QDialog& d) { d.accept(); }, mrOk}, Case{[](QDialog& d) { d.reject(); }, mrCancel},
        Case{[](QDialog& d) { d.done(mrOk); }, mrOk}, Case{[](QDialog& d) { d.done(7); }, mrCancel},
        Case{[](QDialog& d) { d.close(); }, mrCancel}}) {
    QDialog dialog;
    // Capturing by reference works because ShowModal blocks until the callback has closed the
    // dialog, so the locals outlive it.
    WhenModal([&](QWidget* modal) {
      ASSERT_EQ(modal, &dialog);
      c.close(dialog);
    });
    EXPECT_EQ(ShowModal(dialog), c.expected);
  }
}

TEST_F(Dialogs, FirstShowingIsCentredLaterOnesKeepThePlace) {
  QDialog dialog;
  dialog.resize(120, 80);
  const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
  QPoint centreSeen;
  QSize frameExtra;
  WhenModal([&](QWidget*) {
    // Geometry is read inside the modal loop, when the dialog has been shown and placed. The move
    // that follows gives the second showing a position that centring would overwrite.
    centreSeen = dialog.geometry().center();
    frameExtra = dialog.frameGeometry().size() - dialog.size();
    dialog.move(10, 20);
    dialog.accept();
  });
  ShowModal(dialog);
  // Qt places the frame; the border it adds may shift the client area by its width.
  EXPECT_LE(std::abs(centreSeen.x() - screenCentre.x()), frameExtra.width() + 1);
  // The extra pixel allows for QRect::center() rounding to whole pixels.
  EXPECT_LE(std::abs(centreSeen.y() - screenCentre.y()), frameExtra.height() + 1);

  QPoint placeSeen;
  WhenModal([&](QWidget*) {
    // move() and pos() both refer to the corner of the frame, so this comparison needs no
    // allowance for the border.
    placeSeen = dialog.pos();
    dialog.accept();
  });
  ShowModal(dialog);
  EXPECT_EQ(placeSeen, QPoint(10, 20));
}

TEST_F(Dialogs, FontDialogHookAndCancel) {
  const QFont initial(QStringLiteral("Courier New"), 8);
  QFont seen;
  SetFontDialogHook([&](const QFont& f) -> std::optional<QFont> {
    seen = f;
    return QFont(QStringLiteral("Arial"), 12);
  });
  const std::optional<QFont> chosen = ExecuteFontDialog(nullptr, initial);
  EXPECT_EQ(seen, initial);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->pointSize(), 12);

  // With the hook cleared the same call opens the real dialog, whose rejection must come back as
  // an empty optional, not as the initial font.
  SetFontDialogHook(nullptr);
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QFontDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
  });
  EXPECT_FALSE(ExecuteFontDialog(nullptr, initial).has_value());
}

TEST_F(Dialogs, RealFontDialogStartsFromTheInitialFontAndGivesTheChoice) {
  QFont initial = QApplication::font();
  initial.setPointSize(13);
  QFont presetSeen;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFontDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // Read before accepting, so it shows what the dialog was opened with. Only point sizes are
    // compared, which leaves out how the machine resolves family and style.
    presetSeen = dialog->currentFont();
    dialog->accept();
  });
  const std::optional<QFont> chosen = ExecuteFontDialog(nullptr, initial);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(presetSeen.pointSize(), 13);
  EXPECT_EQ(chosen->pointSize(), 13);
}

TEST_F(Dialogs, ErrorBoxAddsAFullStop) {
  QString shown;
  // The hook sees the text with the full stop already added, so the addition does not depend on
  // the real box being shown.
  SetErrorBoxHook([&](const QString& text) { shown = text; });
  ShowErrorBox(nullptr, QStringLiteral("Unable to write to sarvento.ini"));
  EXPECT_EQ(shown, QStringLiteral("Unable to write to sarvento.ini."));
}

TEST_F(Dialogs, RealErrorBoxIsCriticalTitledAndPlain) {
  QString title;
  QString text;
  // These starting values differ from the expected ones, so a callback that never ran fails the
  // test.
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    format = box->textFormat();
    icon = box->icon();
    box->accept();
  });
  ShowErrorBox(nullptr, QStringLiteral("<b>bad</b> file"));
  EXPECT_EQ(title, QStringLiteral("Sarvento"));
  EXPECT_EQ(text, QStringLiteral("<b>bad</b> file."));
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(icon, QMessageBox::Critical);
}

// ---------------------------------------------------------------------------------------------------
// PlainToolTip: what the tooltip shows, read back the way Qt reads it.

QString Shown(const QString& toolTip) {
  // Qt makes the same guess to choose between showing a tooltip literally and parsing it as HTML.
  // toPlainText() then gives line breaks as \n and non-breaking spaces as ordinary ones, so both
  // kinds of result compare alike.
  if (!Qt::mightBeRichText(toolTip)) {
    return toolTip;
  }
  QTextDocument document;
  document.setHtml(toolTip);
  return document.toPlainText();
}

struct TipCase {
  const char* name;
  std::string text;
  QString shown;
};

class ToolTip : public ::testing::TestWithParam<TipCase> {};

TEST_P(ToolTip, ShowsTheTextAsItIs) {
  const TipCase& c = GetParam();
  EXPECT_EQ(Shown(PlainToolTip(c.text)), c.shown);
}

// Each line repeats one letter, cycling through the alphabet, so a lost or swapped line shows up:
// Lines(2, 3) is "aaa\nbbb". The last break is removed, which needs a count of at least 1.
std::string Lines(int count, int length) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + i % 26)) + "\n";
  }
  out.pop_back();
  return out;
}

// Builds the same pattern as Lines. A cut in lines adds a row holding only an ellipsis, so
// ExpectedLines(2, 3, true, false) is "aaa", "bbb", "…".
QString ExpectedLines(int count, int length, bool cutLines, bool cutColumns) {
  QStringList lines;
  for (int i = 0; i < count; ++i) {
    lines << QString(length, QLatin1Char(static_cast<char>('a' + i % 26))) +
                 (cutColumns ? QString(QChar(0x2026)) : QString());
  }
  if (cutLines) {
    lines << QString(QChar(0x2026));
  }
  return lines.join(QLatin1Char('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToolTip,
    ::testing::Values(
        TipCase{"Markup", "<b>x</b> &amp; \"q\"", QStringLiteral("<b>x</b> &amp; \"q\"")},
        TipCase{"Blanks", "a  b   c", QStringLiteral("a  b   c")},
        TipCase{"LineBreaks", "one\ntwo\r\nthree\rfour", QStringLiteral("one\ntwo\nthree\nfour")},
        TipCase{"EmptyLines", "a\n\nb", QStringLiteral("a\n\nb")},
        TipCase{"Utf8", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5",
                QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5")},
        TipCase{"AtTheLimits", Lines(kToolTipLines, kToolTipColumns),
                ExpectedLines(kToolTipLines, kToolTipColumns, false, false)},
        TipCase{"TooManyLines", Lines(kToolTipLines + 5, 3), ExpectedLines(kToolTipLines, 3, true, false)},
        TipCase{"LongLinesWrap", Lines(2, kToolTipColumns + 1),
                QString(kToolTipColumns, QLatin1Char('a')) + QStringLiteral("\na\n") +
                    QString(kToolTipColumns, QLatin1Char('b')) + QStringLiteral("\nb")}),
    [](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.name); });

TEST(PlainToolTipTest, EmptyTextGivesNoTooltip) {
  EXPECT_TRUE(PlainToolTip("").isEmpty());
}

TEST(PlainToolTipTest, WrapsByCodePointsNotBytes) {
  std::string text;
  for (int i = 0; i < kToolTipColumns + 10; ++i) {
    // One character of three UTF-8 bytes and one UTF-16 unit, so counting bytes would wrap at a
    // third of the width.
    text += "\xE6\x97\xA5";
  }
  const QString shown = Shown(PlainToolTip(text));
  EXPECT_EQ(shown, QString(kToolTipColumns, QChar(0x65E5)) + QLatin1Char('\n') + QString(10, QChar(0x65E5)));
}

TEST(PlainToolTipTest, WrapsAtTheColumnsGivenAndCountsWrappedRowsTowardsTheLimit) {
  EXPECT_EQ(Shown(PlainToolTip(std::string(25, 'x') + "\nyy", 10)),
            QStringLiteral("xxxxxxxxxx\nxxxxxxxxxx\nxxxxx\nyy"));
  // Unlimited, 16,777,216 characters at 10 columns would make 1,677,722 rows. The limit leaves
  // kToolTipLines rows and the ellipsis row.
  const QStringList rows = Shown(PlainToolTip(std::string(16 << 20, 'x'), 10)).split(QLatin1Char('\n'));
  ASSERT_EQ(rows.size(), kToolTipLines + 1);
  EXPECT_EQ(rows.first(), QString(10, QLatin1Char('x')));
  EXPECT_EQ(rows.last(), QString(QChar(0x2026)));
}

TEST(PlainToolTipTest, HugeTextGivesASmallTooltip) {
  const std::string text(16 << 20, 'x');
  // The bound is on the returned string, markup included, and leaves about ten characters a row
  // for it.
  EXPECT_LT(PlainToolTip(text).size(), kToolTipLines * (kToolTipColumns + 10));
}

// The widest hint the list can show, laid out in the tooltip's font, fits across the screen.
TEST(PlainToolTipTest, ScreenColumnsKeepTheWidestRowOnScreen) {
  QWidget widget;
  const QScreen* screen = widget.screen();
  ASSERT_NE(screen, nullptr);
  for (char c : {'W', 'M', 'm', '@'}) {
    SCOPED_TRACE(c);
    QTextDocument document;
    document.setDefaultFont(QToolTip::font());
    document.setHtml(PlainToolTip(std::string(1000, c), ToolTipColumns(&widget)));
    EXPECT_LE(document.idealWidth(), screen->availableGeometry().width());
    // Guards against meeting the width with absurdly narrow rows: the first break must come after
    // at least 9 characters. Text that did not wrap gives -1 and fails too.
    EXPECT_GT(document.toPlainText().indexOf(QLatin1Char('\n')), 8);
  }
}

}  // namespace
}  // namespace sarvento
