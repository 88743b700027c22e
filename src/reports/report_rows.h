#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TCursorModel;
class TQuery;

// The rows a report walks, by index. Values: money as ten-thousandths in a sum's storage form
// (qint64, a 16-byte blob beyond 64 bits: MoneySumOfStorage reads both), dates as day
// numbers (double), counts and ids as integers, text as QString; null for an unknown field.
class TReportRows
{
public:
    virtual ~TReportRows() = default;
    virtual int Count() const = 0;
    virtual QVariant Value(int row, const QString &field) const = 0;
};

// The rows of a grid's model as it shows them (its filter and order). The model is read, never
// moved: the grid's current row stays where it is. It must outlive the rows.
std::unique_ptr<TReportRows> ReportRowsOfModel(const TCursorModel &model);
// A copy of an open query's rows, sorted stably by the fields (nulls first, text without regard
// to case). The query's position is kept.
std::unique_ptr<TReportRows> ReportRowsOfQuery(TQuery &query, const QStringList &sortFields);
