/*
 * Lists the stored import patterns, each with the category its matches are filed under, and writes
 * every change to the store at once, with no cancel. Reload re-reads the patterns and rebuilds the
 * table, putting the pattern id on the pattern cell and a category combo box in the second column.
 * A change in a combo goes through SetCategory, the Delete button through DeleteRow, and Add
 * through AddPattern, which reloads the whole list.
 */
#include "ui/form_import_rules.h"

#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/import_store.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Ids of the translatable texts; the last three are stored for the add prompt and the duplicate
// message instead of being shown on a widget.
enum TextId : quint16
{
    idCaption = 21101,
    idPattern = 21102,
    idCategory = 21103,
    idAdd = 21104,
    idDelete = 21105,
    idClose = 21106,
    idPatternTitle = 21107,
    idPatternPrompt = 21108,
    idExists = 21109,
};
enum Column
{
    ColPattern,
    ColCategory
};
// The pattern cell carries the pattern's id, which SetCategory and DeleteRow pass on to the store.
constexpr int PatternIdRole = Qt::UserRole;
} // namespace

TfmImportRules::TfmImportRules(Tdm &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("fmImportRules"));
    resize(560, 380);
    grRules = new QTableWidget(0, 2, this);
    grRules->setObjectName(QStringLiteral("grRules"));
    grRules->verticalHeader()->hide();
    grRules->horizontalHeader()->setSectionResizeMode(ColPattern, QHeaderView::Stretch);
    grRules->horizontalHeader()->setSectionResizeMode(ColCategory, QHeaderView::ResizeToContents);
    grRules->setSelectionBehavior(QAbstractItemView::SelectRows);
    grRules->setSelectionMode(QAbstractItemView::SingleSelection);
    // Nothing is edited in place: the category is chosen in the combo box and the pattern text
    // cannot be changed.
    grRules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btAdd = new QPushButton(this);
    btAdd->setAutoDefault(false);
    btDelete = new QPushButton(this);
    btDelete->setAutoDefault(false);
    btClose = new QPushButton(this);
    btClose->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btAdd);
    buttons->addWidget(btDelete);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grRules, 1);
    layout->addLayout(buttons);

    // The prompt and message texts keep their member defaults until the translator supplies
    // others.
    Translate(idCaption, QStringLiteral("Learned Rules"));
    Translate(idPattern, QStringLiteral("Notes contain"));
    Translate(idCategory, QStringLiteral("Category"));
    Translate(idAdd, QStringLiteral("&Add..."));
    Translate(idDelete, QStringLiteral("&Delete"));
    Translate(idClose, QStringLiteral("Close"));
    Translator().Translate(this);

    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // With no current row the index is -1, which DeleteRow ignores.
    connect(btDelete, &QPushButton::clicked, this, [this] { DeleteRow(grRules->currentRow()); });
    connect(btAdd, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, m_textPatternTitle, m_textPatternPrompt,
                                                   QLineEdit::Normal, QString(), &ok);
        // A cancelled prompt adds nothing; a new pattern starts with category 0, which the combo
        // shows as the unknown category.
        if (ok)
            AddPattern(text, 0);
    });
    Reload();
}

TfmImportRules::~TfmImportRules()
{
    Translator().RemoveForm(this);
}

void TfmImportRules::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idPattern:
        grRules->setHorizontalHeaderItem(ColPattern, new QTableWidgetItem(value));
        break;
    case idCategory:
        grRules->setHorizontalHeaderItem(ColCategory, new QTableWidgetItem(value));
        break;
    case idAdd:
        btAdd->setText(value);
        break;
    case idDelete:
        btDelete->setText(value);
        break;
    case idClose:
        btClose->setText(value);
        break;
    case idPatternTitle:
        m_textPatternTitle = value;
        break;
    case idPatternPrompt:
        m_textPatternPrompt = value;
        break;
    case idExists:
        m_textExists = value;
        break;
    default:
        break;
    }
}

void TfmImportRules::Reload()
{
    TImportStore &store = m_dm.Imports();
    // The store's list is re-read before the rows are built, and the rows follow its order.
    store.LoadCategoryImportPatterns();
    // Clearing the rows also drops their combo boxes, which the table owns.
    grRules->setRowCount(0);
    for (int i = 0; i < store.CategoryImportPatterns.Count(); ++i) {
        const TCategoryImportPattern &p = store.CategoryImportPatterns[i];
        grRules->insertRow(i);
        auto *item = new QTableWidgetItem(p.FPattern);
        item->setData(PatternIdRole, p.FId);
        grRules->setItem(i, ColPattern, item);
        fillCategoryBox(i, p.FCategory);
    }
}

void TfmImportRules::fillCategoryBox(int row, int catid)
{
    auto *box = new QComboBox(grRules);
    TCategoryStore &categories = m_dm.Categories();
    // The first entry, with data 0, is the unknown category; expense and then income categories
    // follow, skipping ids of 0 or below.
    box->addItem(categories.UnknownCategory().FName, 0);
    for (const TCategoryList *list :
         {&categories.CategoriesExpense(), &categories.CategoriesIncome()})
        for (const TCategory *c : *list)
            if (c->FId > 0)
                box->addItem(c->FName, c->FId);
    // findData returns -1 for an id missing from the list, so such a pattern shows the unknown
    // category.
    box->setCurrentIndex(std::max(0, box->findData(catid)));
    // Connected after the index is set, so filling the box writes nothing. The row is looked up
    // when the signal fires, because deleting rows above moves the box to another row.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
        for (int r = 0; r < grRules->rowCount(); ++r)
            if (grRules->cellWidget(r, ColCategory) == box)
                SetCategory(r, box->currentData().toInt());
    });
    grRules->setCellWidget(row, ColCategory, box);
}

void TfmImportRules::SetCategory(int row, int catid)
{
    if (row < 0 || row >= grRules->rowCount())
        return;
    TImportStore &store = m_dm.Imports();
    // The pattern is matched by id in the store's list; its category is set in memory and written
    // to the database. An id not in the list changes nothing.
    const int id = grRules->item(row, ColPattern)->data(PatternIdRole).toInt();
    for (int i = 0; i < store.CategoryImportPatterns.Count(); ++i) {
        TCategoryImportPattern &p = store.CategoryImportPatterns[i];
        if (p.FId == id) {
            p.FCategory = catid;
            store.UpdateCategoryImportPatternToDB(p);
            return;
        }
    }
}

void TfmImportRules::DeleteRow(int row)
{
    if (row < 0 || row >= grRules->rowCount())
        return;
    // Deleted by id in the store, then only that row is removed; the other rows keep their ids, so
    // no reload is needed.
    m_dm.Imports().DeleteCategoryImportPattern(
        grRules->item(row, ColPattern)->data(PatternIdRole).toInt());
    grRules->removeRow(row);
}

bool TfmImportRules::AddPattern(const QString &text, int catid)
{
    TImportStore &store = m_dm.Imports();
    // Blank or whitespace-only text returns false with no message.
    if (text.trimmed().isEmpty())
        return false;
    // A pattern with the same text already stored shows the message and adds nothing.
    if (store.FindCategoryImportPattern(0, text)) {
        ShowMessageBox(m_textExists, Mb::Ok | Mb::IconInformation);
        return false;
    }
    // The text is stored as entered, untrimmed; Reload then shows it with its combo box.
    store.AddCategoryImportPattern(0, text, catid);
    Reload();
    return true;
}

void TfmImportRules::ShowRules(Tdm &dm, QWidget *parent)
{
    // Runs modally; the store is already up to date when it closes.
    TfmImportRules dialog(dm, parent);
    dialog.exec();
}
