/*
 * Category commands. Each runs as one command through Run. Names are checked against the store's
 * in-memory list, which is reloaded first, while delete reads names and usage counts straight from
 * the tables. Deletion either moves usage to a replacement or refuses a category still in use, and
 * budget rows go with the category in both paths.
 */
#include "app/category_commands.h"

#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/budget_store.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "shell/prompts.h"

namespace Commands {

namespace {

// Reads the name from the table rather than the cached list.
QString storedName(Tdm &dm, int catid)
{
    return dm
        .GetOne(QStringLiteral("SELECT name FROM categories WHERE catid=:catid"), QString(),
                {TParam::Integer(QStringLiteral("catid"), catid)})
        .toString();
}

// `table` is formatted into the SQL text; the callers here pass only fixed table names.
qint64 countWhere(Tdm &dm, const QString &table, int catid)
{
    return dm
        .GetOne(QStringLiteral("SELECT count(*) FROM %1 WHERE catid=:catid").arg(table), QString(),
                {TParam::Integer(QStringLiteral("catid"), catid)})
        .toLongLong();
}

} // namespace

TCommandResult AddCategory(Tdm &dm, TCategory &category)
{
    return Run(dm, [&] {
        TCategoryStore &store = dm.Categories();
        store.LoadCategories(); // another process may have added it meanwhile
        // A duplicate name is a Refused error, so nothing is written.
        if (store.CheckCategoryNameExists(category.FName))
            throw TCommandError(
                QStringLiteral("Category \"%1\" already exists.").arg(category.FName));
        const int catid = store.AddCategory(category, true);
        return TCommandResult{QStringLiteral("Add category %1").arg(category.FName), {catid}, 1};
    });
}

// The result's Ids are only the categories actually added, and Count is their number: three names
// with one already stored give "Add 2 categories".
TCommandResult AddCategories(Tdm &dm, QList<TCategory> &categories)
{
    return Run(dm, [&] {
        TCategoryStore &store = dm.Categories();
        store.LoadCategories();
        TCommandResult result;
        for (TCategory &c : categories) {
            if (store.CheckCategoryNameExists(c.FName))
                continue;
            result.Ids.append(store.AddCategory(c, false));
            store.LoadCategories(); // so a name repeated in the list is caught too
        }
        result.Count = int(result.Ids.size());
        result.Name = QStringLiteral("Add ") + Counted(result.Count, QStringLiteral("category"),
                                                       QStringLiteral("categories"));
        return result;
    });
}

TCommandResult EditCategory(Tdm &dm, const TCategory &category)
{
    return Run(dm, [&] {
        RequireCategory(dm, category.FId);
        dm.Categories().UpdateCategory(category);
        return TCommandResult{
            QStringLiteral("Edit category %1").arg(category.FName), {category.FId}, 1};
    });
}

// Usage counts are taken before anything changes, so the result can report how many transactions
// moved.
TCommandResult DeleteCategory(Tdm &dm, int catid, int replacementId)
{
    return Run(dm, [&] {
        RequireCategory(dm, catid);
        const QString name = storedName(dm, catid);
        TCategoryStore &store = dm.Categories();
        const qint64 transactions = countWhere(dm, QStringLiteral("transactions"), catid);
        const qint64 recurring = countWhere(dm, QStringLiteral("schedule"), catid);
        TCommandResult result{QStringLiteral("Delete category %1").arg(name), {catid}, 0};
        // Any value of 0 or more is a replacement; only a negative value means "none".
        if (replacementId >= 0) {
            if (replacementId == catid)
                throw TCommandError(QStringLiteral("A category cannot replace itself."));
            RequireCategory(dm, replacementId);
            // The replacement keeps its own plan: a budget is a decision about one category.
            dm.Budgets().DeleteCategoryBudgets(catid);
            if (!store.ReplaceAndDeleteCategory(catid, replacementId))
                throw TCommandError(
                    QStringLiteral("The category \"%1\" could not be replaced.").arg(name));
            // Count covers transactions only; recurring rows are counted solely for the in-use
            // refusal.
            result.Count = int(transactions);
            result.Name += QStringLiteral(" (%1 moved to %2)")
                               .arg(Counted(int(transactions), QStringLiteral("transaction"),
                                            QStringLiteral("transactions")),
                                    replacementId > 0 ? storedName(dm, replacementId)
                                                      : QStringLiteral("Unknown"));
            return result;
        }
        // Without a replacement, any transaction or recurring row referring to the category blocks
        // the delete.
        if (transactions > 0 || recurring > 0)
            throw TCommandError(
                QStringLiteral("The category \"%1\" is still used; choose one to move its "
                               "transactions to.")
                    .arg(name));
        // Budget rows are removed before the category itself.
        dm.Budgets().DeleteCategoryBudgets(catid);
        store.DeleteCategory(catid);
        return result;
    });
}

bool SetUpCategories(Tdm &dm)
{
    // Returns false instead of throwing when no file is open.
    if (!dm.CheckConnection())
        return false;
    TCategoryStore &store = dm.Categories();
    // The choice is made before the command: the file is not locked while the dialog shows.
    QList<TCategory> chosen;
    // The first callback lets the dialog test names against the store; the second collects each
    // chosen category and returns the running count.
    Prompts()->GetInitialCategories(
        [&store](const QString &name) { return store.CheckCategoryNameExists(name); },
        [&chosen](TCategory &c) {
            chosen.append(c);
            return int(chosen.size());
        });
    if (chosen.isEmpty())
        return false;
    // True only when at least one was added; names that exist by then are skipped by
    // AddCategories.
    return AddCategories(dm, chosen).Count > 0;
}

} // namespace Commands
