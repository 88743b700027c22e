#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

// A table model with a current row: what the data module calls a data set's position. The
// position runs from 0 to RecordCount(); RecordCount() itself is "past the end" (Eof).
// The grids follow currentRowChanged and move the position through SetRecNo.
class TCursorModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows that pass the filter.
    virtual int RecordCount() const = 0;
    // The named field of a row; null outside the rows or for an unknown name.
    virtual QVariant FieldValueAt(int row, const QString &field) const = 0;
    QVariant FieldValue(const QString &field) const { return FieldValueAt(m_recNo, field); }
    // A money field of a row as exact ten-thousandths (0 outside the rows).
    virtual qint64 MoneyValueAt(int row, const QString &field) const;
    qint64 MoneyValue(const QString &field) const { return MoneyValueAt(m_recNo, field); }

    // The row filter switched on or off; switching runs it anew for every row.
    virtual void SetFiltered(bool on) = 0;
    virtual bool Filtered() const = 0;

    int RecNo() const { return m_recNo; }
    // Clamped to 0..RecordCount().
    void SetRecNo(int row);
    bool Eof() const { return m_recNo >= RecordCount(); }
    bool IsEmpty() const { return RecordCount() == 0; }
    void First() { SetRecNo(0); }
    void Next() { SetRecNo(m_recNo + 1); }
    void Prior() { SetRecNo(m_recNo - 1); }
    void Last() { SetRecNo(RecordCount() - 1); }
    void MovePastEnd() { SetRecNo(RecordCount()); }
    // Moves to the first row whose field equals the value; false and the position unchanged
    // when there is none.
    bool Locate(const QString &field, const QVariant &value);

signals:
    void currentRowChanged(int row);

protected:
    int m_recNo = 0;
};

// The order of two cell values as the grids sort them: texts as the user's locale orders them
// (letter case aside), everything else by value.
QPartialOrdering CompareCellValues(const QVariant &a, const QVariant &b);

// The id of the row next to the current one: the next row's, or when there is no next row or
// its id is 0, the row reached by moving back (the row before when the current row is the
// last). 0 when there are no rows. The position stays where the moves left it.
int GetNeighbor(TCursorModel &rows, const QString &idField);
