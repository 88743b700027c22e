#pragma once

#include <QByteArray>
#include <QString>

// Writing files so that a crash, a power cut or a full disk never leaves half a file: the data
// goes to a temporary file beside the target, is synced, renamed over the target, and the
// folder is synced so that the rename itself survives a power cut.
namespace SafeFile {

// Replaces (or creates) `fileName` with `data`. False when any step failed (a short write, a
// full disk, a failed sync or rename); the old file is then exactly as it was and `error`
// says why in the system's words ("No space left on device").
bool WriteAtomic(const QString &fileName, const QByteArray &data, QString *error = nullptr);

// Syncs the folder holding `path`, making a rename or a new name in it durable.
bool SyncFolderOf(const QString &path, QString *error = nullptr);

// Syncs the file's data to disk.
bool SyncFile(const QString &path, QString *error = nullptr);

// The system's text for an error number.
QString ErrnoText(int error);

// Why `path` cannot be used as a file to read, or an empty text when it can: "does not exist",
// "is a folder", "is not a regular file", "cannot be read: Permission denied".
QString UnusableReason(const QString &path);

} // namespace SafeFile
