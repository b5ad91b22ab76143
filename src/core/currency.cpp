#include "core/currency.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/reservedtext.h"

namespace sarvento {

namespace {

// 128-bit arithmetic where it provably fits (see ConvertedCents).
__extension__ using TWide = unsigned __int128;

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

bool IsAsciiLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A byte that belongs to a word: an amount never starts or ends next to one.
bool IsWordByte(unsigned char c) {
  return IsDigit(c) || IsAsciiLetter(c);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Amounts typed into the configuration

struct TToken {
  bool digits = false;
  std::string_view text;
};

std::optional<std::string> Canonical(const std::vector<TToken>& tokens, std::ptrdiff_t point,
                                     const std::vector<std::string_view>& groups) {
  std::vector<std::string_view> integerRuns;
  std::string_view fraction;
  bool afterPoint = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TToken& token = tokens[i];
    if (token.digits) {
      if (afterPoint) {
        fraction = token.text;
      } else {
        integerRuns.push_back(token.text);
      }
      continue;
    }
    if (static_cast<std::ptrdiff_t>(i) == point) {
      afterPoint = true;
      continue;
    }
    // A group separator stands between two groups of digits before the point.
    const bool between = i > 0 && i + 1 < tokens.size() && tokens[i - 1].digits && tokens[i + 1].digits;
    if (afterPoint || !between || std::find(groups.begin(), groups.end(), token.text) == groups.end()) {
      return std::nullopt;
    }
  }
  if (integerRuns.size() > 1) {
    if (integerRuns.front().size() > 3) {
      return std::nullopt;
    }
    for (std::size_t i = 1; i < integerRuns.size(); ++i) {
      if (integerRuns[i].size() != 3) {
        return std::nullopt;
      }
    }
  }
  std::string integer;
  for (std::string_view run : integerRuns) {
    integer.append(run);
  }
  if (integer.empty() && fraction.empty()) {
    return std::nullopt;
  }
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  std::string decimals(fraction);
  decimals.erase(std::min(decimals.find_last_not_of('0') + 1, decimals.size()));
  std::string canonical = integer.empty() ? "0" : integer;
  if (!decimals.empty()) {
    canonical.append(".").append(decimals);
  }
  return canonical;
}

// The amount as plain decimal text ("1234.5"), or nothing when it is no decimal number in the syntax.
std::optional<std::string> ReadAmount(std::string_view text, const TAmountSyntax& syntax) {
  const std::string_view localePoint = syntax.decimalSeparator;
  std::vector<std::string_view> groups = {syntax.groupSeparator, " ", "\xC2\xA0", "\xE2\x80\xAF"};
  if (localePoint == ".") {
    groups.emplace_back(",");
  }
  std::erase_if(groups, [&](std::string_view g) { return g.empty() || g == localePoint; });
  std::vector<std::string_view> separators = groups;
  separators.push_back(localePoint);
  separators.emplace_back(".");
  std::erase(separators, std::string_view());
  // The longest separator first: a locale's may begin like another.
  std::sort(separators.begin(), separators.end(),
            [](std::string_view a, std::string_view b) { return a.size() > b.size(); });

  std::vector<TToken> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsDigit(static_cast<unsigned char>(text[i]))) {
      std::size_t end = i;
      while (end < text.size() && IsDigit(static_cast<unsigned char>(text[end]))) {
        ++end;
      }
      tokens.push_back({true, text.substr(i, end - i)});
      i = end;
      continue;
    }
    const auto separator = std::find_if(separators.begin(), separators.end(),
                                        [&](std::string_view s) { return text.substr(i).starts_with(s); });
    if (separator == separators.end()) {
      return std::nullopt;  // a letter, a sign, an exponent: not a plain decimal number
    }
    tokens.push_back({false, *separator});
    i += separator->size();
  }

