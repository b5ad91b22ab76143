#include "app/dialogforms.h"

#include <QWidget>

#include "app/about.h"
#include "app/basedialog.h"
#include "app/curr.h"

namespace sarvento {

namespace {

// Whether the forms exist, so that the dialogs may be created.
bool formsCreated = false;
QWidget* dialogOwner = nullptr;

template <typename Dialog>
Dialog* OnFirstUse(Dialog*& variable) {
  if (variable == nullptr && formsCreated) {
    // A dialog belongs to the main window, so the window manager keeps it above the main window, also
    // one kept on top. The main window's native window is made first: Qt names the owner only when it
    // has one, also when the dialog (the first-run About dialog) shows before the main window is
    // mapped.
    if (dialogOwner != nullptr) {
      dialogOwner->winId();
    }
    variable = new Dialog(dialogOwner);
  }
  return variable;
}

}  // namespace

void AllowDialogs(QWidget* owner) {
  formsCreated = true;
  dialogOwner = owner;
}

void DestroyDialogs() {
  formsCreated = false;
  dialogOwner = nullptr;
  delete OKBottomDlgCurrConfig;
  OKBottomDlgCurrConfig = nullptr;
  delete OKBottomDlgAbout;
  OKBottomDlgAbout = nullptr;
  delete BasesDlg;
  BasesDlg = nullptr;
}

TBasesDlg* BasesDialog() {
  return OnFirstUse(BasesDlg);
}

TOKBottomDlgAbout* AboutDialog() {
  return OnFirstUse(OKBottomDlgAbout);
}

TOKBottomDlgCurrConfig* CurrConfigDialog() {
  return OnFirstUse(OKBottomDlgCurrConfig);
}

}  // namespace sarvento
