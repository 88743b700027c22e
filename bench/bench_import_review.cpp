// The import review of a 10 000-line statement: reading it into review rows (categories from
// learned patterns, duplicate checks against a budget file that already holds a year of
// transactions) and "Proceed" storing every row in one engine transaction.

#include "budget_generator.h"
#include "statement_generator.h"

#include "app/import_review.h"
#include "data/data_module.h"
#include "import/import_store.h"
#include "ledger/category_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<Tdm> openCopy(const QTemporaryDir &dir, int transactions)
{
    const QString copy = dir.filePath(QStringLiteral("budget.pnrc"));
    QFile::remove(copy);
    QFile::copy(CachedBudgetFile(QStringLiteral("review"), transactions), copy);
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(copy, QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->Categories().LoadCategories();
    // A few learned patterns, as a user who imported before has them.
    for (int i = 0; i < 50; ++i)
        dm->Imports().LearnImportPattern(QStringLiteral("PAYEE %1").arg(i), 1 + i % 40);
    return dm;
}

void BM_ReviewStatement(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto dm = openCopy(dir, 100000);
    const QString statement = CachedStatementFile(QStringLiteral("qif"), int(state.range(0)));
    for (auto _ : state) {
        TImportReview review(*dm);
        QString error;
        if (!review.ShowFile(statement, {}, {}, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(review.CheckedCount());
    }
}

void BM_ProceedStoresEveryRow(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString statement = CachedStatementFile(QStringLiteral("qif"), int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = openCopy(dir, 100000);
        TImportReview review(*dm);
        QString error;
        review.ShowFile(statement, {}, {}, &error);
        review.SelectAll(true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(review.AddImportedTransactions());
        state.PauseTiming();
        review.Clear();
        dm.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ReviewStatement)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProceedStoresEveryRow)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
