#pragma once

#include "app/command.h"
#include "store/change_history.h"

#include <optional>
#include <vector>

class Tdm;

// Steps through the budget file's history of changes (see store/change_history.h). Each is one
// command: under the write lock, all steps or none. Errors leave as TCommandError.
namespace Commands {

// The history, newest first (at most `limit` entries; all when limit <= 0). Empty for a file
// without one.
std::vector<ChangeHistory::TEntry> History(Tdm &dm, int limit = 0);
// What Undo and Redo would take next.
std::optional<ChangeHistory::TEntry> NextUndo(Tdm &dm);
std::optional<ChangeHistory::TEntry> NextRedo(Tdm &dm);

// Undoes the newest `steps` changes that are not undone, newest first. Refused when there are
// fewer, or when one of them cannot be undone because what it would restore was changed since.
// The entries undone, in the order they were.
std::vector<ChangeHistory::TEntry> Undo(Tdm &dm, int steps = 1);
// Makes the oldest `steps` undone changes again, oldest first; refused like Undo.
std::vector<ChangeHistory::TEntry> Redo(Tdm &dm, int steps = 1);
// Undoes every change from the newest down to and including entry `id`.
std::vector<ChangeHistory::TEntry> UndoTo(Tdm &dm, qint64 id);

} // namespace Commands
