// Adding a transaction from the quick entry panel until it is seen in the list and the totals:
// the panel's check and store, then the data work of the main window's refresh after an add
// (mask 61 with the Transactions page shown: actual totals, the working table positioned on the
// new row, expected totals). The panel runs offscreen on a generated budget file, December 2014.

#include "budget_generator.h"

#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "shell/date_utils.h"
#include "ui/category_combo_box.h"
#include "ui/entry_fields.h"
#include "ui/quick_entry_panel.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void refreshAfterAdd(Tdm &dm, int tid, bool categoriesPage)
{
    dm.Totals().RefreshActualTotals();
    dm.Transactions().RefreshTransactions(tid);
    dm.Totals().RefreshExpectedTotals();
    if (categoriesPage)
        dm.Totals().RefreshCategories(-1);
}

void addFromPanel(benchmark::State &state, bool categoriesPage)
{
    Tdm dm;
    dm.SetConnectionParameters(CachedBudgetFile(QStringLiteral("entry"), int(state.range(0))),
                               QString());
    dm.DBConnectionOpen();
    dm.CheckDatabase();
    dm.Categories().LoadCategories();
    dm.UpdateMonth(DateToDouble(QDate(2014, 12, 1)));
    refreshAfterAdd(dm, 0, true);

    TQuickEntryPanel panel(dm);
    int shown = 0;
    // Wall time of the refresh alone; the rest of an iteration is the check and the store.
    qint64 refreshNs = 0;
    QElapsedTimer clock;
    panel.OnTransactionAdded = [&](const TTransaction &t) {
        clock.start();
        refreshAfterAdd(dm, t.FId, categoriesPage);
        refreshNs += clock.nsecsElapsed();
        const TTransactionRow *row = dm.Transactions().tmTransactions().CurrentRow();
        shown = row && row->tid == t.FId ? shown + 1 : shown;
    };
    panel.SetDate(QDate(2014, 12, 15));
    panel.cbCategory->setCurrentIndex(1);
    for (auto _ : state) {
        panel.edAmount->setText(QStringLiteral("12.50"));
        if (panel.AddTransaction() <= 0) {
            state.SkipWithError("nothing was added");
            return;
        }
    }
    if (shown != int(state.iterations()))
        state.SkipWithError("the new row was not the current row of the list");
    state.counters["rows"] = double(dm.Transactions().tmTransactions().RecordCount());
    state.counters["refresh_ms"] =
        benchmark::Counter(double(refreshNs) / 1e6, benchmark::Counter::kAvgIterations);
}

void BM_QuickEntryAdd(benchmark::State &state)
{
    addFromPanel(state, false);
}

void BM_QuickEntryAddCategoriesShown(benchmark::State &state)
{
    addFromPanel(state, true);
}

} // namespace

BENCHMARK(BM_QuickEntryAdd)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QuickEntryAddCategoriesShown)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
