#pragma once

#include <functional>

// The six views of the main window and the masks the commands raise. A view whose flag is up is
// out of date; the refresh pass brings the views of the active page up to date in a fixed order.
namespace ViewFlag {
enum : int
{
    Transactions = 1,
    Recurring = 2,
    Categories = 4,
    Overview = 8,
    ActualTotals = 16,
    ScheduleTotals = 32,
    All = 63,
};
}

namespace ViewMask {
enum : int
{
    // start-up, month change, a day re-chosen in day mode, reload, bulk delete, deleting
    // transactions, deleting or editing a category, re-filing selected rows, processing a
    // recurring transaction from its page
    Everything = ViewFlag::All,
    TransactionEdited = 61, // all but the recurring transactions
    CategoryOfCurrent = 62, // all but the transactions
    ScheduleEdited = 34,    // recurring transactions and expected totals
    CategoryAdded = 4,
    ScheduleDeleted = 2,
    DayModeToggled = 1,
};
}

// The page indexes of the main window.
enum class TMainPage : int
{
    Transactions = 0,
    Recurring = 1,
    Categories = 2,
    Overview = 3,
};

// The view flags and the refresh pass, apart from any window so that the rules can be tested.
class TViewFlags
{
public:
    struct Views
    {
        std::function<void()> actualTotals;
        std::function<void()> transactions;
        std::function<void()> recurring;
        std::function<void()> expectedTotals;
        std::function<void()> categories;
        std::function<void()> overview;
    };

    void Mark(int mask) { m_flags |= (mask & ViewFlag::All); }
    bool IsDirty(int flag) const { return (m_flags & flag) != 0; }
    int Flags() const { return m_flags; }

    // In order: actual totals, transactions (page 0 or force), recurring, expected totals,
    // categories (page 2 or force), overview (page 3 only). A view's flag is lowered once its
    // refresh returned; the two totals flags stay up, so every later pass recomputes them. A
    // refresh that throws leaves its flag up and the error goes on to the caller.
    void Refresh(TMainPage activePage, bool force, const Views &views);

private:
    int m_flags = 0;
};
