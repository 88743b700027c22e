/*
 * Implements the dialog that adds or edits one category: its name, kind (expense or income),
 * group, background colour and, optionally, a monthly budget. The constructor builds the widgets,
 * applies the texts through Translate, and loads the record's values. The colour is kept in
 * m_fill. Three controls change it: the checkbox, a 27-swatch palette in an exclusive button
 * group, and a swatch button that opens QColorDialog. Each of them updates the preview through
 * updateSwatch. GetCategory runs the dialog modally. The Save buttons pass through save, which
 * calls Validate before done, so AssignTo and Budget are only read back after a successful check.
 */
#include "ledger/form_category.h"

#include "ledger/category_colors.h"
#include "ledger/category_pick_box.h"
#include "shell/amount_edit.h"
#include "shell/amount_text.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

enum TextId : quint16
{
    idExpense = 15001,
    idIncome,
    idName,
    idGroup,
    idColor,
    idSaveAndAddMore,
    idSave,
    idClose,
    idKind,
    idTypeNewGroup = 15011,
    idNameEmpty,
    idNameExists,
    idCaptionNew,
    idCaptionEdit,
    idBudget,
    idBudgetFrom,
};

// Pairs of text id and English default, fed through Translate by the constructor. In these strings
// a single "&" marks the Qt mnemonic letter and "&&" shows a literal ampersand.
const struct
{
    quint16 id;
    const char *text;
} EnglishTexts[] = {
    {idExpense, "&Expense"},
    {idIncome, "&Income"},
    {idName, "&Name:"},
    {idGroup, "&Group:"},
    {idColor, "Background &color"},
    {idSaveAndAddMore, "Save && &Add more"},
    {idSave, "&Save"},
    {idClose, "C&lose"},
    {idKind, "Kind:"},
    {idTypeNewGroup, "Just type new group name"},
    {idNameEmpty, "Category name should not be empty."},
    {idNameExists, "Category \"%s\" already exists."},
    {idCaptionNew, "Add a new category"},
    {idCaptionEdit, "Edit category"},
    {idBudget, "Monthly budget:"},
    {idBudgetFrom, "from:"},
};

// Maximum length of the name and group edits; the record's initial values are also cut to this
// length.
constexpr int NameSize = 31;
constexpr int SwatchSide = 10;
constexpr int PaletteColumns = 9;
// This bit is OR'd into every palette entry built by PaletteColors, so palette entries only match
// colours that carry it.
constexpr int PaletteMarker = 0x04000000;

// Removes trailing spaces and control characters.
QString trimRight(const QString &text)
{
    // Scans back from the end while the character code is at most a space (0x20), so "Food \t"
    // becomes "Food". An empty or all-blank string becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.left(end);
}

// One palette entry: a flat square of its colour, framed while selected.
class PaletteSwatch final : public QAbstractButton
{
public:
    PaletteSwatch(int color, QWidget *parent)
        : QAbstractButton(parent)
        , m_color(color)
    {
        setCheckable(true);
        // The button is 4 pixels wider and taller than the colour square, leaving a 2-pixel margin
        // on each side for the selection frame.
        setFixedSize(SwatchSide + 4, SwatchSide + 4);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(CategoryColors::ColorToString(color));
    }
    int color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Centres the square in the button; with the 14-pixel button this puts it at (2, 2).
        const QRect square((width() - SwatchSide) / 2, (height() - SwatchSide) / 2, SwatchSide,
                           SwatchSide);
        p.fillRect(square, CategorySwatch::ToQColor(m_color));
        // Checked and focused swatches get the same frame, so keyboard focus is visible without a
        // separate focus rectangle.
        if (isChecked() || hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.drawRect(rect().adjusted(1, 1, -1, -1));
        }
    }

private:
    int m_color;
};

} // namespace

