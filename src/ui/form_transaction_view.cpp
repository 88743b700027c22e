/*
 * Shows one category's transactions over a date period in a modal dialog with a search box and
 * edit, delete and print commands. The store returns a TQueryTableModel (m_rows) whose row filter
 * reads searchString. A TViewProxy sorts those rows on their stored values for the grid. Commands
 * read "the current record", so syncPosition first copies the grid's current row, mapped through
 * the proxy, into the rows' record number. After an edit or delete, UpdateTransactionView re-reads
 * the rows and returns to a transaction id. ShowTransactionView turns a range into a period with
 * PeriodFor, runs the dialog and reports Dirty.
 */
#include "ui/form_transaction_view.h"

#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/view_filter.h"
#include "shell/date_utils.h"
#include "ui/transaction_actions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The ids must stay consecutive and in the order of englishTexts: the constructor walks idCaption
// to idDeleteQuestion and reads englishTexts[id - idCaption], so a new id needs a text at the same
// position.
enum TextId : quint16
{
    idCaption = 25001,
    idEdit,
    idDelete,
    idClose,
    idUndefinedCategory,
    idPrint,
    idSearch,
    idDeleteQuestion,
};

const char *const englishTexts[] = {
    "Transactions",       "Edit",  "Delete",    "&Close",
    "Undefined Category", "Print", "Search...", "Delete selected transaction(s)?"};

// The columns shown, in order.
const char *const shownFields[] = {"tdate", "name", "inflow", "outflow", "notes"};
// Pixel widths, one per entry of shownFields at the same index; setColumns also uses
// shownWidths[0] as the least width of the date column.
const int shownWidths[] = {74, 176, 58, 59, 113};

