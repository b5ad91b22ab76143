/*
 * Moves two currency rows between UTF-8 strings and the dialog's controls. SetRows fills the
 * controls, and accept checks them through Rows, keeping the dialog open with the reason when a
 * row is refused. It discards the rows it obtained, so the caller calls Rows again after OK.
 */
#include "app/curr.h"

#include <QLabel>
#include <QLocale>
#include <QPalette>

#include "widgets/dialogs.h"

namespace sarvento {

TOKBottomDlgCurrConfig* OKBottomDlgCurrConfig = nullptr;

namespace {

// Item positions in both symbol location boxes; the form must list its items in this order.
constexpr int kBefore = 0;
constexpr int kAfter = 1;

std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TOKBottomDlgCurrConfig::TOKBottomDlgCurrConfig(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  FixDialogFrame(*this);

  // Labels keep their places and take the size of their texts, so a substitute for the design font
  // never clips a heading.
  for (QLabel* label : {Label1, Label2, Label3, Label4, Label5}) {
    label->adjustSize();
  }
  QPalette alert = ErrorLabel->palette();
  alert.setColor(QPalette::WindowText, Qt::darkRed);
  ErrorLabel->setPalette(alert);
}

void TOKBottomDlgCurrConfig::SetRows(const TCurrencyRow& from, const TCurrencyRow& to) {
  const auto fill = [](const TCurrencyRow& row, QLineEdit* amount, QComboBox* code, QLineEdit* symbol,
                       QComboBox* location) {
    amount->setText(FromUtf8(row.amount));
    // Set as text rather than by index, so a code missing from the list still shows.
    code->setEditText(FromUtf8(row.code));
    symbol->setText(FromUtf8(row.symbol));
    location->setCurrentIndex(row.symbolAfter ? kAfter : kBefore);
  };
  fill(from, Edit1, ComboBox1, Edit3, ComboBox3);
  fill(to, Edit2, ComboBox2, Edit4, ComboBox4);
  ErrorLabel->clear();
}

std::optional<TOKBottomDlgCurrConfig::TRows> TOKBottomDlgCurrConfig::Rows(std::string* problem) const {
  const QLocale locale;
  const TAmountSyntax syntax{Utf8(locale.decimalPoint()), Utf8(locale.groupSeparator())};
  const auto read = [](QLineEdit* amount, QComboBox* code, QLineEdit* symbol, QComboBox* location) {
    // With no location selected the index is -1, which reads as before.
    return TCurrencyRow{Utf8(amount->text()), Utf8(code->currentText()), Utf8(symbol->text()),
                        location->currentIndex() == kAfter};
  };
  // Normalizing works on these copies, so the controls keep what the user typed.
  TRows rows{read(Edit1, ComboBox1, Edit3, ComboBox3), read(Edit2, ComboBox2, Edit4, ComboBox4)};
  std::optional<std::string> reason = NormalizeCurrencyRow(1, rows.first, syntax);
  // The second row is checked only once the first passes, so one reason is reported at a time.
  if (!reason) {
    reason = NormalizeCurrencyRow(2, rows.second, syntax);
  }
  if (reason) {
    if (problem != nullptr) {
      *problem = std::move(*reason);
    }
    return std::nullopt;
  }
  return rows;
}

void TOKBottomDlgCurrConfig::accept() {
  std::string problem;
  if (!Rows(&problem)) {
    ErrorLabel->setText(FromUtf8(problem));
    return;
  }
  ErrorLabel->clear();
  QDialog::accept();
}

}  // namespace sarvento
