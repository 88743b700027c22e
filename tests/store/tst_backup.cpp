/*
 * Tests the backup store, which copies a budget file into a backup folder, keeps a history list
 * per alias in the settings store, prunes older copies, and restores a copy over a file. init
 * builds a fresh TestHome, settings store and TBackupStore for each test, writes a 5000-byte
 * pattern file under Documents/Penricot, and sets hooks that count connection closes and
 * transaction saves. Tests seed the history with WriteStringList under
 * "Backup\HistoryList\<alias>", call DoBackup or the static RestoreDatabase, then compare the
 * history, the backup folder listing and the file bytes. Scoped FileSizeLimit objects make a copy
 * fail part-way, so the tests can check that a failure changes nothing.
 */
#include "ledger/business_model.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/backup.h"
#include "store/file_ops.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray contents(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists plain and hidden files sorted by name, so two listings compare equal only if no file was
// added or removed; subfolders are not counted, and a folder that does not exist gives an empty
// list.
QStringList backupFolderFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test runs every private slot as one test on a single instance, so per-test state lives in the
// fields and is rebuilt by init; each slot ending in _data supplies the rows for the slot of the
// same name without that suffix.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tildeNames_data();
    void tildeNames();
    void defaultsAndStoredSettings();
    void historyKeepsConfiguredCopies_data();
    void historyKeepsConfiguredCopies();
    void sameSecondGetsNumberedName();
    void noChangeNoCopy();
    void historyFollowsAlias();
    void pruneDeletesOnlyOwnCopies();
    void failedCopyRemovesNothing();
    void restoreReplacesAndTrashesOld();
    void restoreFailingHalfWayKeepsCurrentFile();
    void pruneSparesSameNamesInAnotherFolder();
    void historyCountIsClamped_data();
    void historyCountIsClamped();
    void listedNameOfAVanishedCopyIsNotReused();
    void leftoverTemporariesAreRemoved();
    void restoreWhenTheFileIsGone();
    void restoreWithoutTrashKeepsTheReplacedFileBeside();
    void restoreRefusesAFolder();
    void restoreThroughASymlinkReplacesTheFileItPointsTo();
    void restoreNeverDeletesAFileLeftAside();
    void interruptedRestoreIsRecovered();
    void restoreMovesTheJournalWithItsFile();

private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<TSettingsStore> store;
    // Built from store.get(), so cleanup must reset it before store.
    std::unique_ptr<TBackupStore> backups;
    // The budget file every test backs up or restores; its FAlias chooses which history list
    // DoBackup uses.
    TBudgetFile file;
    QString backupFolder;
    // Call counts for the two hooks, reset in init because the test object outlives each test.
    int closed = 0;
    int saved = 0;
    TBackupStore::Hooks hooks;
};

void TestBackup::init()
{
    home = std::make_unique<TestHome>();
    store = std::make_unique<TSettingsStore>(GetSettingsFileName());
    backups = std::make_unique<TBackupStore>(store.get());
    // The folder must exist before WritePatternFile can create the budget file inside it.
    QDir().mkpath(home->file(QStringLiteral("Documents/Penricot")));
    file.FFileName = home->file(QStringLiteral("Documents/Penricot/home.pnrc"));
    file.FAlias = QStringLiteral("Home");
    QVERIFY(WritePatternFile(file.FFileName, 5000));
    // Expected default backup location, with a trailing slash, so the tests build copy names by
    // appending to it.
    backupFolder = home->file(QStringLiteral("Documents/Penricot/Backup/"));
    closed = saved = 0;
    // The hooks capture this, so they keep counting into the fields of the same instance across
    // tests.
    hooks.closeConnection = [this] { ++closed; };
    hooks.saveCurrentTransaction = [this] { ++saved; };
}

void TestBackup::cleanup()
{
    // Torn down in the reverse order of init, so nothing outlives the object it was built from.
    backups.reset();
    store.reset();
    home.reset();
}

