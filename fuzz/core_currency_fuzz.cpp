// Fuzzes the currency conversion: the first two bytes choose the rate and the forms of its two rows,
// the rest is the clipboard text. Besides the sanitizers it checks that the arithmetic in machine
// words agrees with the one on digit strings, and properties that hold for every text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/currency.h"

namespace {

using sarvento::ConvertedCents;
using sarvento::TCurrencyConverter;
using sarvento::TCurrencyRow;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

TCurrencyRow Row(std::uint8_t b) {
  static const char* const kAmounts[] = {"1",        "0.92",         "3",   "1000000",
                                         "0.000001", "999999999999", "7.5", "12"};
  static const char* const kSymbols[] = {"$", "US$", "\xE2\x82\xAC", "kr", "", "-", ".", "$$"};
  TCurrencyRow row;
  row.amount = kAmounts[b & 7];
  row.symbol = kSymbols[(b >> 3) & 7];
  row.code = (b & 0x40) != 0 || row.symbol.empty() ? "USD" : "";
  row.symbolAfter = (b & 0x80) != 0;
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::optional<TCurrencyConverter> converter = TCurrencyConverter::Make(Row(data[0]), Row(data[1]));
  Check(converter.has_value(), "a valid rate makes a converter");
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string every = converter->Convert(text, true);
  const std::string last = converter->Convert(text, false);
  // The last-amount mode is the text before its last amount, that amount converted and the text after
  // it; the every-amount mode ends with the same converted amount and text after it. So what the
  // last-amount mode shares with the text in front and with the every-amount mode at the end covers
  // all of it. (An amount may convert to its own text: at a rate of 1 in the same form, "$10.00".)
  if (every == text) {
    Check(last == text, "the last amount converted differently in the two modes");
  } else {
    std::size_t front = 0;
    while (front < last.size() && front < text.size() && last[front] == text[front]) {
      ++front;
    }
    std::size_t back = 0;
    while (back < last.size() && back < every.size() &&
           last[last.size() - 1 - back] == every[every.size() - 1 - back]) {
      ++back;
    }
    Check(front + back >= last.size(), "the last-amount mode changed more than its last amount");
  }

  // The digits of the text, as many as the words take, valued both ways.
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9' && digits.size() < 18) {
      digits.push_back(c);
    }
  }
  if (!digits.empty()) {
    const auto decimals = static_cast<std::int32_t>(data[0] % (digits.size() + 1));
    const std::uint64_t m1 = 1 + data[0] * 7919u;
    const std::uint64_t m2 = 1 + data[1] * 104729u;
    const std::int32_t e1 = static_cast<std::int32_t>(data[1] % 16) - 8;
    const std::int32_t e2 = static_cast<std::int32_t>(data[0] % 16) - 8;
    Check(ConvertedCents(digits, decimals, m1, e1, m2, e2, true) ==
              ConvertedCents(digits, decimals, m1, e1, m2, e2, false),
          "words and digit strings disagree");
  }
  return 0;
}
