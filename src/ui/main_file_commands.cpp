// The File menu: budget files, passwords, copies, backups.

#include "ui/main.h"

#include "app/file_commands.h"
#include "data/data_module.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/budget_file.h"
#include "store/form_backup_setup.h"
#include "store/form_budget_file_manager.h"
#include "store/form_db_password.h"
#include "store/sql_engine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A file dialog pattern for the copies of `budgetFile`: the dialog splits patterns at spaces
// and reads brackets, so such characters match as any one character.
QString ownBackupPattern(const QString &budgetFile, const QString &suffix)
{
    QString stem = QFileInfo(budgetFile).completeBaseName() + suffix;
    for (QChar &c : stem)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            c = QLatin1Char('?');
    return stem + QStringLiteral("_*.pnrc");
}

// Sets the application's wait cursor for as long as an instance lives. The destructor restores it
// also when the guarded work throws.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Identifies a file by its device and inode rather than by its name, so a different file put under
// the same path is told apart. An empty path or a failing stat returns false and leaves both
// outputs untouched.
bool fileIdentity(const QString &path, quint64 &device, quint64 &inode)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = quint64(info.st_dev);
    inode = quint64(info.st_ino);
    return true;
}

} // namespace

// An empty m_openFile means there is nothing to check, either because no file is connected or
// because stat failed. checkBudgetFileInPlace then returns true at once.
void TfmMain::rememberBudgetFile()
{
    m_openFile.clear();
    if (!connected())
        return;
    const QString path = m_dm->Connection().fileName();
    if (fileIdentity(path, m_openDevice, m_openInode))
        m_openFile = path;
}

// Returns whether the connection may still be used. It returns true when nothing is remembered,
// when the identity is unchanged, or when a check is already running. Otherwise there are three
// outcomes: a replaced file is reloaded, a vanished file may be saved back and reloaded, or the
// connection is closed and false is returned.
bool TfmMain::checkBudgetFileInPlace()
{
    if (!connected() || m_openFile.isEmpty() || m_checkingFile)
        return true;
    quint64 device = 0;
    quint64 inode = 0;
    if (fileIdentity(m_openFile, device, inode) && device == m_openDevice && inode == m_openInode)
        return true;
    // The data of the open file now lives only in this connection: writing on would lose it.
    m_checkingFile = true;
    // Resets m_checkingFile on every way out, including the throw when the rename fails.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_checkingFile};
    const QString path = m_openFile;
    // The path exists but its device or inode differs, so a different file now stands there.
    if (QFileInfo::exists(path)) {
        // Another file took its place: that one is the budget file now.
        ShowMessageBox(m_texts(TMainTexts::idFileUnavailable) + QLatin1String("\n\n") + path,
                       Mb::Ok | Mb::IconWarning);
        SuspendViews();
        ReloadBudgetFile();
        return connected();
    }
    const QString question = m_texts(TMainTexts::idFileUnavailable) + QLatin1String("\n\n") + path +
                             QLatin1String("\n\n") + m_texts(TMainTexts::idSaveBack);
    if (ShowMessageBox(question, Mb::YesNo | Mb::IconWarning) == Id::Yes) {
        // Written beside its place first, then moved there: a half-written copy never takes
        // the budget file's name.
        const QString aside = path + QStringLiteral(".saving");
        // Clears any leftover of an earlier attempt under the side name before exporting.
        QFile::remove(aside);
        m_dm->Connection().ExportTo(aside, m_dm->ConnectionParameters().Password);
        // If the rename fails, the side file is removed and an error is thrown. The views have not
        // been suspended yet on this path.
        if (!QFile::rename(aside, path)) {
            QFile::remove(aside);
            throw TDatabaseError(QStringLiteral("The file \"%1\" cannot be written.")
                                     .arg(QDir::toNativeSeparators(path)));
        }
        SuspendViews();
        ReloadBudgetFile();
        return connected();
    }
    // When the save is declined, the connection is closed, the remembered file is forgotten and
    // the views are cleared. The false result tells the caller to stop.
    m_dm->DBConnectionClose();
    m_openFile.clear();
    clearViews();
    return false;
}

