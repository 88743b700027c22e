#pragma once

#include "store/budget_file_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDatabase;
class TSectionTexts;

// Opening, creating, switching, protecting, compacting and copying budget files. Works on the
// data module's one connection; failures that the user should see are shown through the
// prompts and reported as false, never as half-done files: a file is only ever replaced by a
// complete new one.
class TBudgetFileStore
{
public:
    // The list of budget files is kept in `settings` (none: not kept).
    TBudgetFileStore(TDatabase &db, const TSectionTexts &texts, TSettingsStore *settings);

    TBudgetFileList &BudgetFiles() { return m_files; }
    const TBudgetFileList &BudgetFiles() const { return m_files; }

    TBudgetFile *CurrentBudgetFile = nullptr;
    // Opened the current file; never written anywhere.
    QString password;

    // Called before the current file is left (remembers its current transaction).
    std::function<void()> OnLeavingBudgetFile;

    bool LoadBudgetFiles() { return m_files.LoadBudgetFiles(); }
    bool SaveBudgetFiles() { return m_files.SaveBudgetFiles(); }
    QString GetDBFileName() const;

    // The data folder where new budget files go.
    static QString DataFolder();
    QString GetNewBudgetFileName(bool takeFirst) const;
    QString GetNewBudgetAlias() const;

    // The entry to open at start: `requested` (an existing file named on the command line,
    // listed when new) or else the default; creates (or adopts) the standard file when there
    // is no usable default.
    TBudgetFile *GetBudgetFileToLoad(const QString &requested = QString());
    // The list's entry for the existing file `fileName`, added (and the list saved) when new.
    TBudgetFile *EntryForFile(const QString &fileName);
    // Opens the current entry with the password loop and brings its layout up to date. A
    // missing file opens nothing and says nothing.
    void LoadDatabase();
    // Leaves the current file for `entry`; the caller reloads. Returns whether connected.
    bool ChangeDatabaseTo(TBudgetFile *entry);
    // Creates an empty budget file without password.
    bool CreateDataBaseFile(const QString &path);
    // The newest existing copy in the entry's backup history; empty when there is none.
    QString NewestBackup(const TBudgetFile &entry) const;
    // Removes the entry; the current file is closed first. Does not touch the file.
    void RemoveBudgetFile(TBudgetFile *entry);

    // Sets, changes or (empty) removes the password of the open file. False with LastError set
    // when it failed (nothing is shown: the command's caller reports it). Then the copies in
    // the file's backup history are written anew with the new password (each aside and renamed,
    // keeping its time), so that every backup opens with the file's password; what could not
    // be is in BackupsLeft.
    bool SetDBPassword(const QString &newPassword);
    // A backup of the current file that a password change left as it was, and why.
    struct TBackupLeft
    {
        QString Backup;
        QString Reason;
    };
    // Of the last SetDBPassword: the backups written anew and those left as they were.
    QStringList BackupsRekeyed;
    QList<TBackupLeft> BackupsLeft;
    bool CompactDatabase();
    // Writes a compacted copy of `source` (opened with the current password) to `target`.
    bool BackupCompactDatabase(const QString &source, const QString &target);
    bool SaveDatabaseCopyTo(const QString &target);

    // The last error text of a file operation (for messages); never holds a password.
    QString LastError;

private:
    // Puts back a file that an interrupted restore left aside, and says so.
    void recoverInterruptedRestore(const QString &path);
    // Writes the open file anew through an export with `key` to a temporary file beside it,
    // syncs it and renames it over the original in one step.
    bool replaceByExport(const QString &key);
    // Writes the copies in the current file's backup history anew with newPassword.
    void rekeyBackups(const QString &oldPassword, const QString &newPassword);

    TDatabase &m_db;
    const TSectionTexts &m_texts;
    TBudgetFileList m_files;
};
