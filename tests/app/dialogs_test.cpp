// The three secondary forms: their controls as the program and its users meet them, the results
// their buttons and keys give when shown by the program's modal call, and the currency form's tab
// order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/about.h"
#include "app/basedialog.h"
#include "app/curr.h"
#include "widgets/dialogs.h"
#include "widgets/radiogroup.h"

// Readable failure messages for Qt's geometry types.
static std::ostream& operator<<(std::ostream& out, const QRect& r) {
  // Prints position and size, for example "8,8 145x161".
  return out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
// The test library finds PrintTo through the namespace of the argument's type. Qt's types are
// global here, so these overloads have to stand outside the sarvento namespace.
static void PrintTo(const QRect& r, std::ostream* out) {
  *out << r;
}
static void PrintTo(const QSize& s, std::ostream* out) {
  *out << s.width() << "x" << s.height();
}
static void PrintTo(const QPoint& p, std::ostream* out) {
  *out << p.x() << "," << p.y();
}

namespace sarvento {
namespace {

// The order matters, since a group's ItemIndex is a position in this list: 0 is binary and 3 is
// hexadecimal.
const QStringList kBaseItems = {"Binary (base 2)", "Octal (base 8)", "Decimal (base 10)", "Hexadecimal (16)"};

// How a control keeps its design bounds. Labels size themselves to their text (a substitute for a
// design font must not clip them), keeping their place or, for the About title, their centre.
enum class Bounds { kExact, kKeepsPlace, kKeepsCentre };

struct ControlSpec {
  const char* name;
  // Compared through inherits, so a subclass passes too. The name must be the one the meta-object
  // reports, with its namespace, as in sarvento::TRadioGroup.
  const char* className;
  QRect design;
  // A null string, written {}, means that the caption is not checked. An empty string, written "",
  // is not null and demands an empty caption, as for ErrorLabel.
  QString caption;  // text, or a group's title
  Bounds bounds = Bounds::kExact;
};

struct DialogSpec {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  std::string label;
  // A factory instead of a dialog: each test builds its own, and no widget is created while the
  // list of specs is put together.
  std::function<std::unique_ptr<QDialog>()> make;
  QString objectName;
  QString caption;
  QSize client;
  std::vector<ControlSpec> controls;
  // The public member pointers, in the order of controls.
  std::function<std::vector<QWidget*>(QDialog&)> members;
};

// Gives a null string for a control without a caption of these kinds, such as a combo box or the
// memo; their specs carry a null caption and are never compared.
QString CaptionOf(const QWidget* w) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    return button->text();
  }
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    return label->text();
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
    return edit->text();
  }
  if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
    return group->title();
  }
  return {};
}

