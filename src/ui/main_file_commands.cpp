// The File menu: budget files, passwords, copies, backups.

#include "ui/main.h"

#include "data/data_module.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/form_backup_setup.h"
#include "store/form_budget_file_manager.h"
#include "store/form_db_password.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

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

bool TfmMain::ensureBudgetFileOpen()
{
    if (!m_dm)
        return false;
    if (!connected())
        mnOpenFileManagerClick();
    return connected();
}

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
    TBudgetFile *chosen =
        TfmBudgetFileManager::GetBudgetFile(*m_dm, m_dm->CurrentBudgetFile(), this);
    if (!chosen) {
        // Without a budget file there is nothing to show.
        if (!m_dm->CurrentBudgetFile())
            close();
        return;
    }
    SuspendViews();
    struct Check
    {
        TfmMain *window;
        ~Check()
        {
            try {
                window->CheckEmptyCategories();
            } catch (const std::exception &) {
            }
        }
    } check{this};
    m_dm->BudgetFileStore().ChangeDatabaseTo(chosen);
    ReloadBudgetFile();
}

void TfmMain::mnSetPasswordClick()
{
    if (!connected())
        return;
    QString password;
    if (!TfmSetDBPassword::GetPassword(password, this))
        return;
    runFileWork([&] {
        if (m_dm->BudgetFileStore().SetDBPassword(password))
            ShowMessageBox(m_texts(TMainTexts::idPasswordSet), Mb::Ok | Mb::IconInformation);
    });
}

void TfmMain::mnCompactClick()
{
    if (!connected())
        return;
    runFileWork([&] {
        if (m_dm->BudgetFileStore().CompactDatabase())
            ShowMessageBox(m_texts(TMainTexts::idCompacted), Mb::Ok | Mb::IconInformation);
    });
}

void TfmMain::mnSaveCopyClick(const QString &givenTarget)
{
    if (!connected())
        return;
    QString target = givenTarget;
    if (target.isEmpty()) {
        QFileDialog dialog(this, mnSaveCopy->text().remove(QLatin1Char('&')),
                           m_dm->GetDBFileName(), budgetFileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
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
            ShowMessageBox(m_texts(TMainTexts::idCopyFailed) + QLatin1Char('\n') +
                               store.LastError,
                           Mb::Ok | Mb::IconError);
    });
}

void TfmMain::mnBackupClick()
{
    if (!connected())
        return;
    BackupStore &backups = m_dm->Backups();
    backups.ReadBackupSettings(false);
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
    QString source = givenSource;
    if (source.isEmpty()) {
        m_dm->Backups().ReadBackupSettings(false);
        source = QFileDialog::getOpenFileName(this, mnRestore->text().remove(QLatin1Char('&')),
                                              m_dm->Backups().BackupSettings.Location,
                                              budgetFileFilter());
        if (source.isEmpty())
            return;
    }
    bool restored = false;
    if (QFileInfo::exists(source))
        runFileWork([&] { restored = m_dm->RestoreDatabase(source, m_dm->GetDBFileName()); });
    ShowMessageBox(restored ? m_texts(TMainTexts::idRestored)
                            : m_texts(TMainTexts::idRestoreFailed),
                   Mb::Ok | Mb::IconInformation);
}

void TfmMain::mnBackupSettingsClick()
{
    if (!m_dm)
        return;
    BackupStore &backups = m_dm->Backups();
    backups.ReadBackupSettings(false);
    if (TfmBackupSetup::GetSettings(backups.BackupSettings, this))
        backups.WriteBackupSettings();
}