// The file manager, the open command and the backup settings need only the data module. The open
// command is shown only while no file is connected. Password, compact, copy, backup and restore
// need an open file.
void TfmMain::UpdateFileMenu()
{
    const bool open = connected();
    mnOpenFileManager->setEnabled(m_dm != nullptr);
    mnOpenCurrent->setEnabled(m_dm != nullptr);
    mnOpenCurrent->setVisible(m_dm != nullptr && !open);
    mnBackupSettings->setEnabled(m_dm != nullptr);
    for (QAction *action : {mnSetPassword, mnCompact, mnSaveCopy, mnBackup, mnRestore})
        action->setEnabled(open);
}

// Returns false without a data module. Otherwise it opens the file manager if no file is
// connected, and the result is whether a file is connected afterwards.
bool TfmMain::ensureBudgetFileOpen()
{
    if (!m_dm)
        return false;
    if (!connected())
        mnOpenFileManagerClick();
    return connected();
}

// The views are suspended before the work starts. The file is reloaded in a destructor, so the
// reload also follows work that throws; that exception still propagates afterwards. Since
// WaitCursor is declared after Reload, it is destroyed first: the normal cursor is back before the
// reload and any error box. Reload errors are shown rather than thrown from the destructor.
void TfmMain::runFileWork(const std::function<void()> &work)
{
    SuspendViews();
    struct Reload
    {
        TfmMain *window;
        ~Reload()
        {
            try {
                window->ReloadBudgetFile();
            } catch (const std::exception &error) {
                ShowMessageBox(QString::fromUtf8(error.what()), Mb::Ok | Mb::IconError);
            }
        }
    } reload{this};
    WaitCursor wait;
    work();
}

void TfmMain::mnOpenFileManagerClick()
{
    if (!m_dm)
        return;
    TBudgetFile *chosen = TfmBudgetFileManager::GetBudgetFile(*m_dm, m_dm->BudgetFileStore(),
                                                              m_dm->CurrentBudgetFile(), this);
    // A cancelled dialog closes the main window if no budget file is current.
    if (!chosen) {
        // Without a budget file there is nothing to show.
        if (!m_dm->CurrentBudgetFile())
            close();
        return;
    }
    SuspendViews();
    // The views come back and an empty file is offered the default categories also when the
    // change fails; the failure itself is reported by the command.
    struct Finish
    {
        TfmMain *window;
        ~Finish()
        {
            try {
                window->ReloadBudgetFile();
                window->CheckEmptyCategories();
            } catch (const std::exception &error) {
                ShowMessageBox(QString::fromUtf8(error.what()), Mb::Ok | Mb::IconError);
            }
        }
    } finish{this};
    // Finish's destructor runs after this call whether or not it throws.
    m_dm->BudgetFileStore().ChangeDatabaseTo(chosen);
}

void TfmMain::mnSetPasswordClick()
{
    if (!connected())
        return;
    QString password;
    if (!TfmSetDBPassword::GetPassword(password, this))
        return;
    runFileWork([&] {
        QStringList notes;
        Commands::SetPassword(*m_dm, password, &notes);
        // Any notes from the command follow the confirmation. With one note or more, the list has
        // more than one entry, so the warning icon is used; with none, the information icon is.
        notes.prepend(m_texts(TMainTexts::idPasswordSet));
        ShowMessageBox(notes.join(QStringLiteral("\n\n")),
                       Mb::Ok | (notes.size() > 1 ? Mb::IconWarning : Mb::IconInformation));
    });
}

void TfmMain::mnCompactClick()
{
    if (!connected())
        return;
    runFileWork([&] {
        // runFileWork reloads the file after the compaction.
        Commands::Compact(*m_dm);
        ShowMessageBox(m_texts(TMainTexts::idCompacted), Mb::Ok | Mb::IconInformation);
    });
}

