// The month totals kept in the budget file: every write of the program keeps them exact, files
// of older layouts and files written by other programs are rebuilt once, and the check command
// finds totals that do not match.

#include "budget_fixture.h"

#include "ledger/period_totals.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "store/month_totals_cache.h"
#include "store/sql_engine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using TGroup = TMonthTotalsCache::TGroup;

// Prints each group as one line of month, category, count, inflow, outflow and net. Comparing two
// such texts checks every field at once and shows both lists when they differ.
QString describe(const std::vector<TGroup> &groups)
{
    QStringList lines;
    for (const TGroup &g : groups)
        lines << QStringLiteral("%1/%2: %3 in %4 out %5 net %6")
                     .arg(g.ym)
                     .arg(g.catid)
                     .arg(g.tcount)
                     .arg(MoneyText(g.inflow), MoneyText(g.outflow), MoneyText(g.net));
    return lines.join(QLatin1Char('\n'));
}

// A file's transactions written the way a program that knows nothing of the totals writes them:
// through a connection of its own.
class OtherProgram
{
public:
    // The connection is opened on its own and not through Tdm, so its writes skip the stores and
    // whatever they do to keep the totals.
    explicit OtherProgram(const QString &file) { c.Open(file, QString()); }
    void run(const QString &sql, const TParams &params = {}) { c.Execute(sql, params); }
    TSqlConnection c;
};

} // namespace

// Checks that the month totals stay equal to a scan of the transactions after every kind of write.
// They must be kept without a rebuild when the program writes through its stores, and rebuilt once
// when anything else changes the rows.
class TestMonthTotals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keptByEveryWrite_data();
    void keptByEveryWrite();
    void olderLayoutsAreBuiltOnce_data();
    void olderLayoutsAreBuiltOnce();
    void writesOfOtherProgramsAreNoticed_data();
    void writesOfOtherProgramsAreNoticed();
    void writesBypassingTheStoresAreNoticed();
    void appendedRowsOnlyTouchTheirMonths_data();
    void appendedRowsOnlyTouchTheirMonths();
    void failedWriteLeavesTotalsAndRowsAgreeing();
    void checkCommandFindsWrongTotals();

private:
    // Rebuilds counted through the progress callback.
    void watchRebuilds();
    // The kept totals equal a scan of the rows, and the next open finds them current.
    void verifyExact(const char *when);
    // Closes and reopens the file the way the program opens it, including CheckDatabase and a
    // fresh load of the categories.
    void reopen();
    void addSample();

    // The budget file; a new one is created for each test in init.
    std::unique_ptr<BudgetFixture> f;
    // Counts the rebuilds seen since a test last set it to zero, as counted by the progress
    // callback.
    int rebuilds = 0;
    int food = 0, rent = 0, salary = 0;
};

// Creates two expense categories and one income category in a fresh file, then hooks the rebuild
// counter onto its totals.
void TestMonthTotals::init()
{
    f = std::make_unique<BudgetFixture>();
    food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    rebuilds = 0;
    watchRebuilds();
}

void TestMonthTotals::cleanup()
{
    f.reset();
}

void TestMonthTotals::watchRebuilds()
{
    // A call that reports zero done is counted as the start of one rebuild, whatever the total it
    // reports.
    f->dm->MonthTotals().Progress = [this](qint64 done, qint64) {
        if (done == 0)
            ++rebuilds;
    };
}

void TestMonthTotals::reopen()
{
    f->dm->DBConnectionClose();
    f->dm->DBConnectionOpen();
    f->dm->CheckDatabase();
    f->dm->Categories().LoadCategories();
}

