// The currency configuration dialog: two amounts of two currencies joined by "Equals". Nothing in the
// program shows it or reads it; it is kept so that the currency entries have their form.
#pragma once

#include <QDialog>

#include "ui_curr.h"

namespace sarvento {

// Its controls are the form's: Bevel1 (the frame round the rows), Label1 ("Equals", between the rows), Label2
// to Label5 (the column headings "Amount", "Currency", "Symbol", "Symbol Location"), Edit1 and Edit3 (first
// row: amount, symbol), Edit2 and Edit4 (second row), ComboBox1 and ComboBox2 (currencies, editable),
// ComboBox3 and ComboBox4 (symbol locations, "Before" or "After"), OKBtn (default button, modal result mrOk)
// and CancelBtn (Esc, modal result mrCancel).
class TOKBottomDlgCurrConfig : public QDialog, public Ui::TOKBottomDlgCurrConfig {
  Q_OBJECT

 public:
  explicit TOKBottomDlgCurrConfig(QWidget* parent = nullptr);
};

extern TOKBottomDlgCurrConfig* OKBottomDlgCurrConfig;

}  // namespace sarvento
