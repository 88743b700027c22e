/*
 * Builds a fresh budget per test, adds transactions through the fixture, and checks the chart data
 * functions and the chart widgets that draw them. The data functions are the twelve-month totals
 * overview, the expenses pie by category or group, the category trend and the pie period bounds;
 * the tests check their labels, sums, slice order and the Net Income and Overspent slices. The
 * widget tests check the series, axes, slice labels and outline colours, and that images are saved
 * as PNG and SVG. Each test owns its own fixture, created in init and dropped in cleanup. The
 * English (United States) default locale is set once before any test, and the expected month
 * labels and titles are written for it.
 */
#include "budget_fixture.h"
#include "recurring/schedule_rules.h"
#include "ui/chart_data.h"
#include "ui/charts.h"

#include <QAbstractAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QRadioButton>

// Each private slot is one Qt Test case. QTEST_MAIN runs them in declaration order, calls
// initTestCase once before all of them, and calls init and cleanup around each one.
class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void overviewAddsExpectedAndRunsTheBalance();
    void pieByCategoriesTopTenAndAll();
    void pieOverspentHasAnInnerPie();
    void pieByGroups();
    void pieOfAnEmptyMonth();
    void trendOfAnExpenseCategory();
    void overviewWidgetFollowsItsBoxes();
    void thinSlicesHaveNoLabel();
    void savesPictures();

private:
    // Owns the running test's budget. Because it is recreated in init and released in cleanup,
    // each test sees only the categories and transactions it added itself.
    std::unique_ptr<BudgetFixture> f;
};

