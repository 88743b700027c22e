/*
 * Keeps per-month, per-category counts and sums of the transactions table in monthtotals, plus a
 * one-row mark in monthtotalsmark. The mark records the row count, highest rowid, sequence value,
 * newest stamp with how many rows carry it, and the cache version. An update hook marks the totals
 * stale when transactions change outside an upkeep. current() trusts them while the file's
 * data_version holds or the mark still matches the table. Ensure then either adds rows appended
 * since the mark or rebuilds everything. TUpkeep lets a writer subtract the groups of rows before
 * a change, add them back after it, and then rewrite the mark.
 */
#include "store/month_totals_cache.h"

#include "shell/date_utils.h"

#include <QDate>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

const QString TMonthTotalsCache::Table = QStringLiteral("monthtotals");
const QString TMonthTotalsCache::MarkTable = QStringLiteral("monthtotalsmark");
const QString TMonthTotalsCache::OddKey = QStringLiteral("~odd");

namespace {

// The month key of a row of transactions; "~odd" for a row whose tdate does not compare with
// "YYYY-MM-01" bounds the way its first seven characters do, or whose category or amounts are
// not whole numbers (sums of those would not be exact).
const QString KeyOfRow = QStringLiteral(
    "CASE WHEN typeof(tdate)='text' AND substr(tdate, 8) >= '-01' AND typeof(catid) IN "
    "('integer','null') AND typeof(inflow) IN ('integer','null') AND typeof(outflow) IN "
    "('integer','null') THEN substr(tdate, 1, 7) ELSE '~odd' END");

QString groupSql(const QString &where)
{
    // Rows with no date are left out. A category that is not an integer is grouped under
    // NullCategory, and null amounts add zero. The result has one row per month key and category,
    // in the column order readGroups expects.
    return QStringLiteral("SELECT ") + KeyOfRow +
           QStringLiteral(", CASE WHEN typeof(catid)='integer' THEN catid ELSE %1 END, count(*), "
                          "penricot_sum(coalesce(inflow, 0)), penricot_sum(coalesce(outflow, 0)), "
                          "penricot_sum(coalesce(inflow-outflow, 0)) FROM transactions WHERE tdate "
                          "IS NOT "
                          "NULL AND (%2) GROUP BY 1, 2")
               .arg(TMonthTotalsCache::NullCategory)
               .arg(where);
}

using GroupKey = std::pair<QString, qint64>;

// Running totals of one month and category while a rebuild merges slices; the count is checked for
// overflow and the money sums are added with their own type.
struct Sums
{
    qint64 tcount = 0;
    TMoneySum inflow, outflow, net;
};

void addChecked(qint64 &to, qint64 value)
{
    // Throws rather than letting a count wrap past the range of qint64.
    if (__builtin_add_overflow(to, value, &to))
        throw TDatabaseError(QStringLiteral("The month totals overflow."));
}

QString nextMonth(const QString &ym)
{
    // '2024-12' gives '2025-01'; a key that is not a valid month, such as '~odd', gives an empty
    // text.
    const QDate first = QDate::fromString(ym + QStringLiteral("-01"), Qt::ISODate);
    return first.isValid() ? first.addMonths(1).toString(QStringLiteral("yyyy-MM")) : QString();
}

bool sameSums(const TMonthTotalsCache::TGroup &a, const TMonthTotalsCache::TGroup &b)
{
    return a.tcount == b.tcount && a.inflow == b.inflow && a.outflow == b.outflow && a.net == b.net;
}

} // namespace

TMonthTotalsCache::TMonthTotalsCache(TSqlConnection &connection)
    : m_connection(connection)
{}

TMonthTotalsCache::~TMonthTotalsCache()
{
    Detach();
}

QString TMonthTotalsCache::MonthKey(double date)
{
    return DateToIso(date).left(7);
}

