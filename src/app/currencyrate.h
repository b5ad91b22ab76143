// The rate of currency conversion the user has set: its two rows as stored, the converter they make,
// and the menu entry that offers it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/currency.h"

class QAction;

namespace sarvento {

class TCurrencyRate {
 public:
  // The currency copied, and the one shown.
  TCurrencyRow From;
  TCurrencyRow To;

  // The converter of the rate, when the rows make one. The same object while the rate stays the same,
  // so that a result made with it can be shown again.
  const std::shared_ptr<const TCurrencyConverter>& Converter() const { return converter_; }

  // Makes the converter of the rows and applies it to the entry: its caption, and enabled only with a
  // rate that can be used (else also unmarked).
  void Apply(QAction& entry);

  // Sets the rows from their stored texts, given by key index: amount, currency, symbol, location of the
  // first row (0 to 3), then of the second (4 to 7).
  void LoadRows(const std::function<std::string(int)>& text);

  // Opens the configuration dialog on the rows; true when the user has confirmed new ones, which are
  // then taken.
  bool Configure();

 private:
  std::shared_ptr<const TCurrencyConverter> converter_;
};

// Base and currency conversion would both read the same digits: one at a time. The entry whose mark was
// just set keeps it and the other loses its own; an entry just unmarked leaves the other as it is.
void OneConversionAtATime(const QAction& marked, QAction& other);

}  // namespace sarvento
