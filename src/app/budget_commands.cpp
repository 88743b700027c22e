/*
 * Budget commands. Each one wraps its work in Run, so the checks, the store writes and the history
 * entry share one engine transaction. checkBudget validates month, amount and category before any
 * write. The resulting name is built after the write so that it uses the category's current name.
 */
#include "app/budget_commands.h"

#include "app/category_commands.h"
#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/budget_store.h"
#include "ledger/category_store.h"

namespace Commands {

namespace {

// Refuses a negative amount, an invalid month or a missing category, in that order; an empty
// amount passes the amount check.
void checkBudget(Tdm &dm, int catid, int ym, const std::optional<TMoney> &amount)
{
    if (amount && amount->IsNegative())
        throw TCommandError(QStringLiteral("A budget cannot be below zero."));
    // FirstDay must give a valid date, and the year must be 1900 or later: 189912 gives 1899 and
    // is refused.
    if (BudgetMonth::FirstDay(ym).isValid() == false || ym / 100 < 1900)
        throw TCommandError(QStringLiteral("%1 is not a month.").arg(ym));
    RequireCategory(dm, catid);
}

QString nameOf(Tdm &dm, int catid)
{
    dm.Categories().LoadCategories(); // another process may have renamed it meanwhile
    return dm.Categories().GetCategoryNameById(0, catid);
}

} // namespace

// The check runs inside the command's transaction, so the category it finds still exists when the
// budget is written.
TCommandResult SetBudget(Tdm &dm, int catid, int ym, const std::optional<TMoney> &amount)
{
    return Run(dm, [&] {
        checkBudget(dm, catid, ym, amount);
        dm.Budgets().SetBudget(catid, ym, amount);
        // Ids holds only the category, and Count is always 1.
        return TCommandResult{QStringLiteral("Set budget of %1 from %2")
                                  .arg(nameOf(dm, catid), BudgetMonth::Text(ym)),
                              {catid},
                              1};
    });
}

TCommandResult SetMonthBudget(Tdm &dm, int catid, int ym, const std::optional<TMoney> &amount)
{
    return Run(dm, [&] {
        checkBudget(dm, catid, ym, amount);
        dm.Budgets().SetMonthBudget(catid, ym, amount);
        return TCommandResult{
            QStringLiteral("Set budget of %1 for %2").arg(nameOf(dm, catid), BudgetMonth::Text(ym)),
            {catid},
            1};
    });
}

TCommandResult CopyLastMonthBudgets(Tdm &dm, int ym)
{
    return Run(dm, [&] {
        if (!BudgetMonth::FirstDay(ym).isValid() || ym / 100 < 1900)
            throw TCommandError(QStringLiteral("%1 is not a month.").arg(ym));
        TBudgetStore &store = dm.Budgets();
        // Reloaded so that the existence test below sees categories deleted by another process.
        dm.Categories().LoadCategories();
        const int previous = BudgetMonth::Previous(ym);
        // Keyed by category id; each value is handed to BudgetMath::At to find the amount in force
        // in a month.
        const auto changes = store.Changes(ym);
        TCommandResult result;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (!dm.Categories().GetCategoryById(0, it.key()))
                continue; // rows of a category deleted by an older version
            const std::optional<TMoney> before = BudgetMath::At(it.value(), previous);
            // Categories whose amount already matches are skipped, so Count reports real changes
            // only: 50 in both months counts as nothing.
            if (BudgetMath::At(it.value(), ym) == before)
                continue;
            // Only month ym is written, so later stored changes stay; an empty `before` stores no
            // budget for ym.
            store.SetMonthBudget(it.key(), ym, before);
            result.Ids.append(it.key());
        }
        result.Count = int(result.Ids.size());
        result.Name = QStringLiteral("Copy budgets of %1 to %2")
                          .arg(BudgetMonth::Text(previous), BudgetMonth::Text(ym));
        return result;
    });
}

TCommandResult AddCategoryWithBudget(Tdm &dm, TCategory &category,
                                     const std::optional<TBudgetEntry> &budget)
{
    return Run(dm, [&] {
        // AddCategory runs as a nested command and sets category.FId, which the budget check then
        // needs; a refused budget rolls back the new category too.
        TCommandResult result = AddCategory(dm, category);
        if (budget) {
            checkBudget(dm, category.FId, budget->Month, budget->Amount);
            dm.Budgets().SetBudget(category.FId, budget->Month, budget->Amount);
        }
        return result;
    });
}

TCommandResult EditCategoryWithBudget(Tdm &dm, const TCategory &category,
                                      const std::optional<TBudgetEntry> &budget)
{
    return Run(dm, [&] {
        // A refused budget also undoes the category edit, since both run in the same outer
        // command.
        TCommandResult result = EditCategory(dm, category);
        if (budget) {
            checkBudget(dm, category.FId, budget->Month, budget->Amount);
            dm.Budgets().SetBudget(category.FId, budget->Month, budget->Amount);
        }
        return result;
    });
}

} // namespace Commands