  const auto indexesOf = [&](std::string_view separator) {
    std::vector<std::ptrdiff_t> found;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
      if (!tokens[t].digits && tokens[t].text == separator) {
        found.push_back(static_cast<std::ptrdiff_t>(t));
      }
    }
    return found;
  };
  if (localePoint != "." && !localePoint.empty()) {
    const std::vector<std::ptrdiff_t> points = indexesOf(localePoint);
    if (points.size() > 1) {
      return std::nullopt;
    }
    if (points.size() == 1) {
      return Canonical(tokens, points.front(), groups);
    }
  }
  const std::vector<std::ptrdiff_t> dots = indexesOf(".");
  if (dots.size() != 1) {
    return Canonical(tokens, -1, groups);  // dots, if any, can only be group separators
  }
  // One dot where the dot also separates groups (1.000 in German): groups when they are groups of
  // three, else the decimal point.
  if (std::find(groups.begin(), groups.end(), ".") != groups.end()) {
    if (std::optional<std::string> grouped = Canonical(tokens, -1, groups)) {
      return grouped;
    }
  }
  return Canonical(tokens, dots.front(), groups);
}

// The significant digits of a plain decimal text: from its first non-zero digit to its last.
int SignificantDigits(std::string_view canonical) {
  std::string digits;
  for (const char c : canonical) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    return 0;
  }
  return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

// Amount = mantissa × 10^exponent, for a canonical amount of at most kMaxRateDigits significant digits.
void Decompose(std::string_view canonical, std::uint64_t& mantissa, std::int32_t& exponent) {
  const std::size_t point = canonical.find('.');
  std::string digits(canonical.substr(0, point));
  std::int32_t decimals = 0;
  if (point != std::string_view::npos) {
    digits.append(canonical.substr(point + 1));
    decimals = static_cast<std::int32_t>(canonical.size() - point - 1);
  }
  digits.erase(0, digits.find_first_not_of('0'));
  const std::size_t last = digits.find_last_not_of('0');
  const auto trailingZeros = static_cast<std::int32_t>(digits.size() - last - 1);
  digits.erase(last + 1);
  mantissa = 0;
  for (const char c : digits) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  }
  exponent = trailingZeros - decimals;
}

// ---------------------------------------------------------------------------------------------
// Exact arithmetic on decimal digit strings (most significant digit first)

std::string StripLeadingZeros(std::string digits) {
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return digits.empty() ? "0" : digits;
}

// digits × factor, factor below 10^13.
std::string MultiplyDigits(std::string_view digits, std::uint64_t factor) {
  std::string out(digits.size() + 14, '0');
  std::uint64_t carry = 0;
  std::size_t w = out.size();
  for (std::size_t r = digits.size(); r-- > 0;) {
    const std::uint64_t v = static_cast<std::uint64_t>(digits[r] - '0') * factor + carry;
    out[--w] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  while (carry != 0) {
    out[--w] = static_cast<char>('0' + carry % 10);
    carry /= 10;
  }
  return StripLeadingZeros(std::move(out));
}

// floor(digits / divisor), divisor below 10^13.
std::string DivideDigits(std::string_view digits, std::uint64_t divisor) {
  std::string out(digits.size(), '0');
  std::uint64_t remainder = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::uint64_t v = remainder * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    out[i] = static_cast<char>('0' + v / divisor);
    remainder = v % divisor;
  }
  return StripLeadingZeros(std::move(out));
}

// (digits + 1) / 2, rounded down.
std::string HalfOfNext(std::string digits) {
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') {
    digits[--i] = '0';
  }
  if (i == 0) {
    digits.insert(digits.begin(), '1');
  } else {
    ++digits[i - 1];
  }
  return DivideDigits(digits, 2);
}

std::string WideToDigits(TWide value) {
  std::array<char, 40> buffer{};
  std::size_t w = buffer.size();
  do {
    buffer[--w] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(buffer.data() + w, buffer.size() - w);
}

TWide PowerOfTen(int exponent) {
  TWide power = 1;
  for (int i = 0; i < exponent; ++i) {
    power *= 10;
  }
  return power;
}

}  // namespace

