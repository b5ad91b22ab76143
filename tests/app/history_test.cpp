// The history list's pieces on their own: the one-line row caption, the entry's ownership of its
// picture, and the list's telling the user's selections from the program's.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/history.h"

namespace sarvento {
namespace {

struct CaptionCase {
  std::string text;
  std::size_t columns;
  std::string caption;
};

TEST(ListItemCaptionTest, ShowsTheFirstLineCutToItsColumns) {
  using namespace std::string_literals;
  const std::string ellipsis = "\xE2\x80\xA6";
  const CaptionCase cases[] = {
      {"", 5, ""},
      {"short", 5, "short"},
      {"longer", 5, "longe" + ellipsis},
      {"one\ntwo", 10, "one" + ellipsis},
      {"one\r\ntwo", 10, "one" + ellipsis},
      {"one\rtwo", 10, "one" + ellipsis},
      {"\nsecond", 10, ellipsis},
      {"line\n", 10, "line" + ellipsis},
      // Five characters of two bytes each: cut between characters, never inside one.
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6", 3, "\xC3\xA4\xC3\xB6\xC3\xBC" + ellipsis},
      {"\xC3\xA4\xC3\xB6\xC3\xBC", 3, "\xC3\xA4\xC3\xB6\xC3\xBC"},
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80" + ellipsis},
      {"<b>x</b>", 20, "<b>x</b>"},
      // A character of several code points is left out whole: e and a combining acute, a flag.
      {"abe\xCC\x81", 3, "ab" + ellipsis},
      {"a\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", 2, "a" + ellipsis},
      {"NUL[\0]"s, 10, "NUL[\0]"s},
  };
  for (const CaptionCase& c : cases) {
    EXPECT_EQ(ListItemCaption(c.text, c.columns), c.caption) << c.text;
  }
}

TEST(ListItemCaptionTest, HugeTextCostsOnlyItsFirstLine) {
  std::string text(50 * 1024 * 1024, 'x');
  const std::string caption = ListItemCaption(text);
  EXPECT_EQ(caption, std::string(kListItemColumns, 'x') + "\xE2\x80\xA6");
}

// NUL and the other control characters show as their symbols in the row; the entry keeps every byte.
TEST(HistoryItemTest, ShowsControlCharactersAsSymbolsAndKeepsTheTextWhole) {
  using namespace std::string_literals;
  const std::string text = "NUL[\0]SOH[\x01]ESC[\x1b]DEL[\x7f]tab[\t]end"s;
  THistoryItem item(text);
  EXPECT_EQ(item.Text(), text);
  EXPECT_EQ(item.text(), QString::fromUtf8("NUL[\u2400]SOH[\u2401]ESC[\u241B]DEL[\u2421]tab[\t]end"));
}

TEST(HistoryItemTest, OwnsItsTextAndReleasesItsPicture) {
  const int before = THistoryItem::StoredPictureCount();
  {
    THistoryItem item("first\nsecond");
    EXPECT_EQ(item.Text(), "first\nsecond");
    EXPECT_EQ(item.text(), QStringLiteral("first…"));
    item.SetPicture(std::make_unique<TPicture>());
    EXPECT_EQ(THistoryItem::StoredPictureCount(), before + 1);
    item.SetPicture(std::make_unique<TPicture>());
    EXPECT_EQ(THistoryItem::StoredPictureCount(), before + 1);
  }
  EXPECT_EQ(THistoryItem::StoredPictureCount(), before);
  THistoryList list;
  list.addItem(new THistoryItem("a"));
  list.Entry(0)->SetPicture(std::make_unique<TPicture>());
  list.clear();
  EXPECT_EQ(THistoryItem::StoredPictureCount(), before);
}

// Entries share the log's compressed store: after their blocks are compressed each still gives back
// its whole text, the text without its stamp, and the caption made when it was added.
TEST(HistoryItemTest, EntriesKeptCompressedGiveBackTheirBytes) {
  auto store = std::make_shared<TTextStore>(64, 2);
  const std::string texts[] = {"[stamp] short", "[stamp] " + std::string(300, 'x') + "\nsecond line",
                               "[stamp] \xC3\xA9t\xC3\xA9 " + std::string(1000, 'y'), "[stamp] "};
  std::vector<std::unique_ptr<THistoryItem>> items;
  for (const std::string& text : texts) {
    const std::uint64_t at = store->Append(TSharedText(text));
    store->Append(TSharedText(std::string("\n")));
    items.push_back(std::make_unique<THistoryItem>(TStoredText(store, at, text.size()), 8));
  }
  store->WaitIdle();
  ASSERT_GT(store->Stats().compressed, 0u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]->Text(), texts[i]);
    EXPECT_EQ(items[i]->Unstamped(), texts[i].substr(8));
    EXPECT_EQ(items[i]->text(), QString::fromStdString(ListItemCaption(texts[i])));
  }
}