std::vector<DialogSpec> Dialogs() {
  return {
      {"Bases",
       [] { return std::make_unique<TBasesDlg>(); },
       "BasesDlg",
       "Base Conversion",
       {313, 214},
       {{"OKBtn", "QPushButton", {79, 180, 75, 25}, "OK"},
        {"CancelBtn", "QPushButton", {159, 180, 75, 25}, "Cancel"},
        {"RadioGroupFrom", "sarvento::TRadioGroup", {8, 8, 145, 161}, "Read Clipboard As"},
        {"RadioGroupTo", "sarvento::TRadioGroup", {160, 8, 145, 161}, "Convert To"}},
       [](QDialog& d) -> std::vector<QWidget*> {
         // The cast holds because this function is only given a dialog made by the factory of the
         // same spec. The same goes for the two specs below.
         auto& b = static_cast<TBasesDlg&>(d);
         return {b.OKBtn, b.CancelBtn, b.RadioGroupFrom, b.RadioGroupTo};
       }},
      {"About",
       [] { return std::make_unique<TOKBottomDlgAbout>(); },
       "OKBottomDlgAbout",
       "About Sarvento",
       {313, 214},
       {{"Label1", "QLabel", {112, 16, 100, 24}, "Sarvento 1.5", Bounds::kKeepsCentre},
        {"Memo1", "QPlainTextEdit", {20, 52, 281, 121}, {}},
        {"OKBtn", "QPushButton", {123, 180, 75, 25}, "OK"}},
       [](QDialog& d) -> std::vector<QWidget*> {
         auto& a = static_cast<TOKBottomDlgAbout&>(d);
         return {a.Label1, a.Memo1, a.OKBtn};
       }},
      {"Currency",
       [] { return std::make_unique<TOKBottomDlgCurrConfig>(); },
       "OKBottomDlgCurrConfig",
       "Currency Configuration",
       {377, 188},
       {{"Bevel1", "QFrame", {8, 8, 361, 137}, {}},
        {"Label2", "QLabel", {28, 20, 36, 13}, "Amount", Bounds::kKeepsPlace},
        {"Label3", "QLabel", {88, 20, 42, 13}, "Currency", Bounds::kKeepsPlace},
        {"Label4", "QLabel", {208, 20, 34, 13}, "Symbol", Bounds::kKeepsPlace},
        {"Label5", "QLabel", {272, 20, 78, 13}, "Symbol Location", Bounds::kKeepsPlace},
        {"Edit1", "QLineEdit", {28, 36, 53, 21}, "1"},
        {"ComboBox1", "QComboBox", {88, 36, 105, 21}, {}},
        {"Edit3", "QLineEdit", {208, 36, 49, 21}, ""},
        {"ComboBox3", "QComboBox", {272, 36, 69, 21}, {}},
        {"Label1", "QLabel", {148, 68, 58, 24}, "Equals", Bounds::kKeepsPlace},
        {"Edit2", "QLineEdit", {28, 100, 53, 21}, "1"},
        {"ComboBox2", "QComboBox", {88, 100, 105, 21}, {}},
        {"Edit4", "QLineEdit", {208, 100, 49, 21}, ""},
        {"ComboBox4", "QComboBox", {272, 100, 69, 21}, {}},
        {"OKBtn", "QPushButton", {111, 156, 75, 25}, "OK"},
        {"CancelBtn", "QPushButton", {191, 156, 75, 25}, "Cancel"},
        {"ErrorLabel", "QLabel", {16, 124, 345, 18}, ""}},
       [](QDialog& d) -> std::vector<QWidget*> {
         auto& c = static_cast<TOKBottomDlgCurrConfig&>(d);
         // Must follow the order of the controls above entry by entry, which is why Label1 stands
         // between ComboBox3 and Edit2.
         return {c.Bevel1,    c.Label2,    c.Label3,    c.Label4,    c.Label5,    c.Edit1,
                 c.ComboBox1, c.Edit3,     c.ComboBox3, c.Label1,    c.Edit2,     c.ComboBox2,
                 c.Edit4,     c.ComboBox4, c.OKBtn,     c.CancelBtn, c.ErrorLabel};
       }},
  };
}

void PrintTo(const DialogSpec& spec, std::ostream* out) {
  *out << spec.label;
}

class DialogFormTest : public ::testing::TestWithParam<DialogSpec> {};

