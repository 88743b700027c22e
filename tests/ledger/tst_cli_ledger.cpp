// penricot-cli add and totals, run as a script runs them: a separate process on a real file.

#include "budget_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Outcome of one CLI run: exit code, standard output parsed as JSON, and standard error as raw
// bytes.
struct Run
{
    // Stays -1 when the process could not start or did not exit normally, so a crash never matches
    // an expected code of 0, 1 or 2.
    int exitCode = -1;
    // Empty when standard output was not a JSON object, as on every refused input.
    QJsonObject json;
    QByteArray err;
};

// Starts the built CLI with the given arguments and waits for it to finish. Standard output is
// parsed as one JSON object and standard error is kept as it is.
Run runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(PENRICOT_CLI), args);
    // A process that never started yields the default Run, with exit code -1 and no output.
    if (!p.waitForStarted())
        return {};
    // Closes the child's standard input straight away, so it reads end of input instead of an open
    // pipe.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // Reads the exit code only for a normal exit; a crashed process reports -1 here.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QJsonDocument::fromJson(p.readAllStandardOutput()).object(), p.readAllStandardError()};
}

} // namespace

class TestCliLedger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addThenTotals();
    void singleDay();
    void addRefusesBadInput_data();
    void addRefusesBadInput();
    void totalsRefusesBadInput_data();
    void totalsRefusesBadInput();
    void largestAmountIsExact();
    void notesFitTheColumnAndPrintAsValidJson();
    void storesCutNotesBetweenCharacters();
    void monthPastSixtyFourBitsAddsUpExactly();
    void helpNamesTheLimits();

private:
    // Builds the argument list for an `add` on this test's file; callers append more options such
    // as `--notes` themselves.
    QStringList add(const QString &date, const QString &type, const QString &amount,
                    const QString &category = QString());
    // Owns the budget made fresh for each test function; resetting it ends that budget.
    std::unique_ptr<BudgetFixture> f;
    // Path of the fixture's database file; the CLI opens this file as a separate process.
    QString file;
};

// Every test starts from two categories and one weekly schedule: income "Wages" and expense "Food"
// in group "Home".
void TestCliLedger::init()
{
    f = std::make_unique<BudgetFixture>();
    f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    f->addCategory(QStringLiteral("Food"), ctExpenseCategory, QStringLiteral("Home"));
    f->addSchedule(day(2024, 3, 3), 0, 1, 0, 10, 2); // weekly
    file = f->dm->Connection().fileName();
    // Closes the fixture's connection so the CLI process works on the file alone; tests reopen it
    // only around their own queries.
    f->dm->DBConnectionClose();
}

void TestCliLedger::cleanup()
{
    f.reset();
}

QStringList TestCliLedger::add(const QString &date, const QString &type, const QString &amount,
                               const QString &category)
{
    QStringList args{QStringLiteral("add"),    file, QStringLiteral("--date"),   date,
                     QStringLiteral("--type"), type, QStringLiteral("--amount"), amount};
    // A null category adds no `--category` option at all, which is different from passing an empty
    // one.
    if (!category.isNull())
        args << QStringLiteral("--category") << category;
    return args;
}

