/*
 * Runs the main window's recurring-schedule commands: new, edit, recur from a transaction, process
 * and delete, plus the tab caption with its due count. Each command works on a fresh schedule or
 * the one at tmSchedule's current row, stores it through Commands and reloads the memory table at
 * that schedule. It returns a TRecurringOutcome whose tid, transactionDate, atid and mask tell the
 * caller what to show and which views to refresh. Editing runs editAndStore, then TfmSchedule,
 * then StoreEditedSchedule; processing may open the approval list through approve and
 * followApproved.
 */
#include "ui/schedule_actions.h"
#include "ui/main_texts.h"

#include "app/schedule_commands.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/cursor_model.h"
#include "ledger/transaction_store.h"
#include "recurring/form_approve_transactions.h"
#include "recurring/form_schedule.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "ui/category_actions.h"
#include "ui/form_transaction.h"

#include <QApplication>

namespace {

// MaskAll goes with every outcome that added a transaction; the smaller masks are used when only
// schedules changed.
constexpr int MaskAll = 63;
constexpr int MaskRecurring = 2;
constexpr int MaskScheduleView = 2 | 32; // recurring view and expected totals

// Approval of the due occurrences of one schedule; the tid of the last one added, or 0.
int approve(Tdm &dm, int atid, QWidget *parent, double today = 0)
{
    // The checked occurrences are stored as one command.
    const TApproveOccurrencesProc add = [&dm](const QList<TTransaction *> &occurrences) {
        const TCommandResult result = Commands::ApproveOccurrences(dm, occurrences);
        // An empty Ids means nothing was stored, so 0; otherwise the last id, which becomes the
        // tid approve returns.
        return result.Ids.isEmpty() ? 0 : result.Ids.last();
    };
    const TProcessScheduleProc collect = [&dm, today](const TScheduleItemCallback &callback,
                                                      int id) {
        // today is passed through unchanged: the date ProcessScheduleCommand chose, or 0 from
        // StoreEditedSchedule.
        return dm.Schedules().TryProcessSchedule(id, callback, today);
    };
    // OccurrenceEditor lets a row of the list be edited before it is approved.
    return TfmApproveTransactions::ShowForApprove(dm.Schedules(), dm.ScheduleTypes, atid, add,
                                                  collect, parent, OccurrenceEditor(dm));
}

// After an approval that added `tid` (0: none), the window goes to that transaction.
void followApproved(Tdm &dm, int tid, TRecurringOutcome &outcome)
{
    // With no tid, the outcome keeps the atid and mask the caller already set.
    if (tid <= 0)
        return;
    TTransaction added;
    dm.Transactions().GetTransactionData(tid, added);
    outcome.tid = tid;
    // The stored transaction's date lets the caller show it, and the mask widens to MaskAll.
    outcome.transactionDate = added.FDate;
    outcome.mask = MaskAll;
}

void storeSchedule(Tdm &dm, TSchedule &schedule, bool isNew)
{
    if (isNew)
        Commands::AddSchedule(dm, schedule);
    else
        Commands::EditSchedule(dm, schedule);
}

int editAndStore(Tdm &dm, TSchedule &schedule, bool isNew, const TRecurringTexts &texts,
                 const std::function<int(int kind)> &addCategory, QWidget *parent,
                 TRecurringOutcome &outcome)
{
    // A Random schedule is given today's date before the editor opens.
    if (schedule.FScheduleType == ScheduleRules::RandomId)
        schedule.FDate = Today();
    // Without a hook from the caller, the editor's new-category command falls back to
    // AddCategoryAction with the same parent.
    const auto add = addCategory ? addCategory : [&dm, parent](int kind) {
        return AddCategoryAction(dm, kind, parent);
    };
    const int result = TfmSchedule::EditSchedule(schedule, dm.ScheduleTypes, dm.Categories(), add,
                                                 texts.AmountNotSet, parent);
    outcome = StoreEditedSchedule(dm, schedule, result, isNew, parent);
    return result;
}

} // namespace

std::function<bool(TTransaction &)> OccurrenceEditor(Tdm &dm)
{
    // Over the approval list, which is the active window when a row is double-clicked.
    return [&dm](TTransaction &occurrence) {
        return TfmTransaction::EditTransaction(dm, occurrence, QApplication::activeWindow());
    };
}

