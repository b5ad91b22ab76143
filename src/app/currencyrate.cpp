#include "app/currencyrate.h"

#include <QAction>
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "app/curr.h"
#include "app/dialogforms.h"
#include "app/options.h"
#include "widgets/dialogs.h"

namespace sarvento {

namespace {

bool SameAsciiText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

}  // namespace

void TCurrencyRate::Apply(QAction& entry) {
  std::optional<TCurrencyConverter> converter = TCurrencyConverter::Make(From, To);
  if (!converter) {
    // Without a rate there is nothing to convert with: the entry waits for one.
    converter_.reset();
    entry.setChecked(false);
    entry.setEnabled(false);
    entry.setText(QStringLiteral("Not configured"));
    return;
  }
  // A new object for a new rate: a result made with the old one is never taken for one of this.
  if (converter_ == nullptr || converter_->From() != converter->From() ||
      converter_->To() != converter->To()) {
    converter_ = std::make_shared<const TCurrencyConverter>(std::move(*converter));
  }
  entry.setEnabled(true);
  // The caption is the user's text: an "&" would otherwise mark a shortcut letter.
  entry.setText(QString::fromUtf8(converter_->Caption()).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TCurrencyRate::LoadRows(const std::function<std::string(int)>& text) {
  for (const auto& [row, first] : {std::pair<TCurrencyRow*, int>{&From, 0}, {&To, 4}}) {
    row->amount = text(first);
    row->code = text(first + 1);
    row->symbol = text(first + 2);
    row->symbolAfter = SameAsciiText(text(first + 3), kSymbolAfter);
  }
}

bool TCurrencyRate::Configure() {
  TOKBottomDlgCurrConfig* dialog = CurrConfigDialog();
  if (dialog == nullptr) {
    return false;
  }
  dialog->SetRows(From, To);
  if (ShowModal(*dialog) != mrOk) {
    return false;
  }
  // The dialog closes by OK only with rows that can be used; they are read back checked all the same.
  std::optional<TOKBottomDlgCurrConfig::TRows> rows = dialog->Rows();
  if (!rows) {
    return false;
  }
  From = std::move(rows->first);
  To = std::move(rows->second);
  return true;
}

void OneConversionAtATime(const QAction& marked, QAction& other) {
  if (marked.isChecked()) {
    other.setChecked(false);
  }
}

}  // namespace sarvento
