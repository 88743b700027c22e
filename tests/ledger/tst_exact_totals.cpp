// Totals beyond 64 bits: a month of a million amounts at the cap sums past 2^63
// ten-thousandths. The real penricot-cli prints every total of such a file exactly, the period
// totals and the totals panel carry them without a double, and sums round to cents one way.

#include "budget_fixture.h"
#include "ledger/period_totals.h"
#include "reports/report_format.h"
#include "shell/money_text.h"
#include "store/month_totals_cache.h"
#include "store/sql_engine.h"
#include "ui/totals_panels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <limits>

namespace {

// 999 999 999.9999, the largest amount; a million of them is 9 999 999 999 999 000 000
// ten-thousandths, past 2^63 (9 223 372 036 854 775 808).
constexpr qint64 Cap = TMoney::MaxUnits;
// One million rows at the cap, 1e6 × 9999999999999 = 9999999999999000000 ten-thousandths, is well
// past 2^63.
constexpr int Rows = 1'000'000;
// 9999999999999000000 ten-thousandths is 999999999999900.0000, which the CLI prints with two
// decimals because the fraction is zero.
const QString Million = QStringLiteral("999999999999900.00"); // Rows * Cap as the CLI prints it

// Finds a category row in the CLI's totals by name; an unknown name gives an empty object, so a
// lookup of a missing field compares as an empty string.
QJsonObject categoryRow(const QJsonObject &totals, const QString &name)
{
    for (const QJsonValue &v : totals.value(QStringLiteral("categories")).toArray())
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    return {};
}

} // namespace

class TestExactTotals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void monthsBeyond64BitsArePrintedExactly_data();
    void monthsBeyond64BitsArePrintedExactly();
    void keptMonthTotalsHoldTheExactSums();
    void panelShowsTheExactSums();
    void sumsRoundToCentsOneWay_data();
    void sumsRoundToCentsOneWay();
    void sumArithmeticAndStorage();

private:
    QJsonObject totals(const QString &month);

    std::unique_ptr<BudgetFixture> f;
    QString m_file;
    // Each month's totals are fetched from the CLI once and reused for every data row of that
    // month, which saves a run over a million rows per row.
    QHash<QString, QJsonObject> m_printed; // by month: each month is asked once
};

void TestExactTotals::initTestCase()
{
    f = std::make_unique<BudgetFixture>();
    // The CLI reads this same file later, so the rows are written here and the connection closed
    // before any test.
    m_file = f->home.file(QStringLiteral("budget.pnrc"));
    const int salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    // One row each through the store, then a million copies the way another program would
    // write them: February's salary and March's food each sum past 2^63.
    const int income = f->addTransaction(day(2024, 2, 1), ttIncome, 999999999.9999, salary);
    const int expense = f->addTransaction(day(2024, 3, 1), ttExpense, 999999999.9999, food);
    TSqlConnection &c = f->dm->Connection();
    // Multiplies one stored row of each month into a million copies with a single INSERT in its
    // own transaction.
    for (const auto &[tid, month] : {std::pair{income, 2}, std::pair{expense, 3}}) {
        TSqlTransaction transaction(c);
        // The recursive counter runs from 2 to Rows, so it makes Rows - 1 copies; with the
        // original that is Rows rows. Days are spread over 1 to 28 by 1 + i % 28.
        c.Execute(QStringLiteral("WITH RECURSIVE penricot_n(i) AS (SELECT 2 UNION ALL SELECT i+1 "
                                 "FROM penricot_n WHERE i < :rows) INSERT INTO transactions "
                                 "(tdate, inflow, outflow, catid, typeid, atid, stamp) SELECT "
                                 "printf('2024-%02d-%02d', :month, 1 + i % 28), t.inflow, "
                                 "t.outflow, t.catid, t.typeid, t.atid, t.stamp FROM penricot_n, "
                                 "transactions t WHERE t.tid = :tid"),
                  {TParam::Integer(QStringLiteral("rows"), Rows),
                   TParam::Integer(QStringLiteral("month"), month),
                   TParam::Integer(QStringLiteral("tid"), tid)});
        transaction.Commit();
    }
    // March: a refund of half a cent and a salary of 0.0049, to round.
    f->addTransaction(day(2024, 3, 20), ttIncome, 0.0049, salary);
    f->addTransaction(day(2024, 3, 21), ttIncome, 0.005, food);
    // Builds the month totals cache before closing, so the cache test and the CLI find it already
    // filled in.
    QVERIFY(f->dm->MonthTotals().Ensure());
    f->dm->DBConnectionClose();
}

void TestExactTotals::cleanupTestCase()
{
    f.reset();
}

