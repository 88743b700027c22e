#include "store/backup.h"

#include "shell/file_ops.h"
#include "shell/ini_constants.h"
#include "shell/safe_file.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/budget_file.h"
#include "store/sql_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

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

TBackupStore::TBackupStore(TSettingsStore *storage)
    : m_storage(storage)
{
    BackupSettings.Location = DefaultLocation();
}

QString TBackupStore::DefaultLocation()
{
    return GetDocumentsFolder() + QStringLiteral("Penricot/Backup/");
}

void TBackupStore::ReadBackupSettings(bool force)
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
    // The settings dialog offers 0 to 20 copies; a hand-edited count is kept to that.
    BackupSettings.Histories =
        m_storage ? m_storage->ReadInteger(Ini::BackupHistories, 3, 0, MaxHistories) : 3;
    BackupSettingsRead = true;
}

void TBackupStore::WriteBackupSettings()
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

QStringList TBackupStore::HistoryList(const QString &alias) const
{
    return m_storage ? m_storage->ReadStringList(Ini::BackupHistoryList + alias) : QStringList();
}

QString TBackupStore::BackupFileName(const QString &budgetFile, const QDateTime &when,
                                     const QStringList &taken) const
{
    const QString base = withSeparator(BackupSettings.Location) +
                         QFileInfo(budgetFile).completeBaseName() + BackupSettings.Suffix +
                         QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const auto used = [&taken](const QString &name) {
        if (QFileInfo::exists(name))
            return true;
        for (const QString &t : taken)
            if (QDir::cleanPath(t) == QDir::cleanPath(name))
                return true;
        return false;
    };
    QString name = base + QStringLiteral(".pnrc");
    for (int n = 1; used(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".pnrc");
    return name;
}

namespace {

const QRegularExpression &copyStamp()
{
    static const QRegularExpression pattern(QStringLiteral(R"(_(\d{8}_\d{6})(?:_(\d+))?\.pnrc$)"));
    return pattern;
}

// The moment a copy's name carries, with its counter, as text that sorts in time order.
QString copyKey(const QString &path)
{
    const QRegularExpressionMatch m = copyStamp().match(path);
    if (!m.hasMatch())
        return QString();
    return m.captured(1) + QLatin1Char('_') + m.captured(2).rightJustified(9, QLatin1Char('0'));
}

} // namespace

bool TBackupStore::IsOwnBackup(const QString &budgetFile, const QString &path) const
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

bool TBackupStore::DoBackup(bool mandatory, const TBudgetFile *current, bool &dirty,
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
    const auto fail = [&](const QString &why) {
        dirty = wasDirty; // the file still needs its backup
        if (error)
            *error = why;
        return false;
    };

    const QString listPath = Ini::BackupHistoryList + current->FAlias;
    QStringList history = HistoryList(current->FAlias);
    history.removeDuplicates();
    ReadBackupSettings(false);
    QDir().mkpath(BackupSettings.Location);
    const QString copyPrefix =
        QFileInfo(current->FFileName).completeBaseName() + BackupSettings.Suffix + QLatin1Char('_');
    FileOps::RemoveStaleTemporaries(BackupSettings.Location, copyPrefix);
    const QString name = BackupFileName(current->FFileName, QDateTime::currentDateTime(), history);

    const auto storeHistory = [&](const QStringList &list) {
        if (!m_storage)
            return true;
        m_storage->WriteStringList(listPath, list);
        return m_storage->Flush();
    };
    // Listed before it is made: a copy a crash leaves behind is still rotated later, and a
    // name in the list is never given out again.
    history.append(name);
    if (!storeHistory(history))
        return fail(m_storage->LastError());

    if (hooks.closeConnection)
        hooks.closeConnection();
    QString copyError;
    if (!FileOps::CopyFileComplete(current->FFileName, name, false, &copyError)) {
        history.removeLast();
        storeHistory(history);
        return fail(copyError);
    }

    // Pruning: only listed copies of this file in the backup folder, and only those older
    // than the copy just made; other entries leave the list, their files untouched.
    QStringList earlier = history.mid(0, history.size() - 1);
    const QString newKey = copyKey(name);
    while (earlier.size() > BackupSettings.Histories) {
        const QString oldest = earlier.takeFirst();
        const QString key = copyKey(oldest);
        if (IsOwnBackup(current->FFileName, oldest) && !key.isEmpty() && key < newKey)
            QFile::remove(oldest);
    }
    earlier.append(name);
    if (!storeHistory(earlier))
        return fail(m_storage->LastError());
    return true;
}

namespace {

bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Moves a file and its engine companions (journal, log) to another name; companions first,
// then the file, so that a file is never beside a journal that is not its own.
bool movePair(const QString &from, const QString &to, QString *error)
{
    for (const QString &suffix : FileOps::CompanionSuffixes())
        if (exists(from + suffix) && !FileOps::MoveFile(from + suffix, to + suffix, false, error))
            return false;
    return FileOps::MoveFile(from, to, false, error);
}

bool hasCompanions(const QString &path)
{
    for (const QString &suffix : FileOps::CompanionSuffixes())
        if (exists(path + suffix))
            return true;
    return false;
}

// A free name beside `target` for a replaced file that stays: "home_replaced_20240105_101500.pnrc".
QString keptName(const QString &target)
{
    const QFileInfo info(target);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral("_replaced_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString extension =
        info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = stem + extension;
    for (int n = 1; exists(name) || hasCompanions(name); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + extension;
    return name;
}

// The file a symbolic link finally points to; the path itself otherwise.
QString resolvedTarget(const QString &target)
{
    QFileInfo info(target);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info = QFileInfo(info.symLinkTarget());
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

bool TBackupStore::RecoverInterruptedRestore(const QString &target)
{
    const QString path = resolvedTarget(target);
    const QString aside = FileOps::TildeName(path);
    if (exists(path) || !QFileInfo(aside).isFile())
        return false;
    // The journal of the file put back may still be beside the path (the kill came between
    // the two moves): then it is already where it belongs.
    for (const QString &suffix : FileOps::CompanionSuffixes())
        if (exists(aside + suffix) && !exists(path + suffix))
            FileOps::MoveFile(aside + suffix, path + suffix, false);
    return FileOps::MoveFile(aside, path, false);
}

bool TBackupStore::RestoreDatabase(const QString &backup, const QString &target,
                                   const std::function<void()> &closeConnection, QString *error,
                                   QString *keptAs, const QString &password)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (closeConnection)
        closeConnection();
    const QString path = resolvedTarget(target);
    const QString shown = QDir::toNativeSeparators(path);
    if (const QString reason = SafeFile::UnusableReason(backup); !reason.isEmpty())
        return fail(QDir::toNativeSeparators(backup) + QLatin1Char(' ') + reason +
                    QLatin1Char('.'));
    const QFileInfo info(path);
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder, not a budget file.").arg(shown));
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 is not a regular file.").arg(shown));

    RecoverInterruptedRestore(path);
    const QString aside = FileOps::TildeName(path);
    const QString incoming = aside + QLatin1Char('_');
    // A file left aside by an earlier restore is someone's data: it is kept under a name of
    // its own, never deleted.
    if (exists(aside) && !movePair(aside, keptName(path), error))
        return false;
    FileOps::RemoveStaleTemporaries(info.absolutePath(), QFileInfo(incoming).fileName());
    QFile::remove(incoming); // only ever a copy of a backup
    if (!FileOps::CopyFileComplete(backup, incoming, false, error))
        return false;

    const bool hadTarget = QFileInfo::exists(path);
    // The current file's write lock is held until the restored file is in place: no other
    // process commits into the file being replaced, and one that waited for the lock finds
    // the path renamed when it gets it (TSqlTransaction). Opening it also rolls an interrupted
    // write back into it, so its journal is never left beside the restored file. A file that
    // cannot be opened (an encrypted one without its password) is moved as it is, its journal
    // with it.
    TSqlConnection holder;
    std::optional<TSqlTransaction> hold;
    if (hadTarget) {
        try {
            holder.Open(path, password);
        } catch (const TDatabaseError &) {
        }
        if (holder.IsOpen() && !holder.IsReadOnly()) {
            try {
                hold.emplace(holder);
            } catch (const TDatabaseError &e) {
                QFile::remove(incoming);
                return fail(e.message());
            }
        }
    }
    if (hadTarget && !movePair(path, aside, error)) {
        RecoverInterruptedRestore(path);
        QFile::remove(incoming);
        return false;
    }
    if (!FileOps::MoveFile(incoming, path, false, error)) {
        // Put back exactly as it was.
        if (hadTarget)
            RecoverInterruptedRestore(path);
        QFile::remove(incoming);
        return false;
    }
    hold.reset();
    holder.Close();
    if (!hadTarget)
        return true;
    QString where;
    if (!hasCompanions(aside) && FileOps::MoveToTrash(aside, &where)) {
        if (keptAs)
            *keptAs = where;
        return true;
    }
    // No usable trash: the replaced file stays beside the budget file.
    const QString kept = keptName(path);
    if (movePair(aside, kept, nullptr))
        where = kept;
    else
        where = aside;
    if (keptAs)
        *keptAs = where;
    return true;
}
