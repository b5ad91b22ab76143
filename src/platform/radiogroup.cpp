#include "platform/radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sarvento {

TRadioGroup::TRadioGroup(QWidget* parent) : TRadioGroup(QString(), parent) {}

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
}

QStringList TRadioGroup::Items() const {
  QStringList items;
  for (QAbstractButton* button : group_->buttons()) {
    items.append(button->text());
  }
  return items;
}

void TRadioGroup::SetItems(const QStringList& items) {
  for (QAbstractButton* button : group_->buttons()) {
    group_->removeButton(button);
    delete button;
  }
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    // Each item takes an equal share of the height, so the choices spread over the whole box.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    group_->addButton(button, i);
    layout()->addWidget(button);
  }
}

int TRadioGroup::ItemIndex() const {
  return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = group_->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group never lets its checked button go; lift the rule while clearing it.
  if (QAbstractButton* checked = group_->checkedButton()) {
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

QAbstractButton* TRadioGroup::Button(int index) const {
  return group_->button(index);
}

}  // namespace sarvento
