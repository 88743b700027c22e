/*
 * Tests the period totals: the period bounds, the actual and expected totals, the category summary
 * queries and their display, month-by-month sums, the expense breakdown and the behaviour with no
 * data or a closed connection. The category totals may be served from the kept month totals or
 * read straight from the transactions. compareWithDirect checks after each write that both ways
 * agree, and several tests check which way the SQL took. init attaches QAbstractItemModelTester to
 * the category model, the category detail model and the working transactions model, so any breach
 * of the model rules during a test fails it. Amounts are compared in stored units of one
 * ten-thousandth, so money(9) is 90000.
 */
#include "budget_fixture.h"

#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transactions_model.h"
#include "store/month_totals_cache.h"
#include "store/query.h"

#include <QAbstractItemModelTester>

#include <stdexcept>

namespace {
// Schedule type values passed as stype to addSchedule in expectedTotals.
constexpr int Daily = 0;
constexpr int Weekly = 1;
constexpr int Monthly = 4;
constexpr int Random = 6;

// One row of a summary query, by catid.
struct SummaryRow
{
    QVariant ctypeid, groupname, name;
    qint64 tcount = 0, inflow = 0, outflow = 0, inflowYTD = 0, outflowYTD = 0, YTDNet = 0;
};

// Walks the whole query from its first row. groupname is read only when the query has that column,
// and a category that appears twice throws, which fails the test. The map is keyed and so ordered
// by catid.
QMap<qint64, SummaryRow> rowsOf(TQuery &q)
{
    QMap<qint64, SummaryRow> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        SummaryRow r;
        r.ctypeid = q.FieldByName(QStringLiteral("ctypeid")).AsVariant();
        if (q.FieldIndex(QStringLiteral("groupname")) >= 0)
            r.groupname = q.FieldByName(QStringLiteral("groupname")).AsVariant();
        r.name = q.FieldByName(QStringLiteral("name")).AsVariant();
        r.tcount = q.FieldByName(QStringLiteral("tcount")).AsInteger();
        r.inflow = q.FieldByName(QStringLiteral("inflow")).AsMoney();
        r.outflow = q.FieldByName(QStringLiteral("outflow")).AsMoney();
        r.inflowYTD = q.FieldByName(QStringLiteral("inflowYTD")).AsMoney();
        r.outflowYTD = q.FieldByName(QStringLiteral("outflowYTD")).AsMoney();
        r.YTDNet = q.FieldByName(QStringLiteral("YTDNet")).AsMoney();
        const qint64 catid = q.FieldByName(QStringLiteral("catid")).AsInteger();
        // Every category once: a second row fails the test.
        if (rows.contains(catid))
            throw std::logic_error("a category has two rows");
        rows.insert(catid, r);
    }
    return rows;
}

// Converts an amount to stored units, for example 9 to 90000.
qint64 money(double amount)
{
    return MoneyFromDouble(amount);
}
} // namespace

class TestPeriodTotals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bounds_data();
    void bounds();
    void singleDayPeriodHasMonthWideTotals();
    void incomeExpenseRefundExample();
    void summaryRowsAndYtdNetSigns();
    void negativeNetsShowTheirSign();
    void monthCountIncludesTheFirstDay_data();
    void monthCountIncludesTheFirstDay();
    void reportQueriesCodeKindsAndFlipTheNet();
    void twelveMonthReportOfMarch2024();
    void expectedTotals_data();
    void expectedTotals();
    void categoryFilter_data();
    void categoryFilter();
    void refreshKeepsTheCategoryRowAndItsDetail();
    void monthByMonthQueries_data();
    void monthByMonthQueries();
    void initialRunningTotalAndEarliestDate();
    void expenseBreakdown();
    void emptyBudgetFile();
    void closedConnectionKeepsOldValues();
    void monthCacheFollowsEveryWrite();
    void oddDatesAreReadDirectly();
    void workingTableReadsStoredForms();

private:
    // The category totals and running total as the cache gives them equal those read straight
    // from the transactions.
    void compareWithDirect();
    std::unique_ptr<BudgetFixture> f;
    // Each tester watches one model for the whole test and reports through QtTest.
    std::unique_ptr<QAbstractItemModelTester> categoriesTester, transCatTester, workingTester;
};

