#include "store/backup.h"

#include "store/budget_file.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/file_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString withSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString canonicalFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

BackupStore::BackupStore(SettingsStore *storage)
    : m_storage(storage)
{
    BackupSettings.Location = DefaultLocation();
}

QString BackupStore::DefaultLocation()
{
    return GetDocumentsFolder() + QStringLiteral("Penricot/Backup/");
}

void BackupStore::ReadBackupSettings(bool force)
{
    if (!force && BackupSettingsRead)
        return;
    if (m_storage && m_storage->ValueStored(Ini::BackupLocation)) {
        const QString location = m_storage->ReadUtf8String(Ini::BackupLocation);
        BackupSettings.Location = location.isEmpty() ? location : withSeparator(location);
        BackupSettingsSet = !location.isEmpty();
    } else {
        BackupSettings.Location = DefaultLocation();
        QDir().mkpath(BackupSettings.Location);
    }
    BackupSettings.Suffix = m_storage && m_storage->ValueStored(Ini::BackupSuffix)
                                ? m_storage->ReadUtf8String(Ini::BackupSuffix)
                                : QStringLiteral("_backup");
    BackupSettings.Histories = m_storage ? m_storage->ReadInteger(Ini::BackupHistories, 3) : 3;
    if (BackupSettings.Histories < 0)
        BackupSettings.Histories = 0;
    BackupSettingsRead = true;
}

void BackupStore::WriteBackupSettings()
{
    if (!m_storage)
        return;
    const bool autoFlush = m_storage->AutoFlush;
    m_storage->AutoFlush = false;
    m_storage->WriteUtf8String(Ini::BackupLocation, BackupSettings.Location);
    m_storage->WriteUtf8String(Ini::BackupSuffix, BackupSettings.Suffix);
    m_storage->WriteInteger(Ini::BackupHistories, BackupSettings.Histories);
    m_storage->AutoFlush = autoFlush;
    BackupSettingsSet = true;
    m_storage->Flush();
}

QStringList BackupStore::HistoryList(const QString &alias) const
{
    return m_storage ? m_storage->ReadStringList(Ini::BackupHistoryList + alias) : QStringList();
}

QString BackupStore::BackupFileName(const QString &budgetFile, const QDateTime &when) const
{
    const QString base = withSeparator(BackupSettings.Location) +
                         QFileInfo(budgetFile).completeBaseName() + BackupSettings.Suffix +
                         QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = base + QStringLiteral(".pnrc");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".pnrc");
    return name;
}

bool BackupStore::IsOwnBackup(const QString &budgetFile, const QString &path) const
{
    const QFileInfo info(path);
    if (canonicalFolder(info.absolutePath()) != canonicalFolder(BackupSettings.Location))
        return false;
    const QRegularExpression pattern(
        QLatin1Char('^') +
        QRegularExpression::escape(QFileInfo(budgetFile).completeBaseName() +
                                   BackupSettings.Suffix) +
        QStringLiteral(R"(_\d{8}_\d{6}(_\d+)?\.pnrc$)"));
    return pattern.match(info.fileName()).hasMatch();
}

bool BackupStore::DoBackup(bool mandatory, const TBudgetFile *current, bool &dirty,
                           const Hooks &hooks, QString *error)
{
    if (!current)
        return false;
    if (hooks.saveCurrentTransaction)
        hooks.saveCurrentTransaction();
    if (!mandatory && !dirty)
        return false;
    const bool wasDirty = dirty;
    dirty = false;

    const QString listPath = Ini::BackupHistoryList + current->FAlias;
    QStringList history = HistoryList(current->FAlias);
    ReadBackupSettings(false);
    QDir().mkpath(BackupSettings.Location);
    const QString name = BackupFileName(current->FFileName, QDateTime::currentDateTime());

    if (hooks.closeConnection)
        hooks.closeConnection();
    QString copyError;
    if (!FileOps::CopyFileComplete(current->FFileName, name, false, &copyError)) {
        // Nothing was copied: the file still needs its backup.
        dirty = wasDirty;
        if (error)
            *error = copyError;
        return false;
    }

    history.append(name);
    while (history.size() > BackupSettings.Histories + 1) {
        const QString oldest = history.takeFirst();
        // An entry pointing anywhere else is dropped from the list, its file left alone.
        if (IsOwnBackup(current->FFileName, oldest))
            QFile::remove(oldest);
    }
    if (m_storage)
        m_storage->WriteStringList(listPath, history);
    return true;
}

bool BackupStore::RestoreDatabase(const QString &backup, const QString &target,
                                  const std::function<void()> &closeConnection, QString *error,
                                  QString *trashedAs)
{
    if (closeConnection)
        closeConnection();
    const QString aside = FileOps::TildeName(target);
    const QString incoming = aside + QLatin1Char('_');
    QFile::remove(incoming);
    QFile::remove(aside);
    if (!FileOps::CopyFileComplete(backup, incoming, false, error))
        return false;
    const bool hadTarget = QFileInfo::exists(target);
    if (hadTarget && !FileOps::MoveFile(target, aside, true, error)) {
        QFile::remove(incoming);
        return false;
    }
    if (FileOps::MoveFile(incoming, target, false, error)) {
        if (hadTarget)
            FileOps::MoveToTrash(aside, trashedAs);
        return true;
    }
    if (hadTarget)
        FileOps::MoveFile(aside, target, true);
    QFile::remove(incoming);
    return false;
}
