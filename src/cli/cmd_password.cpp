// penricot-cli password FILE: sets, changes or (an empty second line) removes the password of a
// budget file. Standard input holds two lines: the current password (empty when there is none)
// and the new one. The file is written anew beside itself and put in place in one rename; the
// copies in its backup history are written anew with the new password.

#include "app/file_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "shell/settings_store.h"
#include "shell/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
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
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    TBudgetFileStore &store = dm.BudgetFileStore();
    store.LoadBudgetFiles();
    if (!Cli::openBudgetFile(dm, file, true, err))
        return 1;
    const QString newPassword = Cli::readPasswordFromStdin();
    // The backups are found by the alias the file has in the list, or its name.
    TBudgetFile *listed = store.BudgetFiles().GetBudgetFileByFileName(file);
    TBudgetFile entry;
    entry.FFileName = file;
    entry.FAlias = listed ? listed->FAlias : QFileInfo(file).completeBaseName();
    store.CurrentBudgetFile = &entry;
    store.password = dm.ConnectionParameters().Password;
    QStringList notes;
    try {
        Commands::SetPassword(dm, newPassword, &notes);
    } catch (const TCommandError &e) {
        store.CurrentBudgetFile = nullptr;
        err << "penricot-cli: the password was not changed: " << e.message() << '\n';
        err.flush();
        return 1;
    }
    store.CurrentBudgetFile = nullptr;
    for (const QString &note : notes)
        err << "penricot-cli: " << note << '\n';
    err.flush();
    QJsonArray left;
    for (const TBudgetFileStore::TBackupLeft &l : store.BackupsLeft)
        left.append(QJsonObject{{QStringLiteral("backup"), l.Backup},
                                {QStringLiteral("reason"), l.Reason}});
    Cli::printJson(out, QJsonObject{{QStringLiteral("file"), file},
                                    {QStringLiteral("protected"), !newPassword.isEmpty()},
                                    {QStringLiteral("backupsRewritten"),
                                     QJsonArray::fromStringList(store.BackupsRekeyed)},
                                    {QStringLiteral("backupsLeft"), left}});
    return 0;
}

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("password"),
    QStringLiteral("password FILE (current and new password on standard input)"),
    runPassword,
});

} // namespace
