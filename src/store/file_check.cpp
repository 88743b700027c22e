#include "store/file_check.h"

#include "shell/safe_file.h"
#include "shell/utils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace FileCheck {

namespace {

// Records of files that no longer exist are dropped once there are this many.
constexpr int MaxRecords = 200;

QString keyOf(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QJsonObject stateOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QFileInfo info(path);
    const QByteArray head = file.read(4096);
    return QJsonObject{
        {QStringLiteral("size"), QString::number(info.size())},
        {QStringLiteral("mtime"), QString::number(info.lastModified().toMSecsSinceEpoch())},
        {QStringLiteral("header"),
         QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Sha256).toHex())},
    };
}

QJsonObject readRecords()
{
    QFile file(RecordFileName());
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeRecords(QJsonObject records)
{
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
    return !now.isEmpty() && readRecords().value(keyOf(path)).toObject() == now;
}

void RememberCleanClose(const QString &path)
{
    const QJsonObject now = stateOf(path);
    if (now.isEmpty())
        return;
    QJsonObject records = readRecords();
    const QString key = keyOf(path);
    if (records.value(key).toObject() == now)
        return;
    records.insert(key, now);
    writeRecords(records);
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
