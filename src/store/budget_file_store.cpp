#include "store/budget_file_store.h"

#include "i18n/section_texts.h"
#include "shell/file_ops.h"
#include "shell/prompts.h"
#include "shell/safe_file.h"
#include "shell/utils.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/db_schema.h"
#include "store/sealed_vfs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <optional>

#include <sys/file.h>

namespace {

QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : c;
}

} // namespace

TBudgetFileStore::TBudgetFileStore(TDatabase &db, const TSectionTexts &texts,
                                   TSettingsStore *settings)
    : m_db(db)
    , m_texts(texts)
    , m_files(settings)
{}

QString TBudgetFileStore::GetDBFileName() const
{
    return CurrentBudgetFile ? CurrentBudgetFile->FFileName : QString();
}

QString TBudgetFileStore::DataFolder()
{
    return GetDataFolder(GetProductName(), QStringLiteral("Select a folder to save data file"));
}

QString TBudgetFileStore::GetNewBudgetFileName(bool takeFirst) const
{
    return TBudgetFileList::GetNewBudgetFileName(DataFolder(), takeFirst,
                                                 [] { QCoreApplication::processEvents(); });
}

QString TBudgetFileStore::GetNewBudgetAlias() const
{
    return m_files.GetNewBudgetAlias(m_texts.Text(30018, QStringLiteral("My Finances")));
}

TBudgetFile *TBudgetFileStore::EntryForFile(const QString &fileName)
{
    if (TBudgetFile *entry = m_files.GetBudgetFileByFileName(fileName))
        return entry;
    TBudgetFile *entry = m_files.Add(fileName, GetNewBudgetAlias());
    m_files.SaveBudgetFiles();
    return entry;
}

TBudgetFile *TBudgetFileStore::GetBudgetFileToLoad(const QString &requested)
{
    const QString defaultPath = m_files.GetDefaultBudgetFileName();
    m_files.LoadBudgetFiles();
    if (!requested.isEmpty() && QFileInfo(requested).isFile())
        return EntryForFile(QFileInfo(requested).absoluteFilePath());
    // A restore killed half-way left the file beside its path: it is put back rather than an
    // empty budget made in its place.
    if (!defaultPath.isEmpty())
        recoverInterruptedRestore(defaultPath);
    if (!defaultPath.isEmpty() && QFileInfo::exists(defaultPath))
        return EntryForFile(defaultPath);
    const QString path = GetNewBudgetFileName(true);
    recoverInterruptedRestore(path);
    // The standard file may be listed already (its entry kept its alias).
    TBudgetFile *entry = m_files.GetBudgetFileByFileName(path);
    if (!entry)
        entry = m_files.Add(path, GetNewBudgetAlias());
    if (!QFileInfo::exists(path))
        CreateDataBaseFile(path);
    m_files.SaveBudgetFiles();
    m_files.SetDefaultBudgetFileName(entry);
    return entry;
}

