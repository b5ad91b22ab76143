/*
 * Builds the dialog from its form; the constructor leaves BasesDlg unset.
 */
#include "app/basedialog.h"

#include "widgets/dialogs.h"

namespace sarvento {

TBasesDlg* BasesDlg = nullptr;

TBasesDlg::TBasesDlg(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  FixDialogFrame(*this);
}

}  // namespace sarvento
