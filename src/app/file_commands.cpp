#include "app/file_commands.h"

#include "data/data_module.h"
#include "store/backup.h"
#include "store/budget_file_store.h"
#include "store/month_totals_cache.h"

#include <QDir>
#include <QFileInfo>

namespace Commands {

namespace {

// Lists an operation on the whole file in the history of the file now at the path. The
// operation is done by then: a file that cannot be opened here (a restored copy under another
// password) keeps its history as it was.
void listFileLevel(const QString &file, const QString &password, const QString &description,
                   int keep)
{
    try {
        TSqlConnection connection;
        connection.Open(file, password);
        ChangeHistory::RecordFileLevel(connection, description, keep);
    } catch (const TDatabaseError &) {
    }
}

} // namespace

TCommandResult SetPassword(Tdm &dm, const QString &newPassword, QStringList *notes)
{
    RequireOpen(dm);
    const bool had = !dm.ConnectionParameters().Password.isEmpty();
    TBudgetFileStore &store = dm.BudgetFileStore();
    store.LastError.clear();
    bool ok = false;
    try {
        ok = store.SetDBPassword(newPassword);
    } catch (...) {
        RethrowAsCommandError();
    }
    if (!ok)
        throw TCommandError(store.LastError.isEmpty()
                                ? QStringLiteral("The password was not changed.")
                                : store.LastError,
                            TCommandError::Kind::Engine);
    const QString name = newPassword.isEmpty() ? QStringLiteral("Remove password")
                         : had                 ? QStringLiteral("Change password")
                                               : QStringLiteral("Set password");
    listFileLevel(dm.ConnectionParameters().FileName, newPassword, name, KeptChanges(dm));
    if (notes)
        for (const TBudgetFileStore::TBackupLeft &left : store.BackupsLeft)
            *notes << QStringLiteral("The backup \"%1\" was left as it was: %2.")
                          .arg(QDir::toNativeSeparators(left.Backup), left.Reason);
    return TCommandResult{name, {}, 1};
}

TCommandResult Compact(Tdm &dm)
{
    RequireOpen(dm);
    TBudgetFileStore &store = dm.BudgetFileStore();
    store.LastError.clear();
    bool ok = false;
    try {
        ok = store.CompactDatabase();
    } catch (...) {
        RethrowAsCommandError();
    }
    if (!ok)
        throw TCommandError(store.LastError.isEmpty()
                                ? QStringLiteral("The budget file was not compacted.")
                                : store.LastError,
                            TCommandError::Kind::Engine);
    listFileLevel(dm.ConnectionParameters().FileName, dm.ConnectionParameters().Password,
                  QStringLiteral("Compact"), KeptChanges(dm));
    return TCommandResult{QStringLiteral("Compact"), {}, 1};
}

TCommandResult Restore(const QString &backup, const QString &target,
                       const std::function<void()> &closeConnection, const QString &password,
                       QString *keptAs)
{
    QString error;
    bool ok = false;
    try {
        ok = TBackupStore::RestoreDatabase(backup, target, closeConnection, &error, keptAs,
                                           password);
    } catch (...) {
        RethrowAsCommandError();
    }
    if (!ok)
        throw TCommandError(error.isEmpty() ? QStringLiteral("The budget file was not restored.")
                                            : error,
                            TCommandError::Kind::Engine);
    // The restored file is the copy byte for byte, with the copy's own history.
    return TCommandResult{QStringLiteral("Restore %1").arg(QFileInfo(backup).fileName()), {}, 1};
}

TCommandResult RebuildMonthTotals(Tdm &dm)
{
    Run(dm, [&] { dm.MonthTotals().Rebuild(); });
    return TCommandResult{QStringLiteral("Rebuild month totals"), {}, 1};
}

void WhileReadLocked(Tdm &dm, const std::function<void()> &work)
{
    try {
        RequireOpen(dm);
        TSqlConnection &connection = dm.Connection();
        struct End
        {
            TSqlConnection &connection;
            ~End()
            {
                try {
                    if (connection.IsOpen())
                        connection.Execute(QStringLiteral("ROLLBACK"));
                } catch (const std::exception &) {
                }
            }
        };
        for (int attempt = 1;; ++attempt) {
            {
                End end{connection};
                // A deferred transaction holds its read lock from the first read to the end.
                connection.Execute(QStringLiteral("BEGIN"));
                dm.GetOne(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                // The lock guards the file we have open, but the path is what is read: it may
                // name a newer file by now.
                if (!connection.FileReplaced()) {
                    work();
                    return;
                }
            }
            if (attempt == 3)
                throw TDatabaseError(QStringLiteral("The budget file \"%1\" is being replaced "
                                                    "again and again by another program.")
                                         .arg(dm.ConnectionParameters().FileName),
                                     TDatabaseError::Kind::Busy);
            ReopenReplaced(dm);
        }
    } catch (...) {
        RethrowAsCommandError();
    }
}

} // namespace Commands