// Rows show how TildeName changes a name: the first character of the last extension becomes '~'
// (pnrc gives ~nrc), a name with no extension gets ".~", and a dot in a folder name or an earlier
// dot in the file name is not treated as the extension.
void TestBackup::tildeNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pnrc") << QStringLiteral("/d/home.pnrc") << QStringLiteral("/d/home.~nrc");
    QTest::newRow("mdb") << QStringLiteral("/d/home.mdb") << QStringLiteral("/d/home.~db");
    QTest::newRow("no extension") << QStringLiteral("/d/home") << QStringLiteral("/d/home.~");
    QTest::newRow("dot in folder only")
        << QStringLiteral("/d.x/home") << QStringLiteral("/d.x/home.~");
    QTest::newRow("two dots") << QStringLiteral("/d/a.b.pnrc") << QStringLiteral("/d/a.b.~nrc");
}

void TestBackup::tildeNames()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FileOps::TildeName(path), expected);
}

// With nothing stored, the defaults are the Backup folder beside the budget file (created on
// read), suffix "_backup" and 3 histories, and BackupSettingsSet stays false until
// WriteBackupSettings runs.
void TestBackup::defaultsAndStoredSettings()
{
    backups->ReadBackupSettings(false);
    QCOMPARE(backups->BackupSettings.Location, backupFolder);
    QVERIFY(QDir(backupFolder).exists());
    QCOMPARE(backups->BackupSettings.Suffix, QStringLiteral("_backup"));
    QCOMPARE(backups->BackupSettings.Histories, 3);
    QVERIFY(!backups->BackupSettingsSet);

    // A non-ASCII folder name checks that the location survives the round trip through the
    // settings file.
    backups->BackupSettings.Location = home->file(QStringLiteral("Bäckups/"));
    backups->BackupSettings.Suffix = QStringLiteral("_kopie");
    backups->BackupSettings.Histories = 7;
    backups->WriteBackupSettings();
    QVERIFY(backups->BackupSettingsSet);

    // A second TBackupStore on the same settings store must read back what the first one wrote.
    TBackupStore again(store.get());
    again.ReadBackupSettings(false);
    QCOMPARE(again.BackupSettings.Location, home->file(QStringLiteral("Bäckups/")));
    QCOMPARE(again.BackupSettings.Suffix, QStringLiteral("_kopie"));
    QCOMPARE(again.BackupSettings.Histories, 7);
    QVERIFY(again.BackupSettingsSet);
}

// One copy is added to the listed ones and at most Histories older copies are kept: with 3 and
// four listed, five become four; with 3 and one listed, both stay; with 0 and three listed, only
// the new copy is left.
void TestBackup::historyKeepsConfiguredCopies_data()
{
    QTest::addColumn<int>("histories");
    QTest::addColumn<int>("listedBefore");
    QTest::addColumn<int>("listedAfter");
    QTest::newRow("3 with four listed") << 3 << 4 << 4;
    QTest::newRow("3 with one listed") << 3 << 1 << 2;
    QTest::newRow("0 keeps only the new copy") << 0 << 3 << 1;
}

