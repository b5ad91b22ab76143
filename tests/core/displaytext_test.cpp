#include "core/displaytext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "core/baseconv.h"

namespace sarvento {
namespace {

// The display text, or nullopt where the label shows "Error".
using Shown = std::optional<std::string>;

Shown Show(std::string_view text, bool convert, bool everyRun, std::int32_t from, std::int32_t to) {
  try {
    return DisplayText(text, convert, everyRun, from, to);
  } catch (const EBaseConvError&) {
    return std::nullopt;
  }
}

std::string Printable(const Shown& s) {
  return s ? testing::PrintToString(*s) : "Error";
}

// ---------------------------------------------------------------------------------------------
// Examples in both modes, and with the conversion off

struct Example {
  std::string text;
  std::int32_t from;
  std::int32_t to;
  Shown lastRun;
  Shown everyRun;
};

void PrintTo(const Example& e, std::ostream* os) {
  *os << testing::PrintToString(e.text) << " from " << e.from << " to " << e.to;
}

class ConversionCase : public testing::TestWithParam<Example> {};

TEST_P(ConversionCase, LastRunMode) {
  const Example& e = GetParam();
  EXPECT_EQ(Printable(Show(e.text, true, false, e.from, e.to)), Printable(e.lastRun));
}

TEST_P(ConversionCase, EveryRunMode) {
  const Example& e = GetParam();
  EXPECT_EQ(Printable(Show(e.text, true, true, e.from, e.to)), Printable(e.everyRun));
}

TEST_P(ConversionCase, ConversionOffShowsTextUnchanged) {
  const Example& e = GetParam();
  EXPECT_EQ(Printable(Show(e.text, false, false, e.from, e.to)), Printable(e.text));
  EXPECT_EQ(Printable(Show(e.text, false, true, e.from, e.to)), Printable(e.text));
}

// Test names: row number, the start of the text in letters and digits, and the two bases.
std::string RowName(const testing::TestParamInfo<Example>& info) {
  std::string name = "Row" + std::to_string(info.index) + "_";
  for (char c : info.param.text.substr(0, 12)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    name += alnum ? c : '_';
  }
  auto base = [](std::int32_t b) {
    return b < 0 ? "m" + std::to_string(-static_cast<std::int64_t>(b)) : std::to_string(b);
  };
  return name + "_" + base(info.param.from) + "to" + base(info.param.to);
}

const Example kConversionCases[] = {
    {"FF", 16, 10, "255", "255"},
    {"ff", 16, 10, "255", "255"},
    {"ab 10", 16, 10, "16", "171 16"},
    {"Hello", 16, 10, "14", "H14LLO"},
    {"0x1F", 16, 10, "31", "X31"},
    {"FFFFFFFF", 16, 10, "", ""},
    {"123456789", 16, 10, std::nullopt, std::nullopt},
    {"x=255, y=16", 10, 16, "10", "X=FF, Y=10"},
    {"10 0 5", 10, 16, "5", "A  5"},
    {"abc", 10, 16, "", "ABC"},
    {"-5", 10, 2, "101", "-101"},
    {"3.14", 10, 2, "1110", "11.1110"},
    {"", 16, 10, "", ""},
    {"", 0, 99, "", ""},
};
INSTANTIATE_TEST_SUITE_P(DisplayTextExamples, ConversionCase, testing::ValuesIn(kConversionCases), RowName);

// Further cases that matter: length limits, invalid bases, non-ASCII text.
const Example kMoreExamples[] = {
    {"ff 10", 16, 10, "16", "255 16"},
    {"00000001", 16, 10, "1", "1"},
    {"000000001", 16, 10, std::nullopt, std::nullopt},
    {std::string(31, '1'), 2, 10, "2147483647", "2147483647"},
    {std::string(32, '1'), 2, 10, std::nullopt, std::nullopt},
    {"7FFFFFFF 80000000 1", 16, 10, "1", "2147483647  1"},
    {"2147483648 4294967297", 10, 16, "1", " 1"},
    {"20000000000", 8, 10, "", ""},
    // A too-long run anywhere fails the every-run mode; the last-run mode reads only the last run.
    {"1 123456789 1", 16, 10, "1", std::nullopt},
    {"123456789 1", 16, 10, "1", std::nullopt},
    {"1 2 12345678901", 10, 16, std::nullopt, std::nullopt},
    // Without digits of the base: uppercased text, or nothing.
    {"hello, world!", 10, 16, "", "HELLO, WORLD!"},
    {"z Z y", 35, 10, "34", "Z Z 34"},
    // Bases that are not bases: no character is a digit, and no digit can be written.
    {"ab 10", 0, 10, "", "AB 10"},
    {"ab 10", 36, 10, "", "AB 10"},
    {std::string(100, '1'), 1, 10, "", std::string(100, '1')},
    {"a=12", 10, 36, "", "A="},
    {"a=12", 10, 1, "", "A="},
    {"a=12", 10, -7, "", "A="},
    {"a=12", 10, INT32_MIN, "", "A="},
    // UTF-8 text passes through; its bytes are never digits and never uppercased.
    {"\xC3\xA9=255 \xC3\xBF", 10, 16, "FF", "\xC3\xA9=FF \xC3\xBF"},
    {"\xE2\x82\xAC"
     "12\xC3\xA4"
     "ff",
     16, 10, "255",
     "\xE2\x82\xAC"
     "18\xC3\xA4"
     "255"},
    {"\xB1\xB2\xC1\xE1", 35, 10, "", "\xB1\xB2\xC1\xE1"},
};
INSTANTIATE_TEST_SUITE_P(DisplayTextMoreCases, ConversionCase, testing::ValuesIn(kMoreExamples), RowName);

// ---------------------------------------------------------------------------------------------
// Randomised comparison with a literal transcription of the right-to-left run scan

// IntToBaseStr as its algorithm reads: digits put in front one by one. Bases outside 2..35 have no
// digit characters and give the empty text.
std::string RefIntToBaseStr(std::int32_t value, std::int32_t base) {
  std::string r;
  if (base < 2 || base > 35) {
    return r;
  }
  while (value > 0) {
    r.insert(r.begin(), BaseDigitChar(value % base, base));
    value /= base;
  }
  return r;
}

std::string RefUpper(std::string_view text) {
  std::string u(text);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return u;
}

// Reads the digit run ending at position p (1-based) of u; p ends before the run. nullopt when a
// place value passes 2147483647.
std::optional<std::uint32_t> RefReadRun(const std::string& u, std::ptrdiff_t& p, std::int32_t base) {
  std::uint32_t sum = 0;
  std::int32_t k = 0;
  while (p >= 1 && IsBaseDigit(u[static_cast<std::size_t>(p - 1)], base)) {
    const long double place = BasePower(base, k);
    if (place > 2147483647.0L) {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint32_t>(BaseDigitValue(u[static_cast<std::size_t>(p - 1)], base));
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(place)) * digit;
    ++k;
    --p;
  }
  return sum;
}

Shown RefEveryRun(std::string_view text, std::int32_t from, std::int32_t to) {
  const std::string u = RefUpper(text);
  std::string r;
  std::ptrdiff_t p = static_cast<std::ptrdiff_t>(u.size());
  while (p >= 1) {
    while (p >= 1 && !IsBaseDigit(u[static_cast<std::size_t>(p - 1)], from)) {
      r.insert(r.begin(), u[static_cast<std::size_t>(p - 1)]);
      --p;
    }
    const auto sum = RefReadRun(u, p, from);
    if (!sum) {
      return std::nullopt;
    }
    r.insert(0, RefIntToBaseStr(static_cast<std::int32_t>(*sum), to));
  }
  return r;
}

Shown RefLastRun(std::string_view text, std::int32_t from, std::int32_t to) {
  const std::string u = RefUpper(text);
  std::ptrdiff_t p = static_cast<std::ptrdiff_t>(u.size());
  while (p >= 1 && !IsBaseDigit(u[static_cast<std::size_t>(p - 1)], from)) {
    --p;
  }
  const auto sum = RefReadRun(u, p, from);
  if (!sum) {
    return std::nullopt;
  }
  return RefIntToBaseStr(static_cast<std::int32_t>(*sum), to);
}

// Texts built from pieces so that runs of digits of many bases, their separators and non-ASCII bytes
// all turn up; now and then a run is long enough to fail.
std::string RandomText(std::mt19937& rng) {
  static const std::string kPieces[] = {
      "0123456789", "01", "0127", "abcdefABCDEF", "ghijxyzGHIJXYZ", "yY", "zZ", " ", "  ", ".,-+:;@[`{\t\n",
  };
  static const char kHigh[] = {'\x80', '\xB0', '\xB1', '\xB9', '\xC1',
                               '\xC3', '\xA9', '\xE1', '\xE6', '\xFF'};
  std::uniform_int_distribution<int> pieceKind(0, 11);
  std::uniform_int_distribution<int> pieceCount(0, 12);
  std::string text;
  const int pieces = pieceCount(rng);
  for (int i = 0; i < pieces; ++i) {
    const int kind = pieceKind(rng);
    if (kind == 10) {
      text.push_back(kHigh[std::uniform_int_distribution<std::size_t>(0, sizeof kHigh - 1)(rng)]);
      continue;
    }
    const std::string& alphabet = kPieces[kind == 11 ? 0 : kind];
    // Mostly short runs, sometimes runs around and beyond every base's limit.
    const std::size_t maxLength = std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? 34 : 6;
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, maxLength)(rng);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (std::size_t j = 0; j < length; ++j) {
      text.push_back(alphabet[pick(rng)]);
    }
  }
  return text;
}

std::int32_t RandomBase(std::mt19937& rng) {
  static const std::int32_t kBases[] = {2, 3, 8, 10, 16, 35, 0, 1, 36, -3, INT32_MAX};
  if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
    return std::uniform_int_distribution<std::int32_t>(2, 35)(rng);
  }
  return kBases[std::uniform_int_distribution<std::size_t>(0, std::size(kBases) - 1)(rng)];
}

