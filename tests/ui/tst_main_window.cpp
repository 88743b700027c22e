/*
 * Drives the main window and the budget file manager against a live budget database. The tests
 * cover menu states, compact, save copy, backup and restore, first start, approval of due
 * transactions, and undo/redo history. Before each test, init builds a temporary home, scripted
 * prompts and a created Tdm; cleanup tears them down in reverse order, so every window starts on
 * an open connection. The prompts record every message in `shown` and answer questions from
 * `answers` and `passwords` in order. Tests therefore queue answers before the action that asks,
 * then read `shown` to check the wording and the flags.
 */
#include "app/file_commands.h"
#include "app/history_commands.h"
#include "app/transaction_commands.h"
#include "budget_fixture.h"
#include "data/data_module.h"
#include "modal_driver.h"
#include "recurring/form_approve_transactions.h"
#include "shell/date_utils.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/form_budget_file_manager.h"
#include "store/sql_engine.h"
#include "test_support.h"
#include "ui/form_history.h"
#include "ui/main.h"
#include "ui/view_flags.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Qt Test case: each private slot is one test, and init and cleanup run around every one of them.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsPagesAndCloses();
    void fileMenuFollowsTheConnection();
    void compactCopyBackupRestore();
    void failedBackupSaysWhy();
    void restoreOffersOwnBackupsAndAsksForOthers();
    void restoreAsksBeforeDroppingThePassword();
    void budgetFileManager();
    void firstStartOpensTheNamedFile();
    void firstActivationOffersDueTransactions();
    void editMenuStepsThroughTheHistory_data();
    void editMenuStepsThroughTheHistory();

private:
    // Temporary home for settings and files; it is created first and released last, so the data
    // module is gone before its folder.
    std::unique_ptr<TestHome> home;
    // Scripted prompts: `answers` must be filled before the call that asks, and `shown` keeps
    // every message in order.
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<Tdm> dm;
};

// Builds in dependency order: home, then prompts, then the data module, created so that its
// connection is already open when each test begins.
void TestMainWindow::init()
{
    home = std::make_unique<TestHome>();
    prompts = std::make_unique<ScriptedPrompts>();
    dm = std::make_unique<Tdm>();
    dm->DataModuleCreate();
}

// Releases in the reverse of init: the data module first, while the prompts and home it may still
// use exist.
void TestMainWindow::cleanup()
{
    dm.reset();
    prompts.reset();
    home.reset();
}

// The title joins the budget name with the program name, the main page control has four tabs, and
// closing hides the window.
void TestMainWindow::showsPagesAndCloses()
{
    TfmMain window(dm.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("My Finances - Penricot"));
    QCOMPARE(window.pcMain()->count(), 4);
    QCOMPARE(window.pcMain()->tabText(1), QStringLiteral("Recurring"));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());

    // Built without a data module: the title falls back to the program name alone.
    TfmMain empty;
    QCOMPARE(empty.windowTitle(), QStringLiteral("Penricot"));
}

// File actions that need an open database follow the connection; UpdateFileMenu is called after
// the close so the enabled states are worked out again.
void TestMainWindow::fileMenuFollowsTheConnection()
{
    TfmMain window(dm.get());
    for (QAction *a : {window.mnSetPassword, window.mnCompact, window.mnSaveCopy, window.mnBackup})
        QVERIFY(a->isEnabled());
    dm->DBConnectionClose();
    window.UpdateFileMenu();
    for (QAction *a : {window.mnSetPassword, window.mnCompact, window.mnSaveCopy, window.mnBackup})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // Open current stays enabled with no connection; triggering it reopens the file, and the file
    // actions are enabled again.
    QVERIFY(window.mnOpenCurrent->isEnabled());
    window.mnOpenCurrent->trigger();
    QVERIFY(dm->CheckConnection());
    QVERIFY(window.mnCompact->isEnabled());
}

