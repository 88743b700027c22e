#include "shell/money.h"

#include <QString>
#include <QVarLengthArray>

#include <algorithm>

TMoneyOverflow::TMoneyOverflow()
    : std::overflow_error("The amount is beyond 999999999.9999.")
{}

TMoney TMoney::FromUnits(qint64 units)
{
    if (!Fits(units))
        throw TMoneyOverflow();
    return TMoney(units);
}

TMoney TMoney::operator+(TMoney other) const
{
    // Both lie within ±MaxUnits, so the sum cannot leave the 64-bit range.
    return FromUnits(m_units + other.m_units);
}

TMoney TMoney::operator-(TMoney other) const
{
    return FromUnits(m_units - other.m_units);
}

namespace {
__extension__ typedef unsigned __int128 TBits;
} // namespace

TMoneySum TMoneySum::operator+(TMoneySum other) const
{
    TUnits result = 0;
    if (__builtin_add_overflow(m_units, other.m_units, &result))
        throw TMoneyOverflow();
    return TMoneySum(result);
}

TMoneySum TMoneySum::operator-(TMoneySum other) const
{
    TUnits result = 0;
    if (__builtin_sub_overflow(m_units, other.m_units, &result))
        throw TMoneyOverflow();
    return TMoneySum(result);
}

QByteArray TMoneySum::ToBlob() const
{
    QByteArray blob(16, '\0');
    auto bits = static_cast<TBits>(m_units);
    for (int i = 0; i < 16; ++i, bits >>= 8)
        blob[i] = char(quint8(bits & 0xFF));
    return blob;
}

bool TMoneySum::FromBlob(QByteArrayView blob, TMoneySum &sum)
{
    if (blob.size() != 16)
        return false;
    TBits bits = 0;
    for (int i = 15; i >= 0; --i)
        bits = (bits << 8) | quint8(blob[i]);
    sum = TMoneySum(static_cast<TUnits>(bits));
    return true;
}

namespace MoneyGrammar {

namespace {

bool isSpaceLike(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

// The digit's value in any script, or -1.
int digitOf(QChar c)
{
    return c.isDigit() ? c.digitValue() : -1;
}

struct TDigits
{
    QStringView point;      // the decimal point(s) accepted
    QStringView otherPoint; // a second decimal point accepted (may be empty)
    QStringView group;      // the group separator between digits (may be empty)
    bool groupsOfThree = false;
    bool round = false;
};

// The one digit reader: [sign] digits [group digits]... [point digits]. Exact, or rounded half
// away from zero to four decimals.
TRead readDigits(QStringView text, const TDigits &rules, TMoney &money)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n == 0)
        return TRead::Empty;
    bool negative = false;
    if (text[0] == QLatin1Char('-') || text[0] == QChar(0x2212) || text[0] == QLatin1Char('+')) {
        negative = text[0] != QLatin1Char('+');
        ++i;
    }
    const auto startsWithAt = [&](QStringView what) {
        return !what.isEmpty() && text.mid(i).startsWith(what);
    };
    // Whole digits, past leading zeros; more than 9 significant ones are beyond the cap.
    qint64 whole = 0;
    int significant = 0;
    int wholeDigits = 0;
    int inGroup = -1; // digits since the last group separator (-1: none seen)
    int firstGroup = 0;
    while (i < n) {
        const int d = digitOf(text[i]);
        if (d >= 0) {
            if (significant > 0 || d != 0) {
                if (++significant > 9)
                    return TRead::TooLarge;
                whole = whole * 10 + d;
            }
            ++wholeDigits;
            if (inGroup >= 0)
                ++inGroup;
            else
                ++firstGroup;
            ++i;
            continue;
        }
        if (startsWithAt(rules.group) && wholeDigits > 0) {
            if (inGroup >= 0 && rules.groupsOfThree && inGroup != 3)
                return TRead::Unreadable;
            if (inGroup == 0)
                return TRead::Unreadable; // two separators in a row
            if (inGroup < 0 && rules.groupsOfThree && firstGroup > 3)
                return TRead::Unreadable;
            inGroup = 0;
            i += rules.group.size();
            continue;
        }
        break;
    }
    if (inGroup == 0 || (inGroup > 0 && rules.groupsOfThree && inGroup != 3))
        return TRead::Unreadable;
    // The fraction: four digits kept, the fifth decides a rounding, the rest must be zeros
    // when exact.
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    bool inexact = false;
    bool hasPoint = false;
    for (const QStringView p : {rules.point, rules.otherPoint}) {
        if (!hasPoint && startsWithAt(p)) {
            hasPoint = true;
            i += p.size();
        }
    }
    if (hasPoint) {
        while (i < n) {
            const int d = digitOf(text[i]);
            if (d < 0)
                break;
            if (fractionDigits < TMoney::Decimals) {
                fraction = fraction * 10 + d;
            } else {
                if (fractionDigits == TMoney::Decimals)
                    roundUp = d >= 5;
                inexact = inexact || d != 0;
            }
            ++fractionDigits;
            ++i;
        }
    }
    if (i != n || (wholeDigits == 0 && fractionDigits == 0))
        return TRead::Unreadable;
    if (inexact && !rules.round)
        return TRead::TooManyDecimals;
    for (int k = std::min(fractionDigits, TMoney::Decimals); k < TMoney::Decimals; ++k)
        fraction *= 10;
    qint64 units = whole * TMoney::UnitsPerWhole + fraction + (rules.round && roundUp ? 1 : 0);
    if (!TMoney::Fits(units))
        return TRead::TooLarge;
    money = TMoney::FromUnits(negative ? -units : units);
    return TRead::Ok;
}

TRead readLocale(QStringView input, const QLocale &locale, TMoney &money)
{
    QString text = input.trimmed().toString();
    const QString minus = locale.negativeSign();
    if (!minus.isEmpty() && minus != QLatin1String("-") && text.startsWith(minus))
        text.replace(0, minus.size(), QStringLiteral("-"));
    if (text.size() > 1 && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) &&
        isSpaceLike(text[1]))
        text.remove(1, text.size() - text.mid(1).trimmed().size() - 1);
    QString group = locale.groupSeparator();
    if (locale.numberOptions() & QLocale::OmitGroupSeparator)
        group.clear();
    // Any space stands for a space that groups.
    if (group.size() == 1 && isSpaceLike(group.at(0))) {
        for (QChar &c : text)
            if (isSpaceLike(c))
                c = group.at(0);
    }
    const QString point = locale.decimalPoint();
    // A point typed on a keypad where the locale writes a decimal comma.
    const QString keypad = point != QLatin1String(".") && group != QLatin1String(".")
                               ? QStringLiteral(".")
                               : QString();
    // Both kinds of point at once, or one twice, are no amount.
    const qsizetype points = text.count(point) + (keypad.isEmpty() ? 0 : text.count(keypad));
    if (points > 1)
        return TRead::Unreadable;
    return readDigits(text, {point, keypad, group, true, false}, money);
}

