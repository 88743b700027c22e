/*
 * Judges the installed program file: whether the package manager owns it, whether the user can
 * replace it in place or needs elevated rights, and whether a file carries the program's mark
 * before it may be replaced. ReplaceProgramFile makes the new file executable and copies it over
 * the target.
 */
#include "update/program_install.h"

#include "shell/file_ops.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

bool OwnedByPackage(const QString &programPath)
{
    // Without dpkg-query on the PATH nothing counts as package-owned; otherwise "dpkg-query -S"
    // exits with 0 only when some package lists the path.
    const QString dpkgQuery = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    if (dpkgQuery.isEmpty())
        return false;
    QProcess query;
    query.start(dpkgQuery, {QStringLiteral("-S"), programPath});
    // A query still running after 10 seconds is killed and reaped, and the file is treated as not
    // owned.
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

TInstallKind ClassifyInstallation(const QString &programPath)
{
    const QFileInfo info(programPath);
    // The canonical path resolves links, so a link in /usr/local/bin to a file under /usr/lib is
    // judged by the file; it is empty when the file does not exist, hence the fallback.
    const QString path =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    if ((path.startsWith(QLatin1String("/usr/")) &&
         !path.startsWith(QLatin1String("/usr/local/"))) ||
        OwnedByPackage(path))
        return TInstallKind::PackageManaged;
    // Renaming over the file needs a writable folder; a file the user may not write is not
    // the user's to replace either.
    const QFileInfo folder(info.absolutePath());
    if (folder.isWritable() && (!info.exists() || info.isWritable()))
        return TInstallKind::Writable;
    return TInstallKind::NeedsElevation;
}

bool ReplaceProgramFile(const QString &source, const QString &target, QString *error)
{
    // The copy takes the source's permissions before it is renamed into place.
    const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther;
    // Owner may read, write and run; group and others may read and run.
    if (!QFile::setPermissions(source, executable)) {
        if (error)
            *error = QStringLiteral("cannot make %1 executable").arg(source);
        return false;
    }
    return FileOps::CopyFileComplete(source, target, true, error);
}

QByteArray PenricotProgramMark()
{
    return QByteArray("penricot-program-file:") + QByteArray("7d3f1c9e52a84b06");
}

bool IsInstalledPenricotProgram(const QString &path, QString *why)
{
    const auto refuse = [&](const QString &what) {
        if (why)
            *why = QStringLiteral("%1 is not an installed Penricot program: %2").arg(path, what);
        return false;
    };
    const QFileInfo info(path);
    if (info.isSymLink())
        return refuse(QStringLiteral("it is a link"));
    if (!info.isFile())
        return refuse(QStringLiteral("no such file"));
    if (!info.isExecutable())
        return refuse(QStringLiteral("it is not executable"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    if (file.read(4) != QByteArrayView("\x7f"
                                       "ELF"))
        return refuse(QStringLiteral("it is no ELF program"));
    const QByteArray mark = PenricotProgramMark();
    const QByteArrayMatcher matcher(mark);
    QByteArray tail;
    bool found = false;
    // Reads 1 MiB at a time and carries the last mark-length-minus-one bytes into the next chunk,
    // so a mark split across a border is still found; for a 10-byte mark, 9 bytes are carried.
    while (!found && !file.atEnd()) {
        const QByteArray chunk = tail + file.read(1 << 20);
        // A read that adds nothing ends the loop even when atEnd has not yet reported the end.
        if (chunk.size() == tail.size())
            break;
        found = matcher.indexIn(chunk) >= 0;
        tail = chunk.right(mark.size() - 1);
    }
    if (!found)
        return refuse(QStringLiteral("it does not carry Penricot's mark"));
    // Checked last, since the classification may start dpkg-query.
    if (ClassifyInstallation(path) == TInstallKind::PackageManaged)
        return refuse(QStringLiteral("it belongs to the package manager"));
    return true;
}

bool RunsElevated()
{
    return ::geteuid() == 0;
}
