// The About dialog: the program's name and version and a short note, closed by its OK button.
#pragma once

#include <QDialog>

#include "ui_about.h"

namespace sarvento {

// Its controls are the form's: Label1 (the name and version), Memo1 (the note: read-only, centred, on
// the dialog's face) and OKBtn (default button with the focus, modal result mrOk).
class TOKBottomDlgAbout : public QDialog, public Ui::TOKBottomDlgAbout {
  Q_OBJECT

 public:
  explicit TOKBottomDlgAbout(QWidget* parent = nullptr);
};

extern TOKBottomDlgAbout* OKBottomDlgAbout;

}  // namespace sarvento
