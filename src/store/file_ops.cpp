/*
 * Copies, moves, trashes and names budget files. CopyFileComplete writes into a temporary sibling
 * of the target, forces it to disk, checks its size and only then gives it the target's name, by
 * rename when replacing or by hard link when not. Errors come back as text through an optional
 * pointer.
 */
#include "store/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace FileOps {

namespace {
// A null pointer means the caller wants no error text.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

bool CopyFileComplete(const QString &source, const QString &target, bool overwrite, QString *error)
{
    // Only an early refusal; the no-overwrite rule is finally kept by link below.
    if (!overwrite && QFileInfo::exists(target)) {
        setError(error, QStringLiteral("%1 already exists.").arg(target));
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return false;
    }
    const QFileInfo targetInfo(target);
    // Same folder as the target so rename and link stay on one file system, e.g.
    // "budget.db.a1B2c3.part"; every early return lets the temporary remove itself.
    QTemporaryFile out(targetInfo.absolutePath() + QLatin1Char('/') + targetInfo.fileName() +
                       QStringLiteral(".XXXXXX.part"));
    if (!out.open()) {
        setError(error, out.errorString());
        return false;
    }
    QByteArray buffer;
    for (;;) {
        // Reads in 1 MiB chunks; an empty chunk is either the end or a read error, told apart by
        // in.error().
        buffer = in.read(1 << 20);
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                setError(error, in.errorString());
                return false;
            }
            break;
        }
        if (out.write(buffer) != buffer.size()) {
            setError(error, out.errorString());
            return false;
        }
    }
    // The data must be on disk before it takes the target's name; when only fsync failed,
    // errorString is empty and errno's text is used.
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        setError(error, out.errorString().isEmpty() ? QString::fromLocal8Bit(std::strerror(errno))
                                                    : out.errorString());
        return false;
    }
    // Catches a source whose size changed during the copy.
    if (out.size() != in.size()) {
        setError(error, QStringLiteral("The copy of %1 is incomplete.").arg(source));
        return false;
    }
    out.setPermissions(in.permissions());
    if (overwrite) {
        // rename replaces an existing target in one step.
        if (std::rename(QFile::encodeName(out.fileName()).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            setError(error, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    } else {
        // link() fails when the target appeared meanwhile: never overwrite. File systems
        // without hard links (FAT on a USB stick) get a rename after a last check.
        const QByteArray from = QFile::encodeName(out.fileName());
        const QByteArray to = QFile::encodeName(target);
        if (::link(from.constData(), to.constData()) != 0) {
            const int linkError = errno;
            // The error text is link's; a target that now exists is refused rather than renamed
            // over.
            if (linkError == EEXIST || QFileInfo::exists(target) ||
                std::rename(from.constData(), to.constData()) != 0) {
                setError(error, QString::fromLocal8Bit(std::strerror(linkError)));
                return false;
            }
            out.setAutoRemove(false);
        }
    }
    out.setAutoRemove(true); // removes the temporary name; the target keeps the data
    return true;
}

bool MoveFile(const QString &source, const QString &target, bool replace, QString *error)
{
    if (!QFileInfo::exists(source)) {
        setError(error, QStringLiteral("%1 does not exist.").arg(source));
        return false;
    }
    // rename would replace an existing target, so refusal rests on this check.
    if (!replace && QFileInfo::exists(target)) {
        setError(error, QStringLiteral("%1 already exists.").arg(target));
        return false;
    }
    // Fails across file systems; the errno text is returned.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) !=
        0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool MoveToTrash(const QString &path, QString *trashedAs)
{
    // A path that is already gone counts as success.
    if (!QFileInfo::exists(path))
        return true;
    // The desktop's trash lives in the data folder, which a fresh account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString where;
    if (QFile::moveToTrash(path, &where)) {
        if (trashedAs)
            *trashedAs = where;
        return true;
    }
    // When trashing fails the file is deleted outright and trashedAs is left as it was.
    return QFile::remove(path);
}

// "/d/budget.db" gives "/d/budget.~b", "/d/notes." gives "/d/notes.~" and "/d/README" gives
// "/d/README.~".
QString TildeName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The folder keeps the caller's own spelling, since only the name is replaced.
    const QString folderPart = path.left(path.size() - name.size());
    if (dot < 0)
        return path + QStringLiteral(".~");
    QString result = name;
    if (dot + 1 < name.size())
        result[dot + 1] = QLatin1Char('~');
    else
        result += QLatin1Char('~');
    return folderPart + result;
}

} // namespace FileOps
