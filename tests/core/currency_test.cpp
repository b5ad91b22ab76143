/*
 * Checks three layers of currency conversion: rows typed by a user are normalised or refused, two
 * rows make a converter that rewrites the amounts in a text, and a lower function works out
 * rounded cents from digits. The first two layers are mostly driven by constant tables, each fed
 * to a parameterised test that reads the expected outcome from the same entry. The cents are
 * checked against known values and then by random inputs computed in two ways that must agree. The
 * tests share nothing but constants, so they can run in any order.
 */
#include "core/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace sarvento {
namespace {

// ---------------------------------------------------------------------------------------------
// Amounts as the user types them into the configuration

struct AmountCase {
  std::string typed;
  // Belongs to each case because the same typed text can mean different things: "1.000" is refused
  // by no rule, but is 1000 where the dot separates groups.
  TAmountSyntax syntax;
  // The stored form, or the start of the message.
  std::string stored;
  // Empty means the amount must be accepted; otherwise the test ignores the stored form, which the
  // table then leaves empty.
  std::string problem;
};

// GoogleTest finds this overload through the argument's type and uses it to describe the parameter
// of a failing test. Quoting the strings keeps outer blanks and multi-byte separators visible.
void PrintTo(const AmountCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.typed) << " with point "
      << testing::PrintToString(c.syntax.decimalSeparator) << " and groups "
      << testing::PrintToString(c.syntax.groupSeparator);
}

// The decimal separator comes first, then the group separator. These constants stand above the
// tables that copy them, because objects in one source file are initialised in order of
// definition.
const TAmountSyntax kEnglish{".", ","};
const TAmountSyntax kGerman{",", "."};
// This group separator is one character but three bytes in UTF-8, so a parser that compares single
// bytes would fail the row that uses it. An ordinary blank is expected to work as a group
// separator too.
const TAmountSyntax kFrench{",", "\xE2\x80\xAF"};

