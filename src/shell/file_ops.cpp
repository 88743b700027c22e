/*
 * Copies and moves files so that a target name appears whole or not at all, and clears partial
 * copies left behind. CopyFileComplete writes into a ".part" temporary beside the target while
 * holding an flock, syncs it, checks its size, renames it into place and syncs the folder.
 * RemoveStaleTemporaries deletes only those ".part" files whose lock it can take, so a copy still
 * being written is skipped. Failures come back as text through the optional error string.
 */
#include "shell/file_ops.h"

#include "shell/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace FileOps {

namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// rename() that never replaces: renameat2 where the file system has it, else link and unlink.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    // RENAME_NOREPLACE fails with EEXIST when the target exists.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only "not supported" errors fall back; EEXIST and every other error return -1 with errno
    // intact for the caller's message.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    // link also fails with EEXIST on an existing target, which keeps the no-replace rule in the
    // fallback.
    if (::link(from.constData(), to.constData()) != 0)
        return -1;
    ::unlink(from.constData());
    return 0;
}
} // namespace

bool CopyFileComplete(const QString &source, const QString &target, bool overwrite, QString *error)
{
    // This early check only gives a clearer message; the final rename still refuses an existing
    // target.
    if (!overwrite && QFileInfo::exists(target)) {
        setError(error, QStringLiteral("%1 already exists.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    if (const QString reason = SafeFile::UnusableReason(source); !reason.isEmpty()) {
        setError(error, QDir::toNativeSeparators(source) + QLatin1Char(' ') + reason);
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return false;
    }
    const QFileInfo targetInfo(target);
    // For "/data/book.db" the temporary is "/data/book.db.XXXXXX.part" with the Xs filled in by
    // QTemporaryFile, in the same folder so the rename stays within one file system.
    QTemporaryFile out(targetInfo.absolutePath() + QLatin1Char('/') + targetInfo.fileName() +
                       QStringLiteral(".XXXXXX.part"));
    if (!out.open()) {
        setError(error, out.errorString());
        return false;
    }
    // The lock tells a later clean-up that this temporary is still being written.
    ::flock(out.handle(), LOCK_EX | LOCK_NB);
    QByteArray buffer;
    for (;;) {
        // Reads in 1 MiB chunks; an empty chunk means either the end of the file or a read error.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                setError(error, in.errorString());
                return false;
            }
            break;
        }
        qint64 done = 0;
        while (done < buffer.size()) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped. A
            // zero-byte write is reported as ENOSPC.
            const ssize_t n =
                ::write(out.handle(), buffer.constData() + done, size_t(buffer.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                setError(error, SafeFile::ErrnoText(n < 0 ? errno : ENOSPC));
                return false;
            }
            done += n;
        }
    }
    // The data is synced before the rename, so the target name never points at bytes still only in
    // memory.
    if (::fsync(out.handle()) != 0) {
        setError(error, SafeFile::ErrnoText(errno));
        return false;
    }
    // This catches a source that grew or shrank while it was being read.
    if (QFileInfo(out.fileName()).size() != in.size()) {
        setError(
            error,
            QStringLiteral("The copy of %1 is incomplete.").arg(QDir::toNativeSeparators(source)));
        return false;
    }
    // Otherwise the copy keeps the temporary file's own permissions.
    out.setPermissions(in.permissions());
    const QByteArray from = QFile::encodeName(out.fileName());
    const QByteArray to = QFile::encodeName(target);
    if (overwrite) {
        if (std::rename(from.constData(), to.constData()) != 0) {
            setError(error, SafeFile::ErrnoText(errno));
            return false;
        }
        // Auto-removal is turned off only after a successful rename; on every earlier return the
        // temporary is deleted when out leaves scope.
        out.setAutoRemove(false);
    } else {
        if (renameNoReplace(from, to) != 0) {
            setError(error, SafeFile::ErrnoText(errno));
            return false;
        }
        out.setAutoRemove(false);
    }
    return SafeFile::SyncFolderOf(target, error);
}

void RemoveStaleTemporaries(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    // Hidden files are listed too, so temporaries of dot-named targets are found.
    const QStringList names =
        dir.entryList({prefix + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock fails while the writing copy still holds its own, so that file is skipped. The
        // companion names are removed along with the temporary.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(QFile::encodeName(path).constData());
            for (const QString &suffix : CompanionSuffixes())
                ::unlink(QFile::encodeName(path + suffix).constData());
        }
        ::close(fd);
    }
}

bool MoveFile(const QString &source, const QString &target, bool replace, QString *error)
{
    // A dangling symbolic link does not exist to QFileInfo::exists, but it can still be moved.
    if (!QFileInfo::exists(source) && !QFileInfo(source).isSymLink()) {
        setError(error, QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(source)));
        return false;
    }
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const int rc =
        replace ? std::rename(from.constData(), to.constData()) : renameNoReplace(from, to);
    if (rc != 0) {
        setError(error,
                 errno == EEXIST
                     ? QStringLiteral("%1 already exists.").arg(QDir::toNativeSeparators(target))
                     : SafeFile::ErrnoText(errno));
        return false;
    }
    return SafeFile::SyncFolderOf(target, error);
}

bool MoveToTrash(const QString &path, QString *trashedAs)
{
    // A missing path counts as success.
    if (!QFileInfo::exists(path))
        return true;
    // The desktop's trash lives in the data folder, which a fresh account may not have yet.
    // Without a usable data folder there is no trash (Qt would otherwise make one in the
    // current folder).
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || QDir::isRelativePath(data) || !QDir().mkpath(data))
        return false;
    QString where;
    if (!QFile::moveToTrash(path, &where))
        return false;
    if (trashedAs)
        *trashedAs = where;
    return true;
}

// "/a/book.db" becomes "/a/book.~b", "notes" becomes "notes.~", and "x." becomes "x.~": the first
// character after the last dot turns into a tilde.
QString TildeName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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

const QStringList &CompanionSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

} // namespace FileOps
