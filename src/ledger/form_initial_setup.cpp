/*
 * Implements the dialog that offers the default category set. It lists, in a checkable tree, each
 * default entry whose translated name the `exists` callback does not find. Translate first passes
 * each text through DefaultCategories::AcceptText, falls back to the English default, and stores
 * the result in m_texts. fill then builds the rows from m_texts, so the translation has to run
 * before fill. Each row keeps the text ids and kind in item data roles. This lets later
 * translations rewrite the rows in place and lets AddSelected rebuild a TCategory from each
 * checked row.
 */
#include "ledger/form_initial_setup.h"

#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/default_categories.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum TextId : quint16
{
    idCaption = 10101,
    // Translate turns these ids into column numbers by subtracting idColumnCategory, so the three
    // must stay consecutive and in the Column order.
    idColumnCategory = 10144,
    idColumnGroup,
    idColumnType,
    idExpense,
    idSelectAll,
    idAddSelected,
    idClose,
    idIncome,
    idAllAdded = 10206,
};

enum Column
{
    colCategory,
    colGroup,
    colType,
    ColumnCount
};

// Roles on the category column that keep the entry's name id, group id and kind for retranslation
// and for AddSelected.
constexpr int NameIdRole = Qt::UserRole;
constexpr int GroupIdRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;

} // namespace

TfmInitialSetup::TfmInitialSetup(const TCheckCategoryProc &exists, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmInitialSetup"));
    lvCategories = new QTreeWidget(this);
    lvCategories->setColumnCount(ColumnCount);
    lvCategories->setRootIsDecorated(false);
    lvCategories->setAlternatingRowColors(true);
    lvCategories->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCategories->header()->setStretchLastSection(true);
    ckSelectAll = new QCheckBox(this);
    btAddSelected = new QPushButton(this);
    btAddSelected->setDefault(true);
    btClose = new QPushButton(this);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ckSelectAll);
    bottom->addStretch();
    bottom->addWidget(btAddSelected);
    bottom->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvCategories, 1);
    layout->addLayout(bottom);
    resize(520, 460);

    const struct
    {
        quint16 id;
        const char *text;
    } english[] = {{idCaption, "Initial Setup for Categories"},
                   {idColumnCategory, "Category"},
                   {idColumnGroup, "Group"},
                   {idColumnType, "Type"},
                   {idExpense, "Expense"},
                   {idSelectAll, "Select &All"},
                   {idAddSelected, "Add &Selected"},
                   {idClose, "&Close"},
                   {idIncome, "Income"},
                   {idAllAdded, "All default categories are already added"}};
    // These texts are applied before fill, while the list is still empty. The row loops in
    // Translate only matter for later retranslation, and fill reads the stored texts from m_texts.
    for (const auto &t : english)
        Translate(t.id, QString::fromUtf8(t.text));
    Translator().Translate(this);

    fill(exists);
    {
        const QSignalBlocker blocker(ckSelectAll);
        // Set without running the toggled handler; the rows are already checked by fill.
        ckSelectAll->setChecked(true);
    }
    connect(ckSelectAll, &QCheckBox::toggled, this, [this](bool checked) {
        for (int i = 0; i < lvCategories->topLevelItemCount(); ++i)
            lvCategories->topLevelItem(i)->setCheckState(colCategory,
                                                         checked ? Qt::Checked : Qt::Unchecked);
    });
    connect(btAddSelected, &QPushButton::clicked, this, &QDialog::accept);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfmInitialSetup::~TfmInitialSetup()
{
    Translator().RemoveForm(this);
}

QString TfmInitialSetup::GetTranslateSectionName() const
{
    return QStringLiteral("TfmInitialSetup");
}

