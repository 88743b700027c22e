// Budgets on a real budget file: the amount that holds from a month on, budget against actual
// for a month, a year to date and twelve months, and the command line's view of the same.

#include "app/budget_commands.h"
#include "app/category_commands.h"
#include "budget_fixture.h"
#include "ledger/budget_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Runs the built command-line program, whose path comes from the PENRICOT_CLI macro, and returns
// its exit code and output.
ProcessRun cli(const QStringList &args)
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args);
}

// An absent sum prints as "-", so rows with no budget can be compared as text.
QString shown(const std::optional<TMoneySum> &sum)
{
    return sum ? MoneyText(*sum) : QStringLiteral("-");
}

} // namespace

// Each test function starts from the same budget file, built afresh in init and dropped in
// cleanup.
class TestBudget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void budgetAgainstActual_data();
    void budgetAgainstActual();
    void categoriesViewShowsTheSame();
    void oneMonthAloneKeepsTheMonthsAfter();
    void copyLastMonth();
    void refusals();
    void deletingACategoryTakesItsBudget();
    void commandLine();

private:
    std::unique_ptr<BudgetFixture> f;
    // Category ids that init fills in, so each test can name a category without looking it up.
    int groceries = 0, fuel = 0, salary = 0, old = 0;
};

void TestBudget::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    f = std::make_unique<BudgetFixture>();
    groceries = f->addCategory(QStringLiteral("Groceries"), ctExpenseCategory);
    fuel = f->addCategory(QStringLiteral("Fuel"), ctExpenseCategory);
    salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    old = f->addCategory(QStringLiteral("Old"), ctExpenseCategory);
    // A budget holds from its month on: Groceries is 600 for January and February and 650 from
    // March, with no end month. Salary is 3000 from January.
    Commands::SetBudget(*f->dm, groceries, 202401, money("600"));
    Commands::SetBudget(*f->dm, groceries, 202403, money("650"));
    Commands::SetBudget(*f->dm, salary, 202401, money("3000"));
    Commands::SetBudget(*f->dm, old, 202401, money("100"));
    f->addTransaction(day(2024, 1, 10), ttExpense, 580, groceries);
    // March groceries come to 700 spent less the 30 refund, the 670 actual the rows expect.
    f->addTransaction(day(2024, 3, 2), ttExpense, 700, groceries);
    f->addTransaction(day(2024, 3, 9), ttIncome, 30, groceries); // a refund
    f->addTransaction(day(2024, 3, 5), ttExpense, 45.5, fuel);
    f->addTransaction(day(2024, 3, 1), ttIncome, 3100, salary);
    f->addTransaction(day(2024, 3, 7), ttExpense, 20, old);
    // Deleted, its transactions left without a category.
    Commands::DeleteCategory(*f->dm, old, 0);
}

void TestBudget::cleanup()
{
    f.reset();
}

