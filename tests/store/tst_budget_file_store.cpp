/*
 * Exercises the budget-file store through Tdm: first start, the list of known files kept in the
 * settings file, password prompts, setting and removing a password, compaction, copies, backups
 * and restore. Each test sets up a TestHome, whose file() yields paths under it, and a
 * ScriptedPrompts, which supplies scripted passwords and records every prompt and message shown. A
 * test either lets DataModuleCreate choose and open the default file, or adds an entry to
 * BudgetFileStore().BudgetFiles(), makes it CurrentBudgetFile and calls LoadDatabase or InitData.
 * Files are read back as raw bytes to prove that refused or failed operations left them unchanged.
 * The settings file is read through a separate TSettingsStore to see what was persisted.
 */
#include "app/file_commands.h"
#include "data/data_module.h"
#include "i18n/language_menu.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"
#include "shell/file_ops.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one. The tests use it both for byte-for-byte comparisons and for searching a file for
// plain text.
QByteArray contents(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A budget file with `rows` notes, created and checked on a fresh connection.
void makeBudgetFile(const QString &path, int rows, const QString &password = QString())
{
    // The Tdm is local, so the file is written through its own module and the caller's module
    // opens it anew.
    Tdm dm;
    dm.SetConnectionParameters(path, password);
    dm.DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
    // CheckDatabase runs before any insert, because the rows go into the transactions table that a
    // newly created file has to receive first.
    dm.CheckDatabase();
    // All rows are written inside one TSqlTransaction, which is committed only after the loop.
    TSqlTransaction tx(dm.Connection());
    // Each note is "note i " repeated ten times. For example, i = 2 gives 7 characters times 10,
    // which is 70, so 3000 rows make a file large enough for the 256 KiB check further down.
    for (int i = 0; i < rows; ++i)
        dm.Connection().Execute(
            QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-03-01', :n)"),
            {TParam::Text(QStringLiteral("n"), QStringLiteral("note %1 ").arg(i).repeated(10))});
    tx.Commit();
}

// Counts every row of transactions. GetOne yields a variant, which is converted to qint64 to match
// the expected values.
qint64 noteCount(Tdm &dm)
{
    return dm.GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toLongLong();
}

} // namespace

class TestBudgetFileStore : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesStandardFile();
    void missingDefaultIsReplacedByStandardFile();
    void removingCurrentFileClosesIt();
    void wrongPasswordAsksAgainAndCancelCloses();
    void passwordSetChangedAndRemoved();
    void compactionKeepsDataAndIds();
    void compactionFailingOnDiskLeavesFileAsItWas();
    void saveCopy();
    void switchingForgetsPassword();
    void backupAndRestoreOfProtectedCopy();
    void passwordChangesRewriteTheBackups();
    void shutdownBacksUpOnlyAChangedFile();
    void namesFollowTheLanguage();
    void foreignDatabaseIsNotOpened();
    void interruptedRestoreIsPutBackAtStart();
};

// With nothing configured, the start creates the standard file in the test home, lists it as the
// only known file, counts launch 1 and shows no prompt.
void TestBudgetFileStore::firstStartCreatesStandardFile()
{
    TestHome home;
    ScriptedPrompts prompts;
    {
        Tdm dm;
        dm.DataModuleCreate();
        const QString expected = home.file(QStringLiteral("Documents/Penricot/penricot.pnrc"));
        QCOMPARE(dm.GetDBFileName(), expected);
        QVERIFY(QFile::exists(expected));
        QCOMPARE(dm.CurrentBudgetFile()->FAlias, QStringLiteral("My Finances"));
        QVERIFY(dm.CheckConnection());
        QCOMPARE(dm.GetOne(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                          "type='table' AND name='transactions'"))
                     .toInt(),
                 1);
        QCOMPARE(dm.LaunchCounter, 1);
        dm.DataModuleDestroy();
    }
    // A separate reader of the settings file proves that the launch count, the default path and
    // the list size were persisted.
    TSettingsStore settings(GetSettingsFileName());
    QCOMPARE(settings.ReadInteger(QStringLiteral("launches")), 1);
    QCOMPARE(settings.ReadString(QStringLiteral("DB")),
             home.file(QStringLiteral("Documents/Penricot/penricot.pnrc")));
    QCOMPARE(settings.ReadInteger(QStringLiteral("DBFiles\\Count")), 1);
    QVERIFY(prompts.shown.isEmpty());

    // A second start reuses the listed file instead of adding another one, and raises the launch
    // counter to 2.
    Tdm again;
    again.DataModuleCreate();
    QCOMPARE(again.LaunchCounter, 2);
    QCOMPARE(again.BudgetFileStore().BudgetFiles().Count(), 1);
}

