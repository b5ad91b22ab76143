#include "widgets/radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sarvento {

TRadioGroup::TRadioGroup(QWidget* parent) : TRadioGroup(QString(), parent) {}

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  connect(group_, &QButtonGroup::buttonToggled, this, [this] { UpdateTabStop(); });
}

void TRadioGroup::UpdateTabStop() {
  const QList<QAbstractButton*> buttons = group_->buttons();
  QAbstractButton* stop = group_->checkedButton();
  if (stop == nullptr && !buttons.isEmpty()) {
    stop = buttons.first();
  }
  for (QAbstractButton* button : buttons) {
    button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return QGroupBox::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  int step = 0;
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Down:
    case Qt::Key_Right:
      step = 1;
      break;
    default:
      return QGroupBox::eventFilter(watched, event);
  }
  if (key->modifiers() & ~Qt::KeypadModifier) {
    return QGroupBox::eventFilter(watched, event);
  }
  // As in the platform's own radio groups, the arrows choose: the next item is selected and focused.
  // At either end the choice stays.
  const int next = group_->id(static_cast<QAbstractButton*>(watched)) + step;
  if (QAbstractButton* button = group_->button(next)) {
    button->click();
    button->setFocus(Qt::OtherFocusReason);
  }
  return true;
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
    button->installEventFilter(this);
    layout()->addWidget(button);
  }
  UpdateTabStop();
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
  UpdateTabStop();
}

QAbstractButton* TRadioGroup::Button(int index) const {
  return group_->button(index);
}

}  // namespace sarvento
