/*
 * Runs the commands for recurring transactions (schedules) and their occurrences, each inside Run
 * with a TCommandResult. scheduleStored asks the schedule table whether an atid exists, and
 * requireSchedule turns its absence into a TCommandError. approveOne checks the category and then
 * hands the occurrence to the schedule store, together with a callback that stores the
 * transaction. StoreScheduleAndTransaction refuses to store when the schedule's next date has
 * moved since the caller read it.
 */
#include "app/schedule_commands.h"

#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/transaction_store.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"

namespace Commands {

namespace {

bool scheduleStored(Tdm &dm, int atid)
{
    // Ids of 0 or below are answered false without a query, so a schedule never stored counts as
    // missing.
    return atid > 0 && dm.GetOne(QStringLiteral("SELECT 1 FROM schedule WHERE atid=:atid"),
                                 QString(), {TParam::Integer(QStringLiteral("atid"), atid)})
                           .isValid();
}

void requireSchedule(Tdm &dm, int atid)
{
    if (!scheduleStored(dm, atid))
        throw TCommandError(QStringLiteral(
            "The recurring transaction no longer exists (it was deleted meanwhile)."));
}

// Stores one occurrence inside a running command; 0 when it was already stored.
int approveOne(Tdm &dm, TTransaction &occurrence)
{
    RequireCategory(dm, occurrence.FCategory);
    // The schedule store decides whether the occurrence is new. It stores it through the
    // transaction store's AddTransactionToDB passed here.
    return dm.Schedules().AddScheduledTransaction(
        occurrence, [&dm](TTransaction &t) { return dm.Transactions().AddTransactionToDB(t); });
}

} // namespace

TCommandResult AddSchedule(Tdm &dm, TSchedule &schedule)
{
    return Run(dm, [&] {
        RequireCategory(dm, schedule.FCategory);
        const int atid = dm.Schedules().AddScheduleToDB(schedule);
        return TCommandResult{QStringLiteral("Add recurring transaction"), {atid}, 1};
    });
}

TCommandResult EditSchedule(Tdm &dm, const TSchedule &schedule)
{
    return Run(dm, [&] {
        requireSchedule(dm, schedule.FId);
        RequireCategory(dm, schedule.FCategory);
        dm.Schedules().UpdateScheduleInDB(schedule);
        return TCommandResult{QStringLiteral("Edit recurring transaction"), {schedule.FId}, 1};
    });
}

TCommandResult StoreScheduleAndTransaction(Tdm &dm, TSchedule &schedule, bool isNew,
                                           TTransaction &transaction, double storedNext)
{
    return Run(dm, [&] {
        RequireCategory(dm, schedule.FCategory);
        if (isNew) {
            dm.Schedules().AddScheduleToDB(schedule);
        } else {
            requireSchedule(dm, schedule.FId);
            // The stored next date is read under the command, and both sides pass through DateOf
            // before comparing. A mismatch means another run processed it. A storedNext of 0 or
            // below skips the check.
            const double next =
                DateOf(dm.GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                          QStringLiteral("tnext"), schedule.FId));
            if (storedNext > 0 && next != DateOf(storedNext))
                throw TCommandError(QStringLiteral(
                    "The recurring transaction was processed meanwhile; nothing was stored."));
            dm.Schedules().UpdateScheduleInDB(schedule);
        }
        RequireCategory(dm, transaction.FCategory);
        transaction.FAutoId = schedule.FId; // a new schedule has its id only now
        const int tid = dm.Transactions().AddTransactionToDB(transaction);
        // Ids are the schedule id, then the new tid, with count 2.
        return TCommandResult{
            QStringLiteral("Process recurring transaction"), {schedule.FId, tid}, 2};
    });
}

TCommandResult DeleteSchedule(Tdm &dm, int atid)
{
    return Run(dm, [&] {
        // Deleting a missing schedule is not an error. The result then has no ids and a count of
        // 0.
        TCommandResult result{QStringLiteral("Delete recurring transaction"), {}, 0};
        if (scheduleStored(dm, atid)) {
            dm.Schedules().DeleteSchedule(atid);
            result.Ids.append(atid);
            result.Count = 1;
        }
        return result;
    });
}

TCommandResult ApproveOccurrences(Tdm &dm, const QList<TTransaction *> &occurrences)
{
    return Run(dm, [&] {
        TCommandResult result;
        for (TTransaction *occurrence : occurrences) {
            const int tid = approveOne(dm, *occurrence);
            // Occurrences already stored give 0 and are left out, so Count is what was stored now.
            // With 3 given and 1 stored before, it is 2.
            if (tid > 0)
                result.Ids.append(tid);
        }
        result.Count = int(result.Ids.size());
        result.Name = QStringLiteral("Approve ") +
                      Counted(result.Count, QStringLiteral("recurring transaction"),
                              QStringLiteral("recurring transactions"));
        return result;
    });
}

int ApproveOccurrence(Tdm &dm, TTransaction &occurrence)
{
    const TCommandResult result = ApproveOccurrences(dm, {&occurrence});
    // 0 when the occurrence was already stored.
    return result.Ids.isEmpty() ? 0 : result.Ids.first();
}

} // namespace Commands
