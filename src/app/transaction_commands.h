#pragma once

#include "app/command.h"

#include <QList>

class Tdm;
class TTransaction;

// The commands that change transactions. Each runs as one command (see command.h): the write
// lock first, its checks under it, one commit. Errors leave as TCommandError.
namespace Commands {

// Stores a new transaction; its tid goes into FId and the result's Ids. Refused when its
// category no longer exists.
TCommandResult AddTransaction(Tdm &dm, TTransaction &t);

// Rewrites the stored transaction FId with the record. Refused when the transaction or its
// category no longer exists.
TCommandResult EditTransaction(Tdm &dm, TTransaction &t);

// Files the transactions under category `catid` (re-file one, move many). Ids that are no
// longer stored are skipped; the result's Ids are the ones moved. Refused when the category no
// longer exists.
TCommandResult MoveTransactions(Tdm &dm, const QList<int> &tids, int catid);

// Deletes the transactions; ids no longer stored are skipped. The result's Ids are the ones
// deleted.
TCommandResult DeleteTransactions(Tdm &dm, const QList<int> &tids);

// Deletes every transaction dated from the first day up to and including the last.
TCommandResult DeleteTransactionsInRange(Tdm &dm, double firstDay, double lastDay);

// Refused (TCommandError) unless category `catid` is stored; 0 (uncategorised) always passes.
void RequireCategory(Tdm &dm, int catid);

} // namespace Commands
