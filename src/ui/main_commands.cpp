// The main window's commands on the grids and its tools.

#include "ui/main.h"

#include "app/category_commands.h"
#include "app/schedule_commands.h"
#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/form_bulk_delete.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_search.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "recurring/form_approve_transactions.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "ui/category_menu.h"
#include "ui/data_grid.h"
#include "ui/grid_styles.h"
#include "ui/main_pages.h"
#include "ui/schedule_actions.h"
#include "ui/search_box.h"
#include "ui/side_bar.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>

// Puts keyboard focus into the search box of the page on show and selects its whole text, so that
// typing replaces the previous search. The overview page has no search box and is left as it is.
void TfmMain::focusSearch()
{
    switch (ActivePage()) {
    case TMainPage::Transactions:
        m_transactions->edSearchTransactions->setFocus(Qt::ShortcutFocusReason);
        m_transactions->edSearchTransactions->selectAll();
        break;
    case TMainPage::Recurring:
        m_schedule->edSearchSchedule->setFocus(Qt::ShortcutFocusReason);
        m_schedule->edSearchSchedule->selectAll();
        break;
    case TMainPage::Categories:
        m_categories->edSearchCategories->setFocus(Qt::ShortcutFocusReason);
        m_categories->edSearchCategories->selectAll();
        break;
    case TMainPage::Overview:
        break;
    }
}

// Chooses the grid whose alternate row colour the background command changes. On the categories
// page the lower transaction grid is chosen only while it has focus; otherwise the category grid
// is. Any page other than recurring or categories falls back to the transactions grid.
TDataGrid *TfmMain::BackgroundTarget() const
{
    switch (ActivePage()) {
    case TMainPage::Recurring:
        return m_schedule->grSchedule;
    case TMainPage::Categories:
        return m_categories->grTransCat->hasFocus() ? m_categories->grTransCat
                                                    : m_categories->grCategories;
    default:
        return m_transactions->grTransactions;
    }
}

// A valid given colour is applied at once, without a dialog. An invalid one, such as a
// default-constructed QColor, opens the colour dialog instead. A null grid is ignored.
void TfmMain::ChangeGridBackground(TDataGrid *grid, const QColor &given)
{
    if (!grid)
        return;
    QColor color = given;
    if (!color.isValid()) {
        // The default and the other grids' colours are offered as custom colours.
        int slot = 0;
        // Slot 0 always holds the default colour. Each of the three main grids whose colour
        // differs from it takes the next slot, so at most slots 0 to 3 are used. For example, if
        // only the schedule grid is changed, slot 1 holds its colour. Equal colours on two grids
        // fill two slots.
        QColorDialog::setCustomColor(slot++, GridColors::DefaultAlternateRow);
        for (TDataGrid *other :
             {m_transactions->grTransactions, m_schedule->grSchedule, m_categories->grCategories})
            if (other->AlternateColor() != GridColors::DefaultAlternateRow)
                QColorDialog::setCustomColor(slot++, other->AlternateColor());
        color = QColorDialog::getColor(grid->AlternateColor(), this, mnGridBackground->text());
        // Cancelling the dialog yields an invalid colour, so the grid keeps its colour.
        if (!color.isValid())
            return;
    }
    grid->SetAlternateColor(color);
}

// Runs the category setup only when the connected file holds no category with a positive id. The
// first such category ends the check. Null entries and those with an id of zero or below are
// skipped as special.
void TfmMain::CheckEmptyCategories()
{
    if (!connected())
        return;
    TCategoryStore &categories = m_dm->Categories();
    // The special entries do not count.
    for (const TCategory *c : categories.Categories())
        if (c && c->FId > 0)
            return;
    // The views are marked only when the setup reports that it did something.
    if (Commands::SetUpCategories(*m_dm))
        MarkDirty(ViewMask::CategoryAdded);
}