void TestBackup::historyKeepsConfiguredCopies()
{
    QFETCH(int, histories);
    QFETCH(int, listedBefore);
    QFETCH(int, listedAfter);
    backups->ReadBackupSettings(false);
    backups->BackupSettings.Histories = histories;
    QStringList earlier;
    for (int i = 0; i < listedBefore; ++i) {
        // Older copies are named from fixed dates in 2020, so they are listed oldest first and can
        // never take the new copy's name, which comes from the current time.
        const QString name =
            backups->BackupFileName(file.FFileName, QDateTime(QDate(2020, 1, 1 + i), QTime(8, 0)));
        QVERIFY(WritePatternFile(name, 10));
        earlier << name;
    }
    store->WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"), earlier);

    bool dirty = false;
    // Passing true makes a copy even though dirty is false, and both hooks run once before the
    // copy.
    QVERIFY(backups->DoBackup(true, &file, dirty, hooks));
    QCOMPARE(closed, 1);
    QCOMPARE(saved, 1);
    const QStringList history = backups->HistoryList(QStringLiteral("Home"));
    QCOMPARE(history.size(), listedAfter);
    // The newest copy is last in the list and matches the budget file byte for byte.
    QCOMPARE(contents(history.last()), contents(file.FFileName));
    // The oldest went first; what is listed is what is on disk.
    QCOMPARE(backupFolderFiles(backupFolder).size(), listedAfter);
    for (const QString &name : history)
        QVERIFY(QFile::exists(name));
    // Pruning takes entries from the front of the list: for the row with 3 and four listed this is
    // 4 + 1 - 4 = 1, the first name; for the row with 0 and three listed it is all 3.
    const int deleted = listedBefore + 1 - listedAfter;
    for (int i = 0; i < deleted; ++i)
        QVERIFY(!QFile::exists(earlier.at(i)));
}

// Copy names are the base name, the suffix, _yyyyMMdd_hhmmss and the original extension; when that
// name is taken, _1 is added before the extension.
void TestBackup::sameSecondGetsNumberedName()
{
    backups->ReadBackupSettings(false);
    const QDateTime when(QDate(2010, 12, 31), QTime(23, 59, 7));
    const QString first = backups->BackupFileName(file.FFileName, when);
    QCOMPARE(first, backupFolder + QStringLiteral("home_backup_20101231_235907.pnrc"));
    QVERIFY(WritePatternFile(first, 1));
    QCOMPARE(backups->BackupFileName(file.FFileName, when),
             backupFolder + QStringLiteral("home_backup_20101231_235907_1.pnrc"));

    // Three backups in a row usually fall in the same second, yet they must get three distinct
    // names; the first uses dirty set to true, and the other two pass true because that first call
    // clears dirty.
    bool dirty = true;
    QVERIFY(backups->DoBackup(false, &file, dirty, hooks));
    QVERIFY(backups->DoBackup(true, &file, dirty, hooks));
    QVERIFY(backups->DoBackup(true, &file, dirty, hooks));
    const QStringList history = backups->HistoryList(QStringLiteral("Home"));
    QCOMPARE(history.size(), 3);
    QCOMPARE(QSet<QString>(history.begin(), history.end()).size(), 3);
}

void TestBackup::noChangeNoCopy()
{
    bool dirty = false;
    // Without force and without changes, no copy is made and closeConnection is not called.
    QVERIFY(!backups->DoBackup(false, &file, dirty, hooks));
    QCOMPARE(saved, 1); // the current transaction is remembered all the same
    QCOMPARE(closed, 0);
    QVERIFY(backupFolderFiles(backupFolder).isEmpty());
    dirty = true;
    // A dirty file is copied and dirty is cleared, so the next unforced call makes no copy.
    QVERIFY(backups->DoBackup(false, &file, dirty, hooks));
    QVERIFY(!dirty);
    QVERIFY(!backups->DoBackup(false, &file, dirty, hooks));
    QCOMPARE(backupFolderFiles(backupFolder).size(), 1);
    // A null file makes no copy and returns false.
    QVERIFY(!backups->DoBackup(false, nullptr, dirty, hooks));
}

// The history is keyed by the current alias, so a renamed file starts an empty list and the old
// list keeps its single entry.
void TestBackup::historyFollowsAlias()
{
    bool dirty = true;
    QVERIFY(backups->DoBackup(true, &file, dirty, hooks));
    file.FAlias = QStringLiteral("Renamed");
    QVERIFY(backups->HistoryList(QStringLiteral("Renamed")).isEmpty());
    QVERIFY(backups->DoBackup(true, &file, dirty, hooks));
    QCOMPARE(backups->HistoryList(QStringLiteral("Renamed")).size(), 1);
    QCOMPARE(backups->HistoryList(QStringLiteral("Home")).size(), 1);
}

