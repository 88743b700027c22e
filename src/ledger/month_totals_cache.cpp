/*
 * Keeps per-month, per-category sums of main.transactions in a temporary table, kept current by
 * four temporary triggers on the same connection. Ensure decides whether to rebuild from SQLite's
 * data_version and the trigger count, then reports whether any live row was keyed "~odd". keyOf,
 * catidOf and applyRow build the SQL fragments that both the bulk fill and the triggers use, so
 * both key a row the same way.
 */
#include "ledger/month_totals_cache.h"

#include "shell/date_utils.h"
#include "store/sql_engine.h"

#include <QVariant>

const QString TMonthTotalsCache::Table = QStringLiteral("ledger_month_totals");

namespace {

const QString OddKey = QStringLiteral("~odd");

// The month key of a row (X is NEW or OLD, or a table alias); "~odd" for a row whose tdate
// does not compare with "YYYY-MM-01" bounds the way its first seven characters do.
QString keyOf(const QString &x)
{
    // "2024-03-15" is text and its tail "-15" is not below "-01", so its key is "2024-03".
    // "2024-03-00" or a numeric tdate gives "~odd".
    return QStringLiteral("CASE WHEN typeof(%1.tdate)='text' AND substr(%1.tdate, 8) >= '-01' "
                          "THEN substr(%1.tdate, 1, 7) ELSE '~odd' END")
        .arg(x);
}

QString catidOf(const QString &x)
{
    // NullCategory stands in for a null catid because catid is part of the NOT NULL primary key;
    // its value lies one below the 32-bit range.
    return QStringLiteral("coalesce(%1.catid, %2)").arg(x).arg(TMonthTotalsCache::NullCategory);
}

// Adds (sign 1) or takes away (sign -1) one row of X.
QString applyRow(const QString &x, int sign)
{
    const QString s = sign > 0 ? QStringLiteral("+") : QStringLiteral("-");
    // INSERT OR IGNORE first makes sure the month-and-category row exists with zeros, then the
    // UPDATE adds or takes away. A row whose count falls to 0 stays in the table.
    return QStringLiteral("INSERT OR IGNORE INTO ledger_month_totals VALUES (%1, %2, 0, 0, 0, 0); "
                          "UPDATE ledger_month_totals SET tcount=tcount%3 1, "
                          "inflow=inflow%3 coalesce(%4.inflow, 0), "
                          "outflow=outflow%3 coalesce(%4.outflow, 0), "
                          "net=net%3 coalesce(%4.inflow-%4.outflow, 0) "
                          "WHERE ym=%1 AND catid=%2;")
        .arg(keyOf(x), catidOf(x), s, x);
}

} // namespace

TMonthTotalsCache::TMonthTotalsCache(TSqlConnection &connection)
    : m_connection(connection)
{}

QString TMonthTotalsCache::MonthKey(double date)
{
    return DateToIso(date).left(7);
}

qint64 TMonthTotalsCache::dataVersion()
{
    TSqlStatement pragma(m_connection, QStringLiteral("PRAGMA main.data_version"));
    return pragma.step() ? pragma.columnInt64(0) : -1;
}

bool TMonthTotalsCache::triggersPresent()
{
    TSqlStatement count(m_connection,
                        QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE "
                                       "type='trigger' AND name LIKE 'ledger_month_totals_%'"));
    // All four triggers must exist; fewer means some were dropped and the cache no longer follows
    // the table.
    return count.step() && count.columnInt64(0) == 4;
}

void TMonthTotalsCache::rebuild()
{
    TSqlTransaction transaction(m_connection);
    // The triggers and the table are dropped and made again in one transaction, committed only at
    // the end.
    for (const char *name : {"ins", "del", "upd_old", "upd_new"})
        m_connection.Execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.ledger_month_totals_") +
                             QLatin1String(name));
    m_connection.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.ledger_month_totals"));
    m_connection.Execute(QStringLiteral(
        "CREATE TEMP TABLE ledger_month_totals (ym TEXT NOT NULL, catid INTEGER NOT NULL, "
        "tcount INTEGER, inflow INTEGER, outflow INTEGER, net INTEGER, PRIMARY KEY (ym, catid))"));
    // The bulk fill groups by key and category and, like the triggers' WHEN clauses, skips rows
    // with a null tdate.
    m_connection.Execute(
        QStringLiteral("INSERT INTO ledger_month_totals SELECT ") + keyOf(QStringLiteral("t")) +
        QStringLiteral(", ") + catidOf(QStringLiteral("t")) +
        QStringLiteral(", count(*), sum(coalesce(t.inflow, 0)), sum(coalesce(t.outflow, 0)), "
                       "sum(coalesce(t.inflow-t.outflow, 0)) FROM main.transactions t WHERE "
                       "t.tdate IS NOT NULL GROUP BY 1, 2"));
    const QString on = QStringLiteral(" ON main.transactions ");
    m_connection.Execute(
        QStringLiteral("CREATE TEMP TRIGGER ledger_month_totals_ins AFTER INSERT") + on +
        QStringLiteral("WHEN NEW.tdate IS NOT NULL BEGIN ") + applyRow(QStringLiteral("NEW"), 1) +
        QStringLiteral(" END"));
    m_connection.Execute(
        QStringLiteral("CREATE TEMP TRIGGER ledger_month_totals_del AFTER DELETE") + on +
        QStringLiteral("WHEN OLD.tdate IS NOT NULL BEGIN ") + applyRow(QStringLiteral("OLD"), -1) +
        QStringLiteral(" END"));
    // An update is taken away for OLD and added again for NEW, so a row moved to another month or
    // category shifts its sums.
    m_connection.Execute(
        QStringLiteral("CREATE TEMP TRIGGER ledger_month_totals_upd_old AFTER UPDATE") + on +
        QStringLiteral("WHEN OLD.tdate IS NOT NULL BEGIN ") + applyRow(QStringLiteral("OLD"), -1) +
        QStringLiteral(" END"));
    m_connection.Execute(
        QStringLiteral("CREATE TEMP TRIGGER ledger_month_totals_upd_new AFTER UPDATE") + on +
        QStringLiteral("WHEN NEW.tdate IS NOT NULL BEGIN ") + applyRow(QStringLiteral("NEW"), 1) +
        QStringLiteral(" END"));
    transaction.Commit();
}

bool TMonthTotalsCache::Ensure()
{
    if (!m_connection.IsOpen())
        return false;
    const qint64 version = dataVersion();
    // On the first call the triggers are missing, so the cache is built once before it is used.
    if (version != m_dataVersion || !triggersPresent()) {
        rebuild();
        m_dataVersion = version;
    }
    TSqlStatement odd(m_connection,
                      QStringLiteral("SELECT 1 FROM ledger_month_totals WHERE ym='~odd' AND "
                                     "tcount > 0 LIMIT 1"));
    // The cache is usable only when no "~odd" row still counts transactions. One whose rows were
    // all deleted has tcount 0 and does not block.
    return !odd.step();
}