TEST_P(DialogFormTest, ControlsStandWhereTheFormPutsThemWithTheirCaptions) {
  const DialogSpec& spec = GetParam();
  std::unique_ptr<QDialog> dialog = spec.make();
  EXPECT_EQ(dialog->objectName(), spec.objectName);
  EXPECT_EQ(dialog->windowTitle(), spec.caption);
  // A fixed dialog frame: the user cannot resize it.
  EXPECT_EQ(dialog->minimumSize(), spec.client);
  // Equal minimum and maximum sizes are what fixes the dialog's size.
  EXPECT_EQ(dialog->maximumSize(), spec.client);
  dialog->show();
  // The checks below need a shown dialog: until then its children are not visible, and childAt
  // passes over hidden widgets.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  EXPECT_EQ(dialog->size(), spec.client);

  const std::vector<QWidget*> members = spec.members(*dialog);
  // Stops the test on a mismatch, since the loop uses one index for both lists and would read past
  // the end of the shorter one.
  ASSERT_EQ(members.size(), spec.controls.size());
  for (std::size_t i = 0; i < spec.controls.size(); ++i) {
    const ControlSpec& c = spec.controls[i];
    SCOPED_TRACE(c.name);
    auto* w = dialog->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr);
    // The control is looked up by object name and compared with the public member, so two members
    // that were swapped are noticed even where both have the same type.
    EXPECT_EQ(members[i], w) << "member pointer designates another control";
    EXPECT_TRUE(w->inherits(c.className)) << w->metaObject()->className();
    EXPECT_TRUE(w->isVisible());
    if (!c.caption.isNull()) {
      EXPECT_EQ(CaptionOf(w), c.caption);
    }
    switch (c.bounds) {
      case Bounds::kExact:
        EXPECT_EQ(w->geometry(), c.design);
        break;
      case Bounds::kKeepsPlace:
        EXPECT_EQ(w->pos(), c.design.topLeft());
        break;
      case Bounds::kKeepsCentre:
        EXPECT_EQ(w->y(), c.design.y());
        // One pixel is allowed because an integer centre is rounded. The design spans x 112 to
        // 211, centre 161; a label 101 wide starting at 112 has its centre at 162.
        EXPECT_LE(std::abs(w->geometry().center().x() - c.design.center().x()), 1);
        break;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // The whole caption shows, inside the dialog.
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
      EXPECT_GE(label->height(), label->fontMetrics().height());
      EXPECT_TRUE(dialog->rect().contains(label->geometry())) << label->geometry();
    }
    // Nothing lies over the control: a click at its middle reaches it. (The currency frame lies
    // beneath the fields it holds.)
    if (qstrcmp(c.name, "Bevel1") != 0) {
      // childAt returns the innermost child, such as a radio button within its group or the line
      // edit within a combo box, so a descendant of the control counts as a hit. The point is in
      // the dialog's coordinates only because the controls are placed directly on the dialog.
      QWidget* hit = dialog->childAt(w->geometry().center());
      EXPECT_TRUE(hit == w || w->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "nothing");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DialogFormTest, ::testing::ValuesIn(Dialogs()),
                         [](const auto& info) { return info.param.label; });

TEST(BasesDialogTest, BothGroupsOfferTheFourBasesWithNothingChosen) {
  TBasesDlg dialog;
  for (TRadioGroup* group : {dialog.RadioGroupFrom, dialog.RadioGroupTo}) {
    SCOPED_TRACE(group->objectName().toStdString());
    EXPECT_EQ(group->Items(), kBaseItems);
    // An index of -1 means that no button is chosen.
    EXPECT_EQ(group->ItemIndex(), -1);
  }
  EXPECT_TRUE(dialog.OKBtn->isDefault());
  EXPECT_FALSE(dialog.CancelBtn->isDefault());
}

TEST(BasesDialogTest, GroupsAreIndependent) {
  TBasesDlg dialog;
  dialog.RadioGroupFrom->SetItemIndex(3);
  dialog.RadioGroupTo->SetItemIndex(2);
  // Clicks a button instead of setting the index, so it is the user's path that must move this
  // group from 2 to 0 and leave the other one at 3.
  dialog.RadioGroupTo->Button(0)->click();
  EXPECT_EQ(dialog.RadioGroupFrom->ItemIndex(), 3);
  EXPECT_EQ(dialog.RadioGroupTo->ItemIndex(), 0);
}

TEST(AboutDialogTest, NoteHasItsNineLines) {
  TOKBottomDlgAbout dialog;
  const QStringList lines = dialog.Memo1->toPlainText().split('\n');
  // Stops here on a wrong count, because the lines are then read by fixed index.
  ASSERT_EQ(lines.size(), 9);
  EXPECT_FALSE(lines[0].isEmpty());
  EXPECT_TRUE(lines[1].isEmpty());
  EXPECT_TRUE(lines[2].contains('@')) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("https://")) << lines[3].toStdString();
  EXPECT_TRUE(lines[4].isEmpty());
  EXPECT_EQ(lines[5], "Right-click the window for options.");
  EXPECT_TRUE(lines[6].isEmpty());
  // The blank at the end belongs to the text: the sentence runs on in the next line.
  EXPECT_EQ(lines[7], "Please e-mail me with comments about the program. Even ");
  EXPECT_EQ(lines[8], "just a note to say you are using it.");
  EXPECT_TRUE(dialog.Memo1->isReadOnly());
}

