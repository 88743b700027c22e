// Opening a budget file and checking its layout reads the catalogue, not the rows: the cost
// should be about the same for 10 000 and for 1 000 000 transactions.

#include "budget_generator.h"
#include "data/data_module.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QString budgetFile(int transactions)
{
    return CachedBudgetFile(QStringLiteral("budget"), transactions);
}

void BM_OpenAndCheck(benchmark::State &state)
{
    const QString file = budgetFile(int(state.range(0)));
    for (auto _ : state) {
        Tdm dm;
        dm.SetConnectionParameters(file, QString());
        dm.DBConnectionOpen();
        const QStringList executed = dm.CheckDatabase();
        if (!executed.isEmpty())
            state.SkipWithError("the check changed an up-to-date file");
        dm.DBConnectionClose();
    }
    state.counters["transactions"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_OpenAndCheck)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
