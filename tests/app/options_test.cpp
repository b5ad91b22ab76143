// The option table: each key once, each place in the start-up's order once, and the list that
// `--list-settings` prints made of it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "settingskeys.h"

namespace sarvento {
namespace {

TEST(OptionsTest, EachKeyAndEachStartupPlaceStandsOnce) {
  std::set<std::string> keys;
  std::set<int> places;
  for (const TOption& option : Options()) {
    EXPECT_TRUE(keys.insert(std::string(option.section) + "/" + option.key).second) << option.key;
    EXPECT_TRUE(places.insert(option.startupOrder).second) << option.key;
    // A mark is read into its entry as a Boolean.
    EXPECT_TRUE(option.entry == nullptr || std::holds_alternative<bool>(option.def)) << option.key;
  }
  // The start-up reads them all, in its own order: one place after another, none left out.
  ASSERT_EQ(StartupOrder().size(), Options().size());
  for (std::size_t i = 0; i < StartupOrder().size(); ++i) {
    EXPECT_EQ(StartupOrder()[i]->startupOrder, static_cast<int>(i));
  }
}

TEST(OptionsTest, ListGivesEveryOptionInTheCloseOrder) {
  std::ostringstream out;
  ListSettings(out);
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), Options().size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TOption& option = Options()[i];
    EXPECT_EQ(lines[i].rfind(std::string(option.section) + "\t" + option.key + "\t", 0), 0u) << lines[i];
  }
  EXPECT_EQ(lines.front(), "Base\tFrom\t16\talways");
  EXPECT_EQ(lines[4], "General\tTop\tscreen\talways");
  EXPECT_EQ(lines[8], "General\tAlwaysOnTop\t1\talways");
  EXPECT_NE(out.str().find("General\tMaxClipboardMiB\t"), std::string::npos);
  EXPECT_NE(out.str().find("Currency\tCurrency1\t\twhen-used\n"), std::string::npos);
}

TEST(OptionsTest, TableSaysWhatTheTestsListOfKeysSays) {
  // The list the other tests take their keys from, in the form `--list-settings` prints it.
  std::string listed;
  for (const ListedSetting& setting : kListedSettings) {
    listed += std::string(setting.section) + "\t" + std::string(setting.key) + "\t" +
              std::string(setting.def) + "\t" + (setting.always ? "always" : "when-used") + "\n";
  }
  std::ostringstream out;
  ListSettings(out);
  EXPECT_EQ(out.str(), listed);
  // And each option of the type listed.
  const char* const typeNames[] = {"text", "number", "mark"};  // in TOptionValue's order
  ASSERT_EQ(Options().size(), std::size(kListedSettings));
  for (std::size_t i = 0; i < Options().size(); ++i) {
    EXPECT_EQ(typeNames[Options()[i].def.index()], kListedSettings[i].type) << Options()[i].key;
  }
}

}  // namespace
}  // namespace sarvento
