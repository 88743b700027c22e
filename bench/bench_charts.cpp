// Redrawing the Overview page after a month change: the data of the totals overview (twelve
// months of actual plus expected totals and the running balance) and of the expenses pie, and
// both charts drawn offscreen.

#include "budget_generator.h"

#include "data/data_module.h"
#include "ledger/category_store.h"
#include "shell/date_utils.h"
#include "ui/chart_data.h"
#include "ui/charts.h"

#include <QApplication>
#include <QDate>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<Tdm> openBudget(benchmark::State &state)
{
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(CachedBudgetFile(QStringLiteral("charts"), int(state.range(0))),
                                QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->Categories().LoadCategories();
    return dm;
}

// Each iteration is another month, as a user stepping through the calendar.
QDate monthOf(int iteration)
{
    return QDate(2014, 1, 15).addMonths(iteration % 96);
}

void BM_OverviewData(benchmark::State &state)
{
    const auto dm = openBudget(state);
    int i = 0;
    for (auto _ : state) {
        const QDate month = monthOf(i++);
        benchmark::DoNotOptimize(TotalsOverviewData(*dm, month));
        benchmark::DoNotOptimize(
            ExpensesPieData(*dm, month, TPiePeriod::CurrentMonth, false, false));
    }
}

void BM_OverviewPageRedraw(benchmark::State &state)
{
    const auto dm = openBudget(state);
    TTotalsOverviewChart overview;
    TExpensesPieChart pie;
    overview.resize(800, 600);
    pie.resize(800, 600);
    int i = 0;
    for (auto _ : state) {
        const QDate month = monthOf(i++);
        overview.DrawTotalsOverview(*dm, month);
        pie.DrawExpensesPie(*dm, month);
        benchmark::DoNotOptimize(overview.grab());
        benchmark::DoNotOptimize(pie.grab());
    }
}

} // namespace

BENCHMARK(BM_OverviewData)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverviewPageRedraw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
