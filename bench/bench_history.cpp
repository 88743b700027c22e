// What the history of changes costs on a large budget file: adding one transaction and importing
// a 10 000-line statement with and without recording (a file without the history tables records
// nothing), undoing and redoing that import, and opening the history window with a full history.
// Run with --benchmark_filter to pick; the size of the file is the first argument of each.

#include "budget_generator.h"
#include "statement_generator.h"

#include "app/history_commands.h"
#include "app/import_review.h"
#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"
#include "ui/form_history.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<Tdm> openCopy(const QTemporaryDir &dir, int transactions, bool recorded)
{
    const QString copy = dir.filePath(QStringLiteral("budget.pnrc"));
    QFile::remove(copy);
    QFile::copy(CachedBudgetFile(QStringLiteral("history"), transactions), copy);
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(copy, QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->Categories().LoadCategories();
    if (!recorded) {
        dm->Connection().Execute(QStringLiteral("DROP TABLE ") + ChangeHistory::ChangesTable);
        dm->Connection().Execute(QStringLiteral("DROP TABLE ") + ChangeHistory::Table);
    }
    return dm;
}

// One transaction added as the quick entry panel adds it.
void BM_Add(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto dm = openCopy(dir, int(state.range(0)), state.range(1) != 0);
    int i = 0;
    for (auto _ : state) {
        TTransaction t;
        t.FDate = DateToDouble(QDate(2024, 6, 1 + i++ % 28));
        t.FTransactionType = ttExpense;
        t.FAmountOut = TMoney::FromUnits(12500);
        t.FCategory = 20;
        t.FNotes = QStringLiteral("bakery");
        benchmark::DoNotOptimize(Commands::AddTransaction(*dm, t));
    }
}

// Stores every line of a 10 000-line statement ("Proceed" of the import review).
void BM_Import(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString statement = CachedStatementFile(QStringLiteral("qif"), 10000);
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = openCopy(dir, int(state.range(0)), state.range(1) != 0);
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

// Undoes (and then redoes) the import of 10 000 lines; only the step is timed.
void BM_UndoRedoImport(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString statement = CachedStatementFile(QStringLiteral("qif"), 10000);
    auto dm = openCopy(dir, int(state.range(0)), true);
    {
        TImportReview review(*dm);
        QString error;
        review.ShowFile(statement, {}, {}, &error);
        review.SelectAll(true);
        review.AddImportedTransactions();
    }
    const bool undo = state.range(1) != 0;
    for (auto _ : state) {
        if (!undo) {
            state.PauseTiming();
            Commands::Undo(*dm);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(undo ? Commands::Undo(*dm) : Commands::Redo(*dm));
        if (undo) {
            state.PauseTiming();
            Commands::Redo(*dm);
            state.ResumeTiming();
        }
    }
}

// The history window with 1000 kept changes, from nothing to filled.
void BM_OpenHistoryWindow(benchmark::State &state)
{
    QTemporaryDir dir;
    auto dm = openCopy(dir, int(state.range(0)), true);
    for (int i = 0; i < ChangeHistory::DefaultKeep; ++i)
        Commands::MoveTransactions(*dm, {1 + i}, 20);
    for (auto _ : state) {
        TfmHistory window(*dm, {});
        benchmark::DoNotOptimize(window.grHistory->rowCount());
    }
}

} // namespace

BENCHMARK(BM_Add)
    ->ArgsProduct({{1000000}, {0, 1}})
    ->ArgNames({"transactions", "recorded"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Import)
    ->ArgsProduct({{1000000}, {0, 1}})
    ->ArgNames({"transactions", "recorded"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_UndoRedoImport)
    ->ArgsProduct({{1000000}, {1, 0}})
    ->ArgNames({"transactions", "undo"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenHistoryWindow)
    ->Arg(1000000)
    ->ArgName("transactions")
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
