// The popup menu made of a form's menu entries: the form lists its entries in menu order, each with
// its depth in the menu ("level"), "submenu" on an entry that opens one, and a "tag" on the entries of
// the history's size, which form one group of radio entries whose mark may also sit on none of them.
#pragma once

#include <QPoint>
#include <functional>

class QActionGroup;
class QListWidget;
class QMenu;
class QWidget;

namespace sarvento {

struct TPopupMenu {
  QMenu* menu;          // "PopupMenu1"
  QActionGroup* sizes;  // "MaxItemsGroup"; each entry's data is its tag
};

// Builds the menu of form's direct child entries; the menu and the group are the form's children.
TPopupMenu BuildPopupMenu(QWidget& form);

// Opens menu by the desktops' other key for the context menu, Shift+F10, beside the Menu key (which
// comes to the window as a context menu event), wherever the focus is in window; place gives where.
void AddMenuKey(QWidget& window, QMenu& menu, std::function<QPoint()> place);

// Where the menu opens from the keyboard, in window: below the list's current entry while the list
// shows it, else at the window's top-left corner.
QPoint KeyboardMenuInside(const QListWidget& list, const QWidget& window);

}  // namespace sarvento
