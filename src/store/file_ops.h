#pragma once

#include <QString>

// File operations that never leave half a file behind.
namespace FileOps {

// Copies `source` to `target` through a temporary file beside the target that is renamed over
// it only once every byte is written and synced. Without `overwrite` an existing target makes
// the copy fail. On failure the target is as it was and `error` says why.
bool CopyFileComplete(const QString &source, const QString &target, bool overwrite,
                      QString *error = nullptr);

// Renames; with `replace` an existing target is replaced atomically.
bool MoveFile(const QString &source, const QString &target, bool replace, QString *error = nullptr);

// Moves the file to the desktop's trash; deletes it only when there is no trash. `trashedAs`
// receives where it went (empty when it was deleted).
bool MoveToTrash(const QString &path, QString *trashedAs = nullptr);

// The path with the first character of its extension replaced by "~" ("home.pnrc" ->
// "home.~nrc"); a path without extension gets ".~".
QString TildeName(const QString &path);

} // namespace FileOps
