// penricot-cli schedule add, and a budget file built from nothing by commands alone, as a script
// would: each command a separate process on a real file.

#include "data/data_module.h"
#include "ledger/default_categories.h"
#include "shell/date_utils.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Runs the command-line tool as separate processes on a real budget file in a TestHome directory.
// The tests check the tool's exit codes, the JSON it writes to standard output and the messages it
// writes to standard error. Every test first runs "check" on a new file, which creates it. It then
// adds categories, schedules or transactions one command at a time, in the order a script would
// need them. The last two tests reopen the written file through Tdm to confirm that what the tool
// reported is what it stored, or that a refused add stored no row.
ProcessRun cli(const QStringList &args)
{
    // The tool's path comes from the PENRICOT_CLI macro, which is fixed at build time, so every
    // test runs the same binary.
    return RunProcess(QStringLiteral(PENRICOT_CLI), args);
}

// Parses standard output as one JSON object. Output that is not a JSON object gives an empty
// object, so a failed run makes the field checks fail on empty values instead of crashing.
QJsonObject json(const ProcessRun &run)
{
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

class TestCliSchedule : public QObject
{
    Q_OBJECT

private slots:
    void buildFileFromNothing();
    void addEveryRule_data();
    void addEveryRule();
    void addRefusesBadInput_data();
    void addRefusesBadInput();
};

// Builds a budget file from nothing in dependency order. The file must exist before categories are
// loaded, and the Wages category must exist before a schedule or transaction names it.
void TestCliSchedule::buildFileFromNothing()
{
    TestHome home;
    const QString file = home.file(QStringLiteral("family.pnrc"));
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0); // creates it
    // The later commands name Mortgage/Rent and Groceries, and the test expects both to come from
    // this default set.
    QCOMPARE(cli({QStringLiteral("categories"), file, QStringLiteral("--defaults")}).exitCode, 0);
    ProcessRun run =
        cli({QStringLiteral("category"), QStringLiteral("add"), file, QStringLiteral("--name"),
             QStringLiteral("Wages"), QStringLiteral("--kind"), QStringLiteral("income"),
             QStringLiteral("--group"), QStringLiteral("Work")});
    QCOMPARE(run.exitCode, 0);
    // Monthly rent starting on 10 January 2024, so by 25 March three of its dates have come due.
    run = cli({QStringLiteral("schedule"), QStringLiteral("add"), file, QStringLiteral("--rule"),
               QStringLiteral("monthly"), QStringLiteral("--date"), QStringLiteral("2024-01-10"),
               QStringLiteral("--type"), QStringLiteral("expense"), QStringLiteral("--amount"),
               QStringLiteral("800"), QStringLiteral("--category"), QStringLiteral("Mortgage/Rent"),
               QStringLiteral("--notes"), QStringLiteral("rent")});
    QCOMPARE(run.exitCode, 0);
    // The reply echoes the category under its stored name.
    QCOMPARE(json(run).value(QStringLiteral("category")).toString(),
             QStringLiteral("Mortgage/Rent"));
    // "Monthly" and "wages" differ in case from "monthly" and "Wages", yet the add must succeed,
    // so the test expects both lookups to ignore case. --hold marks this schedule as held, which
    // keeps it out of the due list below.
    run = cli({QStringLiteral("schedule"), QStringLiteral("add"), file, QStringLiteral("--rule"),
               QStringLiteral("Monthly"), QStringLiteral("--date"), QStringLiteral("2024-03-28"),
               QStringLiteral("--type"), QStringLiteral("income"), QStringLiteral("--amount"),
               QStringLiteral("2500"), QStringLiteral("--category"), QStringLiteral("wages"),
               QStringLiteral("--hold")});
    QCOMPARE(run.exitCode, 0);
    // An ordinary March expense, the only source of TotalOut 42.10.
    QCOMPARE(
        cli({QStringLiteral("add"), file, QStringLiteral("--date"), QStringLiteral("2024-03-05"),
             QStringLiteral("--type"), QStringLiteral("expense"), QStringLiteral("--amount"),
             QStringLiteral("42.10"), QStringLiteral("--category"), QStringLiteral("Groceries")})
            .exitCode,
        0);
    // The actual March wage, giving TotalIn 2500.00.
    QCOMPARE(
        cli({QStringLiteral("add"), file, QStringLiteral("--date"), QStringLiteral("2024-03-01"),
             QStringLiteral("--type"), QStringLiteral("income"), QStringLiteral("--amount"),
             QStringLiteral("2500"), QStringLiteral("--category"), QStringLiteral("Wages")})
            .exitCode,
        0);

    run =
        cli({QStringLiteral("totals"), file, QStringLiteral("--month"), QStringLiteral("2024-03")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject totals = json(run);
    const QJsonObject actual = totals.value(QStringLiteral("actual")).toObject();
    // Amounts come back as strings with two decimals, not as JSON numbers.
    QCOMPARE(actual.value(QStringLiteral("TotalIn")).toString(), QStringLiteral("2500.00"));
    QCOMPARE(actual.value(QStringLiteral("TotalOut")).toString(), QStringLiteral("42.10"));
    const QJsonObject expected = totals.value(QStringLiteral("expected")).toObject();
    // ExpectedIn 2500.00 can only come from the held salary schedule dated 28 March, so holding a
    // schedule does not drop it from the expected totals.
    QCOMPARE(expected.value(QStringLiteral("ExpectedIn")).toString(), QStringLiteral("2500.00"));
    // Every category of the file: the default set and the one added.
    QCOMPARE(totals.value(QStringLiteral("categories")).toArray().size(),
             DefaultCategories::Count + 1);

    // --today fixes the reference day, so the due list does not depend on the clock.
    run =
        cli({QStringLiteral("due"), file, QStringLiteral("--today"), QStringLiteral("2024-03-25")});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray due = json(run).value(QStringLiteral("due")).toArray();
    // The rent of January, February and March; the held salary is never offered.
    QCOMPARE(due.size(), 3);
    // The first due entry is the rent's start date, and the third is also rent.
    QCOMPARE(due.at(0).toObject().value(QStringLiteral("date")).toString(),
             QStringLiteral("2024-01-10"));
    // An expense is reported under "out" with the same two-decimal format as the totals.
    QCOMPARE(due.at(2).toObject().value(QStringLiteral("out")).toString(),
             QStringLiteral("800.00"));
    QCOMPARE(due.at(2).toObject().value(QStringLiteral("category")).toString(),
             QStringLiteral("Mortgage/Rent"));
}

// Builds one row per rule. Each row holds the name as the tool prints it, the same name in script
// form, and the stype number the tool must store. english and stypes are parallel arrays and must
// keep the same length and order.
void TestCliSchedule::addEveryRule_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("stype");
    QTest::addColumn<QString>("name");
    const QStringList english = {"Random",
                                 "Daily",
                                 "Weekly",
                                 "Bi-Weekly",
                                 "Semi-Monthly",
                                 "Every three weeks",
                                 "Every four weeks",
                                 "Monthly",
                                 "Every five weeks",
                                 "Every six weeks",
                                 "Yearly",
                                 "Every two months",
                                 "Every three months",
                                 "Every four months",
                                 "Every half-year"};
    const int stypes[] = {6, 0, 1, 2, 3, 12, 11, 4, 13, 14, 5, 7, 8, 9, 10};
    for (int i = 0; i < english.size(); ++i) {
        // Written as a script would: lower case, words joined by "-".
        QString rule = english.at(i).toLower();
        // For example, "Every three weeks" becomes "every-three-weeks", and "Bi-Weekly" becomes
        // "bi-weekly" with its own hyphen kept.
        rule.replace(QLatin1Char(' '), QLatin1Char('-'));
        // Each row is named after its English rule name, so a failure points straight at the rule.
        QTest::newRow(qPrintable(english.at(i))) << rule << stypes[i] << english.at(i);
    }
}

// Adds one held income schedule per rule, starting on the leap day 29 February 2024. It then
// checks both the JSON reply and the row read back from the file.
void TestCliSchedule::addEveryRule()
{
    QFETCH(QString, rule);
    QFETCH(int, stype);
    QFETCH(QString, name);
    TestHome home;
    const QString file = home.file(QStringLiteral("b.pnrc"));
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    const ProcessRun run =
        cli({QStringLiteral("schedule"), QStringLiteral("add"), file, QStringLiteral("--rule"),
             rule, QStringLiteral("--date"), QStringLiteral("2024-02-29"), QStringLiteral("--type"),
             QStringLiteral("income"), QStringLiteral("--amount"), QStringLiteral("10.5"),
             QStringLiteral("--end"), QStringLiteral("2025-01-01"), QStringLiteral("--hold")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject added = json(run);
    // The reply gives the rule both as a number and by its English name, even though the rule was
    // typed in script form.
    QCOMPARE(added.value(QStringLiteral("stype")).toInt(), stype);
    QCOMPARE(added.value(QStringLiteral("rule")).toString(), name);
    // next equals the start date, so adding a schedule does not advance it.
    QCOMPARE(added.value(QStringLiteral("next")).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(added.value(QStringLiteral("end")).toString(), QStringLiteral("2025-01-01"));
    // The typed 10.5 is echoed with two decimals, as 10.50.
    QCOMPARE(added.value(QStringLiteral("amount")).toString(), QStringLiteral("10.50"));
    QVERIFY(added.value(QStringLiteral("hold")).toBool());
    // Reopens the file directly to confirm that the stored row matches the reply. The file holds
    // this single schedule, so FillSchedule reads that one.
    Tdm dm;
    dm.SetConnectionParameters(file, QString());
    dm.DBConnectionOpen();
    auto rows = dm.GetTable(QStringLiteral("schedule"));
    TSchedule s;
    QVERIFY(dm.Schedules().FillSchedule(s, *rows));
    QCOMPARE(s.FScheduleType, stype);
    QCOMPARE(s.FTransactionType, int(ttIncome));
    QCOMPARE(s.FAmountIn, money("10.5"));
    QVERIFY(s.FHold);
    // The end date is stored as a double, and DateFromDouble turns it back into a QDate for the
    // comparison.
    QCOMPARE(DateFromDouble(s.FEndDate), QDate(2025, 1, 1));
}

// Each row is a schedule add that must be refused. A row holds the options, the expected exit
// code, and a fragment the error output must contain. Malformed options expect exit code 2. The
// one case that depends on the file's content, a category of the wrong kind, expects 1.
void TestCliSchedule::addRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // base has no --amount, so on its own it is the "no amount" row, and the other rows append to
    // it.
    const QStringList base{"--rule", "monthly", "--date", "2024-01-10", "--type", "expense"};
    QTest::newRow("no amount") << base << 2 << "usage";
    QTest::newRow("unknown rule") << QStringList{"--rule", "fortnightly", "--date",   "2024-01-10",
                                                 "--type", "expense",     "--amount", "1"}
                                  << 2 << "unknown rule";
    // A date in day.month.year order is refused, and the message names the YYYY-MM-DD form.
    QTest::newRow("bad date") << QStringList{"--rule", "daily",   "--date",   "10.1.2024",
                                             "--type", "expense", "--amount", "1"}
                              << 2 << "YYYY-MM-DD";
    // Only expense or income are accepted for --type.
    QTest::newRow("refund") << QStringList{"--rule", "daily",  "--date",   "2024-01-10",
                                           "--type", "refund", "--amount", "1"}
                            << 2 << "an expense or an income";
    QTest::newRow("amount with sign")
        << base + QStringList{"--amount", "-5"} << 2 << "--amount: '-5' is below zero";
    // Up to four decimals pass, and 1.00001 has five.
    QTest::newRow("five decimals") << base + QStringList{"--amount", "1.00001"} << 2
                                   << "--amount: '1.00001' has more than 4 decimals";
    // 2024-02-30 has the right shape but no such day exists, and this gets a different message
    // from a malformed date.
    QTest::newRow("end that is no day")
        << base + QStringList{"--amount", "5", "--end", "2024-02-30"} << 2
        << "--end: '2024-02-30' is no day of the calendar";
    // 199 characters, one past the limit of 198 named in the message.
    QTest::newRow("notes too long")
        << base + QStringList{"--amount", "5", "--notes", QString(199, QLatin1Char('n'))} << 2
        << "at most 198";
    // The test adds Salary as an income category. An expense schedule naming it finds no expense
    // category, and this refusal exits with code 1.
    QTest::newRow("category of the other kind")
        << base + QStringList{"--amount", "5", "--category", "Salary"} << 1
        << "no expense category named";
}

// After each refused add the file must hold no schedule row at all, so a refusal writes nothing.
void TestCliSchedule::addRefusesBadInput()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TestHome home;
    const QString file = home.file(QStringLiteral("b.pnrc"));
    QCOMPARE(cli({QStringLiteral("check"), file}).exitCode, 0);
    QCOMPARE(cli({QStringLiteral("category"), QStringLiteral("add"), file, QStringLiteral("--name"),
                  QStringLiteral("Salary"), QStringLiteral("--kind"), QStringLiteral("income")})
                 .exitCode,
             0);
    const ProcessRun run =
        cli(QStringList{QStringLiteral("schedule"), QStringLiteral("add"), file} + options);
    QCOMPARE(run.exitCode, exitCode);
    // On failure the whole of standard error is printed, so the actual message can be seen.
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    Tdm dm;
    dm.SetConnectionParameters(file, QString());
    dm.DBConnectionOpen();
    QCOMPARE(dm.GetOne(QStringLiteral("SELECT count(*) FROM schedule")).toInt(), 0);
}

QTEST_MAIN(TestCliSchedule)
#include "tst_cli_schedule.moc"
