/*
 * Exercises the SQL engine wrapper through its public surface: opening, creating, encrypting and
 * exporting database files, binding typed parameters, running statements and checking the errors
 * it raises. Each test function gets a fresh temporary directory from init(), builds its files
 * with the local helpers, and reads results back through TSqlStatement or raw file bytes. Many
 * tests compare a file's bytes before and after a failing call to prove that refused opens and
 * exports leave the file alone. Data-driven tests pair a _data function that fills rows with the
 * test body that runs once per row.
 */
#include "shell/date_utils.h"
#include "store/sql_engine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads a whole file, returning an empty array when it cannot be opened, so a missing file and an
// empty one look the same to callers.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Overwrites a file with exactly the given bytes; the size check catches short writes so later
// byte comparisons start from known content.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs one statement and returns column 0 of its first row, or a null QVariant when the statement
// yields no row.
QVariant queryOne(TSqlConnection &c, const QString &sql, const TParams &params = {})
{
    TSqlStatement s(c, sql);
    s.bindAll(params);
    return s.step() ? s.columnValue(0) : QVariant();
}

// A budget-like file with a notes table and some rows.
void makeNotesFile(const QString &path, const QString &password, int rows,
                   const QString &note = QStringLiteral("plain note"))
{
    // Creates the file if needed; a non-empty password makes it an encrypted file, as
    // encryptedFile checks.
    TSqlConnection c;
    c.Open(path, password, TSqlConnection::OpenMode::CreateIfMissing);
    c.Execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "body TEXT(200))"));
    // All inserts share one transaction, so the rows land together; bodies read "note #0", "note
    // #1" and so on.
    TSqlTransaction tx(c);
    for (int i = 0; i < rows; ++i)
        c.Execute(QStringLiteral("INSERT INTO notes (body) VALUES (:b)"),
                  {TParam::Text(QStringLiteral("b"), QStringLiteral("%1 #%2").arg(note).arg(i))});
    tx.Commit();
}

} // namespace

// Qt Test fixture; every private slot is run as a test, and those ending in _data supply the rows
// for the slot of the same name.
class TestSqlEngine : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, giving it its own empty directory so file names like
    // "source.pnrc" never collide across tests.
    void init();

    void createWritesHeaderAndRunsStatements();
    void bindingStoresEngineValues_data();
    void bindingStoresEngineValues();
    void valuesThatCannotBeBoundAreRefused_data();
    void valuesThatCannotBeBoundAreRefused();
    void errorsCarryTheEngineMessage();
    void textIsNeverRunAsSql();
    void sqlFunctions_data();
    void sqlFunctions();
    void nowGivesTheCurrentTime();
    void transactionRollsBackUnlessCommitted();

    void encryptedFile();
    void plainFileOpensWhateverPasswordIsGiven();
    void badFilesAreRefusedAndLeftAlone_data();
    void badFilesAreRefusedAndLeftAlone();
    void missingFileIsNotCreated();
    void fileLeftByACrashIsRecovered_data();
    void fileLeftByACrashIsRecovered();

    void exportCopiesTheDatabase_data();
    void exportCopiesTheDatabase();
    void exportRefusesAnExistingTarget();
    void onlyDeclaredStoredCodeRuns();

