// Deleting a category that 100 000 transactions use: the transactions and the recurring
// transactions move to another category and the category is deleted, in one engine
// transaction. Each round works on a fresh copy of the same file.

#include "budget_generator.h"

#include "data/data_module.h"
#include "ledger/category_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Used = 100000;
constexpr int OldCategory = 20;
constexpr int NewCategory = 21;

// A generated file of twice the size in which the first 100 000 transactions and every other
// recurring transaction belong to one category.
QString templateFile()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString name = folder.filePath(QStringLiteral("template.pnrc"));
        QFile::copy(CachedBudgetFile(QStringLiteral("categories"), 2 * Used), name);
        Tdm dm;
        dm.SetConnectionParameters(name, QString());
        dm.DBConnectionOpen();
        TSqlTransaction tx(dm.Connection());
        dm.Connection().Execute(
            QStringLiteral("UPDATE transactions SET catid=:c WHERE tid IN "
                           "(SELECT tid FROM transactions ORDER BY tid LIMIT :n)"),
            {TParam::Integer(QStringLiteral("c"), OldCategory),
             TParam::Integer(QStringLiteral("n"), Used)});
        dm.Connection().Execute(QStringLiteral("UPDATE schedule SET catid=:c WHERE atid % 2 = 0"),
                                {TParam::Integer(QStringLiteral("c"), OldCategory)});
        tx.Commit();
        return name;
    }();
    return file;
}

void BM_ReplaceAndDeleteCategory(benchmark::State &state)
{
    const QString source = templateFile();
    QTemporaryDir folder;
    const QString work = folder.filePath(QStringLiteral("work.pnrc"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(source, work);
        auto dm = std::make_unique<Tdm>();
        dm->SetConnectionParameters(work, QString());
        dm->DBConnectionOpen();
        dm->Categories().LoadCategories();
        state.ResumeTiming();

        // What the delete command does once the user has chosen the replacement.
        const bool used = dm->Categories().CheckExistingTransactions(OldCategory);
        const bool done = dm->Categories().ReplaceAndDeleteCategory(OldCategory, NewCategory);

        state.PauseTiming();
        if (!used || !done ||
            dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions WHERE catid=:c"),
                       QString(), {TParam::Integer(QStringLiteral("c"), OldCategory)})
                    .toInt() != 0)
            state.SkipWithError("the category was not replaced");
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["transactions moved"] = Used;
}
BENCHMARK(BM_ReplaceAndDeleteCategory)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
