/*
 * Builds the transactions page. It holds a tool bar, a stack of two grids, a day summary line, and
 * bottom totals panels for netbook mode. One grid shows the period's transactions and the other a
 * search over all dates. The constructor binds both grids to the data module's models.
 * WireCommands stores the host and connects actions, menu, search and sorting, and it must come
 * before any handler runs. With All dates checked and a search text present, the stack shows the
 * search grid, and ActiveGrid picks which grid delete, recategorise and focus act on.
 */
#include "ui/page_transactions.h"
#include "ui/page_parts.h"

#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/transaction_search.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "reports/report_preview.h"
#include "shell/date_utils.h"
#include "ui/category_menu.h"
#include "ui/command_actions.h"
#include "ui/data_grid.h"
#include "ui/form_import_transactions.h"
#include "ui/form_transaction.h"
#include "ui/grid_commands.h"
#include "ui/grid_delegate.h"
#include "ui/main_texts.h"
#include "ui/page_host.h"
#include "ui/schedule_actions.h"
#include "ui/search_box.h"
#include "ui/totals_panels.h"
#include "ui/transaction_actions.h"
#include "ui/view_flags.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PageParts;

namespace {

// Re-files the current row of the working table: the command, then the row in memory, so the
// period's rows need not be read again.
void refileCurrentTransaction(Tdm &dm, int catid)
{
    // Rows without a positive tid are not stored transactions, so nothing is moved.
    TTransactionsModel &rows = dm.Transactions().tmTransactions();
    const TTransactionRow *row = rows.CurrentRow();
    if (!row || row->tid <= 0)
        return;
    Commands::MoveTransactions(dm, {row->tid}, catid);
    // After the stored move, the in-memory row gets the new category id and name, so the grid
    // shows them without rereading the period.
    rows.SetCurrentCategory(catid, dm.Categories().GetCategoryNameById(0, catid));
}

} // namespace

