// penricot-cli password FILE: sets, changes or (an empty second line) removes the password of a
// budget file. Standard input holds two lines: the current password (empty when there is none)
// and the new one. The file is written anew beside itself and put in place in one rename.

#include "cli/cli_command.h"
#include "data/data_module.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {

int runPassword(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: penricot-cli password FILE (current and new password on standard input, "
               "one line each)\n";
        err.flush();
        return 2;
    }
    const QString file = QDir::cleanPath(QFileInfo(args.first()).absoluteFilePath());
    Tdm dm;
    if (!Cli::openBudgetFile(dm, file, true, err))
        return 1;
    const QString newPassword = Cli::readPasswordFromStdin();
    TBudgetFileStore &store = dm.BudgetFileStore();
    TBudgetFile entry;
    entry.FFileName = file;
    entry.FAlias = QFileInfo(file).completeBaseName();
    store.CurrentBudgetFile = &entry;
    store.password = dm.ConnectionParameters().Password;
    const bool ok = store.SetDBPassword(newPassword);
    store.CurrentBudgetFile = nullptr;
    if (!ok) {
        err << "penricot-cli: the password was not changed: " << store.LastError << '\n';
        err.flush();
        return 1;
    }
    Cli::printJson(out, QJsonObject{{QStringLiteral("file"), file},
                                    {QStringLiteral("protected"), !newPassword.isEmpty()}});
    return 0;
}

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("password"),
    QStringLiteral("password FILE (current and new password on standard input)"),
    runPassword,
});

} // namespace
