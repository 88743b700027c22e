#include "update/self_updater.h"

#include "store/file_ops.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace {

bool mayReplace(const QString &destination)
{
    if (::geteuid() == 0)
        return true;
    const QFileInfo info(destination);
    return info.exists() ? info.isWritable() : QFileInfo(info.absolutePath()).isWritable();
}

} // namespace

bool TSelfUpdater::CopyMe(const QString &source, const QString &destination, int waitMs)
{
    if (source.isEmpty() || destination.isEmpty() || !QFileInfo(source).isFile() ||
        !mayReplace(destination))
        return false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The old program may still be closing.
        QThread::msleep(ulong(waitMs));
        if (FileOps::CopyFileComplete(source, destination, true))
            return true;
    }
    return false;
}

bool TSelfUpdater::StartMe(const QString &path, int waitMs)
{
    QThread::msleep(ulong(waitMs));
    if (!QFileInfo(path).isFile())
        return false;
    return QProcess::startDetached(path, {});
}