TEST(AboutDialogTest, TitleIsLargeBoldSerif) {
  TOKBottomDlgAbout dialog;
  const QFont font = dialog.Label1->font();
  // QFont reports the family that was asked for, not the one in use, so this also passes on a
  // machine without that font.
  EXPECT_EQ(font.family(), "Times New Roman");
  EXPECT_EQ(font.pointSize(), 16);
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(dialog.Label1->textFormat(), Qt::PlainText);
}

TEST(AboutDialogTest, NoteIsCentredOnTheDialogFaceAndWhollyInView) {
  TOKBottomDlgAbout dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QPlainTextEdit& memo = *dialog.Memo1;
  EXPECT_EQ(memo.frameShape(), QFrame::NoFrame);
  EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Every line lies centred in the memo's width, long ones wrapped rather than cut.
  const qreal margin = memo.document()->documentMargin();
  // The room for text is the viewport without the document's margin on either side.
  const qreal width = memo.viewport()->width() - 2 * margin;
  int visualLines = 0;
  qreal lineHeight = 0;
  // A block is one line of the note, and its layout holds one or more visual lines once it is
  // wrapped. visualLines can therefore exceed the nine blocks.
  for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    ASSERT_NE(layout, nullptr);
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      ++visualLines;
      // Keeps the height of the last line seen; the check of the total height below takes all
      // lines to be that high.
      lineHeight = line.height();
      // An empty line takes up height, so it is counted above, but it has no text whose place
      // could be checked.
      if (block.text().isEmpty()) {
        continue;
      }
      const QRectF text = line.naturalTextRect();
      SCOPED_TRACE(block.text().toStdString());
      EXPECT_LE(text.width(), width + 0.5);
      // Centred: the free room splits evenly on both sides (a trailing blank may tip it by its width).
      const qreal blank = memo.fontMetrics().horizontalAdvance(' ');
      EXPECT_NEAR(text.left() - line.x(), (line.width() - line.naturalTextWidth()) / 2, blank + 1);
    }
  }
  EXPECT_GE(visualLines, 9);
  // No scroll bars: the whole note must fit.
  EXPECT_LE(visualLines * lineHeight + 2 * margin, memo.viewport()->height() + 0.5);

  // Where no text is, the memo shows the dialog's face.
  const QImage image = memo.grab().toImage();
  // The colour is taken from the dialog's palette, not written out, so the test holds under any
  // colour scheme.
  const QColor face = dialog.palette().color(QPalette::Window);
  // Two opposite corners, each one pixel in from the edge, where the centred text does not reach.
  EXPECT_EQ(image.pixelColor(1, 1), face);
  EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), face);
}

TEST(AboutDialogTest, OKHasTheFocusAndIsTheDefault) {
  TOKBottomDlgAbout dialog;
  dialog.show();
  // Waits for the window to be active, not merely exposed: the application has no focus widget
  // before that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(QApplication::focusWidget(), dialog.OKBtn);
  EXPECT_TRUE(dialog.OKBtn->isDefault());
}

TEST(CurrencyDialogTest, FieldsStartAsDesigned) {
  TOKBottomDlgCurrConfig dialog;
  // The currency boxes take free text and start with no list, unlike the two location boxes, which
  // offer a fixed choice with nothing chosen yet.
  for (QComboBox* currency : {dialog.ComboBox1, dialog.ComboBox2}) {
    SCOPED_TRACE(currency->objectName().toStdString());
    EXPECT_TRUE(currency->isEditable());
    EXPECT_EQ(currency->count(), 0);
    EXPECT_TRUE(currency->currentText().isEmpty());
  }
  for (QComboBox* location : {dialog.ComboBox3, dialog.ComboBox4}) {
    SCOPED_TRACE(location->objectName().toStdString());
    EXPECT_FALSE(location->isEditable());
    ASSERT_EQ(location->count(), 2);
    EXPECT_EQ(location->itemText(0), "Before");
    EXPECT_EQ(location->itemText(1), "After");
    EXPECT_EQ(location->currentIndex(), -1);
  }
  EXPECT_TRUE(dialog.OKBtn->isDefault());
  EXPECT_FALSE(dialog.CancelBtn->isDefault());
  // Compared with the dialog's own font instead of a fixed size, so it holds whatever the default
  // font is.
  EXPECT_GT(dialog.Label1->font().pointSize(), dialog.font().pointSize()) << "\"Equals\" stands out";
}