void TestPeriodTotals::init()
{
    f = std::make_unique<BudgetFixture>();
    categoriesTester = std::make_unique<QAbstractItemModelTester>(
        &f->dm->Totals().quCategories(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    transCatTester = std::make_unique<QAbstractItemModelTester>(
        &f->dm->Totals().quTransCat(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    workingTester = std::make_unique<QAbstractItemModelTester>(
        &f->dm->Transactions().tmTransactions(),
        QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// The testers are removed first because the models they watch belong to the fixture.
void TestPeriodTotals::cleanup()
{
    categoriesTester.reset();
    transCatTester.reset();
    workingTester.reset();
    f.reset();
}

// M is the first day of the period's first month and E the first day of the month after the day
// before to. Y is 1 January of M's year, and T is the start of the twelve months that end with M's
// month. For example 28 February to 4 March 2024 gives M 1 February, E 1 April, Y 1 January 2024
// and T 1 March 2023.
void TestPeriodTotals::bounds_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("M");
    QTest::addColumn<QDate>("E");
    QTest::addColumn<QDate>("Y");
    QTest::addColumn<QDate>("T");

    QTest::newRow("March 2024") << QDate(2024, 3, 1) << QDate(2024, 4, 1) << QDate(2024, 3, 1)
                                << QDate(2024, 4, 1) << QDate(2024, 1, 1) << QDate(2023, 4, 1);
    QTest::newRow("single day") << QDate(2024, 3, 15) << QDate(2024, 3, 16) << QDate(2024, 3, 1)
                                << QDate(2024, 4, 1) << QDate(2024, 1, 1) << QDate(2023, 4, 1);
    QTest::newRow("last day of the month")
        << QDate(2024, 3, 31) << QDate(2024, 4, 1) << QDate(2024, 3, 1) << QDate(2024, 4, 1)
        << QDate(2024, 1, 1) << QDate(2023, 4, 1);
    QTest::newRow("days across two months")
        << QDate(2024, 2, 28) << QDate(2024, 3, 4) << QDate(2024, 2, 1) << QDate(2024, 4, 1)
        << QDate(2024, 1, 1) << QDate(2023, 3, 1);
    QTest::newRow("December") << QDate(2023, 12, 1) << QDate(2024, 1, 1) << QDate(2023, 12, 1)
                              << QDate(2024, 1, 1) << QDate(2023, 1, 1) << QDate(2023, 1, 1);
    QTest::newRow("March after a leap year")
        << QDate(2025, 3, 1) << QDate(2025, 4, 1) << QDate(2025, 3, 1) << QDate(2025, 4, 1)
        << QDate(2025, 1, 1) << QDate(2024, 4, 1);
}

void TestPeriodTotals::bounds()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, M);
    QFETCH(QDate, E);
    QFETCH(QDate, Y);
    QFETCH(QDate, T);
    // Half a day is added to from, so the bounds must drop the time of day.
    const TPeriodBounds b = PeriodBoundsOf(DateToDouble(from) + 0.5, DateToDouble(to));
    QCOMPARE(DateFromDouble(b.M), M);
    QCOMPARE(DateFromDouble(b.E), E);
    QCOMPARE(DateFromDouble(b.Y), Y);
    QCOMPARE(DateFromDouble(b.T), T);
}

// The working table shows only the one selected day, 15 March. The category row and its detail
// still cover the whole month: 10 + 20 + 30 = 60 over 3 rows, while April's 1000 is left out.
void TestPeriodTotals::singleDayPeriodHasMonthWideTotals()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 1), ttExpense, 10, food, QStringLiteral("first"));
    const int mid = f->addTransaction(day(2024, 3, 15), ttExpense, 20, food, QStringLiteral("mid"));
    f->addTransaction(day(2024, 3, 31), ttExpense, 30, food, QStringLiteral("last"));
    f->addTransaction(day(2024, 4, 1), ttExpense, 1000, food, QStringLiteral("april"));
    f->dm->UpdateDays(0, day(2024, 3, 15));
    f->dm->Transactions().RefreshTransactions(0);
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(food);
    t.RefreshActualTotals();

    const TTransactionsModel &working = f->dm->Transactions().tmTransactions();
    QCOMPARE(working.RecordCount(), 1);
    QCOMPARE(working.Row(0).tid, mid);
    QCOMPARE(t.TotalOut, moneyOf(60.0));
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("catid")).toInt(), food);
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("outflow")).toDouble(), 60.0);
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("tcount")).toInt(), 3);
    QStringList detail;
    for (int i = 0; i < t.quTransCat().RecordCount(); ++i)
        detail << t.quTransCat().FieldValueAt(i, QStringLiteral("notes")).toString();
    QCOMPARE(detail, (QStringList{"first", "mid", "last"}));
}

// TotalIn is 100 income + 5 refund = 105. TotalOut is 30 + 2 + 3 + 7 = 42, counting the rows with
// no category, with a deleted category and the outflow booked to an income category. Net is 63,
// and the running total adds February's 40 for 103.
void TestPeriodTotals::incomeExpenseRefundExample()
{
    const int wages = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addTransaction(day(2024, 2, 10), ttIncome, 40, wages); // before: running total only
    f->addTransaction(day(2024, 3, 12), ttIncome, 100, wages);
    f->addTransaction(day(2024, 3, 12), ttExpense, 30, food);
    f->addTransaction(day(2024, 3, 12), ttRefund, 5, food);
    f->addTransaction(day(2024, 3, 20), ttExpense, 2, 0);              // no category
    f->addTransaction(day(2024, 3, 20), ttExpense, 3, 55);             // deleted category
    // insertRaw writes the row with the given date text, with no inflow and an outflow of 7 in the
    // Wages category.
    f->insertRaw(QStringLiteral("2024-03-25"), ttIncome, 0, 7, wages); // income category, out
    f->addTransaction(day(2024, 4, 1), ttExpense, 1000, food);         // after: not counted
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshActualTotals();

    QCOMPARE(t.TotalIn, moneyOf(105.0));
    QCOMPARE(t.TotalOut, moneyOf(42.0));
    QCOMPARE(t.NetIncome, moneyOf(63.0));
    QCOMPARE(t.RunningTotal, moneyOf(40.0 + 63.0));
    QCOMPARE(t.DailyTotals.Count(), 3);
    QCOMPARE(t.DailyTotals.GetTotalIncome(12), moneyOf(100.0));
    QCOMPARE(t.DailyTotals.GetTotalExpense(12), moneyOf(30.0));
    QCOMPARE(t.DailyTotals.GetTotalRefund(12), moneyOf(5.0));
    // Day 20 sums the uncategorised 2 and the deleted-category 3.
    QCOMPARE(t.DailyTotals.GetTotalExpense(20), moneyOf(5.0));
    // The out of an income category reaches TotalOut but no day figure.
    QCOMPARE(t.DailyTotals.GetTotalExpense(25), moneyOf(0.0));
    QCOMPARE(t.DailyTotals.GetTotalIncome(25), moneyOf(0.0));
    QCOMPARE(t.DailyTotals.GetTotalExpense(1), moneyOf(0.0));

    // Income 100, expense 30, refund 5 alone: 105 / 30 / 75.
    f->dm->Connection().Execute(QStringLiteral(
        "DELETE FROM transactions WHERE tdate>='2024-03-20' AND tdate<'2024-04-01'"));
    t.RefreshActualTotals();
    QCOMPARE(t.TotalIn, moneyOf(105.0));
    QCOMPARE(t.TotalOut, moneyOf(30.0));
    QCOMPARE(t.NetIncome, moneyOf(75.0));
}

