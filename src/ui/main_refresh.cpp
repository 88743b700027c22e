// The main window's refresh pass and working period.

#include "ui/main.h"

#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_search.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "shell/utils.h"
#include "ui/data_grid.h"
#include "ui/main_pages.h"
#include "ui/search_box.h"
#include "ui/side_bar.h"
#include "ui/totals_panels.h"

#include <QLabel>
#include <QLocale>
#include <QTabWidget>

// Only records the views in m_flags; the redraw happens here only when refreshNow is set.
// Otherwise the marks wait for a later RefreshDirtyViews, such as the one pageChanged runs.
void TfmMain::MarkDirty(int mask, bool refreshNow, bool force)
{
    m_flags.Mark(mask);
    if (refreshNow)
        RefreshDirtyViews(force);
}

void TfmMain::RefreshDirtyViews(bool force)
{
    TViewFlags::Views views;
    views.actualTotals = [this] { refreshActualTotals(); };
    views.transactions = [this] { m_transactions->RefreshView(); };
    views.recurring = [this] { refreshRecurringView(); };
    views.expectedTotals = [this] { refreshExpectedTotals(); };
    // The categories view is told whether its page is the one showing.
    views.categories = [this] { m_categories->RefreshView(ActivePage() == TMainPage::Categories); };
    views.overview = [this] { m_overview->Draw(); };
    m_flags.Refresh(ActivePage(), force, views);
    // Another window's change may have come in with the views.
    UpdateEditMenu();
}

// Does nothing without a connection. Otherwise it recomputes actual totals once and shows the same
// numbers on both the side bar panel and the transactions page's bottom panel. The expected line
// is shown again as well, because it is built from the actual TotalIn and TotalOut.
void TfmMain::refreshActualTotals()
{
    if (!connected())
        return;
    TPeriodTotals &totals = m_dm->Totals();
    totals.RefreshActualTotals();
    for (TTotalsPanels *panel : {m_sideBar->paTotals, m_transactions->paBottomTotals}) {
        panel->ShowActual(totals.TotalIn, totals.TotalOut, totals.NetIncome, totals.RunningTotal);
        panel->ShowExpected(totals.TotalIn, totals.TotalOut, totals.ExpectedIn, totals.ExpectedOut);
    }
    // Days of the month with transactions are bold on the calendar.
    QList<int> days;
    // The day numbers of the period's daily totals are the days the calendar shows in bold.
    for (int i = 0; i < totals.DailyTotals.Count(); ++i)
        days.append(totals.DailyTotals[i].FDay);
    const QDate month = DateFromDouble(PeriodBoundsOf(m_dm->FromDate, m_dm->ToDate).M);
    // When the period bounds give no valid month, the calendar keeps its bold days as they were.
    if (month.isValid())
        m_sideBar->mcActivityCalendar->SetBoldDays(month.year(), month.month(), days);
    m_transactions->ShowDaySummary();
}

void TfmMain::refreshExpectedTotals()
{
    if (!connected())
        return;
    TPeriodTotals &totals = m_dm->Totals();
    // Recomputes only the expected part. TotalIn and TotalOut are whatever the last actual refresh
    // left in totals.
    totals.RefreshExpectedTotals();
    for (TTotalsPanels *panel : {m_sideBar->paTotals, m_transactions->paBottomTotals})
        panel->ShowExpected(totals.TotalIn, totals.TotalOut, totals.ExpectedIn, totals.ExpectedOut);
}

void TfmMain::refreshRecurringView()
{
    // The count returned by the schedule refresh is kept so that showDueCount can also run on its
    // own, as clearViews does.
    m_dueCount = m_schedule->RefreshView();
    showDueCount();
}

void TfmMain::showDueCount()
{
    const QString caption = m_texts(TMainTexts::idRecurring);
    // For example, 3 due items give "Recurring (3)". Zero, or a negative count, gives the plain
    // caption.
    m_pages->setTabText(int(TMainPage::Recurring),
                        m_dueCount > 0 ? QStringLiteral("%1 (%2)").arg(caption).arg(m_dueCount)
                                       : caption);
}

// ------------------------------------------------------------------ period

QDate TfmMain::CalendarDate() const
{
    return m_sideBar->mcActivityCalendar->selectedDate();
}

void TfmMain::SetCurrentMonthBounds()
{
    const QDate date = CalendarDate();
    // Spans the whole month of the selected day: a day in a 30-day month gives day 1 to day 30.
    // The schedule page gets the same bounds.
    currentSDate = QDate(date.year(), date.month(), 1);
    currentEDate = QDate(date.year(), date.month(), date.daysInMonth());
    m_schedule->MonthStart = currentSDate;
    m_schedule->MonthEnd = currentEDate;
}

