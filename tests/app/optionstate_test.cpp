// The close's values of the options that no menu entry holds, taken from the window's state in the
// form the settings file holds them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/optionstore.h"

namespace sarvento::testing {
namespace {

// Looks the option up by its id, so a case names only the id and the state it is read from.
TOptionValue Value(TOptionId id, const TWindowState& state) {
  return StoredValue(OptionNamed(id), state);
}

TEST(OptionStateTest, EachOptionTakesItsOwnPartOfTheState) {
  // The numbers all differ, so an option that took its neighbour's field would fail its case. The
  // two currencies differ in each part, and the negative top has to come through with its sign.
  const TWindowState state{.fontName = "Mono",
                           .fontSize = 12,
                           .top = -5,
                           .left = 40,
                           .height = 70,
                           .width = 300,
                           .from = 2,
                           .to = 16,
                           .maxListItems = 25,
                           .maxClipboardMiB = 64,
                           .currencyFrom = {"1000", "", " kr", true},
                           .currencyTo = {"920.5", "EUR", "", false}};
  struct Case {
    TOptionId id;
    TOptionValue expected;
  };
  // The options ending in 1 come from currencyFrom, those ending in 2 from currencyTo. The flag
  // that closes each currency picks the location: true gives kSymbolAfter, false gives
  // kSymbolBefore.
  const Case cases[] = {
      {TOptionId::kFontName, std::string("Mono")},
      {TOptionId::kFontSize, 12},
      {TOptionId::kTop, -5},
      {TOptionId::kLeft, 40},
      {TOptionId::kHeight, 70},
      {TOptionId::kWidth, 300},
      {TOptionId::kFrom, 2},
      {TOptionId::kTo, 16},
      {TOptionId::kMaxListItems, 25},
      {TOptionId::kMaxClipboardMiB, 64},
      {TOptionId::kAmount1, std::string("1000")},
      {TOptionId::kCurrency1, std::string()},
      // A blank at its edge would be lost on reading: the symbol is written in quotes.
      {TOptionId::kSymbol1, std::string("\" kr\"")},
      {TOptionId::kLocation1, std::string(kSymbolAfter)},
      {TOptionId::kAmount2, std::string("920.5")},
      {TOptionId::kCurrency2, std::string("EUR")},
      {TOptionId::kSymbol2, std::string()},
      {TOptionId::kLocation2, std::string(kSymbolBefore)},
  };
  for (const Case& c : cases) {
    // Variants are equal only when they hold the same alternative, so this checks the stored type
    // along with the value.
    EXPECT_EQ(Value(c.id, state), c.expected) << OptionNamed(c.id).key;
  }
}

TEST(OptionStateTest, EveryOptionHasAValueFromTheStateOrTheMenu) {
  // A default state is enough, as only the type of each value is compared, not its content.
  const TWindowState state;
  for (const TOption& option : Options()) {
    // An option with a menu entry has its mark there and not in the state, so asking the state for
    // it must throw instead of giving a made-up value.
    if (option.entry != nullptr) {
      EXPECT_THROW(StoredValue(option, state), std::logic_error) << option.key;
    } else {
      // Of the type the file stores it as.
      EXPECT_EQ(StoredValue(option, state).index(), option.def.index()) << option.key;
    }
  }
}

TEST(OptionStateTest, StartupKeepsWhatItReadUntilItEnds) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const std::filesystem::path path = directory.path().toStdString();
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // TIniFile is built on it.
  std::ofstream(path / "sarvento.ini") << "[General]\nFontSize=12\nFontName=Mono\n";
  const TIniFile file("sarvento.ini", path);
  TOptionStore store;
  store.BeginStartup(file);
  store.Read(OptionNamed(TOptionId::kFontSize));
  store.Read(OptionNamed(TOptionId::kMaxListItems));           // not in the file: its default
  store.Read(OptionNamed(TOptionId::kTop), std::int32_t{-7});  // a default given by the start-up
  EXPECT_EQ(store.Loaded<std::int32_t>(TOptionId::kFontSize), 12);
  EXPECT_EQ(store.Loaded<std::int32_t>(TOptionId::kMaxListItems), 5);
  EXPECT_EQ(store.Loaded<std::int32_t>(TOptionId::kTop), -7);
  // FontName stands in the file, yet only a Read during the start-up makes it available here.
  EXPECT_THROW(store.Loaded<std::string>(TOptionId::kFontName), std::out_of_range) << "not read yet";
  store.EndStartup();
  // The same option gave 12 before EndStartup.
  EXPECT_THROW(store.Loaded<std::int32_t>(TOptionId::kFontSize), std::out_of_range)
      << "kept past the start-up";
}

}  // namespace
}  // namespace sarvento::testing
