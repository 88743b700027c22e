#include "ui/main.h"

#include "ledger/transaction_store.h"
#include "recurring/form_approve_transactions.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "data/data_module.h"
#include "store/form_backup_setup.h"
#include "store/form_budget_file_manager.h"
#include "store/form_db_password.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QTabWidget>

namespace {

QString budgetFileFilter()
{
    return GetProductName() + QStringLiteral(" Files (*.pnrc *.mdb)");
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfmMain::TfmMain(Tdm *dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("fmMain"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    const struct
    {
        const char *name;
        const char *caption;
    } pages[] = {{"tsAllTransactions", "Transactions"},
                 {"tsSchedule", "Recurring"},
                 {"tsTransactionsByCategory", "Categories"},
                 {"tsTotal", "Overview"}};
    for (const auto &page : pages) {
        auto *sheet = new QWidget(m_pages);
        sheet->setObjectName(QLatin1String(page.name));
        m_pages->addTab(sheet, QString::fromUtf8(page.caption));
    }
    setCentralWidget(m_pages);
    buildMenus();
    UpdateCaption();
    UpdateFileMenu();
    resize(1000, 680);
}

bool TfmMain::connected() const
{
    return m_dm && m_dm->CheckConnection();
}

void TfmMain::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnFile"));
    auto add = [&](QAction *&action, const char *name, const QString &text, auto slot) {
        action = file->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, slot] { runCommand([this, slot] { (this->*slot)(); }); });
    };
    add(mnOpenFileManager, "mnOpenFileManager", tr("Open File Manager..."),
        &TfmMain::mnOpenFileManagerClick);
    add(mnOpenCurrent, "mnOpenCurrent", tr("Open current"), &TfmMain::ReloadBudgetFile);
    file->addSeparator();
    add(mnSetPassword, "mnSetPassword", tr("Set Password..."), &TfmMain::mnSetPasswordClick);
    add(mnCompact, "mnCompact", tr("Compact"), &TfmMain::mnCompactClick);
    mnSaveCopy = file->addAction(tr("Save Copy to..."));
    mnSaveCopy->setObjectName(QStringLiteral("mnSaveCopy"));
    connect(mnSaveCopy, &QAction::triggered, this,
            [this] { runCommand([this] { mnSaveCopyClick(); }); });
    file->addSeparator();
    add(mnBackup, "mnBackup", tr("Backup"), &TfmMain::mnBackupClick);
    mnRestore = file->addAction(tr("Restore from backup..."));
    mnRestore->setObjectName(QStringLiteral("mnRestore"));
    connect(mnRestore, &QAction::triggered, this,
            [this] { runCommand([this] { mnRestoreClick(); }); });
    add(mnBackupSettings, "mnBackupSettings", tr("Backup Settings..."),
        &TfmMain::mnBackupSettingsClick);
    file->addSeparator();
    mnExit = file->addAction(tr("Exit"));
    mnExit->setObjectName(QStringLiteral("mnExit"));
    mnExit->setShortcut(QKeySequence::Quit);
    connect(mnExit, &QAction::triggered, this, &QWidget::close);
    connect(file, &QMenu::aboutToShow, this, &TfmMain::UpdateFileMenu);

    for (const char *name :
         {"&Transactions", "&Recurring", "&Categories", "&Reports", "&Tools", "&Help"})
        menuBar()->addMenu(tr(name));
}

void TfmMain::UpdateFileMenu()
{
    const bool open = connected();
    mnOpenFileManager->setEnabled(m_dm != nullptr);
    mnOpenCurrent->setEnabled(m_dm != nullptr);
    mnBackupSettings->setEnabled(m_dm != nullptr);
    for (QAction *action : {mnSetPassword, mnCompact, mnSaveCopy, mnBackup, mnRestore})
        action->setEnabled(open);
}

void TfmMain::UpdateCaption()
{
    const TBudgetFile *current = m_dm ? m_dm->CurrentBudgetFile() : nullptr;
    setWindowTitle(current ? QStringLiteral("%1 - %2").arg(current->FAlias, GetProductName())
                           : GetProductName());
}

void TfmMain::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &error) {
        ShowMessageBox(QString::fromUtf8(error.what()), Mb::Ok | Mb::IconError);
    }
    UpdateFileMenu();
}