void TfmInitialSetup::Translate(quint16 id, const QString &text)
{
    // Replaces a text that DefaultCategories rejects with its English default, so every stored
    // text is one fill can use.
    const QString value =
        DefaultCategories::AcceptText(id, text) ? text : DefaultCategories::EnglishText(id);
    m_texts.Set(id, value);
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idColumnCategory:
    case idColumnGroup:
    case idColumnType:
        // idColumnGroup gives 10145 − 10144 = 1, which is colGroup.
        lvCategories->headerItem()->setText(id - idColumnCategory, value);
        break;
    case idExpense:
    case idIncome:
        for (int i = 0; i < lvCategories->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = lvCategories->topLevelItem(i);
            const int kind = item->data(colCategory, KindRole).toInt();
            // The row's kind is income exactly when the id is idIncome, so each id only relabels
            // rows of its own kind.
            if ((kind == ctIncomeCategory) == (id == idIncome))
                item->setText(colType, value);
        }
        break;
    case idSelectAll:
        ckSelectAll->setText(value);
        break;
    case idAddSelected:
        btAddSelected->setText(value);
        break;
    case idClose:
        btClose->setText(value);
        break;
    case idAllAdded:
        m_allAdded = value;
        break;
    default:
        // Names and groups of the default set.
        if (DefaultCategories::IsText(id))
            for (int i = 0; i < lvCategories->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = lvCategories->topLevelItem(i);
                if (item->data(colCategory, NameIdRole).toInt() == id)
                    item->setText(colCategory, value);
                if (item->data(colCategory, GroupIdRole).toInt() == id)
                    item->setText(colGroup, value);
            }
        break;
    }
}

void TfmInitialSetup::fill(const TCheckCategoryProc &exists)
{
    lvCategories->clear();
    // Falls back to English when m_texts holds no text for the id.
    const QString expense = m_texts.Text(idExpense, QStringLiteral("Expense"));
    const QString income = m_texts.Text(idIncome, QStringLiteral("Income"));
    for (const DefaultCategories::Entry &e : DefaultCategories::Entries()) {
        const QString name = DefaultCategories::Text(m_texts, e.nameId);
        // The check uses the translated name, so a category counts as present only under the name
        // shown in the list. A null callback hides nothing.
        if (exists && exists(name))
            continue;
        auto *item = new QTreeWidgetItem(lvCategories);
        item->setText(colCategory, name);
        item->setText(colGroup, DefaultCategories::Text(m_texts, e.groupId));
        item->setText(colType, e.kind == ctIncomeCategory ? income : expense);
        item->setData(colCategory, NameIdRole, e.nameId);
        item->setData(colCategory, GroupIdRole, e.groupId);
        item->setData(colCategory, KindRole, e.kind);
        // Every offered row starts checked, matching the initially checked "Select All".
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(colCategory, Qt::Checked);
    }
    lvCategories->resizeColumnToContents(colCategory);
    lvCategories->resizeColumnToContents(colGroup);
}

int TfmInitialSetup::AddSelected(const TAddCategoryProc &add)
{
    int added = 0;
    for (int i = 0; i < lvCategories->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvCategories->topLevelItem(i);
        if (item->checkState(colCategory) != Qt::Checked)
            continue;
        TCategory c;
        c.FName = item->text(colCategory);
        c.FGroupName = item->text(colGroup);
        c.FCategoryType = item->data(colCategory, KindRole).toInt();
        c.FColor = CategoryColors::clWindowText;
        c.FBackColor = CategoryColors::clWindow;
        // A row counts only when `add` returns a positive value; otherwise the loop moves on to
        // the next row. A null callback adds nothing.
        if (add && add(c) > 0)
            ++added;
        // Lets repaints and timers run between additions while excluding user input, so the list
        // cannot be changed mid-loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return added;
}

bool TfmInitialSetup::GetInitialCategories(const TCheckCategoryProc &exists,
                                           const TAddCategoryProc &add, QWidget *parent)
{
    TfmInitialSetup dialog(exists, parent);
    // When nothing is left to offer, the message is shown instead of the empty list, and the
    // result is false.
    if (dialog.lvCategories->topLevelItemCount() == 0) {
        ShowMessageBox(dialog.m_allAdded, Mb::Ok | Mb::IconInformation);
        return false;
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return dialog.AddSelected(add) > 0;
}
