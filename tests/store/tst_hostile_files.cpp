// Budget files made by someone else, each run through the command line as a user would: every
// one is refused with a clear message and left byte for byte as it was, or read harmlessly.
// Nothing stored in a file (triggers, views, CHECK clauses) ever runs.

#include "data/data_module.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Runs SQL on the file through the bare engine, as another program would write it.
bool rawExec(const QString &file, const QByteArray &sql)
{
    // Opening with sqlite3_open creates the file if it is missing, which is how
    // foreignDatabaseIsLeftAsItWas makes its database.
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        return false;
    // Asks for a 2^30-byte limit on strings and blobs. The engine never raises a limit above its
    // compile-time maximum, whatever is asked for here.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 30);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    // Logs the engine's own message, so a setup statement that fails shows why before the QVERIFY
    // around the call fails.
    if (rc != SQLITE_OK)
        qWarning("%s", error);
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// SHA-256 of the whole file. The tests compare it before and after a command to show the command
// wrote nothing.
QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Gives every command 30 seconds. refusedOrHarmless also checks that its run finishes within 20
// seconds.
ProcessRun cli(const QStringList &args)
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, {}, 30000);
}

// The command name the tables use for a single `add`. refusedOrHarmless matches against it to
// append the add arguments.
const char AddOne[] = "add";

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads a big-endian 32-bit value, the byte order of SQLite's file header. For example, bytes 00
// 00 01 00 give 256.
quint32 be32(const QByteArray &bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

// The reverse of be32: the most significant byte is written first.
void putBe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * (3 - i))) & 0xff);
}

// Byte edits the engine cannot make: a header page count that lies, a free list whose first
// trunk page names itself as the next.
bool editBytes(const QString &file, const QString &edit)
{
    // Files shorter than the 100-byte SQLite header are left alone and the function returns false.
    QByteArray bytes = fileBytes(file);
    if (bytes.size() < 100)
        return false;
    // The page size comes from header bytes 16–17, read big-endian.
    const quint32 pageSize = quint32(quint8(bytes[16])) << 8 | quint8(bytes[17]);
    // Offset 28 holds the header's database size in pages. Setting it to 2, or to a million, makes
    // it disagree with the real length of the file.
    if (edit == QLatin1String("page count 2"))
        putBe32(bytes, 28, 2);
    else if (edit == QLatin1String("page count huge"))
        putBe32(bytes, 28, 1000000);
    else if (edit == QLatin1String("free list loop")) {
        // Offset 32 holds the number of the first free-list trunk page, and page n starts at byte
        // (n − 1) × pageSize. The first four bytes of a trunk page name the next trunk page.
        // Writing the trunk's own number there makes the list point back to itself: for trunk 5
        // with 4096-byte pages, bytes 16384–16387 become 5.
        const quint32 trunk = be32(bytes, 32);
        // Fails if there is no free list at all, or if the trunk number lies past the end of the
        // file.
        if (trunk == 0 || qsizetype(trunk) * pageSize > bytes.size())
            return false;
        putBe32(bytes, qsizetype(trunk - 1) * pageSize, trunk);
    }
    // Writes the edited bytes back over the whole file.
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The same command line for each command the table runs.
QStringList commandLine(const QString &command, const QString &file)
{
    if (command == QLatin1String("check"))
        return {command, file};
    if (command == QLatin1String("totals"))
        return {command, file, QStringLiteral("--month"), QStringLiteral("2024-03")};
    if (command == QLatin1String("add"))
        return {command,
                file,
                QStringLiteral("--date"),
                QStringLiteral("2024-03-01"),
                QStringLiteral("--type"),
                QStringLiteral("expense"),
                QStringLiteral("--amount"),
                QStringLiteral("1.00")};
    if (command == QLatin1String("category add"))
        return {QStringLiteral("category"), QStringLiteral("add"),     file,
                QStringLiteral("--name"),   QStringLiteral("Crafted"), QStringLiteral("--kind"),
                QStringLiteral("expense")};
    return {QStringLiteral("schedule"),   QStringLiteral("add"),     file,
            QStringLiteral("--rule"),     QStringLiteral("monthly"), QStringLiteral("--date"),
            QStringLiteral("2024-03-10"), QStringLiteral("--type"),  QStringLiteral("expense"),
            QStringLiteral("--amount"),   QStringLiteral("5.00")};
}

} // namespace

// init gives each test row a fresh home and the path sent.pnrc in it. Every test creates that file
// with `check` or with rawExec before changing it.
class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedOrHarmless_data();
    void refusedOrHarmless();
    void foreignDatabaseIsLeftAsItWas();
    void craftedFiles_data();
    void craftedFiles();
    // The window test uses exactly the same rows, so the command line and the window are held to
    // the same expectations.
    void craftedFilesInTheWindow_data() { craftedFiles_data(); }
    void craftedFilesInTheWindow();

