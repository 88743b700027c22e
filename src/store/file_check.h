#pragma once

#include <QString>

// What the program remembers about each budget file it closed cleanly: its size, inode,
// modification and change times (nanoseconds) and a digest of its first 4096 bytes (which hold
// the engine's change counter). A file
// that differs when opened again was changed by something else (a crash, another program, a
// copy) and is checked before use. Kept in a file of its own in the configuration folder
// (budget-file-checks.json); a lost or unreadable record only means one more check.
namespace FileCheck {

// The file is exactly as this program left it at its last clean close.
bool ClosedCleanly(const QString &path);
// Records the file's state now; failures (a full disk) are ignored.
void RememberCleanClose(const QString &path);
// Drops the record, so the file is checked at its next opening.
void Forget(const QString &path);
// Records that the file as it is now failed a check (what was found); it stays refused for
// writing until it changes (a restore).
void RememberFailure(const QString &path, const QString &problems);
// What the file's last check found when the file is still as it was then; empty otherwise.
QString KnownFailure(const QString &path);
// Where the records are kept.
QString RecordFileName();

} // namespace FileCheck
