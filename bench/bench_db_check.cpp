// Opening a budget file and checking its layout reads the catalogue, not the rows: the cost
// should be about the same for 10 000 and for 1 000 000 transactions.

#include "budget_generator.h"
#include "store/data_module.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A checked budget file with the given number of transactions, made once per size.
QString budgetFile(int transactions)
{
    static std::map<int, QString> made;
    auto found = made.find(transactions);
    if (found != made.end())
        return found->second;
    const QString file = folder().filePath(QStringLiteral("budget-%1.pnrc").arg(transactions));
    GenerateBudgetFile(file, transactions);
    made[transactions] = file;
    return file;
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
