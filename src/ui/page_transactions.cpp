#include "ui/page_transactions.h"
#include "ui/page_parts.h"

#include "data/data_module.h"
#include "ledger/transaction_search.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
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

using namespace PageParts;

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
    btAllDates->setCheckable(true);

    grTransactions = new TDataGrid(QStringLiteral("grTransactions"), this);
    grSearch = new TDataGrid(QStringLiteral("grSearch"), this);
    stTransactions = new QStackedWidget(this);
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
    mnDelete = pmTransCategory->addAction(btDelete->icon(), QString());
    mnDelete->setObjectName(QStringLiteral("mnTransDelete"));
    pmTransCategory->addSeparator();
    mnChangeBackground = pmTransCategory->addAction(QString());
    mnChangeBackground->setObjectName(QStringLiteral("mnTransBackground"));
    grTransactions->setContextMenuPolicy(Qt::CustomContextMenu);
    grSearch->setContextMenuPolicy(Qt::CustomContextMenu);

    if (!dm)
        return;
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
    const bool focused = ActiveGrid()->hasFocus();
    stTransactions->setCurrentWidget(on ? grSearch : grTransactions);
    if (focused)
        ActiveGrid()->setFocus();
}

void TPageTransactions::SetNetbookMode(bool on)
{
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
