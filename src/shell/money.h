#pragma once

#include <QLocale>
#include <QStringView>
#include <QtGlobal>

#include <QByteArray>
#include <QByteArrayView>

#include <compare>
#include <limits>
#include <stdexcept>

// An amount of money: exact ten-thousandths (the budget file's currency), never a double. Every
// amount the program keeps lies within ±Max; arithmetic beyond it throws TMoneyOverflow.
class TMoneyOverflow : public std::overflow_error
{
public:
    TMoneyOverflow();
};

class TMoney
{
public:
    // 999 999 999.9999.
    static constexpr qint64 MaxUnits = 9'999'999'999'999;
    static constexpr int Decimals = 4;
    static constexpr qint64 UnitsPerWhole = 10'000;

    constexpr TMoney() = default;
    // Throws TMoneyOverflow beyond ±MaxUnits.
    static TMoney FromUnits(qint64 units);
    static constexpr bool Fits(qint64 units) { return units >= -MaxUnits && units <= MaxUnits; }
    static constexpr TMoney Max() { return TMoney(MaxUnits); }

    constexpr qint64 Units() const { return m_units; }
    constexpr bool IsZero() const { return m_units == 0; }
    constexpr bool IsNegative() const { return m_units < 0; }

    TMoney operator+(TMoney other) const;
    TMoney operator-(TMoney other) const;
    constexpr TMoney operator-() const { return TMoney(-m_units); }
    TMoney &operator+=(TMoney other) { return *this = *this + other; }
    TMoney &operator-=(TMoney other) { return *this = *this - other; }
    constexpr auto operator<=>(const TMoney &) const = default;

    // To whole cents, half away from zero (the one rounding rule of everything shown with two
    // decimals: reports, exports, grids).
    constexpr qint64 RoundedCents() const
    {
        const qint64 half = m_units < 0 ? -50 : 50;
        return (m_units + half) / 100;
    }

private:
    constexpr explicit TMoney(qint64 units)
        : m_units(units)
    {}
    qint64 m_units = 0;
};

// A sum of amounts: exact ten-thousandths in 128 bits, so that no sum of 64-bit amounts a
// budget file can hold overflows. Totals (of a month, a year, a category, a report) are sums;
// each is kept, added and compared exactly and rounded to cents in one place (RoundedCents).
// Arithmetic beyond the 128-bit range (never reached by sums of 64-bit values) throws
// TMoneyOverflow.
class TMoneySum
{
public:
    __extension__ typedef __int128 TUnits;

    constexpr TMoneySum() = default;
    constexpr TMoneySum(TMoney amount)
        : m_units(amount.Units())
    {}
    static constexpr TMoneySum FromUnits(qint64 units) { return TMoneySum(TUnits(units)); }
    static constexpr TMoneySum FromWideUnits(TUnits units) { return TMoneySum(units); }

    constexpr TUnits Units() const { return m_units; }
    constexpr bool IsZero() const { return m_units == 0; }
    constexpr bool IsNegative() const { return m_units < 0; }
    // True when the sum fits one 64-bit integer (Units64 then gives it).
    constexpr bool FitsInt64() const
    {
        return m_units >= TUnits(std::numeric_limits<qint64>::min()) &&
               m_units <= TUnits(std::numeric_limits<qint64>::max());
    }
    constexpr qint64 Units64() const { return qint64(m_units); }

    TMoneySum operator+(TMoneySum other) const;
    TMoneySum operator-(TMoneySum other) const;
    TMoneySum operator-() const { return TMoneySum() - *this; }
    TMoneySum &operator+=(TMoneySum other) { return *this = *this + other; }
    TMoneySum &operator-=(TMoneySum other) { return *this = *this - other; }
    constexpr auto operator<=>(const TMoneySum &) const = default;

    // Whole cents, half away from zero: the one rounding of every sum shown with two decimals.
    constexpr TUnits RoundedCents() const
    {
        const TUnits half = m_units < 0 ? -50 : 50;
        return (m_units + half) / 100;
    }
    // For drawing only (a chart's scale): the nearest double.
    double ToDouble() const { return double(m_units) / double(TMoney::UnitsPerWhole); }

    // The storage form of a sum beyond 64 bits: 16 bytes, little-endian two's complement. A
    // budget file keeps sums that fit as integers and only larger ones this way.
    QByteArray ToBlob() const;
    // Reads ToBlob's form; false for anything else.
    static bool FromBlob(QByteArrayView blob, TMoneySum &sum);

private:
    constexpr explicit TMoneySum(TUnits units)
        : m_units(units)
    {}
    TUnits m_units = 0;
};

// The one grammar of amounts as text. A single digit reader (an optional sign, digits with an
// optional group separator between them, an optional decimal point and fraction; digits of any
// script) under three named forms:
//   Plain     - the command line, JSON and the budget file: "-1234.5", "+5"; "." as the point,
//               no group separators, at most four decimals (trailing zeros aside).
//   Locale    - the entry fields: the locale's decimal point (and "." where the locale writes a
//               comma and does not group with a point), its group separator between groups of
//               three digits ("1,234.5" in English, "1.234,5" in German), at most four decimals.
//   Statement - the statement readers, tolerant: currency marks and leading words go,
//               "(12.00)" and "12-" are negative, "1,234.50", "1.234,50", "1 234,50" and
//               "12,50" are told apart by where their separators stand; more than four
//               decimals are rounded half away from zero.
// None of them reads exponents ("1e3"), "NaN" or amounts beyond TMoney::Max.
namespace MoneyGrammar {

enum class TForm
{
    Plain,
    Locale,
    Statement,
};

enum class TRead
{
    Ok,
    Empty,           // nothing but white space
    Unreadable,      // not an amount in this form
    TooManyDecimals, // more than four decimals where they must be exact
    TooLarge,        // beyond TMoney::Max
};

// Reads `text`; on Ok `money` holds the amount, otherwise it is left alone. `locale` matters to
// the Locale form (and to the Statement form's reading of a lone comma).
TRead Read(QStringView text, TForm form, TMoney &money, const QLocale &locale = QLocale());

// True and the amount for Ok; false for anything else (Empty included).
bool ReadMoney(QStringView text, TForm form, TMoney &money, const QLocale &locale = QLocale());

} // namespace MoneyGrammar
