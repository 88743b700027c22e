#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// Amounts as the entry fields show them, in the locale's number format, from exact
// ten-thousandths (the budget file's currency). What the user types is read by MoneyGrammar's
// Locale form.
namespace AmountText {

// At least two decimals, up to four when the amount has them; no group separators, so the
// text reads back with MoneyGrammar's Locale form to the same value. Negative amounts get a leading
// "-".
QString Format(qint64 tenThousandths, const QLocale &locale);

} // namespace AmountText
