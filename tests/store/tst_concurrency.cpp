// Several processes on one budget file at once, as a scheduled command and the open window
// would be: approvals never store an occurrence twice, writers wait for each other instead of
// failing, a file that stays locked is reported as in use, never as damaged, and a file replaced
// by a password change or a compaction never swallows another process's changes.

#include "app/file_commands.h"
#include "budget_fixture.h"
#include "recurring/schedule_store.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <vector>

namespace {

// Builds the arguments that approve every due occurrence as of a fixed 15 June 2024, so the number
// due (6 + 167, set up in init) does not depend on the real date.
QStringList approveArgs(const QString &file)
{
    return {QStringLiteral("approve"), file, QStringLiteral("--all"), QStringLiteral("--today"),
            QStringLiteral("2024-06-15")};
}

// Outcome of one shell process; exitCode stays -1 when the process did not exit normally, so a
// crashed command never reads as success.
struct Finished
{
    int exitCode = -1;
    QByteArray err;
};

// Starts every command at once and waits for all of them.
std::vector<Finished> runTogether(const std::vector<QStringList> &commands)
{
    // Every process is created and then started in a separate loop before any wait, so all
    // commands really overlap; each runs /bin/sh, so callers pass {"-c", script}.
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
        // Waits in start order, up to 120 s each; a slow first process does not delay the others,
        // which are already running.
        p->waitForFinished(120000);
        results.push_back({p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                           p->readAllStandardError()});
    }
    return results;
}

// A bank statement of `lines` lines, each its own amount and reference.
QByteArray bigStatement(int lines)
{
    // Dates cycle over 300 days from 1 January 2024 and each line gets amount -i.25 and FITID
    // F<i>, so no two lines match: i = 301 falls on 2 January again but as -301.25 with FITID
    // F301.
    QByteArray ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n"
                     "<BANKMSGSRSV1>\n<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n"
                     "<BANKID>1\n<ACCTID>555\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n"
                     "<BANKTRANLIST>\n";
    for (int i = 1; i <= lines; ++i)
        ofx += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>" +
               QDate(2024, 1, 1).addDays(i % 300).toString("yyyyMMdd").toLatin1() + "\n<TRNAMT>-" +
               QByteArray::number(i) + ".25\n<FITID>F" + QByteArray::number(i) + "\n<NAME>SHOP " +
               QByteArray::number(i) + "\n</STMTTRN>\n";
    return ofx + "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
}

// Opens read-only with the given password and gives -1 when the count query returns no row.
qint64 transactionsIn(const QString &file, const QString &password)
{
    TSqlConnection c;
    c.Open(file, password, TSqlConnection::OpenMode::ReadOnly);
    TSqlStatement count(c, QStringLiteral("SELECT count(*) FROM transactions"));
    return count.step() ? count.columnInt64(0) : -1;
}

// Wraps the text in single quotes for /bin/sh, turning each quote inside into '\'' (close, escaped
// quote, reopen): a'b becomes 'a'\''b'.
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
    void twoImportsOfOneStatementStoreEachLineOnce_data();
    void twoImportsOfOneStatementStoreEachLineOnce();
    void fileLockedTooLongIsInUse();
    void passwordChangeDuringAnImportLosesNothing();
    void compactionDuringAnImportLosesNothing();

private:
    qint64 count(const QString &sql);
    QString writeBigStatement();
    // Recreated in init for every test and released in cleanup; file is the path of its budget,
    // which child processes open by name.
    std::unique_ptr<BudgetFixture> f;
    QString file;
};

void TestConcurrency::init()
{
    f = std::make_unique<BudgetFixture>();
    // Monthly from 10 January and daily from 1 January: 6 + 167 occurrences due on 15 June.
    f->addSchedule(day(2024, 1, 10), 0, 4, 0, 100, 0);
    // 2024 is a leap year, so the daily schedule gives 31 + 29 + 31 + 30 + 31 + 15 = 167 dates up
    // to 15 June, and the monthly one gives 10 January to 10 June, 6 dates.
    f->addSchedule(day(2024, 1, 1), 0, 0, 0, 1, 0);
    file = f->dm->Connection().fileName();
    // Closed so that tests begin with only child processes touching the file; each test reopens it
    // when it needs to.
    f->dm->DBConnectionClose();
}

void TestConcurrency::cleanup()
{
    f.reset();
}

// Opens the fixture's connection only for this one query and closes it again, so the test never
// holds the file while the next commands run.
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
    // Five trials, each starting from the same state, because two racing approvals may interleave
    // differently from run to run.
    for (int trial = 0; trial < 5; ++trial) {
        f->dm->DBConnectionOpen();
        f->dm->Connection().Execute(QStringLiteral("DELETE FROM transactions"));
        // Resets each schedule's next date to its start so every trial again has all 173
        // occurrences due.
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
        // Counts the (atid, tdate) pairs stored more than once; any count above zero means both
        // approvers stored one occurrence.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM (SELECT atid, tdate FROM transactions "
                                      "GROUP BY atid, tdate HAVING count(*) > 1)")),
                 0);
    }
}