// With Histories 0 every listed older entry is a prune candidate, but only a file inside the
// backup folder that carries this file's copy name is deleted; a file outside the folder, another
// file's copy and a relative path that leads out of the folder all survive.
void TestBackup::pruneDeletesOnlyOwnCopies()
{
    backups->ReadBackupSettings(false);
    backups->BackupSettings.Histories = 0;
    const QString precious = home->file(QStringLiteral("precious.txt"));
    const QString stranger = backupFolder + QStringLiteral("other_backup_20200101_080000.pnrc");
    const QString own = backupFolder + QStringLiteral("home_backup_20200101_080000.pnrc");
    for (const QString &name : {precious, stranger, own})
        QVERIFY(WritePatternFile(name, 10));
    store->WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"),
                           {precious, stranger, QStringLiteral("../../precious.txt"), own});
    bool dirty = true;
    QVERIFY(backups->DoBackup(false, &file, dirty, hooks));
    QVERIFY(QFile::exists(precious));
    QVERIFY(QFile::exists(stranger));
    QVERIFY(!QFile::exists(own));
    // Entries that were refused are dropped from the list as well, leaving only the new copy.
    QCOMPARE(backups->HistoryList(QStringLiteral("Home")).size(), 1);
}

void TestBackup::failedCopyRemovesNothing()
{
    backups->ReadBackupSettings(false);
    backups->BackupSettings.Histories = 1;
    // The budget file is made three times the size limit set below, so its copy cannot finish.
    QVERIFY(WritePatternFile(file.FFileName, 3 * 1024 * 1024));
    QStringList earlier;
    for (int day = 1; day <= 3; ++day) {
        earlier << backups->BackupFileName(file.FFileName, QDateTime(QDate(2020, 1, day), QTime()));
        QVERIFY(WritePatternFile(earlier.last(), 100));
    }
    store->WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"), earlier);
    // Snapshot taken after seeding, so the final comparison catches both a partial copy and any
    // pruned file.
    const QStringList filesBefore = backupFolderFiles(backupFolder);

    bool dirty = true;
    QString error;
    {
        // Scoped so the limit covers only this DoBackup call and not the reads that follow.
        FileSizeLimit limit(1024 * 1024);
        QVERIFY(!backups->DoBackup(false, &file, dirty, hooks, &error));
    }
    QVERIFY(!error.isEmpty());
    QVERIFY(dirty); // still needs its backup
    QCOMPARE(backups->HistoryList(QStringLiteral("Home")), earlier);
    QCOMPARE(backupFolderFiles(backupFolder), filesBefore); // no partial copy, nothing pruned
}

// RestoreDatabase takes the source copy, the target path, a close hook, an optional error string
// and an optional string that receives where the replaced file went.
void TestBackup::restoreReplacesAndTrashesOld()
{
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 4000, 'k'));
    const QByteArray before = contents(file.FFileName);
    QString trashed;
    QVERIFY(TBackupStore::RestoreDatabase(
        copy, file.FFileName, [this] { ++closed; }, nullptr, &trashed));
    QCOMPARE(closed, 1);
    QCOMPARE(contents(file.FFileName), contents(copy));
    // Neither the tilde name nor the tilde name with '_' appended may remain after a successful
    // restore.
    QVERIFY(!QFile::exists(FileOps::TildeName(file.FFileName)));
    QVERIFY(!QFile::exists(FileOps::TildeName(file.FFileName) + QLatin1Char('_')));
    // The replaced file is in the trash, not gone.
    QVERIFY(!trashed.isEmpty());
    QCOMPARE(contents(trashed), before);
    // Removed so that runs do not pile files up in the trash.
    QFile::remove(trashed);

    // A missing source fails, leaves the target as it was, and accepts an empty close hook.
    QVERIFY(!TBackupStore::RestoreDatabase(home->file(QStringLiteral("missing.pnrc")),
                                           file.FFileName, {}));
    QCOMPARE(contents(file.FFileName), contents(copy));
}

