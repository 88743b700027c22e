// penricot-cli check FILE [--password-stdin]: opens (or creates) a budget file, brings its layout
// up to date and prints the layout and the statements that were executed, as JSON.

#include "cli/cli_command.h"
#include "data/data_module.h"
#include "store/db_schema.h"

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
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: penricot-cli check FILE [--password-stdin]\n";
        err.flush();
        return 2;
    }
    Tdm dm;
    QStringList executed;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err, true, &executed))
        return 1;
    Cli::printJson(out, QJsonObject{
                            {QStringLiteral("file"), args.first()},
                            {QStringLiteral("tables"), layoutOf(dm.Connection())},
                            {QStringLiteral("statements"), QJsonArray::fromStringList(executed)},
                        });
    return 0;
}

const CliCommandRegistrar registrar(CliCommand{
    QStringLiteral("check"),
    QStringLiteral("check FILE [--password-stdin]"),
    runCheck,
});

} // namespace