TPageTransactions::TPageTransactions(Tdm *dm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsAllTransactions"));
    tbTransactions = toolBar(QStringLiteral("tbTransactions"), this);
    btDelete = toolAction(tbTransactions, QStringLiteral("btDeleteTransaction"),
                          themed("edit-delete", QStyle::SP_TrashIcon, this));
    tbTransactions->addSeparator();
    edSearchTransactions = new TSearchBox(QStringLiteral("edSearchTransactions"), 117, this);
    tbTransactions->addWidget(edSearchTransactions);
    btAllDates = toolAction(tbTransactions, QStringLiteral("btAllDates"),
                            themed("edit-find", QStyle::SP_FileDialogContentsView, this));
    // Its checked state, together with a non-empty search, switches the page to the all-dates
    // search grid.
    btAllDates->setCheckable(true);

    grTransactions = new TDataGrid(QStringLiteral("grTransactions"), this);
    grSearch = new TDataGrid(QStringLiteral("grSearch"), this);
    stTransactions = new QStackedWidget(this);
    // Index 0 is the period grid and index 1 the search grid; SearchingAllDates tells them apart
    // by the widget shown.
    stTransactions->addWidget(grTransactions);
    stTransactions->addWidget(grSearch);
    paDaySummary = new QWidget(this);
    paDaySummary->setObjectName(QStringLiteral("paDaySummary"));
    laDailyTotalLabel = new QLabel(paDaySummary);
    laDailyTotalLabel->setObjectName(QStringLiteral("laDailyTotalLabel"));
    QFont bold = laDailyTotalLabel->font();
    bold.setBold(true);
    laDailyTotalLabel->setFont(bold);
    laDailyTotal = new QLabel(paDaySummary);
    laDailyTotal->setObjectName(QStringLiteral("laDailyTotal"));
    auto *summary = new QHBoxLayout(paDaySummary);
    summary->setContentsMargins(2, 2, 2, 2);
    summary->addWidget(laDailyTotalLabel);
    summary->addWidget(laDailyTotal, 1);
    paBottomTotals = new TTotalsPanels(TTotalsPanels::Place::Bottom, this);
    // Stays hidden until netbook mode swaps it for the day summary.
    paBottomTotals->hide();

    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(tbTransactions);
    layout->addWidget(stTransactions, 1);
    layout->addWidget(paDaySummary);
    layout->addWidget(paBottomTotals);

    pmTransCategory = new QMenu(this);
    pmTransCategory->setObjectName(QStringLiteral("pmTransCategory"));
    // Starts empty and is filled anew each time it is about to show.
    mnChangeCategory = pmTransCategory->addMenu(QString());
    mnChangeCategory->setObjectName(QStringLiteral("mnTransChangeCategory"));
    mnDelete = pmTransCategory->addAction(btDelete->icon(), QString());
    mnDelete->setObjectName(QStringLiteral("mnTransDelete"));
    pmTransCategory->addSeparator();
    mnChangeBackground = pmTransCategory->addAction(QString());
    mnChangeBackground->setObjectName(QStringLiteral("mnTransBackground"));

    // Without a data module both grids stay without a source, swatch or colouring.
    if (!dm)
        return;
    // Both grids get the same columns, swatch and colouring, each over its own model.
    const auto fill = [dm, this](TDataGrid *grid, TTransactionsModel &model) {
        grid->SetSource(&model,
                        {{QStringLiteral("tdate"), 80, Left},
                         {QStringLiteral("name"), 130, Left},
                         {QStringLiteral("notes"), 240, Left},
                         {QStringLiteral("inflow"), 85, Right},
                         {QStringLiteral("outflow"), 85, Right}},
                        &TTransactionsModel::ColumnOf);
        TGridDelegate *delegate = grid->Delegate();
        delegate->swatchColumn = TTransactionsModel::colName;
        delegate->swatch = [dm, &model, grid](const QModelIndex &index) {
            return swatchOf(dm, model.Row(index.row()).catid, grid->palette());
        };
        // HighlightedCategory is read at each paint, so a change shows at the next repaint.
        delegate->cellStyle = [&model, grid, this](const QModelIndex &index, bool selected) {
            return TransactionCellStyle(model.Row(index.row()), index.column(), selected,
                                        HighlightedCategory, grid->palette());
        };
    };
    fill(grTransactions, dm->Transactions().tmTransactions());
    fill(grSearch, dm->Transactions().SearchModel());
}

TPageTransactions::~TPageTransactions() = default;

void TPageTransactions::WireCommands(TPageHost &host)
{
    m_host = &host;
    m_actions = std::make_unique<TCommandActions>(host);
    TCommandActions &actions = *m_actions;
    // The delete action is first at this point, so it is kept here to put New, Edit and Recur
    // before it.
    QAction *first = tbTransactions->actions().value(0);
    btNew = actions.Add(tbTransactions, TMainTexts::idNew, "btNewTransaction",
                        [this] { newTransaction(); });
    // New answers the platform's New key and Insert anywhere in the window.
    btNew->setShortcuts({QKeySequence::New, QKeySequence(Qt::Key_Insert)});
    btNew->setShortcutContext(Qt::WindowShortcut);
    btEdit = actions.Add(tbTransactions, TMainTexts::idEdit, "btEditTransaction",
                         [this] { editTransaction(); });
    btRecur = actions.Add(tbTransactions, TMainTexts::idRecur, "btRecur", [this] { recur(); });
    tbTransactions->insertActions(first, {btNew, btEdit, btRecur});
    tbTransactions->addSeparator();
    // Print and Import are added after a separator, so they stay at the end of the tool bar.
    btPrint = actions.Add(tbTransactions, TMainTexts::idPrint, "btPrintTransactions",
                          [this] { print(); });
    btImport = actions.Add(tbTransactions, TMainTexts::idImport, "btImport", [this] { import(); });
    // Only the period grid opens the editor when a row is activated.
    connect(grTransactions, &TDataGrid::activatedRow, this,
            [this] { m_host->RunCommand([this] { editTransaction(); }); });

    // Delete acts on whichever grid is showing, so search results can be deleted too.
    const auto deleteSelected = [this] {
        GridCommands::DeleteSelectedTransactions(*m_host, ActiveGrid());
    };
    actions.Bind(btDelete, deleteSelected);
    actions.Bind(mnDelete, deleteSelected);
    // Both grids share the delete-key handling and the context menu.
    for (TDataGrid *grid : {grTransactions, grSearch}) {
        connect(grid, &TDataGrid::deleteRequested, this,
                [this, deleteSelected] { m_host->RunCommand(deleteSelected); });
        GridCommands::PopupOnRequest(grid, pmTransCategory);
    }
    // New, Edit and Recur lead the context menu, as on the tool bar.
    QAction *menuFirst = pmTransCategory->actions().value(0);
    pmTransCategory->insertActions(menuFirst, {btNew, btEdit, btRecur});
    pmTransCategory->insertSeparator(menuFirst);
    connect(mnChangeCategory, &QMenu::aboutToShow, this, [this] { fillChangeCategory(); });
    actions.Bind(mnChangeBackground, [this] { m_host->ChangeGridBackground(grTransactions); });
    wireSearch();
}

