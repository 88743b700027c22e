/*
 * Builds the Categories page: a totals grid with its search box and tool bar on top, and below a
 * vertical splitter the selected category's transactions beside a panel that holds the trend
 * chart. The constructor lays out the widgets and, when given a data module, binds both grids to
 * its category totals and category transactions queries. It also installs the delegates that draw
 * colour swatches, budget bars and italic rows. WireCommands must follow, because it stores the
 * host that the commands, RefreshView, CurrentCategory and the budget headers in Retranslate rely
 * on. Commands run through the host's RunCommand and report changes back through MarkDirty and
 * CategoriesChanged.
 */
#include "ui/page_categories.h"
#include "ui/page_parts.h"

#include "data/data_module.h"
#include "ledger/budget_store.h"
#include "ledger/business_model.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "reports/report_preview.h"
#include "shell/date_utils.h"
#include "ui/category_actions.h"
#include "ui/category_menu.h"
#include "ui/charts.h"
#include "ui/command_actions.h"
#include "ui/data_grid.h"
#include "ui/form_transaction_view.h"
#include "ui/grid_commands.h"
#include "ui/grid_delegate.h"
#include "ui/main_texts.h"
#include "ui/page_host.h"
#include "ui/search_box.h"
#include "ui/transaction_actions.h"
#include "ui/view_flags.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PageParts;

namespace {

// The month's spending (or income) against its budget; none for a row without a budget.
std::optional<TCellBar> budgetBar(const TQueryTableModel &totals, int row)
{
    if (totals.FieldValueAt(row, QStringLiteral("budget")).isNull())
        return std::nullopt;
    const TMoneySum budget =
        TMoneySum::FromUnits(totals.MoneyValueAt(row, QStringLiteral("budget")));
    const bool income =
        totals.FieldValueAt(row, QStringLiteral("ctypeid")).toInt() == ctIncomeCategory;
    const TMoneySum actual =
        TMoneySum::FromUnits(totals.MoneyValueAt(row, QStringLiteral("actual")));
    // Evaluate reads actual back from in and out; as out alone (in for an income) it is the same.
    const BudgetMath::TLine line = income ? BudgetMath::Evaluate(budget, actual, {}, true)
                                          : BudgetMath::Evaluate(budget, {}, actual, false);
    TCellBar bar;
    // Percent is on a 0–100 scale, so a Percent of 75 gives a share of 0.75 and the text "75 %",
    // formatted in the current locale.
    bar.share = line.Percent / 100.0;
    bar.text = QLocale().toString(line.Percent) + QStringLiteral(" %");
    switch (line.State) {
    case BudgetMath::TState::Over:
        bar.color = QColor(0xe0, 0x5a, 0x4f);
        // An overspent budget pins the share at 1, so the bar fills the cell but never goes past
        // it. The text still shows the real percentage.
        bar.share = 1;
        break;
    case BudgetMath::TState::Near:
        bar.color = QColor(0xf0, 0xa8, 0x30);
        break;
    default:
        bar.color = QColor(0x5c, 0xb8, 0x5c);
        break;
    }
    return bar;
}

} // namespace

