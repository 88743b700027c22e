#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// Amounts as the user types and reads them in the entry fields, in the locale's number format,
// held as exact ten-thousandths (the budget file's currency). Text never goes through a double.
namespace AmountText {

// 999 999 999.9999: every amount up to this is held exactly by a double as well.
constexpr qint64 MaxTenThousandths = 9'999'999'999'999;
constexpr int MaxDecimals = 4;

enum class Result
{
    Ok,
    Unreadable,      // not a number in the locale's format
    Negative,        // a minus sign: the kind of transaction says which way the money goes
    TooManyDecimals, // more than four decimals cannot be stored exactly
    TooLarge         // beyond MaxTenThousandths
};

// Reads digits with the locale's decimal separator and, optionally, its group separator
// between groups of three digits ("1,234.5" in English, "1.234,5" in German). Where the
// decimal separator is a comma and the point is not a group separator, a point is read as the
// decimal separator too. A leading "+" is allowed; an empty text is 0. On anything but Ok,
// `tenThousandths` is left unchanged.
Result Parse(const QString &text, const QLocale &locale, qint64 &tenThousandths);

// At least two decimals, up to four when the amount has them; no group separators, so the
// text reads back with Parse to the same value. Negative amounts get a leading "-".
QString Format(qint64 tenThousandths, const QLocale &locale);

} // namespace AmountText
