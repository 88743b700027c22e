#pragma once

#include <QByteArray>
#include <QString>

// Replaces `path` with `data` so that a crash or a full disk never leaves half a file: the bytes
// go to a temporary file beside it, which is synced and renamed over the target, and the folder
// is synced so the rename survives a power cut. On failure the old file is untouched and
// `error` (when given) says why.
bool WriteFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Syncs the folder that holds `path`, so a rename or a new name in it is on disk.
bool SyncFolderOf(const QString &path);
