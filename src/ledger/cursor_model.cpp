/*
 * Implements the position moves of TCursorModel, the order the grids sort cells by, and the
 * neighbour lookup. Locate and GetNeighbor move only through SetRecNo, so the clamp and the
 * currentRowChanged signal apply to them too.
 */
#include "ledger/cursor_model.h"

#include <algorithm>

void TCursorModel::SetRecNo(int row)
{
    // The upper bound is RecordCount() itself, so the past-the-end position can be reached: with 3
    // rows, SetRecNo(7) gives 3 and SetRecNo(-1) gives 0. When the clamped row equals the current
    // one, no signal is sent.
    const int clamped = std::clamp(row, 0, RecordCount());
    if (clamped == m_recNo)
        return;
    m_recNo = clamped;
    emit currentRowChanged(m_recNo);
}

bool TCursorModel::Locate(const QString &field, const QVariant &value)
{
    const int count = RecordCount();
    for (int row = 0; row < count; ++row) {
        if (FieldValueAt(row, field) == value) {
            SetRecNo(row);
            return true;
        }
    }
    return false;
}

QPartialOrdering CompareCellValues(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        // Case-folded first, so "apple" and "Apple" sort next to each other. The exact compare
        // then breaks the tie, so texts that differ only in case still get a fixed order rather
        // than Equivalent.
        int order =
            QString::localeAwareCompare(a.toString().toCaseFolded(), b.toString().toCaseFolded());
        if (order == 0)
            order = QString::compare(a.toString(), b.toString());
        return order < 0   ? QPartialOrdering::Less
               : order > 0 ? QPartialOrdering::Greater
                           : QPartialOrdering::Equivalent;
    }
    return QVariant::compare(a, b);
}

int GetNeighbor(TCursorModel &rows, const QString &idField)
{
    const int count = rows.RecordCount();
    if (count == 0)
        return 0;
    // A position past the end counts as the last row.
    const int current = std::min(rows.RecNo(), count - 1);
    if (current + 1 < count) {
        rows.SetRecNo(current + 1);
        const int next = rows.FieldValue(idField).toInt();
        if (next != 0)
            return next;
        rows.SetRecNo(current);
        return rows.FieldValue(idField).toInt();
    }
    rows.SetRecNo(std::max(current - 1, 0));
    return rows.FieldValue(idField).toInt();
}
