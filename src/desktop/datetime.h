// Dates and times written as the user's locale writes them.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <string>

namespace sarvento {

// The date in the locale's short date format, a blank, and the time with seconds in the locale's long
// time format without its time-zone part; the blank and the time are left out when the time is
// exactly 00:00:00 (to the second). UTF-8.
std::string DateTimeToStr(const QDateTime& when, const QLocale& locale);
// The same with the system locale.
std::string DateTimeToStr(const QDateTime& when);

// The locale's long time format with its time-zone fields ("t" and its longer forms) taken out, and
// the blanks and brackets that only surrounded them tidied away.
QString TimeFormatWithoutZone(const QLocale& locale);

}  // namespace sarvento