void TMonthTotalsCache::rowChanged(void *self, int, const char *database, const char *table,
                                   long long)
{
    // Only writes to main.transactions count, and only when no TUpkeep is alive, since an upkeep
    // adjusts the totals itself.
    auto *cache = static_cast<TMonthTotalsCache *>(self);
    // A write of transactions that no store accounts for: the totals no longer follow the rows.
    if (cache->m_upkeep == 0 && qstricmp(database, "main") == 0 &&
        qstricmp(table, "transactions") == 0) {
        // What changed is not known from the mark: the totals are rebuilt in full.
        cache->m_state = State::Stale;
        // Clearing this rules out catchUp, so the next Ensure rebuilds.
        cache->m_mayCatchUp = false;
    }
}

void TMonthTotalsCache::Attach()
{
    if (!m_connection.IsOpen())
        return;
    // A new handle means a reopened file: the state, the table check and the remembered data
    // version all start over, and the hook is set on the new handle.
    if (m_connection.handle() != m_handle) {
        m_handle = m_connection.handle();
        m_state = State::Unknown;
        m_tables = false;
        m_dataVersion = -1;
        // The one row-change hook of the connection; it lives as long as the connection's
        // handle.
        sqlite3_update_hook(m_connection.handle(), &TMonthTotalsCache::rowChanged, this);
    }
    if (!m_tables) {
        TSqlStatement count(m_connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                                         "type='table' AND name IN ('monthtotals', "
                                                         "'monthtotalsmark')"));
        // The count is 2 only when both tables exist; the result is kept until the next handle
        // change or Detach.
        m_tables = count.step() && count.columnInt64(0) == 2;
    }
}

void TMonthTotalsCache::Detach()
{
    // The hook is removed only from the handle it was set on, and only while that handle is still
    // the connection's.
    if (m_handle && m_connection.IsOpen() && m_connection.handle() == m_handle)
        sqlite3_update_hook(static_cast<sqlite3 *>(m_handle), nullptr, nullptr);
    m_handle = nullptr;
    m_state = State::Unknown;
    m_tables = false;
    m_dataVersion = -1;
    m_mayCatchUp = false;
}

bool TMonthTotalsCache::tablesPresent()
{
    if (!m_connection.IsOpen())
        return false;
    Attach();
    return m_tables;
}

qint64 TMonthTotalsCache::dataVersion()
{
    TSqlStatement pragma(m_connection, QStringLiteral("PRAGMA main.data_version"));
    return pragma.step() ? pragma.columnInt64(0) : -1;
}

TMonthTotalsCache::TMark TMonthTotalsCache::liveMark(bool withCount)
{
    TMark mark;
    // The full count scans the table; an upkeep passes false and uses m_rowCount, which it keeps
    // up to date itself.
    if (withCount) {
        TSqlStatement count(m_connection, QStringLiteral("SELECT count(*) FROM transactions"));
        mark.rowCount = count.step() ? count.columnInt64(0) : 0;
    } else {
        mark.rowCount = m_rowCount;
    }
    {
        TSqlStatement last(m_connection, QStringLiteral("SELECT max(rowid) FROM transactions"));
        mark.lastId = last.step() ? last.columnInt64(0) : 0;
    }
    {
        // The outer WHERE yields no row when sqlite_sequence does not exist, so lastSeq is 0
        // without querying a missing table.
        TSqlStatement seq(m_connection,
                          QStringLiteral("SELECT (SELECT seq FROM sqlite_sequence WHERE "
                                         "name='transactions') WHERE EXISTS (SELECT 1 FROM "
                                         "sqlite_master WHERE name='sqlite_sequence')"));
        mark.lastSeq = seq.step() ? seq.columnInt64(0) : 0;
    }
    {
        TSqlStatement stamp(m_connection, QStringLiteral("SELECT max(stamp) FROM transactions"));
        if (stamp.step())
            mark.lastStamp = stamp.columnValue(0);
    }
    // When the newest stamp is read as a valid value, the rows carrying it are counted too, so
    // that an edit reusing that stamp still shows up in the mark.
    if (mark.lastStamp.isValid()) {
        TSqlStatement rows(m_connection,
                           QStringLiteral("SELECT count(*) FROM transactions WHERE stamp=?1"));
        rows.bindStorage(1, mark.lastStamp);
        mark.lastStampRows = rows.step() ? rows.columnInt64(0) : 0;
    }
    return mark;
}

