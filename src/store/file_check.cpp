/*
 * Remembers, per budget file, a snapshot of its size, inode, nanosecond times and first-block
 * digest in one JSON object keyed by the file's path. stateOf takes the snapshot, readRecords and
 * writeRecords load and save the whole object, and each public call reads the records before any
 * write. A failed check is stored as the snapshot plus a "failed" text, so one record per file
 * holds either a clean close or a failure.
 */
#include "store/file_check.h"

#include "shell/safe_file.h"
#include "shell/utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace FileCheck {

namespace {

// Records of files that no longer exist are dropped once there are this many.
constexpr int MaxRecords = 200;

// canonicalFilePath resolves links and is empty for a path that does not exist, so a missing file
// still gets a stable key from its cleaned absolute path.
QString keyOf(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QJsonObject stateOf(const QString &path)
{
    QFile file(path);
    struct stat info
    {};
    // An empty object means "no state"; ClosedCleanly then answers false and the Remember calls
    // record nothing.
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0)
        return {};
    const auto nanoseconds = [](const timespec &t) {
        // Seconds 2 and nanoseconds 5 give "2000000005"; kept as text so records compare by exact
        // string equality.
        return QString::number(qint64(t.tv_sec) * 1000000000 + t.tv_nsec);
    };
    // A file shorter than 4096 bytes is hashed whole.
    const QByteArray head = file.read(4096);
    // The file's identity and times to the nanosecond: a file put in its place (a restore,
    // a copy) or changed in any way differs, even in the same second.
    return QJsonObject{
        {QStringLiteral("size"), QString::number(qint64(info.st_size))},
        {QStringLiteral("inode"), QString::number(quint64(info.st_ino))},
        {QStringLiteral("mtime"), nanoseconds(info.st_mtim)},
        {QStringLiteral("ctime"), nanoseconds(info.st_ctim)},
        {QStringLiteral("header"),
         QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Sha256).toHex())},
    };
}

QJsonObject readRecords()
{
    QFile file(RecordFileName());
    // A missing, unreadable, oversized (over 4 MiB) or malformed record file reads as an empty
    // object, so every file is treated as unknown.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeRecords(QJsonObject records)
{
    // Pruning starts only past 200 entries and drops only paths that no longer exist, so the count
    // can stay above the limit.
    if (records.size() > MaxRecords)
        for (const QString &key : records.keys())
            if (!QFileInfo::exists(key))
                records.remove(key);
    QDir().mkpath(QFileInfo(RecordFileName()).absolutePath());
    SafeFile::WriteAtomic(RecordFileName(), QJsonDocument(records).toJson(QJsonDocument::Compact));
}

} // namespace

QString RecordFileName()
{
    return GetConfigFolder() + QStringLiteral("budget-file-checks.json");
}

bool ClosedCleanly(const QString &path)
{
    const QJsonObject now = stateOf(path);
    // A failure record carries the extra "failed" field, so it never equals a plain snapshot and a
    // failed file never counts as cleanly closed.
    return !now.isEmpty() && readRecords().value(keyOf(path)).toObject() == now;
}

void RememberCleanClose(const QString &path)
{
    const QJsonObject now = stateOf(path);
    if (now.isEmpty())
        return;
    QJsonObject records = readRecords();
    const QString key = keyOf(path);
    // An unchanged record is not rewritten.
    if (records.value(key).toObject() == now)
        return;
    records.insert(key, now);
    writeRecords(records);
}

void RememberFailure(const QString &path, const QString &problems)
{
    QJsonObject now = stateOf(path);
    if (now.isEmpty())
        return;
    now.insert(QStringLiteral("failed"), problems.left(1000));
    QJsonObject records = readRecords();
    records.insert(keyOf(path), now);
    writeRecords(records);
}

QString KnownFailure(const QString &path)
{
    QJsonObject record = readRecords().value(keyOf(path)).toObject();
    // take removes "failed" so the remaining fields match a fresh snapshot only when the file has
    // not changed since the failure was recorded.
    const QString failed = record.take(QStringLiteral("failed")).toString();
    return !failed.isEmpty() && record == stateOf(path) ? failed : QString();
}

void Forget(const QString &path)
{
    QJsonObject records = readRecords();
    const QString key = keyOf(path);
    if (!records.contains(key))
        return;
    records.remove(key);
    writeRecords(records);
}

} // namespace FileCheck
