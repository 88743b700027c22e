/*
 * Undo, redo and reading the change history. Stepping runs as one command whose own recording is
 * skipped. Entries are applied one by one in a single transaction, so a failed step rolls back
 * every step before it. The in-memory category and import-pattern lists are reloaded afterwards.
 * The read-only queries run outside a command.
 */
#include "app/history_commands.h"

#include "data/data_module.h"
#include "import/import_store.h"
#include "ledger/category_store.h"

namespace Commands {

namespace {

// Steps through the history as one command that is not itself a change of the history.
std::vector<ChangeHistory::TEntry> step(Tdm &dm, bool undo, int steps, qint64 downTo)
{
    return Run(dm, [&] {
        TSqlConnection &connection = CommandConnection(dm);
        // Skipped so that the step itself does not become a new history entry.
        if (ChangeHistory::TRecorder *recorder = ChangeHistory::TRecorder::Current(connection))
            recorder->Skip();
        std::vector<ChangeHistory::TEntry> done;
        // With downTo set, the step count is ignored and the loop runs until the target is reached
        // or the history runs out.
        for (int i = 0; downTo > 0 || i < steps; ++i) {
            const std::optional<ChangeHistory::TEntry> next =
                undo ? ChangeHistory::NextUndo(connection) : ChangeHistory::NextRedo(connection);
            // Undoing toward id 10 with entries 12, 11 and then 9 stops after 11. Running short
            // with a step count throws, which rolls back the steps already applied.
            if (!next || (downTo > 0 && next->Id < downTo)) {
                if (downTo > 0 && !done.empty())
                    break;
                throw TCommandError(
                    undo ? (done.empty() ? QStringLiteral("There is nothing to undo.")
                                         : QStringLiteral("There are only %1 changes to undo.")
                                               .arg(done.size()))
                         : (done.empty() ? QStringLiteral("There is nothing to redo.")
                                         : QStringLiteral("There are only %1 changes to redo.")
                                               .arg(done.size())));
            }
            // Month totals are passed in so they follow each applied change.
            ChangeHistory::Apply(connection, dm.MonthTotals(), *next, undo);
            ChangeHistory::TEntry entry = *next;
            entry.Undone = undo;
            done.push_back(entry);
            // The target entry itself is included before stopping.
            if (downTo > 0 && next->Id == downTo)
                break;
        }
        // The stores keep some rows in memory; they read them again as after any change.
        dm.Categories().LoadCategories();
        dm.Imports().LoadCategoryImportPatterns();
        return done;
    });
}

} // namespace

std::vector<ChangeHistory::TEntry> History(Tdm &dm, int limit)
{
    RequireOpen(dm);
    try {
        // Reads entries on the plain connection, without starting a command.
        return ChangeHistory::Entries(dm.Connection(), limit);
    } catch (...) {
        RethrowAsCommandError();
    }
}

std::optional<ChangeHistory::TEntry> NextUndo(Tdm &dm)
{
    // No open file gives "nothing to undo" rather than an error.
    if (!dm.CheckConnection())
        return std::nullopt;
    try {
        return ChangeHistory::NextUndo(dm.Connection());
    } catch (...) {
        RethrowAsCommandError();
    }
}

std::optional<ChangeHistory::TEntry> NextRedo(Tdm &dm)
{
    if (!dm.CheckConnection())
        return std::nullopt;
    try {
        return ChangeHistory::NextRedo(dm.Connection());
    } catch (...) {
        RethrowAsCommandError();
    }
}

std::vector<ChangeHistory::TEntry> Undo(Tdm &dm, int steps)
{
    // Counts below 1 become a single step.
    return step(dm, true, std::max(1, steps), 0);
}

std::vector<ChangeHistory::TEntry> Redo(Tdm &dm, int steps)
{
    return step(dm, false, std::max(1, steps), 0);
}

std::vector<ChangeHistory::TEntry> UndoTo(Tdm &dm, qint64 id)
{
    // Ids below 1 are raised to 1, which keeps the downTo > 0 path in step.
    return step(dm, true, 0, std::max<qint64>(1, id));
}

} // namespace Commands
