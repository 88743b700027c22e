// penricot-cli backup FILE [--password-stdin]: a backup copy of a budget file, named and kept
// in its history as the "Backup" command does.
// penricot-cli restore BACKUP FILE [--password-stdin]: replaces the budget file by a copy; the
// replaced file goes to the trash or, without one, stays beside the file under the name printed
// as "previousIn". The password (of the current file) lets a half-written change of an encrypted
// file be rolled back first.

#include "app/file_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "shell/settings_store.h"
#include "shell/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

int runBackup(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: penricot-cli backup FILE [--password-stdin]\n";
        err.flush();
        return 2;
    }
    const QString file = absolute(args.first());
    const QString password = passwordFromStdin ? Cli::readPasswordFromStdin() : QString();

    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    TBudgetFileStore &store = dm.BudgetFileStore();
    store.LoadBudgetFiles();
    // The history belongs to the alias the file has in the list; an unlisted file gets its
    // name as alias.
    TBudgetFile *entry = store.BudgetFiles().GetBudgetFileByFileName(file);
    TBudgetFile unlisted;
    unlisted.FFileName = file;
    unlisted.FAlias = QFileInfo(file).completeBaseName();
    store.CurrentBudgetFile = entry ? entry : &unlisted;

    // Opening proves the file is a budget file (and the password right); a read transaction
    // keeps writers of another process out while the copy is taken.
    dm.SetConnectionParameters(file, password);
    try {
        dm.DBConnectionOpen();
        dm.VerifyBudgetFile();
    } catch (const TDatabaseError &e) {
        err << "penricot-cli: " << e.message() << '\n';
        err.flush();
        return 1;
    }
    TBackupStore &backups = dm.Backups();
    backups.ReadBackupSettings(false);
    TBackupStore::Hooks hooks; // the connection stays open: its read lock guards the copy
    bool dirty = true;
    QString error;
    bool ok = false;
    try {
        Commands::WhileReadLocked(dm, [&] {
            ok = backups.DoBackup(true, store.CurrentBudgetFile, dirty, hooks, &error);
        });
    } catch (const TCommandError &e) {
        err << "penricot-cli: " << e.message() << '\n';
        err.flush();
        return 1;
    }
    dm.DBConnectionClose();
    if (!ok) {
        err << "penricot-cli: the backup was not made: " << error << '\n';
        err.flush();
        return 1;
    }
    const QStringList history = backups.HistoryList(store.CurrentBudgetFile->FAlias);
    Cli::printJson(out, QJsonObject{{QStringLiteral("file"), file},
                                    {QStringLiteral("alias"), store.CurrentBudgetFile->FAlias},
                                    {QStringLiteral("backup"), history.value(history.size() - 1)},
                                    {QStringLiteral("history"), QJsonValue::fromVariant(history)}});
    return 0;
}

int runRestore(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    if (args.size() != 2 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: penricot-cli restore BACKUP FILE [--password-stdin]\n";
        err.flush();
        return 2;
    }
    const QString backup = absolute(args.at(0));
    const QString file = absolute(args.at(1));
    const QString password = passwordFromStdin ? Cli::readPasswordFromStdin() : QString();
    QString trashedAs;
    try {
        Commands::Restore(backup, file, {}, password, &trashedAs);
    } catch (const TCommandError &e) {
        err << "penricot-cli: the database was not restored: " << e.message() << '\n';
        err.flush();
        return 1;
    }
    Cli::printJson(out, QJsonObject{{QStringLiteral("file"), file},
                                    {QStringLiteral("restoredFrom"), backup},
                                    {QStringLiteral("previousIn"), trashedAs}});
    return 0;
}

const TCliCommandRegistrar backupCommand(TCliCommand{
    QStringLiteral("backup"),
    QStringLiteral("backup FILE [--password-stdin]"),
    runBackup,
});

const TCliCommandRegistrar restoreCommand(TCliCommand{
    QStringLiteral("restore"),
    QStringLiteral("restore BACKUP FILE [--password-stdin]"),
    runRestore,
});

} // namespace
