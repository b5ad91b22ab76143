// The running sums of a long line's segment advances: where each segment starts and which one is drawn
// at an x, while advances are replaced one by one as segments are laid out, against plain sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "widgets/linewidths.h"

namespace sarvento {
namespace {

// Where each segment starts by plain sums (in 1/64 pixels), and the segment drawn at x.
std::int64_t PlainX(const std::vector<std::int64_t>& advances, std::size_t k) {
  return std::accumulate(advances.begin(), advances.begin() + static_cast<std::ptrdiff_t>(k),
                         std::int64_t{0});
}
std::size_t PlainAt(const std::vector<std::int64_t>& advances, double x) {
  std::size_t k = 0;
  while (k + 1 < advances.size() && static_cast<double>(PlainX(advances, k + 1)) / 64.0 <= x) {
    ++k;
  }
  return k;
}

void ExpectSame(const TSegmentWidths& widths, const std::vector<std::int64_t>& advances) {
  for (std::size_t k = 0; k <= advances.size(); ++k) {
    ASSERT_DOUBLE_EQ(widths.X(k), static_cast<double>(PlainX(advances, k)) / 64.0) << "segment " << k;
  }
  const double end = widths.X(advances.size());
  for (double x = -3; x < end + 3; x += end / 97 + 0.25) {
    ASSERT_EQ(widths.At(x), PlainAt(advances, x)) << "x " << x;
  }
  // Exactly at a start: that segment (unless it is empty).
  for (std::size_t k = 0; k < advances.size(); ++k) {
    ASSERT_EQ(widths.At(widths.X(k)), PlainAt(advances, widths.X(k)));
  }
}

TEST(SegmentWidths, StartsAndFindsAsPlainSumsWhileAdvancesChange) {
  struct Case {
    const char* name;
    std::size_t segments;
  };
  const Case cases[] = {{"One", 1}, {"Two", 2}, {"PowerOfTwo", 16}, {"Odd", 37}, {"Many", 1000}};
  std::mt19937 random(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int64_t> advances(c.segments);
    for (std::int64_t& a : advances) {
      a = static_cast<std::int64_t>(random() % 50000);
    }
    advances[c.segments / 2] = 0;  // a segment of nothing but marks
    TSegmentWidths widths(advances);
    ExpectSame(widths, advances);
    // Laid out one by one, each segment's estimate replaced by its advance, wider or narrower.
    for (int round = 0; round < 20; ++round) {
      const std::size_t k = random() % c.segments;
      advances[k] = static_cast<std::int64_t>(random() % 50000);
      const bool last = k + 1 == c.segments;
      widths.Set(k, static_cast<double>(advances[k]) / 64.0, last ? 1.5 : 0.0);
      ExpectSame(widths, advances);
      if (last) {
        EXPECT_DOUBLE_EQ(widths.Width(), static_cast<double>(PlainX(advances, c.segments)) / 64.0 + 1.5);
      }
    }
  }
}

TEST(SegmentWidths, SetSaysWhetherTheLineChanged) {
  TSegmentWidths widths({64, 128, 192});
  EXPECT_FALSE(widths.Set(0, 1.0, 0.0));
  EXPECT_TRUE(widths.Set(0, 1.5, 0.0));
  EXPECT_FALSE(widths.Set(1, 2.0, 3.0));  // only the last segment's overhang reaches past the line
  EXPECT_TRUE(widths.Set(2, 3.0, 0.5));
  EXPECT_FALSE(widths.Set(2, 3.0, 0.5));
  EXPECT_DOUBLE_EQ(widths.Width(), 1.5 + 2.0 + 3.0 + 0.5);
}

TEST(LineWidths, TheWidestLineFollowsCorrections) {
  TLineWidths widths{TLayoutStyle{}};
  widths.AddLine(0, 100.0);
  widths.AddLine(1, std::vector<std::int64_t>{64 * 80, 64 * 80});
  widths.AddLine(2, 120.0);
  EXPECT_DOUBLE_EQ(widths.Width(), 160.0);
  ASSERT_NE(widths.Segments(1), nullptr);
  EXPECT_EQ(widths.Segments(0), nullptr);
  widths.Segments(1)->Set(1, 10.0, 0.0);
  widths.LineChanged();
  EXPECT_DOUBLE_EQ(widths.Width(), 120.0);
  widths.Widen(130.0);
  EXPECT_DOUBLE_EQ(widths.Width(), 130.0);
}

// An estimate no longer wanted (its caption replaced while the worker makes it) stops early: a long
// line after 3 MiB of short ones is not reached.
TEST(LineWidths, AnEstimateStopsWhenAskedTo) {
  std::string text;
  while (text.size() < (std::size_t{3} << 20)) {
    text += "\xE4\xB8\xAD\xE6\x96\x87 line\n";
  }
  const auto lines = static_cast<qint64>(std::count(text.begin(), text.end(), '\n'));
  text += std::string(10000, 'x');
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "whole");
    const std::atomic<bool> flag(stop);
    TLineWidths widths = TLineWidths::Estimate(text, TLayoutStyle{}, 2048, TSegmentCut::kCluster, &flag);
    EXPECT_EQ(widths.Segments(lines) != nullptr, !stop);
  }
}

// What is estimated: text in any script, with tabs, a few NULs or a stray 8-bit byte; not bytes that
// only read as text, whose estimate would load a fallback font for nearly every script.
constexpr std::size_t kSize = std::size_t{3} << 20;
// A line with a NUL and another control character in it (the literal holds the NUL, a string of it would
// end there).
constexpr char kControlsLine[] = "NUL[\0] SOH[\x01] end of the line\r\n";

TEST(LineWidths, OnlyWhatReadsAsTextIsEstimated) {
  const auto repeated = [](const std::string& unit, std::size_t size = kSize) {
    std::string text;
    while (text.size() < size) {
      text += unit;
    }
    return text;
  };
  std::mt19937 rng(5);
  std::string random(kSize, '\0');
  std::generate(random.begin(), random.end(), [&rng] { return static_cast<char>(rng()); });
  std::string utf16;  // "text " in UTF-16LE
  for (const char c : repeated("a line of text in UTF-16\r\n", kSize / 2)) {
    utf16 += c;
    utf16 += '\0';
  }
  // Random bytes in a text: a binary file's bytes are not measured as text however they start.
  std::string binaryAfterText = repeated("\xE4\xB8\xAD\xE6\x96\x87 line\n", kSize / 8) + random;
  const struct {
    const char* name;
    std::string text;
    bool readsAsText;
  } cases[] = {
      {"mixed scripts, tabs, emoji",
       repeated("\xE4\xB8\xAD\xE6\x96\x87\t\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
                "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD "
                "e\xCC\x81 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 ABC|\n"),
       true},
      {"a NUL and a control character in each line",
       repeated(std::string(kControlsLine, sizeof kControlsLine - 1)), true},
      {"Latin-1 French", repeated("Le caf\xE9 de l'\xE9l\xE8ve est pr\xEAt \xE0 midi. "), true},
      {"one long line of CJK", repeated("\xE4\xB8\xAD"), true},
      {"random bytes", random, false},
      {"UTF-16 read as UTF-8", utf16, false},
      {"random bytes after text", binaryAfterText, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TLineWidths::ReadsAsText(c.text), c.readsAsText);
  }
}

}  // namespace
}  // namespace sarvento