private:
    // Replaced in init(); the previous QTemporaryDir is destroyed then, removing its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Builds a path inside the current test's temporary directory.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestSqlEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSqlEngine::createWritesHeaderAndRunsStatements()
{
    TSqlConnection c;
    // An empty password with CreateIfMissing creates an unencrypted file, which HasPlainHeader
    // then confirms.
    c.Open(path(QStringLiteral("new.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    QVERIFY(c.IsOpen());
    // A new file is a real database at once, not a zero-length file.
    QVERIFY(QFileInfo(path(QStringLiteral("new.pnrc"))).size() > 0);
    QVERIFY(TSqlConnection::HasPlainHeader(path(QStringLiteral("new.pnrc"))));

    // Execute returns the number of rows the statement changed, so a CREATE reports 0.
    QCOMPARE(c.Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "v INTEGER)")),
             0);
    QCOMPARE(c.Execute(QStringLiteral("INSERT INTO t (v) VALUES (7)")), 1);
    QCOMPARE(c.LastInsertId(), 1);
    QCOMPARE(c.Execute(QStringLiteral("INSERT INTO t (v) VALUES (7)")), 1);
    QCOMPARE(c.LastInsertId(), 2);
    // Both rows hold 7, so the bound update changes 2 rows.
    QCOMPARE(c.Execute(QStringLiteral("UPDATE t SET v = :v WHERE v = 7"),
                       {TParam::Integer(QStringLiteral("v"), 8)}),
             2);
    QCOMPARE(c.Execute(QStringLiteral("DELETE FROM t WHERE v = 99")), 0);
    // Statements that change no rows report 0, not the count of an earlier statement.
    c.Execute(QStringLiteral("UPDATE t SET v = 9"));
    QCOMPARE(c.Execute(QStringLiteral("CREATE INDEX tv ON t (v)")), 0);
    QCOMPARE(c.Execute(QStringLiteral("SELECT * FROM t")), 0);

    // Ids are never reused, also after the newest row is deleted.
    c.Execute(QStringLiteral("DELETE FROM t WHERE id = 2"));
    c.Execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    QCOMPARE(c.LastInsertId(), 3);

    c.Close();
    QVERIFY(!c.IsOpen());
    // Once closed, any statement raises TDatabaseError instead of running.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, c.Execute(QStringLiteral("SELECT 1")));
}

void TestSqlEngine::bindingStoresEngineValues_data()
{
    // type holds a TParamType as int so the row can carry it; storedType is what SQL typeof
    // reports and stored is the value read back.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QVariant>("stored");

    const auto t = [](TParamType p) { return int(p); };
    // A day number for 5 March 2010; adding a fraction adds a time of day, so +0.5 gives noon.
    const double march5 = DateToDouble(QDate(2010, 3, 5));
    QTest::newRow("text with quotes")
        << t(TParamType::ptText) << QVariant(QStringLiteral("O'Brien \"x\"")) << "text"
        << QVariant(QStringLiteral("O'Brien \"x\""));
    QTest::newRow("empty text is not null") << t(TParamType::ptText) << QVariant(QStringLiteral(""))
                                            << "text" << QVariant(QStringLiteral(""));
    QTest::newRow("integer") << t(TParamType::ptInteger) << QVariant(qint64(-42)) << "integer"
                             << QVariant(qint64(-42));
    QTest::newRow("integer from text") << t(TParamType::ptInteger) << QVariant(QStringLiteral("17"))
                                       << "integer" << QVariant(qint64(17));
    // Money is stored as an integer scaled by 10000: 0.10 becomes 1000.
    QTest::newRow("money 0.10") << t(TParamType::ptMoney) << QVariant(0.10) << "integer"
                                << QVariant(qint64(1000));
    // -12.34565 scaled is -123456.5, which the row expects to round away from zero to -123457.
    QTest::newRow("money rounds half away from zero")
        << t(TParamType::ptMoney) << QVariant(-12.34565) << "integer" << QVariant(qint64(-123457));
    QTest::newRow("whole day") << t(TParamType::ptDate) << QVariant(march5) << "text"
                               << QVariant(QStringLiteral("2010-03-05"));
    QTest::newRow("date with time keeps it")
        << t(TParamType::ptDate) << QVariant(march5 + 0.5) << "text"
        << QVariant(QStringLiteral("2010-03-05 12:00:00"));
    QTest::newRow("QDate") << t(TParamType::ptDate) << QVariant(QDate(2011, 2, 1)) << "text"
                           << QVariant(QStringLiteral("2011-02-01"));
    // A date-time binding always writes a time, even 00:00:00, unlike the date binding above.
    QTest::newRow("date-time at midnight")
        << t(TParamType::ptDateTime) << QVariant(march5) << "text"
        << QVariant(QStringLiteral("2010-03-05 00:00:00"));
    // A null QVariant is stored as SQL NULL whatever the declared parameter type.
    QTest::newRow("null") << t(TParamType::ptMoney) << QVariant() << "null" << QVariant();
}

void TestSqlEngine::bindingStoresEngineValues()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, storedType);
    QFETCH(QVariant, stored);

    TSqlConnection c;
    c.Open(path(QStringLiteral("b.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    // Column v has no declared type, so no affinity converts values and typeof shows exactly what
    // the binding stored.
    c.Execute(QStringLiteral("CREATE TABLE t (v)"));
    // TParam is built directly from the row's type and value so each conversion path is tested.
    QCOMPARE(c.Execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"),
                       {TParam{QStringLiteral("v"), TParamType(type), value}}),
             1);
    TSqlStatement s(c, QStringLiteral("SELECT typeof(v), v FROM t"));
    QVERIFY(s.step());
    QCOMPARE(s.columnText(0), storedType);
    QCOMPARE(s.columnValue(1), stored);
}

void TestSqlEngine::valuesThatCannotBeBoundAreRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    // Text that does not parse as the target type must raise, never be stored as text.
    QTest::newRow("text as integer")
        << int(TParamType::ptInteger) << QVariant(QStringLiteral("ten"));
    QTest::newRow("text as money") << int(TParamType::ptMoney) << QVariant(QStringLiteral("1,5x"));
    QTest::newRow("text as date") << int(TParamType::ptDate)
                                  << QVariant(QStringLiteral("yesterday"));
    // 1e9 days lies far past any date the binding accepts.
    QTest::newRow("day number out of range") << int(TParamType::ptDate) << QVariant(1e9);
    QTest::newRow("infinite money")
        << int(TParamType::ptMoney) << QVariant(std::numeric_limits<double>::infinity());
}

