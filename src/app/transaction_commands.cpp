/*
 * Runs each transaction command through Run with a lambda that first checks that the rows it
 * refers to are still stored, then calls the transaction store. Each lambda returns a
 * TCommandResult holding the change's name, the affected tids and a count. transactionStored and
 * RequireCategory are the existence probes: a one-row SELECT counts as found when it returns a
 * valid value. Move and delete skip duplicate and vanished ids instead of failing, so the result
 * lists only rows that were actually changed. The result names are built with Counted.
 */
#include "app/transaction_commands.h"

#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"

#include <QSet>

namespace Commands {

namespace {

bool transactionStored(Tdm &dm, int tid)
{
    // Ids of zero or below give false without a query. Otherwise any returned row makes the value
    // valid.
    return tid > 0 && dm.GetOne(QStringLiteral("SELECT 1 FROM transactions WHERE tid=:tid"),
                                QString(), {TParam::Integer(QStringLiteral("tid"), tid)})
                          .isValid();
}

QString transactions(int count)
{
    // Gives Counted the singular and plural nouns that the Move and Delete result names use.
    return Counted(count, QStringLiteral("transaction"), QStringLiteral("transactions"));
}

} // namespace

void RequireCategory(Tdm &dm, int catid)
{
    // Zero or a negative id means no category, so it passes without a database lookup.
    if (catid <= 0)
        return;
    const bool stored = dm.GetOne(QStringLiteral("SELECT 1 FROM categories WHERE catid=:catid"),
                                  QString(), {TParam::Integer(QStringLiteral("catid"), catid)})
                            .isValid();
    if (!stored)
        throw TCommandError(
            QStringLiteral("The category no longer exists (it was deleted meanwhile)."));
}

TCommandResult AddTransaction(Tdm &dm, TTransaction &t)
{
    return Run(dm, [&] {
        // The category check runs before the insert so the new row never points at a category that
        // another writer deleted.
        RequireCategory(dm, t.FCategory);
        const int tid = dm.Transactions().AddTransactionToDB(t);
        return TCommandResult{QStringLiteral("Add transaction"), {tid}, 1};
    });
}

TCommandResult EditTransaction(Tdm &dm, TTransaction &t)
{
    return Run(dm, [&] {
        // The transaction's own existence is checked first, so when both are gone the message
        // names the transaction.
        if (!transactionStored(dm, t.FId))
            throw TCommandError(
                QStringLiteral("The transaction no longer exists (it was deleted meanwhile)."));
        RequireCategory(dm, t.FCategory);
        dm.Transactions().UpdateTransactionInDB(t);
        return TCommandResult{QStringLiteral("Edit transaction"), {t.FId}, 1};
    });
}

TCommandResult MoveTransactions(Tdm &dm, const QList<int> &tids, int catid)
{
    return Run(dm, [&] {
        RequireCategory(dm, catid);
        TCommandResult result;
        // Tracks ids already handled, so a repeated id is moved once. Example: tids {5, 5, 9} with
        // 9 deleted gives Ids {5} and Count 1.
        QSet<int> seen;
        for (const int tid : tids) {
            if (seen.contains(tid) || !transactionStored(dm, tid))
                continue;
            seen.insert(tid);
            dm.Transactions().UpdateTransactionCategoryInDB(tid, catid);
            result.Ids.append(tid);
        }
        result.Count = int(result.Ids.size());
        // The category name is read after the moves, for the result name only.
        const QString category = dm.Categories().GetCategoryNameById(0, catid);
        result.Name = QStringLiteral("Move %1 to %2").arg(transactions(result.Count), category);
        return result;
    });
}

TCommandResult DeleteTransactions(Tdm &dm, const QList<int> &tids)
{
    return Run(dm, [&] {
        TCommandResult result;
        QSet<int> seen;
        for (const int tid : tids) {
            if (seen.contains(tid) || !transactionStored(dm, tid))
                continue;
            seen.insert(tid);
            dm.Transactions().DeleteTransaction(tid);
            result.Ids.append(tid);
        }
        result.Count = int(result.Ids.size());
        result.Name = QStringLiteral("Delete ") + transactions(result.Count);
        return result;
    });
}

TCommandResult DeleteTransactionsInRange(Tdm &dm, double firstDay, double lastDay)
{
    return Run(dm, [&] {
        TCommandResult result;
        // Counted before the delete, because afterwards the range would hold nothing. Ids stay
        // empty for this command.
        result.Count = dm.Transactions().GetTransactionCount(firstDay, lastDay);
        dm.Transactions().DeleleTransactionsInDateRange(firstDay, lastDay);
        result.Name = QStringLiteral("Delete %1 from %2 to %3")
                          .arg(transactions(result.Count), DateToIso(firstDay), DateToIso(lastDay));
        return result;
    });
}

} // namespace Commands
