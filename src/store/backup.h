#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TSettingsStore;
class TBudgetFile;

struct TBackupSettings
{
    QString Location; // with a trailing separator
    QString Suffix = QStringLiteral("_backup");
    int Histories = 3;
};

// Timestamped copies of budget files and their per-alias history.
class TBackupStore
{
public:
    explicit TBackupStore(TSettingsStore *storage);

    // The most earlier copies kept per budget file (the settings dialog's limit).
    static constexpr int MaxHistories = 20;

    TBackupSettings BackupSettings;
    bool BackupSettingsRead = false;
    bool BackupSettingsSet = false;

    // The folder Backup in the normal data folder, with a separator.
    static QString DefaultLocation();

    void ReadBackupSettings(bool force);
    void WriteBackupSettings();

    QStringList HistoryList(const QString &alias) const;

    // What a copy needs from the data module.
    struct Hooks
    {
        std::function<void()> saveCurrentTransaction; // remember the file's current transaction
        std::function<void()> closeConnection;        // so the copy cannot catch a half write
    };

    // Copies the budget file into the backup folder unless nothing changed (`dirty` false) and
    // the copy is not mandatory. The copy's name is listed before the copy is made, so every
    // copy is in the history; the copy is complete or absent; temporaries of killed copies are
    // removed. Old copies are pruned only after the copy succeeded, and only listed files in
    // the backup folder that carry this file's backup name and are older than the new copy.
    // On failure (also when the history cannot be saved) `dirty` is as it was and `error` says
    // why.
    bool DoBackup(bool mandatory, const TBudgetFile *current, bool &dirty, const Hooks &hooks,
                  QString *error = nullptr);

    // Replaces `target` (a budget file, or a path where one is missing; a symbolic link is
    // followed) by the copy `backup`. The current file's journal is resolved (or travels with
    // it) and the file is moved aside; once the restored file is in place the replaced one
    // goes to the trash or, when there is none, stays beside the target under a name of its
    // own. It is never deleted. Any failure puts the current file back exactly. `keptAs`
    // receives where the replaced file is now. `password` (the current file's) lets an
    // interrupted write of an encrypted file be rolled back first.
    static bool RestoreDatabase(const QString &backup, const QString &target,
                                const std::function<void()> &closeConnection,
                                QString *error = nullptr, QString *keptAs = nullptr,
                                const QString &password = QString());

    // A restore of `target` killed after it moved the current file aside leaves no file at
    // the path: puts the file (and its journal) back. True when it did.
    static bool RecoverInterruptedRestore(const QString &target);

    // The first free copy name for `budgetFile` at `when`: neither on disk nor in `taken`.
    QString BackupFileName(const QString &budgetFile, const QDateTime &when,
                           const QStringList &taken = QStringList()) const;
    // Whether `path` is one of this budget file's copies in the backup folder.
    bool IsOwnBackup(const QString &budgetFile, const QString &path) const;

private:
    TSettingsStore *m_storage;
};
