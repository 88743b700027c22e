#pragma once

#include "app/command.h"
#include "shell/money.h"

#include <optional>

class Tdm;
class TCategory;

// A budget entered with a category: from month Month (year * 100 + month) the amount, none
// when empty.
struct TBudgetEntry
{
    int Month = 0;
    std::optional<TMoney> Amount;
};

// The commands that change the planned amounts per category. Months are year * 100 + month;
// an empty amount means no budget. Errors leave as TCommandError.
namespace Commands {

// From month ym on, category catid's budget is `amount` until its next stored change. Refused
// for a category that no longer exists and for an amount below zero.
TCommandResult SetBudget(Tdm &dm, int catid, int ym, const std::optional<TMoney> &amount);
// Month ym alone; the months after keep what they had.
TCommandResult SetMonthBudget(Tdm &dm, int catid, int ym, const std::optional<TMoney> &amount);
// Month ym of every category gets the budget of the month before (that month alone). Count is
// the number of categories changed.
TCommandResult CopyLastMonthBudgets(Tdm &dm, int ym);

// A category and its budget as one command (the category dialog): the category as
// AddCategory / EditCategory store it, then the budget when one is given.
TCommandResult AddCategoryWithBudget(Tdm &dm, TCategory &category,
                                     const std::optional<TBudgetEntry> &budget);
TCommandResult EditCategoryWithBudget(Tdm &dm, const TCategory &category,
                                      const std::optional<TBudgetEntry> &budget);

} // namespace Commands