void TestBackup::restoreFailingHalfWayKeepsCurrentFile()
{
    const QString copy = home->file(QStringLiteral("big.pnrc"));
    QVERIFY(WritePatternFile(copy, 3 * 1024 * 1024, 'z'));
    const QByteArray before = contents(file.FFileName);
    QString error;
    {
        FileSizeLimit limit(1024 * 1024);
        // The copy is three times the limit, so writing it stops part-way.
        QVERIFY(!TBackupStore::RestoreDatabase(copy, file.FFileName, {}, &error));
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(contents(file.FFileName), before);
    // Only home.pnrc may remain: no temporary or aside file is left after the failure.
    const QStringList left = QDir(QFileInfo(file.FFileName).absolutePath()).entryList(QDir::Files);
    QCOMPARE(left, QStringList{QStringLiteral("home.pnrc")});
}

void TestBackup::pruneSparesSameNamesInAnotherFolder()
{
    // The user moved the backup folder: copies listed in the old folder carry our names but are
    // no longer in the backup folder, and are left alone.
    backups->ReadBackupSettings(false);
    // With Histories 0 both listed copies would be deleted if their paths qualified.
    backups->BackupSettings.Histories = 0;
    const QString oldFolder = home->file(QStringLiteral("OldBackups/"));
    QDir().mkpath(oldFolder);
    const QString moved = oldFolder + QStringLiteral("home_backup_20200101_080000.pnrc");
    QVERIFY(WritePatternFile(moved, 10));
    const QString own = backupFolder + QStringLiteral("home_backup_20200102_080000.pnrc");
    QVERIFY(WritePatternFile(own, 10));
    store->WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"), {moved, own});
    bool dirty = true;
    QVERIFY(backups->DoBackup(false, &file, dirty, hooks));
    QVERIFY(QFile::exists(moved));
    QVERIFY(!QFile::exists(own));
    QCOMPARE(backups->HistoryList(QStringLiteral("Home")).size(), 1);
}

void TestBackup::historyCountIsClamped_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    // Negative values become 0, values above MaxHistories (up to the largest int) become
    // MaxHistories, and text that is not a number falls back to the default of 3.
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("largest integer") << "2147483647" << TBackupStore::MaxHistories;
    QTest::newRow("just above the dialog's limit") << "21" << TBackupStore::MaxHistories;
    QTest::newRow("not a number") << "many" << 3;
    QTest::newRow("in range") << "7" << 7;
}

void TestBackup::historyCountIsClamped()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    store->WriteString(QStringLiteral("Backup\\Histories"), stored);
    backups->ReadBackupSettings(true);
    QCOMPARE(backups->BackupSettings.Histories, expected);
    // A huge list count (edited by hand) is read as a bounded list.
    store->WriteString(QStringLiteral("Backup\\HistoryList\\Home\\Count"),
                       QStringLiteral("2000000000"));
    // A stored count of two billion yields a list of exactly MaxListCount entries.
    QCOMPARE(backups->HistoryList(QStringLiteral("Home")).size(), TSettingsStore::MaxListCount);
    bool dirty = true;
    QVERIFY(backups->DoBackup(false, &file, dirty, hooks));
    // After the backup at most the clamped number of older copies remains, plus the new one.
    QVERIFY(backups->HistoryList(QStringLiteral("Home")).size() <= expected + 1);
}

