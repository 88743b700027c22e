// The data work of one full refresh of the main window for a month: the working table, the
// category totals with their detail, the actual totals and the expected totals. December is
// measured, the month with the longest year-to-date range.

#include "budget_generator.h"

#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "shell/date_utils.h"
#include "store/data_module.h"
#include "store/query.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString budgetFile(int transactions)
{
    static std::map<int, QString> made;
    auto found = made.find(transactions);
    if (found != made.end())
        return found->second;
    const QString file = folder().filePath(QStringLiteral("refresh-%1.pnrc").arg(transactions));
    GenerateBudgetFile(file, transactions);
    made[transactions] = file;
    return file;
}

std::unique_ptr<Tdm> openBudget(benchmark::State &state)
{
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(budgetFile(int(state.range(0))), QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->Categories().LoadCategories();
    dm->UpdateMonth(DateToDouble(QDate(2014, 12, 1)));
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
    for (auto _ : state) {
        dm->Transactions().RefreshTransactions(0);
        dm->Totals().RefreshCategories(-1);
        dm->Totals().RefreshActualTotals();
        dm->Totals().RefreshExpectedTotals();
    }
    state.counters["rows"] = double(dm->Transactions().tmTransactions().RecordCount());
    state.counters["TotalOut"] = dm->Totals().TotalOut;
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
PENRICOT_REFRESH_BENCH(BM_RefreshTransactions);
PENRICOT_REFRESH_BENCH(BM_RefreshCategories);
PENRICOT_REFRESH_BENCH(BM_RefreshActualTotals);
PENRICOT_REFRESH_BENCH(BM_RefreshExpectedTotals);

BENCHMARK_MAIN();
