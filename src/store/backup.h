#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class SettingsStore;
class TBudgetFile;

struct TBackupSettings
{
    QString Location; // with a trailing separator
    QString Suffix = QStringLiteral("_backup");
    int Histories = 3;
};

// Timestamped copies of budget files and their per-alias history.
class BackupStore
{
public:
    explicit BackupStore(SettingsStore *storage);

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
    // the copy is not mandatory. The copy is complete or absent; old copies are pruned only
    // after it succeeded, and only files in the backup folder that carry this file's backup
    // name. On failure `dirty` is as it was and `error` says why.
    bool DoBackup(bool mandatory, const TBudgetFile *current, bool &dirty, const Hooks &hooks,
                  QString *error = nullptr);

    // Replaces `target` by the copy `backup`. The current file is moved aside first and only
    // goes to the trash once the restored file is in place; any failure puts it back.
    // `trashedAs` receives where the replaced file went.
    static bool RestoreDatabase(const QString &backup, const QString &target,
                                const std::function<void()> &closeConnection,
                                QString *error = nullptr, QString *trashedAs = nullptr);

    // The first free copy name for `budgetFile` at `when`.
    QString BackupFileName(const QString &budgetFile, const QDateTime &when) const;
    // Whether `path` is one of this budget file's copies in the backup folder.
    bool IsOwnBackup(const QString &budgetFile, const QString &path) const;

private:
    SettingsStore *m_storage;
};
