// The data work of one full refresh of the main window for a month: the working table, the
// category totals with their detail, the actual totals and the expected totals. December is
// measured, the month with the longest year-to-date range.

#include "bench_floor.h"
#include "budget_generator.h"

#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "shell/date_utils.h"
#include "store/month_totals_cache.h"
#include "store/query.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString budgetFile(int transactions)
{
    return CachedBudgetFile(QStringLiteral("refresh"), transactions);
}

void fullRefresh(Tdm &dm)
{
    dm.Transactions().RefreshTransactions(0);
    dm.Totals().RefreshCategories(-1);
    dm.Totals().RefreshActualTotals();
    dm.Totals().RefreshExpectedTotals();
}

// The budget file open on December 2014, refreshed once.
std::unique_ptr<Tdm> openBudget(benchmark::State &state)
{
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(budgetFile(int(state.range(0))), QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->Categories().LoadCategories();
    dm->UpdateMonth(DateToDouble(QDate(2014, 12, 1)));
    fullRefresh(*dm);
    return dm;
}

// The working table of a month must be read through the tdate index, never by a scan of the
// whole table.
bool monthReadThroughIndex(Tdm &dm)
{
    const auto plan = dm.CreateQuery(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT t.tid FROM transactions t LEFT JOIN categories c ON "
        "c.catid=t.catid WHERE t.tdate >= :from_date AND t.tdate < :to_date ORDER BY t.tdate"));
    dm.PrepareDataSet(*plan, dm.FromDate, dm.ToDate);
    plan->Open();
    return plan->FieldByName(QStringLiteral("detail"))
        .AsString()
        .contains(QLatin1String("USING INDEX tdate (tdate>? AND tdate<?)"));
}

void BM_FullRefresh(benchmark::State &state)
{
    const auto dm = openBudget(state);
    if (!monthReadThroughIndex(*dm)) {
        state.SkipWithError("the month is not read through the tdate index");
        return;
    }
    for (auto _ : state)
        fullRefresh(*dm);
    state.counters["rows"] = double(dm->Transactions().tmTransactions().RecordCount());
    state.counters["TotalOut"] = dm->Totals().TotalOut.ToDouble();
}

// Opening the file and its first refresh; the month totals kept in the file are checked against
// the transactions' mark, not rebuilt.
void BM_OpenAndFirstRefresh(benchmark::State &state)
{
    const QString file = budgetFile(int(state.range(0)));
    for (auto _ : state) {
        Tdm dm;
        dm.SetConnectionParameters(file, QString());
        dm.DBConnectionOpen();
        dm.Categories().LoadCategories();
        dm.UpdateMonth(DateToDouble(QDate(2014, 12, 1)));
        fullRefresh(dm);
    }
}

// The one-time rebuild of the month totals of a file from an older version (or one another
// program wrote to). The floor is the same grouping in the engine's own shell (sqlite3), with its
// plain sum().
const char FloorGroupBy[] =
    "SELECT CASE WHEN typeof(tdate)='text' AND substr(tdate, 8) >= '-01' AND typeof(catid) IN "
    "('integer','null') AND typeof(inflow) IN ('integer','null') AND typeof(outflow) IN "
    "('integer','null') THEN substr(tdate, 1, 7) ELSE '~odd' END, CASE WHEN typeof(catid)="
    "'integer' THEN catid ELSE -2147483649 END, count(*), sum(coalesce(inflow, 0)), "
    "sum(coalesce(outflow, 0)), sum(coalesce(inflow-outflow, 0)) FROM transactions WHERE tdate "
    "IS NOT NULL GROUP BY 1, 2";

void BM_RebuildMonthTotals(benchmark::State &state)
{
    const auto dm = openBudget(state);
    const QString file = budgetFile(int(state.range(0)));
    TFloorReport report;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        dm->MonthTotals().Rebuild();
        report.Figure(state, ProcessCpuSeconds() - start);
        state.PauseTiming();
        const TProgramRun floor =
            RunProgram({QStringLiteral("sqlite3"), QStringLiteral("-readonly"), file,
                        QString::fromLatin1(FloorGroupBy)});
        if (floor.cpuSeconds < 0) {
            state.SkipWithError("the sqlite3 shell did not run");
            return;
        }
        report.Floor(floor.cpuSeconds);
        state.ResumeTiming();
    }
    report.Report(state);
}

// Another program appended a row to one month: the next use brings the totals up to date.
void BM_RefreshAfterForeignInsert(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("foreign.pnrc"));
    QFile::copy(budgetFile(int(state.range(0))), file);
    Tdm dm;
    dm.SetConnectionParameters(file, QString());
    dm.DBConnectionOpen();
    dm.CheckDatabase();
    dm.MonthTotals().Ensure();
    for (auto _ : state) {
        state.PauseTiming();
        {
            TSqlConnection other;
            other.Open(file, QString());
            other.Execute(QStringLiteral("INSERT INTO transactions (tdate, inflow, outflow, catid, "
                                         "typeid, atid, notes, reference) VALUES ('2014-12-20', 0, "
                                         "10000, 20, 1, 0, 'foreign', '')"));
        }
        state.ResumeTiming();
        const double start = ProcessCpuSeconds();
        dm.MonthTotals().Ensure();
        state.SetIterationTime(ProcessCpuSeconds() - start);
    }
}

// A refresh right after adding a transaction: the cache follows the write.
void BM_AddThenRefresh(benchmark::State &state)
{
    const auto dm = openBudget(state);
    for (auto _ : state) {
        TTransaction t;
        t.FDate = DateToDouble(QDate(2014, 12, 15));
        t.FTransactionType = ttExpense;
        t.FAmountOut = TMoney::FromUnits(125000);
        t.FCategory = 20;
        dm->Transactions().AddTransactionToDB(t);
        fullRefresh(*dm);
    }
}

// The same steps one by one, to see where the time goes.
void BM_RefreshTransactions(benchmark::State &state)
{
    const auto dm = openBudget(state);
    for (auto _ : state)
        dm->Transactions().RefreshTransactions(0);
}

void BM_RefreshCategories(benchmark::State &state)
{
    const auto dm = openBudget(state);
    for (auto _ : state)
        dm->Totals().RefreshCategories(-1);
}

void BM_RefreshActualTotals(benchmark::State &state)
{
    const auto dm = openBudget(state);
    for (auto _ : state)
        dm->Totals().RefreshActualTotals();
}

void BM_RefreshExpectedTotals(benchmark::State &state)
{
    const auto dm = openBudget(state);
    for (auto _ : state)
        dm->Totals().RefreshExpectedTotals();
}

} // namespace

#define PENRICOT_REFRESH_BENCH(name)                                                               \
    BENCHMARK(name)                                                                                \
        ->Arg(100'000)                                                                             \
        ->Arg(1'000'000)                                                                           \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

PENRICOT_REFRESH_BENCH(BM_FullRefresh);
PENRICOT_REFRESH_BENCH(BM_OpenAndFirstRefresh);
PENRICOT_REFRESH_BENCH(BM_AddThenRefresh);
PENRICOT_REFRESH_BENCH(BM_RebuildMonthTotals)->UseManualTime()->Iterations(3);
PENRICOT_REFRESH_BENCH(BM_RefreshAfterForeignInsert)->UseManualTime()->Iterations(3);
PENRICOT_REFRESH_BENCH(BM_RefreshTransactions);
PENRICOT_REFRESH_BENCH(BM_RefreshCategories);
PENRICOT_REFRESH_BENCH(BM_RefreshActualTotals);
PENRICOT_REFRESH_BENCH(BM_RefreshExpectedTotals);

BENCHMARK_MAIN();