// Runs compact, save copy, backup and restore on one file in that order; each must end with the
// connection open again.
void TestMainWindow::compactCopyBackupRestore()
{
    TfmMain window(dm.get());
    // One row, so that after the table is emptied the restore can be proven by the count coming
    // back to 1.
    dm->Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-05-01', 'first')"));
    window.mnCompactClick();
    QVERIFY(dm->CheckConnection()); // reloaded after the work
    QCOMPARE(prompts->shown.last().text, QStringLiteral("The database is compacted."));

    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    window.mnSaveCopyClick(copy);
    QCOMPARE(prompts->shown.last().text, QStringLiteral("The database copy was saved."));
    QVERIFY(QFile::exists(copy));
    QVERIFY(dm->CheckConnection());

    // Backups go to a folder under the temporary home; writing the settings is what lets
    // mnBackupClick use it.
    dm->Backups().BackupSettings.Location = home->file(QStringLiteral("backups/"));
    dm->Backups().WriteBackupSettings();
    window.mnBackupClick();
    QCOMPARE(prompts->shown.last().text,
             QStringLiteral("The backup for your database is complete."));
    // HistoryList finds backups by the budget name: one backup made, one entry.
    QCOMPARE(dm->Backups().HistoryList(QStringLiteral("My Finances")).size(), 1);

    // Emptied before restoring so the count shows that the data came from the copy.
    dm->Connection().Execute(QStringLiteral("DELETE FROM transactions"));
    prompts->answers = {Id::Yes}; // the saved copy is not one of the backups: confirmed
    window.mnRestoreClick(copy);
    QVERIFY(prompts->shown.last().text.startsWith(
        QStringLiteral("The database was restored from selected source.")));
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 1);
    // A source that does not exist ends with the not-restored message instead of the success one.
    window.mnRestoreClick(home->file(QStringLiteral("missing.pnrc")));
    QCOMPARE(prompts->shown.last().text, QStringLiteral("The database was not restored."));
}

// Restore with no file given opens a file dialog whose starting filter lists only this budget's
// backups; picking another budget's copy asks a question naming both, and the answer decides
// whether it is restored.
void TestMainWindow::restoreOffersOwnBackupsAndAsksForOthers()
{
    TfmMain window(dm.get());
    const QString folder = home->file(QStringLiteral("backups/"));
    dm->Backups().BackupSettings.Location = folder;
    dm->Backups().WriteBackupSettings();
    const auto count = [this] {
        return dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt();
    };
    // Only 'mine' exists when the backup is made, so the own backup holds one row.
    dm->Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-05-01', 'mine')"));
    window.mnBackupClick();
    const QStringList own = dm->Backups().HistoryList(QStringLiteral("My Finances"));
    QCOMPARE(own.size(), 1);
    // Another budget file's copy in the same folder.
    dm->Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-05-02', 'theirs')"));
    // A copy saved under another budget's backup-style name in the same folder, holding both rows;
    // the dialog's filter must still leave it out.
    const QString other = folder + QStringLiteral("Household_backup_20250101_090000.pnrc");
    window.mnSaveCopyClick(other);
    QVERIFY(QFile::exists(other));
    // Emptied so the count after each round shows which way the answer went: 2 rows on Yes, 0 on
    // No.
    dm->Connection().Execute(QStringLiteral("DELETE FROM transactions"));

    // No first, then Yes: the No round must leave the table empty, so the Yes round starts from
    // the same state.
    for (const int answer : {int(Id::No), int(Id::Yes)}) {
        QStringList offered;
        WhenModal<QFileDialog>([&](QFileDialog *dialog) {
            // Only the open file's copies match the filter the dialog starts with.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(\((.*)\)$)"))
                                                  .match(dialog->selectedNameFilter());
            // Matches that pattern against the folder on disk, not against the dialog's own
            // listing.
            offered = QDir(folder).entryList({m.captured(1)}, QDir::Files);
            SaveScreenshot(dialog, QStringLiteral("restore-choice"));
            // Typed as a user would: the folder's listing may not have been read yet.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(other);
            static_cast<QDialog *>(dialog)->accept(); // as the Open button
        });
        prompts->answers = {answer};
        prompts->shown.clear();
        window.mnRestoreClick();
        // Only the own backup's file name may match; the Household copy must not.
        QCOMPARE(offered, QStringList{QFileInfo(own.first()).fileName()});
        QVERIFY(!prompts->shown.isEmpty());
        const QString asked = prompts->shown.first().text;
        // The question must name both the chosen file and this budget, quoted, so the user sees
        // that they differ.
        QVERIFY2(asked.contains(QLatin1String("Household_backup_20250101_090000.pnrc")) &&
                     asked.contains(QLatin1String("\"My Finances\"")),
                 qPrintable(asked));
        QVERIFY(dm->CheckConnection());
        QCOMPARE(count(), answer == Id::Yes ? 2 : 0);
    }
}

