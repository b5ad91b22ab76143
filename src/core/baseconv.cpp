#include "core/baseconv.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace sarvento {

namespace {

constexpr std::int32_t kMinBase = 2;
constexpr std::int32_t kMaxBase = 35;
constexpr std::uint64_t kMaxPlaceValue = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
constexpr std::uint8_t kNoDigit = 0xFF;

constexpr bool IsValidBase(std::int32_t base) {
  return base >= kMinBase && base <= kMaxBase;
}

// Digit value of every byte regardless of base: "0".."9" are 0..9, "A".."Y" are 10..34. Everything
// else, "Z", lowercase letters and all bytes from 0x80 up included, is no digit in any base. With
// foldLowercase the lowercase letters count as their capitals, which is how text is read once it has
// been uppercased.
constexpr std::array<std::uint8_t, 256> MakeDigitValues(bool foldLowercase) {
  std::array<std::uint8_t, 256> values{};
  for (auto& v : values) {
    v = kNoDigit;
  }
  for (int c = '0'; c <= '9'; ++c) {
    values[c] = static_cast<std::uint8_t>(c - '0');
  }
  for (int c = 'A'; c <= 'Y'; ++c) {
    values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    if (foldLowercase) {
      values[c - 'A' + 'a'] = values[c];
    }
  }
  return values;
}

constexpr auto kDigitValues = MakeDigitValues(false);
constexpr auto kFoldedDigitValues = MakeDigitValues(true);

std::uint8_t Byte(char c) {
  return static_cast<std::uint8_t>(c);
}

}  // namespace

long double BasePower(long double x, std::int32_t n) {
  if (n <= 0) {
    return 1.0L;
  }
  // Products of 1 and -1 are exact, so there is nothing to multiply out.
  if (x == 1.0L || x == -1.0L) {
    return (x < 0 && n % 2 == 1) ? -1.0L : 1.0L;
  }
  long double result = 1.0L;
  for (std::int32_t i = 0; i < n; ++i) {
    result *= x;
    // Once the product is zero, infinite or NaN, further factors can only flip its sign or turn it
    // into NaN; finish at once instead of running up to 2^31 multiplications.
    if (result == 0.0L || std::isinf(result) || std::isnan(result)) {
      const std::int32_t left = n - i - 1;
      if (left > 0) {
        result *= x;
        if (!std::isnan(result) && std::signbit(x) && (left - 1) % 2 == 1) {
          result = -result;
        }
      }
      break;
    }
  }
  return result;
}

bool IsBaseDigit(char c, std::int32_t base) {
  return IsValidBase(base) && kDigitValues[Byte(c)] < base;
}

std::int32_t BaseDigitValue(char c, std::int32_t base) {
  return IsBaseDigit(c, base) ? static_cast<std::int32_t>(kDigitValues[Byte(c)]) : -1;
}

std::int32_t BaseStrToInt(std::string_view text, std::int32_t base) {
  if (!IsValidBase(base)) {
    return 0;
  }
  // Reads the text as if uppercased, without copying it.
  auto digitAt = [&](std::size_t p) { return kFoldedDigitValues[Byte(text[p - 1])]; };
  std::size_t p = text.size();
  while (p > 0 && digitAt(p) >= base) {
    --p;
  }
  // Exact integer place values: every power of a base 2..35 up to 2147483647 is exact in extended
  // precision too, so this is the same rule without floating point.
  std::uint32_t sum = 0;
  std::uint64_t place = 1;
  while (p > 0 && digitAt(p) < base) {
    if (place > kMaxPlaceValue) {
      throw EBaseConvError("run of digits too long for base " + std::to_string(base));
    }
    // The sum wraps around modulo 2^32, as the 32-bit arithmetic of the conversion does.
    sum += static_cast<std::uint32_t>(place) * digitAt(p);
    place *= static_cast<std::uint64_t>(base);
    --p;
  }
  return static_cast<std::int32_t>(sum);
}

std::string IntToBaseStr(std::int32_t value, std::int32_t base) {
  // No digit character exists outside 2..35: such a base gives the empty text, like 0 and negatives.
  if (!IsValidBase(base) || value <= 0) {
    return {};
  }
  char digits[32];
  char* const end = digits + sizeof digits;
  char* first = end;
  while (value > 0) {
    *--first = BaseDigitChar(value % base, base);
    value /= base;
  }
  return std::string(first, end);
}

char BaseDigitChar(std::int32_t value, std::int32_t base) {
  if (!IsValidBase(base) || value < 0 || value >= base) {
    return '\0';
  }
  return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

}  // namespace sarvento