void TMonthTotalsCache::writeMark(const TMark &mark)
{
    // The mark table keeps exactly one row, together with the current Version.
    m_connection.Execute(QStringLiteral("DELETE FROM monthtotalsmark"));
    TSqlStatement insert(m_connection,
                         QStringLiteral("INSERT INTO monthtotalsmark (rowcount, lastid, lastseq, "
                                        "laststamp, laststamprows, cacheversion) VALUES (?1, ?2, "
                                        "?3, ?4, ?5, ?6)"));
    insert.bindStorage(1, mark.rowCount);
    insert.bindStorage(2, mark.lastId);
    insert.bindStorage(3, mark.lastSeq);
    insert.bindStorage(4, mark.lastStamp);
    insert.bindStorage(5, mark.lastStampRows);
    insert.bindStorage(6, Version);
    insert.execute();
}

std::optional<TMonthTotalsCache::TMark> TMonthTotalsCache::storedMark()
{
    TSqlStatement stored(m_connection,
                         QStringLiteral("SELECT rowcount, lastid, lastseq, laststamp, "
                                        "laststamprows, cacheversion FROM monthtotalsmark"));
    if (!stored.step())
        return std::nullopt;
    TMark mark;
    mark.rowCount = stored.columnInt64(0);
    mark.lastId = stored.columnInt64(1);
    mark.lastSeq = stored.columnInt64(2);
    mark.lastStamp = stored.columnValue(3);
    mark.lastStampRows = stored.columnInt64(4);
    const qint64 cacheVersion = stored.columnInt64(5);
    // A second row or a different cache version makes the mark unusable, and the caller then
    // treats the totals as out of date.
    if (stored.step() || cacheVersion != Version)
        return std::nullopt;
    return mark;
}

bool TMonthTotalsCache::current()
{
    if (!tablesPresent())
        return false;
    const qint64 version = dataVersion();
    // This is the cheap path: nothing has been written to the file since the state was last set to
    // Good.
    if (m_state == State::Good && version == m_dataVersion)
        return true;
    // Stale holds until a rebuild or catch-up, even if the data version moves on.
    if (m_state == State::Stale)
        return false;
    // First use on this connection, or another connection wrote to the file: compare the mark.
    m_dataVersion = version;
    m_state = State::Stale;
    m_mayCatchUp = false;
    const std::optional<TMark> mark = storedMark();
    if (!mark)
        return false;
    const TMark live = liveMark(true);
    if (live.rowCount != mark->rowCount || live.lastId != mark->lastId ||
        live.lastSeq != mark->lastSeq || live.lastStamp != mark->lastStamp ||
        live.lastStampRows != mark->lastStampRows) {
        // Only a mismatching mark allows a catch-up; a missing or unusable mark leads to a
        // rebuild.
        m_mayCatchUp = true;
        return false;
    }
    m_rowCount = live.rowCount;
    m_state = State::Good;
    return true;
}

