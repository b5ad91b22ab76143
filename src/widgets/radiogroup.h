// A group of mutually exclusive choices under a caption: a group box holding one radio button per item,
// the items spread evenly over the box's height. The selected item is addressed by its index.
// From the keyboard the group is one stop: Tab lands on the selected item (the first when none is),
// and the arrow keys move the selection with the focus.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

namespace sarvento {

class TRadioGroup : public QGroupBox {
  Q_OBJECT
  // Settable from a form description (Qt Designer: a string-list property with stdset="0").
  Q_PROPERTY(QStringList items READ Items WRITE SetItems)

 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  explicit TRadioGroup(const QString& caption, QWidget* parent = nullptr);

  QStringList Items() const;
  // Replaces the items; no item is selected afterwards.
  void SetItems(const QStringList& items);

  // The selected item's index, -1 when none is selected.
  int ItemIndex() const;
  // Selects item index. An index outside the items (-1 included) leaves no item selected.
  void SetItemIndex(int index);

  // The radio button of item index (the button group's id is the index), or nullptr.
  QAbstractButton* Button(int index) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Only the selected item (the first when none is) is a Tab stop.
  void UpdateTabStop();

  QButtonGroup* group_;
};

}  // namespace sarvento
