/*
 * Builds the data for three charts from the data module's totals and categories: a twelve-month
 * overview, a six-month trend for one category, and an expense pie with an optional inner ring.
 * Months are handled as integer indexes (year*12 + month-1), so a range is simple arithmetic. The
 * per-month sums are merged by stepping through them alongside that index. Colours come as BGR
 * integers and are turned into QColor by ChartColor. New pie colours are drawn by advancing the
 * categories' MaxColorUsed counter.
 */
#include "reports/chart_data.h"

#include "data/data_module.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "shell/date_utils.h"

#include <QLocale>

#include <algorithm>

namespace {

// Example: year 2, month 2 gives 2*12 + 1 = 25.
int monthIndex(const QDate &date)
{
    return date.year() * 12 + date.month() - 1;
}

QDate firstOfMonthIndex(int index)
{
    // The inverse of monthIndex: 25 gives year 25/12 = 2 and month 25%12 + 1 = 2.
    return QDate(index / 12, index % 12 + 1, 1);
}

QString monthLabel(const QDate &first)
{
    // "mmm,yy": short month name, comma, two-digit year.
    return QLocale().toString(first, QStringLiteral("MMM,yy"));
}

bool isWhiteOrWindow(int color)
{
    return color == 0xFFFFFF || color == CategoryColors::clWindow;
}

} // namespace

