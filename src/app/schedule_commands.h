#pragma once

#include "app/command.h"

#include <QList>

class Tdm;
class TSchedule;
class TTransaction;

// The commands that change recurring transactions (the schedule) and store their occurrences.
// Each is one command (command.h); errors leave as TCommandError.
namespace Commands {

// Stores a new recurring transaction (its atid into FId and the result's Ids).
TCommandResult AddSchedule(Tdm &dm, TSchedule &schedule);
// Rewrites the stored recurring transaction FId. Refused when it no longer exists.
TCommandResult EditSchedule(Tdm &dm, const TSchedule &schedule);
// Stores the recurring transaction (new when `isNew`) and the transaction made from it, with
// the rule's next date as the schedule record says: both or neither. With `storedNext` > 0 the
// stored rule must still have that next date (else another approver processed it meanwhile and
// the command is refused). The result's Ids are the atid and the new tid.
TCommandResult StoreScheduleAndTransaction(Tdm &dm, TSchedule &schedule, bool isNew,
                                           TTransaction &transaction, double storedNext = 0);
// Deletes the recurring transaction; its stored transactions stay.
TCommandResult DeleteSchedule(Tdm &dm, int atid);

// Stores due occurrences and moves each rule's next date past them. An occurrence whose due
// date another approver already moved the rule past is not stored again. The result's Ids are
// the new tids (in the order given; occurrences not stored are left out).
TCommandResult ApproveOccurrences(Tdm &dm, const QList<TTransaction *> &occurrences);
// The same for one occurrence; its tid, or 0 when it was already stored.
int ApproveOccurrence(Tdm &dm, TTransaction &occurrence);

} // namespace Commands
