#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Dates as the user reads and types them in the entry fields: the locale's short date with a
// four-digit year, read back as a whole.
namespace DateText {

// The order of day, month and year in a locale's short date.
enum class Order
{
    DayMonthYear,
    MonthDayYear,
    YearMonthDay
};

Order OrderOf(const QLocale &locale);
// The locale's short date format with the year in four digits ("M/d/yyyy", "dd.MM.yyyy").
QString FourDigitYearFormat(const QLocale &locale);
// A date in that format; empty for an invalid date.
QString Format(const QDate &date, const QLocale &locale);

// The year a two-digit year stands for: the one of the century that puts it nearest to
// `today`, from 50 years before today's year to 49 years after (in 2026: 76..99 are 1976..1999,
// 00..75 are 2000..2075).
int ExpandTwoDigitYear(int twoDigits, const QDate &today);

// Reads a typed date: day, month and year in the locale's order, separated by anything that is
// not a digit or a letter (digits of the locale's own script count as digits). The month may be
// named in the locale's words ("20 Nov 2026"); a weekday name is ignored. The year has four
// digits, or one or two read as ExpandTwoDigitYear does. A year first with four digits is always
// read as year, month, day ("2026-11-20"). Without a year the date is in today's year; a lone
// day is in today's month. An invalid QDate when the text is not a date of the calendar (month
// 13, 31 April, a three-digit year, other words, more than three numbers). Never throws.
QDate Read(const QString &text, const QLocale &locale, const QDate &today);

// True when the text holds a day, a month and a year (numbers or a month name) that make a
// date.
bool IsWholeDate(const QString &text, const QLocale &locale, const QDate &today);

} // namespace DateText