void TestSqlEngine::valuesThatCannotBeBoundAreRefused()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    TSqlConnection c;
    c.Open(path(QStringLiteral("r.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    c.Execute(QStringLiteral("CREATE TABLE t (v)"));
    QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                             c.Execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"),
                                       {TParam{QStringLiteral("v"), TParamType(type), value}}));
    // The failed bind inserted nothing, so the table is still empty.
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 0);
}

void TestSqlEngine::errorsCarryTheEngineMessage()
{
    TSqlConnection c;
    c.Open(path(QStringLiteral("e.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    // Engine failures surface as TDatabaseError with the engine's own message and Kind::Engine.
    try {
        c.Execute(QStringLiteral("SELECT * FROM nowhere"));
        QFAIL("no error");
    } catch (const TDatabaseError &e) {
        QVERIFY2(e.message().contains(QLatin1String("no such table: nowhere")), e.what());
        QCOMPARE(e.kind(), TDatabaseError::Kind::Engine);
    }
    // The UNIQUE column makes the second insert of 1 fail with a constraint message.
    c.Execute(QStringLiteral("CREATE TABLE t (v INTEGER UNIQUE)"));
    c.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    try {
        c.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        QFAIL("no error");
    } catch (const TDatabaseError &e) {
        QVERIFY2(e.message().contains(QLatin1String("UNIQUE constraint failed")), e.what());
    }
    // A parameter the statement does not have is an error, not silently dropped.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, c.Execute(QStringLiteral("INSERT INTO t VALUES (:v)"),
                                                       {TParam::Integer(QStringLiteral("w"), 2)}));
}

void TestSqlEngine::textIsNeverRunAsSql()
{
    TSqlConnection c;
    c.Open(path(QStringLiteral("s.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    // Text is bound as a parameter, so quotes and semicolons in it stay data.
    c.Execute(QStringLiteral("CREATE TABLE t (v TEXT(200))"));
    // Looks like the end of a literal followed by a DROP; stored and read back unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    c.Execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"),
              {TParam::Text(QStringLiteral("v"), hostile)});
    QCOMPARE(queryOne(c, QStringLiteral("SELECT v FROM t")).toString(), hostile);
    // A second statement after the first is refused before anything runs.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                             c.Execute(QStringLiteral("DELETE FROM t; DROP TABLE t")));
    // The count is still 1, so the DELETE before the refused DROP never ran either.
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 1);
    // A trailing ';' alone is fine.
    QCOMPARE(c.Execute(QStringLiteral("UPDATE t SET v = 'y';")), 1);
}

void TestSqlEngine::sqlFunctions_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");

    // Each row is one SELECT whose first column is compared with expected, against table m filled
    // in sqlFunctions.
    QTest::newRow("iif true") << "SELECT iif(1 = 1, 'a', 'b')" << QVariant(QStringLiteral("a"));
    QTest::newRow("iif false") << "SELECT iif(2 < 1, 'a', 'b')" << QVariant(QStringLiteral("b"));
    // A NULL condition takes the false branch, giving 2.
    QTest::newRow("iif null is false") << "SELECT iif(NULL, 1, 2)" << QVariant(qint64(2));
    // Only the row with typeid 2 adds its inflow, so the sum is 2000 and stays an integer.
    QTest::newRow("iif keeps money exact")
        << "SELECT sum(iif(typeid = 2, inflow, 0)) FROM m" << QVariant(qint64(2000));
    QTest::newRow("year of a day") << "SELECT year('2024-03-05')" << QVariant(qint64(2024));
    QTest::newRow("month of a stamp")
        << "SELECT month('2024-12-31 23:59:59')" << QVariant(qint64(12));
    QTest::newRow("year of null") << "SELECT year(NULL)" << QVariant();
    QTest::newRow("month of garbage") << "SELECT month('soon')" << QVariant();
    // Counts months from year zero: 2024*12 + 1 - 1 = 24288.
    QTest::newRow("month number of January 2024")
        << "SELECT year('2024-01-15')*12+month('2024-01-15')-1" << QVariant(qint64(24288));
    QTest::newRow("last of a group") << "SELECT last(v) FROM (SELECT 1 AS v UNION ALL SELECT 2 "
                                        "UNION ALL SELECT 3)"
                                     << QVariant(qint64(3));
    // last takes the value of the final row even when it is NULL, so the result is null rather
    // than 1.
    QTest::newRow("last keeps a trailing null")
        << "SELECT last(v) FROM (SELECT 1 AS v UNION ALL SELECT NULL)" << QVariant();
    QTest::newRow("min over no rows") << "SELECT MIN(tdate) FROM m WHERE 0" << QVariant();
    QTest::newRow("max over no rows") << "SELECT MAX(inflow) FROM m WHERE 0" << QVariant();
    QTest::newRow("count over no rows") << "SELECT count(*) FROM m WHERE 0" << QVariant(qint64(0));
    // SQL sum over no rows gives NULL, unlike count, which gives 0.
    QTest::newRow("sum over no rows is null") << "SELECT sum(inflow) FROM m WHERE 0" << QVariant();
    // Dates are stored as ISO text, so string order matches date order; only '2024-02-29' falls in
    // February.
    QTest::newRow("dates compare as text") << "SELECT count(*) FROM m WHERE tdate >= '2024-02-01' "
                                              "AND tdate < '2024-03-01'"
                                           << QVariant(qint64(1));
}

void TestSqlEngine::sqlFunctions()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    TSqlConnection c;
    c.Open(path(QStringLiteral("f.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    // Two rows: January with typeid 1 and 500, February with typeid 2 and 2000.
    c.Execute(QStringLiteral("CREATE TABLE m (tdate DATETIME, typeid TINYINT, inflow MONEY)"));
    c.Execute(QStringLiteral("INSERT INTO m VALUES ('2024-01-31', 1, 500)"));
    c.Execute(QStringLiteral("INSERT INTO m VALUES ('2024-02-29', 2, 2000)"));
    QCOMPARE(queryOne(c, sql), expected);
}

void TestSqlEngine::nowGivesTheCurrentTime()
{
    TSqlConnection c;
    c.Open(path(QStringLiteral("n.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    double stamp = 0;
    // now() returns ISO text; DateFromIso turns it back into a day number to compare with Now().
    QVERIFY(DateFromIso(queryOne(c, QStringLiteral("SELECT now()")).toString(), stamp));
    // Day numbers count days, so one minute is 1/24/60 of a day.
    QVERIFY(std::abs(stamp - Now()) < 1.0 / 24 / 60); // within a minute
}

void TestSqlEngine::transactionRollsBackUnlessCommitted()
{
    TSqlConnection c;
    c.Open(path(QStringLiteral("t.pnrc")), QString(), TSqlConnection::OpenMode::CreateIfMissing);
    c.Execute(QStringLiteral("CREATE TABLE t (v)"));
    {
        // Leaving the scope without Commit rolls back both the insert and the CREATE TABLE.
        TSqlTransaction tx(c);
        c.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        c.Execute(QStringLiteral("CREATE TABLE u (w)"));
    }
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 0);
    // sqlite_master lists schema objects; no row named 'u' means the table creation was undone
    // too.
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='u'"))
                 .toLongLong(),
             0);
    {
        TSqlTransaction tx(c);
        c.Execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        tx.Commit();
    }
    c.Close();
    // Reopening reads from the file, so finding 2 proves the commit was written, not just cached.
    c.Open(path(QStringLiteral("t.pnrc")), QString());
    QCOMPARE(queryOne(c, QStringLiteral("SELECT v FROM t")).toLongLong(), 2);
}

void TestSqlEngine::encryptedFile()
{
    const QString file = path(QStringLiteral("secret.pnrc"));
    const QString note = QStringLiteral("Holiday savings for Lisbon");
    // 20 encrypted rows whose text must not appear anywhere in the raw file.
    makeNotesFile(file, QStringLiteral("correct horse"), 20, note);

    const QByteArray bytes = fileBytes(file);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!TSqlConnection::HasPlainHeader(file));
    QVERIFY(!bytes.contains(note.toUtf8()));
    QVERIFY(!bytes.contains("Lisbon"));

    TSqlConnection c;
    c.Open(file, QStringLiteral("correct horse"));
    QCOMPARE(queryOne(c, QStringLiteral("SELECT body FROM notes WHERE id = 1")).toString(),
             note + QStringLiteral(" #0"));
    c.Close();

    // A one-letter typo, the empty password and a single space must all be rejected.
    const QStringList wrong{QStringLiteral("correct horsf"), QString(), QStringLiteral(" ")};
    for (const QString &password : wrong) {
        try {
            // A failed open throws with PasswordFailed, leaves the connection closed and records
            // the kind in lastOpenError.
            c.Open(file, password);
            QFAIL("opened with a wrong password");
        } catch (const TDatabaseError &e) {
            QCOMPARE(e.kind(), TDatabaseError::Kind::PasswordFailed);
        }
        QVERIFY(!c.IsOpen());
        QCOMPARE(c.lastOpenError(), TDatabaseError::Kind::PasswordFailed);
    }
    // Failed attempts wrote nothing: the bytes match and no journal was left behind.
    QCOMPARE(fileBytes(file), bytes);
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));

    // A later good opening clears the failure.
    c.Open(file, QStringLiteral("correct horse"));
    // After a successful open lastOpenError reports Engine instead of the earlier PasswordFailed.
    QCOMPARE(c.lastOpenError(), TDatabaseError::Kind::Engine);
    c.Close();

    // A damaged protected file is told from a wrong password once the key is right.
    makeNotesFile(path(QStringLiteral("big.pnrc")), QStringLiteral("correct horse"), 3000, note);
    const QString cut = path(QStringLiteral("cut.pnrc"));
    // The cut file starts with valid encrypted pages, so the key checks out but the database is
    // incomplete.
    writeBytes(cut, fileBytes(path(QStringLiteral("big.pnrc"))).left(8 * 1024));
    const QByteArray cutBytes = fileBytes(cut);
    try {
        c.Open(cut, QStringLiteral("correct horse"));
        QFAIL("a truncated file was opened");
    } catch (const TDatabaseError &e) {
        // With the right key the failure is classed as a damaged file, not as a wrong password.
        QCOMPARE(e.kind(), TDatabaseError::Kind::NotABudgetFile);
    }
    QCOMPARE(fileBytes(cut), cutBytes);
}

void TestSqlEngine::plainFileOpensWhateverPasswordIsGiven()
{
    const QString file = path(QStringLiteral("plain.pnrc"));
    makeNotesFile(file, QString(), 3);
    TSqlConnection c;
    // An unencrypted file opens whatever password is passed.
    c.Open(file, QStringLiteral("left over from another file"));
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM notes")).toLongLong(), 3);
    c.Execute(QStringLiteral("INSERT INTO notes (body) VALUES ('x')"));
    c.Close();
    // Still a plain file: the stray password did not encrypt it.
    QVERIFY(TSqlConnection::HasPlainHeader(file));
}

void TestSqlEngine::badFilesAreRefusedAndLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");

    // Most rows expect NotABudgetFile; only random whole pages expect PasswordFailed.
    const int notBudget = int(TDatabaseError::Kind::NotABudgetFile);
    QTest::newRow("text file") << QByteArray("Date;Amount;Notes\r\n2024-01-01;12,50;Bread\r\n")
                               << notBudget;
    QTest::newRow("empty file") << QByteArray() << notBudget;
    QByteArray random(3000, '\0');
    // A fixed seed makes the random rows the same on every run.
    QRandomGenerator gen(42);
    for (char &ch : random)
        ch = char(gen.bounded(256));
    QTest::newRow("random bytes") << random << notBudget;
    // A whole number of pages of noise cannot be told from an encrypted file without its key.
    QByteArray pages(4096, '\0');
    for (char &ch : pages)
        ch = char(gen.bounded(256));
    QTest::newRow("random pages") << pages << int(TDatabaseError::Kind::PasswordFailed);
    // The 16-byte SQLite header padded with 4080 'z' bytes fills one 4096-byte page behind a
    // valid-looking header.
    QByteArray header("SQLite format 3\0", 16);
    header.append(QByteArray(4080, 'z'));
    QTest::newRow("database header then noise") << header << notBudget;
    // Filled in by the test: the first part of a real database of many pages.
    QTest::newRow("truncated database") << QByteArray("truncate") << notBudget;
    QTest::newRow("truncated inside the first page") << QByteArray("truncate-small") << notBudget;
}

