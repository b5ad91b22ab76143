#include "core/secretmask.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sarvento {
namespace {

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

std::string Bullets(std::size_t count) {
  return Repeat("\xE2\x80\xA2", count);
}

struct MaskCase {
  const char* name;
  std::string text;
  std::size_t bullets;
};

class SecretMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(SecretMaskTest, OneBulletPerCharacterUpToTheCap) {
  EXPECT_EQ(SecretMask(GetParam().text), Bullets(GetParam().bullets));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SecretMaskTest,
    testing::Values(MaskCase{"Empty", "", 0}, MaskCase{"Ascii", "hunter2", 7},
                    // Characters, not bytes: two-, three- and four-byte code points count once each.
                    MaskCase{"MultiByte", "p\xC3\xA4\xE2\x82\xAC\xF0\x9F\x94\x91", 4},
                    // Invalid UTF-8: stray continuation bytes add nothing, other bytes count.
                    MaskCase{"StrayContinuation",
                             "\x80\x80"
                             "ab\xBF",
                             2},
                    MaskCase{"HighBytes", "\xFF\xFE", 2},
                    MaskCase{"AtTheCap", std::string(kSecretMaskLength, 'x'), kSecretMaskLength},
                    MaskCase{"Longer", std::string(1 << 20, 'x'), kSecretMaskLength},
                    MaskCase{"LongerMultiByte", Repeat("\xC3\xA4", 100), kSecretMaskLength}),
    [](const testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sarvento
