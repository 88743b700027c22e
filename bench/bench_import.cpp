// Reading speed of the statement readers on generated statements of 100 000 transactions.
// Reported as bytes per second of the file's text (decoding, line splitting and reading).
#include "statement_generator.h"

#include "import/ofx_parser.h"
#include "import/qif_parser.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"

#include <QLocale>

#include <benchmark/benchmark.h>

namespace {

constexpr int transactionCount = 100000;

const TLoadCallback keepLoading = [](int, int) { return true; };

void BM_ReadOfx(benchmark::State &state)
{
    QLocale::setDefault(QLocale::c());
    const QByteArray bytes = MakeOfxStatement(transactionCount);
    for (auto _ : state) {
        int delivered = 0;
        const QString text = DecodeStatementText(bytes);
        const QList<QStringView> lines = SplitStatementLineViews(text);
        TOFXParser::ParseStrings(lines, QStringLiteral("bench.ofx"), keepLoading,
                                 [&](std::unique_ptr<TParsedTransaction>) { ++delivered; });
        if (delivered != transactionCount)
            state.SkipWithError("wrong count");
    }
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
        std::shared_ptr<TCSVTable> table =
            CSVTableFromText(DecodeStatementText(bytes), QLatin1Char(','));
        TCSVConfig config = PreselectCSVColumns(table->columns);
        config.CSVDataset = table;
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

} // namespace

BENCHMARK(BM_ReadOfx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