// Adds four entries through the CLI, then checks March's totals, daily row, category rows and
// expected amounts against them.
void TestCliLedger::addThenTotals()
{
    // " wages " resolves to "Wages", and later "FOOD" resolves to "Food", so surrounding spaces
    // and letter case do not matter in a category name.
    Run r = runCli(add(QStringLiteral("2024-03-12"), QStringLiteral("income"),
                       QStringLiteral("100"), QStringLiteral(" wages ")));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json.value(QStringLiteral("category")).toString(), QStringLiteral("Wages"));
    QCOMPARE(r.json.value(QStringLiteral("amount")).toString(), QStringLiteral("100.00"));
    QVERIFY(r.json.value(QStringLiteral("tid")).toInt() > 0);
    QCOMPARE(runCli(add(QStringLiteral("2024-03-12"), QStringLiteral("expense"),
                        QStringLiteral("30"), QStringLiteral("Food")))
                 .exitCode,
             0);
    QStringList refund = add(QStringLiteral("2024-03-12"), QStringLiteral("refund"),
                             QStringLiteral("5"), QStringLiteral("FOOD"));
    // The notes must come back as the very same text, with the semicolon and SQL words stored as
    // plain data.
    refund << QStringLiteral("--notes") << QStringLiteral("returned; DROP TABLE transactions");
    r = runCli(refund);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json.value(QStringLiteral("notes")).toString(),
             QStringLiteral("returned; DROP TABLE transactions"));
    // February entry with no category: it stays out of March's actual totals but counts in the
    // running total and in the uncategorised row.
    QCOMPARE(runCli(add(QStringLiteral("2024-02-01"), QStringLiteral("expense"),
                        QStringLiteral("0.125")))
                 .exitCode,
             0);

    r = runCli(
        {QStringLiteral("totals"), file, QStringLiteral("--month"), QStringLiteral("2024-03")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json.value(QStringLiteral("from")).toString(), QStringLiteral("2024-03-01"));
    QCOMPARE(r.json.value(QStringLiteral("to")).toString(), QStringLiteral("2024-04-01"));
    const QJsonObject actual = r.json.value(QStringLiteral("actual")).toObject();
    // 100 income plus the 5 refund gives 105.00 in; the 30 expense is the only outflow, so the net
    // is 75.00.
    QCOMPARE(actual.value(QStringLiteral("TotalIn")).toString(), QStringLiteral("105.00"));
    QCOMPARE(actual.value(QStringLiteral("TotalOut")).toString(), QStringLiteral("30.00"));
    QCOMPARE(actual.value(QStringLiteral("NetIncome")).toString(), QStringLiteral("75.00"));
    // Exact: the stored amounts have up to four decimals.
    QCOMPARE(actual.value(QStringLiteral("RunningTotal")).toString(), QStringLiteral("74.875"));
    const QJsonArray daily = actual.value(QStringLiteral("DailyTotals")).toArray();
    // Only 12 March has entries in the month, so there is a single day row.
    QCOMPARE(daily.size(), 1);
    QCOMPARE(
        daily[0].toObject(),
        (QJsonObject{{"day", 12}, {"income", "100.00"}, {"expense", "30.00"}, {"refund", "5.00"}}));
    const QJsonObject expected = r.json.value(QStringLiteral("expected")).toObject();
    // The weekly schedule from 3 March falls on 3, 10, 17, 24 and 31 March, and together these
    // come to 50.00 expected out.
    QCOMPARE(expected.value(QStringLiteral("ExpectedOut")).toString(), QStringLiteral("50.00"));
    QCOMPARE(expected.value(QStringLiteral("ExpectedIn")).toString(), QStringLiteral("0.00"));
    QCOMPARE(r.json.value(QStringLiteral("earliestDate")).toString(), QStringLiteral("2024-02-01"));

    // The row for entries without a category comes first, with catid 0 and a null name.
    const QJsonArray rows = r.json.value(QStringLiteral("categories")).toArray();
    QCOMPARE(rows.size(), 3); // uncategorised, Wages, Food
    QJsonObject food;
    for (const QJsonValue &v : rows)
        if (v.toObject().value(QStringLiteral("name")).toString() == QLatin1String("Food"))
            food = v.toObject();
    QCOMPARE(food.value(QStringLiteral("groupname")).toString(), QStringLiteral("Home"));
    QCOMPARE(food.value(QStringLiteral("type")).toString(), QStringLiteral("Expense"));
    // Food holds the 30 expense and the 5 refund, so it has two entries and a net of 30 - 5 =
    // 25.00.
    QCOMPARE(food.value(QStringLiteral("tcount")).toInt(), 2);
    QCOMPARE(food.value(QStringLiteral("YTDNet")).toString(), QStringLiteral("25.00"));
    QCOMPARE(rows[0].toObject().value(QStringLiteral("catid")).toInt(), 0);
    QVERIFY(rows[0].toObject().value(QStringLiteral("name")).isNull());
    // February's uncategorised 0.125 shows up in the year-to-date outflow of March's report.
    QCOMPARE(rows[0].toObject().value(QStringLiteral("outflowYTD")).toString(),
             QStringLiteral("0.125"));
}