// The colour of the category: filled with the background colour, outlined with the text colour,
// the outline thicker under the mouse. A click opens the colour dialog.
class TColorSwatch final : public QAbstractButton
{
public:
    explicit TColorSwatch(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(40, 22);
        // Without WA_Hover, underMouse changes would not trigger the repaints that thicken the
        // outline.
        setAttribute(Qt::WA_Hover);
    }
    // Set by TfmCategory::updateSwatch before each repaint; these defaults only show until then.
    int fill = CategoryColors::clWindow;
    int outline = CategoryColors::clWindowText;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int pen = underMouse() ? 2 : 1;
        p.setPen(QPen(CategorySwatch::ToQColor(outline), pen));
        p.setBrush(CategorySwatch::ToQColor(fill));
        // Insets the rectangle by half the pen width so the whole stroke stays inside the widget.
        // For pen 2 the inset is 1 on each side.
        p.drawRect(QRectF(rect()).adjusted(pen / 2.0, pen / 2.0, -pen / 2.0, -pen / 2.0));
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(3, 3, -4, -4));
        }
    }
    void enterEvent(QEnterEvent *event) override
    {
        // Repaints on enter and leave so paintEvent picks the 2- or 1-pixel pen from underMouse.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

QList<int> TfmCategory::PaletteColors()
{
    static const int values[] = {0x99, 0xCC, 0xFF};
    QList<int> colors;
    // Blue is the outer loop and red the inner, so consecutive entries differ in red first. Index
    // 0 is 0x04999999, index 1 is 0x049999CC, and index 26 is 0x04FFFFFF.
    for (int blue : values)
        for (int green : values)
            for (int red : values)
                colors.append(PaletteMarker | blue << 16 | green << 8 | red);
    return colors;
}

// Walks the categories in list order. It skips the default window background and any colour
// already taken, and stops at 16, which is the number of custom-colour slots QColorDialog has.
QList<int> TfmCategory::CustomColors(const TCategoryList &categories)
{
    QList<int> colors;
    for (const TCategory *c : categories) {
        if (c->FBackColor == CategoryColors::clWindow || colors.contains(c->FBackColor))
            continue;
        colors.append(c->FBackColor);
        if (colors.size() == 16)
            break;
    }
    return colors;
}

// Longer than most: it builds the widgets in the order they are laid out, so the window reads
// top to bottom in one place.
TfmCategory::TfmCategory(const TCategory &category, const TCategoryList &existing,
                         const QStringList &groups, bool isNew, QWidget *parent)
    : QDialog(parent)
    , m_isNew(isNew)
{
    setObjectName(QStringLiteral("fmCategory"));
    // Keeps every existing name, including the edited record's own. Validate only searches this
    // list when the name differs from m_originalName.
    for (const TCategory *c : existing)
        m_existing.append(c->FName);
    m_customColors = CustomColors(existing);
    // Trimmed the same way Validate trims the edit, so an unchanged name with trailing blanks
    // still compares equal.
    m_originalName = trimRight(category.FName);

    laKind = new QLabel(this);
    rbOutFlow = new QRadioButton(this);
    rbInFlow = new QRadioButton(this);
    laName = new QLabel(this);
    edName = new QLineEdit(this);
    edName->setMaxLength(NameSize);
    laName->setBuddy(edName);
    laGroup = new QLabel(this);
    edGroupName = new QComboBox(this);
    edGroupName->setEditable(true);
    // NoInsert keeps typed text out of the list; the group is read back from currentText in
    // AssignTo.
    edGroupName->setInsertPolicy(QComboBox::NoInsert);
    edGroupName->lineEdit()->setMaxLength(NameSize);
    // The items must be added before the texts are translated, because the idTypeNewGroup case
    // only sets the placeholder while the list is empty.
    edGroupName->addItems(groups);
    laGroup->setBuddy(edGroupName);
    ckColor = new QCheckBox(this);
    m_swatch = new TColorSwatch(this);
    shColor = m_swatch;
    m_palette = new QButtonGroup(this);
    // Exclusive, so at most one swatch is checked and checkedId gives the selected index or -1.
    m_palette->setExclusive(true);
    auto *paletteGrid = new QGridLayout;
    paletteGrid->setSpacing(0);
    const QList<int> colors = PaletteColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto *swatch = new PaletteSwatch(colors.at(i), this);
        m_palette->addButton(swatch, i);
        paletteSwatches.append(swatch);
        // With 9 columns, the 27 swatches fill three rows. Swatch 10, for example, goes to row 1,
        // column 1.
        paletteGrid->addWidget(swatch, i / PaletteColumns, i % PaletteColumns);
    }
    laBudget = new QLabel(this);
    edBudget = new TAmountEdit(this);
    edBudget->setObjectName(QStringLiteral("edBudget"));
    laBudget->setBuddy(edBudget);
    laBudgetFrom = new QLabel(this);
    edBudgetFrom = new QDateEdit(this);
    edBudgetFrom->setObjectName(QStringLiteral("edBudgetFrom"));
    edBudgetFrom->setDisplayFormat(QStringLiteral("MMMM yyyy"));
    edBudgetFrom->setMinimumDate(QDate(1900, 1, 1));
    laBudgetFrom->setBuddy(edBudgetFrom);
    btSaveAndAddAnother = new QPushButton(this);
    btOk = new QPushButton(this);
    btOk->setDefault(true);
    btCancel = new QPushButton(this);
    // "Save && Add more" is only offered when adding. When editing, mrSaveAndAddMore cannot be
    // produced.
    btSaveAndAddAnother->setVisible(isNew);

    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(rbOutFlow);
    kindRow->addWidget(rbInFlow);
    kindRow->addStretch();
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(ckColor);
    colorRow->addWidget(shColor);
    colorRow->addStretch();
    auto *paletteRow = new QHBoxLayout;
    paletteRow->addLayout(paletteGrid);
    paletteRow->addStretch();
    auto *form = new QGridLayout;
    form->addWidget(laKind, 0, 0);
    form->addLayout(kindRow, 0, 1);
    form->addWidget(laName, 1, 0);
    form->addWidget(edName, 1, 1);
    form->addWidget(laGroup, 2, 0);
    form->addWidget(edGroupName, 2, 1);
    form->addLayout(colorRow, 3, 1);
    form->addLayout(paletteRow, 4, 1);
    auto *budgetRow = new QHBoxLayout;
    budgetRow->addWidget(edBudget, 1);
    budgetRow->addWidget(laBudgetFrom);
    budgetRow->addWidget(edBudgetFrom);
    form->addWidget(laBudget, 5, 0);
    form->addLayout(budgetRow, 5, 1);
    form->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSaveAndAddAnother);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(380);

    // Runs after every widget exists and after m_isNew is set, because Translate writes into the
    // widgets and picks the caption by m_isNew. The English texts go in first, and
    // Translator().Translate(this) is called afterwards.
    for (const auto &t : EnglishTexts)
        Translate(t.id, QString::fromUtf8(t.text));
    Translator().Translate(this);

    // The record's values.
    (category.FCategoryType == ctExpenseCategory ? rbOutFlow : rbInFlow)->setChecked(true);
    // Radio buttons: any type other than ctExpenseCategory checks Income.
    edName->setText(category.FName.left(NameSize));
    // Clears the selection first, so the combo shows the record's group text rather than the first
    // list item.
    edGroupName->setCurrentIndex(-1);
    edGroupName->setEditText(category.FGroupName.left(NameSize));
    m_fill = category.FBackColor;
    m_outline = category.FColor;
    {
        // Sets the checkbox from the record without running ckColorToggled, which would otherwise
        // replace m_fill with a palette colour.
        const QSignalBlocker blocker(ckColor);
        ckColor->setChecked(m_fill != CategoryColors::clWindow);
    }
    // A fill that is one of the palette colours gets its swatch checked. Any other fill, including
    // a custom colour, leaves no swatch selected.
    const int swatch = colors.indexOf(m_fill);
    if (swatch >= 0)
        SelectSwatch(swatch);
    updateSwatch();

    connect(ckColor, &QCheckBox::toggled, this, &TfmCategory::ckColorToggled);
    connect(m_palette, &QButtonGroup::idClicked, this, &TfmCategory::paletteClicked);
    connect(shColor, &QAbstractButton::clicked, this, &TfmCategory::shColorClick);
    connect(btSaveAndAddAnother, &QPushButton::clicked, this, [this] { save(mrSaveAndAddMore); });
    connect(btOk, &QPushButton::clicked, this, [this] { save(mrSaved); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    edName->setFocus();
}

TfmCategory::~TfmCategory()
{
    Translator().RemoveForm(this);
}

QString TfmCategory::GetTranslateSectionName() const
{
    return QStringLiteral("TfmCategory");
}

void TfmCategory::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idExpense:
        rbOutFlow->setText(value);
        break;
    case idIncome:
        rbInFlow->setText(value);
        break;
    case idName:
        laName->setText(value);
        break;
    case idGroup:
        laGroup->setText(value);
        break;
    case idColor:
        ckColor->setText(value);
        break;
    case idSaveAndAddMore:
        btSaveAndAddAnother->setText(value);
        break;
    case idSave:
        btOk->setText(value);
        break;
    case idClose:
        btCancel->setText(value);
        break;
    case idKind:
        laKind->setText(value);
        break;
    case idBudget:
        laBudget->setText(value);
        break;
    case idBudgetFrom:
        laBudgetFrom->setText(value);
        break;
    case idTypeNewGroup:
        // A hint rather than a list entry, so it can never be saved as a group name.
        edGroupName->lineEdit()->setPlaceholderText(edGroupName->count() == 0 ? value : QString());
        break;
    case idNameEmpty:
        // Message texts are stored here rather than shown, for Validate to use later. The "name
        // exists" text may contain "%s" for the name.
        m_textNameEmpty = value;
        break;
    case idNameExists:
        m_textNameExists = value;
        break;
    case idCaptionNew:
        if (m_isNew)
            setWindowTitle(value);
        break;
    case idCaptionEdit:
        if (!m_isNew)
            setWindowTitle(value);
        break;
    default:
        break;
    }
}

