/*
 * Checks the conversion between 32-bit integers and text in bases 2 to 35, starting with single
 * digits and powers and ending with whole numbers. Tables fix chosen results, while loops over
 * every base, and for digits over every byte, check the rules that hold throughout. The parts are
 * also checked against each other: digit values are turned back into characters, parsed place
 * values are compared with computed powers, and formatted numbers are parsed again. The tests
 * share only constant data and small helpers, so they can run in any order.
 */
#include "core/baseconv.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

namespace sarvento {
namespace {

// 1 and 36 lie just outside the valid range and catch a bound that is off by one; the two extremes
// catch arithmetic on the base that is done before the range check.
constexpr std::int32_t kInvalidBases[] = {INT32_MIN, -16, -1, 0, 1, 36, 37, 64, INT32_MAX};

// Takes int because a value such as 0xB3 in braces would be a narrowing error where char is
// signed. The cast keeps the bit pattern, and push_back keeps zero bytes too.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) {
    s.push_back(static_cast<char>(c));
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Digits

TEST(BaseDigits, TableOfCases) {
  struct Case {
    char c;
    std::int32_t base;
    bool digit;
    std::int32_t value;
  };
  // A character that is no digit of the base has the value -1, never its value in a larger base:
  // '9' gives 9 in base 10 but -1 in base 9. The highest digit of all is 'Y', 10 + 24 = 34 in base
  // 35. Lower-case letters are refused here, although BaseStrToInt accepts them.
  const Case cases[] = {
      {'F', 16, true, 15},  {'G', 16, false, -1}, {'f', 16, false, -1},  {'0', 16, true, 0},
      {'8', 9, true, 8},    {'9', 9, false, -1},  {'9', 10, true, 9},    {'A', 10, false, -1},
      {'A', 11, true, 10},  {'B', 11, false, -1}, {'7', 8, true, 7},     {'8', 8, false, -1},
      {'1', 2, true, 1},    {'2', 2, false, -1},  {'Y', 35, true, 34},   {'Z', 35, false, -1},
      {'y', 35, false, -1}, {' ', 10, false, -1}, {'\0', 10, false, -1}, {'/', 10, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "char '" << c.c << "' base " << c.base);
    EXPECT_EQ(IsBaseDigit(c.c, c.base), c.digit);
    EXPECT_EQ(BaseDigitValue(c.c, c.base), c.value);
  }
}

// Subtracting '0' alone would give ':' the value 10 and '@' the value 16, so they would pass as
// digits in the larger bases. The gap in the character table has to be excluded explicitly.
TEST(BaseDigits, SevenCharactersBetweenNineAndAAreDigitsInNoBase) {
  for (char c = ':'; c <= '@'; ++c) {
    for (std::int32_t base = 2; base <= 35; ++base) {
      SCOPED_TRACE(testing::Message() << "char '" << c << "' base " << base);
      EXPECT_FALSE(IsBaseDigit(c, base));
      EXPECT_EQ(BaseDigitValue(c, base), -1);
    }
  }
}

TEST(BaseDigits, BytesFrom0x80AreNeverDigits) {
  // Includes bytes whose low seven bits spell "0".."9" or "A".."Y" (0xB0.., 0xC1..), which a signed
  // char or a masked comparison would mistake for digits.
  for (int b = 0x80; b <= 0xFF; ++b) {
    for (std::int32_t base = 2; base <= 35; ++base) {
      SCOPED_TRACE(testing::Message() << "byte " << b << " base " << base);
      EXPECT_FALSE(IsBaseDigit(static_cast<char>(b), base));
      EXPECT_EQ(BaseDigitValue(static_cast<char>(b), base), -1);
    }
  }
}

TEST(BaseDigits, NoCharacterIsADigitOutsideTwoToThirtyFive) {
  for (std::int32_t base : kInvalidBases) {
    // The counter is an int because a char could not count past 0xFF, or past 0x7F where it is
    // signed, and the loop would not end.
    for (int b = 0; b <= 0xFF; ++b) {
      SCOPED_TRACE(testing::Message() << "byte " << b << " base " << base);
      EXPECT_FALSE(IsBaseDigit(static_cast<char>(b), base));
      EXPECT_EQ(BaseDigitValue(static_cast<char>(b), base), -1);
    }
  }
}

TEST(BaseDigits, EachBaseHasExactlyItsDigitsAndCharRoundTrips) {
  for (std::int32_t base = 2; base <= 35; ++base) {
    SCOPED_TRACE(testing::Message() << "base " << base);
    // Counts the characters found for each digit value. A count of exactly 1 everywhere means that
    // no value is missing and no two characters share one.
    std::vector<int> seen(static_cast<std::size_t>(base), 0);
    for (int b = 0; b <= 0xFF; ++b) {
      const char c = static_cast<char>(b);
      if (IsBaseDigit(c, base)) {
        const std::int32_t v = BaseDigitValue(c, base);
        // These have to be ASSERTs: the value is used as an index into seen just below, so the
        // test must stop before an access out of range.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, base);
        ++seen[static_cast<std::size_t>(v)];
        EXPECT_EQ(BaseDigitChar(v, base), c);
      }
    }
    for (std::int32_t v = 0; v < base; ++v) {
      EXPECT_EQ(seen[static_cast<std::size_t>(v)], 1) << "value " << v;
    }
  }
}

TEST(BaseDigitChar, TableOfCases) {
  struct Case {
    std::int32_t value;
    std::int32_t base;
    char expected;
  };
  // '\0' is the answer for a value outside 0 to base - 1 and for an invalid base. The base is
  // checked even when the value would be a digit elsewhere: 5 in base 36 gives '\0'.
  const Case cases[] = {
      {15, 16, 'F'},         {16, 16, '\0'},        {0, 2, '0'},    {1, 2, '1'},   {2, 2, '\0'},
      {9, 10, '9'},          {10, 10, '\0'},        {-1, 10, '\0'}, {10, 11, 'A'}, {34, 35, 'Y'},
      {35, 35, '\0'},        {5, 36, '\0'},         {0, 1, '\0'},   {0, 0, '\0'},  {3, -5, '\0'},
      {INT32_MIN, 16, '\0'}, {INT32_MAX, 35, '\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in base " << c.base);
    EXPECT_EQ(BaseDigitChar(c.value, c.base), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// BasePower

TEST(BasePower, TableOfCases) {
  struct Case {
    long double x;
    std::int32_t n;
    long double expected;
  };
  // An exponent of zero or less gives 1, not a reciprocal: 7 to the power -1 is 1. The results can
  // be compared exactly because each of them is representable without rounding. 35^6 = 1838265625
  // is the highest place value that base 35 needs.
  const Case cases[] = {
      {2, 10, 1024},          {10, 9, 1e9L}, {35, 6, 1838265625}, {7, 0, 1},   {7, -1, 1},
      {7, INT32_MIN, 1},      {0, 0, 1},     {0, 3, 0},           {-2, 3, -8}, {0.5L, 2, 0.25L},
      {2, 31, 2147483648.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " ^ " << c.n);
    EXPECT_EQ(BasePower(c.x, c.n), c.expected);
  }
}

// The naive product, n times over; only used where n is small enough to loop.
long double NaivePower(long double x, std::int32_t n) {
  // Starting from 1 gives the empty product for n of zero or less, the same answer as BasePower.
  long double r = 1.0L;
  for (std::int32_t i = 0; i < n; ++i) {
    r *= x;
  }
  return r;
}

TEST(BasePower, SameAsRepeatedMultiplicationPastOverflowAndUnderflow) {
  // Powers where the product reaches infinity or zero part-way: the result, sign included, must be
  // that of multiplying all the way.
  const long double xs[] = {2, -2, -3, 0.5L, -0.5L, 0, -0.0L, 1e-5L, -1e4L, 1, -1};
  // With an 80-bit long double, 2^16383 is still finite and 2^16384 is infinite, while 0.5^16446
  // rounds to zero. Odd and even exponents on both sides of these limits show whether the sign of
  // a negative x keeps alternating after that.
  const std::int32_t ns[] = {1, 2, 16383, 16384, 16385, 16446, 16447, 20000, 20001};
  for (long double x : xs) {
    for (std::int32_t n : ns) {
      SCOPED_TRACE(testing::Message() << x << " ^ " << n);
      const long double expected = NaivePower(x, n);
      const long double got = BasePower(x, n);
      // NaN is unequal to itself, so it needs its own test. Zero and minus zero compare equal,
      // which is why the sign is checked separately.
      EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)));
      EXPECT_EQ(std::signbit(got), std::signbit(expected));
    }
  }
}

// Multiplying one step at a time would take about two billion rounds here. INT32_MAX is odd, so a
// negative base keeps its sign; with INT32_MAX - 1, which is even, the result is positive.
TEST(BasePower, HugeExponentsEnd) {
  EXPECT_EQ(BasePower(2, INT32_MAX), INFINITY);
  EXPECT_EQ(BasePower(-2, INT32_MAX), -INFINITY);
  EXPECT_EQ(BasePower(-2, INT32_MAX - 1), INFINITY);
  EXPECT_EQ(BasePower(0.5L, INT32_MAX), 0.0L);
  EXPECT_TRUE(std::signbit(BasePower(-0.5L, INT32_MAX)));
  EXPECT_EQ(BasePower(1, INT32_MAX), 1.0L);
  EXPECT_EQ(BasePower(-1, INT32_MAX), -1.0L);
  EXPECT_EQ(BasePower(-1, INT32_MAX - 1), 1.0L);
}

// ---------------------------------------------------------------------------------------------
// BaseStrToInt

TEST(BaseStrToInt, ErrorDerivesFromStdException) {
  static_assert(std::is_base_of_v<std::exception, EBaseConvError>);
  try {
    // Nine digits are one more than base 16 allows. Catching by the standard base class shows that
    // callers need not know the specific type.
    BaseStrToInt("123456789", 16);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()), "");
  }
}

struct StrToIntCase {
  std::string text;
  std::int32_t base;
  std::int32_t expected;
};

TEST(BaseStrToInt, TableOfValues) {
  // A run is an unbroken stretch of digits of the base. "Hello" in base 16 has the single run "E",
  // hence 14; "778" in base 8 ends its run at the 8, leaving 7 * 8 + 7 = 63. Without any run the
  // result is 0. A value too large for 32 bits wraps: 9999999999 - 2 * 4294967296 = 1410065407.
  const StrToIntCase cases[] = {
      // Only the last run counts; letters are read uppercased.
      {"FF", 16, 255},
      {"ff", 16, 255},
      {"fF", 16, 255},
      {"0x1F", 16, 31},
      {"0x1f", 16, 31},
      {"Hello", 16, 14},
      {"12 34", 10, 34},
      {"1A", 10, 1},
      {"x", 10, 0},
      {"", 10, 0},
      {"  ", 16, 0},
      {"12...", 10, 12},
      {"y", 35, 34},
      {"z", 35, 0},
      {"Z", 35, 0},
      {"YZ", 35, 34},
      {"10", 35, 35},
      {"101", 2, 5},
      {"1012", 2, 5},
      {"777", 8, 511},
      {"778", 8, 63},
      {"00000001", 16, 1},
      {"0", 16, 0},
      // Full range and wrap-around modulo 2^32.
      {"7FFFFFFF", 16, INT32_MAX},
      {"80000000", 16, INT32_MIN},
      {"FFFFFFFF", 16, -1},
      {"2147483647", 10, INT32_MAX},
      {"2147483648", 10, INT32_MIN},
      {"4294967295", 10, -1},
      {"4294967297", 10, 1},
      {"9999999999", 10, 1410065407},
      {"17777777777", 8, INT32_MAX},
      {"20000000000", 8, INT32_MIN},
      {"37777777777", 8, -1},
      {"77777777777", 8, -1},
      {std::string(31, '1'), 2, INT32_MAX},
      {"YYYYYYY", 35, static_cast<std::int32_t>(64339296874u)},  // 35^7 - 1, wrapped
      // Bytes from 0x80 up end a run and are never read as digits.
      {Bytes({'1', '2', 0xB3, '4'}), 10, 4},
      {Bytes({'1', '2', 0xC3, 0xA9}), 10, 12},
      {Bytes({0xB1, 0xB2}), 10, 0},
      {Bytes({'F', 0xC6, 0xE6}), 16, 15},
      {Bytes({0xFF}), 35, 0},
  };
  for (const StrToIntCase& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " base " << c.base);
    EXPECT_EQ(BaseStrToInt(c.text, c.base), c.expected);
  }
}

