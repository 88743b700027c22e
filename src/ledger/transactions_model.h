#pragma once

#include "ledger/cursor_model.h"

#include <QString>

#include <functional>
#include <vector>

class TLedgerTexts;

// One row of the working table: a transaction of the period with its category's name.
struct TTransactionRow
{
    int tid = 0;
    double tdate = 0; // whole day
    QString name;
    QString notes;
    qint64 inflow = 0; // ten-thousandths
    qint64 outflow = 0;
    int atid = 0;
    int catid = 0;
    int typeId = 0;
    QString reference;
    QString account;
};

// The working table tmTransactions: the transactions of the period in memory, with a row
// filter and a sort on one field. Display roles are formatted for the locale; RawRole gives
// the value sorting uses (qint64 money, QDate dates).
class TTransactionsModel : public TCursorModel
{
    Q_OBJECT

public:
    enum Column
    {
        colTid,
        colTdate,
        colName,
        colNotes,
        colInflow,
        colOutflow,
        colAtid,
        colCatid,
        colTypeid,
        colReference,
        colAccount,
        ColumnCount
    };
    static constexpr int RawRole = Qt::UserRole;

    explicit TTransactionsModel(const TLedgerTexts &texts, QObject *parent = nullptr);

    // The field names in column order.
    static QString FieldName(int column);
    static int ColumnOf(const QString &field); // -1 when unknown
    static bool IsShown(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int RecordCount() const override { return int(m_visible.size()); }
    QVariant FieldValueAt(int row, const QString &field) const override;
    qint64 MoneyValueAt(int row, const QString &field) const override;

    bool Active() const { return m_active; }
    // Replaces every row (the filter and sort are applied) and goes to the first row.
    void SetRows(std::vector<TTransactionRow> rows);
    void Close();
    const TTransactionRow &Row(int row) const { return m_rows[size_t(m_visible[size_t(row)])]; }
    // The current row; nullptr past the end.
    const TTransactionRow *CurrentRow() const;
    // Re-files the current row in memory.
    void SetCurrentCategory(int catid, const QString &name);
    // Removes the current row from memory (the row was deleted in the budget file).
    void DeleteCurrentRow();

    // The row filter event; runs for every row while the filter is on.
    void SetFilterFunction(std::function<bool(const TTransactionRow &)> accepts);
    bool Filtered() const override { return m_filtered; }
    // Switching on or off (also on again) runs the filter anew; the position stays on the same
    // transaction when it is still shown.
    void SetFiltered(bool on) override;

    // Sorts on a field (an unknown or empty name keeps the loaded order until the next load).
    void Sort(const QString &field, bool descending);

    // Column texts from the ledger texts (after a change of language).
    void RetranslateHeaders();

protected:
    // Adds rows at the end as they are (no filter, no sort); the position stays.
    void AppendRows(std::vector<TTransactionRow> rows);

private:
    void rebuild(int keepTid);
    QVariant raw(const TTransactionRow &row, int column) const;

    const TLedgerTexts &m_texts;
    std::vector<TTransactionRow> m_rows;
    std::vector<int> m_visible;
    std::function<bool(const TTransactionRow &)> m_accepts;
    bool m_filtered = false;
    bool m_active = false;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
};