// March 2024 gives five rows: Food, Wages, the idle category, uncategorised (0) and the unknown
// category 77. Food's year-to-date outflow is 150 + 50 = 200 with 20 refunded, so its net is 180.
// December 2023's 999 belongs to the year before.
void TestPeriodTotals::summaryRowsAndYtdNetSigns()
{
    const int food =
        f->addCategory(QStringLiteral("Food"), ctExpenseCategory, QStringLiteral("Home"));
    const int wages = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    const int idle = f->addCategory(QStringLiteral("Idle"), ctExpenseCategory);
    f->addTransaction(day(2024, 1, 5), ttExpense, 150, food);
    f->addTransaction(day(2024, 3, 5), ttExpense, 50, food);
    f->addTransaction(day(2024, 3, 6), ttRefund, 20, food);
    f->addTransaction(day(2024, 2, 1), ttIncome, 500, wages);
    f->addTransaction(day(2024, 3, 7), ttExpense, 9, 0);
    f->addTransaction(day(2024, 3, 8), ttExpense, 4, 77);
    f->addTransaction(day(2023, 12, 31), ttExpense, 999, food); // last year
    f->dm->Connection().Execute(
        QStringLiteral("UPDATE categories SET groupname=NULL WHERE catid=:c"),
        {TParam::Integer(QStringLiteral("c"), wages)});
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(-1);

    QCOMPARE(t.quCategories().RecordCount(), 5);
    const auto rows = rowsOf(t.quCategories().Query());
    QCOMPARE(rows.keys(), (QList<qint64>{0, food, wages, idle, 77}));
    const SummaryRow &fr = rows[food];
    QCOMPARE(fr.ctypeid.toInt(), 1);
    QCOMPARE(fr.groupname.toString(), QStringLiteral("Home"));
    QCOMPARE(fr.tcount, 2);
    QCOMPARE(fr.inflow, money(20));
    QCOMPARE(fr.outflow, money(50));
    QCOMPARE(fr.inflowYTD, money(20));
    QCOMPARE(fr.outflowYTD, money(200));
    // For an expense category the net is outflow minus inflow, so spending shows as a positive
    // figure.
    QCOMPARE(fr.YTDNet, money(180));
    QCOMPARE(rows[wages].YTDNet, money(500));
    QCOMPARE(rows[wages].tcount, 0);
    QCOMPARE(rows[wages].groupname.toString(), QString());
    // groupname is NULL in the file but comes back as an empty, non-null value.
    QVERIFY(!rows[wages].groupname.isNull());
    // A category with no rows at all still gets a row, with zero totals.
    QCOMPARE(rows[idle].YTDNet, 0);
    QCOMPARE(rows[idle].outflowYTD, 0);
    // Uncategorised and unknown-category transactions: own rows, no name, expense sign.
    QVERIFY(rows[0].name.isNull());
    QCOMPARE(rows[0].outflow, money(9));
    QCOMPARE(rows[0].YTDNet, money(9));
    QVERIFY(rows[77].name.isNull());
    QCOMPARE(rows[77].YTDNet, money(4));

    // Display: kind name, blank zero count and amounts.
    TQueryTableModel &m = t.quCategories();
    QVERIFY(m.Locate(QStringLiteral("catid"), qint64(wages)));
    const int row = m.RecNo();
    const auto text = [&](const char *field) {
        return m.data(m.index(row, m.Query().FieldIndex(QLatin1String(field)))).toString();
    };
    QCOMPARE(text("ctypeid"), QStringLiteral("Income"));
    QCOMPARE(text("tcount"), QString());
    QCOMPARE(text("inflow"), QString());
    QCOMPARE(text("YTDNet"), QStringLiteral("500.00"));
    QCOMPARE(
        m.headerData(m.Query().FieldIndex(QStringLiteral("YTDNet")), Qt::Horizontal).toString(),
        QStringLiteral("YTD Net"));
    // The rows without a category read "Unknown", with no kind.
    for (const qint64 orphan : {qint64(0), qint64(77)}) {
        QVERIFY(m.Locate(QStringLiteral("catid"), orphan));
        const int at = m.RecNo();
        QCOMPARE(m.data(m.index(at, m.Query().FieldIndex(QStringLiteral("name")))).toString(),
                 QStringLiteral("Unknown"));
        QCOMPARE(m.data(m.index(at, m.Query().FieldIndex(QStringLiteral("ctypeid")))).toString(),
                 QString());
    }

    // quCategoriesColor has the same rows.
    TQuery &color = t.quCategoriesColor();
    // quCategoriesColor is a plain query and must be opened before its rows can be read.
    color.Open();
    const auto colorRows = rowsOf(color);
    QCOMPARE(colorRows.size(), 5);
    QCOMPARE(colorRows[food].YTDNet, money(180));
    QCOMPARE(colorRows[wages].YTDNet, money(500));
}

