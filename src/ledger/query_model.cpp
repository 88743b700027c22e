/*
 * Presents a query as a table model through m_visible, a list of the query's own row numbers that
 * passed the row filter, in sorted order. Open and Requery run the query and then rebuild, which
 * refills m_visible and reapplies the sort. TField reads only the query's current record, so every
 * read moves the query to the source row and then back to the saved position. Display text comes
 * from a registered per-field text first, then from amount or locale-date formatting.
 */
#include "ledger/query_model.h"

#include "shell/date_utils.h"
#include "store/query.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// A date column is recognised only by its name, in any case; columns with other names that hold
// dates come out as plain variants.
bool isDateColumn(const TField &field)
{
    const QString name = field.Name().toLower();
    return name == QLatin1String("tdate") || name == QLatin1String("tnext") ||
           name == QLatin1String("tend") || name == QLatin1String("stamp");
}

} // namespace

TQueryTableModel::TQueryTableModel(std::unique_ptr<TQuery> query, QObject *parent)
    : TCursorModel(parent)
    , m_query(std::move(query))
{}

TQueryTableModel::~TQueryTableModel() = default;

bool TQueryTableModel::Active() const
{
    return m_query->Active();
}

// The reset brackets the reopen so views never read half-opened rows; on failure endResetModel
// keeps the begin/end pair matched before the rethrow, leaving the model empty.
void TQueryTableModel::Open()
{
    beginResetModel();
    m_visible.clear();
    m_recNo = 0;
    try {
        m_query->Open();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
    rebuild();
}

// Goes through Open, so the row filter and the kept sort column are applied again to the new rows.
void TQueryTableModel::Requery()
{
    Open();
}

void TQueryTableModel::Close()
{
    beginResetModel();
    m_query->Close();
    m_visible.clear();
    m_recNo = 0;
    endResetModel();
}

void TQueryTableModel::SetFiltered(bool on)
{
    m_filtered = on;
    rebuild();
}

// For example, five rows with a filter that passes rows 0, 2 and 4 give m_visible {0, 2, 4}, which
// applySort then reorders. The filter is used only when filtering is on and a filter is set; the
// position always returns to 0 and currentRowChanged is emitted even when no rows remain.
void TQueryTableModel::rebuild()
{
    beginResetModel();
    m_visible.clear();
    const int count = m_query->Active() ? m_query->RecordCount() : 0;
    m_visible.reserve(size_t(count));
    for (int row = 0; row < count; ++row)
        if (!m_filtered || !m_filter || m_filter(*this, row))
            m_visible.push_back(row);
    applySort();
    m_recNo = 0;
    endResetModel();
    emit currentRowChanged(m_recNo);
}

// Leaves the query on sourceRow; callers restore the position themselves.
QVariant TQueryTableModel::rawValue(int sourceRow, int column) const
{
    auto *query = const_cast<TQuery *>(m_query.get());
    query->SetRecNo(sourceRow);
    const TField f = query->Field(column);
    if (f.IsNull())
        return {};
    if (f.IsMoney()) {
        // A sort key: a sum beyond 64 bits sorts by its nearest double.
        const TMoneySum sum = f.AsMoneySum();
        return sum.FitsInt64() ? QVariant(sum.Units64()) : QVariant(sum.ToDouble());
    }
    if (isDateColumn(f))
        return f.AsDateTime();
    return f.AsVariant();
}

void TQueryTableModel::applySort()
{
    // With no sort column, or one beyond the query's fields, the visible order stays as it is.
    if (m_sortColumn < 0 || !m_query->Active() || m_sortColumn >= m_query->FieldCount())
        return;
    auto *query = const_cast<TQuery *>(m_query.get());
    // Saved because rawValue moves the query to each row it reads.
    const int before = query->RecNo();
    // Each row's key read once; ties keep the query's order.
    std::vector<std::pair<QVariant, int>> keys;
    keys.reserve(m_visible.size());
    for (const int row : m_visible)
        keys.emplace_back(rawValue(row, m_sortColumn), row);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Ascending keys {3, null, 1} become null, 1, 3; descending they become 3, 1, null. Two nulls
    // compare equal, so the stable sort keeps their query order.
    std::stable_sort(keys.begin(), keys.end(), [descending](const auto &a, const auto &b) {
        // Nulls first when ascending.
        if (a.first.isNull() || b.first.isNull())
            return descending ? (b.first.isNull() && !a.first.isNull())
                              : (a.first.isNull() && !b.first.isNull());
        const auto order = CompareCellValues(a.first, b.first);
        return descending ? order == QPartialOrdering::Greater : order == QPartialOrdering::Less;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        m_visible[i] = keys[i].second;
    query->SetRecNo(before);
}

void TQueryTableModel::sort(int column, Qt::SortOrder order)
{
    // The source row under the position, or -1 when the position is past the end (an empty model).
    const int source = m_recNo < RecordCount() ? m_visible[size_t(m_recNo)] : -1;
    m_sortColumn = column;
    m_sortOrder = order;
    beginResetModel();
    if (column >= 0 && m_query->Active() && column < m_query->FieldCount()) {
        applySort();
    } else {
        // rebuild fills m_visible in ascending row order, so sorting the row numbers restores the
        // query's order.
        m_sortColumn = -1;
        std::sort(m_visible.begin(), m_visible.end());
    }
    m_recNo = 0;
    // Moves the position to wherever the same source row now lands; it stays at 0 when that row is
    // gone or was -1.
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_visible[i] == source)
            m_recNo = int(i);
    endResetModel();
    emit currentRowChanged(m_recNo);
}

// Money comes back through AsCurrency here, unlike the qint64 or double of RawRole; an unknown
// field or a row out of range gives a null variant.
QVariant TQueryTableModel::SourceValue(int sourceRow, const QString &field) const
{
    const int column = m_query->FieldIndex(field);
    if (column < 0 || sourceRow < 0 || sourceRow >= m_query->RecordCount())
        return {};
    // TField reads the query's current row: move there and back.
    auto *query = const_cast<TQuery *>(m_query.get());
    const int before = query->RecNo();
    query->SetRecNo(sourceRow);
    const TField f = query->Field(column);
    QVariant value;
    if (f.IsNull())
        value = QVariant();
    else if (f.IsMoney())
        value = f.AsCurrency();
    else if (isDateColumn(f))
        value = f.AsDateTime();
    else
        value = f.AsVariant();
    query->SetRecNo(before);
    return value;
}

QVariant TQueryTableModel::FieldValueAt(int row, const QString &field) const
{
    if (row < 0 || row >= RecordCount())
        return {};
    return SourceValue(m_visible[size_t(row)], field);
}

// A sum beyond 64 bits is clamped to the qint64 limit of its own sign, so a huge negative total
// still reads as negative.
qint64 TQueryTableModel::MoneyValueAt(int row, const QString &field) const
{
    const int column = m_query->FieldIndex(field);
    if (row < 0 || row >= RecordCount() || column < 0)
        return 0;
    auto *query = const_cast<TQuery *>(m_query.get());
    const int before = query->RecNo();
    query->SetRecNo(m_visible[size_t(row)]);
    // A sum beyond 64 bits keeps its sign at the end of the range (colours, signs).
    const TMoneySum sum = query->Field(column).AsMoneySum();
    const qint64 money = sum.FitsInt64()    ? sum.Units64()
                         : sum.IsNegative() ? std::numeric_limits<qint64>::min()
                                            : std::numeric_limits<qint64>::max();
    query->SetRecNo(before);
    return money;
}

QString TQueryTableModel::fieldName(int column) const
{
    return m_query->Active() ? m_query->Field(column).Name() : QString();
}

// The change signal goes out only when the query has columns; a closed query just stores the
// caption.
void TQueryTableModel::SetHeaderText(const QString &field, const QString &text)
{
    m_headers.insert(field.toLower(), text);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// A column counts as shown only when a caption was registered for its field name.
bool TQueryTableModel::IsShown(int column) const
{
    return m_headers.contains(fieldName(column).toLower());
}

void TQueryTableModel::SetDisplayText(const QString &field,
                                      std::function<QString(const QVariant &)> text)
{
    m_displayTexts.insert(field.toLower(), std::move(text));
}

int TQueryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

int TQueryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query->Active() ? 0 : m_query->FieldCount();
}

// Only RawRole and DisplayRole produce a value; every other role returns a null variant. A
// registered display text receives a null variant for a null field.
QVariant TQueryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= RecordCount() || index.column() >= columnCount())
        return {};
    const QString name = fieldName(index.column());
    const int sourceRow = m_visible[size_t(index.row())];
    auto *query = const_cast<TQuery *>(m_query.get());
    const int before = query->RecNo();
    query->SetRecNo(sourceRow);
    const TField f = query->Field(index.column());
    QVariant result;
    if (role == RawRole) {
        if (f.IsNull())
            result = QVariant();
        else if (f.IsMoney())
            result = rawValue(sourceRow, index.column());
        else if (isDateColumn(f))
            result = DateFromDouble(f.AsDateTime());
        else
            result = f.AsVariant();
    } else if (role == Qt::DisplayRole) {
        const auto custom = m_displayTexts.constFind(name.toLower());
        if (custom != m_displayTexts.constEnd())
            result = (*custom)(f.IsNull() ? QVariant() : f.AsVariant());
        else if (f.IsMoney())
            result = FormatAmount(f.AsMoneySum(), true);
        else if (isDateColumn(f))
            result = f.IsNull()
                         ? QString()
                         : QLocale().toString(DateFromDouble(f.AsDateTime()), QLocale::ShortFormat);
        else
            result = f.AsVariant();
    }
    query->SetRecNo(before);
    return result;
}

// A field without a caption shows its own name.
QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString name = fieldName(section);
    return m_headers.value(name.toLower(), name);
}
