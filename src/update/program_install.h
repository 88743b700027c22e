#pragma once

#include <QString>
#include <QStringList>

// How the installed program file can be replaced by a newer one.
enum class TInstallKind
{
    Writable,       // the user may replace it: write aside, then rename over it
    NeedsElevation, // only an administrator may: the copy step runs through pkexec
    PackageManaged, // the system's package manager owns it: never overwritten
};

// Classifies `programPath`. Files under /usr (outside /usr/local) and files a Debian package
// names (`dpkg-query -S`) belong to the package manager.
TInstallKind ClassifyInstallation(const QString &programPath);

// True when `programPath` is listed by an installed Debian package.
bool OwnedByPackage(const QString &programPath);

// The mark the program file carries (src/main.cpp holds it whole); assembled here from two
// halves, so that no other program linking this code holds it.
QByteArray PenricotProgramMark();

// What the copy step of an update may replace: a regular file (not a link) that is an
// executable ELF program carrying PenricotProgramMark, outside the package manager's folders.
// Otherwise false, and `why` says what the file is not.
bool IsInstalledPenricotProgram(const QString &path, QString *why = nullptr);

// Replaces `target` by a copy of `source` atomically (written aside, synced, renamed), the
// copy executable (rwxr-xr-x). On failure the target is as it was and `error` says why.
bool ReplaceProgramFile(const QString &source, const QString &target, QString *error = nullptr);

// True when this process runs with administrator rights.
bool RunsElevated();
