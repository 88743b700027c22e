#pragma once

#include "store/sql_engine.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TMonthTotalsCache;

// The history of a budget file's changes, kept in the file itself (table penricot_history, with
// the recorded rows of each change; a change too large for one value keeps them in
// penricot_historychanges instead, in parts that stay under the engine's value limit).
// Each change is stored with the rows it changed as the engine's session extension records them
// (a changeset), so that it can be reversed and made again later, by this or another process.
// The kept month totals are left out of the record: they follow the transactions and are kept
// by the same upkeep as any write when a change is reversed.
namespace ChangeHistory {

inline const QString Table = QStringLiteral("penricot_history");
inline const QString ChangesTable = QStringLiteral("penricot_historychanges");
// How many changes a file keeps when nothing else is set.
constexpr int DefaultKeep = 1000;

enum class TKind
{
    Change = 0,    // rows the change wrote; can be undone and redone
    FileLevel = 1, // a password change, compaction or restore: listed only
};

struct TEntry
{
    qint64 Id = 0;
    QString Time; // "YYYY-MM-DD HH:MM:SS", local time
    QString Description;
    qint64 Count = 0; // rows of the file the change wrote
    TKind Kind = TKind::Change;
    bool Undone = false;
};

// Whether the open file has the history tables (a file of an older version opened for reading
// only has none).
bool Present(TSqlConnection &connection);
// The entries, newest first (at most `limit`; all when limit <= 0).
std::vector<TEntry> Entries(TSqlConnection &connection, int limit = 0);
// The change an undo would reverse: the newest that is not undone (file-level entries are
// passed over).
std::optional<TEntry> NextUndo(TSqlConnection &connection);
// The change a redo would make again: the oldest undone one.
std::optional<TEntry> NextRedo(TSqlConnection &connection);
std::optional<TEntry> EntryById(TSqlConnection &connection, qint64 id);

// Reverses (undo) or makes again (redo) the entry's rows inside the running engine transaction
// and marks it. Anything it would restore that was changed since makes it refuse: a
// TDatabaseError is thrown and nothing was applied. The month totals are kept up to date.
void Apply(TSqlConnection &connection, TMonthTotalsCache &totals, const TEntry &entry, bool undo);

// Lists a file-level operation that cannot be undone; in its own engine transaction unless one
// is running.
void RecordFileLevel(TSqlConnection &connection, const QString &description, int keep);

// Records the changes of one command. Made when the outermost command begins: while it lives,
// every row the connection writes (except in the history tables and the month totals) is
// collected. Inside a command that is already recorded, it records nothing.
class TRecorder
{
public:
    explicit TRecorder(TSqlConnection &connection);
    ~TRecorder();
    TRecorder(const TRecorder &) = delete;
    TRecorder &operator=(const TRecorder &) = delete;

    // The recorder of the command running on the connection, or nullptr.
    static TRecorder *Current(TSqlConnection &connection);

    // The name the change is listed under instead of the command's own.
    void SetDescription(const QString &description) { m_description = description; }
    const QString &Description() const { return m_description; }
    // Records nothing for this command (an undo or redo is a step through the history, not a
    // new change).
    void Skip() { m_skip = true; }
    // Stores what was changed, when anything was, under `description` (unless SetDescription
    // gave one): drops the undone changes (they can no longer be redone) and the oldest beyond
    // `keep`. Call inside the engine transaction, before its commit.
    void Finish(const QString &description, int keep);

private:
    struct TState;
    TSqlConnection &m_connection;
    std::unique_ptr<TState> m_state;
    QString m_description;
    bool m_skip = false;
};

} // namespace ChangeHistory