TEST(DisplayText, MatchesRightToLeftScanOnRandomTexts) {
  std::mt19937 rng(20240527);
  int failures = 0;
  int converted = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = RandomText(rng);
    const std::int32_t from = RandomBase(rng);
    const std::int32_t to = RandomBase(rng);
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << testing::PrintToString(text) << " from "
                                    << from << " to " << to);
    const Shown every = RefEveryRun(text, from, to);
    ASSERT_EQ(Printable(Show(text, true, true, from, to)), Printable(every));
    ASSERT_EQ(Printable(Show(text, true, false, from, to)), Printable(RefLastRun(text, from, to)));
    ASSERT_EQ(Printable(Show(text, false, true, from, to)), Printable(text));
    failures += every ? 0 : 1;
    converted += (every && *every != RefUpper(text)) ? 1 : 0;
  }
  // The generator must exercise both outcomes, or the comparison proves little.
  EXPECT_GT(failures, 200);
  EXPECT_GT(converted, 5000);
}

TEST(DisplayText, LongTextsMatchReference) {
  // Longer texts with many runs, where a left-to-right builder could misplace pieces.
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    std::string text;
    for (int j = 0; j < 40; ++j) {
      text += RandomText(rng);
    }
    const std::int32_t from = std::uniform_int_distribution<std::int32_t>(2, 35)(rng);
    const std::int32_t to = std::uniform_int_distribution<std::int32_t>(2, 35)(rng);
    SCOPED_TRACE(testing::Message() << "case " << i << " from " << from << " to " << to);
    ASSERT_EQ(Printable(Show(text, true, true, from, to)), Printable(RefEveryRun(text, from, to)));
  }
}