// Replacing a password-sealed file with an unsealed backup must ask first: No keeps the seal, Yes
// restores and leaves the file unsealed.
void TestMainWindow::restoreAsksBeforeDroppingThePassword()
{
    TfmMain window(dm.get());
    dm->Backups().BackupSettings.Location = home->file(QStringLiteral("backups/"));
    dm->Backups().WriteBackupSettings();
    window.mnBackupClick();
    // Kept aside under a name of the file's own: later backups may be sealed in its place.
    const QString backup =
        home->file(QStringLiteral("backups/penricot_backup_20200101_000000.pnrc"));
    // The first backup was made before any password, so its copy is unsealed.
    QVERIFY(QFile::copy(dm->Backups().HistoryList(QStringLiteral("My Finances")).value(0), backup));
    QVERIFY(!TSqlConnection::IsSealed(backup));
    // Setting the password seals the file; the reload needs it back, supplied through the prompts.
    Commands::SetPassword(*dm, QStringLiteral("pw"));
    prompts->passwords = {QStringLiteral("pw")};
    window.ReloadBudgetFile();
    QVERIFY(dm->CheckConnection());
    const QString file = dm->GetDBFileName();
    QVERIFY(TSqlConnection::IsSealed(file));

    prompts->shown.clear();
    prompts->answers = {Id::No};
    window.mnRestoreClick(backup);
    // On No, exactly one message is shown, the password question, and the file stays sealed.
    QCOMPARE(prompts->shown.size(), 1);
    QVERIFY2(prompts->shown.first().text.contains(QLatin1String("password")),
             qPrintable(prompts->shown.first().text));
    QVERIFY(TSqlConnection::IsSealed(file));

    prompts->answers = {Id::Yes};
    window.mnRestoreClick(backup);
    QVERIFY(!TSqlConnection::IsSealed(file));
}

// Saves a copy elsewhere, then starts a second data module in a fresh home with that file named;
// it must open that file and make no standard budget.
void TestMainWindow::firstStartOpensTheNamedFile()
{
    dm->Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-05-01', 'named')"));
    const QString named = home->file(QStringLiteral("Elsewhere.pnrc"));
    // A temporary window is enough for the save; it is destroyed at the end of the statement.
    TfmMain(dm.get()).mnSaveCopyClick(named);
    QVERIFY(QFile::exists(named));

    // A home without settings: the program's first start, given a file.
    TestHome fresh;
    Tdm started;
    // named is passed as the file to open on this first start.
    started.DataModuleCreate(QString(), named);
    QVERIFY(started.CheckConnection());
    QCOMPARE(started.GetDBFileName(), named);
    QCOMPARE(started.GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 1);
    // No standard budget was made beside it.
    QVERIFY(!QFile::exists(fresh.file(QStringLiteral("Documents/Penricot/penricot.pnrc"))));
    TfmMain window(&started);
    QVERIFY(window.windowTitle().endsWith(QStringLiteral(" - Penricot")));
    started.DataModuleDestroy();
}

// A failed backup shows one message that starts with the generic text, adds a reason after it and
// uses the error icon, and the database stays open.
void TestMainWindow::failedBackupSaysWhy()
{
    TfmMain window(dm.get());
    dm->Backups().BackupSettings.Location = home->file(QStringLiteral("backups/"));
    dm->Backups().WriteBackupSettings();
    {
        // The limit of 1024 bytes holds only inside this block, so the backup's write fails while
        // the window itself keeps working.
        FileSizeLimit limit(1024);
        window.mnBackupClick();
    }
    QCOMPARE(prompts->shown.size(), 1);
    QVERIFY(prompts->shown.last().text.startsWith(QStringLiteral("The backup was not made.")));
    // At least two characters beyond the generic text, so a reason follows it and not just
    // punctuation.
    QVERIFY(prompts->shown.last().text.size() >
            QStringLiteral("The backup was not made.").size() + 2);
    QCOMPARE(prompts->shown.last().flags & Mb::IconMask, int(Mb::IconError));
    QVERIFY(dm->CheckConnection());
}

