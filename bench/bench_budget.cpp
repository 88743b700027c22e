// Budgets on the 1M file: 10 000 more categories with a budget for each of the 12 months of
// 2024 (set in one command), then the Categories page's totals with their budget columns for
// one month after another: each month switch should stay under 50 ms of CPU.

#include "budget_generator.h"

#include "app/budget_commands.h"
#include "data/data_module.h"
#include "ledger/budget_store.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "shell/date_utils.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Categories = 10000;
constexpr int Year = GeneratedLastYear;

std::unique_ptr<Tdm> openCopy(const QTemporaryDir &folder)
{
    const QString work = folder.filePath(QStringLiteral("work.pnrc"));
    QFile::remove(work);
    QFile::copy(CachedBudgetFile(QStringLiteral("budget"), 1'000'000), work);
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(work, QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    TSqlTransaction tx(dm->Connection());
    for (int i = 0; i < Categories; ++i)
        dm->Connection().Execute(
            QStringLiteral("INSERT INTO categories (name, typeid) VALUES (:n, 1)"),
            {TParam::Text(QStringLiteral("n"), QStringLiteral("Budgeted %1").arg(i))});
    tx.Commit();
    dm->Categories().LoadCategories();
    return dm;
}

// Every new category gets a budget for each month of the year, as one command.
void setBudgets(Tdm &dm)
{
    QList<int> ids;
    for (const TCategory *c : dm.Categories().Categories())
        if (c->FName.startsWith(QLatin1String("Budgeted ")))
            ids << c->FId;
    TSqlTransaction tx(dm.Connection());
    for (const int catid : ids)
        for (int month = 1; month <= 12; ++month)
            dm.Budgets().SetBudget(catid, Year * 100 + month,
                                   TMoney::FromUnits(qint64(100 + month + catid % 7) * 10000));
    tx.Commit();
}

void BM_SetBudgets(benchmark::State &state)
{
    QTemporaryDir folder;
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = openCopy(folder);
        state.ResumeTiming();
        setBudgets(*dm);
    }
    state.counters["budget rows"] = Categories * 12;
}
BENCHMARK(BM_SetBudgets)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CategoriesMonthSwitch(benchmark::State &state)
{
    QTemporaryDir folder;
    auto dm = openCopy(folder);
    setBudgets(*dm);
    TPeriodTotals &totals = dm->Totals();
    int month = 0;
    for (auto _ : state) {
        dm->UpdateMonth(DateToDouble(QDate(Year, month % 12 + 1, 1)));
        totals.RefreshCategories(-1);
        ++month;
    }
    if (totals.quCategories().RecordCount() < Categories)
        state.SkipWithError("the categories are missing from the totals");
}
BENCHMARK(BM_CategoriesMonthSwitch)->Unit(benchmark::kMillisecond)->Iterations(24);

} // namespace

BENCHMARK_MAIN();