void TestConcurrency::windowApprovalAfterAScheduledOneAddsNothing()
{
    // The window collects what is due and shows it; meanwhile a scheduled command stores it all.
    f->dm->DBConnectionOpen();
    // The fixture's connection stays open for the whole test, so the command-line approval has to
    // write while the window still has the file open.
    f->dm->LoadScheduleTypes();
    std::vector<std::unique_ptr<TTransaction>> offered;
    // The callback takes ownership of each offered transaction, so the 173 stay in memory after
    // the scheduled command has stored the same occurrences.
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
    // The first %1 becomes the repeat count and %2 the add command; the loop exits 1 at the first
    // failed add, so a writer that gives up even once fails the test: 6 writers × 12 adds = 72
    // rows.
    const QString loop = QStringLiteral("for i in $(seq %1); do %2 >/dev/null || exit 1; done")
                             .arg(addsEach)
                             .arg(add);
    std::vector<QStringList> commands(writers, QStringList{QStringLiteral("-c"), loop});
    for (const Finished &r : runTogether(commands)) {
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Besides succeeding, a writer that had to wait must not have reported the file as damaged
        // or locked on the way.
        QVERIFY2(!r.err.contains("damaged") && !r.err.contains("locked"), r.err.constData());
    }
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM transactions")), writers * addsEach);
}

void TestConcurrency::twoImportsOfOneStatementStoreEachLineOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("lines");
    // 300 lines, each its own amount: with a bank reference of 100 characters, the first 63 the
    // same in all (OFX), and without one (CSV, with two identical lines more).
    QByteArray ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n"
                     "<BANKMSGSRSV1>\n<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n"
                     "<BANKID>1\n<ACCTID>555\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n"
                     "<BANKTRANLIST>\n";
    QByteArray csv = "Date,Description,Amount\n";
    for (int i = 1; i <= 300; ++i) {
        // Dates cycle over 90 days, so several lines share a date with different amounts: i = 1
        // and i = 91 both fall on 2 January 2024.
        const QDate date = QDate(2024, 1, 1).addDays(i % 90);
        const QByteArray amount = "-" + QByteArray::number(i) + ".25";
        // FITID is "F" plus the number zero-padded to 99 digits, so i = 7 gives F, 98 zeros, then
        // 7: 100 characters in all.
        ofx += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>" + date.toString("yyyyMMdd").toLatin1() +
               "\n<TRNAMT>" + amount + "\n<FITID>F" +
               QByteArray::number(i).rightJustified(99, '0') + "\n<NAME>SHOP " +
               QByteArray::number(i) + "\n</STMTTRN>\n";
        csv += date.toString("MM/dd/yyyy").toLatin1() + ",SHOP " + QByteArray::number(i) + "," +
               amount + "\n";
    }
    // Two identical lines, both of which must be stored (300 + 2 = 302), so nothing may merge real
    // repeats within one statement.
    csv += "04/02/2024,COFFEE BAR,-3.50\n04/02/2024,COFFEE BAR,-3.50\n";
    ofx += "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    QTest::newRow("OFX") << QStringLiteral("s.ofx") << ofx << QString() << 300;
    QTest::newRow("CSV") << QStringLiteral("s.csv") << csv
                         << QStringLiteral(" --csv-map date=#1,payee=#2,amount=#3") << 302;
}

void TestConcurrency::twoImportsOfOneStatementStoreEachLineOnce()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, statement);
    QFETCH(QString, options);
    QFETCH(int, lines);
    const QString path = f->home.file(name);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(statement);
    out.close();
    // Both paths are quoted for the shell and standard output is discarded; the CSV options begin
    // with a space so they append directly.
    const QString import = QStringLiteral(PENRICOT_CLI " import ") + shellQuote(file) +
                           QLatin1Char(' ') + shellQuote(path) + options + " >/dev/null";
    // Twenty trials, each starting from an empty transactions table, with two imports of the same
    // statement at once; the total must equal the number of lines every time.
    for (int trial = 0; trial < 20; ++trial) {
        f->dm->DBConnectionOpen();
        f->dm->Connection().Execute(QStringLiteral("DELETE FROM transactions"));
        f->dm->DBConnectionClose();
        for (const Finished &r :
             runTogether({{QStringLiteral("-c"), import}, {QStringLiteral("-c"), import}}))
            QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM transactions")), lines);
    }
    // Run once more, after both: nothing is added.
    const Finished again = runTogether({{QStringLiteral("-c"), import}}).front();
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM transactions")), lines);
}

