// penricot-cli files, backup and restore, run as separate processes on real files.

#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/budget_file_list.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

namespace {

// Writes a database as another program would, with the system's engine alone.
bool foreignDatabase(const QString &file, const QByteArray &sql)
{
    // Returns true only if the open and all of sql succeed. sqlite3_close also runs after a failed
    // open, because sqlite3_open can return a handle even then.
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK;
    const bool ok =
        opened && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Runs the command-line program whose path the build supplies, with input on its standard input.
ProcessRun cli(const QStringList &args, const QByteArray &input = QByteArray())
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, input);
}

// Returns an empty array for a missing or unreadable file.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCliFiles : public QObject
{
    Q_OBJECT

private slots:
    void listsKnownFiles();
    void backupAndRestore();
    void protectedFileNeedsItsPassword();
    void anotherProgramsDatabaseIsNotBackedUp_data();
    void anotherProgramsDatabaseIsNotBackedUp();
    void badUsage();
};

void TestCliFiles::listsKnownFiles()
{
    TestHome home;
    const QString a = home.file(QStringLiteral("a.pnrc"));
    // check creates a.pnrc, so the listed entry exists.
    QCOMPARE(cli({QStringLiteral("check"), a}).exitCode, 0);
    {
        TSettingsStore settings(GetSettingsFileName());
        // Entries are written straight to the settings file through TBudgetFileList, one of them
        // at a path that is never created.
        TBudgetFileList files(&settings);
        TBudgetFile *entry = files.Add(a, QStringLiteral("Zoë's budget"));
        files.Add(home.file(QStringLiteral("gone.pnrc")), QStringLiteral("Gone"));
        // The list is saved and a.pnrc made default before settings goes out of scope.
        files.SaveBudgetFiles();
        files.SetDefaultBudgetFileName(entry);
    }
    const ProcessRun run = cli({QStringLiteral("files")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(json.value(QStringLiteral("default")).toString(), a);
    const QJsonArray files = json.value(QStringLiteral("files")).toArray();
    // Both entries are listed, and the missing one reports exists as false. The non-ASCII alias
    // comes back unchanged.
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("alias")).toString(),
             QStringLiteral("Zoë's budget"));
    QVERIFY(files.at(0).toObject().value(QStringLiteral("default")).toBool());
    QVERIFY(files.at(0).toObject().value(QStringLiteral("exists")).toBool());
    QVERIFY(!files.at(1).toObject().value(QStringLiteral("exists")).toBool());
}

void TestCliFiles::backupAndRestore()
{
    TestHome home;
    const QString file = home.file(QStringLiteral("home.pnrc"));
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    const QByteArray original = bytes(file);

    ProcessRun run = cli({QStringLiteral("backup"), file});
    QCOMPARE(run.exitCode, 0);
    QJsonObject json = QJsonDocument::fromJson(run.out).object();
    const QString copy = json.value(QStringLiteral("backup")).toString();
    // The copy goes into the Backup folder under a name beginning home_backup_, and holds the
    // file's exact bytes.
    QVERIFY(copy.startsWith(home.file(QStringLiteral("Documents/Penricot/Backup/home_backup_"))));
    QCOMPARE(bytes(copy), original);
    // The history list kept under the key for home holds just this copy.
    QCOMPARE(TSettingsStore(GetSettingsFileName())
                 .ReadStringList(QStringLiteral("Backup\\HistoryList\\home")),
             QStringList{copy});

    // Change the file, then restore the copy over it.
    QVERIFY(WritePatternFile(file, 4096));
    // restore takes the copy first, then the target. Afterwards the target has the original bytes,
    // and previousIn names a file that exists.
    run = cli({QStringLiteral("restore"), copy, file});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(bytes(file), original);
    json = QJsonDocument::fromJson(run.out).object();
    QVERIFY(QFile::exists(json.value(QStringLiteral("previousIn")).toString()));

    // A file that is not a budget file is not backed up.
    const QString text = home.file(QStringLiteral("notes.txt"));
    QVERIFY(WritePatternFile(text, 100));
    run = cli({QStringLiteral("backup"), text});
    // The refusal exits with 1 and writes an error message.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.err.isEmpty());
}

void TestCliFiles::protectedFileNeedsItsPassword()
{
    TestHome home;
    const QString file = home.file(QStringLiteral("locked.pnrc"));
    QCOMPARE(cli({QStringLiteral("check"), file, QStringLiteral("--password-stdin")}, "secret\n")
                 .exitCode,
             0);
    // Without --password-stdin the backup fails, and the error does not reveal the password.
    ProcessRun run = cli({QStringLiteral("backup"), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.err.contains("secret"));
    // A wrong password also fails with 1; only the right one succeeds, and the output does not
    // contain it.
    run = cli({QStringLiteral("backup"), file, QStringLiteral("--password-stdin")}, "wrong\n");
    QCOMPARE(run.exitCode, 1);
    run = cli({QStringLiteral("backup"), file, QStringLiteral("--password-stdin")}, "secret\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.out.contains("secret"));
}

void TestCliFiles::anotherProgramsDatabaseIsNotBackedUp_data()
{
    QTest::addColumn<QByteArray>("sql");
    // The three cases are a database reusing a budget table name, one with no tables but with
    // application_id and user_version set, and one with unrelated tables.
    QTest::newRow("a table named like a budget file's")
        << QByteArray("CREATE TABLE categories (id INTEGER PRIMARY KEY, title TEXT); "
                      "INSERT INTO categories (title) VALUES ('songs');");
    QTest::newRow("an empty database of another program")
        << QByteArray("PRAGMA application_id = 12345; PRAGMA user_version = 7;");
    QTest::newRow("tables of another program")
        << QByteArray("CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT);");
}

void TestCliFiles::anotherProgramsDatabaseIsNotBackedUp()
{
    QFETCH(QByteArray, sql);
    TestHome home;
    const QString file = home.file(QStringLiteral("music.db"));
    QVERIFY(foreignDatabase(file, sql));
    const QByteArray before = bytes(file);
    // Refused as check refuses it, and neither copied nor changed.
    for (const QString &command : {QStringLiteral("backup"), QStringLiteral("check")}) {
        const ProcessRun run = cli({command, file});
        QCOMPARE(run.exitCode, 1);
        // Either wording of the refusal is accepted.
        QVERIFY2(run.err.contains("not a Penricot budget file") || run.err.contains("never has"),
                 run.err.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(bytes(file), before);
    }
    // Nothing appears in the backups folder in any of the cases.
    const QString backups = home.file(QStringLiteral("Documents/Penricot/Backup"));
    QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());
}

void TestCliFiles::badUsage()
{
    TestHome home;
    // Missing or extra arguments exit with 2. A restore whose copy is missing exits with 1 and
    // does not create the target.
    QCOMPARE(cli({QStringLiteral("backup")}).exitCode, 2);
    QCOMPARE(cli({QStringLiteral("restore"), QStringLiteral("only-one")}).exitCode, 2);
    QCOMPARE(cli({QStringLiteral("files"), QStringLiteral("extra")}).exitCode, 2);
    QCOMPARE(cli({QStringLiteral("restore"), home.file(QStringLiteral("missing.pnrc")),
                  home.file(QStringLiteral("x.pnrc"))})
                 .exitCode,
             1);
    QVERIFY(!QFile::exists(home.file(QStringLiteral("x.pnrc"))));
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_cli_files.moc"