void TestBudget::budgetAgainstActual_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("budget");
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("left");
    // The state compares budget with actual: 580 of 600 counts as Near, and nothing spent against
    // a budget counts as Under.
    QTest::addColumn<int>("state");
    using S = BudgetMath::TState;
    // clang-format off
    QTest::newRow("near the budget") << "Groceries" << 202401 << 202401 << "600.00" << "580.00" << "20.00" << int(S::Near);
    QTest::newRow("before the change") << "Groceries" << 202402 << 202402 << "600.00" << "0.00" << "600.00" << int(S::Under);
    QTest::newRow("changed mid-year, refund") << "Groceries" << 202403 << 202403 << "650.00" << "670.00" << "-20.00" << int(S::Over);
    QTest::newRow("after the change") << "Groceries" << 202411 << 202411 << "650.00" << "0.00" << "650.00" << int(S::Under);
    // January to March: budget 600 + 600 + 650 = 1850, actual 580 + 0 + 670 = 1250, and 600 left.
    QTest::newRow("year to date across it") << "Groceries" << 202401 << 202403 << "1850.00" << "1250.00" << "600.00" << int(S::Under);
    // Starting in April 2023 changes nothing, since no budget and no transaction lies before
    // January 2024.
    QTest::newRow("twelve months") << "Groceries" << 202304 << 202403 << "1850.00" << "1250.00" << "600.00" << int(S::Under);
    // With nothing spent and nothing planned, an empty actual marks a category that Compare must
    // leave out.
    QTest::newRow("before any budget") << "Groceries" << 202312 << 202312 << "-" << "" << "-" << int(S::None);
    // Spending with no budget still gets a row, with budget and left absent and state None.
    QTest::newRow("no budget") << "Fuel" << 202403 << 202403 << "-" << "45.50" << "-" << int(S::None);
    // For income, going past the plan is Reached, and left turns negative: 3000 - 3100 = -100.
    QTest::newRow("income") << "Salary" << 202403 << 202403 << "3000.00" << "3100.00" << "-100.00" << int(S::Reached);
    // 9000 planned over three months against 3100 received leaves 5900 still to come.
    QTest::newRow("income to come") << "Salary" << 202401 << 202403 << "9000.00" << "3100.00" << "5900.00" << int(S::Under);
    // The deleted category's transactions appear under an empty name, with no budget.
    QTest::newRow("deleted category") << "" << 202403 << 202403 << "-" << "20.00" << "-" << int(S::None);
    // clang-format on
}

void TestBudget::budgetAgainstActual()
{
    QFETCH(QString, category);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, budget);
    QFETCH(QString, actual);
    QFETCH(QString, left);
    QFETCH(int, state);
    // Compare covers the months first to last inclusive; the row is found by its category name.
    const auto rows = f->dm->Budgets().Compare(first, last);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const TBudgetStore::TRow &r) { return r.Name == category; });
    if (actual.isEmpty()) { // nothing happened and nothing was planned: no row
        QVERIFY(row == rows.end());
        return;
    }
    QVERIFY(row != rows.end());
    // Budget and Left are optional, while Actual always has a value.
    QCOMPARE(shown(row->Line.Budget), budget);
    QCOMPARE(MoneyText(row->Line.Actual), actual);
    QCOMPARE(shown(row->Line.Left), left);
    QCOMPARE(int(row->Line.State), state);
}

// The Categories page's totals read the budget in SQL; they agree with the store.
void TestBudget::categoriesViewShowsTheSame()
{
    // Setting 15 March 2024 makes March the month and January to March the year to date for the
    // view's columns.
    f->dm->UpdateMonth(day(2024, 3, 15));
    TPeriodTotals &totals = f->dm->Totals();
    totals.RefreshCategories(-1);
    TQueryTableModel &view = totals.quCategories();
    QHash<QString, QStringList> rows;
    for (int row = 0; row < view.RecordCount(); ++row) {
        QStringList values;
        // A NULL field prints as "-", just as shown() does for an absent sum, so both sources
        // compare as the same text.
        for (const char *field : {"budget", "actual", "budgetleft", "budgetYTD", "budgetleftYTD"})
            values << (view.FieldValueAt(row, QLatin1String(field)).isNull()
                           ? QStringLiteral("-")
                           : MoneyText(view.MoneyValueAt(row, QLatin1String(field))));
        rows.insert(view.FieldValueAt(row, QStringLiteral("name")).toString(), values);
    }
    // These are the March and year-to-date figures from budgetAgainstActual, here read through the
    // view.
    QCOMPARE(rows.value(QStringLiteral("Groceries")),
             (QStringList{"650.00", "670.00", "-20.00", "1850.00", "600.00"}));
    QCOMPARE(rows.value(QStringLiteral("Fuel")), (QStringList{"-", "45.50", "-", "-", "-"}));
    QCOMPARE(rows.value(QStringLiteral("Salary")),
             (QStringList{"3000.00", "3100.00", "-100.00", "9000.00", "5900.00"}));
    // The deleted category's transactions: no name, no budget.
    QCOMPARE(rows.value(QString()), (QStringList{"-", "20.00", "-", "-", "-"}));
}