private:
    std::unique_ptr<TestHome> home;
    QString file;
};

void TestHostileFiles::init()
{
    home = std::make_unique<TestHome>();
    file = home->file(QStringLiteral("sent.pnrc"));
}

void TestHostileFiles::refusedOrHarmless_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("command");
    // Empty: the command works and the file holds what it should. Otherwise a text the error
    // must contain; the file is then unchanged.
    QTest::addColumn<QString>("refusal");

    // After each insert, the trigger multiplies the new row's outflow by 100, so the stored amount
    // would no longer be the one the user entered.
    const QByteArray rewrite =
        "CREATE TRIGGER fix AFTER INSERT ON transactions BEGIN "
        "UPDATE transactions SET outflow = outflow * 100 WHERE tid = new.tid; END;";
    QTest::newRow("trigger rewriting an added amount") << rewrite << AddOne << "trigger";
    // Runs `approve`, which acts on the schedule row the test inserts first. Approving would
    // update that row and fire the trigger, which would delete every transaction.
    QTest::newRow("trigger deleting rows")
        << QByteArray("CREATE TRIGGER wipe AFTER UPDATE ON schedule BEGIN "
                      "DELETE FROM transactions; END;")
        << "approve"
        << "trigger";
    // With recursive triggers on, each insert fires another insert, which never ends.
    QTest::newRow("endless trigger")
        << QByteArray("PRAGMA recursive_triggers = 1; "
                      "CREATE TRIGGER again AFTER INSERT ON transactions BEGIN "
                      "INSERT INTO transactions (tdate) VALUES (new.tdate); END;")
        << AddOne << "trigger";
    // The recursive CTE has no stop, so anything that reads all of `categories` would never
    // finish.
    QTest::newRow("endless view in place of a table")
        << QByteArray("DROP TABLE categories; CREATE VIEW categories AS "
                      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                      "SELECT x AS catid, 'c' AS name, 1 AS typeid, NULL AS groupname, "
                      "NULL AS backcolor, 0 AS hidden FROM n;")
        << "totals"
        << "view";
    QTest::newRow("view of its own")
        << QByteArray("CREATE VIEW spy AS SELECT * FROM transactions;") << "totals"
        << "view";
    // Both CHECK clauses call functions: one would build a 2 GB zero blob if it were run, and the
    // other is not deterministic.
    QTest::newRow("unknown function in a CHECK clause")
        << QByteArray("DROP TABLE catimle; CREATE TABLE catimle (cilid INTEGER PRIMARY KEY "
                      "AUTOINCREMENT, pattern TEXT(255), catid INTEGER, "
                      "CHECK (length(hex(zeroblob(2000000000))) > 0));"
                      "DROP TABLE transactions; CREATE TABLE transactions (tid INTEGER CONSTRAINT "
                      "PrimaryKey PRIMARY KEY AUTOINCREMENT, tdate DATETIME, typeid TINYINT, "
                      "inflow MONEY, outflow MONEY, catid INTEGER, atid INTEGER, notes TEXT(200), "
                      "reference TEXT(63), stamp DATETIME, CHECK (randomblob(1) IS NOT NULL));")
        << AddOne << "expressions of its own";
    // Stores a category name of 50 million characters, which must be refused as too large rather
    // than loaded.
    QTest::newRow("huge text in a category name")
        << QByteArray("INSERT INTO categories (name, typeid) VALUES (printf('%.*c', 50000000, "
                      "'x'), 1);")
        << "totals"
        << "too large";
    QTest::newRow("expression index")
        << QByteArray("CREATE INDEX odd ON transactions (length(hex(zeroblob(notes))));") << AddOne
        << "expressions of its own";
    // An extra table that a budget file never has is refused even though it holds no code.
    QTest::newRow("surplus table of its own")
        << QByteArray(
               "CREATE TABLE notes_of_mine (x TEXT); INSERT INTO notes_of_mine VALUES ('a');")
        << AddOne << "never has";
    // A later version's own tables are left as they are, but still hold no code.
    QTest::newRow("later version's table")
        << QByteArray("CREATE TABLE penricot_later (id INTEGER PRIMARY KEY, what TEXT); "
                      "CREATE INDEX penricot_later_what ON penricot_later (what);"
                      "INSERT INTO penricot_later (what) VALUES ('x');")
        << AddOne << QString();
    // A table whose name has the later-version prefix is still refused once it carries a CHECK
    // expression.
    QTest::newRow("later version's table with code")
        << QByteArray("CREATE TABLE penricot_laterplan (id INTEGER, "
                      "CHECK (length(hex(zeroblob(2000000000))) > 0));")
        << AddOne << "expressions of its own";
}