TEST(BaseStrToInt, RunsTooLongFail) {
  // The zeros only fill the struct; what counts is the throw. Length alone decides, not value:
  // "000000001" is 1 but has nine digits. "123456789abc" is a single run of twelve, because a to c
  // are digits in base 16.
  const StrToIntCase cases[] = {
      {"123456789", 16, 0},   {"000000001", 16, 0},   {"12345678901", 10, 0},  {std::string(32, '1'), 2, 0},
      {"00000000000", 10, 0}, {"1 123456789", 16, 0}, {"123456789abc", 16, 0}, {std::string(5000, '7'), 8, 0},
  };
  for (const StrToIntCase& c : cases) {
    // Cut to 40 characters so that the text of 5000 digits does not flood a failure message.
    SCOPED_TRACE(testing::Message() << c.text.substr(0, 40) << " base " << c.base);
    EXPECT_THROW(BaseStrToInt(c.text, c.base), EBaseConvError);
  }
  // Only the last run is read, so a long run before it does not matter.
  EXPECT_EQ(BaseStrToInt("12345678901 1", 10), 1);
  EXPECT_EQ(BaseStrToInt("123456789 x1", 16), 1);
}

TEST(BaseStrToInt, LengthLimitPerBase) {
  struct Case {
    std::int32_t base;
    std::size_t longest;
    char topDigit;
  };
  // The longest run is the one whose top place value still fits into INT32_MAX. In base 10, 10^9
  // fits and 10^10 does not, so ten digits are allowed; in base 3, 3^19 = 1162261467 fits and 3^20
  // does not, so twenty.
  const Case cases[] = {{2, 31, '1'}, {3, 20, '2'}, {8, 11, '7'}, {10, 10, '9'},
                        {16, 8, 'F'}, {35, 7, 'Y'}, {36, 0, 'Z'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.base);
    if (c.longest == 0) {
      // Not a base: no digits, so no run and no limit.
      EXPECT_EQ(BaseStrToInt(std::string(100, '1'), c.base), 0);
      continue;
    }
    // Leading zeros count towards the length.
    const std::string one = std::string(c.longest - 1, '0') + "1";
    EXPECT_EQ(BaseStrToInt(one, c.base), 1);
    EXPECT_THROW(BaseStrToInt("0" + one, c.base), EBaseConvError);
    EXPECT_THROW(BaseStrToInt(std::string(c.longest + 1, '0'), c.base), EBaseConvError);
    // The limit holds whatever the digits, for every digit of the base.
    EXPECT_NO_THROW(BaseStrToInt(std::string(c.longest, c.topDigit), c.base));
    EXPECT_THROW(BaseStrToInt(std::string(c.longest + 1, c.topDigit), c.base), EBaseConvError);
    // A blank ends the run, and the run before it is not read at all.
    EXPECT_EQ(BaseStrToInt(std::string(c.longest + 5, '1') + " 1", c.base), 1);
  }
}

