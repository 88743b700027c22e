// penricot-cli statement FILE [--date-layout m/d/y|d/m/y] [--csv-map SPEC]
// Prints what the statement readers deliver, as JSON.
#include "cli/cli_command.h"

#include "import/date_helper.h"
#include "import/import_parser.h"
#include "import/statement_format.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"
#include "shell/date_utils.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <vector>

namespace {

QString isoDateTime(double date)
{
    const QDateTime when = DateTimeFromDouble(date);
    return when.isValid() ? when.toString(Qt::ISODateWithMs) : QString();
}

QJsonObject accountJson(const TParsedAccount *a)
{
    QJsonObject o;
    o[QStringLiteral("name")] = a->FAccountName;
    o[QStringLiteral("rawType")] = a->FAccountRawType;
    o[QStringLiteral("type")] = int(a->FAccountType);
    o[QStringLiteral("accountId")] = a->FAccountID;
    o[QStringLiteral("bankId")] = a->FBankID;
    o[QStringLiteral("currency")] = a->FCurrency;
    o[QStringLiteral("rawBalance")] = a->FRawBalance;
    o[QStringLiteral("balance")] = a->FBalance;
    o[QStringLiteral("fileName")] = a->FFileName;
    o[QStringLiteral("intuBid")] = a->FIntuBID;
    o[QStringLiteral("organization")] = a->FFinancialOrganization;
    o[QStringLiteral("organizationId")] = a->FFinancialOrganizationID;
    o[QStringLiteral("minDate")] = isoDateTime(a->FMinDate);
    o[QStringLiteral("maxDate")] = isoDateTime(a->FMaxDate);
    return o;
}

QJsonObject transactionJson(const TParsedTransaction &t, int accountIndex)
{
    QJsonObject o;
    o[QStringLiteral("account")] = accountIndex;
    o[QStringLiteral("row")] = t.FRow;
    o[QStringLiteral("date")] = isoDateTime(t.FDate);
    o[QStringLiteral("transactionType")] = t.FTransactionType;
    o[QStringLiteral("amountIn")] = t.FAmountIn;
    o[QStringLiteral("amountOut")] = t.FAmountOut;
    o[QStringLiteral("rawCategory")] = t.FRawCategory;
    o[QStringLiteral("memo")] = t.FMemo;
    o[QStringLiteral("payee")] = t.FPayee;
    o[QStringLiteral("reference")] = t.FReference;
    o[QStringLiteral("checkNum")] = t.FCheckNum;
    o[QStringLiteral("transType")] = t.FTransType;
    o[QStringLiteral("balance")] = t.FBalance;
    o[QStringLiteral("address")] = t.FAddress;
    o[QStringLiteral("cleared")] = t.FCleared;
    o[QStringLiteral("reimbursed")] = t.FReimbursed;
    o[QStringLiteral("investmentAction")] = t.FInvestmentAction;
    o[QStringLiteral("rawInvestmentAction")] = t.FRawInvestmentAction;
    o[QStringLiteral("securityName")] = t.FSecurityName;
    o[QStringLiteral("securityId")] = t.FSecurityID;
    o[QStringLiteral("ticker")] = t.FTicker;
    o[QStringLiteral("securityType")] = t.FSecurityType;
    o[QStringLiteral("price")] = t.FPrice;
    o[QStringLiteral("quantity")] = t.FQuantity;
    o[QStringLiteral("commission")] = t.FCommission;
    o[QStringLiteral("amountTransferred")] = t.FAmountTransferred;
    o[QStringLiteral("splitParent")] = t.FSplitParent;
    o[QStringLiteral("splitPart")] = t.FSplitPart;
    o[QStringLiteral("splitAmount")] = t.FSplitAmount;
    o[QStringLiteral("fees")] = t.FFees;
    o[QStringLiteral("markup")] = t.FMarkup;
    QJsonArray issues;
    if (t.FParseIssues & ParseIssue::AmountUnreadable)
        issues.append(QStringLiteral("amount-unreadable"));
    if (t.FParseIssues & ParseIssue::DateUnreadable)
        issues.append(QStringLiteral("date-unreadable"));
    o[QStringLiteral("issues")] = issues;
    return o;
}

int runStatement(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    bool ok = true;
    QString layout = Cli::takeOption(args, QStringLiteral("--date-layout"), ok);
    const QString mapText = Cli::takeOption(args, QStringLiteral("--csv-map"), ok);
    if (!ok || args.size() != 1) {
        err << "usage: penricot-cli statement FILE [--date-layout m/d/y|d/m/y] [--csv-map SPEC]\n";
        return 2;
    }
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
    if (!info.isFile()) {
        err << "penricot-cli: no such file: " << fileName << '\n';
        return 1;
    }
    const QString extension = info.suffix().toUpper();

    std::vector<std::unique_ptr<TParsedTransaction>> delivered;
    int resets = 0;
    auto item = [&](std::unique_ptr<TParsedTransaction> t) { delivered.push_back(std::move(t)); };
    auto reset = [&] {
        ++resets;
        delivered.clear();
    };
    int result = 0;
    bool mapFailed = false;
    // The lines view the text, which stays alive for the whole reading.
    QString text = ReadStatementText(fileName);
    const StatementFormat format = DetectStatementFormat(extension, text);
    if (format == StatementFormat::Unknown) {
        err << "penricot-cli: " << UnknownStatementMessage(fileName) << '\n';
        return 1;
    }
    if (format == StatementFormat::CSV) {
        text.clear(); // the mapping opens the file as a table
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
        result = ImportCSVFile(fileName, StatementFormatExtension(format),
                               layout == QLatin1String("d/m/y") ? 1 : 0, provider, reset, item,
                               TLoadCallback());
        if (mapFailed) {
            err << "penricot-cli: --csv-map: " << error << '\n';
            return 2;
        }
    } else {
        const QList<QStringView> lines = SplitStatementLineViews(text);
        result = ParseStatement(lines, fileName, StatementFormatExtension(format), QString(),
                                layout, reset, item, TLoadCallback());
    }

    QList<const TParsedAccount *> accounts;
    QJsonArray transactions;
    for (const auto &t : delivered) {
        int index = -1;
        if (t->FAccount) {
            index = int(accounts.indexOf(t->FAccount));
            if (index < 0) {
                accounts.append(t->FAccount);
                index = int(accounts.size() - 1);
            }
        }
        transactions.append(transactionJson(*t, index));
    }
    QJsonArray accountArray;
    for (const TParsedAccount *a : std::as_const(accounts))
        accountArray.append(accountJson(a));
    QJsonObject root;
    root[QStringLiteral("file")] = info.fileName();
    root[QStringLiteral("extension")] = extension;
    root[QStringLiteral("result")] = result;
    root[QStringLiteral("resets")] = resets;
    root[QStringLiteral("accounts")] = accountArray;
    root[QStringLiteral("transactions")] = transactions;
    Cli::printJson(out, root);
    return 0;
}

const CliCommandRegistrar registrar(
    {QStringLiteral("statement"),
     QStringLiteral("statement FILE [--date-layout m/d/y|d/m/y] [--csv-map SPEC]"), runStatement});

} // namespace
