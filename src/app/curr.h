// The currency configuration dialog: two amounts of two currencies joined by "Equals", the rate that
// currency conversion uses ("1 USD $ Before = 0.92 EUR After"). The main window fills it from the
// settings, shows it modally and reads the rows back after OK.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>

#include "core/currency.h"
#include "ui_curr.h"

namespace sarvento {

// Its controls are the form's: Bevel1 (the frame round the rows), Label1 ("Equals", between the rows), Label2
// to Label5 (the column headings "Amount", "Currency", "Symbol", "Symbol Location"), Edit1 and Edit3 (first
// row: amount, symbol), Edit2 and Edit4 (second row), ComboBox1 and ComboBox2 (currencies, editable),
// ComboBox3 and ComboBox4 (symbol locations, "Before" or "After"), OKBtn (default button, modal result mrOk)
// and CancelBtn (Esc, modal result mrCancel); and ErrorLabel, inside the frame below the second row, where
// OK says what keeps the rows from being used.
class TOKBottomDlgCurrConfig : public QDialog, public Ui::TOKBottomDlgCurrConfig {
  Q_OBJECT

 public:
  using TRows = std::pair<TCurrencyRow, TCurrencyRow>;

  explicit TOKBottomDlgCurrConfig(QWidget* parent = nullptr);

  // Shows the two rows as stored, and no message.
  void SetRows(const TCurrencyRow& from, const TCurrencyRow& to);
  // The two rows as typed, checked and in their stored form (amounts in the locale's writing or with a
  // dot); nothing when one cannot be used, with the reason in *problem.
  std::optional<TRows> Rows(std::string* problem = nullptr) const;

 public slots:
  // OK and Enter close the dialog only with rows that can be used; otherwise the reason shows in the
  // dialog and it stays open.
  void accept() override;
};

extern TOKBottomDlgCurrConfig* OKBottomDlgCurrConfig;

}  // namespace sarvento