// Ensure must succeed, the kept groups must equal a fresh scan and a full Verify must find no
// differing month. After a reopen, Ensure must succeed again without a new rebuild.
void TestMonthTotals::verifyExact(const char *when)
{
    TMonthTotalsCache &totals = f->dm->MonthTotals();
    QVERIFY2(totals.Ensure(), when);
    const std::vector<TGroup> kept = totals.Groups();
    const std::vector<TGroup> scanned = totals.ScanGroups();
    QVERIFY2(describe(kept) == describe(scanned),
             qPrintable(QStringLiteral("%1\nkept:\n%2\nscanned:\n%3")
                            .arg(QLatin1String(when), describe(kept), describe(scanned))));
    QVERIFY2(totals.Verify(true).isEmpty(), when);
    // What the next open finds: the mark matches, nothing is rebuilt.
    const int before = rebuilds;
    reopen();
    // The reopen goes through DBConnectionOpen, so this checks the mark that was stored in the
    // file and not state held in memory.
    QVERIFY2(f->dm->MonthTotals().Ensure(), when);
    QVERIFY2(rebuilds == before, when);
}

// Writes 12 months of 2023 with five rows each (salary income, rent, food with a note, a food
// refund and an uncategorised expense) plus one food expense on 29 February 2024. That is 61 rows
// in 13 months, written in one transaction.
void TestMonthTotals::addSample()
{
    TSqlTransaction together(f->dm->Connection());
    for (int m = 1; m <= 12; ++m) {
        f->addTransaction(day(2023, m, 3), ttIncome, 2500, salary);
        f->addTransaction(day(2023, m, 5), ttExpense, 800, rent);
        // 12.3456 carries digits below the cent, so totals that lose precision show up.
        f->addTransaction(day(2023, m, 9), ttExpense, 12.3456, food, QStringLiteral("market"));
        f->addTransaction(day(2023, m, 28), ttRefund, 2.5, food);
        f->addTransaction(day(2023, m, 15), ttExpense, 7.25, 0);
    }
    f->addTransaction(day(2024, 2, 29), ttExpense, 99.99, food);
    together.Commit();
}

// Each write kind runs alone in its own row, then all of them run in turn on the same file in the
// last row.
void TestMonthTotals::keptByEveryWrite_data()
{
    QTest::addColumn<QStringList>("steps");
    const QStringList all{"add",          "edit amount", "edit month", "re-file", "delete",
                          "delete range", "approve",     "import",     "replace", "restore"};
    for (const QString &step : all)
        QTest::newRow(qPrintable(step)) << QStringList{step};
    QTest::newRow("all in turn") << all;
}

