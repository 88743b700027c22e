/*
 * Keeps a period's transactions in memory as a Qt table model and presents them through a separate
 * list of visible positions. m_rows holds the loaded rows and m_visible maps each view row to an
 * index in m_rows. rebuild recomputes m_visible from the filter switch, the filter function and
 * the sort column, then tries to return to a remembered transaction id. Every view row, record
 * number, RecordCount and CurrentRow goes through m_visible, so edits and deletions must keep both
 * vectors in step.
 */
#include "ledger/transactions_model.h"

#include "ledger/ledger_texts.h"
#include "shell/date_utils.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace {

// Must list the names in the same order as the Column enum, since a column number indexes this
// array directly.
const std::array<QString, TTransactionsModel::ColumnCount> FieldNames{
    QStringLiteral("tid"),       QStringLiteral("tdate"),  QStringLiteral("name"),
    QStringLiteral("notes"),     QStringLiteral("inflow"), QStringLiteral("outflow"),
    QStringLiteral("atid"),      QStringLiteral("catid"),  QStringLiteral("typeid"),
    QStringLiteral("reference"), QStringLiteral("account")};

} // namespace

TTransactionsModel::TTransactionsModel(const TLedgerTexts &texts, QObject *parent)
    : TCursorModel(parent)
    , m_texts(texts)
{}

QString TTransactionsModel::FieldName(int column)
{
    // Any column outside 0..ColumnCount-1, including the -1 that ColumnOf returns, gives an empty
    // string.
    return column >= 0 && column < ColumnCount ? FieldNames[size_t(column)] : QString();
}

int TTransactionsModel::ColumnOf(const QString &field)
{
    // Linear search ignoring case, so "TDate" and "tdate" both give colTdate (1); an unknown name
    // falls through to -1.
    for (int i = 0; i < ColumnCount; ++i)
        if (FieldNames[size_t(i)].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TTransactionsModel::IsShown(int column)
{
    return column == colTdate || column == colName || column == colNotes || column == colInflow ||
           column == colOutflow;
}

int TTransactionsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: an item under a valid parent never has children.
    return parent.isValid() ? 0 : RecordCount();
}

int TTransactionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Gives the value used for sorting and RawRole: dates become QDate through DateFromDouble, and
// money stays as the stored qint64. A column outside the enum gives an invalid QVariant.
QVariant TTransactionsModel::raw(const TTransactionRow &row, int column) const
{
    switch (column) {
    case colTid:
        return row.tid;
    case colTdate:
        return DateFromDouble(row.tdate);
    case colName:
        return row.name;
    case colNotes:
        return row.notes;
    case colInflow:
        return row.inflow;
    case colOutflow:
        return row.outflow;
    case colAtid:
        return row.atid;
    case colCatid:
        return row.catid;
    case colTypeid:
        return row.typeId;
    case colReference:
        return row.reference;
    case colAccount:
        return row.account;
    default:
        return {};
    }
}

QVariant TTransactionsModel::data(const QModelIndex &index, int role) const
{
    // A valid index never has a negative row, so only the upper bounds need checking against the
    // visible count.
    if (!index.isValid() || index.row() >= RecordCount() || index.column() >= ColumnCount)
        return {};
    const TTransactionRow &row = Row(index.row());
    if (role == RawRole)
        return raw(row, index.column());
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case colTdate:
        // Follows the current locale's short date format, so the text can differ between machines.
        return QLocale().toString(DateFromDouble(row.tdate), QLocale::ShortFormat);
    case colInflow:
        // The stored integer is converted to a double before formatting; sorting and RawRole keep
        // the integer instead.
        return FormatAmount(MoneyToDouble(row.inflow), true);
    case colOutflow:
        return FormatAmount(MoneyToDouble(row.outflow), true);
    case colName:
        // No category, or one deleted by another program.
        return row.name.isEmpty() ? m_texts.Text(TLedgerTexts::idUnknown) : row.name;
    case colTypeid:
        // Only type ids 1 and 2 have a label; any other id shows as an empty cell.
        return row.typeId == 1   ? m_texts.Text(TLedgerTexts::idExpense)
               : row.typeId == 2 ? m_texts.Text(TLedgerTexts::idIncome)
                                 : QString();
    default:
        // The remaining columns show their raw value unchanged.
        return raw(row, index.column());
    }
}

QVariant TTransactionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles use the base class behaviour.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case colTdate:
        return m_texts.Text(TLedgerTexts::idDate);
    case colName:
        return m_texts.Text(TLedgerTexts::idCategory);
    case colNotes:
        return m_texts.Text(TLedgerTexts::idNotes);
    case colInflow:
        return m_texts.Text(TLedgerTexts::idIn);
    case colOutflow:
        return m_texts.Text(TLedgerTexts::idOut);
    default:
        // A column without a translated title shows its field name, such as "atid".
        return FieldName(section);
    }
}

