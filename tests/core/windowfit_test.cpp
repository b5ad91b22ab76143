#include "core/windowfit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace sarvento {

void PrintTo(const TWindowRect& r, std::ostream* out) {
  *out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

const std::vector<TWindowRect> kOne = {{0, 0, 1024, 768}};
// A wide screen on the left and a smaller one to its right, its top 200 lower.
const std::vector<TWindowRect> kTwo = {{0, 0, 1920, 1080}, {1920, 200, 1024, 768}};

struct FitCase {
  const char* name;
  std::vector<TWindowRect> screens;
  TWindowRect stored;
  TWindowRect expected;
};

void PrintTo(const FitCase& c, std::ostream* out) {
  *out << c.name;
}

class FitOnScreensTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitOnScreensTest, MovesAndClampsOnlyWhatDoesNotFit) {
  // The minimum: 60 x 15 (a line of a small font).
  EXPECT_EQ(FitOnScreens(GetParam().stored, GetParam().screens, 60, 15), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitOnScreensTest,
    testing::Values(
        // On a screen: unchanged, also touching its edges and corners.
        FitCase{"DefaultPlace", kOne, {924, 704, 100, 32}, {924, 704, 100, 32}},
        FitCase{"WholeScreen", kOne, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        FitCase{"OnTheSecondScreen", kTwo, {2800, 900, 100, 32}, {2800, 900, 100, 32}},
        // Off the screen: moved just inside, the size kept.
        FitCase{"FarRightAndBelow", kOne, {3000, 2000, 100, 32}, {924, 736, 100, 32}},
        FitCase{"AboveAndLeft", kOne, {-500, -300, 100, 32}, {0, 0, 100, 32}},
        FitCase{"PartlyOffTheRight", kOne, {1000, 100, 100, 32}, {924, 100, 100, 32}},
        // Larger than the screen: clamped to it, and placed on it.
        FitCase{"CoversTheDesktop", kOne, {-500, -300, 2000, 1500}, {0, 0, 1024, 768}},
        FitCase{"TallerOnly", kOne, {10, 10, 200, 5000}, {10, 0, 200, 768}},
        // Below the minimum: grown to it; where it then spills over, moved back.
        FitCase{"OnePixel", kOne, {500, 400, 1, 1}, {500, 400, 60, 15}},
        FitCase{"OnePixelInTheCorner", kOne, {1023, 767, 1, 1}, {964, 753, 60, 15}},
        FitCase{"NegativeSize", kOne, {500, 400, -10, 0}, {500, 400, 60, 15}},
        // Several screens: the one overlapped most, else the nearest.
        FitCase{"SavedOnAWiderScreen", kTwo, {2950, 300, 200, 50}, {2744, 300, 200, 50}},
        FitCase{"StraddlingMostlyLeft", kTwo, {1800, 100, 200, 50}, {1720, 100, 200, 50}},
        FitCase{"StraddlingMostlyRight", kTwo, {1900, 300, 200, 50}, {1920, 300, 200, 50}},
        FitCase{"InTheGapAboveTheRightScreen", kTwo, {2500, 20, 100, 32}, {2500, 200, 100, 32}},
        FitCase{"BelowTheLeftScreen", kTwo, {100, 1500, 100, 32}, {100, 1048, 100, 32}},
        FitCase{"ClampedToTheNearestScreen", kTwo, {2000, 100, 1500, 1000}, {1920, 200, 1024, 768}},
        // Extreme stored values neither overflow nor leave the screen.
        FitCase{"Extremes", kOne, {kMax, kMin, kMax, kMax}, {0, 0, 1024, 768}},
        FitCase{"ExtremePlace", kOne, {kMin, kMax, 100, 32}, {0, 736, 100, 32}},
        // Without any screen there is nothing to fit to: only the minimum applies.
        FitCase{"NoScreen", {}, {3000, 2000, 1, 1}, {3000, 2000, 60, 15}}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sarvento
