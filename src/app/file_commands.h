#pragma once

#include "app/command.h"

#include <QString>
#include <QStringList>

#include <functional>

class Tdm;

// The commands that act on the budget file as a whole. Password changes, compaction and restore
// write a new file beside the old one and rename it into place; the month-totals rebuild is one
// engine transaction. Errors leave as TCommandError.
namespace Commands {

// Sets, changes or (empty) removes the password of the open file. The file is closed afterwards
// (reopen it with the new password). The backups in the file's history are written anew with
// the new password; `notes` receives a sentence for each one that could not be.
TCommandResult SetPassword(Tdm &dm, const QString &newPassword, QStringList *notes = nullptr);
// Rewrites the open file without its free pages. The file is closed afterwards.
TCommandResult Compact(Tdm &dm);
// Replaces `target` by the copy `backup`. `closeConnection` closes the caller's connection to
// the target first (may be empty); `password` is the target's, to roll back an interrupted
// write first. `keptAs` receives where the replaced file went.
TCommandResult Restore(const QString &backup, const QString &target,
                       const std::function<void()> &closeConnection, const QString &password,
                       QString *keptAs = nullptr);
// Builds the kept month totals anew from the transactions.
TCommandResult RebuildMonthTotals(Tdm &dm);

// Runs `work` while the open file is held for reading: no other process commits meanwhile (a
// consistent copy). Not a change; errors leave as TCommandError.
void WhileReadLocked(Tdm &dm, const std::function<void()> &work);

} // namespace Commands