// Uses the current file plus a listed file that does not exist: opening the missing one is
// refused, the default box follows the selected row, and removing entries asks about deleting a
// file only when it exists.
void TestMainWindow::budgetFileManager()
{
    TBudgetFileStore &store = dm->BudgetFileStore();
    const QString missing = home->file(QStringLiteral("gone.pnrc"));
    // Listed but never created; it becomes row 1, after the current file.
    store.BudgetFiles().Add(missing, QStringLiteral("Gone"));
    TfmBudgetFileManager manager(*dm, dm->BudgetFileStore(), dm->CurrentBudgetFile());
    manager.show();
    QCOMPARE(manager.windowTitle(), QStringLiteral("Database File Manager"));
    QCOMPARE(manager.lvFiles->rowCount(), 2);
    QCOMPARE(manager.lvFiles->currentRow(), 0);
    QVERIFY(manager.btOpen->isDefault());
    QVERIFY(manager.ckDefault->isEnabled());
    QVERIFY(manager.ckDefault->isChecked()); // the current file is the default

    manager.lvFiles->selectRow(1);
    QVERIFY(!manager.ckDefault->isChecked());
    QTest::mouseClick(manager.btOpen, Qt::LeftButton);
    QCOMPARE(prompts->shown.last().text,
             QStringLiteral("Selected budget file is missing. Please click the Edit button to "
                            "locate it"));
    QVERIFY(manager.isVisible());

    // Checking makes the missing file the default; unchecking must remove the DB value from the
    // settings file, not store an empty one.
    manager.ckDefault->click(); // the missing file becomes the default
    QCOMPARE(store.BudgetFiles().GetDefaultBudgetFileName(), missing);
    manager.ckDefault->click();
    QVERIFY(!TSettingsStore(GetSettingsFileName()).ValueStored(QStringLiteral("DB")));

    // Removing the current file closes it; answering No keeps the file on disk.
    manager.lvFiles->selectRow(0);
    const QString current = dm->GetDBFileName();
    // No answers the delete question, so the entry goes and the connection closes, but the file
    // stays on disk.
    prompts->answers.push_back(Id::No);
    manager.btRemove->click();
    QVERIFY(!dm->CheckConnection());
    QVERIFY(!dm->CurrentBudgetFile());
    QVERIFY(QFile::exists(current));
    QCOMPARE(manager.lvFiles->rowCount(), 1);
    QCOMPARE(prompts->shown.last().text,
             QStringLiteral("Would you like also delete the budget file"));

    // The remaining entry's file does not exist: no question, it is just removed.
    const int shown = prompts->shown.size();
    manager.btRemove->click();
    QCOMPARE(manager.lvFiles->rowCount(), 0);
    QCOMPARE(prompts->shown.size(), shown);
    QVERIFY(!manager.ckDefault->isEnabled());
}

// With nothing due, FirstActivation returns 0; with a schedule due yesterday it shows the approval
// window, and proceeding adds the transaction and moves the schedule's next date past today.
void TestMainWindow::firstActivationOffersDueTransactions()
{
    TfmMain window(dm.get());
    QCOMPARE(window.FirstActivation(), 0); // nothing due: no window, nothing added

    TSchedule s;
    // Yesterday, so the schedule is already due at first activation.
    s.FDate = Today() - 1;
    s.FScheduleType = 4;
    s.FTransactionType = ttExpense;
    s.FAmountOut = money("30");
    s.FNotes = QStringLiteral("phone");
    const int atid = dm->Schedules().AddScheduleToDB(s);
    bool offered = false;
    // Answers the approval once it is up (collecting runs pending events before it shows).
    QTimer answer;
    // Polls every 20 ms while the modal window runs its own loop; stop() makes sure Proceed is
    // clicked only once.
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *approve = qobject_cast<TfmApproveTransactions *>(QApplication::activeModalWidget());
        if (!approve)
            return;
        answer.stop();
        // One row offered: the single due schedule.
        offered = approve->lvApprove->topLevelItemCount() == 1;
        approve->btProceed->click();
    });
    answer.start(20);
    QVERIFY(window.FirstActivation() > 0);
    QVERIFY(offered);
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT notes FROM transactions")).toString(),
             QStringLiteral("phone"));
    // tnext later than today shows the schedule moved on, so it is not offered again.
    QVERIFY(dm->GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                QStringLiteral("tnext"), atid) > Today());
}

