#include "app/curr.h"

#include <QLabel>

#include "platform/dialogs.h"

namespace sarvento {

TOKBottomDlgCurrConfig* OKBottomDlgCurrConfig = nullptr;

TOKBottomDlgCurrConfig::TOKBottomDlgCurrConfig(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  FixDialogFrame(*this);

  // Labels keep their places and take the size of their texts, so a substitute for the design font
  // never clips a heading.
  for (QLabel* label : {Label1, Label2, Label3, Label4, Label5}) {
    label->adjustSize();
  }
}

}  // namespace sarvento
