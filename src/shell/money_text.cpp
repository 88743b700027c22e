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

bool ParseMoney(QStringView text, QChar point, QChar group, qint64 &money)
{
    money = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    // Significant digits as an integer with the position of the point; more than 30 digits are
    // more than any amount that fits, counted but not kept.
    constexpr int MaxKept = 30;
    std::array<char, MaxKept> kept{};
    int keptCount = 0;
    int scale = 0;      // digits after the point among the kept ones
    qint64 dropped = 0; // integer digits beyond what is kept
    int digitsBefore = 0, digitsAfter = 0;
    bool lastWasGroup = false;
    const auto take = [&](char16_t c, bool afterPoint) {
        if (keptCount == 0 && c == u'0' && !afterPoint)
            return; // leading zeros
        if (keptCount < MaxKept) {
            kept[size_t(keptCount++)] = char(c - u'0');
            if (afterPoint)
                ++scale;
        } else if (!afterPoint) {
            ++dropped;
        }
    };
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            take(c, false);
            ++digitsBefore;
            lastWasGroup = false;
        } else if (!group.isNull() && text[i] == group && digitsBefore > 0 && !lastWasGroup) {
            lastWasGroup = true;
        } else {
            break;
        }
    }
    if (lastWasGroup)
        return false;
    if (i < n && text[i] == point) {
        ++i;
        for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
            take(text[i].unicode(), true);
            ++digitsAfter;
        }
    }
    if (digitsBefore + digitsAfter == 0)
        return false;
    int exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            expNegative = text[i++] == QLatin1Char('-');
        if (i >= n)
            return false;
        for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
            if (exponent < 10000)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return false;
    if (dropped > 0)
        return false; // more than 30 integer digits
    // value = kept * 10^(exponent - scale); in ten-thousandths: kept * 10^(exponent - scale + 4)
    const int shift = exponent - scale + 4;
    // Digits that stay whole, then the first dropped digit decides the rounding.
    const int wholeDigits = keptCount + std::min(shift, 0);
    qint64 value = 0;
    for (int k = 0; k < wholeDigits; ++k) {
        value = value * 10 + kept[size_t(k)];
        if (value > MaxMoney)
            return false;
    }
    for (int k = 0; k < shift && keptCount > 0; ++k) {
        value *= 10;
        if (value > MaxMoney)
            return false;
    }
    if (wholeDigits < keptCount && wholeDigits >= 0 && kept[size_t(wholeDigits)] >= 5)
        ++value; // half away from zero
    if (value > MaxMoney)
        return false;
    money = negative ? -value : value;
    return true;
}
