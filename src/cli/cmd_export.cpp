// penricot-cli export FILE --table transactions|categories --month YYYY-MM --out FILE.csv
//   [--password-stdin]: a month's transactions or category totals as a CSV file (UTF-8 with a
// byte-order mark, the user's separators).

#include "cli/cli_command.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/transaction_store.h"
#include "reports/csv_export.h"
#include "shell/date_utils.h"

#include <QDate>
#include <QDir>

namespace {

// Writes one month of a budget file to CSV. runExport checks the options, opens the file, loads
// the categories and moves the data module's period to the month with UpdateMonth; the CSV export
// functions then read that period from dm. A TReportError they throw becomes a message and exit 1;
// on success the output name is printed with native separators.
const char Usage[] = "usage: penricot-cli export FILE --table transactions|categories "
                     "--month YYYY-MM --out FILE.csv [--password-stdin]\n";

int runExport(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString table = Cli::takeOption(args, QStringLiteral("--table"), ok);
    const QString monthText = Cli::takeOption(args, QStringLiteral("--month"), ok);
    const QString outName = Cli::takeOption(args, QStringLiteral("--out"), ok);
    QDate month;
    QString why;
    // A month that is given but refused is named with the reason.
    if (!monthText.isNull() && !Cli::readMonth(QStringLiteral("--month"), monthText, month, why))
        return Cli::usageError(err, QString::fromLatin1(Usage), why);
    const bool transactions = table == QLatin1String("transactions");
    // An absent --month leaves month invalid, so this one check also refuses a missing month;
    // --out must be given and not empty, and --table must name one of the two tables.
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        (!transactions && table != QLatin1String("categories")) || !month.isValid() ||
        outName.isEmpty()) {
        err << Usage;
        err.flush();
        return 2;
    }

    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    dm.Categories().LoadCategories();
    // Must come before the export, which is given only dm and the output name, not the month.
    dm.UpdateMonth(DateToDouble(month));
    try {
        if (transactions) {
            ExportPeriodTransactionsToFile(dm, outName);
        } else {
            // The category totals are refreshed for the new period before the summary is written
            // from them.
            dm.Totals().RefreshCategories(-1);
            ExportCategoriesSummaryToFile(dm, outName, dm.FromDate);
        }
    } catch (const TReportError &e) {
        err << "penricot-cli: " << e.message() << '\n';
        err.flush();
        return 1;
    }
    out << QDir::toNativeSeparators(outName) << '\n';
    out.flush();
    return 0;
}

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("export"),
    QStringLiteral("export FILE --table transactions|categories --month YYYY-MM --out FILE.csv "
                   "[--password-stdin]"),
    runExport,
});

} // namespace
