#include "app/curr.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui_curr.h"

namespace sarvento {

TOKBottomDlgCurrConfig* OKBottomDlgCurrConfig = nullptr;

TOKBottomDlgCurrConfig::TOKBottomDlgCurrConfig(QWidget* parent) : QDialog(parent) {
  Ui::TOKBottomDlgCurrConfig ui;
  ui.setupUi(this);
  Bevel1 = ui.Bevel1;
  Label1 = ui.Label1;
  Label2 = ui.Label2;
  Label3 = ui.Label3;
  Label4 = ui.Label4;
  Label5 = ui.Label5;
  Edit1 = ui.Edit1;
  Edit2 = ui.Edit2;
  Edit3 = ui.Edit3;
  Edit4 = ui.Edit4;
  ComboBox1 = ui.ComboBox1;
  ComboBox2 = ui.ComboBox2;
  ComboBox3 = ui.ComboBox3;
  ComboBox4 = ui.ComboBox4;
  OKBtn = ui.OKBtn;
  CancelBtn = ui.CancelBtn;

  // Labels keep their places and take the size of their texts, so a substitute for the design font
  // never clips a heading.
  for (QLabel* label : {Label1, Label2, Label3, Label4, Label5}) {
    label->adjustSize();
  }
}

}  // namespace sarvento
