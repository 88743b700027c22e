#pragma once

#include <QString>

// File operations that never leave half a file behind. Every rename is followed by a sync of
// its folder, so that a power cut cannot undo it.
namespace FileOps {

// Copies `source` to `target` through a temporary file beside the target ("TARGET.XXXXXX.part",
// locked while it is written) that is renamed over it only once every byte is written and
// synced. Without `overwrite` an existing target makes the copy fail. On failure the target is
// as it was and `error` says why ("No space left on device").
bool CopyFileComplete(const QString &source, const QString &target, bool overwrite,
                      QString *error = nullptr);

// Removes the temporary files of copies that a killed process left in `folder` whose names
// start with `prefix` and end in ".part". A temporary that a running copy still writes is
// locked and stays.
void RemoveStaleTemporaries(const QString &folder, const QString &prefix);

// Renames; with `replace` an existing target is replaced atomically, without it an existing
// target is never replaced (also when it appears meanwhile).
bool MoveFile(const QString &source, const QString &target, bool replace, QString *error = nullptr);

// Moves the file to the desktop's trash. False when there is no usable trash: the file is then
// left where it was (it is never deleted). `trashedAs` receives where it went.
bool MoveToTrash(const QString &path, QString *trashedAs = nullptr);

// The path with the first character of its extension replaced by "~" ("home.pnrc" ->
// "home.~nrc"); a path without extension gets ".~".
QString TildeName(const QString &path);

// The engine's files that belong beside a budget file: its rollback journal, its write-ahead
// log and that log's index.
const QStringList &CompanionSuffixes();

} // namespace FileOps
