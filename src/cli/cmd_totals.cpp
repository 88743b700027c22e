// penricot-cli totals FILE --month YYYY-MM [--day YYYY-MM-DD] [--password-stdin]: the period's
// category totals, actual totals, expected totals and the earliest date, as JSON. Amounts are
// exact texts with two to four decimals.

#include "cli/cli_command.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "shell/date_utils.h"
#include "shell/money_text.h"
#include "store/query.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Implements the totals command: it checks the month, the optional day and the password flag,
// opens the budget file, sets the data module's working period, refreshes the period totals and
// prints one JSON object. Every argument check runs before the file is opened, so a bad option
// returns a usage error without touching the file. The period is the whole month, or only the
// --day date when that is given. The three refreshes run before any total is read. Category rows
// come from the totals' category query, and each money amount is written through MoneyText.
const char Usage[] = "usage: penricot-cli totals FILE --month YYYY-MM [--day YYYY-MM-DD] "
                     "[--password-stdin]\n";

// Gives JSON null when the field is null and the given value otherwise; the caller evaluates the
// value either way, and only its use is skipped.
QJsonValue nullable(const TField &f, const QJsonValue &value)
{
    return f.IsNull() ? QJsonValue() : value;
}

// Walks the category query from its first row to its last, one JSON object per row, so it shows
// whatever the last RefreshCategories left there. The type name is looked up from the AsInteger of
// ctypeid even when that field is null. groupname and tcount are never turned into null.
QJsonArray categoryRows(Tdm &dm)
{
    TQuery &q = dm.Totals().quCategories().Query();
    QJsonArray rows;
    for (q.First(); !q.Eof(); q.Next()) {
        const TField kind = q.FieldByName(QStringLiteral("ctypeid"));
        QJsonObject row{
            {QStringLiteral("catid"), nullable(q.FieldByName(QStringLiteral("catid")),
                                               q.FieldByName(QStringLiteral("catid")).AsInteger())},
            {QStringLiteral("ctypeid"), nullable(kind, kind.AsInteger())},
            {QStringLiteral("type"), dm.Categories().GetCTypeIdName(int(kind.AsInteger()))},
            {QStringLiteral("groupname"), q.FieldByName(QStringLiteral("groupname")).AsString()},
            {QStringLiteral("name"), nullable(q.FieldByName(QStringLiteral("name")),
                                              q.FieldByName(QStringLiteral("name")).AsString())},
            {QStringLiteral("tcount"), q.FieldByName(QStringLiteral("tcount")).AsInteger()},
        };
        // Each money column is inserted under its own column name, so these JSON keys match the
        // query's field names exactly.
        for (const char *money : {"inflow", "outflow", "inflowYTD", "outflowYTD", "YTDNet"})
            row.insert(QLatin1String(money),
                       MoneyText(q.FieldByName(QLatin1String(money)).AsMoneySum()));
        rows.append(row);
    }
    return rows;
}

// Returns 2 for usage and range errors, 1 when the budget file cannot be opened and 0 after
// printing. Once the flag and options are taken out of args, exactly one argument must remain, the
// file, and it must not start with "--".
int runTotals(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString monthText = Cli::takeOption(args, QStringLiteral("--month"), ok);
    const QString dayText = Cli::takeOption(args, QStringLiteral("--day"), ok);
    QDate month;
    QDate singleDay;
    QString why;
    // ok is passed to both takeOption calls and checked here; a missing --month is also a usage
    // error, because the period depends on it.
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        monthText.isNull())
        return Cli::usageError(err, QString::fromLatin1(Usage));
    if (!Cli::readMonth(QStringLiteral("--month"), monthText, month, why) ||
        (!dayText.isNull() && !Cli::readDay(QStringLiteral("--day"), dayText, singleDay, why)))
        return Cli::usageError(err, QString::fromLatin1(Usage), why);
    // Example: --month 2024-03 with --day 2024-04-02 fails here because the months differ, and 2
    // is returned before the file is opened.
    if (singleDay.isValid() &&
        (singleDay.year() != month.year() || singleDay.month() != month.month())) {
        err << "penricot-cli: --day must lie in --month\n";
        err.flush();
        return 2;
    }

    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    // Engine errors go to the command dispatcher, which prints them and exits with 1.
    dm.Categories().LoadCategories();
    // UpdateDays(0, d) sets the period from d to d + 1, a single day; UpdateMonth sets it from the
    // first of the month to the first of the next month.
    if (singleDay.isValid())
        dm.UpdateDays(0, DateToDouble(singleDay));
    else
        dm.UpdateMonth(DateToDouble(month));
    TPeriodTotals &totals = dm.Totals();
    // The refreshes follow the period change so they cover the new period; the earliest date is
    // read only after all three have run.
    totals.RefreshCategories(-1);
    totals.RefreshActualTotals();
    totals.RefreshExpectedTotals();
    const double earliest = totals.GetEarliestDate();

    // DailyTotals is read after RefreshActualTotals, which is why the JSON places it under actual.
    QJsonArray daily;
    for (int i = 0; i < totals.DailyTotals.Count(); ++i) {
        const TDailyTotal &d = totals.DailyTotals[i];
        daily.append(QJsonObject{{QStringLiteral("day"), d.FDay},
                                 {QStringLiteral("income"), MoneyText(d.FIncome)},
                                 {QStringLiteral("expense"), MoneyText(d.FExpense)},
                                 {QStringLiteral("refund"), MoneyText(d.FRefund)}});
    }
    // from and to are the data module's FromDate and ToDate, so to is the day after the period's
    // last day. An earliest date below 1 is printed as null rather than as a date.
    Cli::printJson(
        out, QJsonObject{
                 {QStringLiteral("file"), args.first()},
                 {QStringLiteral("from"), DateToIso(dm.FromDate)},
                 {QStringLiteral("to"), DateToIso(dm.ToDate)},
                 {QStringLiteral("categories"), categoryRows(dm)},
                 {QStringLiteral("actual"),
                  QJsonObject{{QStringLiteral("TotalIn"), MoneyText(totals.TotalIn)},
                              {QStringLiteral("TotalOut"), MoneyText(totals.TotalOut)},
                              {QStringLiteral("NetIncome"), MoneyText(totals.NetIncome)},
                              {QStringLiteral("RunningTotal"), MoneyText(totals.RunningTotal)},
                              {QStringLiteral("DailyTotals"), daily}}},
                 {QStringLiteral("expected"),
                  QJsonObject{{QStringLiteral("ExpectedIn"), MoneyText(totals.ExpectedIn)},
                              {QStringLiteral("ExpectedOut"), MoneyText(totals.ExpectedOut)}}},
                 {QStringLiteral("earliestDate"),
                  earliest < 1 ? QJsonValue() : QJsonValue(DateToIso(earliest))},
             });
    return 0;
}

// This namespace-scope object registers the command under the name totals during static
// initialisation, pairing runTotals with its usage text.
const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("totals"),
    QStringLiteral("totals FILE --month YYYY-MM [--day YYYY-MM-DD] [--password-stdin]"),
    runTotals,
});

} // namespace