void TestBackup::listedNameOfAVanishedCopyIsNotReused()
{
    // A backup killed after it listed its copy (and before or after making it) leaves a listed
    // name whose file may be gone: a copy in the same second gets another name, and the copy
    // just made is never pruned.
    backups->ReadBackupSettings(false);
    backups->BackupSettings.Histories = 0;
    // The current time is used so that the listed names cover this second and the next three, in
    // which the backup below is likely to run.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList listed;
    for (int second = 0; second <= 3; ++second)
        listed << backups->BackupFileName(file.FFileName, now.addSecs(second));
    store->WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"), listed);
    bool dirty = true;
    QVERIFY(backups->DoBackup(true, &file, dirty, hooks));
    const QStringList history = backups->HistoryList(QStringLiteral("Home"));
    QCOMPARE(history.size(), 1);
    // The new copy's name is not one of the listed names, and its bytes match the budget file.
    QVERIFY(!listed.contains(history.last()));
    QCOMPARE(contents(history.last()), contents(file.FFileName));
}

void TestBackup::leftoverTemporariesAreRemoved()
{
    backups->ReadBackupSettings(false);
    QDir().mkpath(backupFolder);
    // What a killed copy leaves: a full-size temporary that nothing holds any more.
    const QString stale =
        backupFolder + QStringLiteral("home_backup_20200101_080000.pnrc.a1B2c3.part");
    QVERIFY(WritePatternFile(stale, 5000));
    // A ".part" file that does not start with this file's copy name must be left alone.
    const QString foreign = backupFolder + QStringLiteral("notes.txt.x.part");
    QVERIFY(WritePatternFile(foreign, 10));
    bool dirty = true;
    QVERIFY(backups->DoBackup(true, &file, dirty, hooks));
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(foreign)); // not one of this file's copies
}

void TestBackup::restoreWhenTheFileIsGone()
{
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 4096, 'c'));
    // With no file at the target, there is nothing to set aside, so kept stays empty and only the
    // restored file remains.
    QVERIFY(QFile::remove(file.FFileName));
    QString error;
    QString kept;
    QVERIFY2(TBackupStore::RestoreDatabase(copy, file.FFileName, {}, &error, &kept),
             qPrintable(error));
    QCOMPARE(contents(file.FFileName), contents(copy));
    QVERIFY(kept.isEmpty());
    QCOMPARE(QDir(QFileInfo(file.FFileName).absolutePath()).entryList(QDir::Files),
             QStringList{QStringLiteral("home.pnrc")});
}

void TestBackup::restoreWithoutTrashKeepsTheReplacedFileBeside()
{
    // No usable trash: the data folder is a file.
    const QString blocked = home->file(QStringLiteral("no-data"));
    QVERIFY(WritePatternFile(blocked, 1));
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The trash location is derived from XDG_DATA_HOME; putting it beneath a regular file makes
    // the trash impossible to create.
    qputenv("XDG_DATA_HOME", (blocked + QStringLiteral("/share")).toLocal8Bit());
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 4096, 'c'));
    const QByteArray before = contents(file.FFileName);
    QString kept;
    const bool ok = TBackupStore::RestoreDatabase(copy, file.FFileName, {}, nullptr, &kept);
    // Restored before any check, so a failing QVERIFY cannot leave the variable changed for later
    // tests.
    qputenv("XDG_DATA_HOME", oldData);
    QVERIFY(ok);
    QCOMPARE(contents(file.FFileName), contents(copy));
    // Without a trash, the replaced file is renamed beside the target with "home_replaced_" in its
    // name and keeps its old bytes.
    QVERIFY2(kept.contains(QLatin1String("home_replaced_")), qPrintable(kept));
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(file.FFileName).absolutePath());
    QCOMPARE(contents(kept), before);

    // A second restore keeps that one too, and the file it replaces.
    QVERIFY(WritePatternFile(copy, 4096, 'd'));
    qputenv("XDG_DATA_HOME", (blocked + QStringLiteral("/share")).toLocal8Bit());
    QString keptAgain;
    const bool again = TBackupStore::RestoreDatabase(copy, file.FFileName, {}, nullptr, &keptAgain);
    qputenv("XDG_DATA_HOME", oldData);
    QVERIFY(again);
    // The second restore picks a new name, so the first kept file is not overwritten.
    QVERIFY(keptAgain != kept);
    QCOMPARE(contents(kept), before);
    QVERIFY(QFile::exists(keptAgain));
}

