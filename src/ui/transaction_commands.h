#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class Tdm;
class TCursorModel;
class TTransaction;

// The transaction commands the main window, the transaction view and the approval of recurring
// transactions share. Engine errors are thrown (TDatabaseError) to the command that started the
// work, which shows them.
namespace TransactionCommands {

// True when the amount is not 0; for 0 asks the message (Yes/No, warning icon, "No" the
// default) and returns true on Yes. The title is not shown.
bool ConfirmAmount(const QString &message, const QString &title, double amount);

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
// after asking `question` (Yes/No); rows without a tid are skipped and an error on one row does
// not stop the others (when all fail, the first error is thrown). Returns the number deleted;
// `lastDate` gets the date of the last one and `neighbourTid` the tid of the nearest row that
// was kept (after the current row, else before it; 0 when none), where the caller goes once
// it has re-read the rows.
int DeleteTransactions(Tdm &dm, TCursorModel &rows, QList<int> selectedRows,
                       const QString &question, double *lastDate = nullptr,
                       int *neighbourTid = nullptr);

} // namespace TransactionCommands
