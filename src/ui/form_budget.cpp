/*
 * Builds the modal Budget window: one row per category, with the chosen month's budget as the only
 * editable column beside read-only actual and year-total columns. Refill rebuilds every row from
 * the budget store for the month in edMonth, and m_filling keeps the itemChanged signals this
 * causes from being taken as user edits. Edits and "Copy last month" run as commands through
 * m_runCommand, set m_changed, and then refill the table, directly or queued, so it shows what was
 * stored. ShowBudget returns m_changed after the dialog closes. Texts start in English and are
 * then replaced by the translator.
 */
#include "ui/form_budget.h"

#include "app/budget_commands.h"
#include "data/data_module.h"
#include "ledger/budget_store.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "reports/csv_export.h"
#include "reports/report_format.h"
#include "shell/amount_edit.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Ids of the translatable texts, consecutive from idCaption; Translate dispatches on them and
// EnglishTexts pairs each with its default.
enum TextId : quint16
{
    idCaption = 36001,
    idMonth,
    idCategory,
    idGroup,
    idBudget,
    idActual,
    idYear,
    idCopy,
    idClose,
    idType,
    idExport,
};

// Passed through Translate before the translator runs, so any text without a translation keeps its
// English value.
const struct
{
    quint16 id;
    const char *text;
} EnglishTexts[] = {
    {idCaption, "Budget"},
    {idMonth, "&Month:"},
    {idCategory, "Category"},
    {idGroup, "Group"},
    {idBudget, "Budget"},
    {idActual, "Actual"},
    {idYear, "Year total"},
    {idCopy, "&Copy last month"},
    {idClose, "C&lose"},
    {idType, "Type"},
    {idExport, "&Export to CSV..."},
};

// The budget cell carries its category id, so budgetEdited finds the category without a second
// lookup by row.
constexpr int CatIdRole = Qt::UserRole;

// An empty optional gives a blank cell, while a zero sum is still printed, so "no budget" and
// "zero" look different.
QString amountText(const std::optional<TMoneySum> &sum)
{
    return sum ? ReportFormat::Amount(*sum, QLocale(), ReportFormat::Zero::Shown) : QString();
}

// Clearing the editable flag keeps every column but the budget one read-only, even though the
// table starts an edit on any key press.
QTableWidgetItem *readOnly(const QString &text, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

TfmBudget::TfmBudget(Tdm &dm, const QDate &month,
                     std::function<void(std::function<void()>)> runCommand, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_runCommand(std::move(runCommand))
{
    setObjectName(QStringLiteral("fmBudget"));
    laMonth = new QLabel(this);
    edMonth = new QDateEdit(this);
    edMonth->setObjectName(QStringLiteral("edMonth"));
    edMonth->setDisplayFormat(QStringLiteral("MMMM yyyy"));
    edMonth->setMinimumDate(QDate(1900, 1, 1));
    // A valid month is moved to its first day; an invalid one falls back to today.
    edMonth->setDate(month.isValid() ? QDate(month.year(), month.month(), 1)
                                     : QDate::currentDate());
    laMonth->setBuddy(edMonth);
    grBudget = new QTableWidget(0, colCount, this);
    grBudget->setObjectName(QStringLiteral("grBudget"));
    grBudget->verticalHeader()->hide();
    grBudget->setSelectionBehavior(QAbstractItemView::SelectRows);
    grBudget->setSelectionMode(QAbstractItemView::SingleSelection);
    grBudget->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    grBudget->horizontalHeader()->setSectionResizeMode(colCategory, QHeaderView::Stretch);
    btCopyLastMonth = new QPushButton(this);
    btCopyLastMonth->setObjectName(QStringLiteral("btCopyLastMonth"));
    btExport = new QPushButton(this);
    btClose = new QPushButton(this);

    auto *top = new QHBoxLayout;
    top->addWidget(laMonth);
    top->addWidget(edMonth);
    top->addStretch();
    top->addWidget(btCopyLastMonth);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btExport);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grBudget, 1);
    layout->addLayout(buttons);
    resize(720, 460);

    for (const auto &t : EnglishTexts)
        Translate(t.id, QString::fromUtf8(t.text));
    Translator().Translate(this);

    connect(edMonth, &QDateEdit::dateChanged, this, [this] { Refill(); });
    connect(grBudget, &QTableWidget::itemChanged, this, &TfmBudget::budgetEdited);
    connect(btCopyLastMonth, &QPushButton::clicked, this, [this] {
        // The command body sets m_changed only after the copy returns, so a copy that throws
        // leaves the flag as it was; Refill runs in either case.
        m_runCommand([this] {
            Commands::CopyLastMonthBudgets(m_dm, this->month());
            m_changed = true;
        });
        Refill();
    });
    connect(btExport, &QPushButton::clicked, this, &TfmBudget::exportCsv);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    Refill();
}

TfmBudget::~TfmBudget()
{
    Translator().RemoveForm(this);
}

bool TfmBudget::ShowBudget(Tdm &dm, const QDate &month,
                           std::function<void(std::function<void()>)> runCommand, QWidget *parent)
{
    // The form lives on the stack for the modal run, and its Changed flag is read before it is
    // destroyed.
    TfmBudget form(dm, month, std::move(runCommand), parent);
    form.exec();
    return form.Changed();
}

int TfmBudget::month() const
{
    // Refill's arithmetic treats this value as year*100+month.
    return BudgetMonth::Of(edMonth->date());
}