// Texts of separators and runs of every length up to the base's limit, each run starting anywhere
// in a 16-byte block: the whole-text pass reads the text a block at a time, and its runs may end
// inside a block, at its end, in the next block or beyond it, or in the last bytes of the text.
std::string RunsOfEveryLength(std::mt19937& rng, std::int32_t from, std::size_t size) {
  std::size_t maxRun = 0;
  while (BasePower(from, static_cast<std::int32_t>(maxRun)) <= 2147483647.0L) {
    ++maxRun;
  }
  std::string digits;
  std::string separators;
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    (IsBaseDigit(RefUpper(std::string(1, c))[0], from) ? digits : separators) += c;
  }
  std::uniform_int_distribution<std::size_t> digit(0, digits.size() - 1);
  std::uniform_int_distribution<std::size_t> separator(0, separators.size() - 1);
  std::uniform_int_distribution<std::size_t> runLength(1, maxRun);
  std::uniform_int_distribution<std::size_t> gapLength(1, 20);
  std::uniform_int_distribution<int> kind(0, 9);
  std::string text;
  while (text.size() < size) {
    const int k = kind(rng);
    // Now and then the largest digit throughout, so that values wrap past 2^31 and 2^32.
    const std::size_t length = k == 0 ? maxRun : runLength(rng);
    for (std::size_t i = 0; i < length; ++i) {
      text += k == 0 ? digits.back() : k == 1 ? '0' : digits[digit(rng)];
    }
    for (std::size_t i = gapLength(rng); i > 0; --i) {
      text += separators[separator(rng)];
    }
  }
  // A ragged end: the text stops after a run or in a gap, at any length.
  text.resize(size);
  return text;
}

struct BasePair {
  std::int32_t from;
  std::int32_t to;
};

class EveryRunBlocks : public testing::TestWithParam<BasePair> {};