void TfmCategory::updateSwatch()
{
    // The preview swatch only paints fill and outline; this copies the dialog's colours into it
    // and schedules a repaint.
    m_swatch->fill = m_fill;
    m_swatch->outline = m_outline;
    m_swatch->update();
}

void TfmCategory::SetBackColor(int color)
{
    m_fill = color;
    updateSwatch();
}

int TfmCategory::SelectedSwatch() const
{
    return m_palette->checkedId();
}

void TfmCategory::SelectSwatch(int index)
{
    // A valid index checks that swatch, and the exclusive group unchecks the previous one. Any
    // other index, including -1 from a failed indexOf, clears the selection.
    if (index >= 0 && index < paletteSwatches.size()) {
        paletteSwatches.at(index)->setChecked(true);
        return;
    }
    // No swatch: an exclusive group lets go only while it is not exclusive.
    m_palette->setExclusive(false);
    if (QAbstractButton *checked = m_palette->checkedButton())
        checked->setChecked(false);
    m_palette->setExclusive(true);
}

void TfmCategory::paletteClicked(int index)
{
    // The button id equals the index into PaletteColors, as assigned in the constructor.
    m_fill = PaletteColors().at(index);
    // Marks the colour as on without running ckColorToggled, which would recompute m_fill from the
    // selection.
    const QSignalBlocker blocker(ckColor);
    ckColor->setChecked(true);
    updateSwatch();
}