std::string ConvertedCents(std::string_view digits, std::int32_t decimals, std::uint64_t m1, std::int32_t e1,
                           std::uint64_t m2, std::int32_t e2, bool allowWords) {
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) {
    return "0";
  }
  // cents = A × m2 × 10^e2 / (m1 × 10^e1) × 100 with A = digits × 10^-decimals, so
  // cents = X × 10^E / m1 with X = digits × m2 and E = e2 - e1 + 2 - decimals. Rounded half away from
  // zero (A is positive here): floor((floor(2 × cents) + 1) / 2), and floor(2 X 10^E / m1) is
  // floor(floor(2 X 10^E) / m1) also when E is negative, as nested floors of positive integers are.
  const std::int64_t exponent = std::int64_t{e2} - e1 + 2 - decimals;
  // Words: digits below 10^18 and m2 below 10^12 make 2 X below 2 × 10^30; times 10^7 that stays
  // below 2 × 10^37 < 2^128, and a division by up to 10^38 fits the same word.
  if (allowWords && digits.size() <= 18 && exponent <= 7) {
    std::uint64_t value = 0;
    for (const char c : digits) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    TWide twice = TWide{value} * m2 * 2;
    if (exponent >= 0) {
      twice *= PowerOfTen(static_cast<int>(exponent));
    } else if (exponent < -38) {
      twice = 0;
    } else {
      twice /= PowerOfTen(static_cast<int>(-exponent));
    }
    return WideToDigits((twice / m1 + 1) / 2);
  }
  std::string twice = MultiplyDigits(digits, m2 * 2);
  if (exponent >= 0) {
    twice.append(static_cast<std::size_t>(exponent), '0');
  } else if (static_cast<std::uint64_t>(-exponent) >= twice.size()) {
    twice = "0";
  } else {
    twice.resize(twice.size() - static_cast<std::size_t>(-exponent));
  }
  return HalfOfNext(DivideDigits(twice, m1));
}

std::optional<std::string> NormalizeCurrencyRow(int row, TCurrencyRow& fields, const TAmountSyntax& syntax) {
  const std::string n = std::to_string(row);
  const std::optional<std::string> amount = ReadAmount(TrimBlanks(fields.amount), syntax);
  if (!amount.has_value()) {
    return "Amount " + n + " is not a positive decimal number.";
  }
  const int significant = SignificantDigits(*amount);
  if (significant == 0) {
    return "Amount " + n + " must be more than zero.";
  }
  if (significant > kMaxRateDigits) {
    return "Amount " + n + " has more than " + std::to_string(kMaxRateDigits) + " significant digits.";
  }
  // Few significant digits can still make a rate of any size ("1" and a thousand zeros), and with it
  // converted amounts of any length: the amount's digits stay within the places of a converted amount.
  const std::size_t point = amount->find('.');
  const std::size_t whole = point == std::string::npos ? amount->size() : point;
  const std::size_t decimals = point == std::string::npos ? 0 : amount->size() - point - 1;
  if (whole > kMaxConvertedDigits || decimals > kMaxConvertedDigits) {
    return "Amount " + n + " may have at most " + std::to_string(kMaxConvertedDigits) +
           " digits before and after the decimal point.";
  }
  std::string code(TrimBlanks(fields.code));
  if (!code.empty()) {
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) {
          return IsAsciiLetter(static_cast<unsigned char>(c));
        })) {
      return "Currency " + n + " must be three letters, such as USD.";
    }
    for (char& c : code) {
      c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  const std::string symbol(TrimBlanks(fields.symbol));
  // A digit in a symbol would make it part of the number; a line break could not be stored.
  if (std::any_of(symbol.begin(), symbol.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return IsDigit(b) || b < 0x20 || b == 0x7F;
      })) {
    return "Symbol " + n + " may not hold digits or control characters.";
  }
  if (code.empty() && symbol.empty()) {
    return "Row " + n + " needs a currency code or a symbol.";
  }
  fields.amount = *amount;
  fields.code = std::move(code);
  fields.symbol = symbol;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The conversion of a text

