#include "update/program_install.h"

#include "shell/file_ops.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

bool OwnedByPackage(const QString &programPath)
{
    const QString dpkgQuery = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    if (dpkgQuery.isEmpty())
        return false;
    QProcess query;
    query.start(dpkgQuery, {QStringLiteral("-S"), programPath});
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
    if (!QFile::setPermissions(source, executable)) {
        if (error)
            *error = QStringLiteral("cannot make %1 executable").arg(source);
        return false;
    }
    return FileOps::CopyFileComplete(source, target, true, error);
}

bool RunsElevated()
{
    return ::geteuid() == 0;
}