// Checks two things: a type given by number is accepted, and `--day` narrows the from/to window to
// a single day.
void TestCliLedger::singleDay()
{
    QCOMPARE(runCli(add(QStringLiteral("2024-03-01"), QStringLiteral("2"), QStringLiteral("7.5")))
                 .exitCode,
             0);
    const Run r =
        runCli({QStringLiteral("totals"), file, QStringLiteral("--month"),
                QStringLiteral("2024-03"), QStringLiteral("--day"), QStringLiteral("2024-03-15")});
    QCOMPARE(r.exitCode, 0);
    // from is the given day and to is the day after it, a half-open range.
    QCOMPARE(r.json.value(QStringLiteral("from")).toString(), QStringLiteral("2024-03-15"));
    QCOMPARE(r.json.value(QStringLiteral("to")).toString(), QStringLiteral("2024-03-16"));
    // The TotalIn check on this one-day window counts the 7.50 entered on 1 March.
    QCOMPARE(r.json.value(QStringLiteral("actual")).toObject().value(QStringLiteral("TotalIn")),
             QJsonValue(QStringLiteral("7.50")));
}

// Exit code 2 marks input refused before the file is touched; 1 marks a failure found against the
// file itself, such as an unknown category or a missing file.
void TestCliLedger::addRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // What the message must say of a refused value (empty: not checked here).
    QTest::addColumn<QByteArray>("says");
    const QString d = QStringLiteral("2024-03-01");
    file = QString(); // rows name the file FILE; the test puts in the fresh one
    QTest::newRow("bad date") << add(QStringLiteral("2024-02-30"), "expense", "1") << 2
                              << QByteArray("--date: '2024-02-30' is no day of the calendar");
    QTest::newRow("bad type") << add(d, "transfer", "1") << 2
                              << QByteArray("--type: 'transfer' is not expense");
    QTest::newRow("negative amount")
        << add(d, "expense", "-5") << 2 << QByteArray("--amount: '-5' is below zero");
    QTest::newRow("exponent") << add(d, "expense", "1e3") << 2
                              << QByteArray("--amount: '1e3' is not a plain amount");
    QTest::newRow("comma") << add(d, "expense", "12,50") << 2
                           << QByteArray("--amount: '12,50' is not a plain amount");
    QTest::newRow("not a number") << add(d, "expense", "nan") << 2
                                  << QByteArray("--amount: 'nan' is not a plain amount");
    QTest::newRow("unknown category") << add(d, "expense", "1", "Travel") << 1 << QByteArray();
    // "Wages" is an income category, so an expense cannot be put in it.
    QTest::newRow("income category for an expense")
        << add(d, "expense", "1", "Wages") << 1 << QByteArray();
    QTest::newRow("special entry name") << add(d, "income", "1", "Unknown") << 1 << QByteArray();
    QTest::newRow("missing file") << QStringList{"add",      "/nonexistent/x.pnrc",
                                                 "--date",   d,
                                                 "--type",   "expense",
                                                 "--amount", "1"}
                                  << 1 << QByteArray();
    QTest::newRow("missing option value")
        << QStringList{"add", "f.pnrc", "--date"} << 2 << QByteArray();
    // The cap is 999999999.9999; one unit above it, or any fifth decimal, is refused rather than
    // rounded.
    QTest::newRow("amount above the cap")
        << add(d, "expense", "1000000000") << 2
        << QByteArray("--amount: '1000000000' is larger than 999999999.9999");
    QTest::newRow("five decimals") << add(d, "expense", "1.00001") << 2
                                   << QByteArray("--amount: '1.00001' has more than 4 decimals");
    QTest::newRow("many decimals") << add(d, "expense", "12.345678") << 2
                                   << QByteArray("--amount: '12.345678' has more than 4 decimals");
    QTest::newRow("twelve digits")
        << add(d, "expense", "999999999999.9999") << 2
        << QByteArray("--amount: '999999999999.9999' is larger than 999999999.9999");
    QTest::newRow("empty amount") << add(d, "expense", "") << 2
                                  << QByteArray("--amount: no amount given");
    QTest::newRow("text after the date")
        << add(QStringLiteral("2024-01-05 nonsense"), "expense", "1") << 2
        << QByteArray("--date: '2024-01-05 nonsense' is not a date written YYYY-MM-DD");
    QTest::newRow("time after the date")
        << add(QStringLiteral("2024-01-05T10:00"), "expense", "1") << 2
        << QByteArray("--date: '2024-01-05T10:00' is not a date written YYYY-MM-DD");
    // Dates run from 1900-01-01 to 9999-11-30. Because December 9999 is outside the range, its
    // last day is refused even though the calendar has it.
    QTest::newRow("last month of the calendar")
        << add(QStringLiteral("9999-12-31"), "expense", "1") << 2
        << QByteArray("--date: '9999-12-31' lies outside 1900-01-01 to 9999-11-30");
    QTest::newRow("before 1900") << add(QStringLiteral("1899-12-30"), "expense", "1") << 2
                                 << QByteArray("--date: '1899-12-30' lies outside");
    // 201 characters is one more than the 200 the notes column holds.
    QTest::newRow("notes longer than the column")
        << add(d, "expense", "1") + QStringList{"--notes", QString(201, QLatin1Char('n'))} << 2
        << QByteArray("--notes");
}