// Groups after the first need exactly three digits, and the first at most three, so "1,23" and
// "1234,567" are refused while "1,234.50" is stored as 1234.5. Outer zeros are not significant:
// "1000000000000" is accepted with one significant digit, though it has thirteen digits.
// "1.00000000001" has exactly twelve and passes; one more zero makes thirteen and fails. The limit
// of 15 digits on either side of the point is separate, and sixteen digits fail it even when just
// one is significant.
const AmountCase kAmounts[] = {
    {"1", kEnglish, "1", ""},
    {"0.92", kEnglish, "0.92", ""},
    {" 2 ", kEnglish, "2", ""},
    {"001.10", kEnglish, "1.1", ""},
    {".5", kEnglish, "0.5", ""},
    {"5.", kEnglish, "5", ""},
    {"1,234.50", kEnglish, "1234.5", ""},
    {"1 234", kEnglish, "1234", ""},
    {"123456789012", kEnglish, "123456789012", ""},
    {"1000000000000", kEnglish, "1000000000000", ""},  // one significant digit
    {"0.000000000000001", kEnglish, "0.000000000000001", ""},
    {"999000000000000", kEnglish, "999000000000000", ""},
    // One significant digit, but a rate that would make amounts of any length.
    {"1000000000000000", kEnglish, "",
     "Amount 1 may have at most 15 digits before and after the decimal point"},
    {"0.0000000000000001", kEnglish, "",
     "Amount 1 may have at most 15 digits before and after the decimal point"},
    {"0", kEnglish, "", "Amount 1 must be more than zero"},
    {"0.000", kEnglish, "", "Amount 1 must be more than zero"},
    {"abc", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"1e5", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"-1", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"+1", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"1.2.3", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"1,23", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"1234,567", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {",5", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"1.2,3", kEnglish, "", "Amount 1 is not a positive decimal number"},
    {"1234567890123", kEnglish, "", "Amount 1 has more than 12 significant digits"},
    {"1.00000000001", kEnglish, "1.00000000001", ""},
    {"1.000000000001", kEnglish, "", "Amount 1 has more than 12 significant digits"},
    {"0,92", kGerman, "0.92", ""},
    {"1.234,5", kGerman, "1234.5", ""},
    {"0.92", kGerman, "0.92", ""},   // the dot is accepted as decimal point too
    {"1.000", kGerman, "1000", ""},  // but a group of three after it is a group
    {"1,2,3", kGerman, "", "Amount 1 is not a positive decimal number"},
    {"1 234,5", kFrench, "1234.5", ""},
    {"1\xE2\x80\xAF"
     "234,5",
     kFrench, "1234.5", ""},
    {"2.5", kFrench, "2.5", ""},
};

class AmountTest : public testing::TestWithParam<AmountCase> {};

TEST_P(AmountTest, IsStoredOrRefusedWithAMessage) {
  const AmountCase& c = GetParam();
  // The code is valid and the symbol may be empty, so a refusal can come from nothing but the
  // amount.
  TCurrencyRow row{c.typed, "USD", "", false};
  // The row is rewritten in place, and the returned text is empty of value on success. The first
  // argument is the row number that appears in messages, hence "Amount 1" in the table.
  const std::optional<std::string> problem = NormalizeCurrencyRow(1, row, c.syntax);
  if (c.problem.empty()) {
    EXPECT_EQ(problem, std::nullopt);
    EXPECT_EQ(row.amount, c.stored);
  } else {
    // Must stop the test here, since the next lines dereference the optional.
    ASSERT_TRUE(problem.has_value());
    // Compares the beginning alone, so wording after the listed part can change without breaking
    // the table.
    EXPECT_TRUE(problem->starts_with(c.problem)) << *problem;
    // Normalisation must not write a half-finished result: a caller can still show the user
    // exactly what was typed.
    EXPECT_EQ(row.amount, c.typed) << "a refused row is left as typed";
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, AmountTest, testing::ValuesIn(kAmounts));

struct RowCase {
  // Becomes part of the test's name, so it must be unique within the table and hold no blanks or
  // punctuation.
  const char* name;
  TCurrencyRow typed;
  // Left at its defaults for refused rows, where the test does not read it.
  TCurrencyRow stored;
  std::string problem;
};

// Blanks around codes and symbols are removed before the checks, which is why a row holding a
// blank in both fields counts as having neither. A code is put in capitals and must be exactly
// three letters, even when a symbol is present. Brackets, equals signs and semicolons are allowed
// in a symbol, but digits and line breaks are not.
const RowCase kRows[] = {
    {"CodeInCapitals", {"1", " usd ", "", false}, {"1", "USD", "", false}, ""},
    {"SymbolTrimmed", {"1", "", "  \xE2\x82\xAC ", true}, {"1", "", "\xE2\x82\xAC", true}, ""},
    {"SymbolWithBrackets", {"1", "", "]=;[", false}, {"1", "", "]=;[", false}, ""},
    {"TwoLetters", {"1", "US", "$", false}, {}, "Currency 2 must be three letters, such as USD."},
    {"FourLetters", {"1", "USDX", "$", false}, {}, "Currency 2 must be three letters, such as USD."},
    {"NotLetters", {"1", "U$D", "", false}, {}, "Currency 2 must be three letters, such as USD."},
    {"Neither", {"1", " ", " ", false}, {}, "Row 2 needs a currency code or a symbol."},
    {"DigitInSymbol", {"1", "", "1$", false}, {}, "Symbol 2 may not hold digits or control characters."},
    {"LineBreakInSymbol",
     {"1", "", "$\n[General]", false},
     {},
     "Symbol 2 may not hold digits or control characters."},
};

class RowTest : public testing::TestWithParam<RowCase> {};

TEST_P(RowTest, IsStoredOrRefusedWithAMessage) {
  const RowCase& c = GetParam();
  TCurrencyRow row = c.typed;
  // Number 2 here, against 1 in the amount test, shows that messages carry the number passed in.
  const std::optional<std::string> problem = NormalizeCurrencyRow(2, row, kEnglish);
  if (c.problem.empty()) {
    EXPECT_EQ(problem, std::nullopt);
    // Compares the whole row, so a field that should have stayed as it was is checked as well.
    EXPECT_EQ(row, c.stored);
  } else {
    EXPECT_EQ(problem.value_or("(none)"), c.problem);
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, RowTest, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Either row can prevent a converter from being made: the refusals are a zero amount in the first
// row, a second row with neither code nor symbol, and a two-letter code in the first.
TEST(CurrencyConverterTest, IsMadeOnlyFromAValidConfiguration) {
  EXPECT_TRUE(TCurrencyConverter::Make({"1", "USD", "$", false}, {"0.92", "EUR", "", true}).has_value());
  EXPECT_FALSE(TCurrencyConverter::Make({"0", "USD", "$", false}, {"0.92", "EUR", "", true}).has_value());
  EXPECT_FALSE(TCurrencyConverter::Make({"1", "USD", "$", false}, {"0.92", "", "", true}).has_value());
  EXPECT_FALSE(TCurrencyConverter::Make({"1", "US", "$", false}, {"0.92", "EUR", "", true}).has_value());
}

// The first row has both a code and a symbol, and the code wins. Typed as "usd" but shown as
// "USD", it also proves that the rows are normalised on the way in.
TEST(CurrencyConverterTest, CaptionNamesEachRowByItsCodeElseItsSymbol) {
  EXPECT_EQ(TCurrencyConverter::Make({"1", "usd", "$", false}, {"0.92", "EUR", "", true})->Caption(),
            "USD \xE2\x86\x92 EUR");
  EXPECT_EQ(TCurrencyConverter::Make({"1", "", "$", false}, {"0.92", "", "\xE2\x82\xAC", true})->Caption(),
            "$ \xE2\x86\x92 \xE2\x82\xAC");
}

// ---------------------------------------------------------------------------------------------
// Texts converted

struct TextCase {
  // A string with its own length rather than a character pointer, because one case contains a zero
  // byte in the middle.
  std::string text;
  std::string everyAmount;
  std::string lastAmount;  // empty: the same as everyAmount
};

// One pair of rows with the texts to run through it; a single converter serves all of them.
struct ConfigCase {
  const char* name;
  TCurrencyRow from;
  TCurrencyRow to;
  std::vector<TextCase> texts;
};

// A std::string, so that adding literals to it joins them. It must stay above the table below,
// whose initialisation reads it.
const std::string kEuro = "\xE2\x82\xAC";

// The result is amount times the second rate divided by the first, rounded to cents: at 1 to 0.5,
// $1,234,567.89 gives 617283.945 and so 617283.95. A result that rounds to zero loses its sign, so
// -$0.001 becomes 0.00, while -$0.01 is a tie and becomes -0.01. A sign may stand before the
// symbol or between it and the number. In "$-5.00 USD -4" the code belongs to the 4, as the 5
// already has its symbol. Text that is no complete amount must come back byte for byte.
const ConfigCase kConfigs[] = {
    // 1 USD ($ before) = 0.5 EUR (no symbol: its code after the number).
    {"DollarSymbolToEuroCode",
     {"1", "USD", "$", false},
     {"0.5", "EUR", "", true},
     {
         {"Total: $10.00 and $3", "Total: 5.00 EUR and 1.50 EUR", "Total: $10.00 and 1.50 EUR"},
         {"$ 10.00", "5.00 EUR", ""},
         {"$  10", "$  10", ""},  // one blank at most
         {"USD 10 and 10 USD", "5.00 EUR and 5.00 EUR", "USD 10 and 5.00 EUR"},
         {"USD10 10USD", "USD10 10USD", ""},  // a code needs its blank
         {"-$5.00 $-5.00 USD -4 -4 USD", "-2.50 EUR -2.50 EUR -2.00 EUR -2.00 EUR",
          "-$5.00 $-5.00 USD -4 -2.00 EUR"},
         {"x-$5", "x-2.50 EUR", ""},  // a hyphen after a word is no sign
         {"$1,234,567.89", "617283.95 EUR", ""},
         {"$1,23 $1234,567 $1.2.3", "$1,23 $1234,567 $1.2.3", ""},
         {"US$5 US$ 5 A$5", "US$5 US$ 5 A$5", ""},
         {"$10k $10USD", "$10k $10USD", ""},
         {"It cost $3.", "It cost 1.50 EUR.", ""},
         {"($3), $4; $5!", "(1.50 EUR), 2.00 EUR; 2.50 EUR!", "($3), $4; 2.50 EUR!"},
         {"$$5", "$2.50 EUR", ""},
         {"10 USD 20 USD", "5.00 EUR 10.00 EUR", "10 USD 10.00 EUR"},
         {"10$ 3 42", "10$ 3 42", ""},  // the symbol goes before
         {"$0.001 -$0.001 -$0.01", "0.00 EUR 0.00 EUR -0.01 EUR", "$0.001 -$0.001 -0.01 EUR"},
         {"$999999999999999.99", "500000000000000.00 EUR", ""},
         {"$123456789012345", "61728394506172.50 EUR", ""},
         {"$1234567890123456 $2", "$1234567890123456 1.00 EUR", ""},  // 16 digits: left as written
         {"$000000000000000001", "0.50 EUR", ""},
         {"$0.0150000000000000000001", "0.01 EUR", ""},
         {"$0.125000000000000000000001", "0.06 EUR", ""},
         {"\xC3\xBC $4 \xE2\x82\xAC\n$5\r\n", "\xC3\xBC 2.00 EUR \xE2\x82\xAC\n2.50 EUR\r\n",
          "\xC3\xBC $4 \xE2\x82\xAC\n2.50 EUR\r\n"},
         {"no amounts 42 here", "no amounts 42 here", ""},
         {"", "", ""},
         {std::string("$1\0$2", 5),
          std::string("0.50 EUR\0"
                      "1.00 EUR",
                      17),
          std::string("$1\0"
                      "1.00 EUR",
                      11)},
     }},
    // Rounding half away from zero at a rate of exactly 1: what binary floating point gets wrong.
    {"RoundingAtRateOne",
     {"1", "USD", "$", false},
     {"1", "EUR", kEuro, true},
     {
         {"$0.005", "0.01" + kEuro, ""},
         {"$2.675", "2.68" + kEuro, ""},
         {"$1.005", "1.01" + kEuro, ""},
         {"$2.665", "2.67" + kEuro, ""},
         {"$-0.005", "-0.01" + kEuro, ""},
         {"$0.0049999", "0.00" + kEuro, ""},
         {"$1", "1.00" + kEuro, ""},
     }},
    // A symbol after the number, into a symbol before it.
    {"EuroAfterToDollarBefore",
     {"1", "", kEuro, true},
     {"1.08", "USD", "$", false},
     {
         {"10" + kEuro + " and 10 " + kEuro, "$10.80 and $10.80", "10" + kEuro + " and $10.80"},
         {kEuro + "10 10 EUR", kEuro + "10 10 EUR", ""},
         {"-3.50" + kEuro + ".", "-$3.78.", ""},
         {"3,50" + kEuro, "3,50" + kEuro, ""},
         {"10" + kEuro + "uro", "10" + kEuro + "uro", ""},
     }},
    // A symbol of letters after the number, and its code.
    {"KronorToEuro",
     {"10", "SEK", "kr", true},
     {"0.87", "EUR", kEuro, false},
     {
         {"100kr 100 kr 100 SEK", kEuro + "8.70 " + kEuro + "8.70 " + kEuro + "8.70",
          "100kr 100 kr " + kEuro + "8.70"},
         {"100krona kr100", "100krona kr100", ""},
     }},
    // "US$" configured: that is the amount, "$" alone is not.
    {"UsDollarSymbol",
     {"1", "", "US$", false},
     {"3", "", "R$", false},
     {
         {"US$5 $5", "R$15.00 $5", ""},
     }},
    // A rate that does not divide evenly.
    {"Thirds",
     {"3", "USD", "", false},
     {"1", "EUR", "", false},
     {
         {"1 USD, 2 USD, 0.015 USD", "0.33 EUR, 0.67 EUR, 0.01 EUR", "1 USD, 2 USD, 0.01 EUR"},
     }},
};

// Prints the name alone; the failing text is reported by the trace inside the test.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

class ConvertTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConvertTest, EveryAmountAndTheLastOne) {
  const ConfigCase& c = GetParam();
  const std::optional<TCurrencyConverter> converter = TCurrencyConverter::Make(c.from, c.to);
  // Stops before the loop dereferences a converter that was not made.
  ASSERT_TRUE(converter.has_value());
  for (const TextCase& t : c.texts) {
    // Quoted and escaped, so line breaks, zero bytes and non-ASCII text can be read in a failure
    // report.
    SCOPED_TRACE(testing::PrintToString(t.text));
    EXPECT_EQ(converter->Convert(t.text, true), t.everyAmount);
    // With false, just the last amount is replaced and earlier ones stay as written. An empty
    // expectation falls back to the other mode's, which suits texts with one amount or none.
    EXPECT_EQ(converter->Convert(t.text, false), t.lastAmount.empty() ? t.everyAmount : t.lastAmount);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ConvertTest, testing::ValuesIn(kConfigs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The arithmetic: machine words where they provably suffice, digit strings otherwise

struct CentsCase {
  // The amount's digits without sign or point; leading zeros are allowed, and "000" is a valid
  // zero.
  std::string digits;
  // How many of the digits lie after the point: "2675" with 3 is 2.675.
  std::int32_t decimals;
  std::uint64_t m1;
  std::int32_t e1;
  std::uint64_t m2;
  std::int32_t e2;
  // Whole cents as plain digits, without a point or leading zeros; nothing at all is "0".
  std::string cents;
};

TEST(ConvertedCentsTest, KnownValuesBothWays) {
  // With 2.675 at a rate of one, the exact result is 267.5 cents, and the tie goes up to 268. One
  // unit divided by 3 is 33.33 cents, giving 33, and two are 66.67, giving 67. The largest result,
  // a one followed by 42 zeros, does not fit a 64-bit word.
  const CentsCase cases[] = {
      {"2675", 3, 1, 0, 1, 0, "268"},
      {"5", 3, 1, 0, 1, 0, "1"},
      {"4", 3, 1, 0, 1, 0, "0"},
      {"1", 0, 3, 0, 1, 0, "33"},
      {"2", 0, 3, 0, 1, 0, "67"},
      {"0", 0, 1, 0, 5, -1, "0"},
      {"000", 2, 1, 0, 5, -1, "0"},
      {"99999999999999999", 2, 2, 0, 1, 0, "50000000000000000"},
      // Amount1 = 10^20, Amount2 = 10^-20: the result is 10^-40 of the amount.
      {"123456789", 0, 1, 20, 1, -20, "0"},
      // Amount1 = 10^-20, Amount2 = 10^20.
      {"1", 0, 1, -20, 1, 20, "1" + std::string(42, '0')},
      {"999999999999", 0, 999999999999, 0, 999999999999, 0, "99999999999900"},
  };
  for (const CentsCase& c : cases) {
    SCOPED_TRACE(c.digits + " / " + std::to_string(c.decimals));
    // The last argument chooses the way of computing. Both ways must give the listed value,
    // including those too large for a machine word.
    EXPECT_EQ(ConvertedCents(c.digits, c.decimals, c.m1, c.e1, c.m2, c.e2, true), c.cents);
    EXPECT_EQ(ConvertedCents(c.digits, c.decimals, c.m1, c.e1, c.m2, c.e2, false), c.cents);
  }
}

TEST(ConvertedCentsTest, WordsAgreeWithDigitStrings) {
  // A fixed seed repeats the same rounds on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937_64 rng(2024);
  // Eighteen digits at most keep the digit string's value within 64 bits before any scaling.
  std::uniform_int_distribution<int> length(1, 18);
  std::uniform_int_distribution<int> digit(0, 9);
  // Up to twelve digits, the same limit that typed amounts have for significant digits.
  std::uniform_int_distribution<std::uint64_t> mantissa(1, 999999999999);
  std::uniform_int_distribution<int> exponent(-14, 14);
  for (int round = 0; round < 20000; ++round) {
    std::string digits;
    // The length is drawn once, in the initialiser, and then counted down; drawing it in the
    // condition would change the target at each step.
    for (int i = length(rng); i > 0; --i) {
      digits.push_back(static_cast<char>('0' + digit(rng)));
    }
    // The upper bound is included, so all digits may lie after the point. The distribution is
    // built anew because its range depends on this round's length.
    const auto decimals =
        static_cast<std::int32_t>(std::uniform_int_distribution<std::size_t>(0, digits.size())(rng));
    // Small mantissas too, so that ties (exact halves) come up.
    const std::uint64_t m1 = round % 2 == 0 ? mantissa(rng) : mantissa(rng) % 8 + 1;
    // Taking every third round here and every second above gives all four pairings of large and
    // small values within six rounds. The small ones run from 1 to 8.
    const std::uint64_t m2 = round % 3 == 0 ? mantissa(rng) : mantissa(rng) % 8 + 1;
    // Drawn in statements of their own, since the order in which function arguments are evaluated
    // is not fixed, and both calls below need identical values.
    const std::int32_t e1 = exponent(rng);
    const std::int32_t e2 = exponent(rng);
    // Ends at the first disagreement, whose inputs are printed in full so that it can be added to
    // the known values above.
    ASSERT_EQ(ConvertedCents(digits, decimals, m1, e1, m2, e2, true),
              ConvertedCents(digits, decimals, m1, e1, m2, e2, false))
        << digits << " decimals " << decimals << " m1 " << m1 << "e" << e1 << " m2 " << m2 << "e" << e2;
  }
}

}  // namespace
}  // namespace sarvento
