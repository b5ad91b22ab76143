// The base selection dialog: two radio groups, the base to read the clipboard in and the base to
// convert to. It holds no code; the main window fills it, shows it and reads it back.
#pragma once

#include <QDialog>

class QPushButton;

namespace sarvento {

class TRadioGroup;

class TBasesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TBasesDlg(QWidget* parent = nullptr);

  QPushButton* OKBtn;      // default button: Enter accepts (modal result mrOk)
  QPushButton* CancelBtn;  // Esc, Cancel and the close box reject (modal result mrCancel)
  TRadioGroup* RadioGroupFrom;
  TRadioGroup* RadioGroupTo;
};

extern TBasesDlg* BasesDlg;

}  // namespace sarvento
