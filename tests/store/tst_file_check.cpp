// Checking a budget file before use: a file this program did not close last gets the engine's
// quick check; one that fails is opened read-only, never written, and the newest backup is
// offered; `check --full` finds what only the full check sees.

#include "data/data_module.h"
#include "store/file_check.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

namespace {

QByteArray digest(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

ProcessRun cli(const QStringList &args)
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, {}, 60000);
}

bool rawExec(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        return false;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

qint64 rawCount(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// Makes the page that holds the root of the transactions table unreadable as a tree page.
bool breakTransactionsPage(const QString &file)
{
    const qint64 root =
        rawCount(file, "SELECT rootpage FROM sqlite_master WHERE name = 'transactions'");
    QFile f(file);
    if (root < 2 || !f.open(QIODevice::ReadWrite) || !f.seek((root - 1) * 4096))
        return false;
    return f.write(QByteArray(1, '\x7f')) == 1;
}

} // namespace

class TestFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void cleanCloseIsRemembered();
    void damagedFileIsReadOnlyAndTheNewestBackupIsOffered();
    void fullCheckFindsWhatTheQuickCheckDoesNot();
};

void TestFileCheck::cleanCloseIsRemembered()
{
    TestHome home;
    const QString file = home.file(QStringLiteral("b.pnrc"));
    {
        Tdm dm;
        dm.SetConnectionParameters(file, QString());
        dm.DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
        dm.CheckDatabase();
        QVERIFY(!FileCheck::ClosedCleanly(file)); // still open: not closed yet
        dm.DBConnectionClose();
    }
    QVERIFY(FileCheck::ClosedCleanly(file));
    // Another program's change is seen: the engine counts every change in the header.
    QVERIFY(rawExec(file, "UPDATE categories SET name = name"));
    QVERIFY(rawExec(file, "INSERT INTO transactions (tdate) VALUES ('2024-01-01')"));
    QVERIFY(!FileCheck::ClosedCleanly(file));
    // A file that fails its check is not remembered as closed cleanly.
    QVERIFY(breakTransactionsPage(file));
    {
        Tdm dm;
        dm.SetConnectionParameters(file, QString());
        dm.DBConnectionOpen();
        QVERIFY(!dm.CheckFailure().isEmpty());
    }
    QVERIFY(!FileCheck::ClosedCleanly(file));
}

void TestFileCheck::damagedFileIsReadOnlyAndTheNewestBackupIsOffered()
{
    TestHome home;
    ScriptedPrompts prompts;
    Tdm dm;
    dm.DataModuleCreate();
    const QString file = dm.GetDBFileName();
    dm.Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, notes) VALUES ('2024-01-02', 'kept')"));
    QString error;
    QVERIFY2(dm.DoBackup(true, &error), qPrintable(error));
    const QString newest = dm.Backups().HistoryList(dm.CurrentBudgetFile()->FAlias).last();
    dm.DBConnectionClose();
    QVERIFY(breakTransactionsPage(file));
    const QByteArray damaged = digest(file);

    prompts.answers = {Id::No};
    prompts.shown.clear();
    dm.LoadDatabase();
    QVERIFY(dm.CheckConnection());
    QVERIFY(dm.Connection().IsReadOnly());
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY2(prompts.shown.first().text.contains(QLatin1String("damaged")),
             qPrintable(prompts.shown.first().text));
    QVERIFY(prompts.shown.first().text.contains(QDir::toNativeSeparators(newest)));
    QCOMPARE(prompts.shown.first().flags & Mb::ButtonMask, int(Mb::YesNo));
    try {
        dm.Connection().Execute(QStringLiteral("INSERT INTO categories (name) VALUES ('x')"));
        QFAIL("a damaged file was written");
    } catch (const TDatabaseError &e) {
        QCOMPARE(e.kind(), TDatabaseError::Kind::ReadOnly);
    }
    dm.DBConnectionClose();
    QCOMPARE(digest(file), damaged);

    // Accepting the offer puts the backup in place; the damaged file is kept, not deleted.
    prompts.answers = {Id::Yes};
    prompts.shown.clear();
    dm.LoadDatabase();
    QVERIFY(dm.CheckConnection());
    QVERIFY2(!dm.Connection().IsReadOnly(), qPrintable(prompts.shown.last().text));
    QVERIFY(dm.CheckFailure().isEmpty());
    QCOMPARE(dm.GetOne(QStringLiteral("SELECT notes FROM transactions")).toString(),
             QStringLiteral("kept"));
}

void TestFileCheck::fullCheckFindsWhatTheQuickCheckDoesNot()
{
    TestHome home;
    const QString file = home.file(QStringLiteral("b.pnrc"));
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    // A row the date index does not know: the index is hidden from the catalogue while the
    // row is added, then put back.
    const qint64 root = rawCount(file, "SELECT rootpage FROM sqlite_master WHERE name = 'tdate'");
    QVERIFY(root > 1);
    QVERIFY(rawExec(file, "PRAGMA writable_schema = ON; CREATE TABLE keep AS SELECT * FROM "
                          "sqlite_master WHERE name = 'tdate'; DELETE FROM "
                          "sqlite_master WHERE name = 'tdate';"));
    QVERIFY(rawExec(file, "INSERT INTO transactions (tdate) VALUES ('2024-01-01')"));
    QVERIFY(rawExec(file, "PRAGMA writable_schema = ON; INSERT INTO sqlite_master SELECT * FROM "
                          "keep; DROP TABLE keep;"));

    const ProcessRun quick = cli({QStringLiteral("check"), file});
    QVERIFY2(quick.exitCode == 0, quick.err.constData());
    const QByteArray before = digest(file);
    const ProcessRun full = cli({QStringLiteral("check"), file, QStringLiteral("--full")});
    QCOMPARE(full.exitCode, 1);
    const QJsonObject integrity =
        QJsonDocument::fromJson(full.out).object().value(QStringLiteral("integrity")).toObject();
    QCOMPARE(integrity.value(QStringLiteral("check")).toString(), QStringLiteral("integrity"));
    QCOMPARE(integrity.value(QStringLiteral("ok")).toBool(true), false);
    QVERIFY2(full.err.contains("tdate"), full.err.constData());
    QCOMPARE(digest(file), before);
    // What the full check found is remembered: the file is refused for writing from then on.
    const ProcessRun add =
        cli({QStringLiteral("add"), file, QStringLiteral("--date"), QStringLiteral("2024-03-01"),
             QStringLiteral("--type"), QStringLiteral("expense"), QStringLiteral("--amount"),
             QStringLiteral("1.00")});
    QCOMPARE(add.exitCode, 1);
    QVERIFY2(add.err.contains("damaged") && add.err.contains("tdate"), add.err.constData());
    QCOMPARE(digest(file), before);
}

QTEST_GUILESS_MAIN(TestFileCheck)
#include "tst_file_check.moc"