// Wages take 50 in and pay 80 out, for a net of -30.00. Food spends 10 and gets 25.50 back, for
// -15.50. Misc gets 0.0001 back, a net of -1 stored unit.
void TestPeriodTotals::negativeNetsShowTheirSign()
{
    const int wages = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int misc = f->addCategory(QStringLiteral("Misc"), ctExpenseCategory);
    // More paid back than earned, more refunded than spent, a refund of a ten-thousandth.
    f->addTransaction(day(2024, 1, 10), ttIncome, 50, wages);
    f->insertRaw(QStringLiteral("2024-03-02"), ttIncome, 0, 80, wages);
    f->addTransaction(day(2024, 2, 3), ttExpense, 10, food);
    f->addTransaction(day(2024, 3, 4), ttRefund, 25.5, food);
    f->addTransaction(day(2024, 3, 5), ttRefund, 0.0001, misc);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(-1);
    TQueryTableModel &m = t.quCategories();
    const auto text = [&](int catid, const char *field) {
        if (!m.Locate(QStringLiteral("catid"), qint64(catid)))
            return QStringLiteral("<no row>");
        return m.data(m.index(m.RecNo(), m.Query().FieldIndex(QLatin1String(field)))).toString();
    };
    // An income category pays out 80 against the 50 it took in, so its net goes negative.
    QCOMPARE(text(wages, "YTDNet"), QStringLiteral("-30.00"));
    QCOMPARE(text(wages, "outflow"), QStringLiteral("80.00"));
    QCOMPARE(text(food, "YTDNet"), QStringLiteral("-15.50"));
    QCOMPARE(text(food, "inflow"), QStringLiteral("25.50"));
    // Below a cent: blank as zero, never "-0.00".
    QCOMPARE(text(misc, "YTDNet"), QString());
    QCOMPARE(text(misc, "inflow"), QString());
    // The raw role still carries the exact -1 unit that the display role shows as blank.
    QCOMPARE(m.data(m.index(m.RecNo(), m.Query().FieldIndex(QStringLiteral("YTDNet"))),
                    TQueryTableModel::RawRole)
                 .toLongLong(),
             -1);
}

void TestPeriodTotals::monthCountIncludesTheFirstDay_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("direct"); // a date the month cache cannot key makes it read directly
    QTest::newRow("category totals") << "quCategories" << false;
    QTest::newRow("category totals, read directly") << "quCategories" << true;
    QTest::newRow("summary by colour") << "quCategoriesColor" << false;
    QTest::newRow("summary by group") << "quMonthlyReport" << false;
    QTest::newRow("twelve months") << "quLast12MonthsReport" << false;
}

// Food has rows on 29 February (1000, year only), 1 March (10 spent and 5 refunded), 31 March (30)
// and 1 April (2000, not counted). Each query must count 3 March rows, 40 out and 5 in, with 1040
// out for the year.
void TestPeriodTotals::monthCountIncludesTheFirstDay()
{
    QFETCH(QString, query);
    QFETCH(bool, direct);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int other = f->addCategory(QStringLiteral("Other"), ctExpenseCategory);
    f->addTransaction(day(2024, 2, 29), ttExpense, 1000, food); // the day before: year only
    f->addTransaction(day(2024, 3, 1), ttExpense, 10, food);
    f->addTransaction(day(2024, 3, 1), ttRefund, 5, food);
    f->addTransaction(day(2024, 3, 31), ttExpense, 30, food);
    f->addTransaction(day(2024, 4, 1), ttExpense, 2000, food); // the day after: not at all
    if (direct)
        f->insertRaw(QStringLiteral("2023-06-00"), ttExpense, 0, 7, other);
    f->dm->UpdateMonth(day(2024, 3, 20));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(-1);
    // The SQL reads the kept totals table unless the odd-dated row forces a direct read.
    QCOMPARE(t.quCategories().Query().SQL().contains(QLatin1String("monthtotals")), !direct);

    TQuery *q = &t.quCategories().Query();
    if (query == QLatin1String("quCategoriesColor"))
        q = &t.quCategoriesColor();
    else if (query == QLatin1String("quMonthlyReport"))
        q = &t.quMonthlyReport();
    else if (query == QLatin1String("quLast12MonthsReport"))
        q = &t.quLast12MonthsReport();
    if (!q->Active())
        q->Open();
    const SummaryRow row = rowsOf(*q).value(food);
    QCOMPARE(row.tcount, 3);
    QCOMPARE(row.outflow, money(40));
    QCOMPARE(row.inflow, money(5));
    QCOMPARE(row.outflowYTD, money(1040));
    if (query == QLatin1String("quCategories")) {
        TQueryTableModel &m = t.quCategories();
        QVERIFY(m.Locate(QStringLiteral("catid"), qint64(food)));
        // The count column shows 3 as text, so a non-zero count is not blanked.
        QCOMPARE(m.data(m.index(m.RecNo(), q->FieldIndex(QStringLiteral("tcount")))).toString(),
                 QStringLiteral("3"));
    }
}

// The monthly report codes an expense category as 20, an income category as 10 and uncategorised
// rows as 2. Its net carries the opposite sign to the summary's: Food is -180, Wages -500 and
// uncategorised -9.
void TestPeriodTotals::reportQueriesCodeKindsAndFlipTheNet()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int wages = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    f->addTransaction(day(2024, 3, 5), ttExpense, 200, food);
    f->addTransaction(day(2024, 3, 6), ttRefund, 20, food);
    f->addTransaction(day(2024, 2, 1), ttIncome, 500, wages);
    f->addTransaction(day(2024, 3, 7), ttExpense, 9, 0);
    // A category written by an older program without a group.
    f->dm->Connection().Execute(QStringLiteral("UPDATE categories SET groupname=NULL"));
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(-1);
    TQuery &report = t.quMonthlyReport();
    report.Open();
    const auto rows = rowsOf(report);
    QCOMPARE(rows[food].ctypeid.toInt(), 20);
    QCOMPARE(rows[wages].ctypeid.toInt(), 10);
    QCOMPARE(rows[0].ctypeid.toInt(), 2);
    QCOMPARE(rows[food].YTDNet, money(-180));
    QCOMPARE(rows[wages].YTDNet, money(-500));
    QCOMPARE(rows[0].YTDNet, money(-9));
    QVERIFY(rows[wages].groupname.isNull());
    QCOMPARE(f->dm->Categories().GetCTypeIdNameInReport(rows[food].ctypeid.toInt()),
             QStringLiteral("Expense"));
}