void TestBudget::oneMonthAloneKeepsTheMonthsAfter()
{
    TBudgetStore &store = f->dm->Budgets();
    // SetMonthBudget changes May alone: April and June keep 650, and December 2023, before any
    // change, has no amount.
    Commands::SetMonthBudget(*f->dm, groceries, 202405, money("900"));
    const auto changes = store.ChangesOf(groceries);
    QCOMPARE(BudgetMath::At(changes, 202404), std::optional<TMoney>(money("650")));
    QCOMPARE(BudgetMath::At(changes, 202405), std::optional<TMoney>(money("900")));
    QCOMPARE(BudgetMath::At(changes, 202406), std::optional<TMoney>(money("650")));
    QCOMPARE(BudgetMath::At(changes, 202312), std::optional<TMoney>());
    // A month given no budget alone.
    Commands::SetMonthBudget(*f->dm, groceries, 202402, std::nullopt);
    const auto year = store.BudgetsOf(202401, 202412);
    QCOMPARE(shown(year.value(groceries).Range),
             QStringLiteral("7350.00")); // 600 + 0 + 650 * 9 + 900
    QCOMPARE(year.value(groceries).Month, std::optional<TMoney>(money("650")));
    // Fuel has no budget at all, so it has no entry.
    QVERIFY(!year.contains(fuel));
}

void TestBudget::copyLastMonth()
{
    // Salary gets 3500 for March alone, so it too differs from February before the copy.
    Commands::SetMonthBudget(*f->dm, salary, 202403, money("3500"));
    const TCommandResult result = Commands::CopyLastMonthBudgets(*f->dm, 202403);
    // Groceries changed in March (650 from 600), Salary for March alone; both get February's.
    QCOMPARE(result.Count, 2);
    const auto march = f->dm->Budgets().BudgetsOf(202403, 202403);
    QCOMPARE(march.value(groceries).Month, std::optional<TMoney>(money("600")));
    QCOMPARE(march.value(salary).Month, std::optional<TMoney>(money("3000")));
    // April keeps the change that was to start in March.
    QCOMPARE(f->dm->Budgets().BudgetsOf(202404, 202404).value(groceries).Month,
             std::optional<TMoney>(money("650")));
}

void TestBudget::refusals()
{
    // Counts the budget rows first, so the refusals can be shown to write nothing.
    const qint64 before =
        f->scalar(QStringLiteral("SELECT count(*) FROM penricot_budget")).toLongLong();
    // A negative amount, a deleted category and month 13 each throw TCommandError.
    QVERIFY_THROWS_EXCEPTION(TCommandError,
                             Commands::SetBudget(*f->dm, groceries, 202401, money("-1")));
    QVERIFY_THROWS_EXCEPTION(TCommandError, Commands::SetBudget(*f->dm, old, 202401, money("1")));
    QVERIFY_THROWS_EXCEPTION(TCommandError,
                             Commands::SetBudget(*f->dm, groceries, 202413, money("1")));
    // None of the three refusals leaves a row behind.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM penricot_budget")).toLongLong(),
             before);
}

void TestBudget::deletingACategoryTakesItsBudget()
{
    // Old's budget rows went when init deleted it.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM penricot_budget WHERE catid=:c"),
                       {TParam::Integer(QStringLiteral("c"), old)})
                 .toLongLong(),
             0);
    // Moved to a replacement: the replacement keeps its own budget.
    Commands::DeleteCategory(*f->dm, fuel, groceries);
    // Groceries keeps its own two rows, 600 from January and 650 from March; Fuel had none to
    // carry over.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM penricot_budget WHERE catid=:c"),
                       {TParam::Integer(QStringLiteral("c"), groceries)})
                 .toLongLong(),
             2);
    // Fuel's 45.50 now counts under Groceries: 670 + 45.50 = 715.50.
    const auto rows = f->dm->Budgets().Compare(202403, 202403);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const TBudgetStore::TRow &r) {
        return r.CatId == groceries;
    });
    QVERIFY(row != rows.end());
    QCOMPARE(MoneyText(row->Line.Actual), QStringLiteral("715.50"));
}