void TestSqlEngine::badFilesAreRefusedAndLeftAlone()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);

    const QString file = path(QStringLiteral("bad.pnrc"));
    // Both marker rows begin with "truncate"; "truncate" keeps half of the full file and
    // "truncate-small" keeps 700 bytes.
    if (content.startsWith("truncate")) {
        const QString whole = path(QStringLiteral("whole.pnrc"));
        makeNotesFile(whole, QString(), 2000);
        const QByteArray full = fileBytes(whole);
        // 2000 rows must yield over 40000 bytes, so the half cut still spans many pages.
        QVERIFY(full.size() > 40000);
        content = content == "truncate" ? full.left(full.size() / 2) : full.left(700);
    }
    writeBytes(file, content);
    const QByteArray before = fileBytes(file);

    TSqlConnection c;
    try {
        c.Open(file, QString());
        QFAIL("a bad file was opened");
    } catch (const TDatabaseError &e) {
        QCOMPARE(int(e.kind()), kind);
        QVERIFY(!e.message().isEmpty());
        // The error message names the file, so a user can tell which file was refused.
        QVERIFY2(e.message().contains(QLatin1String("bad.pnrc")), e.what());
    }
    QVERIFY(!c.IsOpen());
    // A refused file keeps its bytes and size, and no journal or WAL file is created beside it.
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(QFileInfo(file).size(), qint64(content.size()));
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
}