void TBudgetFileStore::LoadDatabase()
{
    if (!CurrentBudgetFile)
        return;
    m_db.DBConnectionClose();
    const QString path = CurrentBudgetFile->FFileName;
    recoverInterruptedRestore(path);
    if (!QFileInfo::exists(path))
        return;
    // A password kept from before counts as tried: when it fails the prompt says so.
    bool tried = !password.isEmpty();
    for (;;) {
        m_db.SetConnectionParameters(path, password);
        try {
            m_db.DBConnectionOpen();
            break;
        } catch (const TDatabaseError &error) {
            if (error.kind() == TDatabaseError::Kind::PasswordFailed) {
                QString typed;
                if (Prompts()->AskPassword(path, CurrentBudgetFile->FAlias, tried, typed)) {
                    password = typed;
                    tried = true;
                    continue;
                }
                m_db.SetConnectionParameters(path, QString());
                return;
            }
            ShowMessageBox(error.message(), Mb::Ok | Mb::IconInformation);
            return;
        }
    }
    if (!m_db.ConvertedOriginal().isEmpty())
        ShowMessageBox(QStringLiteral("The budget file \"%1\" was converted to the current "
                                      "format; the original is kept as \"%2\".")
                           .arg(QDir::toNativeSeparators(path),
                                QDir::toNativeSeparators(m_db.ConvertedOriginal())),
                       Mb::Ok | Mb::IconInformation);
    if (!m_db.CheckFailure().isEmpty()) {
        // A damaged file stays open for reading; the newest backup is offered in its place.
        const QString newest = NewestBackup(*CurrentBudgetFile);
        if (newest.isEmpty()) {
            ShowMessageBox(m_db.CheckFailure() + QStringLiteral(" There is no backup of it."),
                           Mb::Ok | Mb::IconWarning);
        } else if (ShowMessageBox(m_db.CheckFailure() +
                                      QStringLiteral(" The newest backup is \"%1\". Restore it "
                                                     "now? The damaged file is kept.")
                                          .arg(QDir::toNativeSeparators(newest)),
                                  Mb::YesNo | Mb::IconWarning) == Id::Yes) {
            QString error;
            if (TBackupStore::RestoreDatabase(
                    newest, path, [this] { m_db.DBConnectionClose(); }, &error, nullptr,
                    password)) {
                LoadDatabase();
                return;
            }
            ShowMessageBox(error, Mb::Ok | Mb::IconWarning);
            m_db.SetConnectionParameters(path, password);
            try {
                m_db.DBConnectionOpen();
            } catch (const TDatabaseError &reopen) {
                ShowMessageBox(reopen.message(), Mb::Ok | Mb::IconInformation);
                return;
            }
        }
    } else if (m_db.Connection().IsReadOnly())
        ShowMessageBox(QStringLiteral("The budget file \"%1\" is read-only. It is open for "
                                      "reading; changes cannot be saved.")
                           .arg(QDir::toNativeSeparators(path)),
                       Mb::Ok | Mb::IconInformation);
    try {
        m_db.CheckDatabase();
    } catch (const TDatabaseError &error) {
        // Another program's database is not read as a budget at all.
        if (error.kind() == TDatabaseError::Kind::Untrusted)
            m_db.DBConnectionClose();
        // The file stays open: what is there can still be read, and the user learns why the
        // upgrade did not happen.
        ShowMessageBox(error.message(), Mb::Ok | Mb::IconInformation);
    }
}

void TBudgetFileStore::recoverInterruptedRestore(const QString &path)
{
    if (TBackupStore::RecoverInterruptedRestore(path))
        ShowMessageBox(QStringLiteral("A restore of \"%1\" was interrupted; the budget file it "
                                      "was replacing has been put back in place.")
                           .arg(QDir::toNativeSeparators(path)),
                       Mb::Ok | Mb::IconInformation);
}

bool TBudgetFileStore::ChangeDatabaseTo(TBudgetFile *entry)
{
    if (OnLeavingBudgetFile && m_db.CheckConnection())
        OnLeavingBudgetFile();
    CurrentBudgetFile = entry;
    m_files.SaveBudgetFiles();
    m_db.DBConnectionClose();
    password.clear();
    m_db.SetConnectionParameters(GetDBFileName(), QString());
    return m_db.CheckConnection();
}

bool TBudgetFileStore::CreateDataBaseFile(const QString &path)
{
    try {
        CreateBudgetFile(path, m_db.Schema);
        return true;
    } catch (const TDatabaseError &error) {
        LastError = error.message();
        QString text =
            m_texts.Text(30002, QStringLiteral("The application has tried to create a "
                                               "budget file and received this message: %s "
                                               "Would you like to report it?"));
        text.replace(QStringLiteral("%s"), error.message());
        // There is no crash reporter to hand the error to: either answer leaves it here.
        ShowMessageBox(text, Mb::YesNo | Mb::IconWarning);
        return false;
    }
}

