/*
 * Durable file replacement built on POSIX calls. WriteAtomic first clears dead temporaries beside
 * the target, then writes a uniquely named temporary in full and syncs it. It then copies the old
 * permissions, renames the temporary over the target and syncs the folder through SyncFolderOf.
 * The temporary is held under an flock while it is written, which is how removeStaleTemporaries
 * tells a live writer's file from one left by a killed process. Errors come back as system error
 * text through an optional out-parameter.
 */
#include "shell/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Loops because write may store fewer bytes than asked. EINTR retries, and a write of zero bytes
// is reported as ENOSPC so the caller gets a disk-full reason.
bool writeAll(int fd, const char *data, qint64 size, int &failure)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            return false;
        }
        if (n == 0) {
            failure = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Removes the temporaries ("NAME.XXXXXX.part") that a process killed while writing the file left
// beside it; one still being written is locked and stays.
void removeStaleTemporaries(const QFileInfo &info)
{
    const QDir folder(info.absolutePath());
    const QString prefix = info.fileName() + QLatin1Char('.');
    for (const QString &name :
         folder.entryList({prefix + QStringLiteral("??????.part")}, QDir::Files | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // An flock ends with the process that held it, so a lock that succeeds at once means no
        // writer is left and the file can go. A locked file makes the call fail without waiting,
        // and the file stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool SyncFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, ErrnoText(errno));
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    // errno is saved before close, which may change it.
    const int failure = errno;
    ::close(fd);
    if (!ok)
        setError(error, ErrnoText(failure));
    return ok;
}

bool SyncFolderOf(const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, ErrnoText(errno));
        return false;
    }
    // Some file systems cannot sync a folder (EINVAL): their renames are as durable as they get.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int failure = errno;
    ::close(fd);
    if (!ok)
        setError(error, ErrnoText(failure));
    return ok;
}

bool WriteAtomic(const QString &fileName, const QByteArray &data, QString *error)
{
    const QFileInfo info(fileName);
    removeStaleTemporaries(info);
    QByteArray temp = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + info.fileName() +
                                        QStringLiteral(".XXXXXX.part"));
    // The six X's are replaced by a unique tail; 5 is the length of ".part", which stays after
    // them.
    const int fd = ::mkostemps(temp.data(), 5, O_CLOEXEC);
    if (fd < 0) {
        setError(error, ErrnoText(errno));
        return false;
    }
    // Locked while it is written: another process's clean-up leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    int failure = 0;
    bool ok = writeAll(fd, data.constData(), data.size(), failure);
    // The data is made durable before the rename, so the target name never points at a file whose
    // contents could still be lost.
    if (ok && ::fsync(fd) != 0) {
        failure = errno;
        ok = false;
    }
    if (ok) {
        // Keep the permissions of the file being replaced.
        struct stat old;
        // Only the permission bits (07777) are copied; a file that did not exist before gets owner
        // read-write only.
        if (::stat(QFile::encodeName(fileName).constData(), &old) == 0)
            ::fchmod(fd, old.st_mode & 07777);
        else
            ::fchmod(fd, 0600);
    }
    if (::close(fd) != 0 && ok) {
        failure = errno;
        ok = false;
    }
    if (ok && std::rename(temp.constData(), QFile::encodeName(fileName).constData()) != 0) {
        failure = errno;
        ok = false;
    }
    // Every failure up to and including the rename leaves the target untouched, and the temporary
    // is removed.
    if (!ok) {
        ::unlink(temp.constData());
        setError(error, ErrnoText(failure));
        return false;
    }
    // By now the new data is under the target name; the result is that of the folder sync.
    return SyncFolderOf(fileName, error);
}

QString UnusableReason(const QString &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a readable regular file counts as usable.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringLiteral("does not exist");
        return QStringLiteral("cannot be read: ") + ErrnoText(errno);
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file");
    // access checks read permission for the process's real user.
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        return QStringLiteral("cannot be read: ") + ErrnoText(errno);
    return QString();
}

} // namespace SafeFile