// For March 2024 the report covers 1 April 2023 up to 1 April 2024. That takes 1 + 10 + 100 = 111
// out and leaves out 31 March 2023 and 1 April 2024. The monthly report's year starts on 1
// January, so it holds only the 100.
void TestPeriodTotals::twelveMonthReportOfMarch2024()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addTransaction(day(2023, 3, 31), ttExpense, 1000, food);
    f->addTransaction(day(2023, 4, 1), ttExpense, 1, food);
    f->addTransaction(day(2023, 12, 31), ttExpense, 10, food);
    f->addTransaction(day(2024, 3, 31), ttExpense, 100, food);
    f->addTransaction(day(2024, 4, 1), ttExpense, 2000, food);
    f->dm->UpdateMonth(day(2024, 3, 10));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(-1);
    TQuery &last12 = t.quLast12MonthsReport();
    QCOMPARE(DateToIso(last12.FindParam(QStringLiteral("from_date"))->Value.toDouble()),
             QStringLiteral("2023-04-01"));
    QCOMPARE(DateToIso(last12.FindParam(QStringLiteral("to_date"))->Value.toDouble()),
             QStringLiteral("2024-04-01"));
    last12.Open();
    const auto rows = rowsOf(last12);
    QCOMPARE(rows[food].outflowYTD, money(111));
    QCOMPARE(rows[food].outflow, money(100));
    TQuery &monthly = t.quMonthlyReport();
    monthly.Open();
    QCOMPARE(rowsOf(monthly)[food].outflowYTD, money(100));
}

// times is how often each schedule falls due in March 2024. A weekly schedule from 3 March falls
// on 3, 10, 17, 24 and 31 March. Ending on the 20th leaves 3, and ending on the 17th also leaves
// 3, so the end day itself counts.
void TestPeriodTotals::expectedTotals_data()
{
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("stype");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("times"); // occurrences in March 2024

    QTest::newRow("monthly on 5 March") << QDate(2024, 3, 5) << QDate() << Monthly << false << 1;
    QTest::newRow("weekly from 3 March") << QDate(2024, 3, 3) << QDate() << Weekly << false << 5;
    QTest::newRow("weekly ending 20 March")
        << QDate(2024, 3, 3) << QDate(2024, 3, 20) << Weekly << false << 3;
    QTest::newRow("weekly ending on an occurrence")
        << QDate(2024, 3, 3) << QDate(2024, 3, 17) << Weekly << false << 3;
    QTest::newRow("monthly from 10 April")
        << QDate(2024, 4, 10) << QDate() << Monthly << false << 0;
    QTest::newRow("weekly from February counts March only")
        << QDate(2024, 2, 18) << QDate() << Weekly << false << 5;
    QTest::newRow("ended before March")
        << QDate(2024, 1, 1) << QDate(2024, 2, 20) << Weekly << false << 0;
    QTest::newRow("daily") << QDate(2024, 3, 1) << QDate() << Daily << false << 31;
    QTest::newRow("held ones count") << QDate(2024, 3, 5) << QDate() << Monthly << true << 1;
    QTest::newRow("random has no dates") << QDate(2024, 3, 5) << QDate() << Random << false << 0;
}

// Two schedules with the same dates: one with an outflow of 12.5 and one with an inflow of 100.
// For example, 5 weekly occurrences give 62.5 expected out and 500 in.
void TestPeriodTotals::expectedTotals()
{
    QFETCH(QDate, next);
    QFETCH(QDate, end);
    QFETCH(int, stype);
    QFETCH(bool, hold);
    QFETCH(int, times);
    f->addSchedule(DateToDouble(next), end.isValid() ? DateToDouble(end) : 0, stype, 0, 12.5, 0,
                   hold);
    f->addSchedule(DateToDouble(next), end.isValid() ? DateToDouble(end) : 0, stype, 100, 0, 0,
                   hold);
    f->dm->UpdateDays(0, day(2024, 3, 15));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshExpectedTotals();
    QCOMPARE(t.ExpectedOut, moneyOf(12.5 * times));
    QCOMPARE(t.ExpectedIn, moneyOf(100.0 * times));
    // Starting at -1 shows that GetExpectedTotals overwrites both values.
    TMoneySum in = money("-1"), out = money("-1");
    QVERIFY(t.GetExpectedTotals(in, out, day(2024, 3, 31) + 0.9));
    QCOMPARE(out, moneyOf(12.5 * times));
}

// "50" matches Bonus (50.25) and Wages (500) but not Gifts (150), so a 50 inside an amount is not
// enough. "WAG" matches Wages whatever the case, and "7" matches Food's 75. An empty filter shows
// all four categories.
void TestPeriodTotals::categoryFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("50") << "50" << QStringList{"Bonus", "Wages"};
    QTest::newRow("name") << "WAG" << QStringList{"Wages"};
    QTest::newRow("outflow") << "7" << QStringList{"Food"};
    QTest::newRow("none") << "zz" << QStringList{};
    QTest::newRow("off") << "" << QStringList{"Bonus", "Food", "Gifts", "Wages"};
}

void TestPeriodTotals::categoryFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    const int bonus = f->addCategory(QStringLiteral("Bonus"), ctIncomeCategory);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int gifts = f->addCategory(QStringLiteral("Gifts"), ctIncomeCategory);
    const int wages = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    f->addTransaction(day(2024, 3, 1), ttIncome, 50.25, bonus);
    f->addTransaction(day(2024, 3, 1), ttExpense, 75, food);
    f->addTransaction(day(2024, 3, 1), ttIncome, 150, gifts);
    f->addTransaction(day(2024, 3, 1), ttIncome, 500, wages);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(-1);
    // The filter is set through the transaction store's view filter for categories, and it must
    // apply to the category model.
    f->dm->Transactions().SetViewFilter(TViewEntity::veCategories, filter);
    const auto names = [&] {
        QStringList n;
        for (int i = 0; i < t.quCategories().RecordCount(); ++i)
            n << t.quCategories().FieldValueAt(i, QStringLiteral("name")).toString();
        return n;
    };
    QCOMPARE(names(), shown);
    // A refresh keeps the filter on.
    t.RefreshCategories(-1);
    QCOMPARE(names(), shown);
}

