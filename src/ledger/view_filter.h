#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Text rules shared by the search boxes and the category name test.
namespace ViewFilter {

// Removes leading and trailing characters up to and including the space (control characters
// too).
QString TrimSpaces(const QString &text);
// Only the letters A..Z / a..z change; other letters ("É") stay as they are.
QString LowerAscii(const QString &text);
QString UpperAscii(const QString &text);
// A filter as stored: trimmed and ASCII lower-cased.
QString Normalize(const QString &text);

// The number as "0.##": at most two decimals, no trailing zeros, no group separators, the
// locale's decimal separator.
QString FormatNumber(double value, const QLocale &locale = QLocale());
// The filter read as a number in the locale's format, or nothing.
std::optional<double> FilterNumber(const QString &filter, const QLocale &locale = QLocale());
// True when the amount, formatted as "0.##", begins with the number formatted the same way.
bool AmountStartsWith(double amount, double number, const QLocale &locale = QLocale());

// The transaction rows' test: an empty filter accepts; then "name_@_notes_@_" (ASCII
// lower-cased) containing the filter; then, for a filter that reads as a number, an amount
// (inflow first, then outflow) that begins with it.
bool TestFilter(const QString &filter, const QString &categoryName, double outflow, double inflow,
                const QString &notes, const QLocale &locale = QLocale());

// The category totals rows' test: the name (ASCII lower-cased) containing the filter, or, for
// a filter that reads as a number, a month inflow or outflow that begins with it. A null
// amount is given as nothing.
bool TestCategoryFilter(const QString &filter, const QString &categoryName,
                        std::optional<double> inflow, std::optional<double> outflow,
                        const QLocale &locale = QLocale());

} // namespace ViewFilter
