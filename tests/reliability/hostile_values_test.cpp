// Hand-edited settings files, read through the very calls the program's load makes: whatever a key
// holds (nothing, words, huge numbers, 10,000-character lines, binary bytes, duplicates), each read
// gives the value the value-type rules give or the key's default, and a save over such a file changes
// nothing but the values it writes.
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/inifile.h"
#include "reliability_fixture.h"
#include "settings_generation.h"

namespace sarvento::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The reads of the program's load, in its order, with their defaults. Top and Left depend on the
// screen in the program; any number stands for them here.
struct LoadRead {
  const char* section;
  const char* key;
  std::variant<std::string, std::int32_t, bool> def;
};

const std::vector<LoadRead> kLoad = {
    {"General", "FontName", "!!!"s},
    {"General", "FontName", "Courier New"s},
    {"General", "FontSize", 8},
    {"General", "Height", 32},
    {"General", "Width", 100},
    {"General", "Top", 1016},
    {"General", "Left", 1820},
    {"Base", "From", 16},
    {"Base", "To", 10},
    {"General", "StretchtoFit", true},
    {"General", "ViewasText", false},
    {"General", "ViewasBitmapGraphic", false},
    {"General", "ViewasVectorGraphic", false},
    {"General", "AutoselectViewType", true},
    {"General", "ConvertEntireSelection", true},
    {"General", "AlwaysOnTop", true},
    {"General", "NoTitleBar", true},
    {"General", "BaseConversion", false},
    {"General", "UpdateWhenClipboardChanges", true},
    {"General", "IncludeDateTime", true},
    {"General", "ScrollingClipboardHistory", false},
    {"General", "ScrollingClipboardHistoryasText", true},
    {"General", "ShowFullListIteminToolTip", true},
    {"General", "ForceSelectedListItemOntoClipboard", true},
    {"General", "MaxListItems", 5},
    {"General", "StoreGraphicsinListItems", true},
};

// What one read gives for the value `text` as the file holds it: the string read gives `asString`;
// an integer read gives `asInteger`, or its default when there is none; a Boolean read is on when
// that integer is not 0, and its default when there is none.
struct ValueForm {
  const char* name;
  std::string text;
  std::string asString;
  std::optional<std::int32_t> asInteger;
};

void PrintTo(const ValueForm& f, std::ostream* os) {
  *os << f.name;
}

std::string Expected(const LoadRead& read, const ValueForm& form) {
  if (std::holds_alternative<std::string>(read.def)) {
    return form.asString;
  }
  if (const auto* def = std::get_if<std::int32_t>(&read.def)) {
    return std::to_string(form.asInteger.value_or(*def));
  }
  return form.asInteger ? (*form.asInteger != 0 ? "on" : "off") : (std::get<bool>(read.def) ? "on" : "off");
}

std::string Read(const TIniFile& ini, const LoadRead& read) {
  if (const auto* def = std::get_if<std::string>(&read.def)) {
    return ini.ReadString(read.section, read.key, *def);
  }
  if (const auto* def = std::get_if<std::int32_t>(&read.def)) {
    return std::to_string(ini.ReadInteger(read.section, read.key, *def));
  }
  return ini.ReadBool(read.section, read.key, std::get<bool>(read.def)) ? "on" : "off";
}

// Every key of the program holding the same value, in the sections the program uses.
std::string FileWithEveryKey(const std::string& value) {
  std::string base = "[Base]\n", general = "[General]\n";
  for (const SettingsKey& k : kSaveOrder) {
    (k.section == "Base" ? base : general) += std::string(k.key) + "=" + value + "\n";
  }
  return base + "\n" + general;
}

class HostileValueTest : public TempDirTest, public testing::WithParamInterface<ValueForm> {};

TEST_P(HostileValueTest, EveryKeyReadsTheRuleOrItsDefault) {
  const ValueForm& form = GetParam();
  Put(dir_ / kSettingsFileName, FileWithEveryKey(form.text));
  const TIniFile ini(std::string(kSettingsFileName), dir_);
  for (const LoadRead& read : kLoad) {
    EXPECT_EQ(Read(ini, read), Expected(read, form)) << read.section << "/" << read.key;
  }
}

const std::string k10000Digits(10000, '7');
const std::string k10000Letters(10000, 'W');
const std::string kBinary = "\x01\x7f\x80\xfe\xff\0\x1b[31m\x08\x0c\t\x01"s;

