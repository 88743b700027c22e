/*
 * Implements the dialog shown when a category is deleted: it asks for the category that receives
 * its transactions and recurring transactions. It shows the deleted category's name, or "Unknown
 * category #" with the id when the store does not return it. It offers a TCategoryPickBox of the
 * same kind, whose last entry creates a new category through `addCategory`. updateButtons enables
 * Replace only for a listed category other than the one being deleted. The static
 * ReplaceDeletingCategory runs the dialog and returns the chosen id through `newId`.
 */
#include "ledger/form_replace_deleting_category.h"

#include "ledger/category_pick_box.h"
#include "ledger/category_store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum TextId : quint16
{
    idCaption = 18001,
    idDeleting,
    idMoveTo,
    idReplace,
    idCancel,
    idUnknownCategory = 18008,
};
} // namespace

TfmReplaceDeletingCategory::TfmReplaceDeletingCategory(
    TCategoryStore &categories, int categoryId, const std::function<int(int kind)> &addCategory,
    QWidget *parent)
    : QDialog(parent)
    , categoryid(categoryId)
{
    setObjectName(QStringLiteral("fmReplaceDeletingCategory"));
    const TCategory *category = categories.GetCategoryById(0, categoryId);
    // Must be set before the Translate calls below, because the idUnknownCategory case uses it to
    // decide whether to show the placeholder text.
    m_known = category != nullptr;

    laDeleting = new QLabel(this);
    laCategory = new QLabel(this);
    QFont bold = laCategory->font();
    bold.setBold(true);
    laCategory->setFont(bold);
    // Plain text, so a category name is never read as rich text.
    laCategory->setTextFormat(Qt::PlainText);
    laMoveTo = new QLabel(this);
    laMoveTo->setWordWrap(true);
    cbCategory = new TCategoryPickBox(categories, this);
    cbCategory->AddCategory = addCategory;
    laMoveTo->setBuddy(cbCategory);
    btReplace = new QPushButton(this);
    btReplace->setDefault(true);
    btCancel = new QPushButton(this);

    auto *form = new QGridLayout;
    form->addWidget(laDeleting, 0, 0);
    form->addWidget(laCategory, 0, 1);
    form->addWidget(laMoveTo, 1, 0, 1, 2);
    form->addWidget(cbCategory, 2, 0, 1, 2);
    form->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btReplace);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(360);

    Translate(idCaption, QStringLiteral("Delete Category"));
    Translate(idDeleting, QStringLiteral("Category to delete:"));
    Translate(idMoveTo, QStringLiteral("Move its transactions and recurring transactions to:"));
    Translate(idReplace, QStringLiteral("&Replace && Delete"));
    Translate(idCancel, QStringLiteral("&Cancel"));
    Translate(idUnknownCategory, QStringLiteral("Unknown category #"));
    Translator().Translate(this);

    // A found category's name goes in after translation and is never replaced. An unknown one
    // keeps the translated "Unknown category #" text with the id.
    if (category)
        laCategory->setText(category->FName);
    // The list of the category's kind; expense when it is not in memory.
    const int kind = category && category->FCategoryType == ctIncomeCategory ? 2 : 1;
    cbCategory->SetList(kind, 0);

    connect(cbCategory, &QComboBox::currentIndexChanged, this,
            &TfmReplaceDeletingCategory::updateButtons);
    connect(btReplace, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
    cbCategory->setFocus();
}

TfmReplaceDeletingCategory::~TfmReplaceDeletingCategory()
{
    Translator().RemoveForm(this);
}

QString TfmReplaceDeletingCategory::GetTranslateSectionName() const
{
    return QStringLiteral("TfmReplaceDeletingCategory");
}

void TfmReplaceDeletingCategory::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idDeleting:
        laDeleting->setText(value);
        break;
    case idMoveTo:
        laMoveTo->setText(value);
        break;
    case idReplace:
        btReplace->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    case idUnknownCategory:
        if (!m_known)
            laCategory->setText(value + QString::number(categoryid));
        break;
    default:
        break;
    }
}

int TfmReplaceDeletingCategory::ChosenId() const
{
    return cbCategory->CategoryId();
}

void TfmReplaceDeletingCategory::updateButtons()
{
    // Only a real entry (not "Add new...") other than the category itself.
    const bool listed =
        cbCategory->currentIndex() >= 0 && cbCategory->currentIndex() < cbCategory->count() - 1;
    btReplace->setEnabled(listed && ChosenId() != categoryid);
}

bool TfmReplaceDeletingCategory::ReplaceDeletingCategory(
    TCategoryStore &categories, int categoryId, int &newId,
    const std::function<int(int kind)> &addCategory, QWidget *parent)
{
    TfmReplaceDeletingCategory dialog(categories, categoryId, addCategory, parent);
    // Requiring the button to still be enabled means an accept with no valid choice returns false
    // and leaves `newId` unchanged.
    if (dialog.exec() != QDialog::Accepted || !dialog.btReplace->isEnabled())
        return false;
    newId = dialog.ChosenId();
    return true;
}