// Sorting on the stored values; amounts right-aligned.
class TViewProxy : public QSortFilterProxyModel
{
public:
    // The column numbers are source columns; the proxy filters no columns, so index.column() in
    // data() is the same number.
    TViewProxy(QObject *parent, QList<int> amountColumns)
        : QSortFilterProxyModel(parent)
        , m_amountColumns(std::move(amountColumns))
    {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the alignment of the amount columns is changed; every other role, the sort role
        // included, passes through unchanged.
        if (role == Qt::TextAlignmentRole && m_amountColumns.contains(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QSortFilterProxyModel::data(index, role);
    }

private:
    QList<int> m_amountColumns;
};

} // namespace

// Longer than most: it builds the widgets in the order they are laid out, so the window reads
// top to bottom in one place.
TfmTransactionView::TfmTransactionView(Tdm &dm, int categoryId, const QDate &from, const QDate &to,
                                       TTransactionViewHooks hooks, QWidget *parent)
    : QDialog(parent)
    , fromDate(from)
    , toDate(to)
    , m_dm(dm)
    , m_categoryId(categoryId)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("fmTransactionView"));
    // Adds a maximize button and removes the dialog's context-help button from the title bar.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    tbView = new QToolBar(this);
    tbView->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btEdit = tbView->addAction(QString());
    btDelete = tbView->addAction(QString());
    tbView->addSeparator();
    btPrint = tbView->addAction(QString());
    // Print is offered only with a print hook; PrintClick checks the hook again.
    btPrint->setVisible(bool(m_hooks.print));
    edSearchTransactions = new QLineEdit(this);
    edSearchTransactions->setObjectName(QStringLiteral("edSearchTransactions"));
    edSearchTransactions->setFixedWidth(140);
    edSearchTransactions->setClearButtonEnabled(true);
    tbView->addWidget(edSearchTransactions);

    grTransactionsView = new QTableView(this);
    grTransactionsView->setObjectName(QStringLiteral("grTransactionsView"));
    grTransactionsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    grTransactionsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grTransactionsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grTransactionsView->setAlternatingRowColors(true);
    grTransactionsView->verticalHeader()->hide();
    grTransactionsView->verticalHeader()->setDefaultSectionSize(
        grTransactionsView->fontMetrics().height() + 6);
    grTransactionsView->horizontalHeader()->setStretchLastSection(true);
    QPalette palette = grTransactionsView->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xCC, 0xFF, 0xCC));
    grTransactionsView->setPalette(palette);
    // The grid and the search box both send their key presses to eventFilter, which moves typing
    // and focus between them.
    grTransactionsView->installEventFilter(this);
    edSearchTransactions->installEventFilter(this);

    btClose = new QPushButton(this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbView);
    layout->addWidget(grTransactionsView, 1);
    layout->addLayout(bottom);
    resize(675, 410);

    // The English defaults go through Translate first, so every label has text before
    // Translator().Translate(this) runs; RemoveForm in the destructor is its counterpart.
    for (int id = idCaption; id <= idDeleteQuestion; ++id)
        Translate(quint16(id), QString::fromUtf8(englishTexts[id - idCaption]));
    Translator().Translate(this);

    connect(btEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(btDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(btPrint, &QAction::triggered, this, [this] { PrintClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(edSearchTransactions, &QLineEdit::textChanged, this,
            [this](const QString &text) { SetSearch(text); });
    connect(grTransactionsView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Only a data row with a transaction.
        if (!index.isValid())
            return;
        // The click has already made this row current, so syncing puts the record there; rows
        // whose tid is not positive hold no transaction and are not edited.
        syncPosition();
        if (m_rows->FieldValue(QStringLiteral("tid")).toInt() > 0)
            EditClick();
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edSearchTransactions->setFocus();
        edSearchTransactions->selectAll();
    });

    // The period's end is exclusive for the store.
    const double start = DateToDouble(fromDate);
    // The store's end is exclusive, so one day is added to include toDate: for a month ending on
    // the 31st, end is the day number of the next month's 1st.
    const double end = DateToDouble(toDate) + 1;
    m_rows = dm.Transactions().GetTransactionView(categoryId, 0, end, start);
    // With no rows the constructor stops here: m_sorted stays null, the grid has no model, and
    // IsOpen is false, so ShowTransactionView never shows the dialog.
    if (!m_rows)
        return;
    // The lambda reads searchString each time a row is tested, so after SetSearch changes it,
    // re-filtering uses the new text; each source row is matched on name, amounts and notes.
    m_rows->SetRowFilter([this](const TQueryTableModel &rows, int sourceRow) {
        return ViewFilter::TestFilter(
            searchString, rows.SourceValue(sourceRow, QStringLiteral("name")).toString(),
            rows.SourceValue(sourceRow, QStringLiteral("outflow")).toDouble(),
            rows.SourceValue(sourceRow, QStringLiteral("inflow")).toDouble(),
            rows.SourceValue(sourceRow, QStringLiteral("notes")).toString());
    });
    m_sorted = new TViewProxy(this, {m_rows->Query().FieldIndex(QStringLiteral("inflow")),
                                     m_rows->Query().FieldIndex(QStringLiteral("outflow"))});
    // Sorting on RawRole compares stored values rather than display text; as text, "10.00" would
    // sort before "9.00".
    m_sorted->setSortRole(TQueryTableModel::RawRole);
    m_sorted->setSourceModel(m_rows.get());
    grTransactionsView->setModel(m_sorted);
    // Titles sort; until one is clicked the rows keep the query's order (by date).
    grTransactionsView->setSortingEnabled(true);
    grTransactionsView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Column -1 turns sorting off, so the rows keep the source order while header clicks can still
    // sort.
    m_sorted->sort(-1);
    // This connects after setModel because the grid's selection model belongs to the model just
    // set.
    connect(grTransactionsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { syncPosition(); });
    setColumns();
    updateTitle();
    // The most recent transaction.
    if (m_rows->RecordCount() > 0)
        selectSourceRow(m_rows->RecordCount() - 1);
}

TfmTransactionView::~TfmTransactionView()
{
    // Members such as m_rows are destroyed before QDialog deletes the grid and proxy as children,
    // so the grid is detached from its model first.
    Translator().RemoveForm(this);
    if (grTransactionsView)
        grTransactionsView->setModel(nullptr);
}

void TfmTransactionView::Translate(quint16 id, const QString &value)
{
    // The caption and undefined-category texts only feed the title, so setting either rebuilds it.
    switch (id) {
    case idCaption:
        m_allTransactions = value;
        updateTitle();
        break;
    case idEdit:
        btEdit->setText(value);
        break;
    case idDelete:
        btDelete->setText(value);
        break;
    case idClose:
        btClose->setText(value);
        break;
    case idUndefinedCategory:
        m_undefinedCategory = value;
        updateTitle();
        break;
    case idPrint:
        btPrint->setText(value);
        break;
    case idSearch:
        edSearchTransactions->setPlaceholderText(value);
        break;
    case idDeleteQuestion:
        m_deleteQuestion = value;
        break;
    default:
        break;
    }
}

void TfmTransactionView::updateTitle()
{
    QString name;
    // The sign of m_categoryId picks the name: 0 is the undefined-category text, a positive id is
    // looked up, and a negative id gives the all-transactions caption.
    if (m_categoryId == 0)
        name = m_undefinedCategory;
    else if (m_categoryId > 0)
        name = m_dm.Categories().GetCategoryNameById(0, m_categoryId);
    else
        name = m_allTransactions;
    const QLocale locale;
    // The title is the name, a space, then both dates in the locale's short format joined by " -
    // ".
    m_title = name + QLatin1Char(' ') + locale.toString(fromDate, QLocale::ShortFormat) +
              QStringLiteral(" - ") + locale.toString(toDate, QLocale::ShortFormat);
    setWindowTitle(m_title);
}

void TfmTransactionView::setColumns()
{
    // These titles are in the same order as shownFields; each id has an English fallback.
    const QString titles[] = {
        m_dm.Text(30003, QStringLiteral("Date")), m_dm.Text(30004, QStringLiteral("Category")),
        m_dm.Text(30006, QStringLiteral("In")), m_dm.Text(30007, QStringLiteral("Out")),
        m_dm.Text(30005, QStringLiteral("Notes"))};
    for (int i = 0; i < 5; ++i)
        m_rows->SetHeaderText(QString::fromLatin1(shownFields[i]), titles[i]);
    QHeaderView *header = grTransactionsView->horizontalHeader();
    const TQuery &query = m_rows->Query();
    // Every column the rows do not mark as shown is hidden.
    for (int column = 0; column < m_rows->columnCount(); ++column)
        grTransactionsView->setColumnHidden(column, !m_rows->IsShown(column));
    int visual = 0;
    // Each listed field is moved to the next visual position in shownFields order; a field the
    // query lacks is skipped and takes no position, so the columns after it move up.
    for (int i = 0; i < 5; ++i) {
        const int column = query.FieldIndex(QString::fromLatin1(shownFields[i]));
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), visual++);
        header->resizeSection(column, shownWidths[i]);
    }
    // A date in the locale's format must be readable whole.
    const int date = query.FieldIndex(QStringLiteral("tdate"));
    if (date >= 0) {
        grTransactionsView->resizeColumnToContents(date);
        // The date column is fitted to its contents plus 4 px, but is never narrower than the
        // listed width.
        header->resizeSection(date, std::max(shownWidths[0], header->sectionSize(date) + 4));
    }
}