// Unlike CheckEmptyCategories, this runs the setup whatever categories already exist. It first
// opens a file through the file manager if none is connected.
void TfmMain::mnCategoriesSetupClick()
{
    if (!ensureBudgetFileOpen())
        return;
    if (Commands::SetUpCategories(*m_dm))
        MarkDirty(ViewMask::CategoryAdded);
}

void TfmMain::mnDeleteTransactionsClick()
{
    if (!ensureBudgetFileOpen())
        return;
    TBulkDeleteTexts texts;
    // Each message is looked up by its id, with the built-in text passed along as the second
    // argument.
    texts.NoTransactions = m_dm->Text(29101, texts.NoTransactions);
    texts.ConfirmDelete = m_dm->Text(29087, texts.ConfirmDelete);
    texts.AskBackup = m_dm->Text(29090, texts.AskBackup);
    // The destructor marks every view when the scope ends, but only after RunBulkDelete has
    // returned true. If that call throws, the flag is never assigned and nothing is marked.
    struct Refresh
    {
        TfmMain *window;
        bool deleted = false;
        ~Refresh()
        {
            if (deleted)
                window->MarkDirty(ViewMask::Everything);
        }
    } refresh{this};
    refresh.deleted = RunBulkDelete(
        m_dm->Transactions(), m_dm->Totals(),
        [this] {
            // Runs the backup, then reloads the file whether or not the copy succeeded. The result
            // tells RunBulkDelete whether to go on.
            QString error;
            const bool done = m_dm->DoBackup(true, &error);
            // The copy closes the connection; the deletion needs it again.
            ReloadBudgetFile();
            if (!done)
                ShowMessageBox(m_texts(TMainTexts::idBackupFailed) + QLatin1Char('\n') + error,
                               Mb::Ok | Mb::IconError);
            return done;
        },
        [this](double first, double last) {
            // Deletes through a command, using the bounds that RunBulkDelete hands over.
            Commands::DeleteTransactionsInRange(*m_dm, first, last);
        },
        texts, TAskRange(), this);
}

// Clears ActiveFirstTime before anything else, so the flag is spent even when no file is
// connected. It then shows the approval window for schedule occurrences. The result is the id of
// the last transaction stored, or 0 when none was stored.
int TfmMain::FirstActivation()
{
    ActiveFirstTime = false;
    if (!connected())
        return 0;
    Tdm &dm = *m_dm;
    // The checked occurrences are stored as one command.
    const TApproveOccurrencesProc add = [&dm](const QList<TTransaction *> &occurrences) {
        const TCommandResult result = Commands::ApproveOccurrences(dm, occurrences);
        return result.Ids.isEmpty() ? 0 : result.Ids.last();
    };
    // Lets the approval window run the schedule processing for a given schedule id, with its own
    // callback.
    const TProcessScheduleProc collect = [&dm](const TScheduleItemCallback &callback, int atid) {
        return dm.Schedules().TryProcessSchedule(atid, callback);
    };
    const int tid = TfmApproveTransactions::ShowForApprove(dm.Schedules(), dm.ScheduleTypes, 0, add,
                                                           collect, this, OccurrenceEditor(dm));
    // With a stored transaction, the views are refreshed, the date is moved to that transaction's
    // date and its row is located. Otherwise the store restores its last transaction id, with
    // DateUpdateCallback as the date callback.
    if (tid > 0) {
        MarkDirty(ViewMask::Everything);
        const double date = dm.GetOneDateField(QStringLiteral("transactions"),
                                               QStringLiteral("tid"), QStringLiteral("tdate"), tid);
        FollowDate(date);
        dm.Transactions().tmTransactions().Locate(QStringLiteral("tid"), tid);
    } else {
        dm.Transactions().RestoreLastTransactionId(
            [this](double date) { DateUpdateCallback(date); });
    }
    // Both branches go on to offer default categories to an empty file and then check quietly for
    // an update.
    CheckEmptyCategories();
    checkForUpdateQuietly(true);
    return tid;
}