// Longer than most: it builds the widgets in the order they are laid out, so the page reads
// top to bottom.
TPageCategories::TPageCategories(Tdm *dm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsTransactionsByCategory"));
    tbCategories = toolBar(QStringLiteral("tbCategories"), this);
    edSearchCategories = new TSearchBox(QStringLiteral("edSearchCategories"), 114, this);
    tbCategories->addWidget(edSearchCategories);
    grCategories = new TDataGrid(QStringLiteral("grCategories"), this);
    // One selected row at a time, so a single current category drives the detail grid and the
    // trend chart.
    grCategories->setSelectionMode(QAbstractItemView::SingleSelection);

    paCategoriesBottom = new QWidget(this);
    paCategoriesBottom->setObjectName(QStringLiteral("paCategoriesBottom"));
    tbTransCat = toolBar(QStringLiteral("tbTransCat"), paCategoriesBottom);
    btSetCategory = new QToolButton(tbTransCat);
    btSetCategory->setObjectName(QStringLiteral("btSetCategory"));
    btSetCategory->setPopupMode(QToolButton::InstantPopup);
    btSetCategory->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pmSetCategory = new QMenu(btSetCategory);
    pmSetCategory->setObjectName(QStringLiteral("pmSetCategory"));
    btSetCategory->setMenu(pmSetCategory);
    tbTransCat->addWidget(btSetCategory);
    btDeleteTransCat = toolAction(tbTransCat, QStringLiteral("btDeleteTransCat"),
                                  themed("edit-delete", QStyle::SP_TrashIcon, this));
    grTransCat = new TDataGrid(QStringLiteral("grTransCat"), paCategoriesBottom);
    paChart1 = new QWidget(paCategoriesBottom);
    paChart1->setObjectName(QStringLiteral("paChart1"));
    // Narrower, its axis labels leave no room for the line.
    paChart1->setMinimumWidth(TrendChartMinimumWidth);
    spTransCat = new QSplitter(Qt::Horizontal, paCategoriesBottom);
    spTransCat->setObjectName(QStringLiteral("spTransCat"));
    spTransCat->addWidget(grTransCat);
    spTransCat->addWidget(paChart1);
    // The transactions grid takes the extra width and cannot be collapsed, while the chart side
    // can.
    spTransCat->setStretchFactor(0, 1);
    spTransCat->setCollapsible(0, false);
    auto *bottom = new QVBoxLayout(paCategoriesBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    bottom->addWidget(tbTransCat);
    bottom->addWidget(spTransCat, 1);

    spCategories = new QSplitter(Qt::Vertical, this);
    spCategories->setObjectName(QStringLiteral("spCategories"));
    spCategories->addWidget(grCategories);
    spCategories->addWidget(paCategoriesBottom);
    // The totals grid takes the extra height, and neither half can be collapsed away.
    spCategories->setStretchFactor(0, 1);
    spCategories->setCollapsible(0, false);
    spCategories->setCollapsible(1, false);
    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(tbCategories);
    layout->addWidget(spCategories, 1);

    // These menus and entries start with empty captions; Retranslate fills them in.
    pmCategoriesGrid = new QMenu(this);
    mnCategoriesBackground = pmCategoriesGrid->addAction(QString());
    pmTransCatCategory = new QMenu(this);
    pmTransCatCategory->setObjectName(QStringLiteral("pmTransCatCategory"));
    mnTransCatChangeCategory = pmTransCatCategory->addMenu(QString());
    mnTransCatDelete = pmTransCatCategory->addAction(btDeleteTransCat->icon(), QString());
    pmTransCatCategory->addSeparator();
    mnTransCatBackground = pmTransCatCategory->addAction(QString());

    // Without a data module the widgets exist, but the grids stay unbound and have no delegates.
    if (!dm)
        return;
    TQueryTableModel &totals = dm->Totals().quCategories();
    // Each model gets its own lookup from a field name to its column in that model's query.
    const auto fieldOf = [](TQueryTableModel *model) {
        return [model](const QString &field) { return model->Query().FieldIndex(field); };
    };
    // Each column is listed as its field, its width and its alignment.
    grCategories->SetSource(&totals,
                            {{QStringLiteral("ctypeid"), 76, Left},
                             {QStringLiteral("name"), 164, Left},
                             {QStringLiteral("groupname"), 90, Left},
                             {QStringLiteral("tcount"), 50, Right},
                             {QStringLiteral("inflow"), 85, Right},
                             {QStringLiteral("outflow"), 85, Right},
                             {QStringLiteral("budget"), 85, Right},
                             {QStringLiteral("actual"), 85, Right},
                             {QStringLiteral("budgetleft"), 85, Right},
                             {QStringLiteral("budgetbar"), 110, Left},
                             {QStringLiteral("budgetYTD"), 90, Right},
                             {QStringLiteral("budgetleftYTD"), 90, Right}},
                            fieldOf(&totals));
    TGridDelegate *delegate = grCategories->Delegate();
    // The swatch callback looks up the row's catid and asks swatchOf for its colour in the grid's
    // palette.
    delegate->swatch = [dm, &totals, this](const QModelIndex &index) {
        return swatchOf(dm, totals.FieldValueAt(index.row(), QStringLiteral("catid")).toInt(),
                        grCategories->palette());
    };
    delegate->bar = [&totals](const QModelIndex &index) { return budgetBar(totals, index.row()); };
    // The columns of the name and the bar are known once the query has run.
    connect(&totals, &QAbstractItemModel::modelReset, this, [&totals, delegate] {
        delegate->swatchColumn = totals.Query().FieldIndex(QStringLiteral("name"));
        delegate->barColumn = totals.Query().FieldIndex(QStringLiteral("budgetbar"));
    });
    TQueryTableModel &detail = dm->Totals().quTransCat();
    grTransCat->SetSource(&detail,
                          {{QStringLiteral("tdate"), 80, Left},
                           {QStringLiteral("inflow"), 80, Right},
                           {QStringLiteral("outflow"), 80, Right},
                           {QStringLiteral("notes"), 200, Left}},
                          fieldOf(&detail));
    // The atid column index is taken once per reset. When the query has no atid field the index is
    // -1, and no row is drawn in italics.
    connect(&detail, &QAbstractItemModel::modelReset, this, [&detail, this] {
        const int atid = detail.Query().FieldIndex(QStringLiteral("atid"));
        grTransCat->Delegate()->cellStyle = [&detail, atid](const QModelIndex &index, bool) {
            TCellStyle style;
            // Rows whose atid is above 0 are drawn in italics.
            style.italic =
                atid >= 0 && detail.FieldValueAt(index.row(), QStringLiteral("atid")).toInt() > 0;
            return style;
        };
    });
}

TPageCategories::~TPageCategories() = default;

void TPageCategories::WireCommands(TPageHost &host)
{
    // The host is stored first, because every command wired below and every later call on the page
    // goes through it.
    m_host = &host;
    m_actions = std::make_unique<TCommandActions>(host);
    wireCategoryCommands();
    wireTransactionCommands();
    wireSearch();

    // The chart is created here rather than in the constructor and fills paChart1 with no margins.
    trendChart = new TCategoryTrendChart;
    auto *chart = new QVBoxLayout(paChart1);
    chart->setContentsMargins(0, 0, 0, 0);
    chart->addWidget(trendChart);
    if (Tdm *dm = host.Data()) {
        TQueryTableModel &totals = dm->Totals().quCategories();
        // Each change of the current totals row remembers the category, if there is one, for
        // RefreshView. It then redraws the trend for that category, which may be -1, at the host's
        // calendar date.
        connect(&totals, &TCursorModel::currentRowChanged, this, [this] {
            const int catid = CurrentCategory();
            if (catid >= 0)
                m_lastCategory = catid;
            if (m_host->Connected())
                trendChart->DrawCategoryTrend(*m_host->Data(), catid, m_host->CalendarDate());
        });
    }
}

void TPageCategories::wireCategoryCommands()
{
    TCommandActions &actions = *m_actions;
    auto *newMenu = new QMenu(this);
    // The drop-down offers kind 1 under the Expense caption and kind 2 under the Income caption.
    actions.Caption(
        newMenu->addAction(QString(), this,
                           [this] { m_host->RunCommand([this] { m_host->AddCategory(1); }); }),
        TMainTexts::idExpense);
    actions.Caption(
        newMenu->addAction(QString(), this,
                           [this] { m_host->RunCommand([this] { m_host->AddCategory(2); }); }),
        TMainTexts::idIncome);
    // Clicking the New button itself adds a kind 1 category, and its menu offers both kinds.
    btNew = actions.Add(tbCategories, TMainTexts::idNew, "btNewCategory",
                        [this] { m_host->AddCategory(1); });
    btNew->setMenu(newMenu);
    btEdit =
        actions.Add(tbCategories, TMainTexts::idEdit, "btEditCategory", [this] { editCategory(); });
    btDeleteCategory = actions.Add(tbCategories, TMainTexts::idDelete, "btDeleteCategory",
                                   [this] { deleteCategory(); });
    // The buttons are moved ahead of the first existing tool bar item, the search box, so they sit
    // at its left. If the tool bar were empty they would be appended.
    tbCategories->insertActions(tbCategories->actions().value(0),
                                {btNew, btEdit, btDeleteCategory});
    tbCategories->addSeparator();
    // Builds one command per report kind. Each command does nothing without a connection, and
    // otherwise previews the report at the calendar date converted to a double.
    const auto report = [this](TReportKind kind) {
        return [this, kind] {
            if (!m_host->Connected())
                return;
            TReportSource source;
            source.calendarDate = DateToDouble(m_host->CalendarDate());
            PrintPreviewReport(*m_host->Data(), kind, m_host->Window(), source);
        };
    };
    auto *printMenu = new QMenu(this);
    const std::pair<quint16, TReportKind> reports[] = {
        {TMainTexts::idSummary, TReportKind::Summary},
        {TMainTexts::idSummaryYtd, TReportKind::SummaryYTD},
        {TMainTexts::idSummary12Months, TReportKind::Summary12Months},
        {TMainTexts::idSummaryByColor, TReportKind::Colors}};
    // Each print menu entry wraps its report in RunCommand.
    for (const auto &[id, kind] : reports)
        actions.Caption(
            printMenu->addAction(QString(), this,
                                 [this, run = report(kind)] { m_host->RunCommand(run); }),
            id);
    // The Print button itself previews the Summary report.
    btPrint = actions.Add(tbCategories, TMainTexts::idPrint, "btPrintCategories",
                          report(TReportKind::Summary));
    btPrint->setMenu(printMenu);
    const std::pair<quint16, const char *> views[] = {
        {TMainTexts::idViewMonth, "btMonth"},
        {TMainTexts::idViewYear, "btYear"},
        {TMainTexts::idViewTwelveMonths, "bt12Months"}};
    // The init-capture range++ gives each button its own value: btMonth 1, btYear 2, bt12Months 3,
    // matching showTransactions.
    int range = 1;
    for (const auto &[id, name] : views)
        actions.Add(tbCategories, id, name, [this, range = range++] { showTransactions(range); });
    // Activating a totals row edits its category, and the delete request deletes it, both through
    // RunCommand.
    connect(grCategories, &TDataGrid::activatedRow, this,
            [this] { m_host->RunCommand([this] { editCategory(); }); });
    connect(grCategories, &TDataGrid::deleteRequested, this,
            [this] { m_host->RunCommand([this] { deleteCategory(); }); });

    // The totals' context menu: the category commands before the colour.
    GridCommands::PopupOnRequest(grCategories, pmCategoriesGrid);
    // The context menu reuses the tool bar's QAction objects, so captions and triggers stay the
    // same in both places. They are inserted before the background entry.
    pmCategoriesGrid->insertActions(mnCategoriesBackground, {btNew, btEdit, btDeleteCategory});
    pmCategoriesGrid->insertSeparator(mnCategoriesBackground);
    actions.Bind(mnCategoriesBackground, [this] { m_host->ChangeGridBackground(grCategories); });
}

void TPageCategories::wireTransactionCommands()
{
    TCommandActions &actions = *m_actions;
    // Needs a connection and a bound source. After a successful edit everything is marked dirty
    // and the detail cursor moves to the edited transaction's tid.
    const auto edit = [this] {
        TCursorModel *rows = grTransCat->Source();
        if (!m_host->Connected() || !rows)
            return;
        TTransaction t;
        if (TransactionActions::EditCurrentTransaction(
                *m_host->Data(), *rows, t, m_host->Window(),
                [this](int kind) { return m_host->AddCategory(kind); })) {
            m_host->MarkDirty(ViewMask::Everything);
            grTransCat->Source()->Locate(QStringLiteral("tid"), t.FId);
        }
    };
    btEditTransCat = actions.Add(tbTransCat, TMainTexts::idEdit, "btEditTransCat", edit);
    // Edit is placed just before Delete on the detail tool bar.
    tbTransCat->insertAction(btDeleteTransCat, btEditTransCat);
    connect(grTransCat, &TDataGrid::activatedRow, this, [this, edit] { m_host->RunCommand(edit); });
    const auto deleteSelected = [this] {
        GridCommands::DeleteSelectedTransactions(*m_host, grTransCat);
    };
    // The tool bar button, the context menu entry and the delete request of the grid all run the
    // same delete command.
    actions.Bind(btDeleteTransCat, deleteSelected);
    actions.Bind(mnTransCatDelete, deleteSelected);
    connect(grTransCat, &TDataGrid::deleteRequested, this,
            [this, deleteSelected] { m_host->RunCommand(deleteSelected); });
    GridCommands::PopupOnRequest(grTransCat, pmTransCatCategory);
    // Edit is placed at the top of the context menu, before the change-category submenu.
    pmTransCatCategory->insertAction(mnTransCatChangeCategory->menuAction(), btEditTransCat);
    // Both category menus are rebuilt every time they are about to show, so they list the
    // categories as they are at that moment.
    connect(mnTransCatChangeCategory, &QMenu::aboutToShow, this,
            [this] { fillSetCategory(mnTransCatChangeCategory); });
    connect(pmSetCategory, &QMenu::aboutToShow, this, [this] { fillSetCategory(pmSetCategory); });
    actions.Bind(mnTransCatBackground, [this] { m_host->ChangeGridBackground(grTransCat); });
}

void TPageCategories::wireSearch()
{
    // Each change of the search text filters the categories view through RunCommand, only while
    // connected.
    connect(edSearchCategories, &TSearchBox::searchChanged, this, [this](const QString &text) {
        m_host->RunCommand([this, text] {
            if (m_host->Connected())
                m_host->Data()->Transactions().SetViewFilter(TViewEntity::veCategories, text);
        });
    });
    // The search box can hand focus back to the grid, and typing in the grid goes to the search
    // box.
    connect(edSearchCategories, &TSearchBox::leaveToGrid, grCategories,
            [this] { grCategories->setFocus(); });
    connect(grCategories, &TDataGrid::typed, edSearchCategories, &TSearchBox::TypeIn);
    // Both grids sort their own source model, and a sort request on a grid with no source is
    // ignored.
    for (TDataGrid *grid : {grCategories, grTransCat})
        connect(grid, &TDataGrid::sortRequested, this, [grid](int column, Qt::SortOrder order) {
            if (grid->Source())
                grid->Source()->sort(column, order);
        });
}

int TPageCategories::CurrentCategory() const
{
    // -1 before WireCommands, without a connection, while the query is inactive, or when the
    // cursor is past the last row, for example on an empty result.
    if (!m_host || !m_host->Connected())
        return -1;
    TQueryTableModel &view = m_host->Data()->Totals().quCategories();
    if (!view.Active() || view.Eof())
        return -1;
    return view.FieldValue(QStringLiteral("catid")).toInt();
}

void TPageCategories::editCategory()
{
    if (!m_host->Connected())
        return;
    // The current category may be -1 here. On success both the category lists and every view are
    // refreshed.
    if (EditCategoryAction(*m_host->Data(), CurrentCategory(), TCategoryCommandTexts(),
                           m_host->Window())) {
        m_host->CategoriesChanged();
        m_host->MarkDirty(ViewMask::Everything);
    }
}

void TPageCategories::deleteCategory()
{
    if (!m_host->Connected())
        return;
    const TDeleteCategoryResult result = DeleteCategoryAction(
        *m_host->Data(), CurrentCategory(), 0, TCategoryCommandTexts(),
        [this](int kind) { return m_host->AddCategory(kind); }, m_host->Window());
    if (!result.deleted)
        return;
    m_host->CategoriesChanged();
    m_host->MarkDirty(ViewMask::Everything);
    // The cursor moves to the row the delete result names, only when its locateId is 0 or more.
    if (result.locateId >= 0)
        m_host->Data()->Totals().LocateCategory(result.locateId);
}

void TPageCategories::fillSetCategory(QMenu *menu)
{
    menu->clear();
    if (!m_host->Connected())
        return;
    TQueryTableModel &totals = m_host->Data()->Totals().quCategories();
    // The list type comes from the current totals row; anything other than 1 or 2 falls back to 1.
    // For example, a ctypeid of 3, or a null value that reads as 0, lists type 1 categories.
    int listType = totals.FieldValue(QStringLiteral("ctypeid")).toInt();
    if (listType != 1 && listType != 2)
        listType = 1;
    // Choosing a category applies it to the selected detail transactions through RunCommand.
    FillCategoryMenu(menu, m_host->Data()->Categories(), listType, CurrentCategory(),
                     [this](int catid) {
                         m_host->RunCommand([this, catid] {
                             GridCommands::SetCategoryOfSelected(*m_host, grTransCat, catid);
                         });
                     });
}

void TPageCategories::showTransactions(int range)
{
    const int catid = CurrentCategory();
    // Without a current category no window opens.
    if (catid < 0)
        return;
    Tdm &dm = *m_host->Data();
    TTransactionViewHooks hooks;
    // The window's hooks send results back to the main window. An edit jumps the view to the
    // transaction, and a delete follows its date and marks every view dirty. Printing previews the
    // window's own rows under its title as a Transactions report.
    hooks.edited = [this](const TTransaction &t) {
        m_host->ChangeViewForTransaction(t.FDate, t.FId);
    };
    hooks.deleted = [this](double date) {
        m_host->FollowDate(date);
        m_host->MarkDirty(ViewMask::Everything);
    };
    hooks.print = [this, &dm](TQueryTableModel &rows, const QString &title) {
        TReportSource source;
        source.calendarDate = DateToDouble(m_host->CalendarDate());
        source.caption = title;
        source.rows = &rows;
        PrintPreviewReport(dm, TReportKind::Transactions, m_host->Window(), source);
    };
    hooks.addCategory = [this](int kind) { return m_host->AddCategory(kind); };
    TfmTransactionView::ShowTransactionView(dm, range, catid, m_host->CalendarDate(), hooks,
                                            m_host->Window());
}

void TPageCategories::RefreshView(bool shown)
{
    // Does nothing before WireCommands or without a connection.
    if (!m_host || !m_host->Connected())
        return;
    grTransCat->ClearRowSelection();
    const int current = CurrentCategory();
    // The current category is used only when the page is shown and has one; otherwise the last
    // remembered category is used. For example, shown=false with current 7 and last 4 refreshes on
    // 4, and that may be -1 if no category was ever current.
    m_host->Data()->Totals().RefreshCategories(shown && current >= 0 ? current : m_lastCategory);
}

void TPageCategories::Retranslate(const TMainTexts &texts)
{
    // m_actions stays null until WireCommands, so the captions it manages are only retranslated
    // after wiring.
    if (m_actions)
        m_actions->Retranslate(texts);
    edSearchCategories->SetPlaceholder(texts(TMainTexts::idSearch));
    edSearchCategories->setToolTip(texts(TMainTexts::idSearchHint));
    btSetCategory->setText(texts(TMainTexts::idSetCategory));
    btDeleteTransCat->setText(texts(TMainTexts::idDelete));
    mnCategoriesBackground->setText(texts(TMainTexts::idChangeBackground));
    mnTransCatChangeCategory->setTitle(texts(TMainTexts::idChangeCategoryTo));
    mnTransCatDelete->setText(texts(TMainTexts::idDelete));
    mnTransCatBackground->setText(texts(TMainTexts::idChangeBackground));
    // The budget column headers live on the model, so they are set only once the host has a data
    // module.
    if (m_host && m_host->Data()) {
        TQueryTableModel &totals = m_host->Data()->Totals().quCategories();
        const std::pair<const char *, quint16> budget[] = {
            {"budget", TMainTexts::idBudget},
            {"actual", TMainTexts::idBudgetActual},
            {"budgetleft", TMainTexts::idBudgetLeft},
            {"budgetbar", TMainTexts::idBudgetUsed},
            {"budgetYTD", TMainTexts::idBudgetYtd},
            {"budgetleftYTD", TMainTexts::idBudgetLeftYtd}};
        for (const auto &[field, id] : budget)
            totals.SetHeaderText(QString::fromLatin1(field), texts(id));
    }
}