QJsonObject TestExactTotals::totals(const QString &month)
{
    if (m_printed.contains(month))
        return m_printed.value(month);
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI),
                   {QStringLiteral("totals"), m_file, QStringLiteral("--month"), month});
    if (run.exitCode != 0)
        qWarning("%s", run.err.constData());
    // A run that failed is warned about and stored as an empty object, which the QVERIFY after it
    // catches.
    return m_printed[month] = QJsonDocument::fromJson(run.out).object();
}

void TestExactTotals::monthsBeyond64BitsArePrintedExactly_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("field"); // "actual/NAME" or "CATEGORY/COLUMN"
    QTest::addColumn<QString>("expected");
    const QString feb = QStringLiteral("2024-02");
    const QString mar = QStringLiteral("2024-03");
    QTest::newRow("month in") << feb << "actual/TotalIn" << Million;
    QTest::newRow("month out") << feb << "actual/TotalOut"
                               << "0.00";
    // February has only income, so its net and running total equal the income.
    QTest::newRow("month net") << feb << "actual/NetIncome" << Million;
    QTest::newRow("running") << feb << "actual/RunningTotal" << Million;
    QTest::newRow("category month") << feb << "Salary/inflow" << Million;
    QTest::newRow("category net") << feb << "Salary/YTDNet" << Million;
    // March has 0.0049 + 0.005 = 0.0099 in and a million at the cap out: 0.0099 - 999999999999900
    // = -999999999999899.9901.
    QTest::newRow("negative net") << mar << "actual/NetIncome"
                                  << "-999999999999899.9901";
    QTest::newRow("expense month") << mar << "Food/outflow" << Million;
    // The 0.005 entered under Food lowers its net: 999999999999900 - 0.005 = 999999999999899.995.
    QTest::newRow("expense net") << mar << "Food/YTDNet"
                                 << "999999999999899.995";
    QTest::newRow("year to date across months") << mar << "Salary/inflowYTD"
                                                << "999999999999900.0049";
    // Two months of a million each, the one in and the other out: back to what is left.
    QTest::newRow("running across months") << mar << "actual/RunningTotal"
                                           << "0.0099";
    QTest::newRow("quiet month after") << QStringLiteral("2024-04") << "actual/RunningTotal"
                                       << "0.0099";
    QTest::newRow("year to date in a quiet month")
        << QStringLiteral("2024-04") << "Food/outflowYTD" << Million;
}

void TestExactTotals::monthsBeyond64BitsArePrintedExactly()
{
    QFETCH(QString, month);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const QJsonObject result = totals(month);
    QVERIFY(!result.isEmpty());
    // The field is split at '/', e.g. "Food/YTDNet" gives the Food row and the YTDNet column.
    const QString where = field.section(QLatin1Char('/'), 0, 0);
    const QString name = field.section(QLatin1Char('/'), 1, 1);
    const QJsonObject row = where == QLatin1String("actual")
                                ? result.value(QStringLiteral("actual")).toObject()
                                : categoryRow(result, where);
    QCOMPARE(row.value(name).toString(), expected);
}

// The kept month totals hold the sum past 64 bits exactly and agree with a scan of the rows.
void TestExactTotals::keptMonthTotalsHoldTheExactSums()
{
    f->dm->DBConnectionOpen(TSqlConnection::OpenMode::OpenExisting);
    TMonthTotalsCache &cache = f->dm->MonthTotals();
    QVERIFY(cache.Ensure());
    // Builds the exact value from the wide unit type, since Rows × Cap does not fit in qint64.
    const TMoneySum million = TMoneySum::FromWideUnits(TMoneySum::TUnits(Rows) * Cap);
    bool found = false;
    for (const TMonthTotalsCache::TGroup &g : cache.Groups())
        if (g.ym == QLatin1String("2024-02")) {
            found = true;
            QCOMPARE(g.tcount, qint64(Rows));
            QCOMPARE(g.inflow, million);
            QVERIFY(!g.inflow.FitsInt64());
        }
    QVERIFY(found);
    // Verify(true) returning an empty result means the cache agrees with a recount of the rows.
    QVERIFY(cache.Verify(true).isEmpty());
    f->dm->DBConnectionClose();
}