void TTransactionsModel::RetranslateHeaders()
{
    // Covers every column, so views read each header again and pick up texts in the new language.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QVariant TTransactionsModel::FieldValueAt(int row, const QString &field) const
{
    // An out-of-range row gives an invalid QVariant rather than touching m_visible.
    if (row < 0 || row >= RecordCount())
        return {};
    const int column = ColumnOf(field);
    // Differs from raw: the date is the stored day number, and money is a double, not a QDate or a
    // qint64. An unknown field reaches raw with -1 and gives an invalid QVariant.
    if (column == colTdate)
        return Row(row).tdate;
    if (column == colInflow)
        return MoneyToDouble(Row(row).inflow);
    if (column == colOutflow)
        return MoneyToDouble(Row(row).outflow);
    return raw(Row(row), column);
}

// Integer money for inflow and outflow; any other field is left to the base class.
qint64 TTransactionsModel::MoneyValueAt(int row, const QString &field) const
{
    if (row < 0 || row >= RecordCount())
        return 0;
    const int column = ColumnOf(field);
    if (column == colInflow)
        return Row(row).inflow;
    if (column == colOutflow)
        return Row(row).outflow;
    return TCursorModel::MoneyValueAt(row, field);
}

const TTransactionRow *TTransactionsModel::CurrentRow() const
{
    // m_recNo counts visible rows, so the pointer refers to the row the user sees in that
    // position.
    return Eof() ? nullptr : &Row(m_recNo);
}

void TTransactionsModel::SetRows(std::vector<TTransactionRow> rows)
{
    m_rows = std::move(rows);
    m_active = true;
    // A load gives the query's order; the remembered sort is applied again by the caller.
    m_sortColumn = -1;
    // A keepTid of 0 leaves the position on the first visible row.
    rebuild(0);
}

void TTransactionsModel::Close()
{
    // The reset brackets tell attached views that every row is gone before the vectors are
    // emptied.
    beginResetModel();
    m_rows.clear();
    m_visible.clear();
    m_active = false;
    m_recNo = 0;
    endResetModel();
}

void TTransactionsModel::rebuild(int keepTid)
{
    beginResetModel();
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_filtered || !m_accepts || m_accepts(m_rows[i]))
            m_visible.push_back(int(i));
    if (m_sortColumn >= 0) {
        // stable_sort together with the tid tie-break gives a fixed order. For example, two rows
        // on the same date with tids 7 and 3 always put 3 first, and this holds for descending
        // order too, since ties ignore m_sortDescending.
        std::stable_sort(m_visible.begin(), m_visible.end(), [this](int a, int b) {
            const QVariant va = raw(m_rows[size_t(a)], m_sortColumn);
            const QVariant vb = raw(m_rows[size_t(b)], m_sortColumn);
            const auto order = CompareCellValues(va, vb);
            if (order == QPartialOrdering::Equivalent)
                return m_rows[size_t(a)].tid < m_rows[size_t(b)].tid; // ties by id
            return m_sortDescending ? order == QPartialOrdering::Greater
                                    : order == QPartialOrdering::Less;
        });
    }
    // Positions are reset inside the reset brackets, so views never see an index that points into
    // the old order.
    m_recNo = 0;
    endResetModel();
    // Locate runs after endResetModel because it works on the rows that are visible after the
    // rebuild; ids are taken to be positive, so 0 means there is no row to keep.
    if (keepTid > 0)
        Locate(QStringLiteral("tid"), keepTid);
    emit currentRowChanged(m_recNo);
}

void TTransactionsModel::AppendRows(std::vector<TTransactionRow> rows)
{
    if (rows.empty())
        return;
    // The new rows get the positions just past the current visible rows.
    const int first = RecordCount();
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    for (TTransactionRow &row : rows) {
        // Each new row is shown at its m_rows position without the filter or sort being applied; a
        // later rebuild brings them back into line.
        m_visible.push_back(int(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    m_active = true;
    endInsertRows();
}

void TTransactionsModel::SetCurrentCategory(int catid, const QString &name)
{
    if (Eof())
        return;
    // Writes into the source row that the current visible position maps to.
    TTransactionRow &row = m_rows[size_t(m_visible[size_t(m_recNo)])];
    row.catid = catid;
    row.name = name;
    // Every column of the row is reported as changed, because both the category id and the shown
    // name change.
    emit dataChanged(index(m_recNo, 0), index(m_recNo, ColumnCount - 1));
}

void TTransactionsModel::DeleteCurrentRow()
{
    if (Eof())
        return;
    // Removing one element from m_rows shifts down every later source index by one, so the visible
    // entries that point past it are decremented. For example, visible [2,0,3] with the current
    // row at 0 (source 2) becomes [0,3] and then [0,2].
    const int source = m_visible[size_t(m_recNo)];
    beginRemoveRows(QModelIndex(), m_recNo, m_recNo);
    m_visible.erase(m_visible.begin() + m_recNo);
    for (int &v : m_visible)
        if (v > source)
            --v;
    m_rows.erase(m_rows.begin() + source);
    endRemoveRows();
    // m_recNo is left unchanged, so it now names the following row, or the position past the end
    // when the last row was removed.
    emit currentRowChanged(m_recNo);
}

void TTransactionsModel::SetFilterFunction(std::function<bool(const TTransactionRow &)> accepts)
{
    // No rebuild happens here; the new function only takes effect at the next SetFiltered or
    // another call that rebuilds.
    m_accepts = std::move(accepts);
}

void TTransactionsModel::SetFiltered(bool on)
{
    const TTransactionRow *current = CurrentRow();
    // At the end of the rows there is no current transaction, so tid 0 lets rebuild start from the
    // first row.
    const int tid = current ? current->tid : 0;
    m_filtered = on;
    rebuild(tid);
}

void TTransactionsModel::Sort(const QString &field, bool descending)
{
    const int column = ColumnOf(field);
    // An unknown field name leaves both the sort settings and the row order unchanged.
    if (column < 0)
        return;
    const TTransactionRow *current = CurrentRow();
    const int tid = current ? current->tid : 0;
    m_sortColumn = column;
    m_sortDescending = descending;
    rebuild(tid);
}
