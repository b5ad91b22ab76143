// The rate of currency conversion without the main window: the converter it keeps, the entry it sets,
// and its rows read back from their stored texts.
#include <gtest/gtest.h>

#include <QAction>
#include <array>
#include <initializer_list>
#include <string>

#include "app/currencyrate.h"

namespace sarvento::testing {
namespace {

const TCurrencyRow kDollars{"1", "USD", "", false};
const TCurrencyRow kEuros{"0.5", "EUR", "", false};

TEST(CurrencyRateTest, EntryWaitsWithoutARateAndIsOfferedWithOne) {
  TCurrencyRate rate;
  QAction entry;
  entry.setCheckable(true);
  entry.setChecked(true);
  rate.Apply(entry);  // empty rows make no rate
  EXPECT_EQ(rate.Converter(), nullptr);
  EXPECT_FALSE(entry.isEnabled());
  EXPECT_FALSE(entry.isChecked());
  EXPECT_EQ(entry.text(), QStringLiteral("Not configured"));

  rate.From = kDollars;
  rate.To = kEuros;
  rate.Apply(entry);
  ASSERT_NE(rate.Converter(), nullptr);
  EXPECT_TRUE(entry.isEnabled());
  EXPECT_EQ(entry.text().toStdString(), rate.Converter()->Caption());
  EXPECT_EQ(rate.Converter()->Convert("2 USD", false), "1.00 EUR");

  // A rate that no longer makes one drops the converter: nothing converts with the old rate.
  rate.To.amount = "0";
  rate.Apply(entry);
  EXPECT_EQ(rate.Converter(), nullptr);
  EXPECT_FALSE(entry.isEnabled());
}

TEST(CurrencyRateTest, SameRateKeepsItsConverterAndANewRateMakesANewOne) {
  TCurrencyRate rate;
  QAction entry;
  rate.From = kDollars;
  rate.To = kEuros;
  rate.Apply(entry);
  const auto first = rate.Converter();
  rate.Apply(entry);
  EXPECT_EQ(rate.Converter(), first);  // a result made with it may be shown again

  rate.To.amount = "0.25";
  rate.Apply(entry);
  ASSERT_NE(rate.Converter(), nullptr);
  EXPECT_NE(rate.Converter(), first);
  EXPECT_EQ(rate.Converter()->Convert("2 USD", false), "0.50 EUR");
}

TEST(CurrencyRateTest, AmpersandInASymbolIsShownNotTakenAsAShortcut) {
  TCurrencyRate rate;
  QAction entry;
  rate.From = {"1", "", "A&B", false};
  rate.To = kEuros;
  rate.Apply(entry);
  ASSERT_NE(rate.Converter(), nullptr);
  EXPECT_TRUE(entry.text().contains(QStringLiteral("A&&B"))) << entry.text().toStdString();
}

TEST(CurrencyRateTest, RowsReadFromTheirKeysInOrderWithTheLocationInAnyCase) {
  struct Case {
    const char* location;
    bool after;
  };
  for (const Case& c : {Case{"After", true}, Case{"after", true}, Case{"AFTER", true}, Case{"Before", false},
                        Case{"Afterwards", false}, Case{"", false}}) {
    const std::array<std::string, 8> texts{"1000", "", "kr", c.location, "920.5", "EUR", "", "Before"};
    TCurrencyRate rate;
    rate.LoadRows([&texts](int n) { return texts.at(static_cast<std::size_t>(n)); });
    EXPECT_EQ(rate.From, (TCurrencyRow{"1000", "", "kr", c.after})) << c.location;
    EXPECT_EQ(rate.To, (TCurrencyRow{"920.5", "EUR", "", false})) << c.location;
  }
}

TEST(CurrencyRateTest, OneConversionAtATime) {
  const struct {
    bool marked;
    bool otherBefore;
    bool otherAfter;
  } cases[] = {
      {true, true, false},
      {true, false, false},
      {false, true, true},
      {false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "marked " << c.marked << ", other " << c.otherBefore);
    QAction marked;
    QAction other;
    for (QAction* entry : {&marked, &other}) {
      entry->setCheckable(true);
    }
    marked.setChecked(c.marked);
    other.setChecked(c.otherBefore);
    OneConversionAtATime(marked, other);
    EXPECT_EQ(marked.isChecked(), c.marked);
    EXPECT_EQ(other.isChecked(), c.otherAfter);
  }
}

}  // namespace
}  // namespace sarvento::testing