// In "all in turn", each step acts on the rows that the earlier steps left behind, so firstOf may
// pick a different row than it would alone.
void TestMonthTotals::keptByEveryWrite()
{
    QFETCH(QStringList, steps);
    addSample();
    verifyExact("after the sample");
    rebuilds = 0;
    TTransactionStore &store = f->dm->Transactions();
    // Returns the lowest tid in a category, or 0 when the category has no rows.
    const auto firstOf = [&](int catid) {
        return f
            ->scalar(QStringLiteral("SELECT min(tid) FROM transactions WHERE catid=:c"),
                     {TParam::Integer(QStringLiteral("c"), catid)})
            .toInt();
    };
    for (const QString &step : steps) {
        if (step == QLatin1String("add")) {
            // A new month, December 2022, holding an amount of one ten-thousandth.
            f->addTransaction(day(2022, 12, 31), ttExpense, 0.0001, food);
        } else if (step == QLatin1String("edit amount") || step == QLatin1String("edit month")) {
            TTransaction t;
            QVERIFY(store.GetTransactionData(firstOf(rent), t));
            // Editing the amount changes one month's totals; moving the row to July 2025 takes it
            // out of one month and into another.
            if (step == QLatin1String("edit amount"))
                t.FAmountOut = money("812.4");
            else
                t.FDate = day(2025, 7, 1);
            store.UpdateTransactionInDB(t);
        } else if (step == QLatin1String("re-file")) {
            store.UpdateTransactionCategoryInDB(firstOf(food), salary);
        } else if (step == QLatin1String("delete")) {
            store.DeleteTransaction(firstOf(salary));
        } else if (step == QLatin1String("delete range")) {
            // Removes every sample row dated from 9 March to 5 June 2023.
            store.DeleleTransactionsInDateRange(day(2023, 3, 9), day(2023, 6, 5));
        } else if (step == QLatin1String("approve")) {
            // Monthly from 10 January: due on 10 January, February and March.
            f->addSchedule(day(2023, 1, 10), 0, 3, 0, 45.5, food);
            TScheduleStore &schedules = f->dm->Schedules();
            std::vector<std::unique_ptr<TTransaction>> due;
            // Collects the occurrences due by 20 March 2023 through the callback instead of
            // storing them; the loop below stores each one.
            schedules.TryProcessSchedule(
                0, [&](std::unique_ptr<TTransaction> t) { due.push_back(std::move(t)); },
                day(2023, 3, 20));
            QVERIFY(due.size() >= 3);
            for (const auto &t : due)
                QVERIFY(schedules.AddScheduledTransaction(
                            *t, [&](TTransaction &x) { return store.AddTransactionToDB(x); }) > 0);
        } else if (step == QLatin1String("import")) {
            // Checked statement lines are stored together, as the import review stores them.
            std::vector<std::unique_ptr<TTransaction>> lines;
            QList<TTransaction *> batch;
            for (int i = 0; i < 20; ++i) {
                auto t = std::make_unique<TTransaction>();
                // i % 3 / 2 is 1 only when i % 3 is 2, so the month is 11 or 12. For example i = 2
                // gives 3 December and i = 3 gives 4 November.
                t->FDate = day(2023, 11 + i % 3 / 2, 1 + i);
                // Every fourth line, i = 0, 4, 8, 12 and 16, is income; the rest are expenses.
                t->FTransactionType = i % 4 ? ttExpense : ttIncome;
                (t->FTransactionType == ttExpense ? t->FAmountOut : t->FAmountIn) =
                    moneyOf(10 + i * 0.01);
                // Lines where i is a multiple of 3 stay uncategorised; the others go to Food.
                t->FCategory = i % 3 ? food : 0;
                t->FReference = QStringLiteral("FITID%1").arg(i);
                // batch holds plain pointers for AddTransactionsToDB, while lines keeps the
                // objects alive until the end of the step.
                batch.append(t.get());
                lines.push_back(std::move(t));
            }
            QVERIFY(store.AddTransactionsToDB(batch) > 0);
            // The store must write an id back into each line, in increasing order.
            QVERIFY(batch.first()->FId > 0 && batch.last()->FId > batch.first()->FId);
        } else if (step == QLatin1String("replace")) {
            QVERIFY(f->dm->Categories().ReplaceCategory(food, rent));
        } else if (step == QLatin1String("restore")) {
            // A copy of the file as it is now; more writes; then the copy comes back.
            const QString file = f->dm->Connection().fileName();
            const QString copy = f->home.file(QStringLiteral("copy.pnrc"));
            // Removes any copy left from an earlier row, so the copy below is not blocked.
            QFile::remove(copy);
            // The file is closed while the copy is made and opened again afterwards.
            f->dm->DBConnectionClose();
            QVERIFY(QFile::copy(file, copy));
            reopen();
            // A write made after the copy; the restore must bring back totals without it.
            f->addTransaction(day(2023, 5, 5), ttExpense, 5, food);
            QString error;
            QVERIFY2(f->dm->RestoreDatabase(copy, file, &error), qPrintable(error));
            reopen();
        }
        verifyExact(qPrintable(step));
    }
    // Every write kept the totals: none was rebuilt.
    QCOMPARE(rebuilds, 0);
}

