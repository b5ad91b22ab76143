// What a screen reader learns of the label and the log through Qt's accessibility interfaces.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>
#include <string>

#include "widgets/accessible.h"
#include "widgets/label.h"
#include "widgets/memo.h"

namespace sarvento {
namespace {

TEST(AccessibleTest, LabelIsStaticTextNamedByWhatItShows) {
  InstallAccessibility();
  QWidget window;
  auto* label = new TLabel(&window);
  label->SetCaption(std::string("hello 0x1F ff"));
  window.show();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::StaticText);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("hello 0x1F ff"));
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("hello 0x1F ff"));
  EXPECT_FALSE(accessible->state().invisible);

  label->SetCaption(std::string("x\xC3\xA4y"));
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("x\u00E4y"));
  // A huge text is named by its beginning, cut at a character.
  std::string huge(kAccessibleTextLimit - 1, 'a');
  huge += "\xC3\xA4\xC3\xA4 and more";
  label->SetCaption(std::move(huge));
  const QString name = accessible->text(QAccessible::Name);
  ASSERT_EQ(name.size(), static_cast<qsizetype>(kAccessibleTextLimit - 1 + 1));
  EXPECT_EQ(name.back(), QChar(0x2026));
}

TEST(AccessibleTest, LogIsReadOnlyTextWithItsSelection) {
  InstallAccessibility();
  QWidget window;
  auto* memo = new TMemo(&window);
  memo->resize(300, 200);
  memo->Add(std::string_view("first"));
  memo->Add(std::string_view("zweite \xC3\xA4nderung"));
  window.show();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
  ASSERT_NE(accessible, nullptr);
  EXPECT_TRUE(accessible->state().readOnly);
  EXPECT_TRUE(accessible->state().multiLine);
  EXPECT_FALSE(accessible->state().invisible);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  const QString all = QStringLiteral("first\nzweite \u00E4nderung\n");
  EXPECT_EQ(text->characterCount(), all.size());
  EXPECT_EQ(text->text(0, text->characterCount()), all);
  EXPECT_EQ(text->selectionCount(), 0);

  // A selection made through the interface is the log's, and back; offsets past the ä are Qt's.
  text->setSelection(0, 13, 21);
  EXPECT_EQ(memo->SelectedText(), "\xC3\xA4nderung");
  int start = -1;
  int end = -1;
  ASSERT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 13);
  EXPECT_EQ(end, 21);
  EXPECT_EQ(text->cursorPosition(), 21);

  // A selection made in the log shows through the interface.
  memo->SelectAll();
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, all.size() - 1);  // up to the end of the last line

  text->removeSelection(0);
  EXPECT_EQ(text->selectionCount(), 0);
  EXPECT_EQ(memo->SelectedText(), "");
  // The word at an offset, as screen readers ask for it.
  int wordStart = -1;
  int wordEnd = -1;
  EXPECT_EQ(text->textAtOffset(8, QAccessible::WordBoundary, &wordStart, &wordEnd), QStringLiteral("zweite"));
}

}  // namespace
}  // namespace sarvento
