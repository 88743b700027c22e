#pragma once

#include "shell/money.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class Tdm;
class TCursorModel;
class TTransaction;

// What the main window, the transaction view and the approval of recurring transactions do when
// the user adds, edits or deletes a transaction: the dialog or question, then the command of the
// command layer. Its errors are thrown (TCommandError) to the window, which shows them.
namespace TransactionActions {

// True when the amount is not 0; for 0 asks the message (Yes/No, warning icon, "No" the
// default) and returns true on Yes. The title is not shown.
bool ConfirmAmount(const QString &message, const QString &title, TMoney amount);

// Stores the record (its new tid goes into FId); false when nothing was stored.
bool AddTransaction(Tdm &dm, TTransaction &t);

// Opens the dialog for a new transaction and stores it; the stored record in `added`. False
// when the user cancelled or nothing was stored.
bool NewTransaction(Tdm &dm, TTransaction &added, QWidget *parent = nullptr,
                    const std::function<int(int kind)> &addCategory = {});

// Edits the transaction of the current row of `rows` in the dialog and stores it. The record is
// read from the budget file by its tid, so columns the rows do not carry (the statement
// reference) are kept. False when there is no such row or the user cancelled.
bool EditCurrentTransaction(Tdm &dm, const TCursorModel &rows, TTransaction &edited,
                            QWidget *parent = nullptr,
                            const std::function<int(int kind)> &addCategory = {});

// Deletes the transactions of the given rows of `rows` (the current row when none are given)
// after asking `question` (Yes/No) as one command: all or none. Rows without a tid, and rows
// deleted meanwhile, are skipped. Returns the number deleted;
// `lastDate` gets the date of the last one and `neighbourTid` the tid of the nearest row that
// was kept (after the current row, else before it; 0 when none), where the caller goes once
// it has re-read the rows.
int DeleteTransactions(Tdm &dm, TCursorModel &rows, QList<int> selectedRows,
                       const QString &question, double *lastDate = nullptr,
                       int *neighbourTid = nullptr);

} // namespace TransactionActions
