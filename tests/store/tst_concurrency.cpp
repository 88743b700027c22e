// Several processes on one budget file at once, as a scheduled command and the open window
// would be: approvals never store an occurrence twice, writers wait for each other instead of
// failing, and a file that stays locked is reported as in use, never as damaged.

#include "budget_fixture.h"
#include "recurring/schedule_store.h"

#include <QProcess>
#include <QTest>

#include <vector>

namespace {

QStringList approveArgs(const QString &file)
{
    return {QStringLiteral("approve"), file, QStringLiteral("--all"), QStringLiteral("--today"),
            QStringLiteral("2024-06-15")};
}

struct Finished
{
    int exitCode = -1;
    QByteArray err;
};

// Starts every command at once and waits for all of them.
std::vector<Finished> runTogether(const std::vector<QStringList> &commands)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList &args : commands) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral("/bin/sh"));
        p->setArguments(args);
        processes.push_back(std::move(p));
    }
    for (auto &p : processes)
        p->start();
    std::vector<Finished> results;
    for (auto &p : processes) {
        p->waitForFinished(120000);
        results.push_back({p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                           p->readAllStandardError()});
    }
    return results;
}

QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoApproversStoreEachOccurrenceOnce();
    void windowApprovalAfterAScheduledOneAddsNothing();
    void manyWritersAllSucceed();
    void fileLockedTooLongIsInUse();

private:
    qint64 count(const QString &sql);
    std::unique_ptr<BudgetFixture> f;
    QString file;
};

void TestConcurrency::init()
{
    f = std::make_unique<BudgetFixture>();
    // Monthly from 10 January and daily from 1 January: 6 + 167 occurrences due on 15 June.
    f->addSchedule(day(2024, 1, 10), 0, 4, 0, 100, 0);
    f->addSchedule(day(2024, 1, 1), 0, 0, 0, 1, 0);
    file = f->dm->Connection().fileName();
    f->dm->DBConnectionClose();
}

void TestConcurrency::cleanup()
{
    f.reset();
}

qint64 TestConcurrency::count(const QString &sql)
{
    f->dm->DBConnectionOpen();
    const qint64 n = f->scalar(sql).toLongLong();
    f->dm->DBConnectionClose();
    return n;
}

void TestConcurrency::twoApproversStoreEachOccurrenceOnce()
{
    const QString approve =
        QStringLiteral(PENRICOT_CLI " ") + approveArgs(file).join(QLatin1Char(' '));
    for (int trial = 0; trial < 5; ++trial) {
        f->dm->DBConnectionOpen();
        f->dm->Connection().Execute(QStringLiteral("DELETE FROM transactions"));
        f->dm->Connection().Execute(
            QStringLiteral("UPDATE schedule SET tnext='2024-01-10' WHERE stype=4"));
        f->dm->Connection().Execute(
            QStringLiteral("UPDATE schedule SET tnext='2024-01-01' WHERE stype=0"));
        f->dm->DBConnectionClose();
        const auto results =
            runTogether({{QStringLiteral("-c"), approve}, {QStringLiteral("-c"), approve}});
        for (const Finished &r : results)
            QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM transactions")), 6 + 167);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM (SELECT atid, tdate FROM transactions "
                                      "GROUP BY atid, tdate HAVING count(*) > 1)")),
                 0);
    }
}

void TestConcurrency::windowApprovalAfterAScheduledOneAddsNothing()
{
    // The window collects what is due and shows it; meanwhile a scheduled command stores it all.
    f->dm->DBConnectionOpen();
    f->dm->LoadScheduleTypes();
    std::vector<std::unique_ptr<TTransaction>> offered;
    f->dm->Schedules().TryProcessSchedule(
        0, [&](std::unique_ptr<TTransaction> t) { offered.push_back(std::move(t)); },
        day(2024, 6, 15));
    QCOMPARE(offered.size(), size_t(6 + 167));
    const ProcessRun scheduled = RunProcess(QStringLiteral(PENRICOT_CLI), approveArgs(file));
    QVERIFY2(scheduled.exitCode == 0, scheduled.err.constData());

    // "Proceed" in the window then finds every occurrence stored already.
    int added = 0;
    for (auto &t : offered)
        if (f->dm->Schedules().AddScheduledTransaction(*t, [this](TTransaction &x) {
                return f->dm->Transactions().AddTransactionToDB(x);
            }) > 0)
            ++added;
    QCOMPARE(added, 0);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 6 + 167);
    f->dm->DBConnectionClose();
}

void TestConcurrency::manyWritersAllSucceed()
{
    constexpr int writers = 6;
    constexpr int addsEach = 12;
    const QString add = QStringLiteral(PENRICOT_CLI " add ") + shellQuote(file) +
                        QStringLiteral(" --date 2024-03-01 --type expense --amount 1");
    const QString loop = QStringLiteral("for i in $(seq %1); do %2 >/dev/null || exit 1; done")
                             .arg(addsEach)
                             .arg(add);
    std::vector<QStringList> commands(writers, QStringList{QStringLiteral("-c"), loop});
    for (const Finished &r : runTogether(commands)) {
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(!r.err.contains("damaged") && !r.err.contains("locked"), r.err.constData());
    }
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM transactions")), writers * addsEach);
}

void TestConcurrency::fileLockedTooLongIsInUse()
{
    // Another program holds the write lock for longer than a command waits.
    TSqlConnection holder;
    holder.Open(file, QString());
    holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI),
                   {QStringLiteral("add"), file, QStringLiteral("--date"),
                    QStringLiteral("2024-03-01"), QStringLiteral("--type"),
                    QStringLiteral("expense"), QStringLiteral("--amount"), QStringLiteral("1")});
    holder.Execute(QStringLiteral("ROLLBACK"));
    holder.Close();
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("in use"), run.err.constData());
    QVERIFY(!run.err.contains("damaged"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM transactions")), 0);
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
