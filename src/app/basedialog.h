// The base selection dialog: two radio groups, the base to read the clipboard in and the base to
// convert to. It holds no code; the main window fills it, shows it and reads it back.
#pragma once

#include <QDialog>

#include "ui_basedialog.h"

namespace sarvento {

// Its controls are the form's: OKBtn, the default button (Enter accepts, modal result mrOk);
// CancelBtn (Esc, Cancel and the close box reject, modal result mrCancel); RadioGroupFrom and
// RadioGroupTo.
class TBasesDlg : public QDialog, public Ui::TBasesDlg {
  Q_OBJECT

 public:
  explicit TBasesDlg(QWidget* parent = nullptr);
};

extern TBasesDlg* BasesDlg;

}  // namespace sarvento
