// penricot-cli import FILE STATEMENT [--date-layout m/d/y|d/m/y] [--csv-map SPEC] [--dry-run]
// Imports a statement as the review would with every suggested row kept: learned categories,
// lines already stored left out, the rest stored in one engine transaction.
#include "cli/cli_command.h"

#include "data/data_module.h"
#include "import/csv_layouts.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"
#include "ledger/category_store.h"
#include "shell/date_utils.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "ui/import_review.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// Exact to the ten-thousandth the file gave, with at least two decimals.
QString exactAmount(double amount)
{
    const qint64 units = qint64(std::llround(amount * 10000));
    const qint64 whole = std::llabs(units) / 10000;
    QString fraction = QStringLiteral("%1").arg(std::llabs(units) % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (units < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) +
           QLatin1Char('.') + fraction;
}

QString reasonName(TReviewReason reason)
{
    switch (reason) {
    case TReviewReason::AlreadyImported:
        return QStringLiteral("already-imported");
    case TReviewReason::LikelyDuplicate:
        return QStringLiteral("likely-duplicate");
    case TReviewReason::RepeatedInFile:
        return QStringLiteral("repeated-in-statement");
    case TReviewReason::CardPayment:
        return QStringLiteral("card-payment");
    case TReviewReason::Unreadable:
        return QStringLiteral("unreadable");
    case TReviewReason::None:
        break;
    }
    return QString();
}

QJsonObject rowJson(Tdm &dm, const TReviewRow &row, int index)
{
    const TTransaction &t = *row.Transaction;
    QJsonObject o;
    o[QStringLiteral("line")] = index + 1;
    if (t.FId > 0)
        o[QStringLiteral("tid")] = t.FId;
    const QDate date = DateFromDouble(DateOf(t.FDate));
    o[QStringLiteral("date")] = date.isValid() ? date.toString(Qt::ISODate) : QString();
    o[QStringLiteral("typeid")] = t.FTransactionType;
    o[QStringLiteral("in")] = exactAmount(t.FAmountIn);
    o[QStringLiteral("out")] = exactAmount(t.FAmountOut);
    o[QStringLiteral("catid")] = t.FCategory;
    o[QStringLiteral("category")] =
        t.FCategory > 0 ? dm.Categories().GetCategoryNameById(0, t.FCategory) : QString();
    o[QStringLiteral("notes")] = t.FNotes;
    o[QStringLiteral("reference")] = t.FReference;
    if (row.Reason != TReviewReason::None) {
        o[QStringLiteral("reason")] = reasonName(row.Reason);
        o[QStringLiteral("why")] = row.ReasonText;
    }
    return o;
}

int runImport(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    bool ok = true;
    const QString layout = Cli::takeOption(args, QStringLiteral("--date-layout"), ok);
    const QString mapText = Cli::takeOption(args, QStringLiteral("--csv-map"), ok);
    const bool dryRun = Cli::takeFlag(args, QStringLiteral("--dry-run"));
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    if (!ok || args.size() != 2) {
        err << "usage: penricot-cli import FILE STATEMENT [--date-layout m/d/y|d/m/y] "
               "[--csv-map SPEC] [--dry-run] [--password-stdin]\n";
        return 2;
    }
    if (!layout.isNull() && layout != QLatin1String("m/d/y") && layout != QLatin1String("d/m/y")) {
        err << "penricot-cli: --date-layout takes m/d/y or d/m/y\n";
        return 2;
    }
    TCSVMapSpec spec;
    QString error;
    if (!mapText.isNull() && !ParseCSVMapSpec(mapText, spec, error)) {
        err << "penricot-cli: --csv-map: " << error << '\n';
        return 2;
    }
    const QString statement = args.at(1);
    if (!QFileInfo(statement).isFile()) {
        err << "penricot-cli: no such file: " << statement << '\n';
        return 1;
    }

    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    dm.Categories().LoadCategories();
    TImportReview review(dm);
    review.DateLayoutIndex = layout == QLatin1String("d/m/y") ? 1 : 0;
    bool mapFailed = false;
    // CSV layouts mapped before are mapped the same way without --csv-map; a mapping given is
    // remembered for the layout once the import is done.
    TSettingsStore settings(GetSettingsFileName());
    QString layoutKey;
    QString mappedSpec;
    const TCSVConfigProvider provider = [&](const QString &path) {
        TCSVConfig config;
        std::shared_ptr<TCSVTable> table;
        if (mapText.isNull() && ApplyRememberedCSVLayout(&settings, path, table, config))
            return config;
        if (!mapText.isNull()) {
            layoutKey = CSVLayoutKey(*OpenCSVTable(path));
            table = OpenCSVTable(path, spec.separator);
        }
        if (!ApplyCSVMapSpec(spec, *table, config, error)) {
            mapFailed = true;
            return TCSVConfig();
        }
        if (!mapText.isNull()) {
            const QChar separator = spec.separator.isNull()
                                        ? DetectCSVSeparator(ReadStatementText(path))
                                        : spec.separator;
            mappedSpec = CSVMapSpecText(config, separator);
        }
        config.CSVDataset = table;
        config.complete = true;
        return config;
    };
    if (!review.ShowFile(statement, provider, TLoadCallback(), &error)) {
        if (mapFailed) {
            err << "penricot-cli: --csv-map: " << error << '\n';
            return 2;
        }
        err << "penricot-cli: " << error << '\n';
        return 1;
    }
    if (!dryRun) {
        try {
            review.AddImportedTransactions();
            if (!mappedSpec.isEmpty())
                RememberCSVLayout(&settings, layoutKey, mappedSpec);
        } catch (const std::exception &e) {
            err << "penricot-cli: nothing was imported: " << QString::fromUtf8(e.what()) << '\n';
            return 1;
        }
    }
    QJsonArray added;
    QJsonArray leftOut;
    for (int i = 0; i < int(review.Rows().size()); ++i) {
        const TReviewRow &row = review.Rows().at(size_t(i));
        (row.Checked ? added : leftOut).append(rowJson(dm, row, i));
    }
    QJsonObject root;
    root[QStringLiteral("statement")] = QFileInfo(statement).fileName();
    root[QStringLiteral("dryRun")] = dryRun;
    root[QStringLiteral("added")] = added;
    root[QStringLiteral("leftOut")] = leftOut;
    Cli::printJson(out, root);
    return 0;
}

const TCliCommandRegistrar
    registrar({QStringLiteral("import"),
               QStringLiteral("import FILE STATEMENT [--date-layout m/d/y|d/m/y] [--csv-map SPEC] "
                              "[--dry-run] [--password-stdin]"),
               runImport});

} // namespace
