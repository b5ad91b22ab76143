#include "app/bases.h"

#include "platform/radiogroup.h"
#include "ui_bases.h"

namespace sarvento {

TBasesDlg* BasesDlg = nullptr;

TBasesDlg::TBasesDlg(QWidget* parent) : QDialog(parent) {
  Ui::TBasesDlg ui;
  ui.setupUi(this);
  OKBtn = ui.OKBtn;
  CancelBtn = ui.CancelBtn;
  RadioGroupFrom = ui.RadioGroupFrom;
  RadioGroupTo = ui.RadioGroupTo;
}

}  // namespace sarvento
