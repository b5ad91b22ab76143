// What the conversion of every run of digits in a text knows about its two bases, and the reading and
// writing of one run, shared by the byte-by-byte scan (displaytext.cpp) and the block scan
// (blockscan.cpp).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/baseconv.h"

namespace sarvento::runs {

inline constexpr std::uint8_t kNotDigit = 0xFF;
inline constexpr std::int32_t kMaxBase = 35;
inline constexpr std::uint32_t kMaxValue =
    static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

// Everything the run scan needs to know about the two bases, taken from the codec once per call so
// that the digit rules live in one place and the scan itself does no floating point.
struct Rules {
  // Per byte of the original text: its digit value in the base read once uppercased, or kNotDigit.
  std::array<std::uint8_t, 256> digit{};
  // Per byte: the byte as the display shows it when it is kept (ASCII letters uppercased).
  std::array<char, 256> kept{};
  std::uint32_t from = 0;
  // The longest run that converts: the largest n with from^(n-1) <= 2147483647.
  std::size_t maxRun = 0;

  // The base written, or 0 when it has no digit characters (then runs vanish, as IntToBaseStr gives
  // the empty text for such a base).
  std::uint32_t to = 0;
  std::array<char, kMaxBase> digitChar{};
  // Digit count of a value in base to: with b significant bits it has minDigits[b] digits, or one
  // more when it reaches power[minDigits[b]] = to^minDigits[b].
  std::array<std::uint8_t, 33> minDigits{};
  std::array<std::uint64_t, 34> power{};
  // Upper bound of output bytes per input byte.
  std::size_t expansion = 1;
  // Whether the digits of the base read are exactly what BlockDigits finds: '0' up to '0' + numerals - 1
  // and the letters from 'A' (either case) up to 'A' + letters - 1, valued in that order.
  bool blockScan = false;
  std::uint8_t numerals = 0;
  std::uint8_t letters = 0;
};

// Writes value (1..2147483647) in base B (0: in r.to) at out; returns the end of what it wrote.
// The common bases are instantiated so that their divisions are by a constant.
template <std::uint32_t B>
inline char* WriteValue(std::uint32_t value, char* out, const Rules& r) {
  const std::uint32_t base = B != 0 ? B : r.to;
  const int bits = 32 - std::countl_zero(value);
  std::size_t n = r.minDigits[static_cast<std::size_t>(bits)];
  n += value >= r.power[n] ? 1 : 0;
  char* const end = out + n;
  char* q = end;
  do {
    *--q = r.digitChar[value % base];
    value /= base;
  } while (value != 0);
  return end;
}

[[noreturn]] inline void RunTooLong(std::uint32_t base) {
  throw EBaseConvError("run of digits too long for base " + std::to_string(base));
}

// The value of the run of digits starting at p, read byte by byte; p is left after the run. Its value is
// built left to right (Horner): modulo 2^32 that is the sum of digit times place value that the
// right-to-left scan forms.
inline std::uint32_t ReadRun(const unsigned char*& p, const unsigned char* end, const Rules& r) {
  const auto* const runStart = p;
  std::uint32_t value = 0;
  std::uint8_t d;
  while (p != end && (d = r.digit[*p]) != kNotDigit) {
    value = value * r.from + d;
    ++p;
  }
  if (static_cast<std::size_t>(p - runStart) > r.maxRun) {
    RunTooLong(r.from);
  }
  return value;
}

}  // namespace sarvento::runs
