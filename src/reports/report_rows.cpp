/*
 * Adapts report data sources to TReportRows. ReportRowsOfModel wraps a transactions model (fields
 * mapped to its columns) or a query table model (fields found by name, dates turned into doubles).
 * Both keep only a reference, so the model must outlive the rows, and the report reads its current
 * contents. ReportRowsOfQuery copies every record of a query into a snapshot keyed by lowercased
 * field names, restores the query's position and stable-sorts the copies by the given fields.
 */
#include "reports/report_rows.h"

#include "ledger/query_model.h"
#include "ledger/transactions_model.h"
#include "shell/date_utils.h"
#include "store/query.h"
#include "store/sql_engine.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// Only dates change, to DateToDouble's double; other values pass unchanged.
QVariant normalized(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return DateToDouble(v.toDate());
    return v;
}

class TransactionRows final : public TReportRows
{
public:
    explicit TransactionRows(const TTransactionsModel &model)
        : m_model(model)
    {}
    int Count() const override { return m_model.RecordCount(); }
    QVariant Value(int row, const QString &field) const override
    {
        const TTransactionRow &r = m_model.Row(row);
        // A field name that maps to no listed column gives an invalid QVariant.
        switch (TTransactionsModel::ColumnOf(field)) {
        case TTransactionsModel::colTid:
            return r.tid;
        case TTransactionsModel::colTdate:
            return r.tdate;
        case TTransactionsModel::colName:
            return r.name;
        case TTransactionsModel::colNotes:
            return r.notes;
        case TTransactionsModel::colInflow:
            return r.inflow;
        case TTransactionsModel::colOutflow:
            return r.outflow;
        case TTransactionsModel::colAtid:
            return r.atid;
        case TTransactionsModel::colCatid:
            return r.catid;
        case TTransactionsModel::colTypeid:
            return r.typeId;
        case TTransactionsModel::colReference:
            return r.reference;
        case TTransactionsModel::colAccount:
            return r.account;
        default:
            return QVariant();
        }
    }

private:
    const TTransactionsModel &m_model;
};

// Any other model: columns found by their header's field name through the raw role.
class QueryModelRows final : public TReportRows
{
public:
    explicit QueryModelRows(const TQueryTableModel &model)
        : m_model(model)
    {}
    int Count() const override { return m_model.RecordCount(); }
    QVariant Value(int row, const QString &field) const override
    {
        // An unknown field name gives an invalid QVariant, as in the transactions adapter.
        const int column = m_model.Query().FieldIndex(field);
        if (column < 0)
            return QVariant();
        // The raw role is read, not the display text.
        return normalized(m_model.data(m_model.index(row, column), TQueryTableModel::RawRole));
    }

private:
    const TQueryTableModel &m_model;
};

class SnapshotRows final : public TReportRows
{
public:
    int Count() const override { return int(rows.size()); }
    QVariant Value(int row, const QString &field) const override
    {
        // Column keys are stored lowercased, so field lookup ignores case.
        const auto it = columns.constFind(field.toLower());
        return it == columns.constEnd() ? QVariant() : rows[size_t(row)][size_t(it.value())];
    }

    QHash<QString, int> columns;
    std::vector<std::vector<QVariant>> rows;
};

int compareValues(const QVariant &a, const QVariant &b)
{
    // A null sorts before any value, and two nulls are equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // If either side is a string, both are compared as text ignoring case: "apple" before
    // "Banana".
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    // Otherwise values compare as numbers: 10 sorts after 9, though "10" sorts before "9" as text.
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

std::unique_ptr<TReportRows> ReportRowsOfModel(const TCursorModel &model)
{
    if (const auto *transactions = qobject_cast<const TTransactionsModel *>(&model))
        return std::make_unique<TransactionRows>(*transactions);
    if (const auto *query = qobject_cast<const TQueryTableModel *>(&model))
        return std::make_unique<QueryModelRows>(*query);
    return nullptr;
}

std::unique_ptr<TReportRows> ReportRowsOfQuery(TQuery &query, const QStringList &sortFields)
{
    auto snapshot = std::make_unique<SnapshotRows>();
    // The loop moves the query through every record, so its position is saved here and restored
    // after the copy.
    const int keep = query.RecNo();
    const int fields = query.FieldCount();
    for (int c = 0; c < fields; ++c)
        snapshot->columns.insert(query.Field(c).Name().toLower(), c);
    for (query.First(); !query.Eof(); query.Next()) {
        std::vector<QVariant> row(static_cast<size_t>(fields));
        for (int c = 0; c < fields; ++c) {
            const TField f = query.Field(c);
            // A null field stays an invalid QVariant, which compareValues treats as null.
            if (f.IsNull())
                continue;
            // Money fields are stored through MoneySumStorage of their exact sum rather than as a
            // plain variant.
            row[size_t(c)] = f.IsMoney() ? MoneySumStorage(f.AsMoneySum()) : f.AsVariant();
        }
        snapshot->rows.push_back(std::move(row));
    }
    query.SetRecNo(keep);
    std::vector<int> keys;
    for (const QString &field : sortFields)
        keys.push_back(snapshot->columns.value(field.toLower(), -1));
    // Stable sorting keeps the query's order among rows that are equal on every key.
    std::stable_sort(snapshot->rows.begin(), snapshot->rows.end(),
                     [&keys](const std::vector<QVariant> &a, const std::vector<QVariant> &b) {
                         for (const int k : keys) {
                             if (k < 0)
                                 continue;
                             const int c = compareValues(a[size_t(k)], b[size_t(k)]);
                             if (c != 0)
                                 return c < 0;
                         }
                         // When all keys are equal the answer is false, as a strict weak order
                         // requires.
                         return false;
                     });
    return snapshot;
}
