/*
 * Runs the refresh pass over the view callbacks: each out-of-date view is refreshed in a fixed
 * order, and transactions, categories and overview wait for their page to be active, the first two
 * unless forced.
 */
#include "ui/view_flags.h"

namespace {
// Calls the view only when a callback was set; an empty member is skipped, yet the caller still
// lowers its flag.
void run(const std::function<void()> &view)
{
    if (view)
        view();
}
} // namespace

void TViewFlags::Refresh(TMainPage activePage, bool force, const Views &views)
{
    if (IsDirty(ViewFlag::ActualTotals))
        run(views.actualTotals);
    if (IsDirty(ViewFlag::Transactions) && (force || activePage == TMainPage::Transactions)) {
        run(views.transactions);
        m_flags &= ~ViewFlag::Transactions;
    }
    if (IsDirty(ViewFlag::Recurring)) {
        run(views.recurring);
        m_flags &= ~ViewFlag::Recurring;
    }
    if (IsDirty(ViewFlag::ScheduleTotals))
        run(views.expectedTotals);
    if (IsDirty(ViewFlag::Categories) && (force || activePage == TMainPage::Categories)) {
        run(views.categories);
        m_flags &= ~ViewFlag::Categories;
    }
    if (IsDirty(ViewFlag::Overview) && activePage == TMainPage::Overview) {
        run(views.overview);
        m_flags &= ~ViewFlag::Overview;
    }
}