// Each row runs the history test under one palette, light or dark.
void TestMainWindow::editMenuStepsThroughTheHistory_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// In the dark row, undone rows must still stand out against a dark base; the application palette
// is saved first and put back at the end.
void TestMainWindow::editMenuStepsThroughTheHistory()
{
    QFETCH(bool, dark);
    const QPalette light = QApplication::palette();
    if (dark) {
        QPalette p;
        p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        QApplication::setPalette(p);
    }
    const auto count = [this] {
        return dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt();
    };
    TfmMain window(dm.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The file starts without a change to undo... until one is made, in this or another window.
    while (Commands::NextUndo(*dm))
        Commands::Undo(*dm);
    // Recomputes the menu after the history was emptied, so both actions start disabled.
    window.UpdateEditMenu();
    QVERIFY(!window.mnUndo->isEnabled());
    QVERIFY(!window.mnRedo->isEnabled());
    QCOMPARE(window.mnUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(window.mnRedo->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                  QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    const int before = count();
    // Two adds on 1 and 2 March give two undo steps with the same name.
    for (int i = 0; i < 2; ++i) {
        TTransaction t;
        t.FDate = day(2024, 3, 1 + i);
        t.FTransactionType = ttExpense;
        t.FAmountOut = money("4.50");
        t.FNotes = QStringLiteral("Fish & chips");
        Commands::AddTransaction(*dm, t);
    }
    // Marking every view dirty is what brings the menus up to date here; Undo is enabled right
    // after.
    window.MarkDirty(ViewMask::Everything);
    QVERIFY(window.mnUndo->isEnabled());
    QCOMPARE(window.mnUndo->text(), QStringLiteral("&Undo \"Add transaction\""));

    // Undo takes away the second add, so the count is one above the start and Redo offers it back.
    window.mnUndo->trigger();
    QCOMPARE(count(), before + 1);
    QVERIFY(window.mnRedo->isEnabled());
    QCOMPARE(window.mnRedo->text(), QStringLiteral("&Redo \"Add transaction\""));
    window.mnRedo->trigger();
    QCOMPARE(count(), before + 2);
    // Redo brings the count back to two above the start; nothing is left to redo.
    QVERIFY(!window.mnRedo->isEnabled());

    // The history window: newest first; "Undo to here" undoes both, and undone rows are greyed.
    bool shown = false;
    WhenModal<TfmHistory>([&](TfmHistory *history) {
        shown = true;
        // Row 0 is the newest step; both rows read the same name.
        QCOMPARE(history->grHistory->item(0, 1)->text(), QStringLiteral("Add transaction"));
        QCOMPARE(history->grHistory->item(1, 1)->text(), QStringLiteral("Add transaction"));
        // Row 1 is the older add; undoing to it undoes both, so the count returns to before.
        history->grHistory->setCurrentCell(1, 1);
        QVERIFY(history->btUndoTo->isEnabled());
        history->btUndoTo->click();
        QCOMPARE(count(), before);
        const QColor greyed = history->grHistory->item(1, 1)->foreground().color();
        const QColor base = history->grHistory->palette().color(QPalette::Base);
        // Greyed means far from the base colour: the lightness of the two differs by more than 60
        // on the 0 to 255 scale, in either palette.
        QVERIFY(qAbs(greyed.lightness() - base.lightness()) > 60);
        QCOMPARE(history->grHistory->item(0, 3)->text(), QStringLiteral("Undone"));
        QVERIFY(!history->btUndoTo->isEnabled());
        SaveScreenshot(history,
                       dark ? QStringLiteral("history-dark") : QStringLiteral("history-light"));
        history->accept();
    });
    window.mnHistory->trigger();
    QVERIFY(shown);
    // With both adds undone, Redo still names the add.
    QCOMPARE(window.mnRedo->text(), QStringLiteral("&Redo \"Add transaction\""));
    QApplication::setPalette(light);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
