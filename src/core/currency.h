// Currency conversion on display: the user's own rate between two currencies ("1 USD = 0.92 EUR"),
// the check of what the user typed for it, and the text with its amounts of the first currency
// written in the second.
//
// Everything is decimal: amounts are read as their digits and multiplied by the rate exactly, then
// rounded once to cents, half away from zero. No binary floating point is involved anywhere, so
// 2.675 at a rate of 1 shows as 2.68, as a person would round it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarvento {

// One side of the rate as it is stored: "1 USD $ Before".
struct TCurrencyRow {
  std::string amount;  // a positive decimal number with a dot as decimal point
  std::string code;    // three letters, or empty when the row has a symbol
  std::string symbol;  // the symbol, or empty when the row has a code
  bool symbolAfter = false;
  bool operator==(const TCurrencyRow&) const = default;
};

// How a user may write an amount in the configuration: the locale's decimal separator or a dot as
// decimal point, and the locale's group separator (or, where the dot is not the locale's group
// separator and the decimal separator is a dot, a comma; and blanks) between groups of three digits.
struct TAmountSyntax {
  std::string decimalSeparator = ".";
  std::string groupSeparator = ",";
};

// Checks the row typed by the user (row 1 or 2) and puts it into its stored form: the amount as
// plain decimal text with a dot and without group separators, leading or trailing zeros; the code in
// capitals; blanks around each field dropped. Gives the message to show when the row cannot be used,
// else nothing.
std::optional<std::string> NormalizeCurrencyRow(int row, TCurrencyRow& fields, const TAmountSyntax& syntax);

// The most significant digits an amount of the configuration may have.
inline constexpr int kMaxRateDigits = 12;
// Amounts in the text with more digits than this before the point are left as they are.
inline constexpr int kMaxConvertedDigits = 15;

// The conversion of one configured rate: every amount written in row 1's form becomes the amount
// times Amount2 / Amount1, written in row 2's form.
//
// Row 1's form: its symbol right before or right after the number by its location, one blank
// allowed between them ("$10", "$ 10.00", "10.00$"); or its code before or after the number with one
// blank ("USD 10", "10 USD"). A minus sign may stand in front of the whole ("-$5.00") or of the
// number ("$-5.00"). The number has digits, commas between groups of three, and a dot with decimals.
// The amount must stand on its own: no letter or digit right before or after it, so "US$5" is no
// amount of "$" (but is of "US$"), "$10k" is none, and "$1.2.3" none; a full stop after it ends a
// sentence ("$3.").
//
// Row 2's form: the result rounded to cents, with its symbol before or after it by its location and
// no blank, or when it has no symbol its code after it with one blank ("5.00 EUR"). A negative result
// has its minus sign in front of the whole; one that rounds to zero has none.
class TCurrencyConverter {
 public:
  // The converter for two rows in their stored form, or nothing when they do not make a valid
  // configuration (the same rules as NormalizeCurrencyRow, amounts with a dot).
  static std::optional<TCurrencyConverter> Make(const TCurrencyRow& from, const TCurrencyRow& to);

  // The text with every amount converted (everyAmount) or only its last one; every other byte kept.
  std::string Convert(std::string_view text, bool everyAmount) const;

  // What the menu entry says: each row's code, or its symbol when it has none ("USD → EUR").
  std::string Caption() const;

  const TCurrencyRow& From() const { return from_; }
  const TCurrencyRow& To() const { return to_; }

 private:
  TCurrencyConverter() = default;

  struct TMatch;
  // The amount whose number starts at numberStart, beginning no earlier than `earliest`.
  std::optional<TMatch> MatchAt(std::string_view text, std::size_t numberStart, std::size_t earliest) const;
  void AppendConverted(std::string& out, const TMatch& match, std::string_view text) const;

  TCurrencyRow from_;
  TCurrencyRow to_;
  // Amount1 = m1 × 10^e1 and Amount2 = m2 × 10^e2, with m1 and m2 below 10^12.
  std::uint64_t m1_ = 1;
  std::int32_t e1_ = 0;
  std::uint64_t m2_ = 1;
  std::int32_t e2_ = 0;
};

// The value of `digits` (a decimal number without sign, as digits, of which the last `decimals`
// follow the decimal point) times m2 × 10^e2 / (m1 × 10^e1), in cents rounded half away from zero,
// as decimal digits without leading zeros ("0" for zero). Exact for any length. Exposed for tests,
// which compare its two ways of working (machine words and digit strings).
std::string ConvertedCents(std::string_view digits, std::int32_t decimals, std::uint64_t m1, std::int32_t e1,
                           std::uint64_t m2, std::int32_t e2, bool allowWords = true);

}  // namespace sarvento
