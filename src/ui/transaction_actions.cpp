/*
 * Carries out the user's adding, editing and deleting of transactions. Each action checks the
 * connection and confirms with the user or opens the dialog before passing the change to Commands.
 * Editing reads the full record by the current row's tid before the dialog opens. Deleting gathers
 * the targets, finds where the grid should go afterwards and deletes them all in one command.
 */
#include "ui/transaction_actions.h"

#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/cursor_model.h"
#include "ledger/transaction_store.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "ui/form_transaction.h"

#include <QSet>

#include <algorithm>

namespace TransactionActions {

bool ConfirmAmount(const QString &message, const QString &, TMoney amount)
{
    // A non-zero amount needs no question, and the title argument is not used.
    if (!amount.IsZero())
        return true;
    return ShowMessageBox(message, Mb::YesNo | Mb::IconWarning | Mb::DefButton2) == Id::Yes;
}

bool AddTransaction(Tdm &dm, TTransaction &t)
{
    // The first returned id is the new tid; an empty list gives 0, so the result is false.
    return Commands::AddTransaction(dm, t).Ids.value(0) > 0;
}

bool NewTransaction(Tdm &dm, TTransaction &added, QWidget *parent,
                    const std::function<int(int)> &addCategory)
{
    if (!dm.CheckConnection())
        return false;
    if (!TfmTransaction::EditTransaction(dm, added, parent, addCategory))
        return false;
    return AddTransaction(dm, added);
}

bool EditCurrentTransaction(Tdm &dm, const TCursorModel &rows, TTransaction &edited,
                            QWidget *parent, const std::function<int(int)> &addCategory)
{
    if (!dm.CheckConnection() || rows.Eof())
        return false;
    const int tid = rows.FieldValue(QStringLiteral("tid")).toInt();
    if (tid <= 0 || !dm.Transactions().GetTransactionData(tid, edited))
        return false;
    if (!TfmTransaction::EditTransaction(dm, edited, parent, addCategory))
        return false;
    Commands::EditTransaction(dm, edited);
    return true;
}

int DeleteTransactions(Tdm &dm, TCursorModel &rows, QList<int> selectedRows,
                       const QString &question, double *lastDate, int *neighbourTid)
{
    if (!dm.CheckConnection() || rows.IsEmpty())
        return 0;
    // With fewer than two selected rows, only the current row counts, and it must hold a positive
    // tid.
    if (selectedRows.size() < 2) {
        selectedRows = {rows.RecNo()};
        if (rows.Eof() || rows.FieldValue(QStringLiteral("tid")).toInt() <= 0)
            return 0;
    }
    if (ShowMessageBox(question, Mb::YesNo | Mb::IconQuestion) != Id::Yes)
        return 0;
    // The rows are sorted so that the date last written to lastDate belongs to the deleted row
    // furthest down.
    std::sort(selectedRows.begin(), selectedRows.end());
    struct Target
    {
        int tid;
        double date;
    };
    QList<Target> targets;
    for (int row : std::as_const(selectedRows)) {
        const int tid = rows.FieldValueAt(row, QStringLiteral("tid")).toInt();
        if (tid > 0)
            targets.append({tid, rows.FieldValueAt(row, QStringLiteral("tdate")).toDouble()});
    }
    // The neighbour is found before the rows go away; a selected neighbour is no neighbour.
    int neighbour = 0;
    {
        const int current = rows.RecNo();
        QList<int> chosen;
        for (const Target &t : std::as_const(targets))
            chosen.append(t.tid);
        // The search runs down from the current row first, then up. For example, with tids 5, 6,
        // 7, 8, rows 1 and 2 selected and row 1 current, rows 2 and 3 are checked and the
        // neighbour is 8.
        for (int row = current + 1; row < rows.RecordCount() && neighbour == 0; ++row) {
            const int tid = rows.FieldValueAt(row, QStringLiteral("tid")).toInt();
            if (tid > 0 && !chosen.contains(tid))
                neighbour = tid;
        }
        for (int row = current - 1; row >= 0 && neighbour == 0; --row) {
            const int tid = rows.FieldValueAt(row, QStringLiteral("tid")).toInt();
            if (tid > 0 && !chosen.contains(tid))
                neighbour = tid;
        }
    }
    QList<int> tids;
    for (const Target &t : std::as_const(targets))
        tids.append(t.tid);
    // All rows in one command: one commit, and a failing commit keeps them all.
    const TCommandResult result = Commands::DeleteTransactions(dm, tids);
    const int deleted = result.Count;
    if (lastDate) {
        // Only targets that the command reports as deleted set lastDate.
        const QSet<int> deletedTids(result.Ids.cbegin(), result.Ids.cend());
        for (const Target &t : std::as_const(targets))
            if (deletedTids.contains(t.tid))
                *lastDate = t.date;
    }
    if (neighbourTid)
        *neighbourTid = neighbour;
    return deleted;
}

} // namespace TransactionActions
