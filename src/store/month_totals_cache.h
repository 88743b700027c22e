#pragma once

#include "store/sql_engine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Per month and category sums of the transactions (count, in, out, net), kept in the budget file
// (table monthtotals; a sum beyond 64 bits as penricot_sum's blob, so no month overflows) so that
// opening a file and its year-to-date and running totals never read every transaction. The stores
// keep it exact: every write of transactions takes the rows it changes out of the totals and puts
// them back as stored, in the same engine transaction.
//
// Table monthtotalsmark records what the transactions table looked like when the totals were
// last known to be right: its row count, highest row id and id counter, its newest stamp and how
// many rows carry it. A program that writes transactions without keeping the totals (an older
// version, another tool) changes at least one of them: an insert moves the counter, a delete the
// count, an update the newest stamp. Checking the mark costs one count of the rows; it runs when
// the file is opened and whenever another connection has written to the file since. Writes
// through this connection that bypass the stores are caught as they happen. A mark that does not
// match, or is missing (a file from an older version), makes the next Ensure rebuild the totals
// with one pass over the transactions and write the mark, so the rebuild happens once. When
// the rows the mark counted are all still there as counted and the difference is rows with
// higher ids (another program appended), only those rows are added to their months.
//
// A month key is the first seven characters of tdate ("2024-03"). A row whose tdate does not
// compare with the period bounds like its key ("2024-03-00", a number), or whose category or
// amounts are not whole numbers, is kept under the key "~odd": the totals cannot stand in for
// such a file and callers read the transactions directly.
class TMonthTotalsCache
{
public:
    static const QString Table;
    static const QString MarkTable;
    static const QString OddKey;
    // The catid under which rows without a category are kept.
    static constexpr qint64 NullCategory = -2147483649LL;
    // Raised when the way totals are kept changes; a mark of another version means a rebuild.
    // 2: sums beyond 64 bits are kept exactly (as blobs) instead of failing.
    static constexpr qint64 Version = 2;

    explicit TMonthTotalsCache(TSqlConnection &connection);
    ~TMonthTotalsCache();
    TMonthTotalsCache(const TMonthTotalsCache &) = delete;
    TMonthTotalsCache &operator=(const TMonthTotalsCache &) = delete;

    // Called during a rebuild with the rows read so far and the rows in all.
    std::function<void(qint64 done, qint64 total)> Progress;

    // Brings the totals up to date (rebuilding them when the mark does not match); false when
    // they cannot stand in for the transactions table (not connected, the tables are missing,
    // rows it cannot key, or they are out of date in a file open for reading only). Engine
    // errors of a rebuild are thrown.
    bool Ensure();
    // Rebuilds the totals and the mark from the transactions, in one engine transaction.
    void Rebuild();
    // Starts watching the connection's writes; called right after a budget file is opened, so
    // that no write of transactions that bypasses the stores goes unnoticed.
    void Attach();
    // Forgets the connection: called when it is closed or opened on another file.
    void Detach();

    // One month's totals of one category; the key of the map of a comparison.
    struct TGroup
    {
        QString ym;
        qint64 catid = 0;
        qint64 tcount = 0;
        TMoneySum inflow;
        TMoneySum outflow;
        TMoneySum net;
    };
    // Compares the kept totals with the rows: a sample of months (the newest, the oldest and some
    // between), or every month with `full`. The months that differ ("~odd" for unkeyable rows),
    // and in `checked` the number of months compared. Throws when the tables are missing.
    QStringList Verify(bool full, int *checked = nullptr);
    // Every kept group, by month and category (for comparisons).
    std::vector<TGroup> Groups();
    // The same groups computed from the transactions.
    std::vector<TGroup> ScanGroups();

    // Upkeep by a store, made inside the engine transaction of its write:
    //     TMonthTotalsCache::TUpkeep upkeep(cache);
    //     upkeep.Take(condition);   // the rows about to change or go leave the totals
    //     ... the write ...
    //     upkeep.Put(condition);    // the rows as now stored enter them
    //     upkeep.Done(rowsAdded - rowsDeleted);
    // When the totals are not current the write leaves them alone (the next Ensure rebuilds
    // them). An upkeep that ends without Done (an error; the transaction rolls back) makes the
    // next use check the mark again.
    class TUpkeep
    {
    public:
        explicit TUpkeep(TMonthTotalsCache &cache);
        ~TUpkeep();
        TUpkeep(const TUpkeep &) = delete;
        TUpkeep &operator=(const TUpkeep &) = delete;

        // `where` is a condition on table transactions. Returns the groups taken out (empty
        // when the totals are not kept).
        std::vector<TGroup> Take(const QString &where, const TParams &params = {});
        void Put(const QString &where, const TParams &params = {});
        // Adds (sign 1) or takes away (sign -1) groups, for rows moved without being read again.
        void Apply(const std::vector<TGroup> &groups, int sign);
        void Done(qint64 rowDelta);

    private:
        TMonthTotalsCache &m_cache;
        bool m_keeping = false;
        bool m_done = false;
    };

    // The month key of a day number ("2024-03").
    static QString MonthKey(double date);

private:
    struct TMark
    {
        qint64 rowCount = -1;
        qint64 lastId = 0;
        qint64 lastSeq = 0;
        QVariant lastStamp;
        qint64 lastStampRows = 0;
    };
    enum class State
    {
        Unknown,
        Good,
        Stale
    };

    bool tablesPresent();
    bool current();
    // The mark kept in the file; none when missing or of another version.
    std::optional<TMark> storedMark();
    // Brings the totals up to date when rows were only appended since the stored mark; false
    // (nothing changed) when that cannot be known.
    bool catchUp();
    qint64 dataVersion();
    TMark liveMark(bool withCount);
    void writeMark(const TMark &mark);
    std::vector<TGroup> groupsOf(const QString &where, const TParams &params);
    void applyOne(const TGroup &group, int sign);
    static void rowChanged(void *self, int op, const char *database, const char *table,
                           long long rowid);

    TSqlConnection &m_connection;
    void *m_handle = nullptr; // the engine connection the state below belongs to
    bool m_tables = false;
    State m_state = State::Unknown;
    qint64 m_dataVersion = -1;
    qint64 m_rowCount = -1; // rows of transactions as the mark says, while Good
    int m_upkeep = 0;       // writes of the stores under way
    // The last check found the mark in the file not matching (not a write seen on this
    // connection): rows appended since can be added without a rebuild.
    bool m_mayCatchUp = false;
};