void TestBackup::restoreRefusesAFolder()
{
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 4096, 'c'));
    const QString folder = home->file(QStringLiteral("Documents/Penricot/folder.pnrc"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WritePatternFile(folder + QStringLiteral("/inside.txt"), 10));
    QString error;
    // A folder at the target path is refused, the error mentions "folder", and its contents stay
    // in place.
    QVERIFY(!TBackupStore::RestoreDatabase(copy, folder, {}, &error));
    QVERIFY(error.contains(QLatin1String("folder")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/inside.txt")));
}

void TestBackup::restoreThroughASymlinkReplacesTheFileItPointsTo()
{
    const QString link = home->file(QStringLiteral("link.pnrc"));
    QVERIFY(QFile::link(file.FFileName, link));
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 4096, 'c'));
    // The link stays a symlink, and the file it points to receives the copy's bytes.
    QVERIFY(TBackupStore::RestoreDatabase(copy, link, {}));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(file.FFileName), contents(copy));
    QCOMPARE(contents(link), contents(copy));
}

void TestBackup::restoreNeverDeletesAFileLeftAside()
{
    // A file left aside by an earlier run ("home.~nrc") is someone's data.
    const QString aside = FileOps::TildeName(file.FFileName);
    QVERIFY(WritePatternFile(aside, 3000, 'q'));
    const QByteArray asideData = contents(aside);
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 4096, 'c'));
    // The restore may move the file left aside, but some file in the folder must still hold its
    // bytes.
    QVERIFY(TBackupStore::RestoreDatabase(copy, file.FFileName, {}));
    bool found = false;
    for (const QString &name :
         QDir(QFileInfo(file.FFileName).absolutePath()).entryList(QDir::Files))
        found = found || contents(QFileInfo(file.FFileName).absolutePath() + QLatin1Char('/') +
                                  name) == asideData;
    QVERIFY(found);
}

void TestBackup::interruptedRestoreIsRecovered()
{
    // Killed between its two moves: the current file is aside, nothing at the path.
    const QByteArray before = contents(file.FFileName);
    const QString aside = FileOps::TildeName(file.FFileName);
    // Simulates a restore killed between its two moves: the file sits at its tilde name with its
    // journal, and nothing is at the path.
    QVERIFY(QFile::rename(file.FFileName, aside));
    QVERIFY(WritePatternFile(aside + QStringLiteral("-journal"), 512, 'j'));
    // Recovery moves the file back to its path together with its journal and returns true; a
    // second call finds nothing to recover and returns false.
    QVERIFY(TBackupStore::RecoverInterruptedRestore(file.FFileName));
    QCOMPARE(contents(file.FFileName), before);
    QVERIFY(QFile::exists(file.FFileName + QStringLiteral("-journal"))); // back with its file
    QVERIFY(!QFile::exists(aside));
    QVERIFY(!TBackupStore::RecoverInterruptedRestore(file.FFileName)); // nothing more to do
}

void TestBackup::restoreMovesTheJournalWithItsFile()
{
    // A journal the engine cannot resolve (here: not a database) never stays beside the
    // restored file.
    const QString journal = file.FFileName + QStringLiteral("-journal");
    QVERIFY(WritePatternFile(journal, 512, 'j'));
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 4096, 'c'));
    QString kept;
    QVERIFY(TBackupStore::RestoreDatabase(copy, file.FFileName, {}, nullptr, &kept));
    QVERIFY(!QFile::exists(journal));
    QCOMPARE(contents(file.FFileName), contents(copy));
    // The old file's journal moves with the replaced file, to the kept name plus "-journal".
    QVERIFY(QFile::exists(kept + QStringLiteral("-journal")));
}

// Builds a main that runs the tests without a GUI; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