// Runs in this order: bounds first, then the data module's month, then leaving day mode, marking
// every view dirty, dropping the row selection and moving to the selected date. With no data
// module, UpdateMonth is skipped but the views are still marked.
void TfmMain::ChangeMonth()
{
    SetCurrentMonthBounds();
    const double date = DateToDouble(CalendarDate());
    if (m_dm)
        m_dm->UpdateMonth(date);
    DoubleClickDay = false;
    m_sideBar->mcActivityCalendar->SetDayModeCursor(false);
    MarkDirty(ViewMask::Everything);
    m_transactions->grTransactions->ClearRowSelection();
    if (connected())
        m_dm->Transactions().LocateDate(date);
}

// Handles three cases. A click in another month changes the period. A click in the same month
// while in day mode lists the clicked day instead. Any other click only moves to that date in the
// transactions.
void TfmMain::mcActivityCalendarClick()
{
    TActivityCalendar *calendar = m_sideBar->mcActivityCalendar;
    calendar->ClickChangedMonth = false;
    const QDate date = CalendarDate();
    const int month = YearMonthKey(date);
    if (month != currentMonth) {
        // Read by mcActivityCalendarDblClick: the double-click that follows a month-changing click
        // must not also toggle day mode.
        calendar->ClickChangedMonth = true;
        currentMonth = month;
        ChangeMonth();
    } else if (DoubleClickDay) {
        DoubleClickDate = date;
        if (m_dm)
            m_dm->UpdateDays(0, DateToDouble(date));
        MarkDirty(ViewMask::Everything);
        m_transactions->ShowDaySummary();
    } else if (connected()) {
        m_dm->Transactions().LocateDate(DateToDouble(date));
    }
}

void TfmMain::mcActivityCalendarDblClick()
{
    TActivityCalendar *calendar = m_sideBar->mcActivityCalendar;
    // The first click of this double-click already changed the month, so the flag is consumed and
    // only the cursor is reset.
    if (calendar->ClickChangedMonth) {
        calendar->ClickChangedMonth = false;
        calendar->SetDayModeCursor(DoubleClickDay);
        return;
    }
    const QDate date = CalendarDate();
    // A double-click on a different day starts from day mode off, so the toggle below turns it on.
    // With day 5 listed, double-clicking day 9 lists day 9 instead of returning to the whole
    // month.
    if (date != DoubleClickDate) {
        DoubleClickDay = false;
        DoubleClickDate = date;
    }
    DoubleClickDay = !DoubleClickDay;
    const double day = DateToDouble(date);
    // Leaving day mode reloads the whole month; entering it loads only the double-clicked day.
    if (!DoubleClickDay) {
        if (m_dm)
            m_dm->UpdateMonth(day);
        MarkDirty(ViewMask::DayModeToggled);
        m_transactions->grTransactions->ClearRowSelection();
        if (connected())
            m_dm->Transactions().LocateDate(day);
    } else {
        if (m_dm)
            m_dm->UpdateDays(0, day);
        MarkDirty(ViewMask::DayModeToggled);
        m_transactions->ShowDaySummary();
    }
    calendar->SetDayModeCursor(DoubleClickDay);
}

void TfmMain::DateUpdateCallback(double date)
{
    const QDate day = DateFromDouble(DateOf(date));
    // An invalid date is ignored, so the period stays as it is.
    if (!day.isValid())
        return;
    TActivityCalendar *calendar = m_sideBar->mcActivityCalendar;
    // Selecting the already selected day does not produce a click, so the click handler is called
    // directly.
    if (calendar->selectedDate() == day)
        mcActivityCalendarClick();
    else
        calendar->setSelectedDate(day); // acts as a click
}

void TfmMain::FollowDate(double date)
{
    // On the categories page, and for a date in the current month, the period is left alone.
    if (ActivePage() == TMainPage::Categories)
        return;
    const QDate day = DateFromDouble(DateOf(date));
    if (!day.isValid() || YearMonthKey(day) == currentMonth)
        return;
    try {
        DateUpdateCallback(date);
    } catch (const std::exception &) {
        // The period stays where it was.
    }
}

void TfmMain::ChangeViewForTransaction(double date, int tid)
{
    FollowDate(date);
    MarkDirty(ViewMask::TransactionEdited);
    // A tid of 0 or below only refreshes the views, without moving the current row.
    if (connected() && tid > 0)
        m_dm->Transactions().tmTransactions().Locate(QStringLiteral("tid"), tid);
}