// The settings name a default file at a path that does not exist. The start falls back to the
// standard file, whose alias gets " 2" because the missing entry already holds the plain alias.
void TestBudgetFileStore::missingDefaultIsReplacedByStandardFile()
{
    TestHome home;
    ScriptedPrompts prompts;
    const QString gone = home.file(QStringLiteral("elsewhere/gone.pnrc"));
    {
        TSettingsStore settings(GetSettingsFileName());
        settings.WriteString(QStringLiteral("DB"), gone);
        settings.WriteInteger(QStringLiteral("DBFiles\\Count"), 1);
        settings.WriteUtf8String(QStringLiteral("BudgetFile0\\FileName"), gone);
        settings.WriteUtf8String(QStringLiteral("BudgetFile0\\Alias"),
                                 QStringLiteral("My Finances"));
    }
    Tdm dm;
    dm.DataModuleCreate();
    QCOMPARE(dm.GetDBFileName(), home.file(QStringLiteral("Documents/Penricot/penricot.pnrc")));
    QCOMPARE(dm.CurrentBudgetFile()->FAlias, QStringLiteral("My Finances 2"));
    QVERIFY(dm.CheckConnection());
    QCOMPARE(dm.BudgetFileStore().BudgetFiles().Count(), 2); // the missing one stays listed
    // The new standard file, not the missing one, becomes the default.
    QVERIFY(dm.BudgetFileStore().BudgetFiles().IsBudgetFileDefault(dm.CurrentBudgetFile()));
}

// Removing the current entry closes its connection and clears CurrentBudgetFile. The file itself
// stays on disk, and only the list in the settings shrinks to zero.
void TestBudgetFileStore::removingCurrentFileClosesIt()
{
    TestHome home;
    ScriptedPrompts prompts;
    Tdm dm;
    dm.DataModuleCreate();
    QVERIFY(dm.CheckConnection());
    const QString path = dm.GetDBFileName();
    dm.BudgetFileStore().RemoveBudgetFile(dm.CurrentBudgetFile());
    QVERIFY(!dm.CheckConnection());
    QVERIFY(!dm.CurrentBudgetFile());
    QVERIFY(dm.GetOne(QStringLiteral("SELECT 1")).isNull()); // no SQL while not connected
    QVERIFY(QFile::exists(path));
    QCOMPARE(TSettingsStore(GetSettingsFileName()).ReadInteger(QStringLiteral("DBFiles\\Count")),
             0);
}

