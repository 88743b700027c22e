// penricot-cli import FILE STATEMENT [--date-layout m/d/y|d/m/y] [--csv-map SPEC]
//                      [--skip-suspected] [--dry-run]
// Imports a statement as the review would with every suggested row kept: learned categories,
// duplicates left out, suspected duplicates stored (or left out with --skip-suspected), all in
// one engine transaction.
#include "cli/cli_command.h"

#include "app/import_review.h"
#include "data/data_module.h"
#include "import/csv_layouts.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"
#include "shell/json_writer.h"
#include "shell/settings_store.h"
#include "shell/utils.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The synopsis printed after "usage: penricot-cli " for --help and on every usage error, and also
// handed to the registrar at the end of the file as the command's usage text.
const char *const Usage =
    "import FILE STATEMENT [--date-layout m/d/y|d/m/y] [--csv-map SPEC] [--skip-suspected] "
    "[--dry-run] [--password-stdin]";

const char *const Help =
    "Imports the lines of a bank statement (OFX, QFX, QBO, OFC, QIF or CSV) into the budget\n"
    "file FILE in one step: all lines or none. Categories come from the statement's own\n"
    "category text and from the rules learned in the import window.\n"
    "\n"
    "Duplicates are left out (listed under \"leftOut\"):\n"
    "  - a line whose bank reference is already stored (\"already-imported\");\n"
    "  - a line without a reference when a stored transaction has the same date, amount and\n"
    "    notes (\"already-stored\"). Each stored transaction answers one line: a statement with\n"
    "    two identical lines against a file holding one of them adds one.\n"
    "Suspected duplicates are lines without a reference that only look like another: a stored\n"
    "transaction (\"likely-duplicate\") or an earlier line of the statement\n"
    "(\"repeated-in-statement\") has the same amount within 3 days and similar notes (the same\n"
    "numbers, and the same or most of the same words; empty notes are similar to nothing).\n"
    "They are stored and listed under \"suspected\" too.\n"
    "\n"
    "Options:\n"
    "  --skip-suspected  leave suspected duplicates out instead of storing them\n"
    "  --dry-run         store nothing; show what would be stored\n"
    "  --date-layout     the layout tried first for QIF and CSV dates (default m/d/y)\n"
    "  --csv-map SPEC    the CSV column map (see the README); remembered for the layout\n"
    "  --password-stdin  read the budget file's password from standard input\n"
    "\n"
    "The answer is JSON: \"added\", \"leftOut\" and \"suspected\", each line with its number in\n"
    "the statement, its values as stored and, when it has one, its reason.\n"
    "Card payments and lines whose amount or date cannot be read are left out as well.\n";