void TfmMain::ChangeViewForSchedule(int atid)
{
    MarkDirty(ViewMask::ScheduleEdited);
    if (connected() && atid > 0) {
        TScheduleModel &rows = m_dm->Schedules().tmSchedule();
        const int row = rows.rowOf(atid);
        // rowOf returns a negative row for an atid it does not hold; in that case the current row
        // is left where it is.
        if (row >= 0)
            rows.SetRecNo(row);
    }
}

void TfmMain::SetHighlightedCategory(const QString &name)
{
    m_transactions->HighlightedCategory = name;
    // Repaints the grid so that rows of the newly highlighted category are drawn again.
    m_transactions->grTransactions->viewport()->update();
}

void TfmMain::ClearSearchTransactionsTextBox()
{
    m_transactions->edSearchTransactions->Clear();
}

void TfmMain::ClearSearchScheduleTextBox()
{
    m_schedule->edSearchSchedule->Clear();
}

void TfmMain::pageChanged()
{
    const TMainPage page = ActivePage();
    // The side bar's add page is 1 on the recurring page and 0 on every other page.
    m_sideBar->ShowAddPage(page == TMainPage::Recurring ? 1 : 0);
    if (mnViewPages[int(page)])
        mnViewPages[int(page)]->setChecked(true);
    // Refreshes without force; TViewFlags decides which of the marked views are redrawn for the
    // new page.
    runCommand([this] { RefreshDirtyViews(false); });
}

void TfmMain::SuspendViews()
{
    // Stops painting of the same four grids that ReloadBudgetFile's Resume turns back on.
    m_suspended = true;
    for (TDataGrid *grid : {m_transactions->grTransactions, m_schedule->grSchedule,
                            m_categories->grCategories, m_categories->grTransCat})
        grid->setUpdatesEnabled(false);
}

void TfmMain::ReloadBudgetFile()
{
    if (!m_dm)
        return;
    // Its destructor runs on every exit from the reload, including an exception from InitData. It
    // turns painting back on, clears the views when there is no connection, and updates the
    // caption and menus. The try/catch keeps an exception from leaving the destructor while
    // another exception unwinds the stack, which would end the program.
    struct Resume
    {
        TfmMain *window;
        ~Resume()
        {
            window->m_suspended = false;
            for (TDataGrid *grid :
                 {window->m_transactions->grTransactions, window->m_schedule->grSchedule,
                  window->m_categories->grCategories, window->m_categories->grTransCat})
                grid->setUpdatesEnabled(true);
            window->rememberBudgetFile();
            if (!window->connected())
                window->clearViews();
            window->UpdateCaption();
            window->UpdateFileMenu();
            try {
                window->DoubleClickDay = false;
                window->m_sideBar->mcActivityCalendar->SetDayModeCursor(false);
                window->MarkDirty(ViewMask::Everything);
            } catch (const std::exception &) {
                // The error of the reload itself is the one the caller reports.
            }
        }
    } resume{this};
    m_dm->InitData();
    if (connected()) {
        m_dm->UpdateMonth(DateToDouble(CalendarDate()));
        m_dm->Transactions().LoadTransactionsToMemoryTable(0);
        // Runs only with a connection: the month is set from the calendar, then transactions and
        // schedules are loaded into their memory tables.
        m_dm->Schedules().LoadrecurringToMemoryTable(0);
        // Category totals are re-read for the period when their view is refreshed.
        m_flags.Mark(ViewFlag::Categories);
    }
    // Moving back to the last transaction is skipped on the first activation. Its date reaches the
    // calendar through DateUpdateCallback.
    if (!ActiveFirstTime && connected())
        m_dm->Transactions().RestoreLastTransactionId(
            [this](double date) { DateUpdateCallback(date); });
}

void TfmMain::clearViews()
{
    if (!m_dm)
        return;
    // Empties every model and the calendar's bold days so that no data from the lost file stays on
    // screen.
    m_dm->Transactions().tmTransactions().Close();
    m_dm->Transactions().SearchModel().Search(QString());
    m_transactions->ShowSearchOfAllDates(false);
    m_dm->Totals().quCategories().Close();
    m_dm->Totals().quTransCat().Close();
    m_dm->Schedules().tmSchedule().setRows({}, 0);
    // A zero count makes the recurring tab show its plain caption again.
    m_dueCount = 0;
    showDueCount();
    m_sideBar->mcActivityCalendar->SetBoldDays(0, 0, {});
    // Painting is turned back on here too, so clearViews also works when SuspendViews was called
    // before.
    for (TDataGrid *grid : Grids())
        grid->setUpdatesEnabled(true);
    UpdateCaption();
    UpdateFileMenu();
}