void TestBudgetFileStore::wrongPasswordAsksAgainAndCancelCloses()
{
    TestHome home;
    const QString path = home.file(QStringLiteral("locked.pnrc"));
    makeBudgetFile(path, 3, QStringLiteral("right"));
    // This module gets an explicit settings store and no DataModuleCreate, so nothing is opened
    // until LoadDatabase.
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    auto &store = dm.BudgetFileStore();
    store.CurrentBudgetFile = store.BudgetFiles().Add(path, QStringLiteral("Locked"));

    ScriptedPrompts prompts;
    prompts.passwords = {QStringLiteral("wrong"), QStringLiteral("also wrong"),
                         QStringLiteral("right")};
    // The scripted answers are consumed in order, one per prompt. The two wrong ones are rejected,
    // and the third opens the file after three prompts.
    dm.LoadDatabase();
    QVERIFY(dm.CheckConnection());
    QCOMPARE(prompts.passwordPrompts, 3);
    QCOMPARE(noteCount(dm), qint64(3));
    QVERIFY(prompts.shown.isEmpty());
    // Each prompt names the file; the first says nothing is wrong yet, the others that the
    // password typed was wrong.
    QCOMPARE(prompts.passwordAsks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(prompts.passwordAsks.at(i).fileName, path);
        QCOMPARE(prompts.passwordAsks.at(i).alias, QStringLiteral("Locked"));
        QCOMPARE(prompts.passwordAsks.at(i).wrongBefore, i > 0);
    }

    // Clearing the remembered password makes the next load ask again, as a new start would.
    store.password.clear();
    prompts.passwordPrompts = 0;
    // After these two answers the load gives up, with no connection.
    prompts.passwords = {QStringLiteral("nope"), QStringLiteral("\x01")};
    // The failed attempts must not write to the file, which is checked byte for byte.
    const QByteArray before = contents(path);
    dm.LoadDatabase();
    QVERIFY(!dm.CheckConnection());
    QCOMPARE(prompts.passwordPrompts, 2);
    QCOMPARE(contents(path), before);
}

void TestBudgetFileStore::passwordSetChangedAndRemoved()
{
    TestHome home;
    ScriptedPrompts prompts;
    const QString secret = QStringLiteral("Tr0ub4dor&3");
    Tdm dm;
    dm.DataModuleCreate();
    auto &store = dm.BudgetFileStore();
    dm.Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-01-02', 'rent')"));
    const QString path = dm.GetDBFileName();
    // A pending change is marked so the test can check that setting a password does not clear it.
    dm.Dirty = true;

    QVERIFY(store.SetDBPassword(secret));
    QVERIFY(dm.Dirty); // the earlier change still needs its backup
    // The file is rewritten: neither the note text nor the SQLite header can be found in it. The
    // password is not stored in the settings file, and no tilde-named leftovers remain beside the
    // file.
    QVERIFY(!contents(path).contains("rent"));
    QVERIFY(!contents(path).startsWith("SQLite format 3"));
    QVERIFY(!contents(GetSettingsFileName()).contains(secret.toUtf8()));
    QVERIFY(!QFile::exists(FileOps::TildeName(path)));
    QVERIFY(!QFile::exists(FileOps::TildeName(path) + QLatin1Char('_')));

    // Reopening uses the new password without asking.
    dm.LoadDatabase();
    QVERIFY(dm.CheckConnection());
    QCOMPARE(prompts.passwordPrompts, 0);

    // A fresh start asks for it.
    store.password.clear();
    prompts.passwords = {secret};
    dm.LoadDatabase();
    QVERIFY(dm.CheckConnection());
    QCOMPARE(prompts.passwordPrompts, 1);

    // After the change to "second", the old secret is answered first and rejected, so two more
    // prompts bring the total from 1 to 3.
    QVERIFY(store.SetDBPassword(QStringLiteral("second")));
    store.password.clear();
    prompts.passwords = {secret, QStringLiteral("second")};
    dm.LoadDatabase();
    QCOMPARE(prompts.passwordPrompts, 3);
    QVERIFY(dm.CheckConnection());

    // An empty password removes the protection; the next opening asks nothing.
    QVERIFY(store.SetDBPassword(QString()));
    // Without a password the file is plain SQLite again and begins with the engine's header.
    QVERIFY(contents(path).startsWith("SQLite format 3"));
    store.password.clear();
    dm.LoadDatabase();
    QVERIFY(dm.CheckConnection());
    // The count is still 3, because no prompt was needed.
    QCOMPARE(prompts.passwordPrompts, 3);
    QCOMPARE(noteCount(dm), qint64(1));
    QVERIFY(prompts.shown.isEmpty());
}