// The control that has the keyboard focus, an editable combo box for its own line edit.
QWidget* FocusedControl() {
  QWidget* w = QApplication::focusWidget();
  // The focus widget is null when no window of the program is active; null is then returned and
  // printed as "none".
  if (w != nullptr && qobject_cast<QComboBox*>(w->parentWidget()) != nullptr) {
    return w->parentWidget();
  }
  return w;
}

TEST(CurrencyDialogTest, TabVisitsTheFieldsInTheFormsOrder) {
  TOKBottomDlgCurrConfig dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // OKBtn stands at both ends: the eleven entries take ten presses of Tab, and the last one shows
  // that the order closes into a ring. ComboBox4 comes before Edit4, against their places from
  // left to right.
  const std::vector<QWidget*> expected = {dialog.OKBtn,     dialog.CancelBtn, dialog.Edit1, dialog.ComboBox1,
                                          dialog.Edit2,     dialog.ComboBox2, dialog.Edit3, dialog.ComboBox3,
                                          dialog.ComboBox4, dialog.Edit4,     dialog.OKBtn};
  EXPECT_EQ(FocusedControl(), dialog.OKBtn) << "the first control has the focus when the dialog opens";
  std::vector<QWidget*> visited = {FocusedControl()};
  for (std::size_t i = 1; i < expected.size(); ++i) {
    // The key goes to the widget that really has the focus, which FocusedControl may report as its
    // combo box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(FocusedControl());
  }
  auto names = [](const std::vector<QWidget*>& widgets) {
    std::vector<std::string> out;
    for (QWidget* w : widgets) {
      out.push_back(w ? w->objectName().toStdString() : "none");
    }
    return out;
  };
  // Names are compared instead of pointers, so a failure shows the order that was met.
  EXPECT_EQ(names(visited), names(expected));
}

// The dialogs as the program shows them: through the modal call, answered by a key or a click once the
// dialog is up.
struct ModalCase {
  std::string label;
  std::function<std::unique_ptr<QDialog>()> make;
  // Runs inside the modal loop, once the dialog is active, and has to close the dialog itself.
  std::function<void(QDialog&)> answer;
  int expected;
};

void PressKey(Qt::Key key) {
  QWidget* target = QApplication::focusWidget();
  // A failure here leaves only this function. The dialog then stays open until the test's guard
  // timer ends it.
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key);
}

template <typename Dialog>
std::function<std::unique_ptr<QDialog>()> Make() {
  // The pointer to the derived dialog is converted to one to QDialog when the function returns;
  // QDialog's virtual destructor makes deleting it that way correct.
  return [] { return std::make_unique<Dialog>(); };
}

// The currency dialog as the main window shows it, filled with a rate it can store.
std::unique_ptr<QDialog> MakeFilledCurrency() {
  auto dialog = std::make_unique<TOKBottomDlgCurrConfig>();
  // Both rows carry a currency code, so OK accepts them. A dialog fresh from its constructor has
  // neither code nor symbol and would be refused.
  dialog->SetRows({"1", "USD", "$", false}, {"0.92", "EUR", "", true});
  return dialog;
}