using TChars = QVarLengthArray<QChar, 64>;

qsizetype positionAfter(const TChars &text, QChar c)
{
    const auto it = std::find(text.cbegin(), text.cend(), c);
    return it == text.cend() ? 0 : (it - text.cbegin()) + 1;
}

void removeAll(TChars &text, QChar c)
{
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

void replaceAll(TChars &text, QChar from, QChar to)
{
    std::replace(text.begin(), text.end(), from, to);
}

TRead readStatement(QStringView input, const QLocale &locale, TMoney &money)
{
    const bool parentheses = input.contains(QLatin1Char('(')) && input.contains(QLatin1Char(')'));
    TChars text;
    for (const QChar c : input) {
        if (c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char('$') &&
            c != QChar(0x20AC))
            text.append(isSpaceLike(c) ? QLatin1Char(' ') : c);
    }
    // Leading words (a currency code) up to the first digit, sign or separator go; then the
    // white space at both ends.
    qsizetype start = 0;
    while (start < text.size()) {
        const QChar c = text.at(start);
        if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char(',') ||
            c == QLatin1Char('-') || c == QChar(0x2212) || c == QLatin1Char('.'))
            break;
        ++start;
    }
    text.erase(text.begin(), text.begin() + start);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.erase(text.begin() + end, text.end());
    if (text.isEmpty())
        return input.trimmed().isEmpty() ? TRead::Empty : TRead::Unreadable;
    // A trailing minus, as some banks write debits.
    bool trailingMinus = false;
    if (text.size() > 1 && text.back() == QLatin1Char('-')) {
        trailingMinus = true;
        text.pop_back();
        while (!text.isEmpty() && text.back() == QLatin1Char(' '))
            text.pop_back();
    }

    // Which separator is the decimal point, by where they stand; afterwards "." is the point.
    const qsizetype d = positionAfter(text, QLatin1Char('.'));
    const qsizetype c = positionAfter(text, QLatin1Char(','));
    const qsizetype s = positionAfter(text, QLatin1Char(' '));
    const QString localePoint = locale.decimalPoint();
    if (d > 0 && c > 0 && c < d) {
        removeAll(text, QLatin1Char(','));
    } else if (d > 0 && c > 0 && d < c) {
        removeAll(text, QLatin1Char('.'));
        replaceAll(text, QLatin1Char(','), QLatin1Char('.'));
    } else if (s > 0 && c > 0 && s < c) {
        removeAll(text, QLatin1Char(' '));
        replaceAll(text, QLatin1Char(','), QLatin1Char('.'));
    } else if (c > 0 && d == 0) {
        // A lone comma: a decimal comma where two or four digits follow it, or where the
        // locale writes one; otherwise it groups thousands.
        if (text.size() == c + 2 || text.size() == c + 4 || localePoint == QLatin1String(","))
            replaceAll(text, QLatin1Char(','), QLatin1Char('.'));
    }
    removeAll(text, QLatin1Char(' '));
    removeAll(text, QLatin1Char(','));
    // The locale's own point in another script (the Arabic decimal separator).
    if (localePoint.size() == 1 && localePoint != QLatin1String("."))
        replaceAll(text, localePoint.at(0), QLatin1Char('.'));
    QString group = locale.groupSeparator();
    if (group == QLatin1String(".") || group == QLatin1String(",") || group.size() != 1 ||
        isSpaceLike(group.at(0)))
        group.clear();
    if (trailingMinus &&
        (text.isEmpty() || text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+')))
        return TRead::Unreadable;
    const QStringView number(text.constData(), text.size());
    TMoney read;
    const TRead result = readDigits(number, {u".", {}, group, false, true}, read);
    if (result != TRead::Ok)
        return result;
    money = (parentheses || trailingMinus) && read.Units() > 0 ? -read : read;
    return TRead::Ok;
}

} // namespace

TRead Read(QStringView text, TForm form, TMoney &money, const QLocale &locale)
{
    switch (form) {
    case TForm::Plain:
        return readDigits(text.trimmed(), {u".", {}, {}, false, false}, money);
    case TForm::Locale:
        return readLocale(text, locale, money);
    case TForm::Statement:
        return readStatement(text, locale, money);
    }
    return TRead::Unreadable;
}

bool ReadMoney(QStringView text, TForm form, TMoney &money, const QLocale &locale)
{
    return Read(text, form, money, locale) == TRead::Ok;
}

} // namespace MoneyGrammar
