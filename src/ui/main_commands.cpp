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

namespace {

// Re-files the current row of the working table: the command, then the row in memory.
void refileCurrentTransaction(Tdm &dm, int catid)
{
    TTransactionsModel &rows = dm.Transactions().tmTransactions();
    const TTransactionRow *row = rows.CurrentRow();
    if (!row || row->tid <= 0)
        return;
    Commands::MoveTransactions(dm, {row->tid}, catid);
    rows.SetCurrentCategory(catid, dm.Categories().GetCategoryNameById(0, catid));
}

// The category id of a transaction grid's current row (the working table or quTransCat).
int currentTid(TDataGrid *grid)
{
    TCursorModel *rows = grid->Source();
    return rows ? rows->FieldValue(QStringLiteral("tid")).toInt() : 0;
}

} // namespace

void TfmMain::connectPages()
{
    connect(m_pages, &QTabWidget::currentChanged, this, &TfmMain::pageChanged);
    TActivityCalendar *calendar = m_sideBar->mcActivityCalendar;
    connect(calendar, &TActivityCalendar::dayClicked, this,
            [this] { runCommand([this] { mcActivityCalendarClick(); }); });
    connect(calendar, &TActivityCalendar::dayDoubleClicked, this,
            [this] { runCommand([this] { mcActivityCalendarDblClick(); }); });

    // Searches: every change of a box filters its view at once.
    connect(m_transactions->edSearchTransactions, &TSearchBox::searchChanged, this,
            [this](const QString &text) {
                runCommand([this, text] {
                    if (connected())
                        m_dm->Transactions().SetViewFilter(TViewEntity::veTransactions, text);
                    updateSearchOfAllDates();
                    showDaySummary();
                });
            });
    connect(m_transactions->btAllDates, &QAction::toggled, this,
            [this] { runCommand([this] { updateSearchOfAllDates(); }); });
    connect(m_schedule->edSearchSchedule, &TSearchBox::searchChanged, this,
            [this](const QString &text) {
                runCommand([this, text] {
                    if (m_dm)
                        m_dm->Transactions().SetViewFilter(TViewEntity::veSchedule, text);
                });
            });
    connect(m_categories->edSearchCategories, &TSearchBox::searchChanged, this,
            [this](const QString &text) {
                runCommand([this, text] {
                    if (connected())
                        m_dm->Transactions().SetViewFilter(TViewEntity::veCategories, text);
                });
            });
    const std::pair<TSearchBox *, TDataGrid *> searches[] = {
        {m_transactions->edSearchTransactions, m_transactions->grTransactions},
        {m_schedule->edSearchSchedule, m_schedule->grSchedule},
        {m_categories->edSearchCategories, m_categories->grCategories}};
    connect(m_transactions->grSearch, &TDataGrid::typed, m_transactions->edSearchTransactions,
            [this](const QString &text) { m_transactions->edSearchTransactions->TypeIn(text); });
    for (const auto &[box, grid] : searches) {
        TDataGrid *target = grid;
        TSearchBox *search = box;
        connect(box, &TSearchBox::leaveToGrid, target, [this, target] {
            if (target == m_transactions->grTransactions)
                m_transactions->ActiveGrid()->setFocus();
            else
                target->setFocus();
        });
        connect(grid, &TDataGrid::typed, search,
                [search](const QString &text) { search->TypeIn(text); });
    }

    // Sorting by title.
    TDataGrid *transactions = m_transactions->grTransactions;
    connect(transactions, &TDataGrid::sortRequested, this,
            [this, transactions](int column, Qt::SortOrder order) {
                runCommand([&] {
                    if (m_dm)
                        m_dm->Transactions().SortMemoryDataset(transactions->FieldOf(column),
                                                               order == Qt::DescendingOrder);
                });
            });
    TDataGrid *schedule = m_schedule->grSchedule;
    connect(schedule, &TDataGrid::sortRequested, this,
            [this, schedule](int column, Qt::SortOrder order) {
                runCommand([&] {
                    if (m_dm)
                        m_dm->Schedules().SortMemoryDatasetRecurring(schedule->FieldOf(column),
                                                                     order == Qt::DescendingOrder);
                });
            });
    for (TDataGrid *grid : {m_categories->grCategories, m_categories->grTransCat})
        connect(grid, &TDataGrid::sortRequested, this, [grid](int column, Qt::SortOrder order) {
            if (grid->Source())
                grid->Source()->sort(column, order);
        });

    // The day summary follows the current transaction; the category detail the totals row.
    if (m_dm) {
        connect(&m_dm->Transactions().tmTransactions(), &TCursorModel::currentRowChanged, this,
                [this] {
                    if (!DoubleClickDay)
                        showDaySummary();
                });
        TQueryTableModel &totals = m_dm->Totals().quCategories();
        connect(&totals, &TCursorModel::currentRowChanged, this, [this, &totals] {
            if (totals.Active() && !totals.Eof())
                m_lastCategory = totals.FieldValue(QStringLiteral("catid")).toInt();
        });
    }

    // Deleting.
    const auto deleteTransactions = [this](TDataGrid *grid) {
        runCommand([this, grid] { DeleteSelectedTransactions(grid); });
    };
    connect(m_transactions->btDelete, &QAction::triggered, this,
            [=, this] { deleteTransactions(m_transactions->ActiveGrid()); });
    connect(m_transactions->mnDelete, &QAction::triggered, this,
            [=, this] { deleteTransactions(m_transactions->ActiveGrid()); });
    for (TDataGrid *grid : {transactions, m_transactions->grSearch})
        connect(grid, &TDataGrid::deleteRequested, this,
                [=, this] { deleteTransactions(m_transactions->ActiveGrid()); });
    connect(m_categories->btDeleteTransCat, &QAction::triggered, this,
            [=, this] { deleteTransactions(m_categories->grTransCat); });
    connect(m_categories->mnTransCatDelete, &QAction::triggered, this,
            [=, this] { deleteTransactions(m_categories->grTransCat); });
    connect(m_categories->grTransCat, &TDataGrid::deleteRequested, this,
            [=, this] { deleteTransactions(m_categories->grTransCat); });
    for (QAction *action : {m_schedule->btDelete, m_schedule->mnDelete})
        connect(action, &QAction::triggered, this,
                [this] { runCommand([this] { DeleteSelectedSchedule(); }); });
    connect(schedule, &TDataGrid::deleteRequested, this,
            [this] { runCommand([this] { DeleteSelectedSchedule(); }); });
    for (QAction *action : {m_schedule->btProcess, m_schedule->mnProcess})
        connect(action, &QAction::triggered, this,
                [this] { runCommand([this] { ProcessSchedule(false); }); });
    for (QAction *action : {m_schedule->btProcessToday, m_schedule->mnProcessToday})
        connect(action, &QAction::triggered, this,
                [this] { runCommand([this] { ProcessSchedule(true); }); });

    // Context menus; their category sub-menus are built as they open.
    const auto popup = [](TDataGrid *grid, QMenu *menu) {
        connect(grid, &QWidget::customContextMenuRequested, menu,
                [grid, menu](const QPoint &at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
    };
    popup(transactions, m_transactions->pmTransCategory);
    popup(m_transactions->grSearch, m_transactions->pmTransCategory);
    popup(schedule, m_schedule->pmSchedule);
    popup(m_categories->grCategories, m_categories->pmCategoriesGrid);
    popup(m_categories->grTransCat, m_categories->pmTransCatCategory);
    connect(m_transactions->mnChangeCategory, &QMenu::aboutToShow, this, [this] {
        int listType = 0;
        TCursorModel *rows = m_transactions->ActiveGrid()->Source();
        if (connected() && rows) {
            listType = rows->FieldValue(QStringLiteral("typeid")).toInt();
            if (listType == ttRefund)
                listType = ttExpense;
        }
        if (!connected()) {
            m_transactions->mnChangeCategory->clear();
            return;
        }
        FillCategoryMenu(m_transactions->mnChangeCategory, m_dm->Categories(), listType, 0,
                         [this](int catid) {
                             runCommand([this, catid] {
                                 if (m_transactions->SearchingAllDates()) {
                                     SetCategoryOfSelected(m_transactions->grSearch, catid);
                                     return;
                                 }
                                 refileCurrentTransaction(*m_dm, catid);
                                 MarkDirty(ViewMask::CategoryOfCurrent);
                             });
                         });
    });
    const auto fillSetCategory = [this](QMenu *menu) {
        menu->clear();
        if (!connected())
            return;
        TQueryTableModel &totals = m_dm->Totals().quCategories();
        int listType = totals.FieldValue(QStringLiteral("ctypeid")).toInt();
        if (listType != 1 && listType != 2)
            listType = 1;
        const int current = totals.FieldValue(QStringLiteral("catid")).toInt();
        FillCategoryMenu(menu, m_dm->Categories(), listType, current, [this](int catid) {
            runCommand([this, catid] { SetCategoryOfSelected(m_categories->grTransCat, catid); });
        });
    };
    connect(m_categories->mnTransCatChangeCategory, &QMenu::aboutToShow, this,
            [=, this] { fillSetCategory(m_categories->mnTransCatChangeCategory); });
    connect(m_categories->pmSetCategory, &QMenu::aboutToShow, this,
            [=, this] { fillSetCategory(m_categories->pmSetCategory); });
    const std::pair<QAction *, TDataGrid *> backgrounds[] = {
        {m_transactions->mnChangeBackground, transactions},
        {m_schedule->mnChangeBackground, schedule},
        {m_categories->mnCategoriesBackground, m_categories->grCategories},
        {m_categories->mnTransCatBackground, m_categories->grTransCat}};
    for (const auto &[action, grid] : backgrounds) {
        TDataGrid *target = grid;
        connect(action, &QAction::triggered, this,
                [this, target] { runCommand([this, target] { ChangeGridBackground(target); }); });
    }
}

void TfmMain::updateSearchOfAllDates()
{
    const QString search = m_transactions->edSearchTransactions->Search().trimmed();
    const bool on = m_transactions->btAllDates->isChecked() && !search.isEmpty() && connected();
    if (on)
        m_dm->Transactions().SearchModel().Search(search);
    else if (m_dm)
        m_dm->Transactions().SearchModel().Search(QString());
    m_transactions->ShowSearchOfAllDates(on);
}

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

bool TfmMain::DeleteSelectedTransactions(TDataGrid *grid)
{
    if (!connected() || !grid || !grid->Source())
        return false;
    TCursorModel &rows = *grid->Source();
    const int tid = currentTid(grid);
    double lastDate = rows.FieldValue(QStringLiteral("tdate")).toDouble();
    const QList<int> selected = grid->SelectedRows();
    if (selected.size() <= 1 && tid <= 0)
        return false;
    if (ShowMessageBox(m_texts(TMainTexts::idDeleteSelectedTransactions),
                       Mb::YesNo | Mb::IconQuestion) != Id::Yes)
        return false;
    bool deleted = false;
    int neighbour = 0;
    {
        struct Refresh
        {
            TfmMain *window;
            int &neighbour;
            TDataGrid *grid;
            ~Refresh()
            {
                try {
                    window->MarkDirty(ViewMask::Everything);
                    if (neighbour > 0 && grid->Source())
                        grid->Source()->Locate(QStringLiteral("tid"), neighbour);
                } catch (const std::exception &) {
                    // The deletion's own error, if any, is the one reported.
                }
            }
        } refresh{this, neighbour, grid};
        // The rows to delete, read before the position moves.
        QList<std::pair<int, double>> victims;
        if (selected.size() < 2) {
            victims.append({tid, lastDate});
        } else {
            for (const int row : selected)
                victims.append({rows.FieldValueAt(row, QStringLiteral("tid")).toInt(),
                                rows.FieldValueAt(row, QStringLiteral("tdate")).toDouble()});
            rows.SetRecNo(selected.last());
        }
        neighbour = GetNeighbor(rows, QStringLiteral("tid"));
        // A neighbour that is itself being deleted is no place to return to.
        for (const auto &[victim, date] : victims)
            if (victim == neighbour)
                neighbour = 0;
        if (neighbour == 0 && selected.size() >= 2 && selected.first() > 0)
            neighbour = rows.FieldValueAt(selected.first() - 1, QStringLiteral("tid")).toInt();
        QList<int> tids;
        for (const auto &[victim, date] : victims)
            if (victim > 0)
                tids.append(victim);
        const TCommandResult result = Commands::DeleteTransactions(*m_dm, tids);
        const QSet<int> gone(result.Ids.cbegin(), result.Ids.cend());
        for (const auto &[victim, date] : victims) {
            if (gone.contains(victim)) {
                deleted = true;
                lastDate = date;
            }
        }
        if (deleted && lastDate > 0)
            FollowDate(lastDate);
    }
    return deleted;
}

void TfmMain::DeleteSelectedSchedule()
{
    if (!connected())
        return;
    TScheduleModel &rows = m_dm->Schedules().tmSchedule();
    const TScheduleRow *current = rows.CurrentRow();
    if (!current || current->atid <= 0)
        return;
    const int atid = current->atid;
    if (ShowMessageBox(m_texts(TMainTexts::idDeleteSelectedItem), Mb::YesNo | Mb::IconQuestion) !=
        Id::Yes)
        return;
    const int neighbour = GetNeighbor(rows, QStringLiteral("atid"));
    struct Refresh
    {
        TfmMain *window;
        TScheduleModel &rows;
        int neighbour;
        ~Refresh()
        {
            try {
                window->MarkDirty(ViewMask::ScheduleDeleted);
                const int row = neighbour > 0 ? rows.rowOf(neighbour) : -1;
                if (row >= 0)
                    rows.SetRecNo(row);
            } catch (const std::exception &) {
            }
        }
    } refresh{this, rows, neighbour};
    Commands::DeleteSchedule(*m_dm, atid);
}

void TfmMain::SetCategoryOfSelected(TDataGrid *grid, int catid)
{
    if (catid <= 0 || !connected() || !grid || !grid->Source())
        return;
    TCursorModel &rows = *grid->Source();
    const QList<int> selected = grid->SelectedRows();
    const int tid = currentTid(grid);
    if (selected.size() <= 1 && tid <= 0)
        return;
    QList<int> tids;
    if (selected.size() < 2)
        tids.append(tid);
    else
        for (const int row : selected)
            tids.append(rows.FieldValueAt(row, QStringLiteral("tid")).toInt());
    const int neighbour = GetNeighbor(rows, QStringLiteral("tid"));
    Commands::MoveTransactions(*m_dm, tids, catid);
    MarkDirty(ViewMask::Everything);
    TCursorModel *after = grid->Source();
    if (tid > 0 && after->FieldValue(QStringLiteral("tid")).toInt() != tid &&
        !after->Locate(QStringLiteral("tid"), tid) && neighbour > 0)
        after->Locate(QStringLiteral("tid"), neighbour);
}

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

void TfmMain::ChangeGridBackground(TDataGrid *grid, const QColor &given)
{
    if (!grid)
        return;
    QColor color = given;
    if (!color.isValid()) {
        // The default and the other grids' colours are offered as custom colours.
        int slot = 0;
        QColorDialog::setCustomColor(slot++, GridColors::DefaultAlternateRow);
        for (TDataGrid *other :
             {m_transactions->grTransactions, m_schedule->grSchedule, m_categories->grCategories})
            if (other->AlternateColor() != GridColors::DefaultAlternateRow)
                QColorDialog::setCustomColor(slot++, other->AlternateColor());
        color = QColorDialog::getColor(grid->AlternateColor(), this, mnGridBackground->text());
        if (!color.isValid())
            return;
    }
    grid->SetAlternateColor(color);
}

void TfmMain::CheckEmptyCategories()
{
    if (!connected())
        return;
    TCategoryStore &categories = m_dm->Categories();
    // The special entries do not count.
    for (const TCategory *c : categories.Categories())
        if (c && c->FId > 0)
            return;
    if (Commands::SetUpCategories(*m_dm))
        MarkDirty(ViewMask::CategoryAdded);
}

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
    texts.NoTransactions = m_dm->Text(29101, texts.NoTransactions);
    texts.ConfirmDelete = m_dm->Text(29087, texts.ConfirmDelete);
    texts.AskBackup = m_dm->Text(29090, texts.AskBackup);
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
            Commands::DeleteTransactionsInRange(*m_dm, first, last);
        },
        texts, TAskRange(), this);
}

void TfmMain::ProcessSchedule(bool today)
{
    if (!connected())
        return;
    TRecurringTexts texts;
    texts.ProcessAsToday =
        m_dm->Text(29110, QStringLiteral("Set next schedule as today and process?"));
    applyRecurringOutcome(ProcessScheduleCommand(*m_dm, today, texts, this));
}

int TfmMain::FirstActivation()
{
    ActiveFirstTime = false;
    if (!connected())
        return 0;
    Tdm &dm = *m_dm;
    const TAddTransactionProc add = [&dm](TTransaction &t) {
        return Commands::ApproveOccurrence(dm, t);
    };
    const TProcessScheduleProc collect = [&dm](const TScheduleItemCallback &callback, int atid) {
        return dm.Schedules().TryProcessSchedule(atid, callback);
    };
    const int tid = TfmApproveTransactions::ShowForApprove(dm.Schedules(), dm.ScheduleTypes, 0, add,
                                                           collect, this);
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
    CheckEmptyCategories();
    checkForUpdateQuietly(true);
    return tid;
}