void TestBudgetFileStore::compactionKeepsDataAndIds()
{
    TestHome home;
    ScriptedPrompts prompts;
    const QString path = home.file(QStringLiteral("home.pnrc"));
    makeBudgetFile(path, 200);
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    auto &store = dm.BudgetFileStore();
    store.CurrentBudgetFile = store.BudgetFiles().Add(path, QStringLiteral("Home"));
    dm.LoadDatabase();
    // Deleting all but the first ten rows frees pages, so compaction has something to shrink.
    dm.Connection().Execute(QStringLiteral("DELETE FROM transactions WHERE tid > 10"));
    const qint64 sizeBefore = QFileInfo(path).size();

    QVERIFY(store.CompactDatabase());
    QVERIFY(!dm.CheckConnection()); // the caller reopens
    // The file is smaller after compaction, and neither tilde-named leftover remains.
    QVERIFY(QFileInfo(path).size() < sizeBefore);
    QVERIFY(!QFile::exists(home.file(QStringLiteral("home.~nrc"))));
    QVERIFY(!QFile::exists(home.file(QStringLiteral("home.~nrc_"))));
    dm.LoadDatabase();
    QCOMPARE(noteCount(dm), qint64(10));
    dm.Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-03-02', 'new')"));
    QVERIFY(dm.Connection().LastInsertId() > 200); // ids are never reused

    // A compacted copy of another file, opened with the current password.
    const QString copy = home.file(QStringLiteral("compacted.pnrc"));
    QVERIFY(store.BackupCompactDatabase(path, copy));
    // The second call is refused because the copy now exists. The refusal produces the one shown
    // message counted below.
    QVERIFY(!store.BackupCompactDatabase(path, copy)); // never over an existing file
    QCOMPARE(prompts.shown.size(), 1);
    // The copy opens with an empty password because home.pnrc has none. It holds 11 rows: the 10
    // kept plus the one inserted after compaction.
    Tdm other;
    other.SetConnectionParameters(copy, QString());
    other.DBConnectionOpen();
    QCOMPARE(noteCount(other), qint64(11));
}

void TestBudgetFileStore::compactionFailingOnDiskLeavesFileAsItWas()
{
    TestHome home;
    ScriptedPrompts prompts;
    const QString path = home.file(QStringLiteral("home.pnrc"));
    makeBudgetFile(path, 3000);
    // The file must be larger than the 128 KiB passed to FileSizeLimit below.
    QVERIFY(QFileInfo(path).size() > 256 * 1024);
    const QByteArray before = contents(path);
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    auto &store = dm.BudgetFileStore();
    store.CurrentBudgetFile = store.BudgetFiles().Add(path, QStringLiteral("Home"));
    dm.LoadDatabase();
    QStringList messages;
    {
        // The limit applies only inside this block. Both commands run under it, and each must
        // throw TCommandError.
        FileSizeLimit limit(128 * 1024);
        const std::function<void()> commands[] = {
            [&] { Commands::Compact(dm); },
            [&] { Commands::SetPassword(dm, QStringLiteral("pw")); },
        };
        for (const auto &command : commands) {
            try {
                // If a command returns normally, QFAIL ends the test. Only TCommandError is
                // caught, so any other exception escapes.
                command();
                QFAIL("the command did not fail");
            } catch (const TCommandError &e) {
                messages << e.message(); // the engine's message, for the caller to show
            }
        }
    }
    // Failures reach the caller only through the exceptions; no prompt is shown.
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(messages.size(), 2);
    // Once the limit is gone the file opens with all 3000 rows. The connection is closed before
    // the bytes are compared.
    dm.LoadDatabase();
    QVERIFY(dm.CheckConnection());
    QCOMPARE(noteCount(dm), qint64(3000));
    dm.DBConnectionClose();
    QCOMPARE(contents(path), before);
    // Neither message may contain the password handed to SetPassword, and the first must say
    // something.
    QVERIFY(!messages.join(QLatin1Char(' ')).contains(QStringLiteral("pw")));
    QVERIFY(!messages.first().isEmpty());
}