// Gives the stable name written under "reason" for a review reason; None gives a null string, but
// writeRow only asks for a name when the reason is not None, so that string is never printed.
QString reasonName(TReviewReason reason)
{
    switch (reason) {
    case TReviewReason::AlreadyImported:
        return QStringLiteral("already-imported");
    case TReviewReason::IdenticalStored:
        return QStringLiteral("already-stored");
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

// Inside an object the writer takes a key before each value; this pairs the two for a string
// value.
void text(TJsonWriter &json, QLatin1StringView key, const QString &value)
{
    json.Key(key);
    json.String(value);
}

void integer(TJsonWriter &json, QLatin1StringView key, qint64 value)
{
    json.Key(key);
    json.Integer(value);
}

// A line as it was stored (or would be): members sorted, as QJsonObject printed them.
void writeRow(TJsonWriter &json, Tdm &dm, const TReviewRow &row, int index)
{
    // The row's transaction is dereferenced without a check, so every review row handed here must
    // carry one.
    const TTransaction &t = *row.Transaction;
    json.BeginObject();
    integer(json, QLatin1StringView("catid"), t.FCategory);
    // A name is looked up only for a positive category id; an uncategorised row (id 0) prints an
    // empty category.
    text(json, QLatin1StringView("category"),
         t.FCategory > 0 ? dm.Categories().GetCategoryNameById(0, t.FCategory) : QString());
    const QDate date = DateFromDouble(DateOf(t.FDate));
    // An unreadable date still writes the member, as an empty string, so every row object has the
    // same core keys.
    text(json, QLatin1StringView("date"), date.isValid() ? date.toString(Qt::ISODate) : QString());
    text(json, QLatin1StringView("in"), Cli::amountText(t.FAmountIn));
    integer(json, QLatin1StringView("line"), index + 1);
    text(json, QLatin1StringView("notes"), StoredNotes(t.FNotes));
    text(json, QLatin1StringView("out"), Cli::amountText(t.FAmountOut));
    // "reason" and "why" appear only on flagged rows; a plain added row has neither member.
    if (row.Reason != TReviewReason::None)
        text(json, QLatin1StringView("reason"), reasonName(row.Reason));
    text(json, QLatin1StringView("reference"), StoredReference(t.FReference));
    // "tid" is written only when the transaction has a positive id, so a row without one has no
    // such member.
    if (t.FId > 0)
        integer(json, QLatin1StringView("tid"), t.FId);
    integer(json, QLatin1StringView("typeid"), t.FTransactionType);
    if (row.Reason != TReviewReason::None)
        text(json, QLatin1StringView("why"), row.ReasonText);
    json.EndObject();
}

// Walks every review row in order and writes those the predicate accepts, passing the row's index
// so line numbers stay those of the statement. The predicates overlap: a suspected duplicate also
// appears under "added" or "leftOut", depending on whether it is checked.
void writeRows(TJsonWriter &json, Tdm &dm, const TImportReview &review, QLatin1StringView key,
               const std::function<bool(const TReviewRow &)> &wanted)
{
    json.Key(key);
    json.BeginArray();
    for (int i = 0; i < int(review.Rows().size()); ++i) {
        const TReviewRow &row = review.Rows().at(size_t(i));
        if (wanted(row))
            writeRow(json, dm, row, i);
    }
    json.EndArray();
}

// The JSON answer: what was added, left out and suspected, written as it goes.
void writeAnswer(QTextStream &out, Tdm &dm, TImportReview &review, bool dryRun,
                 const QString &statement)
{
    // The writer bypasses the text stream and writes straight to its device, so anything still
    // buffered in the stream must be pushed out first or the output would come out of order.
    out.flush();
    QIODevice *device = out.device();
    TJsonWriter json([device](const char *data, qsizetype size) { device->write(data, size); });
    // The keys are written in sorted order: added, dryRun, leftOut, statement, suspected.
    json.BeginObject();
    writeRows(json, dm, review, QLatin1StringView("added"),
              [](const TReviewRow &row) { return row.Checked; });
    json.Key(QLatin1StringView("dryRun"));
    json.Bool(dryRun);
    writeRows(json, dm, review, QLatin1StringView("leftOut"),
              [](const TReviewRow &row) { return !row.Checked; });
    // Only the statement's file name is printed, without its directory.
    text(json, QLatin1StringView("statement"), QFileInfo(statement).fileName());
    writeRows(json, dm, review, QLatin1StringView("suspected"),
              [](const TReviewRow &row) { return IsSuspectedDuplicate(row.Reason); });
    json.EndObject();
    // Pushes out what the writer still holds; without it the end of the document could be lost.
    json.Flush();
}

int runImport(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // A copy, because the take functions remove what they find from the list.
    QStringList args = arguments;
    // --help is looked for first, so it works even when the other arguments are missing or wrong.
    if (Cli::takeFlag(args, QStringLiteral("--help"))) {
        out << "usage: penricot-cli " << Usage << "\n\n" << Help;
        out.flush();
        return 0;
    }
    // One flag is shared by all takeOption calls and checked once, after every option has been
    // removed.
    bool ok = true;
    const QString layout = Cli::takeOption(args, QStringLiteral("--date-layout"), ok);
    const QString mapText = Cli::takeOption(args, QStringLiteral("--csv-map"), ok);
    const bool dryRun = Cli::takeFlag(args, QStringLiteral("--dry-run"));
    const bool skipSuspected = Cli::takeFlag(args, QStringLiteral("--skip-suspected"));
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    // With the options removed, exactly FILE and STATEMENT must remain. Usage errors exit with 2,
    // failures at run time with 1.
    if (!ok || args.size() != 2) {
        err << "usage: penricot-cli " << Usage << '\n';
        return 2;
    }
    // A null layout means the option was absent, which passes here and becomes m/d/y below.
    if (!layout.isNull() && layout != QLatin1String("m/d/y") && layout != QLatin1String("d/m/y")) {
        err << "penricot-cli: --date-layout takes m/d/y or d/m/y\n";
        return 2;
    }
    TCSVMapSpec spec;
    QString error;
    // The map is parsed before the budget file is opened, so a bad SPEC fails fast with exit 2.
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
    // Index 1 for d/m/y; 0 for m/d/y or no option.
    review.DateLayoutIndex = layout == QLatin1String("d/m/y") ? 1 : 0;
    bool mapFailed = false;
    // CSV layouts mapped before are mapped the same way without --csv-map; a mapping given is
    // remembered for the layout once the import is done.
    TSettingsStore settings(GetSettingsFileName());
    QString layoutKey;
    QString mappedSpec;
    // The review calls this provider for a CSV statement. Without --csv-map a remembered layout
    // for the file is used when one applies; with --csv-map the spec is applied to a table opened
    // with the spec's separator. The captured layoutKey, mappedSpec, error and mapFailed carry the
    // outcome back to runImport.
    const TCSVConfigProvider provider = [&](const QString &path) {
        TCSVConfig config;
        std::shared_ptr<TCSVTable> table;
        if (mapText.isNull() && ApplyRememberedCSVLayout(&settings, path, table, config))
            return config;
        if (!mapText.isNull()) {
            // The layout key is taken from a table opened without a separator, while the data
            // table is opened with the spec's separator.
            layoutKey = CSVLayoutKey(*OpenCSVTable(path));
            table = OpenCSVTable(path, spec.separator);
        }
        // On failure the provider marks the map as failed and returns an empty config, so the
        // failing ShowFile below is reported as a --csv-map usage error (exit 2) rather than a
        // file error.
        if (!ApplyCSVMapSpec(spec, *table, config, error)) {
            mapFailed = true;
            return TCSVConfig();
        }
        if (!mapText.isNull()) {
            // When the spec names no separator, one is detected from the file's text, so the spec
            // text that is remembered always carries one.
            const QChar separator = spec.separator.isNull()
                                        ? DetectCSVSeparator(ReadStatementText(path))
                                        : spec.separator;
            mappedSpec = CSVMapSpecText(config, separator);
        }
        config.CSVDataset = table;
        config.complete = true;
        return config;
    };
    // On failure ShowFile fills error, which is printed either as a --csv-map problem or as a
    // plain failure with exit 1.
    if (!review.ShowFile(statement, provider, TLoadCallback(), &error)) {
        if (mapFailed) {
            err << "penricot-cli: --csv-map: " << error << '\n';
            return 2;
        }
        err << "penricot-cli: " << error << '\n';
        return 1;
    }
    // Suspected duplicates are stored unless asked otherwise; duplicates never.
    for (int i = 0; i < int(review.Rows().size()); ++i) {
        if (IsSuspectedDuplicate(review.Rows().at(size_t(i)).Reason))
            review.SetChecked(i, !skipSuspected);
    }
    // A dry run neither remembers the CSV mapping nor stores anything, but still prints the full
    // answer.
    if (!dryRun) {
        // mappedSpec is non-empty only when --csv-map was given and the provider applied it
        // successfully.
        if (!mappedSpec.isEmpty()) {
            // Failing to remember the mapping is only reported on stderr; the import still goes
            // ahead.
            try {
                RememberCSVLayout(&settings, layoutKey, mappedSpec);
            } catch (const std::exception &e) {
                err << "penricot-cli: the CSV mapping could not be remembered: "
                    << QString::fromUtf8(e.what()) << '\n';
            }
        }
        // A throw here means nothing was stored; the command exits with 1 and prints no JSON
        // answer.
        try {
            review.AddImportedTransactions();
        } catch (const std::exception &e) {
            err << "penricot-cli: nothing was imported: " << QString::fromUtf8(e.what()) << '\n';
            return 1;
        }
    }
    // The lines are stored: from here on only the answer is written, line by line as it goes.
    writeAnswer(out, dm, review, dryRun, statement);
    return 0;
}

// Registers the command under "import" when the program starts, through a static object.
const TCliCommandRegistrar registrar({QStringLiteral("import"), QLatin1String(Usage), runImport});

} // namespace
