// Whole numbers written as digit texts in any base from 2 to 35.
//
// The digit alphabet is "0".."9" then the capitals "A".."Y"; "Z", lowercase letters and every byte
// from 0x80 up are never digits. Numbers are 32-bit and wrap around modulo 2^32; a run of digits too
// long for its base (a place value above 2147483647) makes BaseStrToInt throw.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sarvento {

// Thrown by BaseStrToInt when a run of digits is longer than its base allows.
class EBaseConvError : public std::range_error {
 public:
  using std::range_error::range_error;
};

// x to the power n in extended precision; 1.0 for n <= 0.
long double BasePower(long double x, std::int32_t n);
// Whether c is a digit of base (always false outside 2..35).
bool IsBaseDigit(char c, std::int32_t base);
// The value of digit c in base, or -1 when c is not a digit of base.
std::int32_t BaseDigitValue(char c, std::int32_t base);
// The value of the last run of digits in text (ASCII letters uppercased first); 0 without digits.
std::int32_t BaseStrToInt(std::string_view text, std::int32_t base);
// value written in base, most significant digit first; empty for 0, negatives and invalid bases.
std::string IntToBaseStr(std::int32_t value, std::int32_t base);
// The character of digit value in base, or '\0' where there is none.
char BaseDigitChar(std::int32_t value, std::int32_t base);

}  // namespace sarvento
