#include "core/ininame.h"

#include <gtest/gtest.h>

#include <string>

namespace sarvento {
namespace {

struct NameCase {
  const char* path;
  const char* expected;
};

class IniFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(IniFileNameTest, GivesBareNameWithIniExtension) {
  EXPECT_EQ(IniFileName(GetParam().path), GetParam().expected) << "path: " << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Names, IniFileNameTest,
    testing::Values(
        // The extension goes; only the part before the first "." stays; the case is kept.
        NameCase{"tool.exe", "tool.ini"}, NameCase{"tool.old.exe", "tool.ini"},
        NameCase{"TOOL.EXE", "TOOL.ini"}, NameCase{"tool", "tool.ini"},
        // A name that begins with "." is kept whole.
        NameCase{".tool.exe", ".tool.exe.ini"}, NameCase{".tool", ".tool.ini"},
        // The directory goes, whichever separator ends it, and a "." in it does not count.
        NameCase{"/usr/bin/sarvento", "sarvento.ini"}, NameCase{"/opt/sarvento.d/sarvento", "sarvento.ini"},
        NameCase{"/home/u/.local/bin/.tool.exe", ".tool.exe.ini"},
        NameCase{"C:\\Program Files\\Tool\\tool.exe", "tool.ini"}, NameCase{"C:tool.exe", "tool.ini"},
        NameCase{"dir\\sub/x.y", "x.ini"},
        // The smallest names: a single character before the ".", a lone ".", nothing at all.
        NameCase{"a.b", "a.ini"}, NameCase{"/bin/.", "..ini"}, NameCase{"", ".ini"},
        NameCase{"/usr/bin/", ".ini"}));

}  // namespace
}  // namespace sarvento