TRecurringOutcome StoreEditedSchedule(Tdm &dm, TSchedule &schedule, int result, bool isNew,
                                      QWidget *parent)
{
    TRecurringOutcome outcome;
    // A closed connection or any result other than the two save results returns the outcome as
    // default-constructed.
    if (!dm.CheckConnection() ||
        (result != TfmSchedule::mrSaved && result != TfmSchedule::mrSaveAndProcess))
        return outcome;
    const bool random = schedule.FScheduleType == ScheduleRules::RandomId;
    // A held or Random schedule saved with processing stores its transaction right here, dated the
    // schedule's date, instead of going through the approval list.
    if (result == TfmSchedule::mrSaveAndProcess && (schedule.FHold || random)) {
        // The schedule and the transaction it makes: both or neither.
        const double start = DateOf(schedule.FDate);
        // Only a held, non-random schedule whose date is not past its end date (0 meaning no end)
        // is moved to its next date, and only when GetNextScheduleDate gives one above 0.
        if (schedule.FHold && !random && (schedule.FEndDate == 0 || start <= schedule.FEndDate)) {
            const double next = ScheduleRules::GetNextScheduleDate(schedule.FScheduleType, start);
            if (next > 0)
                schedule.FDate = next;
        }
        TTransaction t;
        TScheduleStore::FillTransactionFromSchedule(schedule, t);
        t.FDate = start;
        // Ids.value(1) is the second stored id; QList::value gives 0 when the command returned
        // fewer.
        outcome.tid = Commands::StoreScheduleAndTransaction(dm, schedule, isNew, t).Ids.value(1);
        outcome.transactionDate = start;
        outcome.atid = schedule.FId;
        outcome.mask = MaskAll;
        dm.Schedules().LoadrecurringToMemoryTable(schedule.FId);
        return outcome;
    }
    // Any other save stores the schedule alone. Save-and-process of such a schedule then opens the
    // approval list for its due occurrences and follows the last one added.
    storeSchedule(dm, schedule, isNew);
    outcome.atid = schedule.FId;
    outcome.mask = MaskScheduleView;
    dm.Schedules().LoadrecurringToMemoryTable(schedule.FId);
    if (result == TfmSchedule::mrSaveAndProcess)
        followApproved(dm, approve(dm, schedule.FId, parent), outcome);
    return outcome;
}

TRecurringOutcome NewScheduleCommand(Tdm &dm, const TRecurringTexts &texts,
                                     const std::function<int(int kind)> &addCategory,
                                     QWidget *parent)
{
    TRecurringOutcome outcome;
    if (!dm.CheckConnection())
        return outcome;
    TSchedule schedule;
    editAndStore(dm, schedule, true, texts, addCategory, parent, outcome);
    return outcome;
}

TRecurringOutcome EditScheduleCommand(Tdm &dm, const TRecurringTexts &texts,
                                      const std::function<int(int kind)> &addCategory,
                                      QWidget *parent)
{
    TRecurringOutcome outcome;
    TSchedule schedule;
    // Fills the schedule from the cursor's row; a failed fill, or an id of 0 or less, returns
    // before the editor opens.
    if (!dm.CheckConnection() ||
        !dm.Schedules().FillSchedule(schedule, dm.Schedules().tmSchedule().RecNo()) ||
        schedule.FId <= 0)
        return outcome;
    editAndStore(dm, schedule, false, texts, addCategory, parent, outcome);
    return outcome;
}

TRecurringOutcome RecurCommand(Tdm &dm, const TTransaction &transaction,
                               const TRecurringTexts &texts,
                               const std::function<int(int kind)> &addCategory, QWidget *parent)
{
    TRecurringOutcome outcome;
    if (!dm.CheckConnection())
        return outcome;
    TSchedule schedule;
    // The new schedule starts from the data of the given transaction.
    TScheduleStore::FillScheduleFromTransaction(transaction, schedule);
    editAndStore(dm, schedule, true, texts, addCategory, parent, outcome);
    return outcome;
}