// Each row lists the statements that build a file in one older layout; the test fills it with rows
// and opens it.
void TestMonthTotals::olderLayoutsAreBuiltOnce_data()
{
    QTest::addColumn<QStringList>("layout");
    const QString categories = QStringLiteral(
        "CREATE TABLE categories (catid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "name TEXT(31),typeid TINYINT,color TEXT(31),backcolor TEXT(31),groupname TEXT(31))");
    const QString schedule = QStringLiteral(
        "CREATE TABLE schedule (atid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "tnext DATETIME,tend DATETIME,stype TINYINT,inflow MONEY,outflow MONEY,catid INTEGER,"
        "typeid TINYINT,notes TEXT(200),hold TINYINT)");
    const QString withStamp = QStringLiteral(
        "CREATE TABLE transactions (tid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "tdate DATETIME,inflow MONEY,outflow MONEY,catid INTEGER,typeid TINYINT,atid INTEGER,"
        "notes TEXT(200),reference TEXT(63),account TEXT(24),stamp DATETIME)");
    QString withoutStamp = withStamp;
    // The same transactions table without its stamp column.
    withoutStamp.replace(QLatin1String(",stamp DATETIME"), QString());
    const QString catimle = QStringLiteral(
        "CREATE TABLE catimle (cilid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "patterntype TINYINT,pattern TEXT(200),catid INTEGER,vorder INTEGER)");
    // Layouts this program wrote before it kept month totals, oldest first.
    QTest::newRow("before stamp") << QStringList{categories, schedule, withoutStamp, catimle};
    QTest::newRow("before month totals") << QStringList{categories, schedule, withStamp, catimle};
    // The totals table without its mark: as good as none.
    QTest::newRow("totals without mark")
        << QStringList{categories,
                       schedule,
                       withStamp,
                       catimle,
                       QStringLiteral("CREATE TABLE monthtotals (ym TEXT(7),catid INTEGER,tcount "
                                      "INTEGER,inflow MONEY,outflow MONEY,net MONEY)"),
                       QStringLiteral("INSERT INTO monthtotals VALUES ('2023-01', 1, 1, 5, 0, "
                                      "5)")};
}

// The file is written by a bare connection, so no totals are kept. Opening it must rebuild them
// exactly once, and the next open must find them current.
void TestMonthTotals::olderLayoutsAreBuiltOnce()
{
    QFETCH(QStringList, layout);
    const QString file = f->home.file(QStringLiteral("older.pnrc"));
    {
        TSqlConnection c;
        c.Open(file, QString(), TSqlConnection::OpenMode::CreateIfMissing);
        for (const QString &sql : layout)
            c.Execute(sql);
        // The first row of an empty AUTOINCREMENT table gets catid 1, the value the rows below use
        // for Food.
        c.Execute(QStringLiteral("INSERT INTO categories (name, typeid) VALUES ('Food', 1)"));
        // 40 rows dated month 1 + i % 12 and day 1 + i % 27, with outflow 1234 × (i + 1) units.
        // Rows where i is a multiple of 5 are uncategorised.
        for (int i = 0; i < 40; ++i)
            c.Execute(QStringLiteral("INSERT INTO transactions (tdate, inflow, outflow, catid, "
                                     "typeid, atid) VALUES (:d, 0, :o, :c, 1, 0)"),
                      {TParam::Date(QStringLiteral("d"), day(2023, 1 + i % 12, 1 + i % 27)),
                       TParam::Integer(QStringLiteral("o"), 1234 * (i + 1)),
                       TParam::Integer(QStringLiteral("c"), i % 5 ? 1 : 0)});
    }
    f->dm->DBConnectionClose();
    // Points the program at the older file; reopen then opens it the way the program would.
    f->dm->SetConnectionParameters(file, QString());
    reopen();
    rebuilds = 0;
    TMonthTotalsCache &totals = f->dm->MonthTotals();
    QVERIFY(totals.Ensure());
    QCOMPARE(rebuilds, 1);
    QCOMPARE(describe(totals.Groups()), describe(totals.ScanGroups()));
    // 12 months of Food, 8 of them also with uncategorised rows.
    QCOMPARE(totals.Groups().size(), size_t(20));
    // The period totals read them.
    f->dm->UpdateMonth(day(2023, 12, 1));
    f->dm->Totals().RefreshActualTotals();
    const qint64 all =
        f->scalar(QStringLiteral("SELECT sum(outflow) FROM transactions")).toLongLong();
    // All rows lie in 2023 with no inflow, so the running total at December 2023 is minus the sum
    // of every outflow.
    QCOMPARE(f->dm->Totals().RunningTotal, TMoneySum::FromUnits(-all));
    // Built once: the next open finds them current.
    reopen();
    QVERIFY(f->dm->MonthTotals().Ensure());
    QCOMPARE(rebuilds, 1);
}