void TestCliLedger::addRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    QVERIFY(args.size() > 1 && args[1] != file);
    // Rows that name the file FILE get this test's fresh file in its place.
    if (args[1] == QLatin1String("FILE"))
        args[1] = file;
    const Run r = runCli(args);
    QCOMPARE(r.exitCode, exitCode);
    // Every refusal writes something to standard error, whatever its exit code.
    QVERIFY(!r.err.isEmpty());
    // Category failures on the real file must name the category in their message.
    if (exitCode == 1 && args[1] == file)
        QVERIFY2(r.err.contains("category"), r.err.constData());
    // The value and the reason come first, the usage line after them.
    if (!says.isEmpty()) {
        // The message begins with the program name, then the option, the value given and the
        // reason.
        QVERIFY2(r.err.startsWith("penricot-cli: " + says), r.err.constData());
        QVERIFY2(r.err.contains("usage: penricot-cli add") || says.startsWith("--notes"),
                 r.err.constData());
    }
    // A refused run prints no JSON, creates no file at the missing path, and adds no row to the
    // ledger.
    QVERIFY(r.json.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/x.pnrc")));
    f->dm->DBConnectionOpen();
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 0);
    f->dm->DBConnectionClose();
}

void TestCliLedger::totalsRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("no month") << QStringList{} << 2 << QByteArray();
    QTest::newRow("bad month") << QStringList{"--month", "2024-13"} << 2
                               << QByteArray("--month: '2024-13' is no month of the calendar");
    QTest::newRow("day outside the month")
        << QStringList{"--month", "2024-03", "--day", "2024-04-01"} << 2
        << QByteArray("--day must lie in --month");
    QTest::newRow("bad day") << QStringList{"--month", "2024-03", "--day", "yesterday"} << 2
                             << QByteArray("--day: 'yesterday' is not a date written YYYY-MM-DD");
    QTest::newRow("a month that cannot be shown")
        << QStringList{"--month", "9999-12"} << 2
        << QByteArray("--month: '9999-12' lies outside 1900-01 to 9999-11");
    QTest::newRow("month with text after")
        << QStringList{"--month", "2024-03x"} << 2
        << QByteArray("--month: '2024-03x' is not a month written YYYY-MM");
}

void TestCliLedger::totalsRefusesBadInput()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    // Each row appends its options after `totals` and this test's file.
    const Run r = runCli(QStringList{QStringLiteral("totals"), file} + options);
    QCOMPARE(r.exitCode, exitCode);
    // A refusal begins with the usage line or names `--day`.
    QVERIFY(r.err.startsWith("usage") || r.err.contains("--day"));
    if (!says.isEmpty())
        QVERIFY2(r.err.startsWith("penricot-cli: " + says), r.err.constData());
}

