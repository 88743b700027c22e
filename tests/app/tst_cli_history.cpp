// penricot-cli history, undo and redo, run as a script runs them: a separate process on a real
// file, stepping through changes that other processes made.

#include "budget_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// The outcome of one CLI process: its exit code, its standard output read as JSON, and its
// standard error.
struct Run
{
    // This stays -1 when the process did not start or did not exit normally.
    int exitCode = -1;
    QJsonDocument json;
    QByteArray err;
};

// Runs the CLI binary given at build time as its own process. Standard input is closed at once, so
// a command that reads input sees its end. The function waits up to 60 seconds.
Run runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(PENRICOT_CLI), args);
    // A process that never started yields a default Run, so its exit code of -1 fails any
    // comparison with 0.
    if (!p.waitForStarted())
        return {};
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // A crash reports -1 instead of whatever exitCode() holds. Output that is not JSON gives a
    // null document.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QJsonDocument::fromJson(p.readAllStandardOutput()), p.readAllStandardError()};
}

} // namespace

class TestCliHistory : public QObject
{
    Q_OBJECT

private slots:
    void stepsThroughChangesOfOtherProcesses();
    void refusesWhatCannotBeDone_data();
    void refusesWhatCannotBeDone();
};

void TestCliHistory::stepsThroughChangesOfOtherProcesses()
{
    BudgetFixture f;
    f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const QString file = f.dm->Connection().fileName();
    // Closing the fixture's connection leaves the file to the CLI processes, which each open it on
    // their own.
    f.dm->DBConnectionClose();
    // Each add runs in its own process, so the history holds two separate entries.
    for (const char *amount : {"12.50", "3"})
        QCOMPARE(
            runCli({QStringLiteral("add"), file, QStringLiteral("--date"),
                    QStringLiteral("2024-03-01"), QStringLiteral("--type"),
                    QStringLiteral("expense"), QStringLiteral("--amount"), QLatin1String(amount),
                    QStringLiteral("--category"), QStringLiteral("Food")})
                .exitCode,
            0);

    Run history = runCli({QStringLiteral("history"), file});
    QCOMPARE(history.exitCode, 0);
    QJsonArray entries = history.json.array();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0][QStringLiteral("description")].toString(),
             QStringLiteral("Add transaction"));
    // Entries come newest first, so the first id is the larger one.
    QVERIFY(entries[0][QStringLiteral("id")].toInteger() >
            entries[1][QStringLiteral("id")].toInteger());
    QVERIFY(!entries[0][QStringLiteral("undone")].toBool());
    QCOMPARE(QDateTime::fromString(entries[0][QStringLiteral("time")].toString(),
                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                 .date(),
             QDate::currentDate());

    // A single run undoes both adds, and its "undone" array lists each step it took.
    const Run undone =
        runCli({QStringLiteral("undo"), file, QStringLiteral("--steps"), QStringLiteral("2")});
    QCOMPARE(undone.exitCode, 0);
    QCOMPARE(undone.json[QStringLiteral("undone")].toArray().size(), 2);
    QCOMPARE(runCli({QStringLiteral("check"), file, QStringLiteral("--full")}).exitCode, 0);
    // This read-only connection stays open through the redo, so it also sees the rows that the
    // later process writes.
    TSqlConnection c;
    c.Open(file, QString(), TSqlConnection::OpenMode::ReadOnly);
    {
        TSqlStatement count(c, QStringLiteral("SELECT count(*) FROM transactions"));
        QVERIFY(count.step());
        QCOMPARE(count.columnInt64(0), 0);
    }

    const Run redone = runCli({QStringLiteral("redo"), file});
    QCOMPARE(redone.exitCode, 0);
    const QJsonArray redoneEntries = redone.json[QStringLiteral("redone")].toArray();
    QCOMPARE(redoneEntries.size(), 1);
    // Redo takes back the oldest undone step first, which is the earlier add (entries[1]).
    QCOMPARE(redoneEntries[0][QStringLiteral("id")], entries[1][QStringLiteral("id")]);
    {
        TSqlStatement amount(c, QStringLiteral("SELECT outflow FROM transactions"));
        QVERIFY(amount.step());
        // 12.50 is stored as 125000, that is, in ten-thousandths. Only this row exists, which
        // confirms that the first add was redone.
        QCOMPARE(amount.columnInt64(0), 125000);
    }
    history =
        runCli({QStringLiteral("history"), file, QStringLiteral("--limit"), QStringLiteral("1")});
    entries = history.json.array();
    QCOMPARE(entries.size(), 1);
    // The newest entry, the second add, is still undone because only one step was redone.
    QVERIFY(entries[0][QStringLiteral("undone")].toBool());
    QCOMPARE(runCli({QStringLiteral("check"), file, QStringLiteral("--full")}).exitCode, 0);
}

void TestCliHistory::refusesWhatCannotBeDone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Exit code 1 refuses a request that is well formed but cannot be done, such as undo on a file
    // with no history. Exit code 2 refuses a bad option value.
    QTest::newRow("nothing to undo")
        << QStringList{QStringLiteral("undo")} << 1 << "There is nothing to undo.";
    QTest::newRow("nothing to redo")
        << QStringList{QStringLiteral("redo")} << 1 << "There is nothing to redo.";
    QTest::newRow("steps not a number")
        << QStringList{QStringLiteral("undo"), QStringLiteral("--steps"), QStringLiteral("x")} << 2
        << "--steps: 'x' is not a whole number from 1";
    QTest::newRow("limit zero") << QStringList{QStringLiteral("history"), QStringLiteral("--limit"),
                                               QStringLiteral("0")}
                                << 2 << "--limit: '0' is not a whole number from 1";
}

void TestCliHistory::refusesWhatCannotBeDone()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    BudgetFixture f;
    const QString file = f.dm->Connection().fileName();
    f.dm->DBConnectionClose();
    args.insert(1, file);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    // If the check fails, the process's standard error is printed as the failure message.
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
}

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