void TMonthTotalsCache::Rebuild()
{
    if (!tablesPresent())
        throw TDatabaseError(QStringLiteral("The budget file has no month totals table."));
    TSqlTransaction transaction(m_connection);
    // Unknown during the rebuild, so a throw leaves the next current() to compare the mark again.
    m_state = State::Unknown;
    const TMark mark = liveMark(true);
    std::map<GroupKey, Sums> groups;
    // One grouping per slice of the row ids, so that the rebuild can tell how far it is; the
    // slices are ranges of ids, found without reading any row.
    qint64 first = 0;
    {
        TSqlStatement low(m_connection, QStringLiteral("SELECT min(rowid) FROM transactions"));
        first = low.step() ? low.columnInt64(0) : 0;
    }
    const qint64 last = mark.lastId;
    constexpr qint64 Slices = 8;
    const qint64 span = last >= first ? last - first + 1 : 0;
    // With rowids 1 to 100, span is 100 and step is 13, giving eight slices starting at 1, 14, 27
    // and so on up to 92, the last of which ends at 100.
    const qint64 step = std::max<qint64>(1, span / Slices + 1);
    if (Progress)
        Progress(0, mark.rowCount);
    TSqlStatement slice(m_connection, groupSql(QStringLiteral("rowid >= ?1 AND rowid <= ?2")));
    // An empty table skips the scan, and the totals are cleared and rewritten with no groups.
    for (qint64 from = first; mark.rowCount > 0 && from <= last;) {
        const qint64 upto = last - from < step ? last : from + step - 1;
        slice.reset();
        slice.bindStorage(1, from);
        slice.bindStorage(2, upto);
        while (slice.step()) {
            // The same month and category can appear in several slices; the map merges them.
            Sums &sums = groups[{slice.columnText(0), slice.columnInt64(1)}];
            addChecked(sums.tcount, slice.columnInt64(2));
            sums.inflow += slice.columnMoneySum(3);
            sums.outflow += slice.columnMoneySum(4);
            sums.net += slice.columnMoneySum(5);
        }
        if (upto == last)
            break;
        from = upto + 1;
        // Progress is estimated from the share of the id range done: with 50 rows and rowids 1 to
        // 100, reaching from=14 reports 50*13/100 = 6.
        if (Progress && span > 0)
            Progress(qint64(double(mark.rowCount) * double(from - first) / double(span)),
                     mark.rowCount);
    }
    if (Progress)
        Progress(mark.rowCount, mark.rowCount);
    m_connection.Execute(QStringLiteral("DELETE FROM monthtotals"));
    TSqlStatement insert(m_connection,
                         QStringLiteral("INSERT INTO monthtotals (ym, catid, tcount, inflow, "
                                        "outflow, net) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    for (const auto &[key, sums] : groups) {
        insert.reset();
        insert.bindStorage(1, key.first);
        insert.bindStorage(2, key.second);
        insert.bindStorage(3, sums.tcount);
        insert.bindStorage(4, MoneySumStorage(sums.inflow));
        insert.bindStorage(5, MoneySumStorage(sums.outflow));
        insert.bindStorage(6, MoneySumStorage(sums.net));
        insert.execute();
    }
    writeMark(mark);
    transaction.Commit();
    m_rowCount = mark.rowCount;
    // The version is read after the commit, which does not change it for this connection, so the
    // next current() takes the cheap path.
    m_dataVersion = dataVersion();
    m_state = State::Good;
}

bool TMonthTotalsCache::catchUp()
{
    // A catch-up is tried once per mismatch found by current(); any refusal below leads Ensure to
    // rebuild.
    if (!m_mayCatchUp)
        return false;
    m_mayCatchUp = false;
    TSqlTransaction transaction(m_connection);
    // Read again under the write lock: another program may have moved it meanwhile.
    const std::optional<TMark> mark = storedMark();
    if (!mark)
        return false;
    const TMark &stored = *mark;
    const TMark live = liveMark(true);
    // Rows only appended since the mark: the rows up to its highest id are the ones it counted
    // (as many, none stamped after its newest stamp, as many carrying that stamp), and the
    // rows beyond it make up the whole difference. Anything else is not knowable from the mark.
    if (live.lastId <= stored.lastId || live.rowCount <= stored.rowCount)
        return false;
    // Each query binds two parameters; where only one is meaningful, the second is bound to 1 so
    // that AND ?2 holds.
    auto count = [this](const QString &sql, const QVariant &a, const QVariant &b) {
        TSqlStatement q(m_connection, sql);
        q.bindStorage(1, a);
        q.bindStorage(2, b);
        return q.step() ? q.columnInt64(0) : -1;
    };
    // With a stored row count of 100 and a stored lastId of 120, and a live count of 105, exactly
    // 5 rows must have rowid above 120.
    if (count(QStringLiteral("SELECT count(*) FROM transactions WHERE rowid > ?1 AND ?2"),
              stored.lastId, 1) != live.rowCount - stored.rowCount)
        return false;
    // Among rows up to the stored lastId, none may carry a newer stamp and as many must carry the
    // stored stamp; with no stored stamp, none may carry any stamp.
    if (stored.lastStamp.isValid()) {
        if (count(QStringLiteral("SELECT count(*) FROM transactions WHERE stamp > ?1 AND rowid <= "
                                 "?2"),
                  stored.lastStamp, stored.lastId) != 0 ||
            count(QStringLiteral("SELECT count(*) FROM transactions WHERE stamp = ?1 AND rowid <= "
                                 "?2"),
                  stored.lastStamp, stored.lastId) != stored.lastStampRows)
            return false;
    } else if (count(QStringLiteral("SELECT count(*) FROM transactions WHERE stamp IS NOT NULL "
                                    "AND rowid <= ?1 AND ?2"),
                     stored.lastId, 1) != 0) {
        return false;
    }
    if (Progress)
        Progress(0, live.rowCount);
    const std::vector<TGroup> added =
        groupsOf(QStringLiteral("rowid > :after"),
                 {TParam::Integer(QStringLiteral("after"), stored.lastId)});
    // Only the appended rows are grouped and added to the existing totals.
    for (const TGroup &g : added)
        applyOne(g, 1);
    writeMark(live);
    transaction.Commit();
    if (Progress)
        Progress(live.rowCount, live.rowCount);
    m_rowCount = live.rowCount;
    m_dataVersion = dataVersion();
    m_state = State::Good;
    return true;
}

bool TMonthTotalsCache::Ensure()
{
    if (!tablesPresent())
        return false;
    if (!current()) {
        // A file open for reading only cannot take new totals: its transactions are read.
        if (m_connection.IsReadOnly())
            return false;
        // Rows another program appended enter the totals of their months; any other change
        // rebuilds them all.
        if (!catchUp())
            Rebuild();
    }
    // Odd rows cannot be placed in a month, so any counted odd group makes the totals unusable
    // even when they are current.
    TSqlStatement odd(m_connection, QStringLiteral("SELECT 1 FROM monthtotals WHERE ym='~odd' AND "
                                                   "tcount > 0 LIMIT 1"));
    return !odd.step();
}

namespace {

// Rows of (ym, catid, tcount, inflow, outflow, net).
std::vector<TMonthTotalsCache::TGroup> readGroups(TSqlStatement &select)
{
    std::vector<TMonthTotalsCache::TGroup> groups;
    while (select.step())
        groups.push_back({select.columnText(0), select.columnInt64(1), select.columnInt64(2),
                          select.columnMoneySum(3), select.columnMoneySum(4),
                          select.columnMoneySum(5)});
    return groups;
}

// Parameters ?1 to ?6 in the order of a group's fields, the sums times sign.
void bindGroup(TSqlStatement &statement, const TMonthTotalsCache::TGroup &g, int sign)
{
    statement.bindStorage(1, g.ym);
    statement.bindStorage(2, g.catid);
    statement.bindStorage(3, sign * g.tcount);
    // A negative sign negates the sums and the count, turning an add into a subtract.
    statement.bindStorage(4, MoneySumStorage(sign > 0 ? g.inflow : -g.inflow));
    statement.bindStorage(5, MoneySumStorage(sign > 0 ? g.outflow : -g.outflow));
    statement.bindStorage(6, MoneySumStorage(sign > 0 ? g.net : -g.net));
}

} // namespace

std::vector<TMonthTotalsCache::TGroup> TMonthTotalsCache::groupsOf(const QString &where,
                                                                   const TParams &params)
{
    TSqlStatement select(m_connection, groupSql(where));
    select.bindAll(params);
    return readGroups(select);
}

void TMonthTotalsCache::applyOne(const TGroup &g, int sign)
{
    TSqlStatement update(m_connection,
                         QStringLiteral("UPDATE monthtotals SET tcount=tcount+?3, "
                                        "inflow=penricot_add(inflow, ?4), "
                                        "outflow=penricot_add(outflow, ?5), "
                                        "net=penricot_add(net, ?6) WHERE ym=?1 AND catid=?2"));
    bindGroup(update, g, sign);
    // If no row was updated, the group is new and is inserted with the signed values. When
    // subtracting, a group whose count has fallen to zero is deleted.
    if (update.execute() == 0) {
        TSqlStatement insert(m_connection,
                             QStringLiteral("INSERT INTO monthtotals (ym, catid, tcount, inflow, "
                                            "outflow, net) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
        bindGroup(insert, g, sign);
        insert.execute();
    } else if (sign < 0) {
        TSqlStatement tidy(m_connection, QStringLiteral("DELETE FROM monthtotals WHERE ym=?1 AND "
                                                        "catid=?2 AND tcount=0"));
        tidy.bindStorage(1, g.ym);
        tidy.bindStorage(2, g.catid);
        tidy.execute();
    }
}

std::vector<TMonthTotalsCache::TGroup> TMonthTotalsCache::Groups()
{
    TSqlStatement select(m_connection,
                         QStringLiteral("SELECT ym, catid, tcount, inflow, outflow, net FROM "
                                        "monthtotals WHERE tcount <> 0 ORDER BY ym, catid"));
    return readGroups(select);
}

std::vector<TMonthTotalsCache::TGroup> TMonthTotalsCache::ScanGroups()
{
    // The condition "1" groups every row; sorting gives the same order that Groups() uses.
    std::vector<TGroup> groups = groupsOf(QStringLiteral("1"), {});
    std::sort(groups.begin(), groups.end(), [](const TGroup &a, const TGroup &b) {
        return std::tie(a.ym, a.catid) < std::tie(b.ym, b.catid);
    });
    return groups;
}

QStringList TMonthTotalsCache::Verify(bool full, int *checked)
{
    if (!tablesPresent())
        throw TDatabaseError(QStringLiteral("The budget file has no month totals table."));
    std::map<QString, std::vector<TGroup>> kept;
    for (TGroup &g : Groups())
        kept[g.ym].push_back(std::move(g));
    std::map<QString, std::vector<TGroup>> scanned;
    std::set<QString> months;
    if (full) {
        for (TGroup &g : ScanGroups())
            scanned[g.ym].push_back(std::move(g));
        for (const auto &[ym, groups] : kept)
            months.insert(ym);
        for (const auto &[ym, groups] : scanned)
            months.insert(ym);
    } else {
        // The newest and the oldest month of the rows and of the totals, and months between.
        std::vector<QString> keptMonths;
        for (const auto &[ym, groups] : kept)
            if (ym != OddKey)
                keptMonths.push_back(ym);
        for (const char *edge :
             {"SELECT min(tdate) FROM transactions WHERE typeof(tdate)='text'",
              "SELECT max(tdate) FROM transactions WHERE typeof(tdate)='text'"}) {
            TSqlStatement s(m_connection, QString::fromLatin1(edge));
            if (s.step() && !s.columnIsNull(0))
                months.insert(s.columnText(0).left(7));
        }
        const size_t n = keptMonths.size();
        if (n > 0) {
            // Takes the newest three months of the totals and the oldest one. It also takes eight
            // spread between them: for 20 months, indexes i*19/9 give 2, 4, 6, 8, 10, 12, 14 and
            // 16. The set drops duplicates.
            for (size_t i = 0; i < 3 && i < n; ++i)
                months.insert(keptMonths[n - 1 - i]);
            months.insert(keptMonths.front());
            constexpr size_t Between = 8;
            for (size_t i = 1; i <= Between; ++i)
                months.insert(keptMonths[i * (n - 1) / (Between + 1)]);
        }
        for (const QString &ym : months) {
            const QString next = nextMonth(ym);
            // A month key that is not a valid month cannot bound a date range, so it is not
            // scanned.
            if (next.isEmpty())
                continue;
            TSqlStatement select(m_connection,
                                 groupSql(QStringLiteral("tdate >= ?1 AND tdate < ?2")));
            select.bindStorage(1, ym + QStringLiteral("-01"));
            select.bindStorage(2, next + QStringLiteral("-01"));
            while (select.step()) {
                if (select.columnText(0) != ym)
                    continue; // unkeyable rows of the range are compared by the full check
                TGroup g;
                g.ym = ym;
                g.catid = select.columnInt64(1);
                g.tcount = select.columnInt64(2);
                g.inflow = select.columnMoneySum(3);
                g.outflow = select.columnMoneySum(4);
                g.net = select.columnMoneySum(5);
                scanned[ym].push_back(std::move(g));
            }
        }
    }
    QStringList differing;
    for (const QString &ym : months) {
        std::vector<TGroup> a = kept[ym];
        std::vector<TGroup> b = scanned[ym];
        const auto byCategory = [](const TGroup &x, const TGroup &y) { return x.catid < y.catid; };
        std::sort(a.begin(), a.end(), byCategory);
        std::sort(b.begin(), b.end(), byCategory);
        bool same = a.size() == b.size();
        for (size_t i = 0; same && i < a.size(); ++i)
            same = a[i].catid == b[i].catid &&
                   (ym == OddKey ? a[i].tcount == b[i].tcount : sameSums(a[i], b[i]));
        if (!same)
            differing << ym;
    }
    // Reports how many months were compared in either mode.
    if (checked)
        *checked = int(months.size());
    return differing;
}

// ------------------------------------------------------------------------------- TUpkeep

TMonthTotalsCache::TUpkeep::TUpkeep(TMonthTotalsCache &cache)
    : m_cache(cache)
{
    // Whether the totals are followed is decided once, at the start; if they were not current, the
    // upkeep does nothing and a later Ensure handles them.
    m_keeping = m_cache.current();
    // While the count is above zero, rowChanged ignores writes, since this upkeep accounts for
    // them.
    ++m_cache.m_upkeep;
}

TMonthTotalsCache::TUpkeep::~TUpkeep()
{
    --m_cache.m_upkeep;
    // Without Done, the totals may hold a half-applied change, so a Good state drops to Unknown
    // and the next current() compares the mark.
    if (!m_done && m_cache.m_state == State::Good)
        m_cache.m_state = State::Unknown;
}

std::vector<TMonthTotalsCache::TGroup> TMonthTotalsCache::TUpkeep::Take(const QString &where,
                                                                        const TParams &params)
{
    if (!m_keeping)
        return {};
    // Call this before rows change: their groups are subtracted and returned, and a caller can
    // later add them back with Apply.
    std::vector<TGroup> groups = m_cache.groupsOf(where, params);
    Apply(groups, -1);
    return groups;
}

void TMonthTotalsCache::TUpkeep::Put(const QString &where, const TParams &params)
{
    // Call this after the change, with a condition matching the rows as they now are.
    if (m_keeping)
        Apply(m_cache.groupsOf(where, params), 1);
}

void TMonthTotalsCache::TUpkeep::Apply(const std::vector<TGroup> &groups, int sign)
{
    if (!m_keeping)
        return;
    for (const TGroup &g : groups)
        m_cache.applyOne(g, sign);
}

void TMonthTotalsCache::TUpkeep::Done(qint64 rowDelta)
{
    m_done = true;
    if (!m_keeping)
        return;
    // The caller's count of added minus removed rows keeps m_rowCount exact without a full count,
    // and the mark is written from it.
    m_cache.m_rowCount += rowDelta;
    m_cache.writeMark(m_cache.liveMark(false));
}