// A refresh must stay on the current category and keep its detail in step. An unknown catid in
// LocateCategory is ignored, and moving to another row reloads the detail for that row.
void TestPeriodTotals::refreshKeepsTheCategoryRowAndItsDetail()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 1), ttExpense, 1, food, QStringLiteral("f1"));
    const int r1 = f->addTransaction(day(2024, 3, 2), ttExpense, 2, rent, QStringLiteral("r1"));
    f->addTransaction(day(2024, 3, 3), ttExpense, 3, rent, QStringLiteral("r2"));
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(rent);
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("catid")).toInt(), rent);
    QCOMPARE(t.quTransCat().RecordCount(), 2);
    t.RefreshTransCat(r1);
    QCOMPARE(t.quTransCat().FieldValue(QStringLiteral("tid")).toInt(), r1);

    f->addTransaction(day(2024, 3, 4), ttExpense, 4, rent, QStringLiteral("r3"));
    t.RefreshCategories(-1);
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("catid")).toInt(), rent);
    QCOMPARE(t.quTransCat().RecordCount(), 3);
    // -5 matches no category, so the current row stays on Rent.
    t.LocateCategory(-5); // ignored
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("catid")).toInt(), rent);
    t.LocateCategory(food);
    // The detail follows the row.
    QCOMPARE(t.quTransCat().RecordCount(), 1);
    t.quCategories().Last();
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("catid")).toInt(), rent);
    QCOMPARE(t.quTransCat().RecordCount(), 3);
    t.LocateCategory(food);
    t.RefreshTransCat(0);

    // The detail reads the month, not the category's whole history.
    const auto plan =
        f->dm->CreateQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + t.quTransCat().Query().SQL());
    for (const auto &p : t.quTransCat().Query().Params())
        plan->SetParam(p.Name, p.Value, p.DataType);
    plan->Open();
    QVERIFY2(plan->FieldByName(QStringLiteral("detail"))
                 .AsString()
                 .contains(QLatin1String("INDEX tdate")),
             qPrintable(plan->FieldByName(QStringLiteral("detail")).AsString()));
    QCOMPARE(t.quTransCat().FieldValue(QStringLiteral("notes")).toString(), QStringLiteral("f1"));
}

// Runs the same checks against the kept totals and against a direct read of the rows.
void TestPeriodTotals::monthByMonthQueries_data()
{
    QTest::addColumn<bool>("oddRow");
    QTest::newRow("from the kept totals") << false;
    // A row the totals cannot key: the months are read from the transactions.
    QTest::newRow("from the rows") << true;
}