// The cap has to round-trip exactly. 999999999.9999 is stored as 9999999999999 ten-thousandths;
// going through a double would risk the last digit.
void TestCliLedger::largestAmountIsExact()
{
    // 999 999 999.9999 is read straight into ten-thousandths, not through a double.
    const Run r = runCli(add(QStringLiteral("2024-03-01"), QStringLiteral("expense"),
                             QStringLiteral("999999999.9999")));
    QCOMPARE(r.exitCode, 0);
    f->dm->DBConnectionOpen();
    // Adding 0 makes SQL return the stored value as a number, whatever form it has in the column.
    QCOMPARE(f->scalar(QStringLiteral("SELECT outflow + 0 FROM transactions")).toLongLong(),
             Q_INT64_C(9999999999999));
    f->dm->DBConnectionClose();
    // 0.0001, the smallest unit, is accepted as well.
    const Run small = runCli(
        add(QStringLiteral("2024-03-01"), QStringLiteral("expense"), QStringLiteral("0.0001")));
    QCOMPARE(small.exitCode, 0);
}

void TestCliLedger::notesFitTheColumnAndPrintAsValidJson()
{
    // An emoji is two UTF-16 units: 198 letters and one emoji fill the 200 of the column.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 198 UTF-16 units plus the emoji's two fill the column exactly, so this is accepted. One more
    // 'a' makes 201, which is refused with exit code 2 and a message naming 200.
    const QString fits = QString(198, QLatin1Char('a')) + emoji;
    Run r =
        runCli(add(QStringLiteral("2024-03-01"), QStringLiteral("expense"), QStringLiteral("1")) +
               QStringList{QStringLiteral("--notes"), fits});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json.value(QStringLiteral("notes")).toString(), fits); // parsed: valid JSON
    r = runCli(add(QStringLiteral("2024-03-01"), QStringLiteral("expense"), QStringLiteral("1")) +
               QStringList{QStringLiteral("--notes"), QLatin1Char('a') + fits});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains("200"));
}

// Adds through the fixture's store, not the CLI, to test how the store shortens text that is too
// long.
void TestCliLedger::storesCutNotesBetweenCharacters()
{
    // Where the stores cut a text to its column, an emoji across the cut is left out whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    f->dm->DBConnectionOpen();
    // 199 letters plus the two-unit emoji make 201 units. Cutting at 200 would split the emoji, so
    // it is dropped and 199 letters are left.
    const int tid =
        f->addTransaction(day(2024, 3, 1), ttExpense, 1, 0, QString(199, QLatin1Char('a')) + emoji);
    const QString stored = f->scalar(QStringLiteral("SELECT notes FROM transactions WHERE tid=:t"),
                                     {TParam::Integer(QStringLiteral("t"), tid)})
                               .toString();
    f->dm->DBConnectionClose();
    QCOMPARE(stored, QString(199, QLatin1Char('a')));
}

// Two outflows of 9000000000000000000 ten-thousandths each total 1.8e19, beyond 2^63 (about
// 9.22e18). Printed in currency units that is 1800000000000000.00.
void TestCliLedger::monthPastSixtyFourBitsAddsUpExactly()
{
    // A hand-edited file with amounts no program of ours writes: their sum passes the 64-bit
    // range and is still added up exactly.
    f->dm->DBConnectionOpen();
    // Raw SQL goes past the CLI's amount cap; type 1 shows up here as outflow in TotalOut.
    for (int i = 0; i < 2; ++i)
        f->dm->Connection().Execute(
            QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, outflow, catid, atid) "
                           "VALUES ('2024-03-02', 1, 0, 9000000000000000000, 2, 0)"));
    f->dm->DBConnectionClose();
    const Run r = runCli(
        {QStringLiteral("totals"), file, QStringLiteral("--month"), QStringLiteral("2024-03")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject actual = r.json.value(QStringLiteral("actual")).toObject();
    QCOMPARE(actual.value(QStringLiteral("TotalOut")).toString(),
             QStringLiteral("1800000000000000.00"));
    QCOMPARE(actual.value(QStringLiteral("NetIncome")).toString(),
             QStringLiteral("-1800000000000000.00"));
}

// Help that the user asks for exits with 0 and must state both the amount cap and the last allowed
// date.
void TestCliLedger::helpNamesTheLimits()
{
    QProcess p;
    p.start(QStringLiteral(PENRICOT_CLI), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray help = p.readAllStandardOutput(); // asked-for help goes to standard output
    QVERIFY2(help.contains("999999999.9999"), help.constData());
    QVERIFY(help.contains("9999-11-30"));
}

QTEST_GUILESS_MAIN(TestCliLedger)
#include "tst_cli_ledger.moc"