TEST_P(EveryRunBlocks, MatchesReference) {
  const auto [from, to] = GetParam();
  std::mt19937 rng(static_cast<std::uint32_t>(from * 100 + to));
  for (std::size_t size = 1; size < 1200; size += 1 + size / 8) {
    const std::string text = RunsOfEveryLength(rng, from, size);
    SCOPED_TRACE(testing::Message() << testing::PrintToString(text));
    ASSERT_EQ(Printable(Show(text, true, true, from, to)), Printable(RefEveryRun(text, from, to)));
  }
  const std::string text = RunsOfEveryLength(rng, from, 20000);
  ASSERT_EQ(Printable(Show(text, true, true, from, to)), Printable(RefEveryRun(text, from, to)));
  // One run too long, at every offset of a block, fails the whole text.
  for (std::size_t at = 100; at < 132; ++at) {
    std::string broken = text;
    broken.insert(at, 40, '1');
    broken.insert(at, 1, ' ');
    broken.insert(at + 41, 1, ' ');
    EXPECT_FALSE(Show(broken, true, true, from, to).has_value()) << at;
  }
}

std::string PairName(const testing::TestParamInfo<BasePair>& info) {
  return std::to_string(info.param.from) + "_to_" + std::to_string(info.param.to);
}

// The program's bases both ways (each has its own way of reading and writing a run), and bases with
// letters, with the longest runs (base 2: 31 digits, longer than a block) and with none to write.
INSTANTIATE_TEST_SUITE_P(DisplayText, EveryRunBlocks,
                         testing::Values(BasePair{16, 10}, BasePair{10, 16}, BasePair{10, 2},
                                         BasePair{16, 16}, BasePair{10, 10}, BasePair{16, 2}, BasePair{8, 10},
                                         BasePair{2, 16}, BasePair{35, 10}, BasePair{3, 7}, BasePair{16, 35},
                                         BasePair{10, 1}),
                         PairName);

// A long text of short runs (at most six digits, within every base's limit) between separators that
// are digits in no base.
std::string LongTextOfShortRuns(std::mt19937& rng, std::size_t size) {
  static const std::string kRunChars = "0123456789abcdefABCDEFghxyXY";
  static const std::string kSeparators[] = {" ", "  ", "\n", ".", "-", "zZ", "\xC3\xA9", "\xB1", "@:"};
  std::uniform_int_distribution<std::size_t> runLength(1, 6);
  std::uniform_int_distribution<std::size_t> runChar(0, kRunChars.size() - 1);
  std::uniform_int_distribution<std::size_t> separator(0, std::size(kSeparators) - 1);
  std::string text;
  while (text.size() < size) {
    for (std::size_t n = runLength(rng); n > 0; --n) {
      text.push_back(kRunChars[runChar(rng)]);
    }
    text += kSeparators[separator(rng)];
  }
  return text;
}

TEST(DisplayText, HugeTextsConvertPieceByPiece) {
  // A blank is a digit in no base, so a text converts blank-separated piece by piece. Texts of
  // hundreds of KiB check the whole-text pass (runs crossing any internal block boundary included)
  // against the reference applied to each piece.
  std::mt19937 rng(99);
  for (int i = 0; i < 8; ++i) {
    const std::int32_t from = i % 3 == 0 ? 35 : RandomBase(rng);
    const std::int32_t to = i % 3 == 0 ? 2 : RandomBase(rng);
    const std::string text = LongTextOfShortRuns(rng, 100000 + static_cast<std::size_t>(i) * 4099);
    std::string expected;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t blank = std::min(text.find(' ', start), text.size());
      const Shown piece = RefEveryRun(std::string_view(text).substr(start, blank - start), from, to);
      ASSERT_TRUE(piece.has_value());
      expected += *piece;
      if (blank < text.size()) {
        expected += ' ';
      }
      start = blank + 1;
    }
    SCOPED_TRACE(testing::Message() << "case " << i << " from " << from << " to " << to);
    const Shown got = Show(text, true, true, from, to);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), expected.size());
    EXPECT_TRUE(*got == expected);
    // One run too long anywhere, here near the end, fails the whole text.
    if (from >= 2 && from <= 35) {
      EXPECT_FALSE(Show(text + " " + std::string(32, '1') + " 1", true, true, from, to).has_value());
    }
  }
}

TEST(DisplayText, OutputMayGrowBeyondInput) {
  // One base-35 digit becomes six binary digits: the result outgrows the text it came from.
  const std::string text(10000, 'Y');
  std::string spaced;
  for (char c : text) {
    spaced += c;
    spaced += ' ';
  }
  std::string expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    expected += "100010 ";
  }
  EXPECT_EQ(DisplayText(spaced, true, true, 35, 2), expected);
}

}  // namespace
}  // namespace sarvento