void TestSqlEngine::missingFileIsNotCreated()
{
    const QString file = path(QStringLiteral("gone.pnrc"));
    TSqlConnection c;
    try {
        // A plain open does not create the file; only CreateIfMissing does.
        c.Open(file, QString());
        QFAIL("opened a missing file");
    } catch (const TDatabaseError &e) {
        QCOMPARE(e.kind(), TDatabaseError::Kind::FileNotFound);
    }
    QVERIFY(!QFile::exists(file));
}

void TestSqlEngine::fileLeftByACrashIsRecovered_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QString();
    QTest::newRow("encrypted") << QStringLiteral("pw");
}

void TestSqlEngine::fileLeftByACrashIsRecovered()
{
    QFETCH(QString, password);
    // A program stopped in the middle of a write leaves the file with its journal; the next
    // opening must roll the journal back, not call the file damaged.
    const QString file = path(QStringLiteral("home.pnrc"));
    const QString crashed = path(QStringLiteral("crashed.pnrc"));
    // Large enough that the update below touches many pages.
    makeNotesFile(file, password, 3000);
    const QByteArray before = fileBytes(file);
    TSqlConnection writer;
    writer.Open(file, password);
    // A cache of two pages forces changed pages out to the file before commit.
    writer.Execute(QStringLiteral("PRAGMA cache_size = 2")); // changed pages reach the file early
    // This transaction is never committed while the copies are taken, so the copies capture a
    // write in progress.
    TSqlTransaction tx(writer);
    writer.Execute(QStringLiteral(
        "UPDATE notes SET body = 'half written ' || body || body || body || body || body"));
    QVERIFY(QFile::exists(file + QStringLiteral("-journal")));
    QVERIFY(fileBytes(file) != before); // the file itself is half written
    // Copying the half-written file with its journal reproduces what a crash leaves on disk.
    QVERIFY(QFile::copy(file, crashed));
    QVERIFY(QFile::copy(file + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));

    TSqlConnection c;
    // Opening replays the journal: no half-written body survives, all 3000 rows remain, and the
    // journal is removed.
    c.Open(crashed, password);
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM notes WHERE body LIKE 'half%'"))
                 .toLongLong(),
             0);
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM notes")).toLongLong(), 3000);
    QVERIFY(!QFile::exists(crashed + QStringLiteral("-journal")));
}

