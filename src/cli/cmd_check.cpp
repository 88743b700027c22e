// penricot-cli check FILE [--full] [--password-stdin]: opens (or creates) a budget file, runs the
// engine's quick check of it (the full integrity check with --full), brings its layout up to
// date, compares the month totals kept in the file with the transactions (a sample of months;
// every month with --full), rebuilds them when they differ, and prints the layout, the
// statements that were executed and what the comparison found, as JSON. A file that fails the
// engine's check is reported (exit 1) and never written into.

#include "app/file_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "store/db_schema.h"
#include "store/file_check.h"
#include "store/month_totals_cache.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QJsonArray layoutOf(TSqlConnection &connection)
{
    TSqliteDBSchema reader(connection);
    TSchema file;
    reader.GetTableStructures(file);
    QJsonArray tables;
    for (const auto &table : file.FTables) {
        QJsonArray columns;
        for (const auto &f : table->Fields)
            columns.append(QJsonObject{{QStringLiteral("name"), f->Name},
                                       {QStringLiteral("type"), ColumnTypeName(f->FieldType)},
                                       {QStringLiteral("size"), f->Size}});
        QJsonArray indexes;
        for (const auto &i : table->Indexes)
            indexes.append(QJsonObject{{QStringLiteral("name"), i->Name},
                                       {QStringLiteral("columns"), i->Definition}});
        tables.append(QJsonObject{{QStringLiteral("name"), table->Name},
                                  {QStringLiteral("columns"), columns},
                                  {QStringLiteral("indexes"), indexes}});
    }
    return tables;
}

int runCheck(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const bool full = Cli::takeFlag(args, QStringLiteral("--full"));
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: penricot-cli check FILE [--full] [--password-stdin]\n";
        err.flush();
        return 2;
    }
    Tdm dm;
    QStringList executed;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err, true, &executed))
        return 1;
    // Opening compares a sealed file's pages with those of its last clean close only when the
    // file is not as this program left it; the check always does.
    QStringList problems;
    if (const QString older = dm.OlderPagesProblem(); !older.isEmpty())
        problems << older;
    problems << dm.Connection().CheckIntegrity(full);
    const QJsonObject integrity{
        {QStringLiteral("check"), full ? QStringLiteral("integrity") : QStringLiteral("quick")},
        {QStringLiteral("ok"), problems.isEmpty()},
        {QStringLiteral("problems"), QJsonArray::fromStringList(problems)},
    };
    if (!problems.isEmpty()) {
        // Nothing more is done with a damaged file: the month totals are not rebuilt in it.
        dm.DBConnectionClose();
        FileCheck::RememberFailure(args.first(), problems.join(QStringLiteral("; ")));
        err << "penricot-cli: the budget file " << args.first()
            << " is damaged: " << problems.join(QStringLiteral("; ")) << '\n';
        err.flush();
        Cli::printJson(out, QJsonObject{{QStringLiteral("file"), args.first()},
                                        {QStringLiteral("integrity"), integrity}});
        return 1;
    }
    TMonthTotalsCache &totals = dm.MonthTotals();
    int lastPercent = -1;
    totals.Progress = [&](qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent != lastPercent) {
            err << "penricot-cli: building the month totals: " << percent << "%\n";
            err.flush();
            lastPercent = percent;
        }
    };
    // A mark that does not match the transactions (an older file, another program's writes)
    // makes Ensure rebuild; a comparison that finds a difference rebuilds as well.
    bool rebuilt = false;
    totals.Progress = [&, report = totals.Progress](qint64 done, qint64 total) {
        rebuilt = true;
        report(done, total);
    };
    const bool usable = totals.Ensure();
    int checked = 0;
    const QStringList differing = totals.Verify(full, &checked);
    // A file open for reading only is reported as it is.
    if (!differing.isEmpty() && !dm.Connection().IsReadOnly())
        Commands::RebuildMonthTotals(dm);
    Cli::printJson(out,
                   QJsonObject{
                       {QStringLiteral("file"), args.first()},
                       {QStringLiteral("tables"), layoutOf(dm.Connection())},
                       {QStringLiteral("statements"), QJsonArray::fromStringList(executed)},
                       {QStringLiteral("integrity"), integrity},
                       {QStringLiteral("monthTotals"),
                        QJsonObject{
                            {QStringLiteral("full"), full},
                            {QStringLiteral("monthsChecked"), checked},
                            {QStringLiteral("differing"), QJsonArray::fromStringList(differing)},
                            {QStringLiteral("rebuilt"), rebuilt},
                            // False when some rows cannot be kept by month (the totals
                            // are then read from the transactions).
                            {QStringLiteral("usable"), usable},
                        }},
                   });
    return 0;
}

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("check"),
    QStringLiteral("check FILE [--full] [--password-stdin]"),
    runCheck,
});

} // namespace