void TfmCategory::ckColorToggled(bool checked)
{
    // Unchecking resets the fill to the window background but keeps the swatch selection, so
    // checking again restores that swatch's colour.
    if (!checked) {
        m_fill = CategoryColors::clWindow;
    } else {
        // With no swatch selected, for example after a custom colour, checking the box falls back
        // to the last swatch, index 26 (0x04FFFFFF).
        if (SelectedSwatch() < 0)
            SelectSwatch(int(paletteSwatches.size()) - 1);
        m_fill = PaletteColors().at(SelectedSwatch());
    }
    updateSwatch();
}

void TfmCategory::shColorClick()
{
    // When colour is off, the last palette swatch is selected first. The dialog still opens on the
    // current fill.
    if (!ckColor->isChecked())
        SelectSwatch(int(paletteSwatches.size()) - 1);
    const QColor current = CategorySwatch::ToQColor(m_fill);
    // Offers the background colours already used by other categories in the colour dialog's custom
    // slots, at most 16 as built by CustomColors.
    for (int i = 0; i < m_customColors.size(); ++i)
        QColorDialog::setCustomColor(i, CategorySwatch::ToQColor(m_customColors.at(i)));
    const QColor chosen = QColorDialog::getColor(current, this);
    // An invalid colour means the dialog was cancelled; fill, selection and checkbox are left
    // unchanged.
    if (!chosen.isValid())
        return;
    m_fill = CategorySwatch::FromQColor(chosen);
    // A chosen colour that matches a palette entry checks that swatch; any other colour gives -1
    // and clears the selection.
    SelectSwatch(PaletteColors().indexOf(m_fill));
    const QSignalBlocker blocker(ckColor);
    ckColor->setChecked(true);
    updateSwatch();
}

