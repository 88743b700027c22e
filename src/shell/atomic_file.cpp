#include "shell/atomic_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

bool SyncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool WriteFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    // QSaveFile syncs the temporary file before it renames it over the target.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() &&
                         file.commit();
    if (!written) {
        // Without commit the temporary file is removed and the target stays as it was.
        if (error)
            *error = file.errorString();
        return false;
    }
    SyncFolderOf(path);
    return true;
}