struct TCurrencyConverter::TMatch {
  std::size_t begin = 0;  // the amount as written, sign, symbol or code included
  std::size_t end = 0;
  std::size_t numberBegin = 0;  // its digits, commas and decimal point
  std::size_t numberEnd = 0;
  bool negative = false;
};

std::optional<TCurrencyConverter> TCurrencyConverter::Make(const TCurrencyRow& from, const TCurrencyRow& to) {
  TCurrencyConverter converter;
  converter.from_ = from;
  converter.to_ = to;
  const TAmountSyntax stored;
  if (NormalizeCurrencyRow(1, converter.from_, stored) || NormalizeCurrencyRow(2, converter.to_, stored)) {
    return std::nullopt;
  }
  Decompose(converter.from_.amount, converter.m1_, converter.e1_);
  Decompose(converter.to_.amount, converter.m2_, converter.e2_);
  return converter;
}

std::string TCurrencyConverter::Caption() const {
  const auto name = [](const TCurrencyRow& row) { return row.code.empty() ? row.symbol : row.code; };
  return name(from_) + " \xE2\x86\x92 " + name(to_);
}

std::optional<TCurrencyConverter::TMatch> TCurrencyConverter::MatchAt(std::string_view text, std::size_t i,
                                                                      std::size_t earliest) const {
  const std::size_t n = text.size();
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const auto has = [&](std::size_t k, std::string_view s) {
    return !s.empty() && k <= n && n - k >= s.size() && text.compare(k, s.size(), s) == 0;
  };

  // The number: digits, commas between groups of three when the first group is short enough, and a
  // decimal point with digits.
  std::size_t k = i;
  while (k < n && IsDigit(at(k))) {
    ++k;
  }
  if (k - i <= 3) {
    while (k + 3 < n && at(k) == ',' && IsDigit(at(k + 1)) && IsDigit(at(k + 2)) && IsDigit(at(k + 3)) &&
           (k + 4 == n || !IsDigit(at(k + 4)))) {
      k += 4;
    }
  }
  std::size_t integerEnd = k;
  if (k + 1 < n && at(k) == '.' && IsDigit(at(k + 1))) {
    ++k;
    while (k < n && IsDigit(at(k))) {
      ++k;
    }
  }
  const std::size_t j = k;
  // A separator followed by a digit continues the number in a way no amount is written ("1,23",
  // "1.2.3"): not an amount.
  if (j + 1 < n && (at(j) == '.' || at(j) == ',') && IsDigit(at(j + 1))) {
    return std::nullopt;
  }
  std::size_t integerDigits = 0;
  bool leading = true;
  for (std::size_t d = i; d < integerEnd; ++d) {
    if (IsDigit(at(d)) && (!leading || at(d) != '0')) {
      leading = false;
      ++integerDigits;
    }
  }
  if (integerDigits > static_cast<std::size_t>(kMaxConvertedDigits)) {
    return std::nullopt;
  }
  TMatch match{i, j, i, j, false};
  const auto standsAlone = [&](std::size_t begin, std::size_t end) {
    return (begin == 0 || !IsWordByte(at(begin - 1))) && (end == n || !IsWordByte(at(end)));
  };
  // A minus sign at `k`, which is not a hyphen joining it to a word.
  const auto signAt = [&](std::size_t k) { return at(k) == '-' && (k == 0 || !IsWordByte(at(k - 1))); };

  // Row 1's sign, then symbol or code, in front of the number.
  {
    std::size_t p = i;
    bool negative = false;
    if (p > 0 && at(p - 1) == '-') {
      negative = true;
      --p;
    }
    std::optional<std::size_t> begin;
    if (!from_.symbolAfter) {
      for (std::size_t blank = 0; blank <= 1 && !begin; ++blank) {
        if (blank == 1 && !(p > 0 && at(p - 1) == ' ')) {
          break;
        }
        const std::size_t q = p - blank;
        if (q >= from_.symbol.size() && has(q - from_.symbol.size(), from_.symbol)) {
          begin = q - from_.symbol.size();
        }
      }
    }
    if (!begin && p >= 4 && at(p - 1) == ' ' && has(p - 4, from_.code)) {
      begin = p - 4;
    }
    if (begin && *begin >= earliest) {
      std::size_t b = *begin;
      if (!negative && b > earliest && signAt(b - 1)) {
        negative = true;
        --b;
      }
      if (standsAlone(b, j)) {
        match.begin = b;
        match.negative = negative;
        return match;
      }
    }
  }

  // The number, then row 1's symbol or code.
  if (i > 0 && IsWordByte(at(i - 1))) {
    return std::nullopt;
  }
  std::optional<std::size_t> end;
  if (from_.symbolAfter) {
    for (std::size_t blank = 0; blank <= 1 && !end; ++blank) {
      if (blank == 1 && !(j < n && at(j) == ' ')) {
        break;
      }
      if (has(j + blank, from_.symbol)) {
        end = j + blank + from_.symbol.size();
      }
    }
  }
  if (!end && j < n && at(j) == ' ' && has(j + 1, from_.code)) {
    end = j + 4;
  }
  if (!end || !(*end == n || !IsWordByte(at(*end)))) {
    return std::nullopt;
  }
  match.end = *end;
  if (i > earliest && signAt(i - 1)) {
    match.begin = i - 1;
    match.negative = true;
  }
  return match;
}