bool TfmCategory::Validate()
{
    // Uses the same right-trim as m_originalName, so "Food  " counts as unchanged when the record
    // was "Food".
    const QString name = trimRight(edName->text());
    if (name.isEmpty()) {
        ShowMessageBox(m_textNameEmpty, Mb::Ok | Mb::IconWarning);
        edName->setFocus();
        return false;
    }
    if (name != m_originalName) {
        // QCollator compares by the current locale. With case sensitivity off, "food" matches an
        // existing "Food".
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (const QString &other : std::as_const(m_existing)) {
            if (collator.compare(name, other) == 0) {
                QString text = m_textNameExists;
                // Only the first "%s" is replaced. A translated text without one is shown as it
                // stands.
                const qsizetype at = text.indexOf(QLatin1String("%s"));
                if (at >= 0)
                    text.replace(at, 2, name);
                ShowMessageBox(text, Mb::Ok | Mb::IconWarning);
                edName->setFocus();
                return false;
            }
        }
    }
    // Only a successful check stores the name, and AssignTo writes m_checkedName, so AssignTo must
    // follow a passing Validate.
    m_checkedName = name;
    return true;
}

void TfmCategory::save(int result)
{
    // A failed check leaves the dialog open; Validate has already shown the message and focused
    // the name.
    if (!Validate())
        return;
    done(result);
}

void TfmCategory::AssignTo(TCategory &category) const
{
    category.FName = m_checkedName;
    // The group is trimmed at both ends, unlike the name, which is only trimmed on the right.
    category.FGroupName = edGroupName->currentText().trimmed();
    category.FCategoryType = rbOutFlow->isChecked() ? ctExpenseCategory : ctIncomeCategory;
    category.FBackColor = m_fill;
    category.FColor = m_outline;
}

void TfmCategory::SetBudget(const TCategoryBudget &budget)
{
    // Kept as the baseline Budget() compares against to set Changed.
    m_budget = budget;
    edBudget->setText(budget.Amount ? AmountText::Format(budget.Amount->Units(), QLocale())
                                    : QString());
    // With no valid start month, the date edit starts at today.
    edBudgetFrom->setDate(budget.From.isValid() ? budget.From : QDate::currentDate());
}

TCategoryBudget TfmCategory::Budget() const
{
    TCategoryBudget budget;
    TMoney amount;
    // Blank or unreadable text both give no amount, so a typo clears the budget instead of
    // failing.
    if (!edBudget->text().trimmed().isEmpty() && TAmountValidator::Read(edBudget->text(), amount))
        budget.Amount = amount;
    const QDate d = edBudgetFrom->date();
    // Any day the user picks is normalised to the first of that month.
    budget.From = QDate(d.year(), d.month(), 1);
    // A change of month counts only when a budget exists before or after. For example, no amount
    // and March changed to no amount and April is not Changed, while 100 from March changed to 100
    // from April is.
    budget.Changed = budget.Amount != m_budget.Amount ||
                     (budget.From != m_budget.From && (budget.Amount || m_budget.Amount));
    return budget;
}

int TfmCategory::GetCategory(TCategory &category, const TCategoryList &existing,
                             const QStringList &groups, bool isNew, QWidget *parent,
                             TCategoryBudget *budget)
{
    TfmCategory dialog(category, existing, groups, isNew, parent);
    if (budget)
        dialog.SetBudget(*budget);
    else
        for (QWidget *w : std::initializer_list<QWidget *>{
                 dialog.laBudget, dialog.edBudget, dialog.laBudgetFrom, dialog.edBudgetFrom})
            w->hide();
    const int result = dialog.exec();
    // Escape or closing the window ends with another result, which is reported as mrCancel.
    if (result == mrSaved || result == mrSaveAndAddMore) {
        dialog.AssignTo(category);
        if (budget)
            *budget = dialog.Budget();
        return result;
    }
    return mrCancel;
}