void TestSqlEngine::exportCopiesTheDatabase_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Each row exports from one password to another; an empty password means an unencrypted file.
    QTest::newRow("plain to encrypted") << QString() << QStringLiteral("new key");
    QTest::newRow("encrypted to plain") << QStringLiteral("old key") << QString();
    QTest::newRow("encrypted to other key") << QStringLiteral("old key") << QStringLiteral("new");
}

void TestSqlEngine::exportCopiesTheDatabase()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    const QString source = path(QStringLiteral("source.pnrc"));
    const QString target = path(QStringLiteral("target.pnrc"));
    makeNotesFile(source, from, 5, QStringLiteral("Rent for the flat"));

    TSqlConnection c;
    c.Open(source, from);
    // AUTOINCREMENT keeps the counter at 5 after the delete, and the export carries that counter
    // over.
    c.Execute(QStringLiteral("DELETE FROM notes WHERE id = 5")); // the counter stays at 5
    // Writes a full copy of the open database to target, encrypted with the new password or plain
    // if it is empty.
    c.ExportTo(target, to);
    c.Close();

    // Only an unencrypted target has the plain header and shows the note text in its bytes.
    QCOMPARE(TSqlConnection::HasPlainHeader(target), to.isEmpty());
    QCOMPARE(fileBytes(target).contains("Rent for the flat"), to.isEmpty());
    if (!to.isEmpty()) {
        // An encrypted target rejects the source's password with PasswordFailed, proving a new key
        // was used.
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, c.Open(target, from.isEmpty() ? QString() : from));
        QCOMPARE(c.lastOpenError(), TDatabaseError::Kind::PasswordFailed);
    }
    c.Open(target, to);
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM notes")).toLongLong(), 4);
    QCOMPARE(queryOne(c, QStringLiteral("SELECT body FROM notes WHERE id = 4")).toString(),
             QStringLiteral("Rent for the flat #3"));
    c.Execute(QStringLiteral("INSERT INTO notes (body) VALUES ('after')"));
    // The copied counter makes the next id 6, not 5.
    QCOMPARE(c.LastInsertId(), 6);
    c.Close();

    // The source is untouched by the export.
    c.Open(source, from);
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM notes")).toLongLong(), 4);
}

