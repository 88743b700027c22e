/*
 * Text helpers for the search boxes: trimming, ASCII-only case changes, and matching a filter
 * against category names, notes and amounts. A filter matches text by plain substring search, or,
 * if it reads as a number in the locale's format, matches an amount whose two-decimal text starts
 * with the number's text. TestFilter and TestCategoryFilter compare the filter exactly as given,
 * so callers pass it through Normalize first.
 */
#include "ledger/view_filter.h"

namespace ViewFilter {

QString TrimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every code unit at or below the space counts as blank, including tabs and newlines.
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

QString LowerAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return result;
}

QString UpperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return result;
}

QString Normalize(const QString &text)
{
    return LowerAscii(TrimSpaces(text));
}

QString FormatNumber(double value, const QLocale &locale)
{
    // Rounds to two decimals, then removes trailing zeros and a bare point. For example, 12.50
    // becomes "12.50" and then "12.5", and 3.00 becomes "3." and then "3".
    QString text = QString::number(value, 'f', 2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value such as -0.001 rounds to "-0.00" and ends as "-0", which is shown as
    // "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

std::optional<double> FilterNumber(const QString &filter, const QLocale &locale)
{
    bool ok = false;
    // Empty text or text not in the locale's format fails, and the caller then treats the filter
    // as text only.
    const double value = locale.toDouble(filter, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool AmountStartsWith(double amount, double number, const QLocale &locale)
{
    // Both sides are formatted the same way, so a filter of 12 matches an amount of 125.4 ("125.4"
    // starts with "12").
    return FormatNumber(amount, locale).startsWith(FormatNumber(number, locale));
}

bool TestFilter(const QString &filter, const QString &categoryName, double outflow, double inflow,
                const QString &notes, const QLocale &locale)
{
    if (filter.isEmpty())
        return true;
    const QString separator = QStringLiteral("_@_");
    // Only the text side is lower-cased, so a filter with capital ASCII letters cannot match here.
    const QString text = LowerAscii(categoryName + separator + notes) + separator;
    if (text.contains(filter))
        return true;
    const auto number = FilterNumber(filter, locale);
    if (!number)
        return false;
    return AmountStartsWith(inflow, *number, locale) || AmountStartsWith(outflow, *number, locale);
}

bool TestCategoryFilter(const QString &filter, const QString &categoryName,
                        std::optional<double> inflow, std::optional<double> outflow,
                        const QLocale &locale)
{
    if (filter.isEmpty())
        return true;
    if (LowerAscii(categoryName).contains(filter))
        return true;
    const auto number = FilterNumber(filter, locale);
    if (!number)
        return false;
    // A missing amount is skipped, so only the amounts that are given can match.
    if (inflow && AmountStartsWith(*inflow, *number, locale))
        return true;
    return outflow && AmountStartsWith(*outflow, *number, locale);
}

} // namespace ViewFilter
