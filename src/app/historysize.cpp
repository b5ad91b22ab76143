#include "app/historysize.h"

#include <QAction>
#include <QActionGroup>

namespace sarvento {

std::int32_t MaxListItems = 0;

void THistorySize::Set(std::int32_t limit) {
  MaxListItems = limit;
  ShowCaption();
  for (QAction* size : sizes_.actions()) {
    size->setChecked(size->data().toInt() == MaxListItems);
  }
}

void THistorySize::Choose(QAction& size) {
  MaxListItems = size.data().toInt();
  size.setChecked(true);  // a choice of the size marked already leaves it marked
  ShowCaption();
}

void THistorySize::ShowCaption() {
  caption_.setText(QStringLiteral("Max Items Kept in History: ") + QString::number(MaxListItems));
}

}  // namespace sarvento