QString TBudgetFileStore::NewestBackup(const TBudgetFile &entry) const
{
    const TBackupStore backups(m_files.Storage());
    QString newest;
    QDateTime when;
    for (const QString &copy : backups.HistoryList(entry.FAlias)) {
        const QFileInfo info(copy);
        if (info.isFile() && (newest.isEmpty() || info.lastModified() > when)) {
            newest = copy;
            when = info.lastModified();
        }
    }
    return newest;
}

void TBudgetFileStore::RemoveBudgetFile(TBudgetFile *entry)
{
    if (!entry)
        return;
    if (entry == CurrentBudgetFile) {
        CurrentBudgetFile = nullptr;
        m_db.DBConnectionClose();
        password.clear();
    }
    m_files.Remove(entry);
    m_files.SaveBudgetFiles();
}

bool TBudgetFileStore::replaceByExport(const QString &key)
{
    const QString path = GetDBFileName();
    TSqlConnection &connection = m_db.Connection();
    // A second connection holds the file's write lock from before the export until the new
    // file is in place: no other process commits into the file while it is copied, and one
    // that waited for the lock finds the path renamed when it gets it (TSqlTransaction).
    TSqlConnection holder;
    std::optional<TSqlTransaction> hold;
    try {
        holder.OpenBeside(connection);
        hold.emplace(holder);
        if (connection.FileReplaced())
            throw TDatabaseError(QStringLiteral("The budget file \"%1\" was replaced by another "
                                                "program after it was opened; open it again.")
                                     .arg(QDir::toNativeSeparators(path)),
                                 TDatabaseError::Kind::Replaced);
    } catch (const TDatabaseError &error) {
        LastError = error.message();
        return false;
    }
    // Exports a killed process left beside the file are removed; this one stays locked while
    // it is written, so that no other process takes it for a leftover.
    FileOps::RemoveStaleTemporaries(QFileInfo(path).absolutePath(),
                                    QFileInfo(path).fileName() + QLatin1Char('.'));
    QTemporaryFile work(path + QStringLiteral(".XXXXXX.part"));
    if (!work.open()) {
        LastError = work.errorString();
        return false;
    }
    work.setAutoRemove(false);
    ::flock(work.handle(), LOCK_EX | LOCK_NB);
    const QString fresh = work.fileName();
    try {
        connection.ExportTo(fresh, key);
    } catch (const TDatabaseError &error) {
        LastError = error.message();
        QFile::remove(fresh);
        return false;
    }
    QString syncError;
    if (QFileInfo(fresh).size() <= 0 || !SafeFile::SyncFile(fresh, &syncError)) {
        LastError = syncError;
        QFile::remove(fresh);
        return false;
    }
    m_db.DBConnectionClose();
    // One rename puts the new file in place: at every moment the path holds a whole file.
    if (!FileOps::MoveFile(fresh, path, true, &LastError)) {
        QFile::remove(fresh);
        return false;
    }
    return true;
}

bool TBudgetFileStore::SetDBPassword(const QString &newPassword)
{
    BackupsRekeyed.clear();
    BackupsLeft.clear();
    if (!m_db.CheckConnection())
        return false;
    const QString oldPassword = m_db.ConnectionParameters().Password;
    // A new key changes no data: the file's need for a backup stays as it was.
    const bool wasDirty = m_db.Dirty;
    m_db.Dirty = true;
    if (!replaceByExport(newPassword))
        return false;
    m_db.Dirty = wasDirty;
    password = newPassword;
    m_db.SetConnectionParameters(GetDBFileName(), password);
    rekeyBackups(oldPassword, newPassword);
    return true;
}

