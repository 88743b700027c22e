#pragma once

#include "shell/money.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

class TCategory;

class TDatabase;
class TCategoryStore;

// Months as the budget table keys them: year * 100 + month (202403 for March 2024).
namespace BudgetMonth {
int Of(const QDate &day);
QDate FirstDay(int ym);
// The month after and before; ym must be a valid key.
int Next(int ym);
int Previous(int ym);
// "2024-03".
QString Text(int ym);
// Reads "YYYY-MM" (years 1900 to 9999); false for anything else.
bool Read(const QString &text, int &ym);
} // namespace BudgetMonth

// One stored change: from Month on the budget is Amount (none when empty).
struct TBudgetChange
{
    int Month = 0;
    std::optional<TMoney> Amount;
};

// The arithmetic of a budget against what happened, kept apart from the engine so that it can
// be checked case by case.
namespace BudgetMath {

enum class TState
{
    None,    // no budget
    Under,   // below the warning share
    Near,    // an expense from 90 % of its budget up to the budget
    Over,    // an expense past its budget
    Reached, // an income at or past its budget
};

// An expense is amber from this share of its budget on.
constexpr int NearPercent = 90;

struct TLine
{
    std::optional<TMoneySum> Budget;
    // Expenses: money out less refunds; income: money in less money given back.
    TMoneySum Actual;
    // Budget less actual: still to spend (expense) or still to come (income). None without a
    // budget.
    std::optional<TMoneySum> Left;
    TState State = TState::None;
    // Actual as a share of the budget in percent, 0 without a budget or below zero; a budget
    // of 0 with spending reads 100 + (past it).
    int Percent = 0;
};

TLine Evaluate(const std::optional<TMoneySum> &budget, const TMoneySum &inflow,
               const TMoneySum &outflow, bool income);

// The budget of month ym from a category's changes (in month order).
std::optional<TMoney> At(const std::vector<TBudgetChange> &changes, int ym);
// The sum of the monthly budgets of the months firstYm to lastYm; none when no month of them
// has a budget.
std::optional<TMoneySum> Sum(const std::vector<TBudgetChange> &changes, int firstYm, int lastYm);

} // namespace BudgetMath

// The budget table of the open budget file. The changing calls are for the command layer,
// which runs them inside its engine transaction; engine errors are thrown as TDatabaseError.
class TBudgetStore
{
public:
    TBudgetStore(TDatabase &db, TCategoryStore &categories);

    // The categories in the order the budget lists them: expense first, then income, each by
    // name.
    std::vector<const TCategory *> CategoriesInOrder() const;

    // From month ym on the budget of the category is `amount` (none when empty) until its next
    // stored change; months before keep theirs.
    void SetBudget(int catid, int ym, const std::optional<TMoney> &amount);
    // Month ym alone: the month after keeps the budget it had.
    void SetMonthBudget(int catid, int ym, const std::optional<TMoney> &amount);
    // The budget rows of a category (it is being deleted).
    void DeleteCategoryBudgets(int catid);
    // Every category's changes, in month order, up to month lastYm (0: all).
    QHash<int, std::vector<TBudgetChange>> Changes(int lastYm = 0);
    std::vector<TBudgetChange> ChangesOf(int catid);

    // Per category with a budget in the range: the budget of month lastYm and the sum of the
    // budgets of firstYm to lastYm. Read once for all categories.
    struct TPeriodBudget
    {
        std::optional<TMoney> Month;
        std::optional<TMoneySum> Range;
    };
    QHash<int, TPeriodBudget> BudgetsOf(int firstYm, int lastYm);

    // Budget against actual of the months firstYm..lastYm, one row per category with a budget
    // or with money in the range (rows of no or a deleted category as catid's own row without a
    // name), categories in name order within kind (expense first).
    struct TRow
    {
        int CatId = 0;
        QString Name;
        QString Group;
        int Kind = 0; // ctExpenseCategory, ctIncomeCategory, 0 for none
        TMoneySum Inflow;
        TMoneySum Outflow;
        BudgetMath::TLine Line;
    };
    std::vector<TRow> Compare(int firstYm, int lastYm);

private:
    std::optional<TMoney> storedAt(int catid, int ym);

    TDatabase &m_db;
    TCategoryStore &m_categories;
};
