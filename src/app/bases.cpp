/*
 * Builds the dialog through setupUi; the constructor leaves BasesDlg unset.
 */
#include "app/bases.h"

namespace sarvento {

TBasesDlg* BasesDlg = nullptr;

TBasesDlg::TBasesDlg(QWidget* parent) : QDialog(parent) {
  setupUi(this);
}

}  // namespace sarvento