INSTANTIATE_TEST_SUITE_P(
    Forms, HostileValueTest,
    testing::Values(
        ValueForm{"Empty", "", "", std::nullopt}, ValueForm{"OnlyBlanks", " \t  ", "", std::nullopt},
        ValueForm{"Word", "yes", "yes", std::nullopt}, ValueForm{"WordFalse", "false", "false", std::nullopt},
        ValueForm{"Words", "Courier New Bold", "Courier New Bold", std::nullopt},
        ValueForm{"Markup", "<b>12</b>", "<b>12</b>", std::nullopt}, ValueForm{"Zero", "0", "0", 0},
        ValueForm{"QuotedNegative", "\"-7\"", "-7", -7},
        ValueForm{"ZeroPaddedHuge", "+00000000000000000000000000000000042",
                  "+00000000000000000000000000000000042", 42},
        ValueForm{"Int32Min", "-2147483648", "-2147483648", INT32_MIN},
        ValueForm{"HexAllOnes", "0xFFFFFFFF", "0xFFFFFFFF", -1},
        ValueForm{"JustPastInt32", "2147483648", "2147483648", std::nullopt},
        ValueForm{"HugeNumber", "340282366920938463463374607431768211456",
                  "340282366920938463463374607431768211456", std::nullopt},
        ValueForm{"HugeHex", "$10000000000000000", "$10000000000000000", std::nullopt},
        ValueForm{"NumberWithExponent", "1e99999", "1e99999", std::nullopt},
        ValueForm{"TenThousandDigits", k10000Digits, k10000Digits.substr(0, 1023), std::nullopt},
        ValueForm{"TenThousandLetters", k10000Letters, k10000Letters.substr(0, 1023), std::nullopt},
        ValueForm{"TenThousandQuoted", "'" + k10000Letters + "'", k10000Letters.substr(0, 1023),
                  std::nullopt},
        ValueForm{"BinaryWithNul", kBinary, kBinary, std::nullopt},
        ValueForm{"NulThenDigit",
                  "\0"s
                  "1",
                  "\0"s
                  "1",
                  std::nullopt},
        ValueForm{"DigitThenNul", "1\0"s, "1\0"s, std::nullopt},
        ValueForm{"InvalidUtf8", "\xc3\x28\xed\xa0\x80\xff", "\xc3\x28\xed\xa0\x80\xff", std::nullopt},
        ValueForm{"FullwidthDigits", "\xef\xbc\x91\xef\xbc\x92", "\xef\xbc\x91\xef\xbc\x92", std::nullopt}),
    [](const testing::TestParamInfo<ValueForm>& info) { return std::string(info.param.name); });

using HostileFileTest = TempDirTest;

// Of two equal sections the first counts, and of two equal keys in it the first: a value in a later
// section or a later line never shows, and a key only a later section holds reads as missing.
TEST_F(HostileFileTest, DuplicateSectionsAndKeysFirstCounts) {
  std::string file = "[Base]\nFrom=2\nFROM=3\n[General]\n";
  for (std::size_t i = 2; i < kSaveOrder.size(); ++i) {
    file += std::string(kSaveOrder[i].key) + "=1\n" + std::string(kSaveOrder[i].key) + "=0\n";
  }
  file += "[base]\nFrom=4\nTo=5\n[GENERAL]\nFontName=Second\nFontSize=99\n[General]\nFontSize=98\n";
  // The first line of each General key holds 1, except FontName, which holds text.
  file.replace(file.find("FontName=1"), 10, "FontName=First");
  Put(dir_ / kSettingsFileName, file);
  const TIniFile ini(std::string(kSettingsFileName), dir_);
  for (const LoadRead& read : kLoad) {
    std::string expected;
    if (std::string_view(read.key) == "FontName") {
      expected = "First";
    } else if (std::string_view(read.key) == "From") {
      expected = "2";
    } else if (std::string_view(read.key) == "To") {
      expected = "10";  // only the second [base] holds it: the default
    } else if (std::holds_alternative<bool>(read.def)) {
      expected = "on";
    } else {
      expected = "1";
    }
    EXPECT_EQ(Read(ini, read), expected) << read.section << "/" << read.key;
  }
}

