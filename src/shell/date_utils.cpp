#include "shell/date_utils.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace {
const QDate epoch(1899, 12, 30);
constexpr double msPerDay = 86400000.0;
} // namespace

double DateToDouble(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return double(epoch.daysTo(date));
}

double DateTimeToDouble(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const double days = DateToDouble(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / msPerDay;
    // Before the epoch the fraction still counts forward from the day's start.
    return days >= 0 ? days + fraction : days - fraction;
}

QDate DateFromDouble(double date)
{
    if (!std::isfinite(date) || date < -693593.0 || date > 2958466.0)
        return QDate();
    return epoch.addDays(qint64(std::trunc(date)));
}

QDateTime DateTimeFromDouble(double date)
{
    const QDate day = DateFromDouble(date);
    if (!day.isValid())
        return QDateTime();
    const double fraction = std::fabs(date - std::trunc(date));
    qint64 ms = std::llround(fraction * msPerDay);
    if (ms >= qint64(msPerDay))
        ms = qint64(msPerDay) - 1;
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double DateOf(double date)
{
    return std::trunc(date);
}

double Today()
{
    return DateToDouble(QDate::currentDate());
}

double Now()
{
    return DateTimeToDouble(QDateTime::currentDateTime());
}

QString DateToIso(double date)
{
    const QDate day = DateFromDouble(date);
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

QString DateTimeToIso(double date)
{
    const QDateTime dt = DateTimeFromDouble(date);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

bool DateFromIso(const QString &text, double &date)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?\s*$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid())
        return false;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        time =
            QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                  m.hasCaptured(6) ? m.captured(6).toInt() : 0,
                  m.hasCaptured(7) ? m.captured(7).leftJustified(3, QLatin1Char('0')).toInt() : 0);
        if (!time.isValid())
            return false;
    }
    date = DateTimeToDouble(QDateTime(day, time));
    return true;
}

QDate MinUsableDate()
{
    return QDate(1900, 1, 1);
}

QDate MaxUsableDate()
{
    return QDate(9999, 11, 30);
}

bool UsableDateFromIso(const QString &text, QDate &date)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid() || day < MinUsableDate() || day > MaxUsableDate())
        return false;
    date = day;
    return true;
}

qint64 MoneyFromDouble(double amount)
{
    if (std::isnan(amount))
        return 0;
    constexpr double limit = 9.2e14; // beyond it the ten-thousandths leave qint64
    if (amount >= limit)
        return std::numeric_limits<qint64>::max();
    if (amount <= -limit)
        return std::numeric_limits<qint64>::min();
    // Half away from zero on the decimal the double stands for: its first fifteen significant
    // digits, which a double always carries back. The binary value alone can fall just short of
    // the half (0.00015 * 10000 is 1.4999999999999998) at any size of amount. Below 10^9 the
    // two differ by less than 0.01 of a ten-thousandth, so away from a half the product rounds
    // the same, without the decimal digits.
    const double scaled = amount * 10000.0;
    if (std::fabs(scaled) < 1e13) {
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 0.01)
            return qint64(fraction < 0.5 ? whole : whole + 1);
    }
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(amount),
                                       std::chars_format::scientific, 14);
    if (written.ec != std::errc())
        return 0;
    // "d.dddddddddddddde+XX": fifteen digits and the power of ten of the first.
    qint64 digits = text[0] - '0';
    for (int i = 2; i < 16; ++i)
        digits = digits * 10 + (text[i] - '0');
    int exponent = 0;
    std::from_chars(text + 18, written.ptr, exponent);
    if (text[17] == '-')
        exponent = -exponent;
    int shift = exponent - 10; // digits * 10^shift ten-thousandths
    qint64 money = digits;
    if (shift >= 0) {
        while (shift-- > 0)
            money *= 10;
    } else if (shift < -15) {
        money = 0;
    } else {
        qint64 divisor = 1;
        while (shift++ < 0)
            divisor *= 10;
        money = digits / divisor + (digits % divisor * 2 >= divisor ? 1 : 0);
    }
    return amount < 0 ? -money : money;
}

double MoneyToDouble(qint64 money)
{
    return double(money) / 10000.0;
}

QString FormatUnits(qint64 money, bool zeroAsBlank)
{
    return FormatUnits(TMoneySum::FromUnits(money), zeroAsBlank);
}

namespace {

__extension__ typedef unsigned __int128 TWide;

// The locale's digits of a whole number, grouped as the locale groups; numbers beyond 64 bits
// are grouped by threes.
QString wholeText(TWide whole, const QLocale &locale)
{
    if (whole <= TWide(std::numeric_limits<qulonglong>::max()))
        return locale.toString(qulonglong(whole));
    QString digits;
    for (; whole > 0; whole /= 10)
        digits.prepend(QChar(locale.zeroDigit().at(0).unicode() + int(whole % 10)));
    if (!(locale.numberOptions() & QLocale::OmitGroupSeparator))
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, locale.groupSeparator());
    return digits;
}

} // namespace

QString FormatSum(TMoneySum money, const QLocale &locale)
{
    // Cents from the exact ten-thousandths, half away from zero: a leftover of a ten-thousandth
    // never shows, and what rounds to zero is "0.00", never "-0.00".
    const TMoneySum::TUnits cents = money.RoundedCents();
    const TWide magnitude = cents < 0 ? TWide(0) - TWide(cents) : TWide(cents);
    QString fraction = locale.toString(qulonglong(magnitude % 100));
    if (magnitude % 100 < 10)
        fraction.prepend(locale.zeroDigit());
    QString text = wholeText(magnitude / 100, locale) + locale.decimalPoint() + fraction;
    if (cents < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString FormatUnits(TMoneySum money, bool zeroAsBlank)
{
    if (zeroAsBlank && money.RoundedCents() == 0)
        return QString();
    return FormatSum(money, QLocale());
}

QString FormatAmount(TMoneySum amount, bool zeroAsBlank)
{
    return FormatUnits(amount, zeroAsBlank);
}

QString FormatAmount(TMoney amount, bool zeroAsBlank)
{
    return FormatUnits(amount.Units(), zeroAsBlank);
}

QString FormatAmount(double amount, bool zeroAsBlank)
{
    return FormatUnits(MoneyFromDouble(amount), zeroAsBlank);
}
