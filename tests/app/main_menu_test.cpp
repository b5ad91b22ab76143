// The popup menu: every entry in order with its caption, level, design mark, radio group and tag, and
// choosing an entry acting exactly as its handler does.
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "main_fixture.h"

namespace sarvento::testing {
namespace {

// Compares the popup menu of a started program with a table of expected rows, then drives its
// entries by trigger and by context menu and key events. Flatten turns the nested menu into a list
// of levels and actions that lines up with the table row by row. The later tests run the real
// handlers and look at marks, toggle counts, the global list limit and the popup's visibility and
// position. Each test starts the program itself, after setting any settings or read hook it needs,
// because the marks depend on what the start has read.
enum class Kind { Entry, Separator, Submenu };

// One expected entry. Level 1 is the popup itself and each submenu adds one; designMark is the
// check mark before any setting has been applied.
struct MenuRow {
  int level;
  const char* name;
  const char* caption;
  Kind kind;
  bool checkable;
  bool designMark;
  int tag;  // 0: not a size entry
};

// Rows stand in the order Flatten visits them: a submenu's own row first, then its entries one
// level deeper, then the rest of the outer menu. So CurrencyConversion1 at level 1 is followed by
// CurrencyConversion2 at level 2. Captions may repeat ("View as Text" occurs at levels 1 and 2),
// so the object name is what tells entries apart.
const MenuRow kMenu[] = {
    {1, "AlwaysonTop1", "Always on Top", Kind::Entry, true, false, 0},
    {1, "NoTitleBar1", "No Title Bar", Kind::Entry, true, false, 0},
    {1, "N4", "", Kind::Separator, false, false, 0},
    {1, "UpdateWhenClipboardChanges1", "Update When Clipboard Changes", Kind::Entry, true, false, 0},
    {1, "N1", "", Kind::Separator, false, false, 0},
    {1, "ConvertEntireSelection1", "Convert Entire Selection", Kind::Entry, true, false, 0},
    {1, "BaseConversion1", "Base Conversion", Kind::Entry, true, false, 0},
    {1, "BaseSelection1", "Base Selection", Kind::Entry, false, false, 0},
    {1, "CurrencyConversion1", "Currency Conversion", Kind::Submenu, false, false, 0},
    {2, "CurrencyConversion2", "", Kind::Entry, true, false, 0},
    {1, "CurrencyConfiguration1", "Currency Configuration", Kind::Entry, false, false, 0},
    {1, "N2", "", Kind::Separator, false, false, 0},
    {1, "ChangeFont1", "Change Font", Kind::Entry, false, false, 0},
    {1, "ScrollingClipboardHistory1", "Scrolling Clipboard History", Kind::Submenu, true, false, 0},
    {2, "Active1", "Activate", Kind::Entry, false, false, 0},
    {2, "ViewasText2", "View as Text", Kind::Entry, true, true, 0},
    {2, "ViewasList1", "View as List", Kind::Entry, true, false, 0},
    {2, "ShowFullListIteminToolTip1", "Show Full List Item in ToolTip", Kind::Entry, true, true, 0},
    {2, "ForceSelectedListItemOntoClipboard1", "Force Selected List Item Onto Clipboard", Kind::Entry, true,
     true, 0},
    {2, "MaxItemsKeptinHistory51", "Max Items Kept in History: 5", Kind::Submenu, false, false, 0},
    {3, "N31", "3", Kind::Entry, true, false, 3},
    {3, "N51", "5", Kind::Entry, true, true, 5},
    {3, "N101", "10", Kind::Entry, true, false, 10},
    {3, "N251", "25", Kind::Entry, true, false, 25},
    {3, "N501", "50", Kind::Entry, true, false, 50},
    {3, "N1001", "100", Kind::Entry, true, false, 100},
    {2, "StoreGraphicsinListItems1", "Store Graphics in List Items", Kind::Entry, true, true, 0},
    {1, "IncludeDateTime1", "Include Date/Time", Kind::Entry, true, false, 0},
    {1, "ClearHistory1", "Clear History", Kind::Entry, false, false, 0},
    {1, "N5", "", Kind::Separator, false, false, 0},
    {1, "AutoselectViewType1", "Auto-select View Type", Kind::Entry, true, true, 0},
    {1, "ViewasText1", "View as Text", Kind::Entry, true, false, 0},
    {1, "ViewasBitmapGraphic1", "View as Bitmap Graphic", Kind::Entry, true, false, 0},
    {1, "ViewasVectorGraphic1", "View as Vector Graphic", Kind::Entry, true, false, 0},
    {1, "StretchtoFit1", "Stretch to Fit", Kind::Entry, true, false, 0},
    {1, "N3", "", Kind::Separator, false, false, 0},
    {1, "AboutSarvento1", "About Sarvento", Kind::Entry, false, false, 0},
    {1, "Close1", "Close", Kind::Entry, false, false, 0},
};

// Walks the menu depth first and appends to out, so the caller passes an empty vector and the
// level of the top menu.
void Flatten(const QMenu* menu, int level, std::vector<std::pair<int, QAction*>>& out) {
  for (QAction* action : menu->actions()) {
    out.emplace_back(level, action);
    if (action->menu() != nullptr) {
      Flatten(action->menu(), level + 1, out);
    }
  }
}

class MenuTest : public AppTest {};

TEST_F(MenuTest, HoldsEveryEntryInOrderWithItsDesign) {
  // A start-up that fails at its first read leaves every mark as the window's design has it.
  SetSettingsReadHook([](std::string_view) { throw std::runtime_error("stop"); });
  Start();
  // The start must have stopped at the hook's exception, whose text comes out with a full stop
  // added. Otherwise settings might have moved the marks, and the comparison with the design would
  // mean nothing.
  ASSERT_EQ(errors_, std::vector<std::string>{"stop."});

  std::vector<std::pair<int, QAction*>> entries;
  Flatten(Control<QMenu>("PopupMenu1"), 1, entries);
  // A fatal check, since the loop below uses one index for both sequences and a longer menu would
  // run past the table.
  ASSERT_EQ(entries.size(), std::size(kMenu));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuRow& row = kMenu[i];
    const auto& [level, action] = entries[i];
    SCOPED_TRACE(std::to_string(i + 1) + " " + row.name);
    EXPECT_EQ(level, row.level);
    EXPECT_EQ(action->objectName().toStdString(), row.name);
    EXPECT_EQ(action->text().toStdString(), row.caption);
    EXPECT_EQ(action->isSeparator(), row.kind == Kind::Separator);
    EXPECT_EQ(action->menu() != nullptr, row.kind == Kind::Submenu);
    EXPECT_EQ(action->isCheckable(), row.checkable);
    EXPECT_EQ(action->isChecked(), row.designMark);
    EXPECT_TRUE(action->shortcut().isEmpty());
    if (row.tag != 0) {
      EXPECT_EQ(action->data().toInt(), row.tag);
      ASSERT_NE(action->actionGroup(), nullptr);
      EXPECT_EQ(action->actionGroup(), Control<QActionGroup>("MaxItemsGroup"));
    } else {
      // Only size entries belong to an action group, so the exclusive choice among the view
      // entries cannot come from Qt's grouping.
      EXPECT_EQ(action->actionGroup(), nullptr);
    }
    if (!std::string_view(row.name).empty()) {
      // The lookup by name must lead to this very action; an equal name found earlier would make
      // Control hand tests the wrong entry.
      EXPECT_EQ(Form().findChild<QAction*>(QString::fromLatin1(row.name)), action);
    }
  }
  // The optional form of exclusion permits no mark at all, which a stored limit such as 7 needs
  // because no entry offers it.
  EXPECT_EQ(Control<QActionGroup>("MaxItemsGroup")->exclusionPolicy(),
            QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

TEST_F(MenuTest, ChoosingAToggleFlipsItsMarkOnce) {
  Start();
  for (const char* name :
       {"AlwaysonTop1", "NoTitleBar1", "UpdateWhenClipboardChanges1", "ConvertEntireSelection1",
        "BaseConversion1", "ShowFullListIteminToolTip1", "ForceSelectedListItemOntoClipboard1",
        "StoreGraphicsinListItems1", "IncludeDateTime1", "StretchtoFit1", "AutoselectViewType1",
        "ViewasText2", "ViewasList1"}) {
    SCOPED_TRACE(name);
    QAction* action = Form().findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr);
    const bool before = action->isChecked();
    // Each entry is chosen twice, so its mark is back where it was before the next entry's turn.
    action->trigger();
    EXPECT_EQ(action->isChecked(), !before);
    action->trigger();
    EXPECT_EQ(action->isChecked(), before);
  }
  // The submenu entry holds an option but is no command.
  const bool history = Control("ScrollingClipboardHistory1")->isChecked();
  // Qt flips a checkable action when it is triggered, so an unchanged mark here means the program
  // does not let that flip stand.
  Control("ScrollingClipboardHistory1")->trigger();
  EXPECT_EQ(Control("ScrollingClipboardHistory1")->isChecked(), history);
}

// A choice of a check-mark entry is one change of its mark: whoever listens to `toggled` hears it once.
TEST_F(MenuTest, OneChoiceIsOneToggle) {
  Start();
  QAction* const views[] = {Control("ViewasText1"), Control("ViewasBitmapGraphic1"),
                            Control("ViewasVectorGraphic1")};
  for (const char* name :
       {"AlwaysonTop1", "NoTitleBar1", "UpdateWhenClipboardChanges1", "ConvertEntireSelection1",
        "BaseConversion1", "ShowFullListIteminToolTip1", "ForceSelectedListItemOntoClipboard1",
        "StoreGraphicsinListItems1", "IncludeDateTime1", "StretchtoFit1", "AutoselectViewType1",
        "ViewasText2", "ViewasList1", "ViewasText1", "ViewasBitmapGraphic1", "ViewasVectorGraphic1",
        "N101"}) {
    SCOPED_TRACE(name);
    QAction* action = Control(name);
    ASSERT_NE(action, nullptr);
    for (QAction* view : views) {
      view->setChecked(false);  // a view entry changes only when it is not the chosen one already
    }
    int toggles = 0;
    // Connected after the view marks are cleared, so those changes are not counted even when the
    // entry under test is a view entry.
    const QMetaObject::Connection counting =
        QObject::connect(action, &QAction::toggled, [&toggles] { ++toggles; });
    const bool before = action->isChecked();
    action->trigger();
    // The lambda holds a reference to toggles, which ends with this round of the loop, so the
    // connection must end first.
    QObject::disconnect(counting);
    EXPECT_EQ(toggles, 1);
    // For a view entry, before is false because of the clearing above, so the choice must set its
    // mark.
    EXPECT_EQ(action->isChecked(), !before);
  }
}

TEST_F(MenuTest, SizeEntriesKeepOneMarkWhenChosenAgain) {
  Start();
  Control("N31")->trigger();
  EXPECT_EQ(MaxListItems, 3);
  // In an ExclusiveOptional group a second choice of the marked entry would by itself clear the
  // mark. The handler has to leave it set, or the menu would show no limit while MaxListItems is
  // still 3.
  Control("N31")->trigger();
  EXPECT_TRUE(Control("N31")->isChecked());
  for (QAction* size : Control<QActionGroup>("MaxItemsGroup")->actions()) {
    EXPECT_EQ(size->isChecked(), size == Control("N31")) << size->objectName().toStdString();
  }
  EXPECT_EQ(Control("MaxItemsKeptinHistory51")->text(), QStringLiteral("Max Items Kept in History: 3"));
}

TEST_F(MenuTest, RightClickAnywhereOpensThePopup) {
  WriteSettings("[General]\nFontName=Courier New\nScrollingClipboardHistory=1\n");
  Start();
  Form().show();
  // The targets treat a right click differently in Qt: a scroll area gets it through its viewport,
  // and a scroll bar has a context menu of its own that must not appear instead.
  for (QWidget* target :
       std::initializer_list<QWidget*>{Control<TLabel>("Label1"), Control<TMemo>("Memo1")->viewport(),
                                       Control<TScrollBox>("ScrollBox1")->verticalScrollBar()}) {
    SCOPED_TRACE(target->metaObject()->className());
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), target->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(target, &event);
    // Checked as soon as sendEvent returns, so the popup has to open without blocking in an event
    // loop of its own.
    EXPECT_TRUE(Control<QMenu>("PopupMenu1")->isVisible());
    // Hidden again before the next target, or its check would pass on the popup left open by this
    // one.
    Control<QMenu>("PopupMenu1")->hide();
  }
}

TEST_F(MenuTest, KeyboardOpensThePopupAtTheWindow) {
  // The Menu key reaches the focus widget as a context menu event placed where Qt guesses; Shift+F10
  // is the other key desktops use for it. Both open the popup at the window's corner, or below the
  // history list's current entry.
  WriteSettings(
      "[General]\nFontName=Courier New\nLeft=40\nTop=50\nWidth=300\nHeight=200\nIncludeDateTime=0\n");
  Start();
  Form().show();
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  const QPoint corner = Form().mapToGlobal(QPoint(0, 0));
  const auto menuKey = [] {
    // The event's places are chosen to be wrong: the window is stored at (40, 50) with a size of
    // 300 by 200, so it ends near (340, 250), and a popup that followed the global (900, 700)
    // would miss the corner.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(150, 100), QPoint(900, 700));
    QCoreApplication::sendEvent(Control<TScrollBox>("ScrollBox1")->viewport(), &event);
  };
  const auto shiftF10 = [this] { QTest::keyClick(&Form(), Qt::Key_F10, Qt::ShiftModifier); };
  for (const auto& open : {std::function<void()>(menuKey), std::function<void()>(shiftF10)}) {
    open();
    EXPECT_TRUE(Control<QMenu>("PopupMenu1")->isVisible());
    EXPECT_EQ(Control<QMenu>("PopupMenu1")->pos(), corner);
    Control<QMenu>("PopupMenu1")->hide();
  }

  // Live updates are on by default, so both texts are captured in order and "two" becomes item 1,
  // the entry the popup is expected below.
  PutText("one");
  PutText("two");
  // The mark of ViewasText2 is set by default, so one choice clears it.
  Trigger("ViewasText2");  // the list
  ASSERT_TRUE(Control<THistoryList>("ListBox1")->isVisible());
  THistoryList* list = Control<THistoryList>("ListBox1");
  // visualItemRect is in viewport coordinates, so the viewport does the mapping, not the list with
  // its frame. bottomLeft is the entry's last pixel row: a row from y 16 with height 16 gives 31.
  const QPoint below = list->viewport()->mapToGlobal(list->visualItemRect(list->item(1)).bottomLeft());
  for (const auto& open : {std::function<void()>(menuKey), std::function<void()>(shiftF10)}) {
    open();
    EXPECT_TRUE(Control<QMenu>("PopupMenu1")->isVisible());
    EXPECT_EQ(Control<QMenu>("PopupMenu1")->pos(), below);
    Control<QMenu>("PopupMenu1")->hide();
  }
}

}  // namespace
}  // namespace sarvento::testing