TRecurringOutcome ProcessScheduleCommand(Tdm &dm, bool asToday, const TRecurringTexts &texts,
                                         QWidget *parent, double today)
{
    TRecurringOutcome outcome;
    TScheduleStore &schedules = dm.Schedules();
    TSchedule schedule;
    if (!dm.CheckConnection() ||
        !schedules.FillSchedule(schedule, schedules.tmSchedule().RecNo()) || schedule.FId <= 0)
        return outcome;
    // Processing as today asks first; any answer but Yes leaves everything as it was.
    if (asToday && ShowMessageBox(texts.ProcessAsToday, Mb::YesNo | Mb::IconQuestion) != Id::Yes)
        return outcome;
    // today is reduced to a date with DateOf so it compares with due; 0 or less means Today().
    today = DateOf(today > 0 ? today : Today());
    // "Random" and types without a rule make no occurrences here.
    if (schedule.FScheduleType == ScheduleRules::RandomId ||
        ScheduleRules::GetScheduleIndexById(schedule.FScheduleType) < 0)
        return outcome;
    // The stored next date is kept before asToday overwrites FDate, and it goes to the store call
    // together with the advanced schedule.
    const double storedNext = schedule.FDate;
    if (asToday)
        schedule.FDate = today;
    const double due = DateOf(schedule.FDate);
    if (schedule.FHold) {
        // Nothing is stored when the schedule is not yet due, or when a set end date is past. A
        // schedule due on the 10th and processed on the 8th without asToday returns here; with
        // asToday, due becomes today and the check passes.
        if (today < due || (schedule.FEndDate != 0 && due > DateOf(schedule.FEndDate)))
            return outcome;
        TTransaction t;
        TScheduleStore::FillTransactionFromSchedule(schedule, t);
        t.FDate = due;
        schedule.FDate = ScheduleRules::GetNextScheduleDate(schedule.FScheduleType, due);
        // The next date and the transaction: both or neither.
        outcome.tid =
            Commands::StoreScheduleAndTransaction(dm, schedule, false, t, storedNext).Ids.value(1);
        schedules.LoadrecurringToMemoryTable(schedule.FId);
        outcome.atid = schedule.FId;
        outcome.transactionDate = due;
        outcome.mask = MaskAll;
        return outcome;
    }
    // A schedule that is not held is approved by hand. With asToday it first stores today as its
    // date, and only then does the mask ask for the schedule views.
    if (asToday)
        Commands::EditSchedule(dm, schedule);
    schedules.LoadrecurringToMemoryTable(schedule.FId);
    outcome.atid = schedule.FId;
    outcome.mask = asToday ? MaskScheduleView : 0;
    followApproved(dm, approve(dm, schedule.FId, parent, today), outcome);
    return outcome;
}

TRecurringOutcome DeleteScheduleCommand(Tdm &dm, const TRecurringTexts &texts, QWidget *parent)
{
    Q_UNUSED(parent);
    TRecurringOutcome outcome;
    if (!dm.CheckConnection())
        return outcome;
    TScheduleModel &rows = dm.Schedules().tmSchedule();
    const TScheduleRow *current = rows.CurrentRow();
    if (!current || current->atid <= 0)
        return outcome;
    const int atid = current->atid;
    if (ShowMessageBox(texts.DeleteItem, Mb::YesNo | Mb::IconQuestion) != Id::Yes)
        return outcome;
    // The neighbour is read before the delete, while the row still exists, so the reload can place
    // the cursor on it, or on nothing when it is 0.
    const int neighbour = GetNeighbor(rows, QStringLiteral("atid"));
    Commands::DeleteSchedule(dm, atid);
    dm.Schedules().LoadrecurringToMemoryTable(neighbour > 0 ? neighbour : 0);
    outcome.mask = MaskRecurring;
    outcome.atid = neighbour > 0 ? neighbour : 0;
    return outcome;
}

QString RecurringTabCaption(const QString &recurring, int dueCount)
{
    if (dueCount <= 0)
        return recurring;
    // "Recurring" with 3 due gives "Recurring (3)"; 0 or fewer leaves the caption bare.
    return QStringLiteral("%1 (%2)").arg(recurring).arg(dueCount);
}

QString RecurringTabCaption(Tdm &dm, const TRecurringTexts &texts)
{
    return RecurringTabCaption(texts.Recurring, dm.Schedules().getDueScheduleCount());
}

TRecurringTexts RecurringTextsOf(const TMainTexts &texts)
{
    // Only Recurring and DeleteItem are filled; AmountNotSet and ProcessAsToday keep their default
    // values.
    TRecurringTexts t;
    t.Recurring = texts(TMainTexts::idRecurring);
    t.DeleteItem = texts(TMainTexts::idDeleteSelectedItem);
    return t;
}
