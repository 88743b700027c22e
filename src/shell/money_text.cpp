#include "shell/money_text.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <charconv>

int MoneyChars(qint64 money, char *out)
{
    // Magnitude without overflow for the most negative value.
    const bool negative = money < 0;
    const quint64 rest = negative ? quint64(0) - quint64(money) : quint64(money);
    char *p = out;
    if (negative)
        *p++ = '-';
    p = std::to_chars(p, out + MoneyCharsSize, rest / 10000).ptr;
    *p++ = '.';
    int fraction = int(rest % 10000);
    char digits[4];
    for (int i = 3; i >= 0; --i) {
        digits[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    int shown = 4;
    while (shown > 2 && digits[shown - 1] == '0')
        --shown;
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
