/*
 * Formats amounts kept as whole ten-thousandths as decimal text using only integer arithmetic.
 * MoneyChars does the work for 64-bit amounts into a caller's buffer, and AppendMoneyText and the
 * qint64 MoneyText wrap it. The TMoneySum overload hands sums that fit 64 bits to that path and
 * spells wider ones digit by digit in 128 bits. Both paths share fractionDigits for the part after
 * the point.
 */
#include "shell/money_text.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// The four decimals of a fraction in ten-thousandths; how many are shown (at least two,
// trailing zeros beyond them dropped).
int fractionDigits(int fraction, char (&digits)[4])
{
    // Fills from right to left, so 5 gives "0005" and 1230 gives "1230"; fraction must lie in
    // 0..9999.
    for (int i = 3; i >= 0; --i) {
        digits[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    int shown = 4;
    // Drops trailing zeros but keeps two: "5000" shows 2 digits, "1230" shows 3.
    while (shown > 2 && digits[shown - 1] == '0')
        --shown;
    return shown;
}

} // namespace

int MoneyChars(qint64 money, char *out)
{
    // Magnitude without overflow for the most negative value.
    const bool negative = money < 0;
    const quint64 rest = negative ? quint64(0) - quint64(money) : quint64(money);
    char *p = out;
    if (negative)
        *p++ = '-';
    // No terminating zero is written; the count returned is the length. Example: -5 gives
    // "-0.0005", and 12345000 gives "1234.50".
    p = std::to_chars(p, out + MoneyCharsSize, rest / 10000).ptr;
    *p++ = '.';
    char digits[4];
    const int shown = fractionDigits(int(rest % 10000), digits);
    for (int i = 0; i < shown; ++i)
        *p++ = digits[i];
    return int(p - out);
}

void AppendMoneyText(QByteArray &out, qint64 money)
{
    char text[MoneyCharsSize];
    out.append(text, MoneyChars(money, text));
}

QString MoneyText(qint64 money)
{
    QByteArray text;
    AppendMoneyText(text, money);
    return QString::fromLatin1(text);
}

QString MoneyText(TMoneySum money)
{
    if (money.FitsInt64())
        return MoneyText(money.Units64());
    __extension__ typedef unsigned __int128 TWide;
    const bool negative = money.IsNegative();
    const TWide rest = negative ? TWide(0) - TWide(money.Units()) : TWide(money.Units());
    QByteArray whole;
    // Digits come out least significant first, hence the prepend.
    for (TWide w = rest / 10000; w > 0; w /= 10)
        whole.prepend(char('0' + int(w % 10)));
    char digits[4];
    const int shown = fractionDigits(int(rest % 10000), digits);
    QByteArray text = (negative ? "-" : "") + whole + '.' + QByteArray(digits, shown);
    return QString::fromLatin1(text);
}
