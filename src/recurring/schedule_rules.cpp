/*
 * Recurrence rules live under two numbers: a stored id and a position in the list shown to the
 * user. One table maps between them, and the date step is chosen by stored id. Dates arrive as
 * doubles; DateOf cuts them to the day and DateFromDouble/DateToDouble convert to and from QDate.
 * TScheduleTypes keeps the rule names, translated once by LoadScheduleTypes in list order, and
 * builds the texts of the recurring grid's columns from ids and dates.
 */
#include "recurring/schedule_rules.h"

#include "shell/date_utils.h"

#include <QLocale>

#include <array>

namespace ScheduleRules {

namespace {

// Stored id at each list position.
constexpr std::array<int, Count> idAtPosition = {6, 0, 1, 2, 3, 12, 11, 4, 13, 14, 5, 7, 8, 9, 10};

// Names in list order, matching idAtPosition position by position. LoadScheduleTypes gives each
// one the text id FirstNameTextId plus its position.
const char *const englishNames[Count] = {
    "Random",
    "Daily",
    "Weekly",
    "Bi-Weekly",
    "Semi-Monthly",
    "Every three weeks",
    "Every four weeks",
    "Monthly",
    "Every five weeks",
    "Every six weeks",
    "Yearly",
    "Every two months",
    "Every three months",
    "Every four months",
    "Every half-year",
};

// Example: 31 January plus one month gives 28 February in a common year.
QDate addMonthsClamped(const QDate &d, int months)
{
    // QDate::addMonths keeps the day where it exists and otherwise takes the month's last day.
    return d.addMonths(months);
}

QDate halfMonthStep(const QDate &d)
{
    const int n = d.daysInMonth();
    const int h = n / 2;
    // In the first half, the step is half the month's length. Example: 10 January (31 days, h =
    // 15) → 25 January.
    if (d.day() <= h)
        return d.addDays(h);
    const QDate next = QDate(d.year(), d.month(), 1).addMonths(1);
    // Otherwise the day carries past the month end. Example: 20 January → 20 + 15 − 31 = 4
    // February; 16 January gives 0, so the result is clamped to 1 February.
    const int day = d.day() + h - n;
    return QDate(next.year(), next.month(), day <= 0 ? 1 : day);
}

} // namespace

double GetNextScheduleDate(int stype, double date)
{
    // Any time of day is cut off, and an unreadable date yields 0.
    const QDate d = DateFromDouble(DateOf(date));
    if (!d.isValid())
        return 0;
    QDate result;
    switch (stype) {
    case 0:
        result = d.addDays(1);
        break;
    case 1:
        result = d.addDays(7);
        break;
    case 2:
        result = d.addDays(14);
        break;
    case 3:
        result = halfMonthStep(d);
        break;
    case 4:
        result = addMonthsClamped(d, 1);
        break;
    case 5:
        result = d.addYears(1); // 29 February gives 28 February in a common year
        break;
    case 7:
        result = addMonthsClamped(d, 2);
        break;
    case 8:
        result = addMonthsClamped(d, 3);
        break;
    case 9:
        result = addMonthsClamped(d, 4);
        break;
    case 10:
        result = addMonthsClamped(d, 6);
        break;
    case 11:
        result = d.addDays(28);
        break;
    case 12:
        result = d.addDays(21);
        break;
    case 13:
        result = d.addDays(35);
        break;
    case 14:
        result = d.addDays(42);
        break;
    default:
        return 0; // Random and ids without a rule
    }
    // A step past QDate's range also yields 0.
    return result.isValid() ? DateToDouble(result) : 0;
}

int GetScheduleIdByIndex(int index)
{
    // Position 0 holds Random in the table as well, so both paths agree.
    if (index < 1 || index >= Count)
        return RandomId;
    return idAtPosition[size_t(index)];
}

int GetScheduleIndexById(int stype)
{
    for (int i = 0; i < Count; ++i)
        if (idAtPosition[size_t(i)] == stype)
            return i;
    return -1;
}

QStringList EnglishNames()
{
    QStringList names;
    for (const char *name : englishNames)
        names << QString::fromLatin1(name);
    return names;
}

} // namespace ScheduleRules

void TScheduleTypes::LoadScheduleTypes(const TextLookup &text)
{
    const QStringList english = ScheduleRules::EnglishNames();
    m_names.clear();
    for (int i = 0; i < ScheduleRules::Count; ++i)
        m_names << (text ? text(ScheduleRules::FirstNameTextId + i, english.at(i)) : english.at(i));
}

QString TScheduleTypes::GetScheduleNameByIndex(int index) const
{
    return index >= 0 && index < m_names.size() ? m_names.at(index) : QString();
}

QString TScheduleTypes::GetScheduleNameById(int stype) const
{
    const int index = ScheduleRules::GetScheduleIndexById(stype);
    // An id with no position shows as "#" and the id, such as "#20".
    if (index < 0)
        return QLatin1Char('#') + QString::number(stype);
    return GetScheduleNameByIndex(index);
}

QString TScheduleTypes::ScheduleColumnText(int atid, int stype, const QString &typePrefix) const
{
    // Rows whose atid is not positive get no schedule text.
    if (atid <= 0)
        return QString();
    const int index = ScheduleRules::GetScheduleIndexById(stype);
    if (index < 0)
        return typePrefix + QString::number(stype);
    return GetScheduleNameByIndex(index);
}

QString TScheduleTypes::NextDateColumnText(int stype, double next, double end)
{
    if (stype == ScheduleRules::RandomId)
        return QString();
    // Once the next date passes the end date, comparing days only, the column is left empty.
    if (end != 0 && DateOf(next) > DateOf(end))
        return QString();
    const QDate d = DateFromDouble(next);
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

QString TScheduleTypes::EndDateColumnText(double end)
{
    if (end == 0)
        return QString();
    const QDate d = DateFromDouble(end);
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

QString TScheduleTypes::HoldColumnText(int hold)
{
    return hold > 0 ? QStringLiteral("✓") : QString();
}

QString TScheduleTypes::TypeColumnText(int typeId, const QString &expense, const QString &income)
{
    if (typeId == 1)
        return expense;
    if (typeId == 2)
        return income;
    return QString();
}