void TPageTransactions::wireSearch()
{
    // The data module is read once here, so without one at wiring time the day summary will not
    // follow the current row.
    Tdm *dm = m_host->Data();
    // Every change of the box filters the view at once.
    connect(edSearchTransactions, &TSearchBox::searchChanged, this, [this](const QString &text) {
        // Filtering, the choice of grid and the day summary run as one command, so an error in one
        // skips the rest and is shown once.
        m_host->RunCommand([this, text] {
            if (m_host->Connected())
                m_host->Data()->Transactions().SetViewFilter(TViewEntity::veTransactions, text);
            // Runs even with no file open, which turns the all-dates search off and shows the
            // period grid.
            UpdateSearchOfAllDates();
            ShowDaySummary();
        });
    });
    connect(btAllDates, &QAction::toggled, this,
            [this] { m_host->RunCommand([this] { UpdateSearchOfAllDates(); }); });
    for (TDataGrid *grid : {grTransactions, grSearch})
        connect(grid, &TDataGrid::typed, edSearchTransactions, &TSearchBox::TypeIn);
    connect(edSearchTransactions, &TSearchBox::leaveToGrid, this,
            [this] { ActiveGrid()->setFocus(); });
    connect(grTransactions, &TDataGrid::sortRequested, this,
            [this](int column, Qt::SortOrder order) {
                // Only the period grid is sorted here, in memory by the clicked column's field.
                m_host->RunCommand([&] {
                    if (m_host->Data())
                        m_host->Data()->Transactions().SortMemoryDataset(
                            grTransactions->FieldOf(column), order == Qt::DescendingOrder);
                });
            });
    // The day summary follows the current transaction.
    if (dm)
        connect(&dm->Transactions().tmTransactions(), &TCursorModel::currentRowChanged, this,
                [this] {
                    // While a day picked on the calendar is shown, the summary stays on that day
                    // instead of following the row.
                    if (!m_host->DayShown().isValid())
                        ShowDaySummary();
                });
}

void TPageTransactions::newTransaction()
{
    // New may offer to open or create a budget file first; it stops if none is open afterwards.
    if (!m_host->EnsureBudgetFileOpen())
        return;
    TTransaction t;
    // The dialog fills t with the new transaction's date and id, which decide the month shown and
    // the row made current.
    if (TransactionActions::NewTransaction(*m_host->Data(), t, m_host->Window(),
                                           [this](int kind) { return m_host->AddCategory(kind); }))
        m_host->ChangeViewForTransaction(t.FDate, t.FId);
}

void TPageTransactions::editTransaction()
{
    if (!m_host->Connected())
        return;
    Tdm &dm = *m_host->Data();
    TTransaction t;
    if (TransactionActions::EditCurrentTransaction(
            dm, dm.Transactions().tmTransactions(), t, m_host->Window(),
            [this](int kind) { return m_host->AddCategory(kind); }))
        m_host->ChangeViewForTransaction(t.FDate, t.FId);
}