bool TfmTransactionView::IsOpen() const
{
    // A model must exist and be active; the constructor may have left m_rows null.
    return m_rows && m_rows->Active();
}

int TfmTransactionView::ShownRowCount() const
{
    return m_sorted ? m_sorted->rowCount() : 0;
}

void TfmTransactionView::syncPosition()
{
    const QModelIndex current = grTransactionsView->currentIndex();
    // With no current grid row, the record moves past the end, so Eof holds and commands find no
    // current transaction.
    if (!current.isValid() || !m_sorted) {
        if (m_rows)
            m_rows->MovePastEnd();
        return;
    }
    // The grid row is mapped through the proxy, so the record is the row the user sees, even when
    // a column is sorted.
    m_rows->SetRecNo(m_sorted->mapToSource(current).row());
}

void TfmTransactionView::selectSourceRow(int sourceRow)
{
    const QModelIndex index = m_sorted->mapFromSource(m_rows->index(sourceRow, 0));
    // A source row that the filter hides has no proxy index; then neither the grid nor the record
    // position changes.
    if (!index.isValid())
        return;
    grTransactionsView->setCurrentIndex(index);
    grTransactionsView->selectRow(index.row());
    grTransactionsView->scrollTo(index);
    // The record is set here as well, because setCurrentIndex emits no currentRowChanged when the
    // row was already current.
    m_rows->SetRecNo(sourceRow);
}

bool TfmTransactionView::GoToTid(int tid)
{
    // A tid that is not positive never matches, so callers fall back, for instance to the last
    // row.
    if (!m_rows || tid <= 0)
        return false;
    // The scan is linear over the record count; the first row with the tid wins.
    for (int row = 0; row < m_rows->RecordCount(); ++row) {
        if (m_rows->FieldValueAt(row, QStringLiteral("tid")).toInt() == tid) {
            selectSourceRow(row);
            return true;
        }
    }
    return false;
}

void TfmTransactionView::UpdateTransactionView()
{
    if (!m_rows)
        return;
    syncPosition();
    // The tid is read before Requery, which loses the position; at Eof it is 0, so the last row is
    // selected afterwards.
    const int tid = m_rows->Eof() ? 0 : m_rows->FieldValue(QStringLiteral("tid")).toInt();
    m_rows->Requery();
    // The row filter is on only while there is search text.
    m_rows->SetFiltered(!searchString.isEmpty());
    setColumns();
    if (!GoToTid(tid) && m_rows->RecordCount() > 0)
        selectSourceRow(m_rows->RecordCount() - 1);
}