void TfmBudget::Refill()
{
    // Set for the whole rebuild: every setItem below emits itemChanged, which budgetEdited must
    // ignore.
    m_filling = true;
    const int ym = month();
    TBudgetStore &store = m_dm.Budgets();
    // Budgets from January to December of the shown year: for a value year*100+month, ym/100*100
    // keeps the year and +1 and +12 pick its first and last month. Only the Range sum is used, for
    // the year column.
    const auto budgets = store.BudgetsOf(ym / 100 * 100 + 1, ym / 100 * 100 + 12);
    // The shown month alone, for the editable column.
    const auto monthBudgets = store.BudgetsOf(ym, ym);
    QHash<int, BudgetMath::TLine> actual;
    // Actual amounts keyed by category id; a category without a row here gets a blank actual cell.
    for (const TBudgetStore::TRow &row : store.Compare(ym, ym))
        actual.insert(row.CatId, row.Line);
    const std::vector<const TCategory *> list = store.CategoriesInOrder();
    // The current row is remembered so that the selection survives the rebuild, as long as the new
    // row count still covers it.
    const int current = grBudget->currentRow();
    grBudget->setRowCount(int(list.size()));
    for (int row = 0; row < int(list.size()); ++row) {
        const TCategory *c = list[size_t(row)];
        grBudget->setItem(row, colType,
                          readOnly(m_dm.Categories().GetCTypeIdName(c->FCategoryType)));
        grBudget->setItem(row, colCategory, readOnly(c->FName));
        grBudget->setItem(row, colGroup, readOnly(c->FGroupName));
        const auto own = monthBudgets.constFind(c->FId);
        // Blank when the category has no entry for the month or the entry holds no month amount.
        auto *budget = new QTableWidgetItem(own != monthBudgets.constEnd() && own->Month
                                                ? amountText(TMoneySum(*own->Month))
                                                : QString());
        budget->setData(CatIdRole, c->FId);
        budget->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grBudget->setItem(row, colBudget, budget);
        const auto line = actual.constFind(c->FId);
        grBudget->setItem(row, colActual,
                          readOnly(line != actual.constEnd() ? amountText(line->Actual) : QString(),
                                   Qt::AlignRight));
        const auto year = budgets.constFind(c->FId);
        grBudget->setItem(row, colYear,
                          readOnly(year != budgets.constEnd() ? amountText(year->Range) : QString(),
                                   Qt::AlignRight));
    }
    // Only the type column is fitted to its texts; the category column stretches, as set in the
    // constructor.
    grBudget->resizeColumnToContents(colType);
    if (current >= 0 && current < grBudget->rowCount())
        grBudget->setCurrentCell(current, colBudget);
    m_filling = false;
}

void TfmBudget::budgetEdited(QTableWidgetItem *item)
{
    // Ignores the rebuild's own signals and any column but the budget.
    if (m_filling || item->column() != colBudget)
        return;
    const int catid = item->data(CatIdRole).toInt();
    const QString text = item->text().trimmed();
    std::optional<TMoney> amount;
    TMoney read;
    // Empty text means no budget: amount stays empty and SetMonthBudget receives nullopt.
    if (!text.isEmpty()) {
        if (!TAmountValidator::Read(text, read)) {
            // Unreadable text writes nothing; the queued Refill puts the stored value back into
            // the cell once this signal has returned.
            QMetaObject::invokeMethod(
                this, [this] { Refill(); }, Qt::QueuedConnection);
            return;
        }
        amount = read;
    }
    const int ym = month();
    // The command captures category, month and amount by value rather than reading the widgets
    // when it runs.
    m_runCommand([this, catid, ym, amount] {
        Commands::SetMonthBudget(m_dm, catid, ym, amount);
        m_changed = true;
    });
    // The edit is finished before the rows are made anew.
    QMetaObject::invokeMethod(
        this, [this] { Refill(); }, Qt::QueuedConnection);
}

void TfmBudget::exportCsv()
{
    // The export covers the whole year of the shown month, and the suggested file name carries
    // that year.
    const int year = edMonth->date().year();
    const QString fileName =
        QFileDialog::getSaveFileName(this, windowTitle(), QStringLiteral("budget-%1.csv").arg(year),
                                     QStringLiteral("CSV (*.csv)"));
    // A cancelled file dialog returns an empty name, and nothing is written.
    if (fileName.isEmpty())
        return;
    // Run as a command so that its error is shown; it leaves m_changed alone, since no budget
    // changes.
    m_runCommand([this, fileName, year] { ExportBudgetToFile(m_dm, fileName, year); });
}

QString TfmBudget::GetTranslateSectionName() const
{
    return QStringLiteral("TfmBudget");
}

void TfmBudget::Translate(quint16 id, const QString &value)
{
    // Column headers are checked first, and a match replaces the header item and returns; other
    // ids go to the switch, and unknown ids are ignored.
    const std::pair<quint16, Column> headers[] = {{idType, colType},     {idCategory, colCategory},
                                                  {idGroup, colGroup},   {idBudget, colBudget},
                                                  {idActual, colActual}, {idYear, colYear}};
    for (const auto &[header, column] : headers)
        if (id == header) {
            grBudget->setHorizontalHeaderItem(column, new QTableWidgetItem(value));
            return;
        }
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idMonth:
        laMonth->setText(value);
        break;
    case idCopy:
        btCopyLastMonth->setText(value);
        break;
    case idClose:
        btClose->setText(value);
        break;
    case idExport:
        btExport->setText(value);
        break;
    default:
        break;
    }
}