void TestCharts::initTestCase()
{
    // The expected strings below use English month names and US number formats. Setting the
    // default locale once keeps them from depending on the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestCharts::init()
{
    f = std::make_unique<BudgetFixture>();
}

void TestCharts::cleanup()
{
    // Destroying the fixture here means the next test's init starts from an empty budget.
    f.reset();
}

void TestCharts::overviewAddsExpectedAndRunsTheBalance()
{
    const int salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addTransaction(day(2023, 1, 10), ttIncome, 500, salary); // before the twelve months
    f->addTransaction(day(2023, 4, 1), ttIncome, 1000, salary); // first month, first day
    f->addTransaction(day(2023, 4, 30), ttExpense, 250.25, food);
    f->addTransaction(day(2024, 3, 31), ttExpense, 100, food); // last month, last day
    f->addTransaction(day(2024, 4, 1), ttExpense, 999, food);  // after them
    // The monthly schedule id is taken by its position in the rule list rather than written as a
    // number.
    const int monthly = ScheduleRules::GetScheduleIdByIndex(7);
    // A recurring food expense of 40 dated 20 March 2024, inside the last of the twelve months. It
    // is never stored as a transaction, so it can only count as expected spending.
    f->addSchedule(day(2024, 3, 20), 0, monthly, 0, 40, food);

    // With 15 March 2024 as the date, the months run from April 2023 to March 2024. That puts 10
    // January 2023 before them and 1 April 2024 after them.
    const TTotalsOverviewData d = TotalsOverviewData(*f->dm, QDate(2024, 3, 15));
    QCOMPARE(d.Labels.size(), 12);
    QCOMPARE(d.Labels.first(), QStringLiteral("Apr,23"));
    QCOMPARE(d.Labels.last(), QStringLiteral("Mar,24"));
    // Only the 1000 of 1 April 2023 falls in the first month. The 500 of January is income of no
    // month shown.
    QCOMPARE(d.Income.first(), 1000.0);
    QCOMPARE(d.Expenses.first(), 250.25);
    // Net income is the month's income minus its expenses: 1000 - 250.25 = 749.75.
    QCOMPARE(d.NetIncome.first(), 749.75);
    QCOMPARE(d.RunningTotal.first(), 500 + 749.75); // the balance before the period counts
    // Index 5 is September 2023, which has no transactions, so the value is 0 rather than absent.
    QCOMPARE(d.Expenses.at(5), 0.0);
    // March: the actual 100 plus the expected 40 of the recurring expense.
    QCOMPARE(d.Expenses.last(), 140.0);
    // March has no income, so its net is just minus the 100 actual and 40 expected expenses.
    QCOMPARE(d.NetIncome.last(), -140.0);
    // The months between April and March add nothing, so the running total goes from 1249.75 to
    // 1109.75. The 999 of April 2024 is never counted.
    QCOMPARE(d.RunningTotal.last(), 500 + 749.75 - 140);
}

void TestCharts::pieByCategoriesTopTenAndAll()
{
    const int salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    f->addTransaction(day(2024, 3, 1), ttIncome, 10000, salary);
    // Twelve expense categories, each spending 100 times its number, so E12 spends the most (1200)
    // and E01 the least (100).
    for (int i = 1; i <= 12; ++i) {
        // The number is padded to two digits with '0' in base 10, giving names E01 to E12.
        const int id = f->addCategory(QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')),
                                      ctExpenseCategory);
        f->addTransaction(day(2024, 3, 2), ttExpense, 100 * i, id);
    }
    // A refund lowers its category's expense; other months do not count.
    f->addTransaction(day(2024, 3, 3), ttRefund, 50,
                      f->dm->Categories().GetCategoryById(0, 3)->FId);
    // salary + 1 is the first category added in the loop, E01, as the year-to-date check confirms.
    // February does not count for the current month.
    f->addTransaction(day(2024, 2, 28), ttExpense, 5000, salary + 1);

    // The first false asks for categories rather than groups; the second limits the pie to the top
    // slices. The all call below sets the second to true.
    TExpensesPieData top =
        ExpensesPieData(*f->dm, QDate(2024, 3, 10), TPiePeriod::CurrentMonth, false, false);
    QCOMPARE(top.Title, QStringLiteral("Expenses for March, 2024, by categories"));
    // Income above expenses: nine largest, "Other" and "Net Income".
    QCOMPARE(top.Slices.size(), 11);
    // Slices come largest first, so E12 with 1200 leads.
    QCOMPARE(top.Slices.first().Name, QStringLiteral("E12"));
    QCOMPARE(top.Slices.first().Value, 1200.0);
    // E12 down to E04 fill the nine named slices at indexes 0 to 8.
    QCOMPARE(top.Slices.at(8).Name, QStringLiteral("E04"));
    QCOMPARE(top.Slices.at(9).Name, QStringLiteral("Other"));
    // E03, E02 and E01 are folded into Other, and the 50 refund is taken off there: 600 - 50 =
    // 550.
    QCOMPARE(top.Slices.at(9).Value, 300.0 + 200 + 100 - 50);
    // NetIncomeSlice holds the index of the Net Income slice, here the last of the eleven.
    QCOMPARE(top.NetIncomeSlice, 10);
    // Expenses are 100 + 200 + ... + 1200 = 7800, less the 50 refund, so net income is 10000 -
    // 7750 = 2250.
    QCOMPARE(top.Slices.at(10).Value, 10000.0 - 7800 + 50);
    // Income covers the expenses, so there is no inner ring.
    QVERIFY(top.Inner.isEmpty());

    const TExpensesPieData all =
        ExpensesPieData(*f->dm, QDate(2024, 3, 10), TPiePeriod::CurrentMonth, false, true);
    // All twelve categories, none folded into Other, plus Net Income.
    QCOMPARE(all.Slices.size(), 13);
    // A category without a colour keeps the palette colour it was given first.
    QCOMPARE(all.Slices.first().Color, top.Slices.first().Color);

    const TExpensesPieData year =
        ExpensesPieData(*f->dm, QDate(2024, 3, 10), TPiePeriod::YearToDate, false, true);
    // Year to date from March 2024 takes in February, so its 5000 counts and makes E01 the largest
    // slice.
    QCOMPARE(year.Title, QStringLiteral("Expenses for March, 2024, Year To Date, by categories"));
    QCOMPARE(year.Slices.first().Value, 5000.0 + 100); // E01: February and March
}

void TestCharts::pieOverspentHasAnInnerPie()
{
    const int salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 1), ttIncome, 800, salary);
    f->addTransaction(day(2024, 3, 2), ttExpense, 1000, rent);
    // Category id 0 is no category. Its slice is named Unknown and, at 30, comes second after
    // Rent.
    f->addTransaction(day(2024, 3, 2), ttExpense, 30, 0);
    // A category that no longer exists is named by its number.
    f->insertRaw(QStringLiteral("2024-03-03"), ttExpense, 0, 5, 77);
    const TExpensesPieData d =
        ExpensesPieData(*f->dm, QDate(2024, 3, 31), TPiePeriod::CurrentMonth, false, false);
    // -1 means there is no Net Income slice: expenses of 1035 exceed the income of 800.
    QCOMPARE(d.NetIncomeSlice, -1);
    QCOMPARE(d.Slices.size(), 3);
    QCOMPARE(d.Slices.at(1).Name, QStringLiteral("Unknown"));
    QCOMPARE(d.Slices.at(2).Name, QStringLiteral("Category #77"));
    // When spending exceeds income, an inner ring shows the income and the amount spent beyond it.
    QCOMPARE(d.Inner.size(), 2);
    QCOMPARE(d.Inner.at(0).Value, 800.0);
    QCOMPARE(d.Inner.at(1).Name, QStringLiteral("Overspent"));
    // 1000 + 30 + 5 - 800 = 235.
    QCOMPARE(d.Inner.at(1).Value, 235.0);
}

