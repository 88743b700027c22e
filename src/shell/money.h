#pragma once

#include <QLocale>
#include <QStringView>
#include <QtGlobal>

#include <compare>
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
