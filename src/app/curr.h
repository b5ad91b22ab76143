// The currency configuration dialog: two amounts of two currencies joined by "Equals". Nothing in the
// program shows it or reads it; it is kept so that the currency entries have their form.
#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sarvento {

class TOKBottomDlgCurrConfig : public QDialog {
  Q_OBJECT

 public:
  explicit TOKBottomDlgCurrConfig(QWidget* parent = nullptr);

  QFrame* Bevel1;
  QLabel* Label1;  // "Equals", between the rows
  QLabel* Label2;  // column headings: "Amount", "Currency", "Symbol", "Symbol Location"
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLineEdit* Edit1;  // first row: amount, symbol
  QLineEdit* Edit3;
  QLineEdit* Edit2;  // second row: amount, symbol
  QLineEdit* Edit4;
  QComboBox* ComboBox1;  // currencies, editable
  QComboBox* ComboBox2;
  QComboBox* ComboBox3;  // symbol locations, "Before" or "After"
  QComboBox* ComboBox4;
  QPushButton* OKBtn;      // default button (modal result mrOk)
  QPushButton* CancelBtn;  // Esc (modal result mrCancel)
};

extern TOKBottomDlgCurrConfig* OKBottomDlgCurrConfig;

}  // namespace sarvento