void TestSqlEngine::exportRefusesAnExistingTarget()
{
    const QString source = path(QStringLiteral("source.pnrc"));
    const QString target = path(QStringLiteral("taken.pnrc"));
    makeNotesFile(source, QString(), 2);
    // An existing target is refused, and its bytes are kept.
    writeBytes(target, "keep me");
    TSqlConnection c;
    c.Open(source, QString());
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, c.ExportTo(target, QStringLiteral("k")));
    QCOMPARE(fileBytes(target), QByteArray("keep me"));
    // The connection goes on working.
    QCOMPARE(queryOne(c, QStringLiteral("SELECT count(*) FROM notes")).toLongLong(), 2);
}

void TestSqlEngine::onlyDeclaredStoredCodeRuns()
{
    const QString file = path(QStringLiteral("own.pnrc"));
    makeNotesFile(file, QString(), 1);
    // A trigger that appends '+' to each inserted body.
    const QString own =
        QStringLiteral("CREATE TRIGGER penricot_mark AFTER INSERT ON notes BEGIN "
                       "UPDATE notes SET body = body || '+' WHERE id = new.id; END");
    {
        TSqlConnection c;
        c.Open(file, QString());
        // Created while no stored code is registered, so the next open sees an undeclared trigger.
        c.Execute(own);
    }
    {
        // A trigger the program did not declare: the file is refused.
        TSqlConnection c;
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, c.Open(file, QString()));
        // An undeclared trigger makes the open fail with Kind::Untrusted.
        QCOMPARE(c.lastOpenError(), TDatabaseError::Kind::Untrusted);
    }
    // A static call, so the declaration is not tied to one connection; it pairs the trigger name
    // with its exact SQL.
    TSqlConnection::RegisterOwnStoredCode(QStringLiteral("penricot_mark"), own);
    {
        TSqlConnection c;
        // Now the trigger matches its declaration, the open succeeds and the trigger fires on
        // insert.
        c.Open(file, QString());
        c.Execute(QStringLiteral("INSERT INTO notes (body) VALUES ('x')"));
        QCOMPARE(
            queryOne(c, QStringLiteral("SELECT body FROM notes WHERE body LIKE 'x%'")).toString(),
            QStringLiteral("x+"));
        // The same name with other code is someone else's.
        c.Execute(QStringLiteral("DROP TRIGGER penricot_mark"));
        // Same name, different SQL: it no longer matches the declared code.
        c.Execute(QStringLiteral("CREATE TRIGGER penricot_mark AFTER INSERT ON notes BEGIN "
                                 "DELETE FROM notes; END"));
    }
    TSqlConnection c;
    // The replaced trigger makes the file refused again.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, c.Open(file, QString()));
}

// Runs all test slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestSqlEngine)
#include "tst_sql_engine.moc"
