// Printed reports of a large working table: a 100 000-row transaction report written to PDF
// (target: under 10 s, memory that does not grow with the page count) and the time until the
// preview can show its first page.

#include "budget_generator.h"

#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "reports/form_report_preview.h"
#include "reports/report_builder.h"
#include "reports/report_export.h"
#include "reports/report_painter.h"
#include "shell/date_utils.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

namespace {

// The whole generated range as the working period: every transaction in the table.
std::unique_ptr<Tdm> openAllTransactions(int transactions)
{
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(CachedBudgetFile(QStringLiteral("reports"), transactions),
                                QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->Categories().LoadCategories();
    dm->UpdateDays(DateToDouble(QDate(GeneratedLastYear, 12, 31)),
                   DateToDouble(QDate(GeneratedFirstYear, 1, 1)));
    dm->Transactions().RefreshTransactions(0);
    return dm;
}

std::unique_ptr<TReportLayout> transactionReport(Tdm &dm)
{
    TReportRequest request;
    request.period = QStringLiteral("2005 - 2024");
    request.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return MakeReport(dm, request, TReportTexts());
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1048576.0
                             : 0;
}

void BM_TransactionReportToPdf(benchmark::State &state)
{
    const auto dm = openAllTransactions(int(state.range(0)));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.pdf"));
    int pages = 0;
    double growth = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        const auto layout = transactionReport(*dm);
        ExportReport(*layout, target, TReportFileFormat::Pdf);
        pages = layout->PageCount();
        growth = std::max(growth, residentMegabytes() - before);
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = double(dm->Transactions().tmTransactions().RecordCount());
    state.counters["pdf_MB"] = double(QFile(target).size()) / 1048576.0;
    state.counters["rss_growth_MB"] = growth;
}

// From the command to the preview window holding its first page: the page breaks of every row
// are found, only the first page is laid out and painted.
void BM_PreviewFirstPage(benchmark::State &state)
{
    const auto dm = openAllTransactions(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        const auto layout = transactionReport(*dm);
        const TfmReportPreview preview(*layout, nullptr);
        pages = preview.PageCount();
        benchmark::DoNotOptimize(preview.PageImage().constBits());
    }
    state.counters["pages"] = pages;
}

} // namespace

BENCHMARK(BM_TransactionReportToPdf)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewFirstPage)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
int main(int argc, char **argv)
{
    // Fonts and the preview window need the application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