void TBudgetFileStore::rekeyBackups(const QString &oldPassword, const QString &newPassword)
{
    if (!CurrentBudgetFile)
        return;
    const TBackupStore backups(m_files.Storage());
    const QString file = canonical(GetDBFileName());
    QStringList seen;
    for (const QString &listed : backups.HistoryList(CurrentBudgetFile->FAlias)) {
        const QString copy = canonical(listed);
        if (!QFileInfo(copy).isFile() || copy == file || seen.contains(copy))
            continue;
        seen << copy;
        const auto leave = [&](const QString &why) { BackupsLeft.append({copy, why}); };
        const bool plain = TSqlConnection::HasPlainHeader(copy);
        if (!plain && !TSqlConnection::IsSealed(copy)) {
            leave(QStringLiteral("it is not a budget file of this version (an older protected "
                                 "copy, or damaged)"));
            continue;
        }
        // Already as the file is now.
        if (plain ? newPassword.isEmpty()
                  : !newPassword.isEmpty() && SealedVfs::KeyForFile(copy, newPassword)) {
            continue;
        }
        if (!plain && (oldPassword.isEmpty() || !SealedVfs::KeyForFile(copy, oldPassword))) {
            leave(QStringLiteral("it has a password of its own, not the file's old one; it still "
                                 "opens with that password"));
            continue;
        }
        const QFileInfo before(copy);
        // What a killed rewrite left beside the copy goes; a running one holds its lock.
        FileOps::RemoveStaleTemporaries(before.absolutePath(),
                                        before.fileName() + QLatin1Char('.'));
        TSqlConnection connection;
        QTemporaryFile work(copy + QStringLiteral(".XXXXXX.part"));
        try {
            connection.Open(copy, oldPassword, TSqlConnection::OpenMode::ReadOnly);
            if (!work.open())
                throw TDatabaseError(work.errorString());
            work.setAutoRemove(false);
            ::flock(work.handle(), LOCK_EX | LOCK_NB);
            connection.ExportTo(work.fileName(), newPassword);
            connection.Close();
        } catch (const TDatabaseError &error) {
            if (work.isOpen())
                QFile::remove(work.fileName());
            leave(error.message());
            continue;
        }
        QString error;
        QFile fresh(work.fileName());
        // The copy keeps its time (the newest backup is found by it) and its permissions.
        const bool kept =
            fresh.open(QIODevice::ReadWrite) &&
            fresh.setFileTime(before.lastModified(), QFileDevice::FileModificationTime) &&
            fresh.setPermissions(before.permissions());
        fresh.close();
        if (!kept || !SafeFile::SyncFile(work.fileName(), &error) ||
            !FileOps::MoveFile(work.fileName(), copy, true, &error)) {
            QFile::remove(work.fileName());
            leave(error.isEmpty() ? fresh.errorString() : error);
            continue;
        }
        BackupsRekeyed << copy;
    }
}

bool TBudgetFileStore::CompactDatabase()
{
    if (!m_db.CheckConnection())
        return false;
    return replaceByExport(password);
}

bool TBudgetFileStore::BackupCompactDatabase(const QString &source, const QString &target)
{
    try {
        TSqlConnection connection;
        connection.Open(source, password);
        connection.ExportTo(target, password);
        return true;
    } catch (const TDatabaseError &error) {
        LastError = error.message();
        ShowMessageBox(error.message(), Mb::Ok | Mb::IconInformation);
        return false;
    }
}

bool TBudgetFileStore::SaveDatabaseCopyTo(const QString &target)
{
    const QString source = GetDBFileName();
    if (source.isEmpty() || !QFileInfo::exists(source))
        return false;
    // Copying the file onto itself would first send it to the trash.
    if (canonical(source) == canonical(target)) {
        LastError = QStringLiteral("The copy cannot replace the budget file itself.");
        return false;
    }
    m_db.DBConnectionClose();
    // The file replaced goes to the trash when there is one; otherwise the copy replaces it in
    // one rename, as the user asked.
    if (QFileInfo::exists(target))
        FileOps::MoveToTrash(target);
    return FileOps::CopyFileComplete(source, target, true, &LastError);
}
