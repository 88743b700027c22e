#pragma once

#include <QString>

#include <functional>

class QWidget;
class Tdm;
class TSchedule;
class TTransaction;

// The recurring page's commands and the schedule editor's commands of the main window. Each
// acts on the current row of the recurring working table (tmSchedule) where it needs one and
// returns what the window must do afterwards.

// Texts of the main window (section TfmMain) the commands show; English until the window gives
// the translated ones.
class TMainTexts;

struct TRecurringTexts
{
    QString Recurring = QStringLiteral("Recurring");                                      // 29055
    QString DeleteItem = QStringLiteral("Delete selected item?");                         // 29088
    QString ProcessAsToday = QStringLiteral("Set next schedule as today and process?");   // 29110
    QString AmountNotSet = QStringLiteral("The recurring amount was not set. Continue?"); // 29117
};

// The recurring texts the main window has.
TRecurringTexts RecurringTextsOf(const TMainTexts &texts);

// Opens a due occurrence in the transaction dialog from the approval list (a double-click);
// true when the user saved it.
std::function<bool(TTransaction &)> OccurrenceEditor(Tdm &dm);

struct TRecurringOutcome
{
    // View flags to mark (MarkDirty with refresh); 0: nothing changed.
    int mask = 0;
    // The recurring transaction to select in the recurring grid (0: keep the position).
    int atid = 0;
    // A transaction was added: switch to the transactions page, FollowDate(transactionDate) and
    // select it.
    int tid = 0;
    double transactionDate = 0;
};

// "New" (recurring page, its context menu, the quick entry panel's "Add Recurring").
TRecurringOutcome NewScheduleCommand(Tdm &dm, const TRecurringTexts &texts = TRecurringTexts(),
                                     const std::function<int(int kind)> &addCategory = {},
                                     QWidget *parent = nullptr);
// "Edit" and double-click on a data row: the current row of tmSchedule.
TRecurringOutcome EditScheduleCommand(Tdm &dm, const TRecurringTexts &texts = TRecurringTexts(),
                                      const std::function<int(int kind)> &addCategory = {},
                                      QWidget *parent = nullptr);
// "Recur" on the transactions page: a "Random" schedule made from the transaction.
TRecurringOutcome RecurCommand(Tdm &dm, const TTransaction &transaction,
                               const TRecurringTexts &texts = TRecurringTexts(),
                               const std::function<int(int kind)> &addCategory = {},
                               QWidget *parent = nullptr);
// What the main window does with the editor's result (1 saved, 6 saved and processed, 2
// cancelled) for a schedule record; `isNew` stores it as a new row. Public for the quick entry
// panel, which opens the editor itself.
TRecurringOutcome StoreEditedSchedule(Tdm &dm, TSchedule &schedule, int result, bool isNew,
                                      QWidget *parent = nullptr);

// "Process" (asToday false) and "Process Today" / "Process as Today" (asToday true, after the
// question) on the current row of tmSchedule. A held schedule makes one transaction at once;
// an ordinary one is stored and its due occurrences are offered for approval; "Random" does
// nothing. `today` 0: the real today.
TRecurringOutcome ProcessScheduleCommand(Tdm &dm, bool asToday,
                                         const TRecurringTexts &texts = TRecurringTexts(),
                                         QWidget *parent = nullptr, double today = 0);

// "Delete", its context item and the Delete key in the recurring grid: deletes the current
// schedule after the question; the grid moves to the neighbouring row (outcome atid). Mask 2.
TRecurringOutcome DeleteScheduleCommand(Tdm &dm, const TRecurringTexts &texts = TRecurringTexts(),
                                        QWidget *parent = nullptr);

// The caption of the recurring page: "Recurring", or "Recurring (N)" while N held recurring
// transactions are due. The window sets it after every reload of the recurring view.
QString RecurringTabCaption(const QString &recurring, int dueCount);
// The same from the data module's current working table.
QString RecurringTabCaption(Tdm &dm, const TRecurringTexts &texts = TRecurringTexts());
