// The bases dialog's radio indexes and the bases they stand for.
#include <gtest/gtest.h>

#include <utility>

#include "app/baseselection.h"

namespace sarvento::testing {
namespace {

TEST(BaseSelectionTest, RadioIndexAndBaseMapBothWays) {
  const std::pair<int, int> pairs[] = {{2, 0}, {8, 1}, {10, 2}, {16, 3}};
  for (const auto& [base, index] : pairs) {
    EXPECT_EQ(GetRadioFromBase(base), index);
    EXPECT_EQ(GetBaseFromRadio(index), base);
  }
  for (int base : {0, 7, 36, -16}) {
    EXPECT_EQ(GetRadioFromBase(base), 0) << base;
  }
  for (int index : {-1, 4, 100}) {
    EXPECT_EQ(GetBaseFromRadio(index), 0) << index;
  }
}

}  // namespace
}  // namespace sarvento::testing
