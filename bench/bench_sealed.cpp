// What password protection costs: the same generated budget file plain (second argument 0) and
// sealed (1) for opening, a month switch with its refresh, the totals, importing a 10 000-line
// statement and exporting a month; and the quick check that a file not closed by the program
// gets before use. Opening a sealed file includes the key derivation (Argon2id, about 0.1 s by
// design); the other figures are on an open file.

#include "budget_generator.h"
#include "statement_generator.h"

#include "app/import_review.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/transaction_store.h"
#include "reports/csv_export.h"
#include "shell/date_utils.h"
#include "store/sql_engine.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const QString Password = QStringLiteral("bench password");

// The generated file, or its sealed copy (made once).
QString budgetFile(int transactions, bool sealed)
{
    const QString plain = CachedBudgetFile(QStringLiteral("sealed"), transactions);
    if (!sealed)
        return plain;
    static std::map<int, QString> copies;
    auto found = copies.find(transactions);
    if (found != copies.end())
        return found->second;
    const QString copy = plain + QStringLiteral(".sealed.pnrc");
    QFile::remove(copy);
    TSqlConnection c;
    c.Open(plain, QString());
    c.ExportTo(copy, Password);
    copies[transactions] = copy;
    return copy;
}

QString passwordOf(bool sealed)
{
    return sealed ? Password : QString();
}

std::unique_ptr<Tdm> openBudget(const QString &file, bool sealed)
{
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(file, passwordOf(sealed));
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->Categories().LoadCategories();
    return dm;
}

void refresh(Tdm &dm)
{
    dm.Transactions().RefreshTransactions(0);
    dm.Totals().RefreshCategories(-1);
    dm.Totals().RefreshActualTotals();
    dm.Totals().RefreshExpectedTotals();
}

void BM_Open(benchmark::State &state)
{
    const bool sealed = state.range(1) != 0;
    const QString file = budgetFile(int(state.range(0)), sealed);
    openBudget(file, sealed).reset(); // a clean close: later openings skip the quick check
    for (auto _ : state) {
        auto dm = openBudget(file, sealed);
        dm->UpdateMonth(DateToDouble(QDate(2014, 12, 1)));
        refresh(*dm);
    }
}

void BM_MonthSwitch(benchmark::State &state)
{
    const bool sealed = state.range(1) != 0;
    const auto dm = openBudget(budgetFile(int(state.range(0)), sealed), sealed);
    int month = 0;
    for (auto _ : state) {
        dm->UpdateMonth(DateToDouble(QDate(2005 + month / 12 % 20, 1 + month % 12, 1)));
        refresh(*dm);
        month += 7;
    }
}

void BM_Totals(benchmark::State &state)
{
    const bool sealed = state.range(1) != 0;
    const auto dm = openBudget(budgetFile(int(state.range(0)), sealed), sealed);
    dm->UpdateMonth(DateToDouble(QDate(2014, 12, 1)));
    for (auto _ : state) {
        dm->Totals().RefreshActualTotals();
        dm->Totals().RefreshExpectedTotals();
        benchmark::DoNotOptimize(dm->Totals().TotalOut);
    }
}

void BM_Import(benchmark::State &state)
{
    const bool sealed = state.range(1) != 0;
    const QString source = budgetFile(int(state.range(0)), sealed);
    const QString statement = CachedStatementFile(QStringLiteral("qif"), 10'000);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("budget.pnrc"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(source, copy);
        auto dm = openBudget(copy, sealed);
        state.ResumeTiming();
        TImportReview review(*dm);
        QString error;
        if (!review.ShowFile(statement, {}, {}, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        review.SelectAll(true);
        benchmark::DoNotOptimize(review.AddImportedTransactions());
        state.PauseTiming();
        review.Clear();
        dm.reset();
        state.ResumeTiming();
    }
}

void BM_ExportMonth(benchmark::State &state)
{
    const bool sealed = state.range(1) != 0;
    const auto dm = openBudget(budgetFile(int(state.range(0)), sealed), sealed);
    QTemporaryDir dir;
    for (auto _ : state) {
        dm->UpdateMonth(DateToDouble(QDate(2014, 12, 1)));
        dm->Transactions().RefreshTransactions(0);
        ExportTransactionsToFile(*dm, dir.filePath(QStringLiteral("month.csv")));
    }
}

void BM_QuickCheck(benchmark::State &state)
{
    const bool sealed = state.range(1) != 0;
    const QString file = budgetFile(int(state.range(0)), sealed);
    TSqlConnection c;
    c.Open(file, passwordOf(sealed));
    for (auto _ : state)
        if (!c.CheckIntegrity(false).isEmpty())
            state.SkipWithError("the generated file fails the quick check");
    state.counters["MiB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int sealed : {0, 1})
        b->Args({1'000'000, sealed});
    b->ArgNames({"transactions", "sealed"})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Open)->Apply(sizes);
BENCHMARK(BM_MonthSwitch)->Apply(sizes);
BENCHMARK(BM_Totals)->Apply(sizes);
BENCHMARK(BM_Import)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_ExportMonth)->Apply(sizes);
BENCHMARK(BM_QuickCheck)->Apply(sizes)->Iterations(3);

BENCHMARK_MAIN();
