// The About dialog: the program's name and version and a short note, closed by its OK button.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace sarvento {

class TOKBottomDlgAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TOKBottomDlgAbout(QWidget* parent = nullptr);

  QLabel* Label1;         // the name and version
  QPlainTextEdit* Memo1;  // the note: read-only, centred, on the dialog's face
  QPushButton* OKBtn;     // default button with the focus (modal result mrOk)
};

extern TOKBottomDlgAbout* OKBottomDlgAbout;

}  // namespace sarvento