std::vector<ModalCase> ModalCases() {
  // The helpers copy the key or the name pointer into the function they return, because that
  // function is called long after this one has ended. The names are string literals, so the
  // pointers stay valid.
  auto key = [](Qt::Key k) { return [k](QDialog&) { PressKey(k); }; };
  auto click = [](const char* name) {
    return [name](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(name), Qt::LeftButton); };
  };
  // Closing the window counts as a cancel in each dialog, even in the About box, which has no
  // Cancel button.
  auto closeBox = [](QDialog& d) { d.close(); };
  auto focusThenEnter = [](const char* name) {
    return [name](QDialog& d) {
      // Moves the focus first, since Return goes to the focused widget: from Edit3 it must reach
      // the default OK button, on CancelBtn it must press Cancel instead.
      d.findChild<QWidget*>(name)->setFocus();
      PressKey(Qt::Key_Return);
    };
  };
  return {
      {"BasesEnter", Make<TBasesDlg>(), key(Qt::Key_Return), mrOk},
      {"BasesEscape", Make<TBasesDlg>(), key(Qt::Key_Escape), mrCancel},
      {"BasesOK", Make<TBasesDlg>(), click("OKBtn"), mrOk},
      {"BasesCancel", Make<TBasesDlg>(), click("CancelBtn"), mrCancel},
      {"BasesCloseBox", Make<TBasesDlg>(), closeBox, mrCancel},
      {"AboutEnter", Make<TOKBottomDlgAbout>(), key(Qt::Key_Return), mrOk},
      {"AboutOK", Make<TOKBottomDlgAbout>(), click("OKBtn"), mrOk},
      {"AboutCloseBox", Make<TOKBottomDlgAbout>(), closeBox, mrCancel},
      {"CurrencyEnter", MakeFilledCurrency, key(Qt::Key_Return), mrOk},
      {"CurrencyEnterInAField", MakeFilledCurrency, focusThenEnter("Edit3"), mrOk},
      {"CurrencyOK", MakeFilledCurrency, click("OKBtn"), mrOk},
      // A row without code or symbol: Enter says why and keeps the dialog open, Escape still leaves.
      {"CurrencyEnterRefusedThenEscape", Make<TOKBottomDlgCurrConfig>(),
       [](QDialog& d) {
         PressKey(Qt::Key_Return);
         // The refusal must leave the dialog open; otherwise the Escape below would have nothing
         // to close.
         EXPECT_TRUE(d.isVisible());
         EXPECT_EQ(static_cast<TOKBottomDlgCurrConfig&>(d).ErrorLabel->text(),
                   "Row 1 needs a currency code or a symbol.");
         PressKey(Qt::Key_Escape);
       },
       mrCancel},
      {"CurrencyEnterOnCancel", Make<TOKBottomDlgCurrConfig>(), focusThenEnter("CancelBtn"), mrCancel},
      {"CurrencyEscape", Make<TOKBottomDlgCurrConfig>(), key(Qt::Key_Escape), mrCancel},
      {"CurrencyCancel", Make<TOKBottomDlgCurrConfig>(), click("CancelBtn"), mrCancel},
  };
}

void PrintTo(const ModalCase& c, std::ostream* out) {
  *out << c.label;
}

class ModalResultTest : public ::testing::TestWithParam<ModalCase> {
 protected:
  // Clears the modal hook before each case, because these tests need the real dialog and its event
  // loop: that loop is what runs the timers set below.
  void SetUp() override { SetModalHook(nullptr); }
};

TEST_P(ModalResultTest, AnswerGivesTheResult) {
  const ModalCase& c = GetParam();
  std::unique_ptr<QDialog> dialog = c.make();
  // Taken before the dialog is shown, to see at the end that showing it did not change its size.
  const QSize designed = dialog->size();
  bool answered = false;
  bool stuck = false;
  // Set up before ShowModal, which does not return until the dialog is closed. The timer of zero
  // length fires once the modal loop handles events.
  QTimer::singleShot(0, dialog.get(), [&] {
    // A failure leaves only this lambda, with answered still false; the guard then ends the loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    c.answer(*dialog);
    answered = true;
  });
  // Should the answer miss the dialog, end the modal loop rather than hang the suite.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, dialog.get(), [&] {
    // Recorded because the result alone cannot tell: a dialog ended by the guard is rejected,
    // which could look like the cancel that a case expects.
    stuck = true;
    dialog->done(QDialog::Rejected);
  });
  // Ten seconds, in milliseconds. The guard is a local, so when the answer closes the dialog in
  // time, it is destroyed with the test and does not fire later.
  guard.start(10000);
  const int result = ShowModal(*dialog);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(stuck) << "the answer did not close the dialog";
  EXPECT_EQ(result, c.expected);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->size(), designed);
}

INSTANTIATE_TEST_SUITE_P(Forms, ModalResultTest, ::testing::ValuesIn(ModalCases()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace sarvento