void TfmMain::mnSaveCopyClick(const QString &givenTarget)
{
    if (!connected())
        return;
    QString target = givenTarget;
    if (target.isEmpty()) {
        // The '&' is removed because it marks a mnemonic in the menu text. A non-empty givenTarget
        // skips the dialog entirely.
        QFileDialog dialog(this, mnSaveCopy->text().remove(QLatin1Char('&')), m_dm->GetDBFileName(),
                           budgetFileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix is added only to a chosen name that has none.
        dialog.setDefaultSuffix(QStringLiteral("pnrc"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        target = dialog.selectedFiles().first();
    }
    runFileWork([&] {
        TBudgetFileStore &store = m_dm->BudgetFileStore();
        if (store.SaveDatabaseCopyTo(target))
            ShowMessageBox(m_texts(TMainTexts::idCopySaved), Mb::Ok | Mb::IconInformation);
        else
            ShowMessageBox(m_texts(TMainTexts::idCopyFailed) + QLatin1Char('\n') + store.LastError,
                           Mb::Ok | Mb::IconError);
    });
}

void TfmMain::mnBackupClick()
{
    if (!connected())
        return;
    TBackupStore &backups = m_dm->Backups();
    backups.ReadBackupSettings(false);
    // Without backup settings, the settings dialog is offered first. The second check reads the
    // flag again, so cancelling that dialog means no backup.
    if (!backups.BackupSettingsSet)
        mnBackupSettingsClick();
    if (!backups.BackupSettingsSet)
        return;
    runFileWork([&] {
        QString error;
        if (m_dm->DoBackup(true, &error))
            ShowMessageBox(m_texts(TMainTexts::idBackupDone), Mb::Ok | Mb::IconInformation);
        else
            ShowMessageBox(m_texts(TMainTexts::idBackupFailed) + QLatin1Char('\n') + error,
                           Mb::Ok | Mb::IconError);
    });
}

void TfmMain::mnRestoreClick(const QString &givenSource)
{
    if (!connected())
        return;
    TBackupStore &backups = m_dm->Backups();
    backups.ReadBackupSettings(false);
    const QString target = m_dm->GetDBFileName();
    const TBudgetFile *current = m_dm->CurrentBudgetFile();
    // The file is named to the user by its alias, or by its base name when it has no alias.
    const QString openName = current && !current->FAlias.isEmpty()
                                 ? current->FAlias
                                 : QFileInfo(target).completeBaseName();
    QString source = givenSource;
    if (source.isEmpty()) {
        QFileDialog dialog(this, mnRestore->text().remove(QLatin1Char('&')),
                           backups.BackupSettings.Location);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The open file's own copies come first and alone; other files' copies take a choice.
        dialog.setNameFilters({m_texts.Format(TMainTexts::idOwnBackups, {openName}) +
                                   QStringLiteral(" (%1)").arg(
                                       ownBackupPattern(target, backups.BackupSettings.Suffix)),
                               budgetFileFilter()});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        source = dialog.selectedFiles().constFirst();
    }
    // A source that does not exist skips both questions and the restore, and ends in the failure
    // message.
    if (QFileInfo::exists(source)) {
        const QString copyName = QFileInfo(source).fileName();
        // Restoring a copy of another file requires a Yes. DefButton2 makes No the default.
        if (!backups.IsOwnBackup(target, source) &&
            ShowMessageBox(
                m_texts.Format(TMainTexts::idRestoreOtherFile, {copyName, openName, openName}),
                Mb::YesNo | Mb::IconWarning | Mb::DefButton2) != Id::Yes)
            return;
        // The file counts as protected if the connection has a password or the target file is
        // sealed. An unsealed copy would drop that protection, so a further Yes is required.
        const bool protectedNow =
            !m_dm->ConnectionParameters().Password.isEmpty() || TSqlConnection::IsSealed(target);
        if (protectedNow && !TSqlConnection::IsSealed(source) &&
            ShowMessageBox(m_texts.Format(TMainTexts::idRestoreDropsPassword, {openName, copyName}),
                           Mb::YesNo | Mb::IconWarning | Mb::DefButton2) != Id::Yes)
            return;
    }
    bool restored = false;
    if (QFileInfo::exists(source))
        runFileWork([&] {
            try {
                // A TCommandError leaves restored false. Any other exception propagates out
                // through runFileWork.
                Commands::Restore(
                    source, m_dm->GetDBFileName(), [this] { m_dm->DBConnectionClose(); },
                    m_dm->ConnectionParameters().Password);
                restored = true;
            } catch (const TCommandError &) {
                // Reported below as the restore's failure; the file is as it was.
            }
        });
    // Both outcomes use the information icon.
    ShowMessageBox(restored ? m_texts(TMainTexts::idRestored)
                            : m_texts(TMainTexts::idRestoreFailed),
                   Mb::Ok | Mb::IconInformation);
}

void TfmMain::mnBackupSettingsClick()
{
    if (!m_dm)
        return;
    TBackupStore &backups = m_dm->Backups();
    backups.ReadBackupSettings(false);
    // The settings are written only when the dialog is accepted.
    if (TfmBackupSetup::GetSettings(backups.BackupSettings, this))
        backups.WriteBackupSettings();
}