void TestBudget::commandLine()
{
    const QString file = f->home.file(QStringLiteral("budget.pnrc"));
    // Closed first, so the command-line program is the only one with the file open.
    f->dm->DBConnectionClose();
    // The lower-case "fuel" must find Fuel, the amount keeps all four decimals, and the budget
    // starts in March 2024.
    ProcessRun set =
        cli({QStringLiteral("budget"), QStringLiteral("set"), file, QStringLiteral("--category"),
             QStringLiteral("fuel"), QStringLiteral("--amount"), QStringLiteral("40.1234"),
             QStringLiteral("--from"), QStringLiteral("2024-03")});
    QCOMPARE(set.exitCode, 0);
    const QJsonObject setJson = QJsonDocument::fromJson(set.out).object();
    // The reply lists each change, with its amount as a string.
    QCOMPARE(setJson.value(QStringLiteral("changes"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("amount")),
             QJsonValue(QStringLiteral("40.1234")));

    ProcessRun show =
        cli({QStringLiteral("budget"), file, QStringLiteral("--month"), QStringLiteral("2024-03")});
    QCOMPARE(show.exitCode, 0);
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue &v :
         QJsonDocument::fromJson(show.out).object().value(QStringLiteral("categories")).toArray())
        byName.insert(v.toObject().value(QStringLiteral("name")).toString(), v.toObject());
    const QJsonObject fuelRow = byName.value(QStringLiteral("Fuel"));
    QCOMPARE(fuelRow.value(QStringLiteral("budget")).toString(), QStringLiteral("40.1234"));
    QCOMPARE(fuelRow.value(QStringLiteral("actual")).toString(), QStringLiteral("45.50"));
    // An actual of 45.50 against a budget of 40.1234 leaves 40.1234 - 45.50 = -5.3766, so the
    // state is over.
    QCOMPARE(fuelRow.value(QStringLiteral("left")).toString(), QStringLiteral("-5.3766"));
    QCOMPARE(fuelRow.value(QStringLiteral("state")).toString(), QStringLiteral("over"));
    const QJsonObject ytd =
        byName.value(QStringLiteral("Groceries")).value(QStringLiteral("yearToDate")).toObject();
    QCOMPARE(ytd.value(QStringLiteral("budget")).toString(), QStringLiteral("1850.00"));
    QCOMPARE(ytd.value(QStringLiteral("left")).toString(), QStringLiteral("600.00"));
    // The deleted category's money stays visible, without a name or budget.
    QVERIFY(byName.contains(QString()));
    QVERIFY(byName.value(QString()).value(QStringLiteral("budget")).isNull());

    ProcessRun unknown =
        cli({QStringLiteral("budget"), QStringLiteral("set"), file, QStringLiteral("--category"),
             QStringLiteral("Nothing"), QStringLiteral("--amount"), QStringLiteral("1")});
    // An unknown category exits with 1, while a negative amount and month 13 exit with 2.
    QCOMPARE(unknown.exitCode, 1);
    ProcessRun negative =
        cli({QStringLiteral("budget"), QStringLiteral("set"), file, QStringLiteral("--category"),
             QStringLiteral("Fuel"), QStringLiteral("--amount"), QStringLiteral("-3")});
    QCOMPARE(negative.exitCode, 2);
    ProcessRun badMonth =
        cli({QStringLiteral("budget"), file, QStringLiteral("--month"), QStringLiteral("2024-13")});
    QCOMPARE(badMonth.exitCode, 2);
}

QTEST_MAIN(TestBudget)
#include "tst_budget.moc"
