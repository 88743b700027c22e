// Budget files made by someone else, each run through the command line as a user would: every
// one is refused with a clear message and left byte for byte as it was, or read harmlessly.
// Nothing stored in a file (triggers, views, CHECK clauses) ever runs.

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
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 30);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        qWarning("%s", error);
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

ProcessRun cli(const QStringList &args)
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, {}, 30000);
}

const char AddOne[] = "add";

} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedOrHarmless_data();
    void refusedOrHarmless();
    void foreignDatabaseIsLeftAsItWas();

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

    const QByteArray rewrite =
        "CREATE TRIGGER fix AFTER INSERT ON transactions BEGIN "
        "UPDATE transactions SET outflow = outflow * 100 WHERE tid = new.tid; END;";
    QTest::newRow("trigger rewriting an added amount") << rewrite << AddOne << "trigger";
    QTest::newRow("trigger deleting rows")
        << QByteArray("CREATE TRIGGER wipe AFTER UPDATE ON schedule BEGIN "
                      "DELETE FROM transactions; END;")
        << "approve"
        << "trigger";
    QTest::newRow("endless trigger")
        << QByteArray("PRAGMA recursive_triggers = 1; "
                      "CREATE TRIGGER again AFTER INSERT ON transactions BEGIN "
                      "INSERT INTO transactions (tdate) VALUES (new.tdate); END;")
        << AddOne << "trigger";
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
    QTest::newRow("unknown function in a CHECK clause")
        << QByteArray("DROP TABLE catimle; CREATE TABLE catimle (cilid INTEGER PRIMARY KEY "
                      "AUTOINCREMENT, pattern TEXT(255), catid INTEGER, "
                      "CHECK (length(hex(zeroblob(2000000000))) > 0));"
                      "DROP TABLE transactions; CREATE TABLE transactions (tid INTEGER CONSTRAINT "
                      "PrimaryKey PRIMARY KEY AUTOINCREMENT, tdate DATETIME, typeid TINYINT, "
                      "inflow MONEY, outflow MONEY, catid INTEGER, atid INTEGER, notes TEXT(200), "
                      "reference TEXT(63), stamp DATETIME, CHECK (randomblob(1) IS NOT NULL));")
        << AddOne << "expressions of its own";
    QTest::newRow("huge text in a category name")
        << QByteArray("INSERT INTO categories (name, typeid) VALUES (printf('%.*c', 50000000, "
                      "'x'), 1);")
        << "totals"
        << "too large";
    QTest::newRow("expression index")
        << QByteArray("CREATE INDEX odd ON transactions (length(hex(zeroblob(notes))));") << AddOne
        << "expressions of its own";
    QTest::newRow("surplus table of its own (kept, harmless)")
        << QByteArray(
               "CREATE TABLE notes_of_mine (x TEXT); INSERT INTO notes_of_mine VALUES ('a');")
        << AddOne << QString();
}

void TestHostileFiles::refusedOrHarmless()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, command);
    QFETCH(QString, refusal);
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    QVERIFY(rawExec(file, "INSERT INTO schedule (tnext, stype, inflow, outflow, catid, typeid, "
                          "notes, hold) VALUES ('2024-01-10', 4, 0, 10000, 0, 1, '', 0);"));
    QVERIFY(rawExec(file, sql));
    const QByteArray before = digest(file);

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
    QVERIFY2(clock.elapsed() < 20000, "the command must not hang on the file");
    if (refusal.isEmpty()) {
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(
            QJsonDocument::fromJson(run.out).object().value(QStringLiteral("amount")).toString(),
            QStringLiteral("1.00"));
        return;
    }
    QVERIFY2(run.exitCode == 1, run.err.constData());
    QVERIFY2(run.err.contains(refusal.toUtf8()), run.err.constData());
    QVERIFY(!run.err.contains("damaged"));
    QCOMPARE(digest(file), before);
}

void TestHostileFiles::foreignDatabaseIsLeftAsItWas()
{
    // Another program's database: tables, none of a budget file's.
    QVERIFY(rawExec(file, "CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT); "
                          "INSERT INTO songs (title) VALUES ('one');"));
    const QByteArray before = digest(file);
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

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostile_files.moc"
