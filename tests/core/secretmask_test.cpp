/*
 * Checks that SecretMask() is exactly eight U+2022 bullets, 24 bytes of UTF-8, with nothing around
 * them.
 */
#include "core/secretmask.h"

#include <gtest/gtest.h>

#include <string>

namespace sarvento {
namespace {

TEST(SecretMaskTest, IsEightBulletsAndNothingElse) {
  std::string eight;
  for (int i = 0; i < 8; ++i) {
    eight += "\xE2\x80\xA2";
  }
  EXPECT_EQ(SecretMask(), eight);
}

}  // namespace
}  // namespace sarvento
