// The session extension is compiled into Debian's engine library; its declarations are only
// visible with these defined.
#define SQLITE_ENABLE_SESSION 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1

#include "store/change_history.h"

#include "store/month_totals_cache.h"

#include <QDateTime>
#include <QHash>

#include <sqlite3.h>

#include <cstring>

namespace ChangeHistory {

namespace {

// Parts of a recorded change stay well under the engine's value limit.
constexpr int PartBytes = TSqlConnection::MaxValueBytes / 2;

QHash<sqlite3 *, TRecorder *> &running()
{
    static QHash<sqlite3 *, TRecorder *> recorders;
    return recorders;
}

// Matches by case-insensitive prefix. Rows of the history tables, the month-totals cache and the
// engine's own tables stay out of recorded changesets, so an undo never rewrites the history or
// the derived totals. For example, "SQLITE_SEQUENCE" is skipped and "transactions" is recorded.
bool isRecordedTable(const char *table)
{
    const auto starts = [table](const char *prefix) {
        return sqlite3_strnicmp(table, prefix, int(std::strlen(prefix))) == 0;
    };
    return !starts("penricot_history") && !starts("monthtotals") && !starts("sqlite_");
}

// Session table filter: a nonzero result puts the table into the session, so this decides table by
// table what is recorded.
int tableFilter(void *, const char *table)
{
    return isRecordedTable(table) ? 1 : 0;
}

const QString EntryColumns =
    QStringLiteral("SELECT hid, htime, description, changecount, kind, undone FROM ");

// Reads columns in the order of EntryColumns. Kind 1 reads as a file-level entry and any other
// value as an ordinary change.
TEntry readEntry(TSqlStatement &s)
{
    TEntry e;
    e.Id = s.columnInt64(0);
    e.Time = s.columnText(1);
    e.Description = s.columnText(2);
    e.Count = s.columnInt64(3);
    e.Kind = s.columnInt64(4) == 1 ? TKind::FileLevel : TKind::Change;
    e.Undone = s.columnInt64(5) != 0;
    return e;
}

// `where` follows WHERE and may carry ORDER BY and LIMIT. The id is bound only when that text
// names :hid, so NextUndo and NextRedo pass none. Returns nothing when the history tables are
// absent or no row matches.
std::optional<TEntry> oneEntry(TSqlConnection &connection, const QString &where, qint64 id = 0)
{
    if (!Present(connection))
        return std::nullopt;
    TSqlStatement s(connection, EntryColumns + Table + QStringLiteral(" WHERE ") + where);
    if (s.parameterNames().contains(QStringLiteral("hid")))
        s.bind(TParam::Integer(QStringLiteral("hid"), id));
    if (!s.step())
        return std::nullopt;
    return readEntry(s);
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Every new entry starts as not undone, with its description cut to 200 characters. `changes`
// stays null for file-level entries and for changesets stored in parts. Returns the new hid.
qint64 insertEntry(TSqlConnection &connection, const QString &description, qint64 count, TKind kind,
                   const QVariant &changes = QVariant())
{
    TSqlStatement insert(connection,
                         QStringLiteral("INSERT INTO ") + Table +
                             QStringLiteral(" (htime, description, changecount, kind, undone, "
                                            "changes) VALUES (?1, ?2, ?3, ?4, 0, ?5)"));
    insert.bindStorage(1, nowText());
    insert.bindStorage(2, description.left(200));
    insert.bindStorage(3, count);
    insert.bindStorage(4, qint64(kind));
    insert.bindStorage(5, changes);
    insert.execute();
    return connection.LastInsertId();
}

// Keeps the newest `keep` entries.
void prune(TSqlConnection &connection, int keep)
{
    // The subquery finds the hid at position `keep`, counting from the newest, and deletes it and
    // everything older. With hids 1 to 5 and keep 3, OFFSET 3 picks hid 2, so 1 and 2 go and 3 to
    // 5 stay. With keep or fewer rows the subquery is null and nothing is deleted.
    connection.Execute(QStringLiteral("DELETE FROM ") + Table +
                           QStringLiteral(" WHERE hid <= (SELECT hid FROM ") + Table +
                           QStringLiteral(" ORDER BY hid DESC LIMIT 1 OFFSET :keep)"),
                       {TParam::Integer(QStringLiteral("keep"), std::max(1, keep))});
    // Drops the parts of pruned entries, meaning any hid below the oldest remaining one. An empty
    // history makes min() null, so no parts are deleted.
    connection.Execute(QStringLiteral("DELETE FROM ") + ChangesTable +
                       QStringLiteral(" WHERE hid < (SELECT min(hid) FROM ") + Table +
                       QStringLiteral(")"));
}

// Changes freed by the engine when they go out of scope.
struct TBuffer
{
    // Owns memory handed out by the session API and frees it with sqlite3_free. Copying is deleted
    // so the memory is freed exactly once.
    int size = 0;
    void *data = nullptr;
    TBuffer() = default;
    TBuffer(const TBuffer &) = delete;
    TBuffer &operator=(const TBuffer &) = delete;
    ~TBuffer() { sqlite3_free(data); }
};

// What a changeset writes: its rows, and the transactions it touches (their ids and the rows
// it adds less those it removes).
struct TSummary
{
    qint64 rows = 0;
    QList<qint64> transactionIds;
    qint64 transactionDelta = 0;
};

// Counts every change in the changeset. For rows of "transactions" it also takes the first
// primary-key column: the new value for inserts, the old value otherwise. The delta is +1 per
// insert, -1 per delete and 0 per update; a changeset inserting two transactions and deleting one
// gives three ids and a delta of +1. Failures to read the changeset are thrown through the
// connection.
TSummary summarise(TSqlConnection &connection, int size, void *data)
{
    TSummary summary;
    sqlite3_changeset_iter *it = nullptr;
    int rc = sqlite3changeset_start(&it, size, data);
    if (rc != SQLITE_OK)
        connection.throwError(rc, QStringLiteral("reading a recorded change"));
    while (sqlite3changeset_next(it) == SQLITE_ROW) {
        const char *table = nullptr;
        int columns = 0;
        int op = 0;
        int indirect = 0;
        sqlite3changeset_op(it, &table, &columns, &op, &indirect);
        ++summary.rows;
        if (sqlite3_stricmp(table, "transactions") != 0)
            continue;
        unsigned char *pk = nullptr;
        int pkColumns = 0;
        sqlite3changeset_pk(it, &pk, &pkColumns);
        // pk[i] is nonzero for primary-key columns; this finds the first of them.
        int key = 0;
        while (key < pkColumns && !pk[key])
            ++key;
        sqlite3_value *value = nullptr;
        if (op == SQLITE_INSERT)
            sqlite3changeset_new(it, key, &value);
        else
            sqlite3changeset_old(it, key, &value);
        if (value)
            summary.transactionIds.append(sqlite3_value_int64(value));
        summary.transactionDelta += op == SQLITE_INSERT ? 1 : op == SQLITE_DELETE ? -1 : 0;
    }
    rc = sqlite3changeset_finalize(it);
    if (rc != SQLITE_OK)
        connection.throwError(rc, QStringLiteral("reading a recorded change"));
    return summary;
}

// Small changesets sit inline in the entry's changes column; larger ones are joined from
// ChangesTable in part order. An unknown entry or one with no parts gives an empty array, which
// Apply treats as nothing to replay.
QByteArray storedChanges(TSqlConnection &connection, qint64 id)
{
    {
        // Scoped so this statement is finished before the parts query runs.
        TSqlStatement inline_(connection, QStringLiteral("SELECT changes FROM ") + Table +
                                              QStringLiteral(" WHERE hid=:hid"));
        inline_.bind(TParam::Integer(QStringLiteral("hid"), id));
        if (inline_.step() && !inline_.columnIsNull(0))
            return inline_.columnValue(0).toByteArray();
    }
    QByteArray changes;
    TSqlStatement parts(connection, QStringLiteral("SELECT data FROM ") + ChangesTable +
                                        QStringLiteral(" WHERE hid=:hid ORDER BY part"));
    parts.bind(TParam::Integer(QStringLiteral("hid"), id));
    while (parts.step())
        changes += parts.columnValue(0).toByteArray();
    return changes;
}

// Names the kind of row for the conflict message; any other table is named by its own name.
QString thingOf(const QString &table)
{
    if (table == QLatin1String("transactions"))
        return QStringLiteral("transaction");
    if (table == QLatin1String("categories"))
        return QStringLiteral("category");
    if (table == QLatin1String("schedule"))
        return QStringLiteral("recurring transaction");
    if (table == QLatin1String("catimle"))
        return QStringLiteral("import rule");
    return QStringLiteral("row of %1").arg(table);
}

struct TConflict
{
    int kind = 0;
    QString table;
};

// Records the conflict kind and the lowercased table of the first conflicting change, then aborts
// the whole apply, so no partly applied undo or redo is kept.
int abortOnConflict(void *context, int kind, sqlite3_changeset_iter *it)
{
    auto *conflict = static_cast<TConflict *>(context);
    const char *table = nullptr;
    int columns = 0;
    int op = 0;
    int indirect = 0;
    if (sqlite3changeset_op(it, &table, &columns, &op, &indirect) == SQLITE_OK && table)
        conflict->table = QString::fromUtf8(table).toLower();
    conflict->kind = kind;
    return SQLITE_CHANGESET_ABORT;
}

// Fills a temporary table, emptied first, with the touched transaction ids so the month-totals
// upkeep can select them by tid. Repeated ids are dropped by INSERT OR IGNORE on the primary key.
void rememberTransactions(TSqlConnection &connection, const QList<qint64> &ids)
{
    connection.Execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS penricot_step_ids (id INTEGER PRIMARY KEY)"));
    connection.Execute(QStringLiteral("DELETE FROM temp.penricot_step_ids"));
    TSqlStatement insert(
        connection, QStringLiteral("INSERT OR IGNORE INTO temp.penricot_step_ids VALUES (?1)"));
    for (const qint64 id : ids) {
        insert.bindStorage(1, id);
        insert.execute();
        insert.reset();
    }
}

} // namespace

// Checks through the catalogue that both history tables in "main" have a hid column. When they do
// not, the file keeps no history and the functions here return nothing or do nothing.
bool Present(TSqlConnection &connection)
{
    // Asked by every command: the catalogue is read without a statement.
    const auto has = [&connection](const QString &table) {
        return sqlite3_table_column_metadata(connection.handle(), "main",
                                             table.toUtf8().constData(), "hid", nullptr, nullptr,
                                             nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    return has(Table) && has(ChangesTable);
}

std::vector<TEntry> Entries(TSqlConnection &connection, int limit)
{
    std::vector<TEntry> entries;
    if (!Present(connection))
        return entries;
    TSqlStatement s(connection,
                    EntryColumns + Table + QStringLiteral(" ORDER BY hid DESC LIMIT :limit"));
    // A limit of zero or less becomes -1, which the engine treats as no limit.
    s.bind(TParam::Integer(QStringLiteral("limit"), limit > 0 ? limit : -1));
    while (s.step())
        entries.push_back(readEntry(s));
    return entries;
}

std::optional<TEntry> NextUndo(TSqlConnection &connection)
{
    // The newest change not yet undone. File-level entries (kind 1) are never offered for undo or
    // redo.
    return oneEntry(connection, QStringLiteral("undone=0 AND kind=0 ORDER BY hid DESC LIMIT 1"));
}

std::optional<TEntry> NextRedo(TSqlConnection &connection)
{
    // The oldest undone entry is the one undone last. For example, if entries 5, 4 and 3 were
    // undone in that order, redo picks 3.
    return oneEntry(connection, QStringLiteral("undone=1 AND kind=0 ORDER BY hid LIMIT 1"));
}

std::optional<TEntry> EntryById(TSqlConnection &connection, qint64 id)
{
    return oneEntry(connection, QStringLiteral("hid=:hid"), id);
}

// For an undo the stored changeset is inverted first, which turns inserts into deletes and swaps
// old and new values. Month totals of the touched transactions are taken out before the apply and
// put back after it. The undone flag is set even when there were no changes to replay.
void Apply(TSqlConnection &connection, TMonthTotalsCache &totals, const TEntry &entry, bool undo)
{
    const QByteArray stored = storedChanges(connection, entry.Id);
    TBuffer inverted;
    int size = int(stored.size());
    void *data = const_cast<char *>(stored.constData());
    if (undo && size > 0) {
        // `inverted` owns the engine's buffer, which is freed when Apply returns.
        const int rc = sqlite3changeset_invert(size, data, &inverted.size, &inverted.data);
        if (rc != SQLITE_OK)
            connection.throwError(rc, QStringLiteral("reversing a recorded change"));
        size = inverted.size;
        data = inverted.data;
    }
    if (size > 0) {
        const TSummary summary = summarise(connection, size, data);
        rememberTransactions(connection, summary.transactionIds);
        const QString touched = QStringLiteral("tid IN (SELECT id FROM temp.penricot_step_ids)");
        TMonthTotalsCache::TUpkeep upkeep(totals);
        // Take must run before the apply so it sees the touched transactions as they are now; Put
        // then sees them as changed, and Done gets the net number of transactions added.
        upkeep.Take(touched);
        TConflict conflict;
        const int rc = sqlite3changeset_apply(connection.handle(), size, data, nullptr,
                                              &abortOnConflict, &conflict);
        // Triggered when the handler saw a conflict or the engine aborted. The message names the
        // kind of row from the handler's table, for example "transaction".
        if (conflict.kind != 0 || rc == SQLITE_ABORT)
            throw TDatabaseError(
                QStringLiteral("\"%1\" cannot be %2: a %3 it would %4 was changed since "
                               "(here or by another program). Nothing was changed.")
                    .arg(entry.Description,
                         undo ? QStringLiteral("undone") : QStringLiteral("redone"),
                         thingOf(conflict.table),
                         undo ? QStringLiteral("restore") : QStringLiteral("change again")));
        if (rc != SQLITE_OK)
            connection.throwError(rc, undo ? QStringLiteral("undoing a change")
                                           : QStringLiteral("redoing a change"));
        upkeep.Put(touched);
        upkeep.Done(summary.transactionDelta);
    }
    // Updated last, so an exception above leaves the entry's flag as it was.
    connection.Execute(QStringLiteral("UPDATE ") + Table +
                           QStringLiteral(" SET undone=:undone WHERE hid=:hid"),
                       {TParam::Integer(QStringLiteral("undone"), undo ? 1 : 0),
                        TParam::Integer(QStringLiteral("hid"), entry.Id)});
}

// File-level entries carry no changes and a count of 0, so Apply finds nothing to replay for them.
// Inserting and pruning share one transaction.
void RecordFileLevel(TSqlConnection &connection, const QString &description, int keep)
{
    if (!Present(connection))
        return;
    TSqlTransaction transaction(connection);
    insertEntry(connection, description, 0, TKind::FileLevel);
    prune(connection, keep);
    transaction.Commit();
}

// Owns the session and the registry entry. db is only set once the session is attached, so a
// constructor that throws earlier removes no other recorder's registration.
struct TRecorder::TState
{
    sqlite3 *db = nullptr;
    sqlite3_session *session = nullptr;
    ~TState()
    {
        if (session)
            sqlite3session_delete(session);
        if (db)
            running().remove(db);
    }
};

TRecorder::TRecorder(TSqlConnection &connection)
    : m_connection(connection)
{
    // Nothing is recorded for closed or read-only connections, files without history, or a handle
    // that already has a recorder; a nested recorder leaves the outer one recording everything.
    // m_state then stays empty, and Finish does nothing.
    if (!connection.IsOpen() || connection.IsReadOnly() ||
        running().contains(connection.handle()) || !Present(connection))
        return;
    auto state = std::make_unique<TState>();
    const int rc = sqlite3session_create(connection.handle(), "main", &state->session);
    if (rc != SQLITE_OK)
        connection.throwError(rc, QStringLiteral("recording a change"));
    // The filter must be in place before attaching with a null table, which attaches every table
    // and lets the filter decide.
    sqlite3session_table_filter(state->session, &tableFilter, nullptr);
    const int attached = sqlite3session_attach(state->session, nullptr);
    if (attached != SQLITE_OK)
        connection.throwError(attached, QStringLiteral("recording a change"));
    state->db = connection.handle();
    running().insert(state->db, this);
    m_state = std::move(state);
}

TRecorder::~TRecorder() = default;

// Returns the recorder registered for this handle, or null when the connection is closed or none
// is running.
TRecorder *TRecorder::Current(TSqlConnection &connection)
{
    return connection.IsOpen() ? running().value(connection.handle(), nullptr) : nullptr;
}

void TRecorder::Finish(const QString &description, int keep)
{
    // Nothing is written when recording never started, m_skip is set, or no recorded table
    // changed.
    if (!m_state || m_skip || sqlite3session_isempty(m_state->session))
        return;
    TBuffer changes;
    const int rc = sqlite3session_changeset(m_state->session, &changes.size, &changes.data);
    if (rc != SQLITE_OK)
        m_connection.throwError(rc, QStringLiteral("recording a change"));
    // The session is done: the history's own rows are no part of it anyway.
    sqlite3session_enable(m_state->session, 0);
    if (changes.size <= 0)
        return;
    const TSummary summary = summarise(m_connection, changes.size, changes.data);
    // A new change ends what can be redone.
    if (m_connection.Execute(QStringLiteral("DELETE FROM ") + Table +
                             QStringLiteral(" WHERE undone=1")) > 0)
        m_connection.Execute(QStringLiteral("DELETE FROM ") + ChangesTable +
                             QStringLiteral(" WHERE hid NOT IN (SELECT hid FROM ") + Table +
                             QStringLiteral(")"));
    const auto *bytes = static_cast<const char *>(changes.data);
    // Changesets up to PartBytes are stored inline; larger ones are split into parts. With a part
    // size of 1000, a 2500-byte changeset would become parts 0, 1 and 2 of 1000, 1000 and 500
    // bytes.
    const bool fits = changes.size <= PartBytes;
    // A description held in m_description takes precedence over the one passed in.
    const qint64 id = insertEntry(
        m_connection, m_description.isEmpty() ? description : m_description, summary.rows,
        TKind::Change, fits ? QVariant(QByteArray(bytes, changes.size)) : QVariant());
    if (!fits) {
        TSqlStatement part(m_connection,
                           QStringLiteral("INSERT INTO ") + ChangesTable +
                               QStringLiteral(" (hid, part, data) VALUES (?1, ?2, ?3)"));
        for (int offset = 0, n = 0; offset < changes.size; offset += PartBytes, ++n) {
            part.bindStorage(1, id);
            part.bindStorage(2, qint64(n));
            part.bindStorage(
                3, QByteArray(bytes + offset, std::min(PartBytes, changes.size - offset)));
            part.execute();
            part.reset();
        }
    }
    // Prunes after inserting, so the new entry counts toward `keep`.
    prune(m_connection, keep);
}

} // namespace ChangeHistory