void TestBudgetFileStore::saveCopy()
{
    TestHome home;
    ScriptedPrompts prompts;
    const QString path = home.file(QStringLiteral("home.pnrc"));
    makeBudgetFile(path, 5);
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    auto &store = dm.BudgetFileStore();
    store.CurrentBudgetFile = store.BudgetFiles().Add(path, QStringLiteral("Home"));
    dm.LoadDatabase();

    const QString target = home.file(QStringLiteral("copy.pnrc"));
    // The target already exists with pattern bytes; the copy replaces them with the budget file's
    // exact bytes.
    QVERIFY(WritePatternFile(target, 10, 'q'));
    QVERIFY(store.SaveDatabaseCopyTo(target));
    QCOMPARE(contents(target), contents(path));
    // A target inside a folder that does not exist fails.
    QVERIFY(!store.SaveDatabaseCopyTo(home.file(QStringLiteral("no/such/folder/copy.pnrc"))));
    QVERIFY(!store.SaveDatabaseCopyTo(path)); // onto itself
    // The refused copy onto itself still leaves the original in place.
    QVERIFY(QFile::exists(path));
    {
        const QByteArray before = contents(target);
        // Under a 1 KiB limit a new copy fails, no partial file is left, and the earlier copy
        // keeps its bytes.
        FileSizeLimit limit(1024);
        QVERIFY(!store.SaveDatabaseCopyTo(home.file(QStringLiteral("second.pnrc"))));
        QVERIFY(!QFile::exists(home.file(QStringLiteral("second.pnrc"))));
        QCOMPARE(contents(target), before);
    }
}

void TestBudgetFileStore::switchingForgetsPassword()
{
    TestHome home;
    ScriptedPrompts prompts;
    const QString a = home.file(QStringLiteral("a.pnrc"));
    const QString b = home.file(QStringLiteral("b.pnrc"));
    makeBudgetFile(a, 1, QStringLiteral("pa"));
    makeBudgetFile(b, 2, QStringLiteral("pb"));
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    auto &store = dm.BudgetFileStore();
    TBudgetFile *fa = store.BudgetFiles().Add(a, QStringLiteral("A"));
    TBudgetFile *fb = store.BudgetFiles().Add(b, QStringLiteral("B"));
    int left = 0;
    // OnLeavingBudgetFile counts how often the store leaves its current file.
    store.OnLeavingBudgetFile = [&] { ++left; };
    store.CurrentBudgetFile = fa;
    prompts.passwords = {QStringLiteral("pa")};
    // InitData opens A and takes "pa" from the script.
    dm.InitData();
    QVERIFY(dm.CheckConnection());
    // ChangeDatabaseTo returns false here. The store has still left A once and forgotten A's
    // password, so the next InitData prompts again and opens B with "pb".
    QVERIFY(!store.ChangeDatabaseTo(fb));
    QCOMPARE(left, 1);
    QVERIFY(store.password.isEmpty());
    prompts.passwords = {QStringLiteral("pb")};
    dm.InitData();
    QCOMPARE(noteCount(dm), qint64(2));
    // One prompt was made for each file.
    QCOMPARE(prompts.passwordPrompts, 2);
}

void TestBudgetFileStore::backupAndRestoreOfProtectedCopy()
{
    TestHome home;
    ScriptedPrompts prompts;
    Tdm dm;
    dm.DataModuleCreate();
    auto &store = dm.BudgetFileStore();
    // The standard file gets the password "old" before the backup, so the copy starts out
    // protected by it.
    QVERIFY(store.SetDBPassword(QStringLiteral("old")));
    dm.LoadDatabase();
    dm.Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-01-02', 'kept')"));
    QString error;
    QVERIFY(dm.DoBackup(true, &error));
    // The last entry of the history list for the file's alias is taken as the copy just made.
    const QString copy = dm.Backups().HistoryList(dm.CurrentBudgetFile()->FAlias).last();
    dm.LoadDatabase();
    QVERIFY(store.SetDBPassword(QStringLiteral("new")));
    dm.LoadDatabase();
    // Emptying the table makes the restore visible as a count of one row.
    dm.Connection().Execute(QStringLiteral("DELETE FROM transactions"));

    // RestoreDatabase leaves the connection closed, so the test reopens it.
    QVERIFY(dm.RestoreDatabase(copy, dm.GetDBFileName(), &error));
    QVERIFY(!dm.CheckConnection());
    // The password change wrote the copy anew with the new password: it opens without asking.
    dm.LoadDatabase();
    QCOMPARE(prompts.passwordPrompts, 0);
    QVERIFY(dm.CheckConnection());
    QCOMPARE(noteCount(dm), qint64(1));
}