void TPageTransactions::recur()
{
    if (!m_host->Connected())
        return;
    Tdm &dm = *m_host->Data();
    const TTransactionRow *row = dm.Transactions().tmTransactions().CurrentRow();
    TTransaction t;
    // Recur needs a current row whose stored data can be read; otherwise nothing happens.
    if (!row || !dm.Transactions().GetTransactionData(row->tid, t))
        return;
    m_host->ApplyRecurringOutcome(RecurCommand(
        dm, t, RecurringTextsOf(m_host->Texts()),
        [this](int kind) { return m_host->AddCategory(kind); }, m_host->Window()));
}

void TPageTransactions::print()
{
    if (!m_host->Connected())
        return;
    TReportSource source;
    // The report is given the calendar date, whether a single day is shown, and the untrimmed
    // search text.
    source.calendarDate = DateToDouble(m_host->CalendarDate());
    source.dayMode = m_host->DayShown().isValid();
    source.searchText = edSearchTransactions->Search();
    PrintPreviewReport(*m_host->Data(), TReportKind::Transactions, m_host->Window(), source);
}

void TPageTransactions::import()
{
    if (!m_host->EnsureBudgetFileOpen())
        return;
    Tdm &dm = *m_host->Data();
    const auto addCategory = [this](int kind) { return m_host->AddCategory(kind); };
    const int tid = TfmImportTransactions::ShowForImport(
        dm,
        [this, &dm, addCategory](TTransaction &t) {
            return TfmTransaction::EditTransaction(dm, t, m_host->Window(), addCategory);
        },
        addCategory, m_host->Window());
    TTransaction t;
    // A positive id from the import form is shown like an added transaction; otherwise the views
    // are only marked with CategoryAdded.
    if (tid > 0 && dm.Transactions().GetTransactionData(tid, t))
        m_host->ChangeViewForTransaction(t.FDate, t.FId);
    else
        m_host->MarkDirty(ViewMask::CategoryAdded);
}

void TPageTransactions::fillChangeCategory()
{
    // Cleared first so the items do not pile up over repeated openings.
    mnChangeCategory->clear();
    TCursorModel *rows = ActiveGrid()->Source();
    if (!m_host->Connected() || !rows)
        return;
    // The menu lists categories of the current row's type, and a refund row is offered expense
    // categories.
    int listType = rows->FieldValue(QStringLiteral("typeid")).toInt();
    if (listType == ttRefund)
        listType = ttExpense;
    FillCategoryMenu(mnChangeCategory, m_host->Data()->Categories(), listType, 0,
                     [this](int catid) {
                         m_host->RunCommand([this, catid] {
                             // Several selected period rows, or any selection in the search grid,
                             // go through the grid command; a single period row is re-filed in
                             // memory.
                             if (SearchingAllDates() || grTransactions->SelectedRows().size() > 1) {
                                 GridCommands::SetCategoryOfSelected(*m_host, ActiveGrid(), catid);
                                 return;
                             }
                             refileCurrentTransaction(*m_host->Data(), catid);
                             m_host->MarkDirty(ViewMask::CategoryOfCurrent);
                         });
                     });
}

void TPageTransactions::RefreshView()
{
    if (!m_host || !m_host->Connected())
        return;
    // The search grid's results are searched again only while that grid is showing.
    m_host->Data()->Transactions().RefreshTransactions(0);
    if (SearchingAllDates())
        m_host->Data()->Transactions().SearchModel().Research();
}

void TPageTransactions::UpdateSearchOfAllDates()
{
    const QString search = edSearchTransactions->Search().trimmed();
    // The all-dates search is on only with the toggle checked, a non-empty trimmed text and an
    // open file; for example, a box holding only spaces counts as off.
    const bool on = btAllDates->isChecked() && !search.isEmpty() && m_host->Connected();
    // When the search is off, the model is given an empty search.
    if (m_host->Data())
        m_host->Data()->Transactions().SearchModel().Search(on ? search : QString());
    ShowSearchOfAllDates(on);
}