void TestConcurrency::fileLockedTooLongIsInUse()
{
    // Another program holds the write lock for longer than a command waits.
    TSqlConnection holder;
    // Opens with an empty password and takes the write lock; RunProcess blocks until the command
    // exits, so the lock outlasts the whole time the command waits.
    holder.Open(file, QString());
    holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI),
                   {QStringLiteral("add"), file, QStringLiteral("--date"),
                    QStringLiteral("2024-03-01"), QStringLiteral("--type"),
                    QStringLiteral("expense"), QStringLiteral("--amount"), QStringLiteral("1")});
    // Rolled back before counting, so the expected zero rows also shows that the failed add stored
    // nothing.
    holder.Execute(QStringLiteral("ROLLBACK"));
    holder.Close();
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("in use"), run.err.constData());
    QVERIFY(!run.err.contains("damaged"));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM transactions")), 0);
}

// Large enough that an import lasts long enough for a concurrent command to land before, during
// and after its writes.
constexpr int BigStatementLines = 20000;

QString TestConcurrency::writeBigStatement()
{
    const QString path = f->home.file(QStringLiteral("big.ofx"));
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(bigStatement(BigStatementLines));
    return path;
}

void TestConcurrency::passwordChangeDuringAnImportLosesNothing()
{
    const QString statement = writeBigStatement();
    // The password change comes before the import reads the file, while it reads the statement
    // and while it stores the lines.
    for (const char *delay : {"0.05", "0.3", "0.3", "0.6", "1"}) {
        // 0.3 appears twice and so names the same file; removing it first makes every run start
        // from a new file made by check.
        const QString budget = f->home.file(QStringLiteral("p%1.pnrc").arg(QLatin1String(delay)));
        QFile::remove(budget);
        QCOMPARE(
            RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), budget}).exitCode,
            0);
        const QString import = QStringLiteral(PENRICOT_CLI " import ") + shellQuote(budget) +
                               QLatin1Char(' ') + shellQuote(statement) + " >/dev/null";
        // The piped input gives an empty line as the current password and "secret" as the new one;
        // the sleep staggers the change against the import.
        const QString password =
            QStringLiteral("sleep %1; printf '\\nsecret\\n' | ").arg(QLatin1String(delay)) +
            QStringLiteral(PENRICOT_CLI " password ") + shellQuote(budget) + " >/dev/null";
        const auto results =
            runTogether({{QStringLiteral("-c"), import}, {QStringLiteral("-c"), password}});
        const Finished &imported = results[0];
        const Finished &changed = results[1];
        // The password change may only fail by reporting the file in use; the password for reading
        // back follows whether it succeeded.
        QVERIFY2(changed.exitCode == 0 || changed.err.contains("in use"), changed.err.constData());
        const qint64 stored =
            transactionsIn(budget, changed.exitCode == 0 ? QStringLiteral("secret") : QString());
        // An import that says it is done is in the file; one that is not says why: the file
        // needs a password (it opened the new file) or was replaced (it had the old one open).
        if (imported.exitCode == 0) {
            QCOMPARE(stored, BigStatementLines);
        } else {
            QCOMPARE(imported.exitCode, 1);
            QVERIFY2(imported.err.contains("password"), imported.err.constData());
            QCOMPARE(stored, 0);
        }
    }
}

void TestConcurrency::compactionDuringAnImportLosesNothing()
{
    const QString statement = writeBigStatement();
    for (const int delayMs : {50, 300, 300, 600, 1000}) {
        const QString budget = f->home.file(QStringLiteral("c%1.pnrc").arg(delayMs));
        QCOMPARE(
            RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), budget}).exitCode,
            0);
        // The window has the file open and compacts it while a command-line import runs.
        Tdm window(std::make_unique<TSettingsStore>(f->home.file(QStringLiteral("window.ini"))));
        window.SetConnectionParameters(budget, QString());
        window.DBConnectionOpen();
        TBudgetFile entry;
        entry.FFileName = budget;
        entry.FAlias = QStringLiteral("Home");
        window.BudgetFileStore().CurrentBudgetFile = &entry;
        QProcess import;
        import.start(QStringLiteral(PENRICOT_CLI), {QStringLiteral("import"), budget, statement});
        QVERIFY(import.waitForStarted());
        QThread::msleep(delayMs);
        // Only a TCommandError saying the file is in use is accepted; any other exception escapes
        // and fails the test.
        try {
            Commands::Compact(window);
        } catch (const TCommandError &e) {
            // Waiting for an import that holds the file longer than a command waits.
            QVERIFY2(e.message().contains(QLatin1String("in use")), qPrintable(e.message()));
        }
        // Cleared because entry is a loop local destroyed before window, which would otherwise
        // keep its address.
        window.BudgetFileStore().CurrentBudgetFile = nullptr;
        QVERIFY(import.waitForFinished(120000));
        QVERIFY2(import.exitCode() == 0, import.readAllStandardError().constData());
        // Whether or not the compaction ran, the import must report success and all 20000 lines
        // must be in the file.
        QCOMPARE(transactionsIn(budget, QString()), BigStatementLines);
    }
}

// Runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
