#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Tdm;

// Texts of the charts (section TfmMain of the language file); English until translated.
struct TChartTexts
{
    QString OverviewTitle = QStringLiteral("Actual Plus Expected Overview");
    QString Income = QStringLiteral("Income");
    QString Expenses = QStringLiteral("Expenses");
    QString NetIncome = QStringLiteral("Net Income");
    QString RunningTotal = QStringLiteral("Running Total");
    QString ExpensesFor = QStringLiteral("Expenses for");
    QString YearToDate = QStringLiteral("Year To Date");
    QString Last12Months = QStringLiteral("Last 12 Months");
    QString ByGroups = QStringLiteral("by groups");
    QString ByCategories = QStringLiteral("by categories");
    QString Unknown = QStringLiteral("Unknown");
    QString Unassigned = QStringLiteral("Unassigned");
    QString CategoryNumber = QStringLiteral("Category #");
    QString Other = QStringLiteral("Other");
    QString Overspent = QStringLiteral("Overspent");
};

// The twelve months ending with the calendar's month: actual plus expected income and expenses,
// their net and the running balance after each month.
struct TTotalsOverviewData
{
    QStringList Labels; // "Apr,23" in the user's locale
    QList<double> Income, Expenses, NetIncome, RunningTotal;
};
TTotalsOverviewData TotalsOverviewData(Tdm &dm, const QDate &calendarDate);

// The six months ending with the calendar's month for one category: the sum of inflow minus
// outflow per month, turned positive for an expense category.
struct TCategoryTrendData
{
    QStringList Labels;
    QList<double> Values;
    QColor Color;
};
// Empty when the id is below 0 or no budget file is open.
TCategoryTrendData CategoryTrendData(Tdm &dm, int catid, const QDate &calendarDate);

enum class TPiePeriod
{
    CurrentMonth,
    YearToDate,
    Last12Months
};

struct TPieSlice
{
    QString Name;
    QColor Color;
    double Value = 0;
};

// The expenses of the period as slices, largest first: the ten (nine when there is income left)
// largest and "Other", or all; "Net Income" for the income left, or an inner pie of income and
// the overspent part when expenses exceed income.
struct TExpensesPieData
{
    QString Title;
    QList<TPieSlice> Slices;
    QList<TPieSlice> Inner;  // empty unless expenses exceed income
    int NetIncomeSlice = -1; // index of the "Net Income" slice, drawn in the window colour
};
TExpensesPieData ExpensesPieData(Tdm &dm, const QDate &calendarDate, TPiePeriod period,
                                 bool byGroups, bool all, const TChartTexts &texts = {});

// The first and last whole months of a pie period (from inclusive, to exclusive).
void PiePeriodBounds(const QDate &calendarDate, TPiePeriod period, QDate &from, QDate &to);
// A chart palette or category colour (0x00BBGGRR) as a colour.
QColor ChartColor(int bgr);
