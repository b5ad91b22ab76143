// The popup menu made of a form's menu entries: the form lists its entries in menu order, each with
// its depth in the menu ("level"), "submenu" on an entry that opens one, and a "tag" on the entries of
// the history's size, which form one group of radio entries whose mark may also sit on none of them.
#pragma once

class QActionGroup;
class QMenu;
class QWidget;

namespace sarvento {

struct TPopupMenu {
  QMenu* menu;          // "PopupMenu1"
  QActionGroup* sizes;  // "MaxItemsGroup"; each entry's data is its tag
};

// Builds the menu of form's direct child entries; the menu and the group are the form's children.
TPopupMenu BuildPopupMenu(QWidget& form);

}  // namespace sarvento
