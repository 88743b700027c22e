#pragma once

#include "ledger/business_model.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDatabase;
struct TWorkingPeriod;
class TCategoryStore;
class TLedgerTexts;
class TQuery;
class TQueryTableModel;

// The whole-day bounds every total derives from the period FromDate..ToDate.
struct TPeriodBounds
{
    double M = 0; // first day of the month of FromDate
    double E = 0; // first day of the month after the one holding the period's last day
    double Y = 0; // 1 January of FromDate's year
    double T = 0; // first day of the twelve-month range ending at E
};
TPeriodBounds PeriodBoundsOf(double fromDate, double toDate);

// The period's totals: the category totals view quCategories with its detail quTransCat, the
// report forms of the same totals, the actual, expected and running totals and the expense
// breakdown. Every total covers whole months (M to E), also when the period is one day.
//
// Without an open budget file nothing is recomputed and the old values stay. Engine errors are
// thrown as TDatabaseError, except where noted.
class TPeriodTotals
{
public:
    TPeriodTotals(TDatabase &db, const TWorkingPeriod &period, TCategoryStore &categories,
                  const TLedgerTexts &texts);
    ~TPeriodTotals();
    TPeriodTotals(const TPeriodTotals &) = delete;
    TPeriodTotals &operator=(const TPeriodTotals &) = delete;

    // Exact sums: a month, a year or a running total may go beyond one amount's 64 bits.
    TMoneySum TotalIn;
    TMoneySum TotalOut;
    TMoneySum NetIncome;
    TMoneySum RunningTotal;
    TMoneySum ExpectedIn;
    TMoneySum ExpectedOut;
    TDailyTotals DailyTotals;

    // Rebinds the summary queries to the period, reopens quCategories on catid (-1: the
    // current row) and reopens quTransCat.
    void RefreshCategories(int catid);
    // Moves quCategories to the category's row; negative ids and failures are ignored.
    void LocateCategory(int catid);
    // Reopens quTransCat for the current row of quCategories and the period's months; moves to
    // tid when it is above 0.
    void RefreshTransCat(int tid);
    void RefreshActualTotals();
    void RefreshExpectedTotals();
    // Sums of the recurring occurrences due in the month of the date (held ones included, the
    // "Random" rule excluded). Always true.
    bool GetExpectedTotals(TMoneySum &expectedIn, TMoneySum &expectedOut, double date);
    // The date after `date` by recurrence rule `stype`; none for a rule without computable
    // dates. The rules belong to the recurring transactions, which set this.
    std::function<std::optional<double>(int stype, double date)> NextScheduleDate;
    // The balance of every transaction before the date; 0 when there is none.
    TMoneySum GetInitialRunningTotal(double date);
    // The earliest transaction date; today on any error, below 1 when there are no transactions.
    double GetEarliestDate();

    // Money in and out of one month; Month is year * 12 + month - 1.
    struct TMonthSums
    {
        int Month = 0;
        TMoneySum Inflow;
        TMoneySum Outflow;
    };
    // The months from the month of `from` to the one before the month of `to` that have
    // transactions, in order; of one category when catid is 0 or above. Read from the kept
    // month totals, so a year costs a dozen rows, not a scan of the year's transactions.
    std::vector<TMonthSums> MonthlySums(const QDate &from, const QDate &to, qint64 catid = -1);

    // The search filter of the category totals view (Filters[veCategories]).
    std::function<QString()> CategoryFilter;

    TQueryTableModel &quCategories() { return *m_quCategories; }
    TQueryTableModel &quTransCat() { return *m_quTransCat; }
    TQuery &quCategoriesColor() { return *m_quCategoriesColor; }
    TQuery &quMonthlyReport() { return *m_quMonthlyReport; }
    TQuery &quLast12MonthsReport() { return *m_quLast12MonthsReport; }
    TQuery &quInitialRunning() { return *m_quInitialRunning; }

    // The expense breakdown of the chart, from_date and to_date bound to the dates and open:
    // per category ("catid", "expense") or per group ("groupname", "expense"). Expenses are
    // negative, refunds reduce them. nullptr when not connected.
    std::unique_ptr<TQuery> ExpensesPieChart(bool byGroup, double fromDate, double toDate);
    // Income and expense of the range in ten-thousandths ("income", "expense" of one row).
    void GetIncomeAndExpense(double fromDate, double toDate, TMoneySum &income, TMoneySum &expense);

    // Column captions after a change of language.
    void RetranslateHeaders();

    // The open file has the budget table (a file opened for reading only may lack it).
    bool HasBudgetTable();

private:
    void bindSummary(TQuery &query, double yearStart, const TPeriodBounds &b);
    void bindBudget(TQuery &query, const TPeriodBounds &b);

    TDatabase &m_db;
    const TWorkingPeriod &m_period;
    TCategoryStore &m_categories;
    const TLedgerTexts &m_texts;
    bool m_refreshing = false;
    std::unique_ptr<TQueryTableModel> m_quCategories;
    std::unique_ptr<TQueryTableModel> m_quTransCat;
    std::unique_ptr<TQuery> m_quCategoriesColor;
    std::unique_ptr<TQuery> m_quMonthlyReport;
    std::unique_ptr<TQuery> m_quLast12MonthsReport;
    std::unique_ptr<TQuery> m_quInitialRunning;
};
