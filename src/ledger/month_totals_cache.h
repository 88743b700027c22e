#pragma once

#include <QString>

class TSqlConnection;

// Per month and category sums of the transactions (count, in, out, net), kept in a temporary
// table of the connection (never in the budget file) so that year-to-date and running totals
// do not read every transaction on each refresh. Built with one pass over the table, then kept
// exact by temporary triggers on every insert, update and delete of this connection; rebuilt
// when another connection changed the file or the triggers are gone (the table was rebuilt).
//
// A month key is the first seven characters of tdate. Rows whose tdate does not compare with
// the period bounds like its key ("2024-03-00", a number) make the cache unusable: callers then
// read the transactions directly.
class TMonthTotalsCache
{
public:
    // The cached table and its columns: ym, catid (NullCategory for a null catid), tcount,
    // inflow, outflow, net (ten-thousandths; null amounts count as 0).
    static const QString Table;
    static constexpr qint64 NullCategory = -2147483649LL;

    explicit TMonthTotalsCache(TSqlConnection &connection);

    // Brings the cache up to date; false when it cannot stand in for the transactions table
    // (not connected, or rows it cannot key). Engine errors are thrown.
    bool Ensure();
    // The month key of a day number ("2024-03").
    static QString MonthKey(double date);

private:
    void rebuild();
    bool triggersPresent();
    qint64 dataVersion();

    TSqlConnection &m_connection;
    qint64 m_dataVersion = -1;
};