void TPageTransactions::ShowDaySummary()
{
    if (!m_host)
        return;
    Tdm *dm = m_host->Data();
    const TTransactionsModel *rows = dm ? &dm->Transactions().tmTransactions() : nullptr;
    // The day shown is chosen in this order: the day picked on the calendar, then the current
    // row's date if the model is active and the date is positive, then the calendar date.
    QDate day = m_host->DayShown();
    if (!day.isValid() && rows && rows->Active() && rows->CurrentRow() &&
        rows->CurrentRow()->tdate > 0)
        day = DateFromDouble(rows->CurrentRow()->tdate);
    if (!day.isValid())
        day = m_host->CalendarDate();
    TMoneySum income, expense, refund;
    if (m_host->Connected()) {
        const TDailyTotals &totals = dm->Totals().DailyTotals;
        // The daily totals are those of the month shown.
        const QDate month = DateFromDouble(PeriodBoundsOf(dm->FromDate, dm->ToDate).M);
        // Daily totals belong to the month of the data module's period, so a day in another month
        // shows zeros; a March period and a day in April give 0, 0, 0.
        if (month.isValid() && month.year() == day.year() && month.month() == day.month()) {
            income = totals.GetTotalIncome(day.day());
            expense = totals.GetTotalExpense(day.day());
            refund = totals.GetTotalRefund(day.day());
        }
    }
    const TMainTexts &texts = m_host->Texts();
    const QDate today = QDate::currentDate();
    // Today and yesterday are named in words; any other day uses the locale's short date format.
    const QString name = day == today               ? texts(TMainTexts::idToday)
                         : day == today.addDays(-1) ? texts(TMainTexts::idYesterday)
                                                    : QLocale().toString(day, QLocale::ShortFormat);
    const QString label = QStringLiteral(" %1: ").arg(name);
    laDailyTotalLabel->setText(label);
    laDailyTotal->setText(
        QStringLiteral("%1: %2, %3: %4, %5: %6")
            .arg(dm ? dm->Text(30036, QStringLiteral("Income")) : QStringLiteral("Income"),
                 FormatAmount(income), texts(TMainTexts::idExpenses), FormatAmount(expense),
                 texts(TMainTexts::idRefunds), FormatAmount(refund)));
    // The bottom panels count refunds with income, so an income of 100 and a refund of 20 show 120
    // against the expense.
    paBottomTotals->ShowDay(label, income + refund, expense);
}

bool TPageTransactions::SearchingAllDates() const
{
    return stTransactions->currentWidget() == grSearch;
}

TDataGrid *TPageTransactions::ActiveGrid() const
{
    return SearchingAllDates() ? grSearch : grTransactions;
}

void TPageTransactions::ShowSearchOfAllDates(bool on)
{
    // Focus is checked before the swap, so a grid that had focus hands it to the grid now shown.
    const bool focused = ActiveGrid()->hasFocus();
    stTransactions->setCurrentWidget(on ? grSearch : grTransactions);
    if (focused)
        ActiveGrid()->setFocus();
}

void TPageTransactions::SetNetbookMode(bool on)
{
    // Netbook mode swaps the day summary line for the bottom totals panels.
    paDaySummary->setVisible(!on);
    paBottomTotals->setVisible(on);
}

void TPageTransactions::Retranslate(const TMainTexts &texts)
{
    // Retranslate may run before WireCommands, when there are no command actions yet.
    if (m_actions)
        m_actions->Retranslate(texts);
    btDelete->setText(texts(TMainTexts::idDelete));
    mnDelete->setText(texts(TMainTexts::idDelete));
    mnChangeCategory->setTitle(texts(TMainTexts::idChangeCategoryTo));
    mnChangeBackground->setText(texts(TMainTexts::idChangeBackground));
    edSearchTransactions->SetPlaceholder(texts(TMainTexts::idSearch));
    edSearchTransactions->setToolTip(texts(TMainTexts::idSearchHint));
    btAllDates->setText(texts(TMainTexts::idAllDates));
    btAllDates->setToolTip(texts(TMainTexts::idAllDatesHint));
    paBottomTotals->Retranslate(texts);
}