// The window's totals panel shows them with the locale's groups, exact to the cent.
void TestExactTotals::panelShowsTheExactSums()
{
    // Sets a US English locale so grouping uses commas, and puts the C locale back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    f->dm->DBConnectionOpen(TSqlConnection::OpenMode::OpenExisting);
    f->dm->Categories().LoadCategories();
    f->dm->UpdateMonth(day(2024, 3, 1));
    TPeriodTotals &t = f->dm->Totals();
    t.RefreshActualTotals();
    TTotalsPanels panel(TTotalsPanels::Place::SideBar);
    panel.ShowActual(t.TotalIn, t.TotalOut, t.NetIncome, t.RunningTotal);
    // The panel rounds to cents: 0.0099 shows as 0.01, and -999999999999899.9901 shows as
    // -999,999,999,999,899.99.
    QCOMPARE(panel.laIncome->text(), QStringLiteral("0.01"));
    QCOMPARE(panel.laExpenses->text(), QStringLiteral("999,999,999,999,900.00"));
    QCOMPARE(panel.laNetIncome->text(), QStringLiteral("-999,999,999,999,899.99"));
    QCOMPARE(panel.laRunningTotal->text(), QStringLiteral("0.01"));
    f->dm->DBConnectionClose();
    QLocale::setDefault(QLocale::c());
}

void TestExactTotals::sumsRoundToCentsOneWay_data()
{
    // Sums are in ten-thousandths, so 50 units is half a cent.
    QTest::addColumn<TMoneySum>("sum");
    QTest::addColumn<QString>("shown");
    const auto units = [](qint64 u) { return TMoneySum::FromUnits(u); };
    // Halves round away from zero: 50 becomes 0.01 and -50 becomes -0.01.
    QTest::newRow("half a cent up") << units(50) << "0.01";
    QTest::newRow("half a cent down") << units(-50) << "-0.01";
    QTest::newRow("under half a cent") << units(49) << "0.00";
    // -49 units rounds to zero and is shown without a minus sign.
    QTest::newRow("under half a cent, negative: never -0.00") << units(-49) << "0.00";
    QTest::newRow("zero") << TMoneySum() << "0.00";
    QTest::newRow("past 64 bits, half up")
        << TMoneySum::FromWideUnits(TMoneySum::TUnits(Rows) * Cap + 50) << "999,999,999,999,900.01";
    // -(9999999999999000000 + 150) units is -999999999999900.015, which rounds away from zero to
    // -...900.02.
    QTest::newRow("past 64 bits, negative half down")
        << TMoneySum::FromWideUnits(-(TMoneySum::TUnits(Rows) * Cap + 150))
        << "-999,999,999,999,900.02";
    // 2^100 ten-thousandths.
    QTest::newRow("far past 64 bits") << TMoneySum::FromWideUnits(TMoneySum::TUnits(1) << 100)
                                      << "126,765,060,022,822,940,149,670,320.54";
}

void TestExactTotals::sumsRoundToCentsOneWay()
{
    QFETCH(TMoneySum, sum);
    QFETCH(QString, shown);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    QCOMPARE(FormatUnits(sum), shown);
    // The reports and the CSV export round the same way.
    QCOMPARE(ReportFormat::Amount(sum, english), shown);
    // With the second argument true, a sum that rounds to 0.00 is shown as empty text.
    QCOMPARE(FormatUnits(sum, true), shown == QLatin1String("0.00") ? QString() : shown);
    QLocale::setDefault(QLocale::c());
}

void TestExactTotals::sumArithmeticAndStorage()
{
    const TMoneySum big = TMoneySum::FromWideUnits(TMoneySum::TUnits(Rows) * Cap);
    // MoneyText prints full precision with at least two decimals, the same form the CLI prints.
    QCOMPARE(MoneyText(big), Million);
    QCOMPARE(MoneyText(-big), QStringLiteral("-") + Million);
    QCOMPARE(big - big, TMoneySum());
    // big's magnitude goes beyond qint64 in both directions, so the comparisons have to use the
    // wide value.
    QVERIFY(-big < TMoneySum::FromUnits(std::numeric_limits<qint64>::min()));
    QVERIFY(big > TMoneySum::FromUnits(std::numeric_limits<qint64>::max()));
    // Stored as an integer while it fits, as 16 bytes beyond.
    QCOMPARE(MoneySumStorage(TMoneySum::FromUnits(-5)).typeId(), int(QMetaType::LongLong));
    for (const TMoneySum s : {big, -big, TMoneySum::FromUnits(-5)})
        QCOMPARE(MoneySumOfStorage(MoneySumStorage(s)), s);
    // Adding to the largest wide value must throw TMoneyOverflow rather than wrap around.
    QVERIFY_THROWS_EXCEPTION(
        TMoneyOverflow,
        TMoneySum::FromWideUnits(std::numeric_limits<TMoneySum::TUnits>::max()) + big);
}

QTEST_MAIN(TestExactTotals)
#include "tst_exact_totals.moc"