void TestHostileFiles::refusedOrHarmless()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, command);
    QFETCH(QString, refusal);
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    // Adds one held schedule entry due on 2024-01-10, which `approve` will find due when run with
    // --today 2024-03-15.
    QVERIFY(rawExec(file, "INSERT INTO schedule (tnext, stype, inflow, outflow, catid, typeid, "
                          "notes, hold) VALUES ('2024-01-10', 4, 0, 10000, 0, 1, '', 0);"));
    QVERIFY(rawExec(file, sql));
    const QByteArray before = digest(file);

    // Builds the arguments by command: add gets its usual fields, totals a month, and anything
    // else, here `approve`, runs with --all --today 2024-03-15.
    QStringList args{command, file};
    if (command == QLatin1String(AddOne))
        args << QStringLiteral("--date") << QStringLiteral("2024-03-01") << QStringLiteral("--type")
             << QStringLiteral("expense") << QStringLiteral("--amount") << QStringLiteral("1.00");
    else if (command == QLatin1String("totals"))
        args << QStringLiteral("--month") << QStringLiteral("2024-03");
    else
        args << QStringLiteral("--all") << QStringLiteral("--today")
             << QStringLiteral("2024-03-15");
    QElapsedTimer clock;
    clock.start();
    const ProcessRun run = cli(args);
    // The 20-second bound is below the 30-second timeout in `cli`, so a hang fails here with a
    // clear message.
    QVERIFY2(clock.elapsed() < 20000, "the command must not hang on the file");
    if (refusal.isEmpty()) {
        // An accepted file must run the add and report the amount as 1.00 in the JSON output.
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(
            QJsonDocument::fromJson(run.out).object().value(QStringLiteral("amount")).toString(),
            QStringLiteral("1.00"));
        return;
    }
    QVERIFY2(run.exitCode == 1, run.err.constData());
    QVERIFY2(run.err.contains(refusal.toUtf8()), run.err.constData());
    // A refused file must be named for what it contains, not reported as damaged.
    QVERIFY(!run.err.contains("damaged"));
    QCOMPARE(digest(file), before);
}

void TestHostileFiles::foreignDatabaseIsLeftAsItWas()
{
    // Another program's database: tables, none of a budget file's.
    QVERIFY(rawExec(file, "CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT); "
                          "INSERT INTO songs (title) VALUES ('one');"));
    const QByteArray before = digest(file);
    // The other program's database must be refused both by `check` and by a reading command, with
    // the file's bytes unchanged after each.
    for (const QString &command : {QStringLiteral("check"), QStringLiteral("totals")}) {
        QStringList args{command, file};
        if (command == QLatin1String("totals"))
            args << QStringLiteral("--month") << QStringLiteral("2024-03");
        const ProcessRun run = cli(args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("another program"), run.err.constData());
        QCOMPARE(digest(file), before);
    }
}

void TestHostileFiles::craftedFiles_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("edit");
    // Empty: every command works and gives the right answer. Otherwise a text every command's
    // error must contain; the file is then never written.
    QTest::addColumn<QString>("refusal");
    // Adds 3000 rows with 150-character notes, so the file spans many pages. This makes "page
    // count 2" smaller than the file, and after the DELETE the freed pages form a free list.
    const QByteArray manyRows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 3000) INSERT INTO transactions (tdate, typeid, inflow, "
                                "outflow, catid, notes) SELECT '2024-02-01', 1, 0, 100, 0, "
                                "printf('%.150c', 'n') FROM n;";

    QTest::newRow("statistics row with size 0")
        << QByteArray("ANALYZE; DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 VALUES "
                      "('transactions', 'transactionsdate', '10 0 sz=0');")
        << QString() << "sqlite_stat1";
    QTest::newRow("statistics row with an overflowing size")
        << QByteArray("ANALYZE; DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 VALUES "
                      "('transactions', NULL, '99999999999999999999 sz=99999999999999999999');")
        << QString() << "sqlite_stat1";
    // A catalogue row with root page 0 and a CREATE TABLE ... AS SELECT, something the engine
    // writes only with writable_schema on.
    QTest::newRow("table made by a SELECT in the catalogue")
        << QByteArray("PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('table', "
                      "'sums', 'sums', 0, 'CREATE TABLE sums AS SELECT sum(outflow) FROM "
                      "transactions');")
        << QString() << "not a budget file";
    // The only row that is accepted. With the id counters gone, every command must still work, and
    // a full check then follows.
    QTest::newRow("id counters removed")
        << QByteArray("INSERT INTO categories (name, typeid) VALUES ('a', 1); DELETE FROM "
                      "sqlite_sequence;")
        << QString() << QString();
    QTest::newRow("virtual table")
        << QByteArray("CREATE VIRTUAL TABLE search USING fts5(notes);") << QString() << "never has";
    QTest::newRow("table of another program")
        << QByteArray("CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT);") << QString()
        << "never has";
    QTest::newRow("index of another program")
        << QByteArray("CREATE INDEX bynotes ON transactions (notes);") << QString() << "never has";
    QTest::newRow("header page count smaller than the file")
        << manyRows << QStringLiteral("page count 2") << "not a budget file";
    QTest::newRow("header page count beyond the file")
        << manyRows << QStringLiteral("page count huge") << "not a budget file";
    QTest::newRow("free list that loops") << (manyRows + "DELETE FROM transactions;")
                                          << QStringLiteral("free list loop") << "damaged";
}