TEST(BaseStrToInt, PlaceValuesMatchTheExtendedPrecisionRule) {
  // For every base the place value of each position is base^k as computed by BasePower, up to the
  // first power above 2147483647, which fails.
  for (std::int32_t base = 2; base <= 35; ++base) {
    SCOPED_TRACE(testing::Message() << "base " << base);
    // Declared outside the loop because its final value is needed afterwards: it is the first
    // power that no longer fits. In base 2 the loop parses k = 0 to 30 and stops at 31, and the
    // 32-character text must then throw.
    std::int32_t k = 0;
    for (; BasePower(base, k) <= 2147483647.0L; ++k) {
      const std::string power = "1" + std::string(static_cast<std::size_t>(k), '0');
      EXPECT_EQ(BaseStrToInt(power, base), static_cast<std::int32_t>(BasePower(base, k))) << "k " << k;
    }
    EXPECT_THROW(BaseStrToInt("1" + std::string(static_cast<std::size_t>(k), '0'), base), EBaseConvError);
  }
}

TEST(BaseStrToInt, InvalidBasesReadNoDigitsAndNeverFail) {
  for (std::int32_t base : kInvalidBases) {
    SCOPED_TRACE(testing::Message() << "base " << base);
    EXPECT_EQ(BaseStrToInt("123", base), 0);
    // 200 characters exceed the limit of every valid base, so a length check made before the base
    // check would throw here.
    EXPECT_EQ(BaseStrToInt(std::string(200, '1'), base), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// IntToBaseStr

TEST(IntToBaseStr, TableOfCases) {
  struct Case {
    std::int32_t value;
    std::int32_t base;
    std::string expected;
  };
  // The texts for INT32_MAX are exactly as long as BaseStrToInt allows: 31 digits in base 2, 20 in
  // base 3, 8 in base 16 and 7 in base 35. The largest value can therefore be read back in these
  // bases.
  const Case cases[] = {
      {255, 16, "FF"},
      {255, 2, "11111111"},
      {255, 10, "255"},
      {INT32_MAX, 16, "7FFFFFFF"},
      {INT32_MAX, 2, std::string(31, '1')},
      {INT32_MAX, 10, "2147483647"},
      {INT32_MAX, 35, "15V22UM"},
      {INT32_MAX, 3, "12112122212110202101"},
      {34, 35, "Y"},
      {35, 35, "10"},
      {1, 2, "1"},
      {8, 8, "10"},
      {31, 16, "1F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in base " << c.base);
    EXPECT_EQ(IntToBaseStr(c.value, c.base), c.expected);
  }
}

// Zero gives empty text, not "0". BaseStrToInt reads empty text as 0, so zero survives the way
// back, but a negative value is lost. The range of bases runs past both ends on purpose.
TEST(IntToBaseStr, ZeroAndNegativesGiveEmptyTextInEveryBase) {
  for (std::int32_t base = -2; base <= 40; ++base) {
    for (std::int32_t value : {0, -1, -255, INT32_MIN}) {
      SCOPED_TRACE(testing::Message() << value << " in base " << base);
      EXPECT_EQ(IntToBaseStr(value, base), "");
    }
  }
}

TEST(IntToBaseStr, BasesWithoutDigitsGiveEmptyText) {
  // Base 1 would never shrink the value and base 0 would divide by zero: both must simply end.
  for (std::int32_t base : kInvalidBases) {
    // All values are positive, so an empty result can come only from the base and not from the
    // rule for zero and negatives.
    for (std::int32_t value : {1, 2, 35, 36, 255, INT32_MAX}) {
      SCOPED_TRACE(testing::Message() << value << " in base " << base);
      EXPECT_EQ(IntToBaseStr(value, base), "");
    }
  }
}

TEST(IntToBaseStr, RoundTripsThroughBaseStrToInt) {
  const std::int32_t values[] = {1,        2,   9,   10,  15,   16,    34,      35,        36,
                                 99,       100, 255, 256, 1000, 65535, 1 << 20, 123456789, INT32_MAX - 1,
                                 INT32_MAX};
  for (std::int32_t base = 2; base <= 35; ++base) {
    for (std::int32_t value : values) {
      SCOPED_TRACE(testing::Message() << value << " in base " << base);
      const std::string text = IntToBaseStr(value, base);
      // Stops the test before front() is called, which is undefined on an empty string.
      ASSERT_FALSE(text.empty());
      // Leading zeros count towards the length limit, so a padded text could be refused when it is
      // parsed on the next line.
      EXPECT_NE(text.front(), '0');
      EXPECT_EQ(BaseStrToInt(text, base), value);
    }
  }
}

}  // namespace
}  // namespace sarvento
