#pragma once

#include "ledger/cursor_model.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TQuery;

// A query on the budget file shown as a table model: its columns in order, an optional row
// filter and a position. Money columns display as amounts with zero blank, date columns in the
// locale's short format; RawRole gives the stored value (qint64 money, a sum
// beyond 64 bits as its nearest double; QDate dates).
class TQueryTableModel : public TCursorModel
{
    Q_OBJECT

public:
    static constexpr int RawRole = Qt::UserRole;
    using RowFilter = std::function<bool(const TQueryTableModel &model, int sourceRow)>;

    explicit TQueryTableModel(std::unique_ptr<TQuery> query, QObject *parent = nullptr);
    ~TQueryTableModel() override;

    TQuery &Query() { return *m_query; }
    const TQuery &Query() const { return *m_query; }

    bool Active() const;
    // Open, Requery and Close run the query and reset the model; the position goes to the first
    // row. Errors of the engine are thrown (the model is then empty).
    void Open();
    void Requery();
    void Close();

    // A value of a row of the query itself (before filtering).
    QVariant SourceValue(int sourceRow, const QString &field) const;

    void SetRowFilter(RowFilter filter) { m_filter = std::move(filter); }
    bool Filtered() const override { return m_filtered; }
    void SetFiltered(bool on) override;

    // Column captions by field name; fields without one are hidden by the grids.
    void SetHeaderText(const QString &field, const QString &text);
    bool IsShown(int column) const;
    // A display text for a field's values in place of the stored value.
    void SetDisplayText(const QString &field, std::function<QString(const QVariant &)> text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Sorts the shown rows on a column's raw value (kept across re-runs of the query); the
    // position stays on the same source row. A column outside the query ends the sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return m_sortColumn; }

    int RecordCount() const override { return int(m_visible.size()); }
    // Money as an amount (double), dates as day numbers.
    QVariant FieldValueAt(int row, const QString &field) const override;
    qint64 MoneyValueAt(int row, const QString &field) const override;

private:
    void rebuild();
    void applySort();
    QVariant rawValue(int sourceRow, int column) const;
    QString fieldName(int column) const;

    std::unique_ptr<TQuery> m_query;
    std::vector<int> m_visible;
    RowFilter m_filter;
    bool m_filtered = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QHash<QString, QString> m_headers; // lower-case field name -> caption
    QHash<QString, std::function<QString(const QVariant &)>> m_displayTexts;
};
