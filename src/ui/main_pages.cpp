/*
 * Builds the widgets of the four main pages: transactions, recurring, categories and overview.
 * Each page is a widget with tool bars, grids and context menus, and all visible texts are filled
 * in by Retranslate. When a data module is given, the constructors bind each grid to its model,
 * with a field name, width and alignment per column. They also install delegate callbacks that
 * draw category swatches and per-row cell styles; without a module the widgets exist but show no
 * data. The transactions page stacks its normal grid and a search grid, and the categories page
 * puts category totals above a split between a transaction grid and a chart panel.
 */
#include "ui/main_pages.h"

#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_search.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "ui/data_grid.h"
#include "ui/grid_delegate.h"
#include "ui/main_texts.h"
#include "ui/search_box.h"
#include "ui/totals_panels.h"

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

namespace {

// Column alignments for the grid columns, each centred vertically.
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Centre = Qt::AlignCenter;

// Tool bars show text beside 16 by 16 icons and carry an object name.
QToolBar *toolBar(const QString &name, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

QAction *toolAction(QToolBar *bar, const QString &name, const QIcon &icon)
{
    // The action starts without text; Retranslate sets it.
    QAction *action = bar->addAction(icon, QString());
    action->setObjectName(name);
    return action;
}

QIcon themed(const char *name, QStyle::StandardPixmap fallback, const QWidget *widget)
{
    // Uses the desktop theme's icon of that name, falling back to the widget style's standard
    // pixmap.
    return QIcon::fromTheme(QLatin1String(name), widget->style()->standardIcon(fallback));
}

// The category swatch of a row whose category has colours of its own.
std::optional<TSwatch> swatchOf(Tdm *dm, int catid, const QPalette &palette)
{
    // No swatch is drawn without a module, for a catid of zero or below, for an unknown category,
    // or when both colours are the plain window defaults. A category with only a custom background
    // still gets a swatch. The swatch holds the background first and the text colour second, both
    // resolved against the grid's palette.
    if (!dm || catid <= 0)
        return std::nullopt;
    const TCategory *category = dm->Categories().GetCategoryById(0, catid);
    if (!category || (category->FColor == CategoryColors::clWindowText &&
                      category->FBackColor == CategoryColors::clWindow))
        return std::nullopt;
    return TSwatch{GridColors::FromStored(category->FBackColor, palette),
                   GridColors::FromStored(category->FColor, palette)};
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    // Two-pixel margins and spacing are shared by all pages.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}

} // namespace

// ------------------------------------------------------------------ transactions

TPageTransactions::TPageTransactions(Tdm *dm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsAllTransactions"));
    tbTransactions = toolBar(QStringLiteral("tbTransactions"), this);
    btDelete = toolAction(tbTransactions, QStringLiteral("btDeleteTransaction"),
                          themed("edit-delete", QStyle::SP_TrashIcon, this));
    tbTransactions->addSeparator();
    // The search box sits inside the tool bar, between the delete button and the all-dates toggle.
    edSearchTransactions = new TSearchBox(QStringLiteral("edSearchTransactions"), 117, this);
    tbTransactions->addWidget(edSearchTransactions);
    btAllDates = toolAction(tbTransactions, QStringLiteral("btAllDates"),
                            themed("edit-find", QStyle::SP_FileDialogContentsView, this));
    // Checkable, so the toggle holds an on or off state.
    btAllDates->setCheckable(true);

    grTransactions = new TDataGrid(QStringLiteral("grTransactions"), this);
    grSearch = new TDataGrid(QStringLiteral("grSearch"), this);
    // The normal grid is added first and the search grid second. SearchingAllDates tells them
    // apart by comparing the current widget with grSearch.
    stTransactions = new QStackedWidget(this);
    stTransactions->addWidget(grTransactions);
    stTransactions->addWidget(grSearch);
    paDaySummary = new QWidget(this);
    paDaySummary->setObjectName(QStringLiteral("paDaySummary"));
    laDailyTotalLabel = new QLabel(paDaySummary);
    laDailyTotalLabel->setObjectName(QStringLiteral("laDailyTotalLabel"));
    // Only the caption is bold. The total beside it takes the remaining width through its stretch
    // factor of 1.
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
    // Hidden at first; SetNetbookMode shows it in place of the day summary.
    paBottomTotals->hide();

    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(tbTransactions);
    layout->addWidget(stTransactions, 1);
    layout->addWidget(paDaySummary);
    layout->addWidget(paBottomTotals);

    pmTransCategory = new QMenu(this);
    pmTransCategory->setObjectName(QStringLiteral("pmTransCategory"));
    mnChangeCategory = pmTransCategory->addMenu(QString());
    mnChangeCategory->setObjectName(QStringLiteral("mnTransChangeCategory"));
    // The delete entry reuses the tool bar button's icon.
    mnDelete = pmTransCategory->addAction(btDelete->icon(), QString());
    mnDelete->setObjectName(QStringLiteral("mnTransDelete"));
    pmTransCategory->addSeparator();
    mnChangeBackground = pmTransCategory->addAction(QString());
    mnChangeBackground->setObjectName(QStringLiteral("mnTransBackground"));
    // With a custom policy, the grids emit customContextMenuRequested instead of showing a menu of
    // their own. The menus built here are opened by whoever handles that signal.
    grTransactions->setContextMenuPolicy(Qt::CustomContextMenu);
    grSearch->setContextMenuPolicy(Qt::CustomContextMenu);

    // Without a data module the grids stay unbound.
    if (!dm)
        return;
    // Both grids get the same columns, and ColumnOf maps field names to model columns. The
    // callbacks keep a reference to the model owned by the module, so that model must outlive the
    // grids.
    const auto fill = [dm, this](TDataGrid *grid, TTransactionsModel &model) {
        grid->SetSource(&model,
                        {{QStringLiteral("tdate"), 80, Left},
                         {QStringLiteral("name"), 130, Left},
                         {QStringLiteral("notes"), 240, Left},
                         {QStringLiteral("inflow"), 85, Right},
                         {QStringLiteral("outflow"), 85, Right}},
                        &TTransactionsModel::ColumnOf);
        TGridDelegate *delegate = grid->Delegate();
        // The swatch is drawn in the name column, using the category id of the painted row.
        delegate->swatchColumn = TTransactionsModel::colName;
        delegate->swatch = [dm, &model, grid](const QModelIndex &index) {
            return swatchOf(dm, model.Row(index.row()).catid, grid->palette());
        };
        // HighlightedCategory is read through this at paint time, so a change to it shows on the
        // next repaint without reinstalling the callback.
        delegate->cellStyle = [&model, grid, this](const QModelIndex &index, bool selected) {
            return TransactionCellStyle(model.Row(index.row()), index.column(), selected,
                                        HighlightedCategory, grid->palette());
        };
    };
    fill(grTransactions, dm->Transactions().tmTransactions());
    fill(grSearch, dm->Transactions().SearchModel());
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
    // Focus is checked on the grid being left and handed to the grid being shown. Without this,
    // switching would drop keyboard focus out of the grids.
    const bool focused = ActiveGrid()->hasFocus();
    stTransactions->setCurrentWidget(on ? grSearch : grTransactions);
    if (focused)
        ActiveGrid()->setFocus();
}

void TPageTransactions::SetNetbookMode(bool on)
{
    // Exactly one of the day summary and the bottom totals panel is visible after the call.
    paDaySummary->setVisible(!on);
    paBottomTotals->setVisible(on);
}

void TPageTransactions::Retranslate(const TMainTexts &texts)
{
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

// ------------------------------------------------------------------ recurring

TPageSchedule::TPageSchedule(Tdm *dm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsSchedule"));
    tbSchedule = toolBar(QStringLiteral("tbSchedule"), this);
    btDelete = toolAction(tbSchedule, QStringLiteral("btDeleteSchedule"),
                          themed("edit-delete", QStyle::SP_TrashIcon, this));
    tbSchedule->addSeparator();
    // Same construction as the transactions search box, placed after a separator.
    edSearchSchedule = new TSearchBox(QStringLiteral("edSearchSchedule"), 121, this);
    tbSchedule->addWidget(edSearchSchedule);
    tbSchedule->addSeparator();
    btProcess = toolAction(tbSchedule, QStringLiteral("btProcess"),
                           themed("media-playback-start", QStyle::SP_MediaPlay, this));
    // The process and process-today buttons sit behind their own separator. The context menu
    // reuses their icons.
    btProcessToday = toolAction(tbSchedule, QStringLiteral("btProcessToday"),
                                themed("go-jump-today", QStyle::SP_MediaSeekForward, this));
    grSchedule = new TDataGrid(QStringLiteral("grSchedule"), this);
    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(tbSchedule);
    layout->addWidget(grSchedule, 1);

    pmSchedule = new QMenu(this);
    pmSchedule->setObjectName(QStringLiteral("pmSchedule"));
    mnProcess = pmSchedule->addAction(btProcess->icon(), QString());
    mnProcessToday = pmSchedule->addAction(btProcessToday->icon(), QString());
    mnDelete = pmSchedule->addAction(btDelete->icon(), QString());
    pmSchedule->addSeparator();
    mnChangeBackground = pmSchedule->addAction(QString());
    // The context menu is opened by the handler of customContextMenuRequested.
    grSchedule->setContextMenuPolicy(Qt::CustomContextMenu);

    if (!dm)
        return;
    // The schedule model is owned by the module's schedule store, and both callbacks below hold
    // references to it.
    TScheduleModel &model = dm->Schedules().tmSchedule();
    grSchedule->SetSource(&model,
                          {{QStringLiteral("hold"), 33, Centre},
                           {QStringLiteral("typeid"), 60, Left},
                           {QStringLiteral("name"), 110, Left},
                           {QStringLiteral("stype"), 90, Left},
                           {QStringLiteral("tnext"), 80, Left},
                           {QStringLiteral("tend"), 80, Left},
                           {QStringLiteral("inflow"), 70, Right},
                           {QStringLiteral("outflow"), 70, Right},
                           {QStringLiteral("notes"), 150, Left}},
                          &TScheduleModel::ColumnOf);
    TGridDelegate *delegate = grSchedule->Delegate();
    delegate->swatchColumn = TScheduleModel::colName;
    delegate->swatch = [dm, &model, this](const QModelIndex &index) {
        // model.row may return null, and then the row gets no swatch.
        const TScheduleRow *row = model.row(index.row());
        return row ? swatchOf(dm, row->catid, grSchedule->palette()) : std::nullopt;
    };
    delegate->cellStyle = [&model, this](const QModelIndex &index,
                                         bool selected) -> TCellStyle {
        const TScheduleRow *row = model.row(index.row());
        // MonthStart, MonthEnd and Now() are read on every paint, so the styles follow changes to
        // them on the next repaint. A missing row gets a default style.
        return row ? ScheduleCellStyle(*row, index.column(), selected, MonthStart, MonthEnd,
                                       Now(), grSchedule->palette())
                   : TCellStyle();
    };
}

void TPageSchedule::Retranslate(const TMainTexts &texts)
{
    btDelete->setText(texts(TMainTexts::idDelete));
    mnDelete->setText(texts(TMainTexts::idDelete));
    btProcess->setText(texts(TMainTexts::idProcess));
    mnProcess->setText(texts(TMainTexts::idProcess));
    btProcessToday->setText(texts(TMainTexts::idProcessToday));
    mnProcessToday->setText(texts(TMainTexts::idProcessToday));
    mnChangeBackground->setText(texts(TMainTexts::idChangeBackground));
    edSearchSchedule->SetPlaceholder(texts(TMainTexts::idSearch));
    edSearchSchedule->setToolTip(texts(TMainTexts::idSearchHint));
}

// ------------------------------------------------------------------ categories

TPageCategories::TPageCategories(Tdm *dm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsTransactionsByCategory"));
    tbCategories = toolBar(QStringLiteral("tbCategories"), this);
    // Only a search box sits on the top tool bar of this page.
    edSearchCategories = new TSearchBox(QStringLiteral("edSearchCategories"), 114, this);
    tbCategories->addWidget(edSearchCategories);
    grCategories = new TDataGrid(QStringLiteral("grCategories"), this);
    // Only one category row can be selected at a time.
    grCategories->setSelectionMode(QAbstractItemView::SingleSelection);

    paCategoriesBottom = new QWidget(this);
    paCategoriesBottom->setObjectName(QStringLiteral("paCategoriesBottom"));
    tbTransCat = toolBar(QStringLiteral("tbTransCat"), paCategoriesBottom);
    btSetCategory = new QToolButton(tbTransCat);
    btSetCategory->setObjectName(QStringLiteral("btSetCategory"));
    // InstantPopup opens pmSetCategory on any click, so the button has no action of its own.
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
    paChart1->setMinimumWidth(50);
    // The transaction grid takes the extra width and cannot be collapsed. The chart panel can be
    // collapsed down from its 50 pixel minimum.
    spTransCat = new QSplitter(Qt::Horizontal, paCategoriesBottom);
    spTransCat->setObjectName(QStringLiteral("spTransCat"));
    spTransCat->addWidget(grTransCat);
    spTransCat->addWidget(paChart1);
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
    spCategories->setStretchFactor(0, 1);
    // Neither half of the vertical splitter can be collapsed, and the top category grid takes the
    // extra height.
    spCategories->setCollapsible(0, false);
    spCategories->setCollapsible(1, false);
    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(tbCategories);
    layout->addWidget(spCategories, 1);

    pmCategoriesGrid = new QMenu(this);
    mnCategoriesBackground = pmCategoriesGrid->addAction(QString());
    // Only the category grid's background can be changed from its context menu.
    grCategories->setContextMenuPolicy(Qt::CustomContextMenu);
    pmTransCatCategory = new QMenu(this);
    pmTransCatCategory->setObjectName(QStringLiteral("pmTransCatCategory"));
    mnTransCatChangeCategory = pmTransCatCategory->addMenu(QString());
    mnTransCatDelete = pmTransCatCategory->addAction(btDeleteTransCat->icon(), QString());
    pmTransCatCategory->addSeparator();
    mnTransCatBackground = pmTransCatCategory->addAction(QString());
    grTransCat->setContextMenuPolicy(Qt::CustomContextMenu);

    if (!dm)
        return;
    TQueryTableModel &totals = dm->Totals().quCategories();
    // Builds a column lookup that asks the model's query for a field's index when it is called,
    // not when it is built.
    const auto fieldOf = [](TQueryTableModel *model) {
        return [model](const QString &field) { return model->Query().FieldIndex(field); };
    };
    grCategories->SetSource(&totals,
                            {{QStringLiteral("ctypeid"), 76, Left},
                             {QStringLiteral("name"), 164, Left},
                             {QStringLiteral("groupname"), 90, Left},
                             {QStringLiteral("tcount"), 50, Right},
                             {QStringLiteral("inflow"), 85, Right},
                             {QStringLiteral("outflow"), 85, Right}},
                            fieldOf(&totals));
    TGridDelegate *delegate = grCategories->Delegate();
    // The category id is read from each row's "catid" field, so the swatch follows whatever
    // category the query returns for that row.
    delegate->swatch = [dm, &totals, this](const QModelIndex &index) {
        return swatchOf(dm, totals.FieldValueAt(index.row(), QStringLiteral("catid")).toInt(),
                        grCategories->palette());
    };
    // The column of the name is known once the query has run.
    connect(&totals, &QAbstractItemModel::modelReset, this, [&totals, delegate] {
        delegate->swatchColumn = totals.Query().FieldIndex(QStringLiteral("name"));
    });
    TQueryTableModel &detail = dm->Totals().quTransCat();
    grTransCat->SetSource(&detail,
                          {{QStringLiteral("tdate"), 80, Left},
                           {QStringLiteral("inflow"), 80, Right},
                           {QStringLiteral("outflow"), 80, Right},
                           {QStringLiteral("notes"), 200, Left}},
                          fieldOf(&detail));
    // Rebuilds the style callback on every reset, capturing the index of "atid" at that moment. A
    // row whose atid is above 0 is drawn in italics, so atid 7 is italic and 0 is not. When the
    // field is missing, the index is negative and no row is italic. The selection flag is ignored.
    connect(&detail, &QAbstractItemModel::modelReset, this, [&detail, this] {
        const int atid = detail.Query().FieldIndex(QStringLiteral("atid"));
        grTransCat->Delegate()->cellStyle = [&detail, atid](const QModelIndex &index, bool) {
            TCellStyle style;
            style.italic = atid >= 0 && detail.FieldValueAt(index.row(), QStringLiteral("atid"))
                                                .toInt() > 0;
            return style;
        };
    });
}

void TPageCategories::Retranslate(const TMainTexts &texts)
{
    edSearchCategories->SetPlaceholder(texts(TMainTexts::idSearch));
    edSearchCategories->setToolTip(texts(TMainTexts::idSearchHint));
    btSetCategory->setText(texts(TMainTexts::idSetCategory));
    btDeleteTransCat->setText(texts(TMainTexts::idDelete));
    mnCategoriesBackground->setText(texts(TMainTexts::idChangeBackground));
    mnTransCatChangeCategory->setTitle(texts(TMainTexts::idChangeCategoryTo));
    mnTransCatDelete->setText(texts(TMainTexts::idDelete));
    mnTransCatBackground->setText(texts(TMainTexts::idChangeBackground));
}

// ------------------------------------------------------------------ overview

TPageOverview::TPageOverview(QWidget *parent)
    : QWidget(parent)
{
    // Two chart tabs are created without text. Retranslate names them by index, so the order of
    // addTab must match that.
    setObjectName(QStringLiteral("tsTotal"));
    pcCharts = new QTabWidget(this);
    pcCharts->setObjectName(QStringLiteral("pcCharts"));
    tsTotalsOverview = new QWidget(pcCharts);
    tsTotalsOverview->setObjectName(QStringLiteral("tsTotalsOverview"));
    tsExpensesOverview = new QWidget(pcCharts);
    tsExpensesOverview->setObjectName(QStringLiteral("tsExpensesOverview"));
    pcCharts->addTab(tsTotalsOverview, QString());
    pcCharts->addTab(tsExpensesOverview, QString());
    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(pcCharts);
}

void TPageOverview::Retranslate(const TMainTexts &texts)
{
    // Index 0 is the totals tab and index 1 the expenses tab, in the order they were added.
    pcCharts->setTabText(0, texts(TMainTexts::idTotalsOverview));
    pcCharts->setTabText(1, texts(TMainTexts::idExpensesOverview));
}
