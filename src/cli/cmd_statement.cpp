// penricot-cli statement FILE [--date-layout m/d/y|d/m/y] [--csv-map SPEC]
// Prints what the statement readers deliver, as JSON.
#include "cli/cli_command.h"

#include "import/date_helper.h"
#include "import/import_parser.h"
#include "import/statement_format.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"
#include "shell/date_utils.h"
#include "shell/safe_file.h"

#include "shell/json_writer.h"
#include "shell/money_text.h"

#include <QFileInfo>
#include <QHash>

#include <memory>
#include <vector>

namespace {

// Formats a reader date as local ISO date and time with milliseconds, caching the text per date
// value. An invalid date gives an empty string, which is cached too.
QString isoDateTime(double date)
{
    // Statements repeat few dates: each is formatted once (local date and time, as QDateTime
    // reads it).
    static QHash<double, QString> made;
    const auto found = made.constFind(date);
    if (found != made.constEnd())
        return found.value();
    // The cache is emptied as a whole once it passes 100000 entries, so memory stays bounded
    // however many dates a statement holds.
    if (made.size() > 100000)
        made.clear();
    const QDateTime when = DateTimeFromDouble(date);
    const QString text = when.isValid() ? when.toString(Qt::ISODateWithMs) : QString();
    made.insert(date, text);
    return text;
}

// Amounts of the readers are exact ten-thousandths held in doubles; printed from the integer.
void money(TJsonWriter &json, QLatin1StringView key, double amount)
{
    // MoneyChars fills the buffer and returns its length; the text is ASCII, so it is written
    // without conversion.
    char text[MoneyCharsSize];
    // The amount becomes an integer before formatting, so the printed digits carry no binary
    // rounding.
    const int size = MoneyChars(MoneyFromDouble(amount), text);
    json.Key(key);
    json.AsciiString(text, size);
}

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

// Members in the order QJsonObject keeps them (sorted), as the command always printed them.
void writeAccount(TJsonWriter &json, const TParsedAccount &a)
{
    json.BeginObject();
    text(json, QLatin1StringView("accountId"), a.FAccountID);
    money(json, QLatin1StringView("balance"), a.FBalance);
    text(json, QLatin1StringView("bankId"), a.FBankID);
    text(json, QLatin1StringView("currency"), a.FCurrency);
    text(json, QLatin1StringView("fileName"), a.FFileName);
    text(json, QLatin1StringView("intuBid"), a.FIntuBID);
    text(json, QLatin1StringView("maxDate"), isoDateTime(a.FMaxDate));
    text(json, QLatin1StringView("minDate"), isoDateTime(a.FMinDate));
    text(json, QLatin1StringView("name"), a.FAccountName);
    text(json, QLatin1StringView("organization"), a.FFinancialOrganization);
    text(json, QLatin1StringView("organizationId"), a.FFinancialOrganizationID);
    text(json, QLatin1StringView("rawBalance"), a.FRawBalance);
    text(json, QLatin1StringView("rawType"), a.FAccountRawType);
    integer(json, QLatin1StringView("type"), a.FAccountType);
    json.EndObject();
}

void writeTransaction(TJsonWriter &json, const TParsedTransaction &t, int accountIndex)
{
    json.BeginObject();
    // The index is into the "accounts" array; -1 when the reader gave the transaction no account.
    integer(json, QLatin1StringView("account"), accountIndex);
    text(json, QLatin1StringView("address"), t.FAddress);
    money(json, QLatin1StringView("amountIn"), t.FAmountIn);
    money(json, QLatin1StringView("amountOut"), t.FAmountOut);
    money(json, QLatin1StringView("amountTransferred"), t.FAmountTransferred);
    money(json, QLatin1StringView("balance"), t.FBalance);
    text(json, QLatin1StringView("checkNum"), t.FCheckNum);
    text(json, QLatin1StringView("cleared"), t.FCleared);
    money(json, QLatin1StringView("commission"), t.FCommission);
    text(json, QLatin1StringView("date"), isoDateTime(t.FDate));
    money(json, QLatin1StringView("fees"), t.FFees);
    text(json, QLatin1StringView("investmentAction"), t.FInvestmentAction);
    // "issues" is always present, empty when the record has no issue flags; each flag set adds one
    // name, the amount issue before the date issue.
    json.Key(QLatin1StringView("issues"));
    json.BeginArray();
    if (t.FParseIssues & ParseIssue::AmountUnreadable)
        json.String(u"amount-unreadable");
    if (t.FParseIssues & ParseIssue::DateUnreadable)
        json.String(u"date-unreadable");
    json.EndArray();
    money(json, QLatin1StringView("markup"), t.FMarkup);
    text(json, QLatin1StringView("memo"), t.FMemo);
    text(json, QLatin1StringView("payee"), t.FPayee);
    money(json, QLatin1StringView("price"), t.FPrice);
    money(json, QLatin1StringView("quantity"), t.FQuantity);
    text(json, QLatin1StringView("rawCategory"), t.FRawCategory);
    text(json, QLatin1StringView("rawInvestmentAction"), t.FRawInvestmentAction);
    text(json, QLatin1StringView("reference"), t.FReference);
    text(json, QLatin1StringView("reimbursed"), t.FReimbursed);
    // The row number as the reader reports it.
    integer(json, QLatin1StringView("row"), t.FRow);
    text(json, QLatin1StringView("securityId"), t.FSecurityID);
    text(json, QLatin1StringView("securityName"), t.FSecurityName);
    text(json, QLatin1StringView("securityType"), t.FSecurityType);
    money(json, QLatin1StringView("splitAmount"), t.FSplitAmount);
    // Both split flags are always written as booleans.
    json.Key(QLatin1StringView("splitParent"));
    json.Bool(t.FSplitParent);
    json.Key(QLatin1StringView("splitPart"));
    json.Bool(t.FSplitPart);
    text(json, QLatin1StringView("ticker"), t.FTicker);
    text(json, QLatin1StringView("transType"), t.FTransType);
    integer(json, QLatin1StringView("transactionType"), t.FTransactionType);
    json.EndObject();
}

// The statement as read, as JSON; each record is freed as soon as it is written.
void writeStatement(QTextStream &out, std::vector<std::unique_ptr<TParsedTransaction>> &delivered,
                    const QString &file, const QString &extension, int resets, int result)
{
    // The document lists the accounts before the transactions (and the count a reader reports at
    // its end), and a reader may start over and void what it delivered: the records are written
    // once reading is done, one at a time, each freed as soon as it is written.
    std::vector<int> accountOf(delivered.size(), -1);
    // Accounts are matched by pointer, in the order they are first met. For example, transactions
    // with accounts A, A, B and none give accounts [A, B] and indexes 0, 0, 1, -1.
    QList<const TParsedAccount *> accounts;
    for (size_t i = 0; i < delivered.size(); ++i) {
        const TParsedAccount *account = delivered[i]->FAccount;
        if (!account)
            continue;
        qsizetype index = accounts.indexOf(account);
        if (index < 0) {
            accounts.append(account);
            index = accounts.size() - 1;
        }
        accountOf[i] = int(index);
    }
    // The writer bypasses the text stream and writes to its device, so anything buffered in the
    // stream must reach the device first.
    out.flush();
    QIODevice *device = out.device();
    TJsonWriter json([device](const char *data, qsizetype size) { device->write(data, size); });
    json.BeginObject();
    json.Key(QLatin1StringView("accounts"));
    json.BeginArray();
    for (const TParsedAccount *a : std::as_const(accounts))
        writeAccount(json, *a);
    json.EndArray();
    text(json, QLatin1StringView("extension"), extension);
    text(json, QLatin1StringView("file"), file);
    // How many times a reader started over; records delivered before the last restart were dropped
    // and are not printed.
    integer(json, QLatin1StringView("resets"), resets);
    // The reader's own result code, printed as it is.
    integer(json, QLatin1StringView("result"), result);
    json.Key(QLatin1StringView("transactions"));
    json.BeginArray();
    for (size_t i = 0; i < delivered.size(); ++i) {
        writeTransaction(json, *delivered[i], accountOf[i]);
        // Frees each record right after it is written; the vector is left holding null pointers
        // and must not be written again.
        delivered[i].reset();
    }
    json.EndArray();
    json.EndObject();
    json.Flush();
}

int runStatement(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // A copy, because takeOption removes what it finds.
    QStringList args = arguments;
    bool ok = true;
    QString layout = Cli::takeOption(args, QStringLiteral("--date-layout"), ok);
    const QString mapText = Cli::takeOption(args, QStringLiteral("--csv-map"), ok);
    if (!ok || args.size() != 1) {
        err << "usage: penricot-cli statement FILE [--date-layout m/d/y|d/m/y] [--csv-map SPEC]\n";
        return 2;
    }
    // With no option the default layout comes from the date helper's first format; it is then
    // checked like a given one.
    if (layout.isNull())
        layout = TDateHelper::GetDateFormatByIndex(0);
    if (layout != QLatin1String("m/d/y") && layout != QLatin1String("d/m/y")) {
        err << "penricot-cli: --date-layout takes m/d/y or d/m/y\n";
        return 2;
    }
    TCSVMapSpec spec;
    QString error;
    if (!mapText.isNull() && !ParseCSVMapSpec(mapText, spec, error)) {
        err << "penricot-cli: --csv-map: " << error << '\n';
        return 2;
    }
    const QString fileName = args.first();
    const QFileInfo info(fileName);
    // A non-empty reason means the file cannot be used; it is printed after the file name, and the
    // command exits with 1.
    if (const QString reason = SafeFile::UnusableReason(fileName); !reason.isEmpty()) {
        err << "penricot-cli: " << fileName << ' ' << reason << '\n';
        return 1;
    }
    // The extension is uppercased both for the JSON and for the format detection.
    const QString extension = info.suffix().toUpper();
    std::vector<std::unique_ptr<TParsedTransaction>> delivered;
    int resets = 0;
    // Records are kept in delivery order, which is the order of the "transactions" array.
    auto item = [&](std::unique_ptr<TParsedTransaction> t) { delivered.push_back(std::move(t)); };
    // Counts the restart and drops every record delivered so far.
    auto reset = [&] {
        ++resets;
        delivered.clear();
    };
    int result = 0;
    bool mapFailed = false;
    // The lines view the text, which stays alive for the whole reading.
    QString statementText = ReadStatementText(fileName);
    // The format is chosen from both the extension and the text.
    const StatementFormat format = DetectStatementFormat(extension, statementText);
    if (format == StatementFormat::Unknown) {
        err << "penricot-cli: " << UnknownStatementMessage(fileName) << '\n';
        return 1;
    }
    if (format == StatementFormat::CSV) {
        statementText.clear(); // the mapping opens the file as a table
        // Unlike the import command, no remembered layout is tried: the spec is always applied,
        // and a default spec when --csv-map is absent.
        TCSVConfigProvider provider = [&](const QString &path) {
            TCSVConfig config;
            std::shared_ptr<TCSVTable> table = OpenCSVTable(path, spec.separator);
            if (!ApplyCSVMapSpec(spec, *table, config, error)) {
                mapFailed = true;
                return TCSVConfig();
            }
            config.CSVDataset = table;
            config.complete = true;
            return config;
        };
        // The CSV reader takes the layout as an index, 1 for d/m/y and 0 otherwise, while the
        // other readers below take the layout text.
        result = ImportCSVFile(fileName, StatementFormatExtension(format),
                               layout == QLatin1String("d/m/y") ? 1 : 0, provider, reset, item,
                               TLoadCallback());
        // A map that fails to apply is a usage error (exit 2); other reading problems show only in
        // the printed result.
        if (mapFailed) {
            err << "penricot-cli: --csv-map: " << error << '\n';
            return 2;
        }
    } else {
        // The file is held once, as its text; the reader takes its lines as it goes.
        result = ParseStatementText(statementText, fileName, StatementFormatExtension(format),
                                    QString(), layout, reset, item, TLoadCallback());
    }

    // The JSON is printed and the command exits with 0 whatever result the reader returned.
    writeStatement(out, delivered, info.fileName(), extension, resets, result);
    return 0;
}

// Registers the command under "statement" when the program starts, through a static object.
const TCliCommandRegistrar registrar(
    {QStringLiteral("statement"),
     QStringLiteral("statement FILE [--date-layout m/d/y|d/m/y] [--csv-map SPEC]"), runStatement});

} // namespace