// Covers an insert, an update and a delete made by another program, each while the program holds
// the file open and while it is closed.
void TestMonthTotals::writesOfOtherProgramsAreNoticed_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("whileOpen");
    // What an older version of the program writes: every insert and edit stamps the row with
    // the time of the write; deletes leave no stamp.
    const QString insert = QStringLiteral(
        "INSERT INTO transactions (tdate, inflow, outflow, catid, typeid, atid, stamp) VALUES "
        "('2023-04-04', 0, 990000, 1, 1, 0, '2099-01-01 10:00:00')");
    const QString update = QStringLiteral("UPDATE transactions SET outflow=outflow+10000, "
                                          "stamp='2099-01-01 10:00:00' WHERE tid=3");
    const QString remove = QStringLiteral("DELETE FROM transactions WHERE tid=4");
    for (const bool open : {true, false}) {
        const char *when = open ? " while open" : " while closed";
        QTest::newRow(qPrintable(QLatin1String("insert") + QLatin1String(when))) << insert << open;
        QTest::newRow(qPrintable(QLatin1String("update") + QLatin1String(when))) << update << open;
        QTest::newRow(qPrintable(QLatin1String("delete") + QLatin1String(when))) << remove << open;
    }
}

// Whether the write happened under an open connection or between sessions, the next verifyExact
// must notice it and rebuild exactly once.
void TestMonthTotals::writesOfOtherProgramsAreNoticed()
{
    QFETCH(QString, sql);
    QFETCH(bool, whileOpen);
    addSample();
    verifyExact("before");
    rebuilds = 0;
    const QString file = f->dm->Connection().fileName();
    if (!whileOpen)
        f->dm->DBConnectionClose();
    {
        OtherProgram other(file);
        other.run(sql);
    }
    if (!whileOpen)
        reopen();
    verifyExact("after the other program's write");
    QCOMPARE(rebuilds, 1);
}

// caughtUp is true when the rows were only appended. The catch-up then touches just the months of
// the new rows, so the wrong 2023-01 total planted beforehand survives and Verify still reports
// it. When an older row was also edited or deleted, the full rebuild repairs that total as well.
void TestMonthTotals::appendedRowsOnlyTouchTheirMonths_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("caughtUp");
    // Appends a stamped April 2023 expense in category 1 and a stamped February 2024 inflow with
    // no category.
    const QString append = QStringLiteral(
        "INSERT INTO transactions (tdate, inflow, outflow, catid, typeid, atid, stamp) VALUES "
        "('2023-04-04', 0, 990000, 1, 1, 0, '2099-01-01 10:00:00'), ('2024-02-02', 50000, 0, "
        "NULL, 2, 0, '2099-01-01 10:00:00')");
    QTest::newRow("appended") << QStringList{append} << true;
    QTest::newRow("appended, none stamped")
        << QStringList{QString(append).replace(QStringLiteral("'2099-01-01 10:00:00'"),
                                               QStringLiteral("NULL"))}
        << true;
    QTest::newRow("appended and an old row deleted")
        << QStringList{append, QStringLiteral("DELETE FROM transactions WHERE tid=4")} << false;
    QTest::newRow("appended and an old row edited")
        << QStringList{append, QStringLiteral("UPDATE transactions SET outflow=outflow+10000, "
                                              "stamp='2099-01-01 10:00:00' WHERE tid=3")}
        << false;
    // Deleting the newest appended row again still leaves only appended changes, so the catch-up
    // is expected.
    QTest::newRow("the newest appended row deleted again")
        << QStringList{append, QStringLiteral("DELETE FROM transactions WHERE tdate='2024-02-02'")}
        << true;
}

void TestMonthTotals::appendedRowsOnlyTouchTheirMonths()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, caughtUp);
    addSample();
    verifyExact("before");
    const QString file = f->dm->Connection().fileName();
    f->dm->DBConnectionClose();
    {
        OtherProgram other(file);
        // A wrong total the mark cannot reveal: only a full rebuild puts it right.
        other.run(QStringLiteral("UPDATE monthtotals SET outflow=outflow+1 WHERE ym='2023-01'"));
        for (const QString &sql : statements)
            other.run(sql);
    }
    rebuilds = 0;
    reopen();
    QVERIFY(f->dm->MonthTotals().Ensure());
    QCOMPARE(rebuilds, 1);
    // A full Verify lists exactly the month that is still wrong: 2023-01 after a catch-up, and no
    // month after a full rebuild.
    QCOMPARE(f->dm->MonthTotals().Verify(true),
             caughtUp ? QStringList{QStringLiteral("2023-01")} : QStringList());
}

