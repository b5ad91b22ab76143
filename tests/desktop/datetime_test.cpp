/*
 * Checks how a date and time is written for a locale: short date, then the time with seconds but
 * no time zone, and the date alone at midnight. A table pins the exact text for a few locales, a
 * sweep over Qt's locales checks the time format on its own for traces of a removed zone, and a
 * last test covers the default locale argument.
 */
#include "desktop/datetime.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <string>

namespace sarvento {
namespace {

struct DateTimeCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique, and gtest takes no blanks or hyphens in it.
  const char* name;
  QLocale locale;
  QDateTime when;
  std::string expected;
};

class DateTimeToStrTest : public ::testing::TestWithParam<DateTimeCase> {};

TEST_P(DateTimeToStrTest, WritesShortDateAndLongTimeWithoutZone) {
  const DateTimeCase& c = GetParam();
  EXPECT_EQ(DateTimeToStr(c.when, c.locale), c.expected);
}

// In UTC so that a time-zone part, if one were left, would show as "UTC".
QDateTime Utc(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  // A fixed zone also keeps the cases independent of the zone of the machine that runs them.
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// The expected texts follow the locale data that comes with Qt, so another Qt version may need
// other texts here. Midnight is judged by hour, minute and second: 00:00:00.500 still shows the
// date alone, 00:00:01 shows the time.
INSTANTIATE_TEST_SUITE_P(
    Locales, DateTimeToStrTest,
    ::testing::Values(DateTimeCase{"German", QLocale(QLocale::German, QLocale::Germany),
                                   Utc(2023, 12, 24, 13, 5, 9), "24.12.23 13:05:09"},
                      DateTimeCase{"AmericanAfternoon", QLocale(QLocale::English, QLocale::UnitedStates),
                                   Utc(2023, 12, 24, 13, 5, 9), "12/24/23 1:05:09 PM"},
                      // The zone in brackets: the brackets go with it.
                      DateTimeCase{"SpanishBracketedZone", QLocale(QLocale::Spanish, QLocale::Spain),
                                   Utc(2023, 12, 24, 13, 5, 9), "24/12/23 13:05:09"},
                      // The zone first: no blank is left in front.
                      DateTimeCase{"ChineseZoneFirst", QLocale(QLocale::Chinese, QLocale::China),
                                   Utc(2023, 12, 24, 13, 5, 9), "2023/12/24 13:05:09"},
                      // Quoted literals stay as they are.
                      DateTimeCase{"CanadianFrenchLiterals", QLocale(QLocale::French, QLocale::Canada),
                                   Utc(2023, 12, 24, 13, 5, 9), "2023-12-24 13 h 05 min 09 s"},
                      DateTimeCase{"MidnightHasNoTime", QLocale(QLocale::German, QLocale::Germany),
                                   Utc(2024, 2, 29, 0, 0, 0), "29.02.24"},
                      DateTimeCase{"MillisecondsAfterMidnightDoNotCount",
                                   QLocale(QLocale::German, QLocale::Germany), Utc(2024, 2, 29, 0, 0, 0, 500),
                                   "29.02.24"},
                      DateTimeCase{"OneSecondAfterMidnight", QLocale(QLocale::German, QLocale::Germany),
                                   Utc(2024, 2, 29, 0, 0, 1), "29.02.24 00:00:01"}),
    [](const ::testing::TestParamInfo<DateTimeCase>& info) { return std::string(info.param.name); });

TEST(TimeFormatWithoutZoneTest, NoLocaleKeepsAZoneOrLooseBlanks) {
  // The three Any values match every locale Qt has data for, so the checks below are rules that
  // hold in each of them rather than exact texts.
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry)) {
    const QString format = TimeFormatWithoutZone(locale);
    SCOPED_TRACE(locale.name().toStdString() + " " + format.toStdString());
    const QString shown = locale.toString(QTime(13, 5, 9), format);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, shown.trimmed());
    // Taking only the field out of a bracketed zone such as "(t)" would leave an empty pair
    // behind.
    EXPECT_FALSE(shown.contains(QStringLiteral("()")));
    // The zone field letter is gone wherever it stood outside quotes.
    const QStringList parts = format.split(QLatin1Char('\''));
    // Splitting at the quotes puts the unquoted text at the even indexes: "h 'h' mm" gives "h ",
    // "h" and " mm". The odd parts are skipped because a literal may rightly contain a "t".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
      EXPECT_FALSE(parts[i].contains(QLatin1Char('t')));
    }
  }
}

TEST(DateTimeToStrSystem, UsesTheSystemLocaleAndShowsSeconds) {
  // The system locale is not known here, so only the seconds are looked for. No other field of
  // this date and time is 9, so a "09" can only be theirs.
  const std::string text = DateTimeToStr(QDateTime(QDate(2023, 12, 24), QTime(13, 5, 9)));
  EXPECT_NE(text.find("09"), std::string::npos) << text;
  EXPECT_EQ(text, DateTimeToStr(QDateTime(QDate(2023, 12, 24), QTime(13, 5, 9)), QLocale::system()));
}

}  // namespace
}  // namespace sarvento
