// penricot-cli due and approve, run as separate processes on a real budget file.

#include "data/data_module.h"
#include "shell/date_utils.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// Runs the CLI binary at the path given by the PENRICOT_CLI macro with the given arguments and
// standard input.
ProcessRun cli(const QStringList &args, const QByteArray &input = QByteArray())
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, input);
}
} // namespace

class TestCliRecurring : public QObject
{
    Q_OBJECT

private slots:
    void dueThenApprove();
};

void TestCliRecurring::dueThenApprove()
{
    TestHome home;
    const QString file = home.file(QStringLiteral("budget.pnrc"));
    int atid = 0;
    {
        // The braces end dm's lifetime, closing the file before the CLI processes open it.
        Tdm dm;
        dm.SetConnectionParameters(file, QString());
        dm.DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
        dm.CheckDatabase();
        TSchedule s;
        s.FDate = DateToDouble(QDate(2024, 1, 10));
        // The due list reports this schedule as Monthly, as checked below.
        s.FScheduleType = 4;
        s.FTransactionType = ttExpense;
        s.FAmountOut = 800;
        s.FNotes = QStringLiteral("rent");
        atid = dm.Schedules().AddScheduleToDB(s);
    }
    ProcessRun run =
        cli({QStringLiteral("due"), file, QStringLiteral("--today"), QStringLiteral("2024-03-25")});
    QCOMPARE(run.exitCode, 0);
    QJsonArray due =
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("due")).toArray();
    // Three occurrences fall on or before 25 March: 10 January, 10 February and 10 March.
    QCOMPARE(due.size(), 3);
    QCOMPARE(due.at(0).toObject().value(QStringLiteral("date")).toString(),
             QStringLiteral("2024-01-10"));
    QCOMPARE(due.at(2).toObject().value(QStringLiteral("date")).toString(),
             QStringLiteral("2024-03-10"));
    QCOMPARE(due.at(1).toObject().value(QStringLiteral("out")).toString(),
             QStringLiteral("800.00"));
    QCOMPARE(due.at(1).toObject().value(QStringLiteral("schedule")).toString(),
             QStringLiteral("Monthly"));

    QCOMPARE(cli({QStringLiteral("approve"), file}).exitCode, 2); // --all is required
    // A day written as 25.3.2024 is rejected with exit code 2, the same code as a missing --all.
    QCOMPARE(
        cli({QStringLiteral("due"), file, QStringLiteral("--today"), QStringLiteral("25.3.2024")})
            .exitCode,
        2);

    // Approving with the same day adds one transaction for each of the three due occurrences.
    run = cli({QStringLiteral("approve"), file, QStringLiteral("--all"), QStringLiteral("--today"),
               QStringLiteral("2024-03-25")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("added")).toArray().size(),
        3);
    // After approval nothing is due on the same day.
    run =
        cli({QStringLiteral("due"), file, QStringLiteral("--today"), QStringLiteral("2024-03-25")});
    QVERIFY(
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("due")).toArray().isEmpty());

    Tdm dm;
    dm.SetConnectionParameters(file, QString());
    dm.DBConnectionOpen();
    // The schedule's next date has moved one month past the last approved occurrence, to 10 April.
    QCOMPARE(dm.GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                QStringLiteral("tnext"), atid),
             DateToDouble(QDate(2024, 4, 10)));
    // The three added transactions carry the schedule's id in atid.
    QCOMPARE(dm.GetOne(QStringLiteral("SELECT count(*) FROM transactions WHERE atid=:a"), QString(),
                       {TParam::Integer(QStringLiteral("a"), atid)})
                 .toInt(),
             3);
}

QTEST_GUILESS_MAIN(TestCliRecurring)
#include "tst_cli_recurring.moc"