void TestBudgetFileStore::passwordChangesRewriteTheBackups()
{
    TestHome home;
    ScriptedPrompts prompts;
    Tdm dm;
    dm.DataModuleCreate();
    dm.Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-01-02', 'rent')"));
    QString error;
    // Three backups, with a reopen after each one, give a history of three copies.
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(dm.DoBackup(true, &error), qPrintable(error));
        dm.LoadDatabase();
    }
    const QStringList copies = dm.Backups().HistoryList(dm.CurrentBudgetFile()->FAlias);
    QCOMPARE(copies.size(), 3);
    // The last copy got a password of its own (copied from elsewhere, say).
    const QString own = copies.last();
    {
        // Re-exports the last copy under a password the module does not know, then moves the
        // result over the copy in place.
        TSqlConnection c;
        c.Open(own, QString());
        c.ExportTo(own + QStringLiteral(".x"), QStringLiteral("elsewhere"));
        c.Close();
        QVERIFY(FileOps::MoveFile(own + QStringLiteral(".x"), own, true));
    }
    const QByteArray ownBefore = contents(own);
    // Modification times are recorded to show that rekeying keeps them.
    QList<QDateTime> times;
    for (const QString &copy : copies)
        times << QFileInfo(copy).lastModified();
    // A copy passes if it opens read-only with the password, holds exactly the one "rent" row, and
    // IsSealed agrees with the password being non-empty. Any TDatabaseError counts as a failure.
    const auto opensWith = [](const QString &copy, const QString &password) {
        try {
            TSqlConnection c;
            c.Open(copy, password, TSqlConnection::OpenMode::ReadOnly);
            TSqlStatement count(c, QStringLiteral("SELECT count(*) FROM transactions"));
            return count.step() && count.columnInt64(0) == 1 &&
                   TSqlConnection::IsSealed(copy) == !password.isEmpty();
        } catch (const TDatabaseError &) {
            return false;
        }
    };

    // The rounds set a password, change it, then remove it. Each round must rekey the two copies
    // the module can open and leave the copy with its own password untouched.
    for (const QString &password : {QStringLiteral("first"), QStringLiteral("second"), QString()}) {
        QStringList notes;
        Commands::SetPassword(dm, password, &notes);
        auto &store = dm.BudgetFileStore();
        QCOMPARE(store.BackupsRekeyed.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(opensWith(copies[i], password), qPrintable(copies[i]));
            // A copy keeps its time: the newest backup is still found by it.
            QCOMPARE(QFileInfo(copies[i]).lastModified(), times[i]);
        }
        // The copy with a password of its own is left as it was, and the user is told.
        QCOMPARE(store.BackupsLeft.size(), 1);
        // BackupsLeft reports the skipped copy by its canonical path.
        QCOMPARE(store.BackupsLeft.first().Backup, QFileInfo(own).canonicalFilePath());
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(QFileInfo(own).fileName()) &&
                     notes.first().contains(QLatin1String("password of its own")),
                 qPrintable(notes.first()));
        QCOMPARE(contents(own), ownBefore);
        QVERIFY(opensWith(own, QStringLiteral("elsewhere")));
        dm.LoadDatabase();
        QVERIFY(dm.CheckConnection());
    }
    // After three rewrites, NewestBackup still picks the copy with its own password, the last one
    // made.
    QCOMPARE(dm.BudgetFileStore().NewestBackup(*dm.CurrentBudgetFile()), own);
    // No temporary file is left beside a copy.
    QCOMPARE(QDir(QFileInfo(own).absolutePath()).entryList(QDir::Files).size(), 3);
}

