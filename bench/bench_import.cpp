// Reading speed of the statement readers on generated statements of 100 000 transactions.
// Reported as bytes per second of the file's text (decoding, line splitting and reading).
#include "statement_generator.h"

#include "import/ofx_parser.h"
#include "import/qif_parser.h"
#include "import/statement_format.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"

#include <QLocale>

#include <benchmark/benchmark.h>

namespace {

// Every reader must hand over exactly this many transactions per pass; any other count marks the
// run as an error instead of reporting a speed.
constexpr int transactionCount = 100000;

// Answers yes to every progress call, so no reader stops early; its two numbers are not looked at.
const TLoadCallback keepLoading = [](int, int) { return true; };

void BM_ReadOfx(benchmark::State &state)
{
    // Each benchmark sets the C locale as the default, so readers that use the default QLocale
    // parse alike on any machine.
    QLocale::setDefault(QLocale::c());
    // Generated once outside the loop; each pass times decoding, line splitting and reading only.
    const QByteArray bytes = MakeOfxStatement(transactionCount);
    for (auto _ : state) {
        int delivered = 0;
        const QString text = DecodeStatementText(bytes);
        // The line views point into text, which has to live until the parse below returns.
        const QList<QStringView> lines = SplitStatementLineViews(text);
        TOFXParser::ParseStrings(lines, QStringLiteral("bench.ofx"), keepLoading,
                                 [&](std::unique_ptr<TParsedTransaction>) { ++delivered; });
        if (delivered != transactionCount)
            state.SkipWithError("wrong count");
    }
    // Counts the raw bytes, not the decoded text: for example, three passes over a 10 MiB
    // statement report 30 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_ReadQif(benchmark::State &state)
{
    QLocale::setDefault(QLocale::c());
    const QByteArray bytes = MakeQifStatement(transactionCount);
    for (auto _ : state) {
        int delivered = 0;
        const QString text = DecodeStatementText(bytes);
        const QList<QStringView> lines = SplitStatementLineViews(text);
        TQIFParser::ParseStrings(
            lines, QStringLiteral("bench.qif"), keepLoading,
            [&](std::unique_ptr<TParsedTransaction>) { ++delivered; }, [] {},
            QStringLiteral("m/d/y"), QString());
        if (delivered != transactionCount)
            state.SkipWithError("wrong count");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_ReadCsv(benchmark::State &state)
{
    QLocale::setDefault(QLocale::c());
    const QByteArray bytes = MakeCsvStatement(transactionCount);
    for (auto _ : state) {
        int delivered = 0;
        // The comma is given here, unlike the bank table below, which passes QChar() so the reader
        // finds the separator itself.
        std::shared_ptr<TCSVTable> table =
            CSVTableFromText(DecodeStatementText(bytes), QLatin1Char(','));
        TCSVConfig config = PreselectCSVColumns(table->columns);
        config.CSVDataset = table;
        // The lambda below returns this same prepared config for whatever name it is given.
        config.complete = true;
        ReadCSVStatement(
            QStringLiteral("bench.csv"), QStringLiteral("m/d/y"),
            [&](const QString &) { return config; }, [] {},
            [&](std::unique_ptr<TParsedTransaction>) { ++delivered; }, keepLoading);
        if (delivered != transactionCount)
            state.SkipWithError("wrong count");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// A bank's own table as it comes: a preamble, semicolons, Windows-1250 text without a
// declaration, amounts with a currency code, the separator and the columns found by the reader.
QByteArray makeBankCsv()
{
    // The preamble lines come before the header, so the reader has to find the table beneath them.
    QByteArray text = "Account;CZ6508000000192000145399\nPeriod;01.01.2020 - 31.12.2020\n"
                      "Date;Description;Amount;D/C;Reference\n";
    for (int i = 0; i < transactionCount; ++i) {
        // Days run 1 to 28 and months 1 to 12, so every date is valid as d/m/y: for example, i =
        // 30 gives 3.7.2020.
        text += QByteArray::number(1 + i % 28) + "." + QByteArray::number(1 + i % 12) + ".2020;";
        text += "Platba kart\xEC \x8A"
                "koda " +
                QByteArray::number(i % 97) + ";" + QByteArray::number(i % 1000) + ",25 CZK;" +
                (i % 3 ? "D" : "C") + ";" + QByteArray::number(1000000 + i) + "\n";
    }
    return text;
}

void BM_ReadBankCsv(benchmark::State &state)
{
    QLocale::setDefault(QLocale::c());
    const QByteArray bytes = makeBankCsv();
    for (auto _ : state) {
        int delivered = 0;
        const QString text = DecodeStatementText(bytes);
        if (DetectStatementFormat(QStringLiteral("TXT"), text) != StatementFormat::CSV)
            state.SkipWithError("not a table");
        std::shared_ptr<TCSVTable> table = CSVTableFromText(text, QChar());
        TCSVConfig config = PreselectCSVColumns(*table);
        // Only the description and amount columns are set by hand; the D/C flag column is left to
        // the preselection.
        config.Description1Field = 1;
        config.AmountInField = 2;
        config.CSVDataset = table;
        config.complete = true;
        ReadCSVStatement(
            QStringLiteral("bench.txt"), QStringLiteral("d/m/y"),
            [&](const QString &) { return config; }, [] {},
            [&](std::unique_ptr<TParsedTransaction>) { ++delivered; }, keepLoading);
        // FlagField 3 shows that the preselection found the D/C column without help.
        if (delivered != transactionCount || config.FlagField != 3)
            state.SkipWithError("wrong count");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

} // namespace

BENCHMARK(BM_ReadOfx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBankCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
