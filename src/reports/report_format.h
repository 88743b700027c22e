#pragma once

#include "shell/money.h"

#include <QColor>
#include <QLocale>
#include <QString>

// Number and separator forms shared by the printed reports and the CSV export. Amounts are
// formatted from the stored ten-thousandths, never through a double.
namespace ReportFormat {

enum class Zero
{
    Shown, // "0.00"
    Blank, // ""
    Space  // " " (the CSV form)
};

// Group separators, two decimals (rounded half away from zero), a leading "-" for negatives:
// FormatSum with the locale's groups.
QString Amount(TMoneySum sum, const QLocale &locale, Zero zero = Zero::Shown);
QString Amount(qint64 tenThousandths, const QLocale &locale, Zero zero = Zero::Shown);
// Group separators, no decimals.
QString Count(qint64 count, const QLocale &locale, Zero zero = Zero::Shown);
// ";" where the decimal separator is ",", otherwise ",".
QChar ListSeparator(const QLocale &locale);
// The first separator of the locale's short date format ("/" when it has none).
QString DateSeparator(const QLocale &locale);
// The colour of a category's stored colour text on paper: system colours read as the
// default window (white) or text (black) colour; empty or unreadable text is the window colour.
QColor PaperColor(const QString &colorText);

} // namespace ReportFormat