void TfmTransactionView::SetSearch(const QString &text)
{
    if (!m_rows || !m_dm.CheckConnection())
        return;
    // The normalized text is stored for the row filter's lambda, then the store applies the filter
    // to the rows.
    searchString = ViewFilter::Normalize(text);
    TTransactionStore::UpdateViewFilter(m_rows.get(), searchString);
    // After each change of the search, the first remaining row becomes current.
    if (m_rows->RecordCount() > 0)
        selectSourceRow(0);
}

bool TfmTransactionView::EditClick()
{
    if (!m_rows || !m_dm.CheckConnection())
        return false;
    syncPosition();
    TTransaction edited;
    // The edit works on the current record that syncPosition just set; when it returns false
    // nothing was stored, and Dirty and the grid stay as they were.
    if (!TransactionActions::EditCurrentTransaction(m_dm, *m_rows, edited, this,
                                                    m_hooks.addCategory))
        return false;
    Dirty = true;
    UpdateTransactionView();
    // The edited transaction may now fall outside this category or period; then GoToTid fails and
    // the row chosen by UpdateTransactionView stays.
    GoToTid(edited.FId);
    if (m_hooks.edited)
        m_hooks.edited(edited);
    return true;
}

int TfmTransactionView::DeleteClick()
{
    if (!m_rows || !m_dm.CheckConnection())
        return 0;
    syncPosition();
    QList<int> selected;
    // Selected proxy rows are mapped to source rows in selection order, not sorted.
    for (const QModelIndex &index : grTransactionsView->selectionModel()->selectedRows())
        selected.append(m_sorted->mapToSource(index).row());
    double lastDate = 0;
    int neighbour = 0;
    // The delete action reports, through the pointers, the date for the deleted hook and a
    // neighbour tid to return to.
    const int deleted = TransactionActions::DeleteTransactions(
        m_dm, *m_rows, selected, m_deleteQuestion, &lastDate, &neighbour);
    if (deleted == 0)
        return 0;
    Dirty = true;
    UpdateTransactionView();
    // The grid goes to the neighbour if it is still listed, otherwise to the last row.
    if (!GoToTid(neighbour) && m_rows->RecordCount() > 0)
        selectSourceRow(m_rows->RecordCount() - 1);
    if (m_hooks.deleted)
        m_hooks.deleted(lastDate);
    return deleted;
}

void TfmTransactionView::PrintClick()
{
    if (m_hooks.print && m_rows)
        m_hooks.print(*m_rows, m_title);
}

bool TfmTransactionView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Returning true consumes the key; otherwise the dialog would handle Enter and press the Close
    // button, which is its only push button.
    if (watched == grTransactionsView) {
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EditClick();
            return true;
        case Qt::Key_Delete:
            DeleteClick();
            return true;
        default:
            // Typing in the grid goes on in the search box.
            if (!key->text().isEmpty() && key->text().at(0).unicode() >= 28 &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                edSearchTransactions->setFocus();
                edSearchTransactions->insert(key->text());
                return true;
            }
            break;
        }
    } else if (watched == edSearchTransactions) {
        // Down, Return and Enter hand focus back to the grid, and are consumed so that Enter does
        // not reach the dialog.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter) {
            grTransactionsView->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// For a date in May, the month is the 1st to the 31st of May. For range 3, stepping 365 days back
// from the 1st of May lands in May of the year before; that month's first day plus one month gives
// June of that year, so the twelve months end with May.
void TfmTransactionView::PeriodFor(int range, const QDate &date, QDate &from, QDate &to)
{
    const QDate first(date.year(), date.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    switch (range) {
    case 1:
        from = first;
        to = last;
        break;
    case 2:
        from = QDate(date.year(), 1, 1);
        to = last;
        break;
    case 3: {
        const QDate yearBefore = first.addDays(-365);
        from = QDate(yearBefore.year(), yearBefore.month(), 1).addMonths(1);
        to = last;
        break;
    }
    default:
        from = date;
        to = date;
        break;
    }
}

bool TfmTransactionView::ShowTransactionView(Tdm &dm, int range, int categoryId, const QDate &date,
                                             TTransactionViewHooks hooks, QWidget *parent)
{
    QDate from;
    QDate to;
    PeriodFor(range, date, from, to);
    // The view lives only for this call; it is shown only if its rows could be read, and Dirty
    // tells whether anything was edited or deleted.
    TfmTransactionView view(dm, categoryId, from, to, std::move(hooks), parent);
    if (!view.IsOpen())
        return false;
    view.exec();
    return view.Dirty;
}