void TestBudgetFileStore::shutdownBacksUpOnlyAChangedFile()
{
    TestHome home;
    ScriptedPrompts prompts;
    const QString alias = QStringLiteral("My Finances");
    {
        Tdm dm;
        dm.DataModuleCreate();
        dm.DataModuleDestroy(); // nothing changed
        QVERIFY(dm.Backups().HistoryList(alias).isEmpty());
    }
    {
        Tdm dm;
        dm.DataModuleCreate();
        // DataModuleCreate loads fifteen schedule types.
        QCOMPARE(dm.ScheduleTypes.names().size(), 15);
        dm.Connection().Execute(
            QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-01-02', 'x')"));
        // The change is marked dirty. Shutdown then makes exactly one backup and clears the flag.
        dm.Dirty = true;
        dm.DataModuleDestroy();
        QCOMPARE(dm.Backups().HistoryList(alias).size(), 1);
        QVERIFY(!dm.Dirty);
    }
    // Both starts count as launches, including the one that changed nothing.
    QCOMPARE(TSettingsStore(GetSettingsFileName()).ReadInteger(QStringLiteral("launches")), 2);
}

void TestBudgetFileStore::namesFollowTheLanguage()
{
    TestHome home;
    ScriptedPrompts prompts;
    Tdm dm;
    dm.DataModuleCreate();
    // A language file xx.lng in the home's Documents folder supplies two strings in its TDM
    // section.
    QFile file(home.file(QStringLiteral("Documents/Penricot/xx.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[TDM]\r\n30001=Neu...\r\n30028=Monatlich\r\n");
    file.close();
    // Switching to "xx" renames schedule type 4 and changes the default name of a new category.
    QVERIFY(SwitchLanguage(Translator(), *dm.Settings(), QStringLiteral("xx")));
    QCOMPARE(dm.ScheduleTypes.GetScheduleNameById(4), QStringLiteral("Monatlich"));
    QCOMPARE(dm.Categories().AddNewCategory().FName, QStringLiteral("Neu..."));
    // NoTranslationCode switches translation off again.
    SwitchLanguage(Translator(), *dm.Settings(), NoTranslationCode);
}

void TestBudgetFileStore::foreignDatabaseIsNotOpened()
{
    TestHome home;
    const QString path = home.file(QStringLiteral("songs.pnrc"));
    {
        TSqlConnection c;
        // A database made without the module, holding only a songs table.
        c.Open(path, QString(), TSqlConnection::OpenMode::CreateIfMissing);
        c.Execute(QStringLiteral("CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT)"));
    }
    const QByteArray before = contents(path);
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    auto &store = dm.BudgetFileStore();
    store.CurrentBudgetFile = store.BudgetFiles().Add(path, QStringLiteral("Songs"));
    ScriptedPrompts prompts;
    dm.LoadDatabase();
    // The load refuses the file with one message that mentions another program, and writes nothing
    // to it.
    QVERIFY(!dm.CheckConnection());
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.shown.first().text.contains(QLatin1String("another program")));
    QCOMPARE(contents(path), before);
}

void TestBudgetFileStore::interruptedRestoreIsPutBackAtStart()
{
    // A restore killed between its two moves left the only copy aside and nothing at the path:
    // the next start puts it back instead of making an empty budget there.
    TestHome home;
    ScriptedPrompts prompts;
    QString path;
    {
        Tdm dm;
        dm.DataModuleCreate();
        path = dm.GetDBFileName();
        // A single transaction of 12 paid out is added, so the file that comes back can be
        // recognised by its row count.
        TTransaction t;
        t.FDate = DateToDouble(QDate(2024, 3, 1));
        t.FTransactionType = 1;
        t.FAmountOut = money("12");
        QVERIFY(dm.Transactions().AddTransactionToDB(t) > 0);
        dm.DBConnectionClose();
    }
    QVERIFY(QFile::rename(path, FileOps::TildeName(path)));
    Tdm dm;
    dm.DataModuleCreate();
    QCOMPARE(dm.GetDBFileName(), path);
    QVERIFY(dm.CheckConnection());
    QCOMPARE(dm.GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 1);
    QVERIFY(!QFile::exists(FileOps::TildeName(path)));
    // At least one shown message must mention the interruption.
    bool told = false;
    for (const auto &shown : prompts.shown)
        told = told || shown.text.contains(QLatin1String("interrupted"));
    QVERIFY(told);
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestBudgetFileStore)
#include "tst_budget_file_store.moc"
