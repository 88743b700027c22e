#include "ui/page_categories.h"
#include "ui/page_parts.h"

#include "data/data_module.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ui/data_grid.h"
#include "ui/grid_delegate.h"
#include "ui/main_texts.h"
#include "ui/search_box.h"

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

TPageCategories::TPageCategories(Tdm *dm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsTransactionsByCategory"));
    tbCategories = toolBar(QStringLiteral("tbCategories"), this);
    edSearchCategories = new TSearchBox(QStringLiteral("edSearchCategories"), 114, this);
    tbCategories->addWidget(edSearchCategories);
    grCategories = new TDataGrid(QStringLiteral("grCategories"), this);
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
    paChart1->setMinimumWidth(50);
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
    spCategories->setCollapsible(0, false);
    spCategories->setCollapsible(1, false);
    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(tbCategories);
    layout->addWidget(spCategories, 1);

    pmCategoriesGrid = new QMenu(this);
    mnCategoriesBackground = pmCategoriesGrid->addAction(QString());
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
    connect(&detail, &QAbstractItemModel::modelReset, this, [&detail, this] {
        const int atid = detail.Query().FieldIndex(QStringLiteral("atid"));
        grTransCat->Delegate()->cellStyle = [&detail, atid](const QModelIndex &index, bool) {
            TCellStyle style;
            style.italic =
                atid >= 0 && detail.FieldValueAt(index.row(), QStringLiteral("atid")).toInt() > 0;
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