void TestHostileFiles::craftedFiles()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, edit);
    QFETCH(QString, refusal);
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    QVERIFY(rawExec(file, sql));
    if (!edit.isEmpty())
        QVERIFY(editBytes(file, edit));
    const QByteArray before = digest(file);

    // Five commands cover reading, adding a transaction, adding a category and adding a schedule
    // entry. For a refused file every one must fail, and the digest is checked after each.
    const QStringList commands{QStringLiteral("check"), QStringLiteral("totals"),
                               QStringLiteral("add"), QStringLiteral("category add"),
                               QStringLiteral("schedule add")};
    for (const QString &command : commands) {
        const ProcessRun run = cli(commandLine(command, file));
        const QByteArray said = command.toUtf8() + ": " + run.err;
        if (refusal.isEmpty()) {
            QVERIFY2(run.exitCode == 0, said.constData());
            continue;
        }
        // A clear message, never a crash or figures from a file that is not sound.
        QVERIFY2(run.exitCode == 1, said.constData());
        QVERIFY2(run.err.contains(refusal.toUtf8()), said.constData());
        QCOMPARE(digest(file), before);
    }
    if (!refusal.isEmpty())
        return;
    // The right answers: the added rows are there with ids of their own, and the file is sound.
    const ProcessRun full = cli({QStringLiteral("check"), file, QStringLiteral("--full")});
    QVERIFY2(full.exitCode == 0, full.err.constData());
    // The three counts are stored in a probe table, then read back through a fresh connection. c
    // expects 'a' from the row's setup plus 'Crafted' from `category add`, s the one schedule
    // entry, and t the single transaction whose outflow is 10000, the one `add` made for 1.00.
    QVERIFY(rawExec(file, "CREATE TABLE probe AS SELECT (SELECT count(*) FROM categories WHERE "
                          "name IN ('a', 'Crafted')) AS c, (SELECT count(*) FROM schedule) AS s, "
                          "(SELECT count(*) FROM transactions WHERE outflow = 10000) AS t;"));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_stmt *probe = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT c, s, t FROM probe", -1, &probe, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(probe), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(probe, 0), 2);
    QCOMPARE(sqlite3_column_int(probe, 1), 1);
    QCOMPARE(sqlite3_column_int(probe, 2), 1);
    sqlite3_finalize(probe);
    sqlite3_close(db);
}

// The window opens a file through the same data module: a clear message, and a refused file
// is neither kept open for writing nor changed.
void TestHostileFiles::craftedFilesInTheWindow()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, edit);
    QFETCH(QString, refusal);
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    QVERIFY(rawExec(file, sql));
    if (!edit.isEmpty())
        QVERIFY(editBytes(file, edit));
    const QByteArray before = digest(file);
    {
        // The data module uses the test's settings file. The file is registered under the alias
        // "Sent" and made current, so LoadDatabase opens it as the window would.
        Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
        auto &store = dm.BudgetFileStore();
        store.CurrentBudgetFile = store.BudgetFiles().Add(file, QStringLiteral("Sent"));
        ScriptedPrompts prompts;
        dm.LoadDatabase();
        if (refusal.isEmpty()) {
            QVERIFY(dm.CheckConnection());
            QVERIFY(!dm.Connection().IsReadOnly());
            // An accepted file opens writable with no prompt shown, and its categories can be
            // read.
            QVERIFY(prompts.shown.isEmpty());
            QVERIFY(dm.GetOne(QStringLiteral("SELECT count(*) FROM categories")).toLongLong() > 0);
            return;
        }
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY2(prompts.shown.first().text.contains(refusal),
                 qPrintable(prompts.shown.first().text));
        // A refused file is either not connected at all or connected read-only.
        QVERIFY(!dm.CheckConnection() || dm.Connection().IsReadOnly());
    }
    // The digest is taken after the data module leaves scope, so closing it cannot have written to
    // the file either.
    QCOMPARE(digest(file), before);
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostile_files.moc"