// Month values count months from year 0: 2023 × 12 + 11 is December 2023, 24288 is January 2024
// and 24289 is February 2024.
void TestPeriodTotals::monthByMonthQueries()
{
    QFETCH(bool, oddRow);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addTransaction(day(2024, 1, 31), ttExpense, 10, food);
    f->addTransaction(day(2024, 1, 2), ttRefund, 4, food);
    f->addTransaction(day(2023, 12, 5), ttExpense, 1, food);
    f->addTransaction(day(2024, 2, 5), ttIncome, 7, 0);
    f->addTransaction(day(2025, 1, 1), ttIncome, 100, food);
    if (oddRow)
        f->insertRaw(QStringLiteral("1999-03-00"), ttExpense, 0, 5, food);
    // The 1999-03-00 row cannot be keyed by month, so Ensure must fail, and the sums must then
    // come from the rows.
    QCOMPARE(f->dm->MonthTotals().Ensure(), !oddRow);
    TPeriodTotals &t = f->dm->Totals();

    // The end date is exclusive, so the income on 1 January 2025 is left out. January 2024 nets 4
    // in against 10 out, which is -6, or -60000 units.
    const auto food23 = t.MonthlySums(QDate(2023, 1, 1), QDate(2025, 1, 1), food);
    QCOMPARE(food23.size(), size_t(2));
    QCOMPARE(food23[0].Month, 2023 * 12 + 11);
    QCOMPARE(food23[0].Outflow, TMoneySum::FromUnits(10'000));
    QCOMPARE(food23[1].Month, 24288);
    QCOMPARE(food23[1].Inflow - food23[1].Outflow, TMoneySum::FromUnits(-60'000));

    // Any day of the bounding months selects whole months.
    const auto all = t.MonthlySums(QDate(2024, 1, 20), QDate(2024, 12, 31));
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[0].Inflow, TMoneySum::FromUnits(40'000));
    QCOMPARE(all[0].Outflow, TMoneySum::FromUnits(100'000));
    QCOMPARE(all[1].Month, 24289);
    QCOMPARE(all[1].Inflow, TMoneySum::FromUnits(70'000));
    QVERIFY(t.MonthlySums(QDate(2026, 1, 1), QDate(2027, 1, 1)).empty());
}

// With no rows the earliest date is below 1 and the running total is zero. Later, the total before
// 1 March is 100 - 30.55 = 69.45, and the time of day passed does not pull in the 1 March row.
void TestPeriodTotals::initialRunningTotalAndEarliestDate()
{
    TPeriodTotals &t = f->dm->Totals();
    QVERIFY(t.GetEarliestDate() < 1);
    QCOMPARE(t.GetInitialRunningTotal(day(2024, 3, 1)), moneyOf(0.0));
    f->addTransaction(day(2024, 2, 10), ttIncome, 100, 0);
    f->addTransaction(day(2024, 2, 29), ttExpense, 30.55, 0);
    f->addTransaction(day(2024, 3, 1), ttExpense, 1000, 0);
    QCOMPARE(t.GetInitialRunningTotal(day(2024, 3, 1) + 0.9), moneyOf(69.45));
    // A row on the given day is not counted, so the total up to 10 February is 0.
    QCOMPARE(t.GetInitialRunningTotal(day(2024, 2, 10)), moneyOf(0.0));
    QCOMPARE(t.GetEarliestDate(), day(2024, 2, 10));
}

// Each expense category's figure is refunds minus spending: Food 5 - 30 = -25, Fuel -40 and Rent
// -500. By group, Home is -25 - 500 = -525. The income category does not appear.
void TestPeriodTotals::expenseBreakdown()
{
    const int food =
        f->addCategory(QStringLiteral("Food"), ctExpenseCategory, QStringLiteral("Home"));
    const int fuel =
        f->addCategory(QStringLiteral("Fuel"), ctExpenseCategory, QStringLiteral("Car"));
    const int rent =
        f->addCategory(QStringLiteral("Rent"), ctExpenseCategory, QStringLiteral("Home"));
    const int wages = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    f->addTransaction(day(2024, 3, 1), ttExpense, 30, food);
    f->addTransaction(day(2024, 3, 2), ttRefund, 5, food);
    f->addTransaction(day(2024, 3, 3), ttExpense, 40, fuel);
    f->addTransaction(day(2024, 3, 4), ttExpense, 500, rent);
    f->addTransaction(day(2024, 3, 5), ttIncome, 900, wages);
    TPeriodTotals &t = f->dm->Totals();
    const auto byCategory = t.ExpensesPieChart(false, day(2024, 3, 1), day(2024, 4, 1));
    QMap<qint64, double> perCategory;
    for (byCategory->First(); !byCategory->Eof(); byCategory->Next())
        perCategory.insert(byCategory->FieldByName(QStringLiteral("catid")).AsInteger(),
                           byCategory->FieldByName(QStringLiteral("expense")).AsCurrency());
    QCOMPARE(perCategory, (QMap<qint64, double>{{food, -25}, {fuel, -40}, {rent, -500}}));
    const auto byGroup = t.ExpensesPieChart(true, day(2024, 3, 1), day(2024, 4, 1));
    QMap<QString, double> perGroup;
    for (byGroup->First(); !byGroup->Eof(); byGroup->Next())
        perGroup.insert(byGroup->FieldByName(QStringLiteral("groupname")).AsString(),
                        byGroup->FieldByName(QStringLiteral("expense")).AsCurrency());
    QCOMPARE(perGroup, (QMap<QString, double>{{"Car", -40}, {"Home", -525}}));
    TMoneySum income, expense;
    t.GetIncomeAndExpense(day(2024, 3, 1), day(2024, 4, 1), income, expense);
    QCOMPARE(income, TMoneySum::FromUnits(money(900)));
    // Total expense is -25 - 40 - 500 = -565 against 900 of income.
    QCOMPARE(expense, TMoneySum::FromUnits(money(-565)));
}

// TotalIn starts at 99 to show that the refresh sets it to zero. Both categories still get a
// summary row, and the detail stays empty.
void TestPeriodTotals::emptyBudgetFile()
{
    f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.TotalIn = money("99");
    t.RefreshCategories(-1);
    t.RefreshActualTotals();
    t.RefreshExpectedTotals();
    QCOMPARE(t.TotalIn, moneyOf(0.0));
    QCOMPARE(t.RunningTotal, moneyOf(0.0));
    QCOMPARE(t.DailyTotals.Count(), 0);
    QCOMPARE(t.ExpectedOut, moneyOf(0.0));
    QCOMPARE(t.quCategories().RecordCount(), 2);
    QCOMPARE(t.quTransCat().RecordCount(), 0);
}

// With the connection closed, each refresh keeps the values it had. The running total reads as
// zero, and the pie chart query is null.
void TestPeriodTotals::closedConnectionKeepsOldValues()
{
    f->addTransaction(day(2024, 3, 1), ttIncome, 10, 0);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshActualTotals();
    t.ExpectedIn = money("3");
    f->dm->DBConnectionClose();
    t.RefreshActualTotals();
    t.RefreshExpectedTotals();
    t.RefreshCategories(-1);
    QCOMPARE(t.TotalIn, moneyOf(10.0));
    QCOMPARE(t.ExpectedIn, moneyOf(3.0));
    QCOMPARE(t.GetInitialRunningTotal(day(2025, 1, 1)), moneyOf(0.0));
    QCOMPARE(t.ExpensesPieChart(false, day(2024, 3, 1), day(2024, 4, 1)), nullptr);
}

// The colour summary reads the transactions directly, so comparing its rows with the category
// model checks the cache field by field. The running total is compared with a direct sum of every
// row dated before E.
void TestPeriodTotals::compareWithDirect()
{
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshCategories(-1);
    t.RefreshActualTotals();
    TQuery &direct = t.quCategoriesColor(); // same rows, read from the transactions
    direct.Open();
    const auto expected = rowsOf(direct);
    const auto got = rowsOf(t.quCategories().Query());
    QCOMPARE(got.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const SummaryRow &e = it.value();
        const SummaryRow &g = got[it.key()];
        const QByteArray where = "catid " + QByteArray::number(it.key());
        QVERIFY2(g.tcount == e.tcount && g.inflow == e.inflow && g.outflow == e.outflow &&
                     g.inflowYTD == e.inflowYTD && g.outflowYTD == e.outflowYTD &&
                     g.YTDNet == e.YTDNet && g.name == e.name,
                 where.constData());
    }
    const TPeriodBounds b = PeriodBoundsOf(f->dm->FromDate, f->dm->ToDate);
    const qint64 running = f->dm->GetOneMoney(
        QStringLiteral("SELECT sum(inflow-outflow) FROM transactions WHERE tdate < :e"), QString(),
        {TParam::Date(QStringLiteral("e"), b.E)});
    QCOMPARE(t.RunningTotal, TMoneySum::FromUnits(running));
}

// After each kind of write the cached totals must still match a direct read. The writes include an
// add, moving a row to another month and category, clearing its category, replacing a category,
// raw SQL, a rolled-back transaction, a range delete and an insert from a second connection.
void TestPeriodTotals::monthCacheFollowsEveryWrite()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    const int wages = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    f->addTransaction(day(2024, 1, 3), ttExpense, 10, food);
    const int moving = f->addTransaction(day(2024, 3, 3), ttExpense, 20, food);
    f->addTransaction(day(2024, 3, 4), ttIncome, 300, wages);
    f->addTransaction(day(2023, 11, 4), ttIncome, 7, wages);
    f->dm->UpdateMonth(day(2024, 3, 1));
    compareWithDirect(); // builds the cache

    TTransactionStore &s = f->dm->Transactions();
    f->addTransaction(day(2024, 3, 9), ttRefund, 2.5, food);
    compareWithDirect();
    TTransaction t;
    QVERIFY(s.GetTransactionData(moving, t));
    t.FDate = day(2024, 2, 10);
    t.FCategory = rent;
    s.UpdateTransactionInDB(t);
    compareWithDirect();
    s.UpdateTransactionCategoryInDB(moving, 0);
    compareWithDirect();
    QVERIFY(f->dm->Categories().ReplaceCategory(food, rent));
    compareWithDirect();
    f->dm->Connection().Execute(QStringLiteral("UPDATE transactions SET catid=NULL WHERE tid=:t"),
                                {TParam::Integer(QStringLiteral("t"), moving)});
    f->insertRaw(QStringLiteral("2024-03-20"), ttExpense, 0, 4, 99); // no such category
    compareWithDirect();
    {
        // A write that is rolled back leaves the cache as the file.
        TSqlTransaction rolledBack(f->dm->Connection());
        f->addTransaction(day(2024, 3, 21), ttExpense, 1000, rent);
        s.DeleteTransaction(moving);
    }
    compareWithDirect();
    s.DeleleTransactionsInDateRange(day(2024, 3, 1), day(2024, 3, 9));
    compareWithDirect();

    // Another connection writes to the file.
    {
        // A second Tdm on the same file writes behind the first one's back.
        Tdm other;
        other.SetConnectionParameters(f->dm->Connection().fileName(), QString());
        other.DBConnectionOpen();
        other.Connection().Execute(QStringLiteral(
            "INSERT INTO transactions (tdate, inflow, outflow, catid, typeid) VALUES "
            "('2024-03-15', 0, 123400, 2, 1)"));
    }
    compareWithDirect();
    QCOMPARE(f->dm->Totals().quCategories().RecordCount(), 5);

    // Reopened: the temporary cache is gone and made again.
    f->dm->DBConnectionClose();
    f->dm->DBConnectionOpen();
    f->addTransaction(day(2024, 3, 30), ttExpense, 1, rent);
    compareWithDirect();
}

// "2024-03-00" sorts before "2024-03-01" as text, so it counts for the year but not for the month.
// Food then shows 10 for March and 15 for the year, with a running total of -15. The cache cannot
// key that date, so the totals are read directly until the row is gone.
void TestPeriodTotals::oddDatesAreReadDirectly()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 5), ttExpense, 10, food);
    f->dm->UpdateMonth(day(2024, 3, 1));
    compareWithDirect();
    TPeriodTotals &t = f->dm->Totals();
    const auto cached = [&] {
        return t.quCategories().Query().SQL().contains(QLatin1String("monthtotals"));
    };
    QVERIFY(cached());
    // Sorts before 1 March: the year's, not the month's.
    f->insertRaw(QStringLiteral("2024-03-00"), ttExpense, 0, 5, food);
    compareWithDirect();
    QVERIFY(!cached());
    QVERIFY(t.quCategories().Locate(QStringLiteral("catid"), qint64(food)));
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("outflow")).toDouble(), 10.0);
    QCOMPARE(t.quCategories().FieldValue(QStringLiteral("outflowYTD")).toDouble(), 15.0);
    QCOMPARE(t.RunningTotal, moneyOf(-15.0));
    // Gone again: the cache serves.
    f->dm->Connection().Execute(
        QStringLiteral("DELETE FROM transactions WHERE tdate='2024-03-00'"));
    compareWithDirect();
    QVERIFY(cached());
    QCOMPARE(t.RunningTotal, moneyOf(-10.0));
}

// Another program stored an inflow as a real number, an outflow as text and a date with a time of
// day. The working table must read them as 125000 and 70000 units on 5 and 6 March, and the totals
// must agree, with 12.5 in.
void TestPeriodTotals::workingTableReadsStoredForms()
{
    // Amounts written as real numbers and dates with a time of day by other programs.
    f->dm->Connection().Execute(QStringLiteral(
        "INSERT INTO transactions (tdate, inflow, outflow, catid, typeid) VALUES "
        "('2024-03-05 14:30:00', 125000.0, 0, 0, 2), ('2024-03-06', 0, '70000', 0, 1)"));
    f->dm->UpdateMonth(day(2024, 3, 1));
    f->dm->Transactions().RefreshTransactions(0);
    const TTransactionsModel &m = f->dm->Transactions().tmTransactions();
    QCOMPARE(m.RecordCount(), 2);
    QCOMPARE(m.Row(0).tdate, day(2024, 3, 5));
    QCOMPARE(m.Row(0).inflow, qint64(125000));
    QCOMPARE(m.Row(1).outflow, qint64(70000));
    compareWithDirect();
    QCOMPARE(f->dm->Totals().TotalIn, moneyOf(12.5));
}

QTEST_GUILESS_MAIN(TestPeriodTotals)
#include "tst_period_totals.moc"