// Raw SQL on the program's own connection adds one unit to every inflow and deletes tid 1, with no
// store involved and no stamp set. The next check must rebuild once.
void TestMonthTotals::writesBypassingTheStoresAreNoticed()
{
    addSample();
    verifyExact("before");
    rebuilds = 0;
    // Through the program's own connection, without a store and without a new stamp.
    f->dm->Connection().Execute(QStringLiteral("UPDATE transactions SET inflow=inflow+1"));
    f->dm->Connection().Execute(QStringLiteral("DELETE FROM transactions WHERE tid=1"));
    verifyExact("after");
    QCOMPARE(rebuilds, 1);
}

// Hiding the mark table makes the next add throw TDatabaseError. The row count must stay the same,
// and the rows and totals must still agree without any rebuild once the table is back.
void TestMonthTotals::failedWriteLeavesTotalsAndRowsAgreeing()
{
    addSample();
    verifyExact("before");
    rebuilds = 0;
    const qint64 rows = f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toLongLong();
    // The write fails half-way: the row and its totals are written, the mark cannot be.
    f->dm->Connection().Execute(QStringLiteral("ALTER TABLE monthtotalsmark RENAME TO hidden"));
    QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                             f->addTransaction(day(2023, 6, 6), ttExpense, 3, food));
    // The table is put back so that verifyExact can read the mark again.
    f->dm->Connection().Execute(QStringLiteral("ALTER TABLE hidden RENAME TO monthtotalsmark"));
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toLongLong(), rows);
    verifyExact("after the failed write");
    QCOMPARE(rebuilds, 0);
}

// Runs the command-line tool's check on a file whose 2023-01 outflow total is one unit too high
// while the mark still matches the rows.
void TestMonthTotals::checkCommandFindsWrongTotals()
{
    addSample();
    verifyExact("before");
    const QString file = f->dm->Connection().fileName();
    f->dm->DBConnectionClose();
    {
        // Totals that no longer add up while the mark still matches the rows.
        OtherProgram other(file);
        other.run(QStringLiteral("UPDATE monthtotals SET outflow=outflow+1 WHERE ym='2023-01'"));
    }
    // Runs "check" with or without --full and returns the monthTotals object from the JSON the
    // tool prints on standard output.
    const auto check = [&](bool full) {
        QStringList args{QStringLiteral("check"), file};
        if (full)
            args << QStringLiteral("--full");
        const ProcessRun run = RunProcess(QStringLiteral(PENRICOT_CLI), args);
        // On a failing run the error output is logged, and the JSON checks below then fail.
        if (run.exitCode != 0)
            qWarning() << run.err;
        return QJsonDocument::fromJson(run.out)
            .object()
            .value(QStringLiteral("monthTotals"))
            .toObject();
    };
    // The sample holds the oldest month.
    QJsonObject found = check(false);
    QCOMPARE(found.value(QStringLiteral("differing")).toArray(),
             QJsonArray{QStringLiteral("2023-01")});
    // The first run reports the wrong month and rebuilds the totals, so the full check that
    // follows finds nothing left to fix.
    QVERIFY(found.value(QStringLiteral("rebuilt")).toBool());
    found = check(true);
    QCOMPARE(found.value(QStringLiteral("differing")).toArray(), QJsonArray());
    QVERIFY(!found.value(QStringLiteral("rebuilt")).toBool());
    // The sample spans the twelve months of 2023 and February 2024, which makes 13 months.
    QVERIFY(found.value(QStringLiteral("monthsChecked")).toInt() >= 13);
    reopen();
    // The totals the tool rebuilt must be exact and current for the program as well.
    verifyExact("after the check");
}

QTEST_GUILESS_MAIN(TestMonthTotals)
#include "tst_month_totals.moc"
