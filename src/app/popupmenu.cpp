/*
 * Builds the window's popup menu from the actions directly under the form, nested by their level
 * property, and gives it a key and a place to open. The form owns the menu and the group returned.
 * KeyboardMenuInside answers in window coordinates, while AddMenuKey's place must give global
 * ones, as QMenu::popup takes them.
 */
#include "app/popupmenu.h"

#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <utility>
#include <vector>

namespace sarvento {

TPopupMenu BuildPopupMenu(QWidget& form) {
  auto* menu = new QMenu(&form);
  menu->setObjectName(QStringLiteral("PopupMenu1"));
  auto* sizes = new QActionGroup(&form);
  sizes->setObjectName(QStringLiteral("MaxItemsGroup"));
  // Radio entries whose mark may also sit on none of them (a stored limit that no entry offers).
  sizes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

  std::vector<QMenu*> menus{menu};
  for (QAction* entry : form.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    const int level = entry->property("level").toInt();
    // Cuts the chain of open menus back to this entry's parent. After a level 1 entry with a
    // submenu the chain holds two; level 2 entries join the submenu, and the next level 1 entry
    // cuts it to one. A level must lie between 1 and the chain's length.
    menus.resize(static_cast<std::size_t>(level));
    menus.back()->addAction(entry);
    if (entry->property("submenu").toBool()) {
      auto* submenu = new QMenu(entry->text(), menus.back());
      entry->setMenu(submenu);
      menus.push_back(submenu);
    }
    if (const QVariant tag = entry->property("tag"); tag.isValid()) {
      entry->setData(tag);
      sizes->addAction(entry);
    }
  }
  return {menu, sizes};
}

void AddMenuKey(QWidget& window, QMenu& menu, std::function<QPoint()> place) {
  auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &window);
  menuKey->setObjectName(QStringLiteral("PopupMenuKey"));
  menuKey->setContext(Qt::WindowShortcut);
  QObject::connect(menuKey, &QShortcut::activated, &menu,
                   [&menu, place = std::move(place)] { menu.popup(place()); });
}

QPoint KeyboardMenuInside(const QListWidget& list, const QWidget& window) {
  if (list.isVisible()) {
    if (const QListWidgetItem* current = list.currentItem()) {
      const QRect row = list.visualItemRect(current);
      // A current row scrolled out of view falls through to the window's corner.
      if (list.viewport()->rect().contains(row.bottomLeft())) {
        return list.viewport()->mapTo(&window, row.bottomLeft());
      }
    }
  }
  return {0, 0};
}

}  // namespace sarvento