void TestCharts::pieByGroups()
{
    const int a = f->addCategory(QStringLiteral("A"), ctExpenseCategory, QStringLiteral("Home"));
    const int b = f->addCategory(QStringLiteral("B"), ctExpenseCategory, QStringLiteral("Home"));
    const int c = f->addCategory(QStringLiteral("C"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 5), ttExpense, 10, a);
    f->addTransaction(day(2024, 3, 5), ttExpense, 15, b);
    f->addTransaction(day(2024, 3, 5), ttExpense, 20, c);
    // The amount with category 0 forms its own Unknown entry beside the groups.
    f->addTransaction(day(2024, 3, 5), ttExpense, 1, 0);
    const TExpensesPieData d =
        ExpensesPieData(*f->dm, QDate(2024, 3, 31), TPiePeriod::CurrentMonth, true, false);
    QCOMPARE(d.Title, QStringLiteral("Expenses for March, 2024, by groups"));
    QStringList names;
    QList<double> values;
    for (const TPieSlice &s : d.Slices) {
        names << s.Name;
        values << s.Value;
    }
    // Groups are summed and listed largest first: Home is 10 + 15 = 25, C has no group and goes
    // under Unassigned with 20, and Unknown has 1.
    QCOMPARE(names, (QStringList{QStringLiteral("Home"), QStringLiteral("Unassigned"),
                                 QStringLiteral("Unknown")}));
    QCOMPARE(values, (QList<double>{25, 20, 1}));
    QCOMPARE(d.Inner.size(), 2); // no income at all: everything is overspent
}

void TestCharts::pieOfAnEmptyMonth()
{
    const TExpensesPieData d =
        ExpensesPieData(*f->dm, QDate(2024, 3, 31), TPiePeriod::Last12Months, false, false);
    QVERIFY(d.Slices.isEmpty());
    QVERIFY(d.Inner.isEmpty());
    // Drawing a pie with nothing to show still leaves one series on the chart.
    TExpensesPieChart pie;
    pie.DrawExpensesPie(*f->dm, QDate(2024, 3, 31));
    QCOMPARE(pie.PieChartExpenses->chart()->series().size(), 1);
    QDate from;
    QDate to;
    // Last12Months from 31 March 2024 starts on 1 April 2023. The to date is the first day after
    // the period, 1 April 2024.
    PiePeriodBounds(QDate(2024, 3, 31), TPiePeriod::Last12Months, from, to);
    QCOMPARE(from, QDate(2023, 4, 1));
    QCOMPARE(to, QDate(2024, 4, 1));
}

void TestCharts::trendOfAnExpenseCategory()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addTransaction(day(2023, 10, 1), ttExpense, 20, food); // first of the six months
    f->addTransaction(day(2023, 12, 24), ttExpense, 80, food);
    f->addTransaction(day(2023, 12, 28), ttRefund, 5, food);
    f->addTransaction(day(2023, 9, 30), ttExpense, 999, food); // before them
    // The six months ending with March 2024 start in October 2023, so the 999 of 30 September is
    // left out.
    const TCategoryTrendData d = CategoryTrendData(*f->dm, food, QDate(2024, 3, 1));
    QCOMPARE(d.Labels, (QStringList{QStringLiteral("Oct,23"), QStringLiteral("Nov,23"),
                                    QStringLiteral("Dec,23"), QStringLiteral("Jan,24"),
                                    QStringLiteral("Feb,24"), QStringLiteral("Mar,24")}));
    // December is the 80 spent less the 5 refunded, 75. Months without transactions give 0.
    QCOMPARE(d.Values, (QList<double>{20, 0, 75, 0, 0, 0}));
    QCOMPARE(d.Color, QColor(Qt::blue)); // no colour of its own
    // An id of -1 gives no values at all rather than six zeros.
    QVERIFY(CategoryTrendData(*f->dm, -1, QDate(2024, 3, 1)).Values.isEmpty());

    TCategoryTrendChart chart;
    chart.DrawCategoryTrend(*f->dm, food, QDate(2024, 3, 1));
    QCOMPARE(chart.chart()->series().size(), 1);
    // Redrawing with -1 removes the series of the earlier draw instead of adding to it.
    chart.DrawCategoryTrend(*f->dm, -1, QDate(2024, 3, 1));
    QVERIFY(chart.chart()->series().isEmpty());
}