void TfmMain::ReloadBudgetFile()
{
    if (!m_dm)
        return;
    struct Finish
    {
        TfmMain *window;
        ~Finish()
        {
            window->UpdateCaption();
            window->UpdateFileMenu();
        }
    } finish{this};
    m_dm->InitData();
}

void TfmMain::runFileWork(const std::function<void()> &work)
{
    struct Reload
    {
        TfmMain *window;
        ~Reload() { window->ReloadBudgetFile(); }
    } reload{this};
    WaitCursor wait;
    work();
}

void TfmMain::mnOpenFileManagerClick()
{
    if (!m_dm)
        return;
    TBudgetFile *chosen =
        TfmBudgetFileManager::GetBudgetFile(*m_dm, m_dm->BudgetFileStore(),
                                            m_dm->CurrentBudgetFile(), this);
    if (!chosen) {
        // Without a budget file there is nothing to show.
        if (!m_dm->CurrentBudgetFile())
            close();
        return;
    }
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
            ShowMessageBox(tr("New password has been set for current database."),
                           Mb::Ok | Mb::IconInformation);
    });
}

void TfmMain::mnCompactClick()
{
    if (!connected())
        return;
    runFileWork([&] {
        if (m_dm->BudgetFileStore().CompactDatabase())
            ShowMessageBox(tr("The database is compacted."), Mb::Ok | Mb::IconInformation);
    });
}

void TfmMain::mnSaveCopyClick(const QString &givenTarget)
{
    if (!connected())
        return;
    QString target = givenTarget;
    if (target.isEmpty()) {
        QFileDialog dialog(this, mnSaveCopy->text(), m_dm->GetDBFileName(), budgetFileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pnrc"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        target = dialog.selectedFiles().first();
    }
    runFileWork([&] {
        TBudgetFileStore &store = m_dm->BudgetFileStore();
        if (store.SaveDatabaseCopyTo(target))
            ShowMessageBox(tr("The database copy was saved."), Mb::Ok | Mb::IconInformation);
        else
            ShowMessageBox(tr("The database copy was not completed.") + QLatin1Char('\n') +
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
            ShowMessageBox(
                m_dm->Text(29111, QStringLiteral("The backup for your database is complete.")),
                Mb::Ok | Mb::IconInformation);
        else
            ShowMessageBox(tr("The backup was not made.") + QLatin1Char('\n') + error,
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
        source = QFileDialog::getOpenFileName(
            this, mnRestore->text(), m_dm->Backups().BackupSettings.Location, budgetFileFilter());
        if (source.isEmpty())
            return;
    }
    bool restored = false;
    if (QFileInfo::exists(source))
        runFileWork([&] { restored = m_dm->RestoreDatabase(source, m_dm->GetDBFileName()); });
    ShowMessageBox(restored ? m_dm->Text(29116, QStringLiteral("The database was restored from "
                                                               "selected source. Previous database "
                                                               "is moved to the Recycle Bin."))
                            : m_dm->Text(29115, QStringLiteral("The database was not restored.")),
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

bool TfmMain::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && ActiveFirstTime) {
        ActiveFirstTime = false;
        // After the window is up, so that the approval has its owner on screen.
        QMetaObject::invokeMethod(
            this, [this] { runCommand([this] { FirstActivation(); }); }, Qt::QueuedConnection);
    }
    return handled;
}

int TfmMain::FirstActivation()
{
    ActiveFirstTime = false;
    if (!connected())
        return 0;
    Tdm &dm = *m_dm;
    const TAddTransactionProc add = [&dm](TTransaction &t) {
        return dm.Schedules().AddScheduledTransaction(
            t, [&dm](TTransaction &x) { return dm.Transactions().AddTransactionToDB(x); });
    };
    const TProcessScheduleProc collect = [&dm](const TScheduleItemCallback &callback, int atid) {
        return dm.Schedules().TryProcessSchedule(atid, callback);
    };
    const int tid = TfmApproveTransactions::ShowForApprove(dm.Schedules(), dm.ScheduleTypes, 0, add,
                                                           collect, this);
    if (tid > 0)
        dm.Schedules().RefreshRecurring();
    return tid;
}
