#include "shell/date_utils.h"

#include <QLocale>
#include <QRegularExpression>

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

bool MoneyFromText(const QString &text, qint64 &money)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(-?)(\d{1,13})(?:\.(\d{1,4}))?$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const qint64 whole = m.captured(2).toLongLong(&ok);
    if (!ok)
        return false;
    const qint64 fraction = m.captured(3).leftJustified(4, QLatin1Char('0')).toLongLong();
    if (whole > MaxMoney / 10000)
        return false;
    const qint64 value = whole * 10000 + fraction;
    if (value > MaxMoney)
        return false;
    money = m.captured(1).isEmpty() ? value : -value;
    return true;
}

qint64 MoneyFromDouble(double amount)
{
    if (std::isnan(amount))
        return 0;
    const double scaled = amount * 10000.0;
    // Half away from zero, after removing the binary noise of the multiplication
    // (0.00005 * 10000 is 0.49999999999999994).
    const double cleaned = std::round(scaled * 1e6) / 1e6;
    const double rounded = std::round(cleaned);
    constexpr double limit = 9.2e18;
    if (rounded >= limit)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

double MoneyToDouble(qint64 money)
{
    return double(money) / 10000.0;
}

QString FormatAmount(double amount, bool zeroAsBlank)
{
    const double rounded = std::round(amount * 100.0) / 100.0;
    if (zeroAsBlank && rounded == 0.0)
        return QString();
    QString text = QLocale().toString(std::fabs(rounded), 'f', 2);
    if (rounded < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}
