// Fuzzes the display-text conversion: the first bytes choose the options and the two bases, the rest
// is the clipboard text. Besides the sanitizers it checks the conversion against a literal right-to-left
// run scan and against properties that hold for every text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/baseconv.h"
#include "core/displaytext.h"

namespace {

using sarvento::BaseDigitChar;
using sarvento::BaseDigitValue;
using sarvento::BasePower;
using sarvento::BaseStrToInt;
using sarvento::DisplayText;
using sarvento::EBaseConvError;
using sarvento::IsBaseDigit;

// Runs DisplayText through Show, which turns a conversion error into an empty optional, so that
// failures can be compared like results. The every-run mode must equal EveryRunRef, a plain scan
// that borrows the digit and power helpers of the tested library and so tests the scan, not those
// helpers. Both modes are computed for each converting input, whichever one it selects, and are
// checked against each other. A broken property aborts, which the fuzzer reports as a crash.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Mostly bases around the valid range (-2..37), sometimes extreme ones.
std::int32_t DecodeBase(std::uint8_t b) {
  static const std::int32_t kExtreme[] = {
      INT32_MIN, INT32_MIN + 1, -1000, 1000, INT32_MAX - 1, INT32_MAX, 0, 1, 36, -1, 2, 35, 10, 16, 8, 3};
  // 240 is six times 40, so each base from -2 to 37 comes equally often; the 16 bytes from 0xF0 up
  // index the table, 0xFD giving 16.
  return b < 0xF0 ? static_cast<std::int32_t>(b % 40) - 2 : kExtreme[b - 0xF0];
}

bool IsValidBase(std::int32_t base) {
  return base >= 2 && base <= 35;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string IntToBaseRef(std::int32_t value, std::int32_t base) {
  std::string r;
  if (!IsValidBase(base)) {
    return r;
  }
  // Zero and negative values skip the loop and give an empty string, not "0" or a sign.
  while (value > 0) {
    r.insert(r.begin(), BaseDigitChar(value % base, base));
    value /= base;
  }
  return r;
}

// The run scan as its algorithm reads: from the last byte to the first, every piece put in front.
std::optional<std::string> EveryRunRef(const std::string& u, std::int32_t from, std::int32_t to) {
  std::string r;
  std::size_t p = u.size();
  while (p >= 1) {
    while (p >= 1 && !IsBaseDigit(u[p - 1], from)) {
      r.insert(r.begin(), u[p - 1]);
      --p;
    }
    std::uint32_t sum = 0;
    for (std::int32_t k = 0; p >= 1 && IsBaseDigit(u[p - 1], from); ++k, --p) {
      const long double place = BasePower(from, k);
      // Tested before the digit is looked at, so even a leading zero fails the whole scan once its
      // place is too large: in base 10, the eleventh digit from the right.
      if (place > 2147483647.0L) {
        return std::nullopt;
      }
      // Unsigned, so that an overflowing sum wraps instead of being undefined: "9999999999" in
      // base 10 becomes 1410065407, while "3000000000" turns negative below and is written as
      // nothing.
      sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(place)) *
             static_cast<std::uint32_t>(BaseDigitValue(u[p - 1], from));
    }
    r.insert(0, IntToBaseRef(static_cast<std::int32_t>(sum), to));
  }
  return r;
}

std::optional<std::string> Show(std::string_view text, bool convert, bool everyRun, std::int32_t from,
                                std::int32_t to) {
  try {
    return DisplayText(text, convert, everyRun, from, to);
  } catch (const EBaseConvError&) {
    return std::nullopt;
  }
}

// The bytes that are digits in neither base, in order: conversion keeps exactly these.
std::string Neither(std::string_view s, std::int32_t from, std::int32_t to) {
  std::string r;
  for (char c : s) {
    const char u = Upper(c);
    // Digits of the base read are consumed and digits of the base written may be new, so only the
    // other bytes can be compared before and after.
    if (!IsBaseDigit(u, from) && !IsBaseDigit(u, to)) {
      r.push_back(u);
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  const bool convert = (data[0] & 1) != 0;
  const bool everyRun = (data[0] & 2) != 0;
  const std::int32_t from = DecodeBase(data[1]);
  const std::int32_t to = DecodeBase(data[2]);
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string upper(text);
  for (char& c : upper) {
    c = Upper(c);
  }

  const std::optional<std::string> shown = Show(text, convert, everyRun, from, to);
  if (!convert) {
    // An empty optional fails here too: with conversion off, even an extreme base must not raise
    // an error.
    Check(shown == std::string(text), "without conversion the text is shown unchanged");
    return 0;
  }
  const std::optional<std::string> every = everyRun ? shown : Show(text, true, true, from, to);
  const std::optional<std::string> last = everyRun ? Show(text, true, false, from, to) : shown;

  Check(every == EveryRunRef(upper, from, to), "every-run mode matches the right-to-left scan");
  // The reverse need not hold, as an earlier run may be the one that fails.
  Check(last.has_value() || !every.has_value(), "a last run that fails fails the every-run mode too");
  Check(every.has_value() || IsValidBase(from), "only a real base has runs that can fail");
  if (every) {
    std::size_t highIn = 0;
    std::size_t highOut = 0;
    for (char c : text) {
      // Plain char may be signed, and then no byte would reach 0x80 without the cast.
      highIn += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    }
    for (char c : *every) {
      Check(c < 'a' || c > 'z', "every-run output has no lowercase ASCII");
      highOut += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    }
    Check(highIn == highOut, "bytes from 0x80 up pass through");
    Check(Neither(*every, from, to) == Neither(text, from, to),
          "bytes that are digits of neither base are kept");
    if (!IsValidBase(from)) {
      Check(*every == upper, "without a valid base to read the text is only uppercased");
    }
  }
  if (last) {
    for (char c : *last) {
      Check(IsBaseDigit(c, to), "last-run output is a number of the base written");
    }
    Check(last->empty() || (*last)[0] != '0', "no leading zeros");
    // Empty output stands for a value with no digits to write, such as zero, so there is nothing
    // to read back.
    if (!last->empty()) {
      Check(BaseStrToInt(*last, to) == BaseStrToInt(text, from), "last-run output reads back to its value");
    }
  }
  return 0;
}