QColor ChartColor(int bgr)
{
    // The low byte is red, the next is green and the third is blue. Example: 0x123456 gives red
    // 0x56, green 0x34, blue 0x12.
    const auto value = quint32(bgr);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TTotalsOverviewData TotalsOverviewData(Tdm &dm, const QDate &calendarDate)
{
    TTotalsOverviewData data;
    // Without a connection or with an invalid date, the lists stay empty.
    if (!dm.CheckConnection() || !calendarDate.isValid())
        return data;
    TPeriodTotals &totals = dm.Totals();
    const int m = monthIndex(calendarDate);
    // The twelve months ending with the month of calendarDate: from m-11 up to the first of month
    // m+1.
    const QDate from = firstOfMonthIndex(m - 11);
    const QDate to = firstOfMonthIndex(m + 1);
    const auto sums = totals.MonthlySums(from, to);
    auto row = sums.cbegin();
    // Exact sums; the chart gets doubles for its scale only.
    TMoneySum running = totals.GetInitialRunningTotal(DateToDouble(from));
    for (int index = m - 11; index <= m; ++index) {
        TMoneySum inflow;
        TMoneySum outflow;
        // Relies on the sums being in ascending month order, indexed the same way. A month with no
        // row gets zero actual amounts.
        if (row != sums.cend() && row->Month == index) {
            inflow = row->Inflow;
            outflow = row->Outflow;
            ++row;
        }
        TMoneySum expectedIn;
        TMoneySum expectedOut;
        const QDate first = firstOfMonthIndex(index);
        // The expected amounts for each month are added to the actual ones before the net and the
        // running total are taken.
        totals.GetExpectedTotals(expectedIn, expectedOut, DateToDouble(first));
        const TMoneySum income = inflow + expectedIn;
        const TMoneySum expense = outflow + expectedOut;
        const TMoneySum net = income - expense;
        running += net;
        data.Labels.append(monthLabel(first));
        data.Income.append(income.ToDouble());
        data.Expenses.append(expense.ToDouble());
        data.NetIncome.append(net.ToDouble());
        data.RunningTotal.append(running.ToDouble());
    }
    return data;
}

TCategoryTrendData CategoryTrendData(Tdm &dm, int catid, const QDate &calendarDate)
{
    TCategoryTrendData data;
    if (catid < 0 || !dm.CheckConnection() || !calendarDate.isValid())
        return data;
    TCategoryStore &categories = dm.Categories();
    // Expense categories have their values negated, so spending is plotted as positive.
    const bool expense = categories.GetCategoryTypeById(0, catid) == ctExpenseCategory;
    const int m = monthIndex(calendarDate);
    const auto sums =
        dm.Totals().MonthlySums(firstOfMonthIndex(m - 5), firstOfMonthIndex(m + 1), catid);
    auto row = sums.cbegin();
    const int back = categories.GetCategoryBackColor(0, catid);
    // A category whose background is the window colour is drawn in blue.
    data.Color = back == CategoryColors::clWindow ? QColor(Qt::blue) : ChartColor(back);
    for (int index = m - 5; index <= m; ++index) {
        TMoneySum amount;
        if (row != sums.cend() && row->Month == index) {
            // Each month's value is inflow minus outflow.
            amount = row->Inflow - row->Outflow;
            ++row;
        }
        const double value = amount.ToDouble();
        data.Values.append(expense ? -value : value);
        data.Labels.append(monthLabel(firstOfMonthIndex(index)));
    }
    return data;
}

void PiePeriodBounds(const QDate &calendarDate, TPiePeriod period, QDate &from, QDate &to)
{
    const QDate month(calendarDate.year(), calendarDate.month(), 1);
    to = month.addMonths(1);
    switch (period) {
    case TPiePeriod::CurrentMonth:
        from = month;
        break;
    case TPiePeriod::YearToDate:
        from = QDate(month.year(), 1, 1);
        break;
    case TPiePeriod::Last12Months: {
        // 365 days before the first of a month always falls in the same month a year earlier (on
        // its first day, or on its second when a leap day lies between). So `from` is the first of
        // the month eleven before, and the range covers twelve months ending with calendarDate's
        // month.
        const QDate yearBefore = month.addDays(-365);
        from = QDate(yearBefore.year(), yearBefore.month(), 1).addMonths(1);
        break;
    }
    }
}

namespace {

// "Expenses for March, 2026, Year To Date, by groups".
QString pieTitle(const QDate &calendarDate, TPiePeriod period, bool byGroups,
                 const TChartTexts &texts)
{
    QString title = texts.ExpensesFor + QLatin1Char(' ') +
                    QLocale().toString(calendarDate, QStringLiteral("MMMM, yyyy"));
    if (period == TPiePeriod::YearToDate)
        title += QStringLiteral(", ") + texts.YearToDate;
    else if (period == TPiePeriod::Last12Months)
        title += QStringLiteral(", ") + texts.Last12Months;
    return title + QStringLiteral(", ") + (byGroups ? texts.ByGroups : texts.ByCategories);
}

} // namespace

TExpensesPieData ExpensesPieData(Tdm &dm, const QDate &calendarDate, TPiePeriod period,
                                 bool byGroups, bool all, const TChartTexts &texts)
{
    TExpensesPieData data;
    if (!dm.CheckConnection() || !calendarDate.isValid())
        return data;
    TCategoryStore &categories = dm.Categories();
    int palette = categories.MaxColorUsed;
    // Each call advances the shared counter and returns the colour for the new value.
    const auto nextColor = [&palette] { return CategoryColors::GetColor(++palette); };

    QDate from;
    QDate to;
    PiePeriodBounds(calendarDate, period, from, to);
    data.Title = pieTitle(calendarDate, period, byGroups, texts);

    TMoneySum income;
    TMoneySum expense;
    try {
        // If the totals fail, income and expense count as zero and the chart is still built.
        dm.Totals().GetIncomeAndExpense(DateToDouble(from), DateToDouble(to), income, expense);
    } catch (const std::exception &) {
        income = expense = TMoneySum();
    }
    const double I = income.ToDouble();
    const double X = -expense.ToDouble();
    // With income above expense, one slot fewer is used, because a net income slice is added below
    // under the same condition.
    const int limit = I > X ? 9 : 10;

    auto rows = dm.Totals().ExpensesPieChart(byGroups, DateToDouble(from), DateToDouble(to));
    struct Row
    {
        QVariant key;
        TMoneySum expense;
    };
    QList<Row> sorted;
    const QString keyField = byGroups ? QStringLiteral("groupname") : QStringLiteral("catid");
    for (rows->First(); !rows->Eof(); rows->Next())
        sorted.append({rows->FieldByName(keyField).AsVariant(),
                       rows->FieldByName(QStringLiteral("expense")).AsMoneySum()});
    // Expenses are negative: ascending puts the largest first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Row &a, const Row &b) { return a.expense < b.expense; });

    double other = 0;
    int i = 0;
    for (const Row &row : std::as_const(sorted)) {
        const double value = -row.expense.ToDouble();
        // Rows with no expense are skipped and do not use up a slot.
        if (value <= 0)
            continue;
        TPieSlice slice;
        slice.Value = value;
        if (byGroups) {
            slice.Name = row.key.isNull()               ? texts.Unknown
                         : row.key.toString().isEmpty() ? texts.Unassigned
                                                        : row.key.toString();
            slice.Color = ChartColor(nextColor());
        } else {
            const int catid = row.key.toInt();
            // A catid of 0 or less counts as Unknown; a positive catid with no category found gets
            // the numbered name.
            TCategory *category = catid > 0 ? categories.GetCategoryById(0, catid) : nullptr;
            if (catid <= 0) {
                slice.Name = texts.Unknown;
                slice.Color = ChartColor(nextColor());
            } else if (category) {
                slice.Name = category->FName;
                int color = category->FBackColor;
                // Falls back to the default colour when the category's own colour is one of the
                // two that isWhiteOrWindow matches.
                if (isWhiteOrWindow(color))
                    color = category->FBackColorDefault;
                if (isWhiteOrWindow(color)) {
                    color = nextColor();
                    // A category keeps the colour it was first given for the rest of the run.
                    category->FBackColorDefault = color;
                }
                slice.Color = ChartColor(color);
            } else {
                // "Category #" takes the number as it stands; a text without the sign, a space.
                const QString prefix = texts.CategoryNumber.trimmed();
                slice.Name = prefix +
                             (prefix.endsWith(QLatin1Char('#')) ? QString() : QStringLiteral(" ")) +
                             QString::number(catid);
                slice.Color = ChartColor(nextColor());
            }
        }
        // Only slices with a positive value are counted, so `limit` means the largest named
        // slices; the rest are added into Other.
        if (all || i < limit)
            data.Slices.append(slice);
        else
            other += value;
        ++i;
    }
    // Colours taken after this point (Other, Income, Overspent) are not saved in MaxColorUsed, so
    // the next run hands them out again.
    const int recorded = palette;
    if (other != 0)
        data.Slices.append({texts.Other, ChartColor(nextColor()), other});
    if (X < I) {
        // The net income slice gets an invalid QColor; its position is kept in NetIncomeSlice.
        data.NetIncomeSlice = int(data.Slices.size());
        data.Slices.append({texts.NetIncome, QColor(), I - X});
    }
    if (X > I) {
        // When expense is above income, the inner ring splits it into income and the overspent
        // part.
        data.Inner.append({texts.Income, ChartColor(nextColor()), I});
        data.Inner.append({texts.Overspent, ChartColor(nextColor()), X - I});
    }
    categories.MaxColorUsed = recorded;
    return data;
}