void TCurrencyConverter::AppendConverted(std::string& out, const TMatch& match, std::string_view text) const {
  std::string digits;
  std::int32_t decimals = 0;
  bool fraction = false;
  for (std::size_t k = match.numberBegin; k < match.numberEnd; ++k) {
    const char c = text[k];
    if (c == '.') {
      fraction = true;
    } else if (c != ',') {
      digits.push_back(c);
      decimals += fraction ? 1 : 0;
    }
  }
  const std::string cents = ConvertedCents(digits, decimals, m1_, e1_, m2_, e2_);
  std::string number = cents.size() > 2 ? cents.substr(0, cents.size() - 2) : "0";
  number.push_back('.');
  number.append(cents.size() >= 2 ? cents.substr(cents.size() - 2) : "0" + cents);
  if (match.negative && cents != "0") {
    out.push_back('-');
  }
  if (to_.symbol.empty()) {
    out.append(number).append(" ").append(to_.code);
  } else if (to_.symbolAfter) {
    out.append(number).append(to_.symbol);
  } else {
    out.append(to_.symbol).append(number);
  }
}

std::string TCurrencyConverter::Convert(std::string_view text, bool everyAmount) const {
  const std::size_t n = text.size();
  std::string out = ReservedText(n + n / 4 + 64);
  std::size_t copied = 0;  // text before this has been written to out
  std::size_t free = 0;    // an amount may begin here: the text before belongs to the last one
  std::optional<TMatch> last;
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !IsDigit(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    if (i == n) {
      break;
    }
    // Digits right after a decimal point or a comma that follow a digit are the rest of a number
    // already looked at.
    const bool continues = i >= 2 && (text[i - 1] == '.' || text[i - 1] == ',') &&
                           IsDigit(static_cast<unsigned char>(text[i - 2]));
    if (!continues) {
      if (std::optional<TMatch> match = MatchAt(text, i, free)) {
        if (everyAmount) {
          out.append(text.substr(copied, match->begin - copied));
          AppendConverted(out, *match, text);
          copied = match->end;
        } else {
          last = match;
        }
        free = match->end;
        i = match->end;
        continue;
      }
    }
    while (i < n && IsDigit(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
  }
  if (!everyAmount && last) {
    out.append(text.substr(0, last->begin));
    AppendConverted(out, *last, text);
    copied = last->end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace sarvento
