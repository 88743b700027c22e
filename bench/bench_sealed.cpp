// What password protection costs: the same generated budget file plain (second argument 0) and
// sealed (1) for opening, a month switch with its refresh, the totals, importing a 10 000-line
// statement and exporting a month; and the quick check that a file not closed by the program
// gets before use, with the comparison of a sealed file's pages with those of its last clean
// close that such a file also gets. Opening a sealed file includes the key derivation (Argon2id,
// about 0.1 s by design), which is also timed alone; the other figures are on an open file. At
// the end each figure is printed beside the plain one with their ratio and the target.

#include "budget_generator.h"
#include "statement_generator.h"

#include "app/import_review.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/transaction_store.h"
#include "reports/csv_export.h"
#include "shell/date_utils.h"
#include "store/sealed_vfs.h"
#include "store/sql_engine.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>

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
    const QString statement = CachedStatementFile(QStringLiteral("qif"), int(state.range(2)));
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

// The key derivation alone: the part of a sealed file's opening that is slow by design.
void BM_KeyDerivation(benchmark::State &state)
{
    const QString file = budgetFile(int(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(SealedVfs::KeyForFile(file, Password));
}

// One pass over every page's seal, compared with the digest of the last clean close.
void BM_PageDigest(benchmark::State &state)
{
    const QString file = budgetFile(int(state.range(0)), true);
    openBudget(file, true).reset(); // recorded at a clean close
    TSqlConnection c;
    c.Open(file, Password);
    for (auto _ : state)
        if (c.CheckPages().state != SealedVfs::TPagesState::Verified)
            state.SkipWithError("the pages differ from those of the clean close");
    state.counters["MiB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
}

// Prints, after Google Benchmark's own lines, each figure of a sealed file beside the plain one.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        const auto figure = [&](const std::string &name, int sealed) {
            return find(name + "/transactions:1000000/sealed:" + std::to_string(sealed));
        };
        const auto derivation = find("BM_KeyDerivation/transactions:1000000");
        char line[200];
        out << "\n1 000 000 transactions        plain ms   sealed ms   ratio   target\n";
        const auto row = [&](const std::string &label, std::optional<double> plain,
                             std::optional<double> sealed, const char *target) {
            if (!plain || !sealed)
                return;
            std::snprintf(line, sizeof line, "%-28s %9.1f %11.1f %7.2f   %s\n", label.c_str(),
                          *plain, *sealed, *sealed / *plain, target);
            out << line;
        };
        const auto alone = [&](const char *label, std::optional<double> ms) {
            if (!ms)
                return;
            std::snprintf(line, sizeof line, "%-28s %21.1f\n", label, *ms);
            out << line;
        };
        row("open (with the derivation)", figure("BM_Open", 0), figure("BM_Open", 1), "-");
        if (derivation && figure("BM_Open", 1))
            row("open (without it)", figure("BM_Open", 0), *figure("BM_Open", 1) - *derivation,
                "<= 1.15");
        row("month switch", figure("BM_MonthSwitch", 0), figure("BM_MonthSwitch", 1), "<= 1.15");
        row("totals", figure("BM_Totals", 0), figure("BM_Totals", 1), "<= 1.15");
        for (const std::string lines : {"100", "10000"})
            row("import (" + lines + " lines)", withLines("BM_Import", 0, lines),
                withLines("BM_Import", 1, lines), "<= 1.15");
        row("export (a month)", figure("BM_ExportMonth", 0), figure("BM_ExportMonth", 1),
            "<= 1.15");
        row("quick check", figure("BM_QuickCheck", 0), figure("BM_QuickCheck", 1),
            "sealed < 1000 ms");
        alone("key derivation (Argon2id)", derivation);
        alone("pages against the record", find("BM_PageDigest/transactions:1000000"));
    }

private:
    // The time of the run with that name, also when the name goes on (fixed iterations).
    std::optional<double> find(const std::string &name) const
    {
        for (const auto &[runName, ms] : m_ms)
            if (runName == name || runName.rfind(name + '/', 0) == 0)
                return ms;
        return std::nullopt;
    }
    std::optional<double> withLines(const std::string &name, int sealed,
                                    const std::string &lines) const
    {
        return find(name + "/transactions:1000000/sealed:" + std::to_string(sealed) +
                    "/lines:" + lines);
    }

    std::map<std::string, double> m_ms;
};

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
// The 10 000-line statement is the figure; the 100-line one gives the ratio in a hundredth
// of the time while each line's duplicate check reads the whole transactions table.
BENCHMARK(BM_Import)
    ->ArgsProduct({{1'000'000}, {0, 1}, {100, 10'000}})
    ->ArgNames({"transactions", "sealed", "lines"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ExportMonth)->Apply(sizes);
BENCHMARK(BM_QuickCheck)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_KeyDerivation)
    ->Args({1'000'000})
    ->ArgNames({"transactions"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDigest)
    ->Args({1'000'000})
    ->ArgNames({"transactions"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
