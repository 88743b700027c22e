/*
 * Converts between ten-thousandths and text in a given locale. Parse reads typed text in steps
 * (sign, separators, whole and fraction digits, then the caps) and reports through Result why a
 * text fails. Format writes a value with the locale's decimal point and digits and no group
 * separators.
 */
#include "shell/amount_text.h"

#include <QStringList>

namespace {

// The spaces locales use as group separators: space, no-break space, narrow no-break space and
// thin space.
bool isSpaceLike(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// Locale digits (Arabic-Indic and the like) become ASCII digits; false for any other character.
bool asciiDigit(QChar c, const QLocale &locale, char &digit)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        digit = char(c.unicode());
        return true;
    }
    // Only a locale whose zero digit is one UTF-16 unit has its own digits; with Arabic-Indic
    // digits, U+0663 becomes '3'.
    const QString zero = locale.zeroDigit();
    if (zero.size() == 1 && c.unicode() >= zero.at(0).unicode() &&
        c.unicode() <= zero.at(0).unicode() + 9) {
        digit = char('0' + (c.unicode() - zero.at(0).unicode()));
        return true;
    }
    return false;
}

bool digitsOnly(QStringView text, const QLocale &locale, QByteArray &out)
{
    for (QChar c : text) {
        char d = 0;
        if (!asciiDigit(c, locale, d))
            return false;
        out += d;
    }
    return true;
}

} // namespace

namespace AmountText {

Result Parse(const QString &input, const QLocale &locale, qint64 &tenThousandths)
{
    QString text = input.trimmed();
    if (text.isEmpty()) {
        tenThousandths = 0;
        return Result::Ok;
    }
    // A minus may be ASCII, the Unicode minus sign or the locale's own. It leads to Negative
    // unless the amount is zero, so "-0" reads as 0.
    bool negative = false;
    const QString minus = locale.negativeSign();
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QChar(0x2212)) ||
        (!minus.isEmpty() && text.startsWith(minus))) {
        negative = true;
        text = text.mid(text.startsWith(minus) && !minus.isEmpty() ? minus.size() : 1).trimmed();
    } else if (text.startsWith(QLatin1Char('+'))) {
        text = text.mid(1).trimmed();
    }

    const QString decimal = locale.decimalPoint();
    QString group = locale.groupSeparator();
    if (locale.numberOptions() & QLocale::OmitGroupSeparator)
        group.clear();
    const bool groupIsSpace = group.size() == 1 && isSpaceLike(group.at(0));
    // With a space-like group separator, any of those spaces stands for it, so "1 234" typed with
    // a plain space matches a no-break-space separator.
    if (groupIsSpace) {
        for (QChar &c : text)
            if (isSpaceLike(c))
                c = group.at(0);
    }
    // A point typed on a keypad where the locale writes a decimal comma.
    QStringList decimals{decimal};
    if (decimal != QLatin1String(".") && group != QLatin1String("."))
        decimals << QStringLiteral(".");

    qsizetype split = -1;
    qsizetype splitSize = 0;
    // Each decimal mark may appear once, and only one kind may appear: with the marks "," and ".",
    // both "1,5.3" and "1.2.3" are Unreadable.
    for (const QString &d : decimals) {
        const qsizetype at = text.indexOf(d);
        if (at < 0)
            continue;
        if (split >= 0 || text.indexOf(d, at + d.size()) >= 0)
            return Result::Unreadable;
        split = at;
        splitSize = d.size();
    }
    const QStringView whole = split < 0 ? QStringView(text) : QStringView(text).left(split);
    const QStringView fraction =
        split < 0 ? QStringView() : QStringView(text).mid(split + splitSize);
    // A bare "." or a lone sign leaves nothing to read.
    if (whole.isEmpty() && fraction.isEmpty())
        return Result::Unreadable;

    QByteArray intDigits;
    if (!group.isEmpty() && whole.contains(group)) {
        const auto parts = whole.split(group);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const qsizetype size = parts.at(i).size();
            // In grouped whole parts the first has one to three characters and each later one
            // exactly three, so with "," as group "1,234,567" reads and "12,34" does not.
            if ((i == 0 && (size < 1 || size > 3)) || (i > 0 && size != 3))
                return Result::Unreadable;
            if (!digitsOnly(parts.at(i), locale, intDigits))
                return Result::Unreadable;
        }
    } else if (!digitsOnly(whole, locale, intDigits)) {
        return Result::Unreadable;
    }
    QByteArray fracDigits;
    if (!digitsOnly(fraction, locale, fracDigits))
        return Result::Unreadable;
    if (split >= 0 && fracDigits.isEmpty() && intDigits.isEmpty())
        return Result::Unreadable;

    // Trailing zeros of the fraction carry no value ("1.50000" is 1.5).
    while (fracDigits.size() > MaxDecimals && fracDigits.endsWith('0'))
        fracDigits.chop(1);
    if (fracDigits.size() > MaxDecimals)
        return Result::TooManyDecimals;
    // Leading zeros go before the nine-digit cap, so "000012" counts as two digits; the cap also
    // keeps the multiplication below within qint64.
    while (intDigits.size() > 1 && intDigits.startsWith('0'))
        intDigits.remove(0, 1);
    if (intDigits.size() > 9)
        return Result::TooLarge;

    qint64 value = 0;
    for (char d : intDigits)
        value = value * 10 + (d - '0');
    qint64 fracValue = 0;
    // The fraction is padded with zeros to MaxDecimals digits, then added to the whole part times
    // 10000.
    for (int i = 0; i < MaxDecimals; ++i)
        fracValue = fracValue * 10 + (i < fracDigits.size() ? fracDigits.at(i) - '0' : 0);
    value = value * 10000 + fracValue;
    if (value > MaxTenThousandths)
        return Result::TooLarge;
    if (negative && value != 0)
        return Result::Negative;
    tenThousandths = value;
    return Result::Ok;
}

QString Format(qint64 tenThousandths, const QLocale &locale)
{
    const bool negative = tenThousandths < 0;
    // Magnitudes of the stored range only; the cap keeps the negation defined.
    const quint64 magnitude =
        negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    const quint64 whole = magnitude / 10000;
    quint64 fraction = magnitude % 10000;
    int decimals = 4;
    // Trailing zeros are cut down to two decimals: 12345000 gives 1234 and 50 with two decimals
    // ("1234.50" with a point), while 10005 keeps four as "1.0005".
    while (decimals > 2 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    QLocale plain = locale;
    // Group separators are left out on a copy of the locale, and the fraction is padded with the
    // locale's zero digit.
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text =
        plain.toString(qulonglong(whole)) + locale.decimalPoint() +
        plain.toString(qulonglong(fraction)).rightJustified(decimals, plain.zeroDigit().at(0));
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace AmountText
