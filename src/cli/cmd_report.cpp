// penricot-cli report FILE --kind transactions|summary|summary-ytd|summary-12m|colors
//   --month YYYY-MM --out FILE.pdf|.html|.rtf [--password-stdin]: a month's printed report as a
// file, in English and the user's number and date formats.

#include "cli/cli_command.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/transaction_store.h"
#include "reports/report_builder.h"
#include "reports/report_export.h"
#include "shell/date_utils.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>

namespace {

// Unlike the registrar's text, this carries the "usage: penricot-cli " prefix and a newline, so it
// is printed as it is.
const char Usage[] =
    "usage: penricot-cli report FILE --kind transactions|summary|summary-ytd|summary-12m|colors "
    "--month YYYY-MM --out FILE.pdf|.html|.rtf [--password-stdin]\n";

int runReport(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    bool ok = true;
    // All options are taken out before the positional checks, so they may appear anywhere on the
    // line.
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString kindText = Cli::takeOption(args, QStringLiteral("--kind"), ok);
    const QString monthText = Cli::takeOption(args, QStringLiteral("--month"), ok);
    const QString outName = Cli::takeOption(args, QStringLiteral("--out"), ok);
    // A missing or unknown kind gives no value and is refused with the other usage errors below.
    const std::optional<TReportKind> kind = ReportKindOf(kindText);
    QDate month;
    QString why;
    // A month that is given but refused is named with the reason.
    if (!monthText.isNull() && !Cli::readMonth(QStringLiteral("--month"), monthText, month, why))
        return Cli::usageError(err, QString::fromLatin1(Usage), why);
    const std::optional<TReportFileFormat> format = ReportFileFormatOf(outName);
    // Every remaining usage error is checked at once and prints only the usage text. A missing
    // --month leaves the date invalid and ends up here without a reason.
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) || !kind ||
        !month.isValid() || outName.isEmpty() || !format) {
        err << Usage;
        err.flush();
        return 2;
    }
    // Text is laid out with fonts, which only a GUI application has (the platform needs no
    // display: main starts this command offscreen).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err << "penricot-cli: the report command needs the GUI platform\n";
        err.flush();
        return 1;
    }

    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    dm.Categories().LoadCategories();
    // The month is set before anything is refreshed; the report period below is read back from
    // dm.FromDate.
    dm.UpdateMonth(DateToDouble(month));
    // The transactions report needs the transaction list loaded; every other kind works from the
    // category totals.
    if (*kind == TReportKind::Transactions)
        dm.Transactions().RefreshTransactions(0);
    else
        dm.Totals().RefreshCategories(-1);

    const TReportTexts texts;
    TReportRequest request;
    request.kind = *kind;
    request.locale = QLocale();
    request.period = ReportMonthText(dm.FromDate, request.locale);
    // Both period texts are the same month: this command always reports a single month.
    request.period1 = request.period;
    // Failures in building or exporting the report arrive as TReportError and end with exit 1.
    try {
        const std::unique_ptr<TReportLayout> layout = MakeReport(dm, request, texts);
        ExportReport(*layout, outName, *format);
        // For example "out.pdf: 1 page" or "out.pdf: 3 pages".
        out << QDir::toNativeSeparators(outName) << ": " << layout->PageCount()
            << (layout->PageCount() == 1 ? " page\n" : " pages\n");
        out.flush();
    } catch (const TReportError &e) {
        err << "penricot-cli: " << e.message() << '\n';
        err.flush();
        return 1;
    }
    return 0;
}

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("report"),
    QStringLiteral("report FILE --kind transactions|summary|summary-ytd|summary-12m|colors "
                   "--month YYYY-MM --out FILE.pdf|.html|.rtf [--password-stdin]"),
    runReport,
});

} // namespace