// A megabyte of random bytes (fixed seed) around the program's sections: every key still reads.
TEST_F(HostileFileTest, SectionsAmidRandomBytesStillRead) {
  std::mt19937 rng(6);
  std::string junk(1 << 20, '\0');
  for (char& c : junk) {
    c = static_cast<char>(rng());
  }
  std::string file = junk.substr(0, junk.size() / 2) + "\n";
  for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
    if (i == 0 || kSaveOrder[i].section != kSaveOrder[i - 1].section) {
      file += "[" + std::string(kSaveOrder[i].section) + "]\n";
    }
    file += std::string(kSaveOrder[i].key) + "=" + ValueText(i, 3) + "\n";
  }
  file += junk.substr(junk.size() / 2);
  Put(dir_ / kSettingsFileName, file);
  const TIniFile ini(std::string(kSettingsFileName), dir_);
  for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
    EXPECT_EQ(ini.ReadString(kSaveOrder[i].section, kSaveOrder[i].key, "?"), ValueText(i, 3))
        << kSaveOrder[i].key;
  }
}

// The whole save over a hand-edited file full of hostile lines: afterwards the file is the old one
// with exactly the saved values in place of the first line of each key, byte for byte, and every
// key reads back what was saved.
TEST_F(HostileFileTest, SaveOverHostileFileChangesOnlyItsValues) {
  // Each \x02 is the value slot of the next key of the save, in order.
  const std::string layout =
      "\xEF\xBB\xBF; hand-edited\r\n"
      "junk line without equals " +
      std::string(10000, 'j') +
      "\r\n"
      "[Base]\r\n"
      "  from  =  \x02\r\n"
      "From=ignored duplicate\r\n"
      "\x01\x7f\xff=binary key\0\r\n"s
      "TO=\x02\r\n"
      "[General]\r\n"
      "FontName = \x02\r\n"
      "FontSize=\x02\r\n"
      "Top=\x02\r\n"
      "; Left=commented\r\n"
      "Left=\x02\r\n"
      "Height=\x02\r\n"
      "Width=\x02\r\n"
      "unknown=" +
      std::string(10000, 'u') +
      "\r\n"
      "AlwaysOnTop=\x02\r\nConvertEntireSelection=\x02\r\nNoTitleBar=\x02\r\nBaseConversion=\x02\r\n"
      "UpdateWhenClipboardChanges=\x02\r\nStretchtoFit=\x02\r\nViewasText=\x02\r\nViewasBitmapGraphic="
      "\x02\r\n"
      "ViewasVectorGraphic=\x02\r\nAutoselectViewType=\x02\r\nIncludeDateTime=\x02\r\n"
      "ScrollingClipboardHistory=\x02\r\nScrollingClipboardHistoryasText=\x02\r\n"
      "ShowFullListIteminToolTip=\x02\r\nForceSelectedListItemOntoClipboard=\x02\r\nMaxListItems=\x02\r\n"
      "StoreGraphicsinListItems=\x02\r\n"
      "[General]\r\nFontSize=duplicate section\r\n"
      "[Other]\r\nkey=\0\xfe\r\n"s;
  // The hand-edited values the save replaces: each hostile in its own way.
  const std::vector<std::string> oldValues = {
      "",    "'quoted'", k10000Letters, "0x",   kBinary,    "99999999999", "yes", "-",   "\"",
      "1e3", "true",     "2",           "$",    "<i>x</i>", "0",           "1",   "off", "-1",
      "z",   "\0\0"s,    "TOO MANY",    "x  y", "[x]",      "=",           "\xff"};
  ASSERT_EQ(oldValues.size(), kSaveOrder.size());
  auto fill = [&](auto valueOf) {
    std::string text;
    std::size_t slot = 0;
    for (char c : layout) {
      if (c == '\x02') {
        text += valueOf(slot++);
      } else {
        text += c;
      }
    }
    EXPECT_EQ(slot, kSaveOrder.size());
    return text;
  };
  Put(dir_ / kSettingsFileName, fill([&](std::size_t i) { return oldValues[i]; }));

  for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
    WriteKey(dir_, i, 41);
  }

  EXPECT_EQ(Get(dir_ / kSettingsFileName), fill([](std::size_t i) { return ValueText(i, 41); }));
  const TIniFile ini(std::string(kSettingsFileName), dir_);
  for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
    EXPECT_EQ(ini.ReadString(kSaveOrder[i].section, kSaveOrder[i].key, "?"), ValueText(i, 41))
        << kSaveOrder[i].key;
  }
}

}  // namespace
}  // namespace sarvento::reliability