void TestCharts::overviewWidgetFollowsItsBoxes()
{
    const int salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    f->addTransaction(day(2024, 3, 1), ttIncome, 100, salary);
    TTotalsOverviewChart overview;
    overview.DrawTotalsOverview(*f->dm, QDate(2024, 3, 1));
    QChart *chart = overview.Chart2->chart();
    QCOMPARE(chart->title(), QStringLiteral("Actual Plus Expected Overview"));
    QCOMPARE(chart->series().size(), 3); // the bars of both kinds, two lines
    auto *bars = qobject_cast<QBarSeries *>(chart->series().first());
    QVERIFY(bars);
    QCOMPARE(bars->count(), 2);
    // Index 11 is March 2024, the last of the twelve months ending with 1 March 2024. The first
    // bar set holds the income of 100.
    QCOMPARE(bars->barSets().first()->at(11), 100.0);
    // The two lines are told apart by colour and stand out from the chart's background.
    const QColor netColor = qobject_cast<QLineSeries *>(chart->series().at(1))->pen().color();
    const QColor runningColor = qobject_cast<QLineSeries *>(chart->series().at(2))->pen().color();
    QVERIFY(netColor != runningColor);
    for (const QColor &c : {netColor, runningColor})
        QVERIFY2(std::abs(c.lightness() - chart->backgroundBrush().color().lightness()) > 40,
                 qPrintable(c.name()));
    // Each redraw frees the axes of the last one.
    const QPointer<QAbstractAxis> oldAxis = chart->axes().first();
    // Unchecking a box redraws the chart at once, with no explicit call to draw.
    overview.ckIncome->setChecked(false);
    QVERIFY(oldAxis.isNull());
    // After the redraw there are exactly two axes, not the old ones plus new ones.
    QCOMPARE(chart->axes().size(), 2);
    overview.ckExpenses->setChecked(false);
    overview.ckRunningTotal->setChecked(false);
    // With income, expenses and the running total all unchecked, only the net income line is left.
    QCOMPARE(chart->series().size(), 1);
    auto *net = qobject_cast<QLineSeries *>(chart->series().first());
    QVERIFY(net);
    QCOMPARE(net->name(), QStringLiteral("Net Income"));
    // With no expenses, March's net income equals its income of 100.
    QCOMPARE(net->at(11).y(), 100.0);
}

void TestCharts::thinSlicesHaveNoLabel()
{
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    const int fuel = f->addCategory(QStringLiteral("Fuel"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 2), ttExpense, 1000, rent);
    f->addTransaction(day(2024, 3, 3), ttExpense, 20, fuel);
    TExpensesPieChart pie;
    pie.DrawExpensesPie(*f->dm, QDate(2024, 3, 1));
    // The pie draws its slices in the first series of the chart.
    auto *series = qobject_cast<QPieSeries *>(pie.PieChartExpenses->chart()->series().first());
    QVERIFY(series);
    QCOMPARE(series->count(), 2);
    QVERIFY(series->slices().at(0)->isLabelVisible());
    // Fuel is 20 of 1020, about 2 %, so its label would crowd the pie.
    QVERIFY(!series->slices().at(1)->isLabelVisible()); // 2 %: in the legend only
    // Outlines in the text colour, whatever the chart's theme would draw.
    for (QPieSlice *slice : series->slices())
        QCOMPARE(slice->borderColor(), pie.palette().color(QPalette::Text));
}

void TestCharts::savesPictures()
{
    // An expense with category 0 is enough to give the pie a slice to draw.
    f->addTransaction(day(2024, 3, 1), ttExpense, 100, 0);
    TExpensesPieChart pie;
    // Gives the widget a size to render at, since it is never shown.
    pie.resize(600, 400);
    pie.DrawExpensesPie(*f->dm, QDate(2024, 3, 1));
    const QString png = f->home.file(QStringLiteral("pie.png"));
    const QString svg = f->home.file(QStringLiteral("pie.svg"));
    QVERIFY(pie.PieChartExpenses->SaveImage(png));
    // The .svg suffix selects a vector drawing, which the check for "<svg" in the file confirms.
    QVERIFY(pie.PieChartExpenses->SaveImage(svg));
    QVERIFY(QImage(png).width() > 0);
    QFile drawing(svg);
    QVERIFY(drawing.open(QIODevice::ReadOnly));
    QVERIFY(drawing.readAll().contains("<svg"));
    QString error;
    // Saving into a folder that does not exist must return false and fill the error text.
    QVERIFY(
        !pie.PieChartExpenses->SaveImage(f->home.file(QStringLiteral("missing/pie.png")), &error));
    QVERIFY(!error.isEmpty());
    // A screenshot is written only when the environment variable names a folder; otherwise the
    // test leaves no file behind.
    if (const QString shots = qEnvironmentVariable("PENRICOT_SCREENSHOTS"); !shots.isEmpty())
        pie.grab().save(shots + QStringLiteral("/pie.png"));
}

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
