// The Budget window driven offscreen on a real budget file: a month's budget edited in place,
// "Copy last month", the year's total and the CSV of the budget table.

#include "app/budget_commands.h"
#include "budget_fixture.h"
#include "ledger/budget_store.h"
#include "modal_driver.h"
#include "reports/csv_export.h"
#include "ui/form_budget.h"

#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

class TestFormBudget : public QObject
{
    Q_OBJECT

private slots:
    void editInPlaceAndCopyLastMonth();
};

void TestFormBudget::editInPlaceAndCopyLastMonth()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    BudgetFixture f;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f.addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    // A budget of 600 set for 202401 carries into every later month. Each month of 2024 therefore
    // shows 600, and the year totals 12 × 600 = 7,200.
    Commands::SetBudget(*f.dm, food, 202401, money("600"));
    f.addTransaction(day(2024, 3, 4), ttExpense, 120.5, food);
    QStringList errors;
    // The form runs each edit through this callback. Exceptions are collected in errors instead of
    // escaping, and the test then requires that there be none.
    TfmBudget form(*f.dm, QDate(2024, 3, 10), [&errors](const std::function<void()> &command) {
        try {
            command();
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
    });
    QTableWidget *grid = form.grBudget;
    // One row per category: Food, then Wages.
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(0, TfmBudget::colCategory)->text(), QStringLiteral("Food"));
    QCOMPARE(grid->item(0, TfmBudget::colBudget)->text(), QStringLiteral("600.00"));
    QCOMPARE(grid->item(0, TfmBudget::colActual)->text(), QStringLiteral("120.50"));
    QCOMPARE(grid->item(0, TfmBudget::colYear)->text(), QStringLiteral("7,200.00"));
    // Wages has no budget, so its cell is empty rather than 0.00.
    QVERIFY(grid->item(1, TfmBudget::colBudget)->text().isEmpty());

    // March alone becomes 650; April keeps 600.
    grid->item(0, TfmBudget::colBudget)->setText(QStringLiteral("650"));
    // QTRY_COMPARE waits until the edit has been handled. 11 × 600 + 650 = 7,250.
    QTRY_COMPARE(grid->item(0, TfmBudget::colYear)->text(), QStringLiteral("7,250.00"));
    auto changes = f.dm->Budgets().ChangesOf(food);
    // The 650 is stored as a change for 202403 only. April returns to 600, so just one month
    // differs.
    QCOMPARE(BudgetMath::At(changes, 202403), std::optional<TMoney>(money("650")));
    QCOMPARE(BudgetMath::At(changes, 202404), std::optional<TMoney>(money("600")));
    // Text that is no amount changes nothing.
    grid->item(0, TfmBudget::colBudget)->setText(QStringLiteral("abc"));
    // The cell is rewritten with the stored 650.00, leaving the year at 7,250.
    QTRY_COMPARE(grid->item(0, TfmBudget::colBudget)->text(), QStringLiteral("650.00"));

    QTest::mouseClick(form.btCopyLastMonth, Qt::LeftButton);
    // Copy last month gives March February's 600, bringing the year back to 7,200.
    QCOMPARE(grid->item(0, TfmBudget::colBudget)->text(), QStringLiteral("600.00"));
    QCOMPARE(grid->item(0, TfmBudget::colYear)->text(), QStringLiteral("7,200.00"));
    QVERIFY(errors.isEmpty());
    QVERIFY(form.Changed());
    SaveScreenshot(&form, QStringLiteral("budget_window"));

    const QString csv = f.home.file(QStringLiteral("budget.csv"));
    ExportBudgetToFile(*f.dm, csv, 2024);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.at(0).contains("2024-01,2024-02"));
    // Twelve months of 600.00, then the year total, which is quoted because of the comma in
    // 7,200.00.
    QCOMPARE(lines.at(1).trimmed(), QByteArray("Food,,Expense,600.00,600.00,600.00,600.00,"
                                               "600.00,600.00,600.00,600.00,600.00,600.00,"
                                               "600.00,600.00,\"7,200.00\""));
    // A category without a budget gets an empty field for every month and for the year.
    QCOMPARE(lines.at(2).trimmed(), QByteArray("Wages,,Income,,,,,,,,,,,,,"));
}

QTEST_MAIN(TestFormBudget)
#include "tst_form_budget.moc"