// A list of three entries, "a" to "c", shown with room for all of them.
void ShowThreeEntries(THistoryList& list) {
  list.resize(200, 200);
  for (const char* text : {"a", "b", "c"}) {
    list.addItem(new THistoryItem(text));
  }
  list.show();
}

TEST(HistoryListTest, ClicksOnlyForTheUsersSelections) {
  THistoryList list;
  ShowThreeEntries(list);
  QSignalSpy clicks(&list, &THistoryList::Click);
  list.SetItemIndex(2);
  list.setCurrentRow(1);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(list.ItemIndex(), 1);
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(list.ItemIndex(), 0);
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
  EXPECT_EQ(clicks.count(), 2);
  list.SetItemIndex(-1);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(clicks.count(), 2);
}

// A press soon after the one before comes as a double click. Where the keys have chosen another entry
// since the first press, the second chooses its entry again, as any click does; a double click on the
// chosen entry changes nothing.
TEST(HistoryListTest, ADoubleClickChoosesItsEntryWhenTheKeysMovedAway) {
  THistoryList list;
  ShowThreeEntries(list);
  QSignalSpy clicks(&list, &THistoryList::Click);
  const QPoint first = list.visualItemRect(list.item(0)).center();
  const auto doubleClickAt = [&list](QPoint at) {
    QMouseEvent press(QEvent::MouseButtonDblClick, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &release);
  };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
  ASSERT_EQ(list.ItemIndex(), 0);
  ASSERT_EQ(clicks.count(), 1);
  QTest::keyClick(&list, Qt::Key_End);
  ASSERT_EQ(list.ItemIndex(), 2);
  ASSERT_EQ(clicks.count(), 2);
  doubleClickAt(first);
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_EQ(clicks.count(), 3);
  doubleClickAt(first);
  EXPECT_EQ(list.ItemIndex(), 0);
}

// Only a left click on an entry selects: the highlight keeps marking the clipboard's entry, and the
// arrow keys go on from it.
TEST(HistoryListTest, RightClicksAndClicksBelowTheEntriesChangeNothing) {
  struct ClickCase {
    const char* name;
    Qt::MouseButton button;
    int row;  // -1: below the last entry
  };
  const ClickCase cases[] = {
      {"RightOnAnEntry", Qt::RightButton, 0},
      {"MiddleOnAnEntry", Qt::MiddleButton, 0},
      {"LeftBelowTheEntries", Qt::LeftButton, -1},
      {"RightBelowTheEntries", Qt::RightButton, -1},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    THistoryList list;
    ShowThreeEntries(list);
    list.SetItemIndex(2);
    QSignalSpy clicks(&list, &THistoryList::Click);
    const QRect last = list.visualItemRect(list.item(2));
    const QPoint at = c.row < 0 ? QPoint(last.center().x(), last.bottom() + 20)
                                : list.visualItemRect(list.item(c.row)).center();
    ASSERT_LT(at.y(), list.viewport()->height());
    QTest::mouseClick(list.viewport(), c.button, {}, at);
    QTest::mouseDClick(list.viewport(), c.button, {}, at);
    // A double click ends with the button let go; QTest's double click leaves it held, and every
    // later move of a test in this process would then be a drag.
    QTest::mouseRelease(list.viewport(), c.button, {}, at);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.ItemIndex(), 1);
  }
}

}  // namespace
}  // namespace sarvento
