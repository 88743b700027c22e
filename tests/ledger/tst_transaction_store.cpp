/*
 * Drives the transaction store of a fresh budget fixture through its database writes and reads,
 * its in-memory working table for the selected period, that table's filter, sort and selection,
 * and the saving and restoring of the last selected transaction. init builds a new fixture for
 * every test, installs scripted prompts in place of message boxes, and attaches a Qt item model
 * tester to the working table. cleanup tears these down in reverse order. Most tests seed rows
 * through the fixture, choose a period with UpdateMonth or UpdateDays, and call
 * RefreshTransactions before reading the working model. insertRaw writes rows with a chosen stored
 * type and category id, including ones the store would not write itself.
 */
#include "budget_fixture.h"

#include "ledger/query_model.h"
#include "ledger/transactions_model.h"

#include <QAbstractItemModelTester>

// Each slot with a _data twin runs once per data row, and init gives every run a fresh fixture.
class TestTransactionStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addStoresTheWholeDayAndCutsTexts();
    void updateRewritesAndMissingRowsChangeNothing();
    void readRepairsTheType_data();
    void readRepairsTheType();
    void rangeDeleteIncludesBothDays();
    void assignFillsFromUserInput_data();
    void assignFillsFromUserInput();
    void workingTableHoldsThePeriodInDateOrder();
    void workingTableReadsOnlyThePeriodThroughTheIndex();
    void filters_data();
    void filters();
    void reloadKeepsSelectionFilterAndSort();
    void refileCurrentRow();
    void neighbor_data();
    void neighbor();
    void restoreLastTransaction();
    void restoreFallsBackToToday();
    void restoreFallsBackToTheNewestMonth();
    void transactionView_data();
    void transactionView();
    void deleteRecordAsksFirst();
    void closedConnectionWritesNothing();

private:
    QList<int> visibleTids();
    // Recreated for every test function by init, so no test sees the rows or settings of another.
    std::unique_ptr<BudgetFixture> f;
    // Answers each prompt from its answers list in order and records every prompt it was shown.
    std::unique_ptr<ScriptedPrompts> prompts;
    // Reports item model contract breaches as QtTest failures of the running test.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TestTransactionStore::init()
{
    f = std::make_unique<BudgetFixture>();
    prompts = std::make_unique<ScriptedPrompts>();
    // The store's confirmation questions go to this object, not to a real message box.
    SetPrompts(prompts.get());
    tester = std::make_unique<QAbstractItemModelTester>(
        &f->dm->Transactions().tmTransactions(),
        QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestTransactionStore::cleanup()
{
    // The tester goes first because it watches a model the fixture owns, and the prompts are
    // uninstalled before the object they point to is freed.
    tester.reset();
    SetPrompts(nullptr);
    f.reset();
    prompts.reset();
}

QList<int> TestTransactionStore::visibleTids()
{
    QList<int> tids;
    const TTransactionsModel &m = f->dm->Transactions().tmTransactions();
    // The tids come in the model's current order, so comparing them also checks sorting and
    // filtering.
    for (int i = 0; i < m.RecordCount(); ++i)
        tids << m.Row(i).tid;
    return tids;
}

void TestTransactionStore::addStoresTheWholeDayAndCutsTexts()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    TTransaction t;
    // A 14:30 time of day is given, but only the day is stored and read back.
    t.FDate = DateTimeToDouble(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    t.FTransactionType = ttExpense;
    // Money is held as an integer with four decimal places, so 12.3456 is stored as 123456.
    t.FAmountOut = money("12.3456");
    t.FCategory = food;
    // Notes of 250 characters are cut to 200 on write.
    t.FNotes = QString(250, QLatin1Char('n'));
    t.FReference = QString(80, QLatin1Char('r'));
    t.FAutoId = 7;
    // The stamp is only required to fall on or after the day of this moment, so a write that
    // crosses midnight still passes.
    const double before = Now();
    const int tid = f->dm->Transactions().AddTransactionToDB(t);
    QVERIFY(tid > 0);
    // The new id is both returned and written back into the transaction that was passed in.
    QCOMPARE(t.FId, tid);
    QVERIFY(f->dm->Dirty);

    const auto row = f->dm->GetTable(QStringLiteral("transactions"));
    QCOMPARE(row->RecordCount(), 1);
    // tdate is stored as ISO day text with no time part.
    QCOMPARE(row->FieldByName(QStringLiteral("tdate")).AsString(), QStringLiteral("2024-03-05"));
    QCOMPARE(row->FieldByName(QStringLiteral("outflow")).AsMoney(), qint64(123456));
    QCOMPARE(row->FieldByName(QStringLiteral("inflow")).AsMoney(), qint64(0));
    QCOMPARE(row->FieldByName(QStringLiteral("notes")).AsString().size(), 200);
    // The reference is kept whole, so an import finds it again as it reads it.
    QCOMPARE(row->FieldByName(QStringLiteral("reference")).AsString(), t.FReference);
    QCOMPARE(row->FieldByName(QStringLiteral("atid")).AsInteger(), 7);
    QVERIFY(row->FieldByName(QStringLiteral("stamp")).AsDateTime() >= DateOf(before));

    TTransaction back;
    QVERIFY(f->dm->Transactions().GetTransactionData(tid, back));
    QCOMPARE(back.FDate, day(2024, 3, 5));
    QCOMPARE(back.FAmountOut, money("12.3456"));
    QCOMPARE(back.FTransactionType, ttExpense);
    QCOMPARE(back.FCategory, food);
    QCOMPARE(back.FAutoId, 7);
}

void TestTransactionStore::updateRewritesAndMissingRowsChangeNothing()
{
    const int tid = f->addTransaction(day(2024, 3, 5), ttExpense, 10, 0, QStringLiteral("a"));
    TTransaction t;
    QVERIFY(f->dm->Transactions().GetTransactionData(tid, t));
    // Switching to income moves the amount from outflow to inflow; both sides are set so the row
    // holds only one amount.
    t.FTransactionType = ttIncome;
    t.FAmountOut = money("0");
    t.FAmountIn = money("25");
    t.FNotes = QStringLiteral("b");
    // Dirty is cleared first so the check proves that this update set it.
    f->dm->Dirty = false;
    f->dm->Transactions().UpdateTransactionInDB(t);
    QVERIFY(f->dm->Dirty);
    TTransaction back;
    QVERIFY(f->dm->Transactions().GetTransactionData(tid, back));
    QCOMPARE(back.FAmountIn, money("25.0"));
    QCOMPARE(back.FNotes, QStringLiteral("b"));

    TTransaction missing;
    missing.FId = 999;
    missing.FNotes = QStringLiteral("ghost");
    f->dm->Dirty = false;
    // An id with no row writes nothing: the row count stays at 1 and Dirty stays false.
    f->dm->Transactions().UpdateTransactionInDB(missing);
    QVERIFY(!f->dm->Dirty);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 1);
    // A failed read returns false and leaves the target's fields as they were.
    QVERIFY(!f->dm->Transactions().GetTransactionData(999, missing));
    QCOMPARE(missing.FNotes, QStringLiteral("ghost"));

    f->dm->Transactions().DeleteTransaction(tid);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 0);
}

void TestTransactionStore::readRepairsTheType_data()
{
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QString>("category"); // none, expense, income, deleted
    QTest::addColumn<double>("inflow");
    // inflow and outflow are what is stored; type, in and out are what GetTransactionData must
    // return.
    QTest::addColumn<double>("outflow");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");

    // Stored types 0 and 9 are not valid and are repaired on read, while the valid 2 in the last
    // row is returned as stored.
    QTest::newRow("money in to an expense category is a refund")
        << 0 << "expense" << 5.0 << 0.0 << 3 << 5.0 << 0.0;
    QTest::newRow("money out of an expense category")
        << 0 << "expense" << 0.0 << 5.0 << 1 << 0.0 << 5.0;
    QTest::newRow("no category, money in") << 0 << "none" << 5.0 << 0.0 << 2 << 5.0 << 0.0;
    QTest::newRow("no category, money out") << 0 << "none" << 0.0 << 12.0 << 1 << 0.0 << 12.0;
    // Worked case: 10 in and 4 out net to 6 in, and since the money left is on the in side the
    // type becomes 2.
    QTest::newRow("deleted category, both amounts netted")
        << 0 << "deleted" << 10.0 << 4.0 << 2 << 6.0 << 0.0;
    QTest::newRow("income category, both amounts netted")
        << 0 << "income" << 10.0 << 4.0 << 2 << 6.0 << 0.0;
    // 4 in and 10 out net to 6 out with type 1, replacing the invalid stored 9.
    QTest::newRow("expense category, more out than in")
        << 9 << "expense" << 4.0 << 10.0 << 1 << 0.0 << 6.0;
    // A valid stored type keeps both amounts as stored, with no netting.
    QTest::newRow("valid type is read unchanged") << 2 << "none" << 10.0 << 4.0 << 2 << 10.0 << 4.0;
}

void TestTransactionStore::readRepairsTheType()
{
    QFETCH(int, storedType);
    QFETCH(QString, category);
    QFETCH(double, inflow);
    QFETCH(double, outflow);
    QFETCH(int, type);
    QFETCH(double, in);
    QFETCH(double, out);
    const int expense = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int income = f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    // 77 matches neither added category's id, so that row points to a category that does not
    // exist.
    const int catid = category == QLatin1String("expense")   ? expense
                      : category == QLatin1String("income")  ? income
                      : category == QLatin1String("deleted") ? 77
                                                             : 0;
    const int tid =
        int(f->insertRaw(QStringLiteral("2024-03-01"), storedType, inflow, outflow, catid));
    TTransaction t;
    QVERIFY(f->dm->Transactions().GetTransactionData(tid, t));
    QCOMPARE(t.FTransactionType, type);
    QCOMPARE(t.FAmountIn, moneyOf(in));
    QCOMPARE(t.FAmountOut, moneyOf(out));
    // The category id is returned as stored, even when it matches no category.
    QCOMPARE(t.FCategory, catid);
}

void TestTransactionStore::rangeDeleteIncludesBothDays()
{
    f->addTransaction(day(2024, 2, 29), ttExpense, 1, 0);
    f->addTransaction(day(2024, 3, 1), ttExpense, 2, 0);
    f->addTransaction(day(2024, 3, 31), ttExpense, 3, 0);
    const int april = f->addTransaction(day(2024, 4, 1), ttExpense, 4, 0);
    TTransactionStore &s = f->dm->Transactions();
    // Times of day on the bounds do not narrow the range.
    const double first = day(2024, 3, 1) + 0.75;
    const double last = day(2024, 3, 31) + 0.25;
    QCOMPARE(s.GetTransactionCount(first, last), 2);
    // A range of a single day counts that day's row.
    QCOMPARE(s.GetTransactionCount(day(2024, 3, 31), day(2024, 3, 31)), 1);
    f->dm->Dirty = false;
    s.DeleleTransactionsInDateRange(first, last);
    QVERIFY(f->dm->Dirty);
    // Only 29 February and 1 April remain, so the delete covered both bound days and nothing
    // outside them.
    QCOMPARE(s.GetTransactionCount(day(2024, 1, 1), day(2024, 12, 31)), 2);
    TTransaction t;
    QVERIFY(s.GetTransactionData(april, t));
}

void TestTransactionStore::assignFillsFromUserInput_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("category");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");

    // Expense list: Unknown, Food, Rent, Add new...; income list: Unknown, Wages, Add new...
    QTest::newRow("expense") << 1 << 2 << "Rent" << 0.0 << 9.5;
    // The 9.5 amount goes to outflow for type 1 and to inflow for types 2 and 3, and the other
    // side becomes 0.
    QTest::newRow("income") << 2 << 1 << "Wages" << 9.5 << 0.0;
    // Type 3 picks from the expense list, so position 1 is Food, and the amount lands in inflow.
    QTest::newRow("refund from the expense list") << 3 << 1 << "Food" << 9.5 << 0.0;
    // Position 0 leaves the transaction with no category, which reads back as an empty name.
    QTest::newRow("Unknown position") << 1 << 0 << "" << 0.0 << 9.5;
    QTest::newRow("Add new position") << 2 << 2 << "" << 9.5 << 0.0;
    // Position 40 lies past the end of the three-entry income list and leaves no category without
    // failing.
    QTest::newRow("out of range") << 2 << 40 << "" << 9.5 << 0.0;
}

void TestTransactionStore::assignFillsFromUserInput()
{
    QFETCH(int, type);
    QFETCH(int, position);
    QFETCH(QString, category);
    QFETCH(double, in);
    QFETCH(double, out);
    // Rent is added before Food, yet the expense list puts Food at position 1, so positions follow
    // the list's order and not the order of adding.
    f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    TTransaction t;
    // Both amounts start at 100 so each case proves the unused side is cleared to 0.
    t.FAmountIn = money("100");
    t.FAmountOut = money("100");
    f->dm->Transactions().AssignTransaction(t, type, QStringLiteral("memo"), money("9.5"), position,
                                            day(2024, 3, 5));
    QCOMPARE(t.FTransactionType, type);
    QCOMPARE(t.FNotes, QStringLiteral("memo"));
    QCOMPARE(t.FDate, day(2024, 3, 5));
    QCOMPARE(f->dm->Categories().GetCategoryNameById(0, t.FCategory), category);
    QCOMPARE(t.FAmountIn, moneyOf(in));
    QCOMPARE(t.FAmountOut, moneyOf(out));
}

void TestTransactionStore::workingTableHoldsThePeriodInDateOrder()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int late =
        f->addTransaction(day(2024, 3, 20), ttExpense, 5, food, QStringLiteral("late"));
    const int early = f->addTransaction(day(2024, 3, 2), ttIncome, 7, 0, QStringLiteral("early"));
    f->addTransaction(day(2024, 2, 29), ttExpense, 1, food);
    f->addTransaction(day(2024, 4, 1), ttExpense, 1, food);
    // Written raw with category 99, which no category has, so the join finds no name for it.
    const int gone = f->insertRaw(QStringLiteral("2024-03-10"), ttExpense, 0, 3, 99);

    // Any day of March selects the month: the range runs from 1 March up to 1 April, and the 1
    // April row falls outside, so ToDate is an excluded bound.
    f->dm->UpdateMonth(day(2024, 3, 17));
    QCOMPARE(f->dm->FromDate, day(2024, 3, 1));
    QCOMPARE(f->dm->ToDate, day(2024, 4, 1));
    TTransactionStore &s = f->dm->Transactions();
    s.RefreshTransactions(0);
    const TTransactionsModel &m = s.tmTransactions();
    // Rows come in date order: 2, 10 and 20 March.
    QCOMPARE(visibleTids(), (QList<int>{early, int(gone), late}));
    QCOMPARE(m.Row(2).name, QStringLiteral("Food"));
    // An amount of 5 is held as 50000 at four decimal places and displays as 5.00.
    QCOMPARE(m.Row(2).outflow, qint64(50000));
    // The left join finds no category 99, so the row's name is empty.
    QCOMPARE(m.Row(1).name, QString());
    // No category (row 0) and a category that no longer exists (row 1) both read "Unknown".
    for (const int row : {0, 1})
        QCOMPARE(m.data(m.index(row, TTransactionsModel::colName)).toString(),
                 QStringLiteral("Unknown"));
    QCOMPARE(m.data(m.index(2, TTransactionsModel::colName)).toString(), QStringLiteral("Food"));
    QCOMPARE(m.data(m.index(2, TTransactionsModel::colOutflow)).toString(), QStringLiteral("5.00"));
    // A zero inflow displays as an empty cell, not as 0.00.
    QCOMPARE(m.data(m.index(2, TTransactionsModel::colInflow)).toString(), QString());
    QCOMPARE(m.data(m.index(0, TTransactionsModel::colTypeid)).toString(),
             QStringLiteral("Income"));
    // RawRole returns the stored integer amount instead of the display text.
    QCOMPARE(m.data(m.index(2, TTransactionsModel::colOutflow), TTransactionsModel::RawRole),
             QVariant(qint64(50000)));
    QCOMPARE(m.headerData(TTransactionsModel::colNotes, Qt::Horizontal).toString(),
             QStringLiteral("Notes"));

    // Day mode: one day only.
    f->dm->UpdateDays(0, day(2024, 3, 20));
    s.RefreshTransactions(0);
    QCOMPARE(visibleTids(), QList<int>{late});
    // With both days given the period runs from 2 through 10 March, both ends included, so the 10
    // March row with the missing category shows too.
    f->dm->UpdateDays(day(2024, 3, 10), day(2024, 3, 2));
    s.RefreshTransactions(0);
    QCOMPARE(visibleTids(), (QList<int>{early, int(gone)}));

    // The period cannot change while no file is open.
    f->dm->DBConnectionClose();
    f->dm->UpdateMonth(day(2025, 1, 1));
    // FromDate still holds 2 March from the last UpdateDays call, so UpdateMonth changed nothing
    // once the connection was closed.
    QCOMPARE(f->dm->FromDate, day(2024, 3, 2));
}

void TestTransactionStore::workingTableReadsOnlyThePeriodThroughTheIndex()
{
    const auto plan = f->dm->CreateQuery(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT t.tid, t.tdate, c.name, t.notes, t.inflow, "
                       "t.outflow, t.atid, t.catid, t.typeid FROM transactions t LEFT JOIN "
                       "categories c ON c.catid=t.catid WHERE t.tdate >= :from_date AND t.tdate "
                       "< :to_date ORDER BY t.tdate"));
    // PrepareDataSet binds from_date and to_date, here to the March period.
    f->dm->PrepareDataSet(*plan, day(2024, 3, 1), day(2024, 4, 1));
    plan->Open();
    QStringList steps;
    for (plan->First(); !plan->Eof(); plan->Next())
        steps << plan->FieldByName(QStringLiteral("detail")).AsString();
    // The first plan step must search the tdate index by the two-sided range, and no step may be a
    // TEMP B-TREE sort, so only the period's rows are read, already in date order.
    QVERIFY2(steps.first().contains(QLatin1String("USING INDEX tdate (tdate>? AND tdate<?)")),
             qPrintable(steps.join(QLatin1String(" | "))));
    QVERIFY2(!steps.join(QLatin1Char(' ')).contains(QLatin1String("TEMP B-TREE")),
             qPrintable(steps.join(QLatin1String(" | "))));
}

void TestTransactionStore::filters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    // Each row lists the notes of the matching rows in date order; the typed text is compared with
    // category name, amount and notes.
    QTest::newRow("part of a category name") << "gro" << QStringList{"bread", "twelve"};
    QTest::newRow("upper case typed") << "  GRO " << QStringList{"bread", "twelve"};
    // Amounts match from their start: 12, 12.5 and 120 begin with 12, while 312 only contains it.
    QTest::newRow("amount prefix 12") << "12" << QStringList{"twelve", "half", "hundred"};
    // The typed 12.50 is read as the number 12.5, which matches only 12.5 and neither 12 nor 120.
    QTest::newRow("12.50 reads as 12.5") << "12.50" << QStringList{"half"};
    // The text _@_ matches every row, so it occurs in the text that each row is matched against.
    QTest::newRow("separator matches every row")
        << "_@_" << QStringList{"bread", "twelve", "half", "hundred", "big", "Ünïcode"};
    QTest::newRow("notes") << "hun" << QStringList{"hundred"};
    // This matches only where a name ending in s is followed across _@_ by notes beginning with
    // ha: Fuels with half; Groceries also ends in s, but its notes are bread and twelve.
    QTest::newRow("name then notes across the separator") << "s_@_ha" << QStringList{"half"};
    // ünï does not find Ünïcode, though the two differ only in the case of Ü.
    QTest::newRow("non-ASCII letters are not folded") << "ünï" << QStringList{};
    QTest::newRow("nothing") << "zzz" << QStringList{};
    // An empty filter shows every row, unlike the search model, where an empty search shows none.
    QTest::newRow("empty shows everything")
        << "" << QStringList{"bread", "twelve", "half", "hundred", "big", "Ünïcode"};
}

void TestTransactionStore::filters()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    const int groceries = f->addCategory(QStringLiteral("Groceries"), ctExpenseCategory);
    const int fuel = f->addCategory(QStringLiteral("Fuels"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 1), ttExpense, 3, groceries, QStringLiteral("bread"));
    f->addTransaction(day(2024, 3, 2), ttExpense, 12, groceries, QStringLiteral("twelve"));
    f->addTransaction(day(2024, 3, 3), ttRefund, 12.5, fuel, QStringLiteral("half"));
    f->addTransaction(day(2024, 3, 4), ttExpense, 120, fuel, QStringLiteral("hundred"));
    f->addTransaction(day(2024, 3, 5), ttExpense, 312, fuel, QStringLiteral("big"));
    f->addTransaction(day(2024, 3, 6), ttExpense, 1, fuel, QStringLiteral("Ünïcode"));
    // Any day of March loads the whole month, so all six rows are in the working table before the
    // filter is applied.
    f->dm->UpdateMonth(day(2024, 3, 1));
    TTransactionStore &s = f->dm->Transactions();
    s.RefreshTransactions(0);

    s.SetViewFilter(TViewEntity::veTransactions, typed);
    QStringList notes;
    const TTransactionsModel &m = s.tmTransactions();
    for (int i = 0; i < m.RecordCount(); ++i)
        notes << m.Row(i).notes;
    QCOMPARE(notes, shown);
    // Filtered is true only when the trimmed text is non-empty, so a blank filter counts as none.
    QCOMPARE(m.Filtered(), !typed.trimmed().isEmpty());
}

void TestTransactionStore::reloadKeepsSelectionFilterAndSort()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 1), ttExpense, 30, food, QStringLiteral("a"));
    const int b = f->addTransaction(day(2024, 3, 2), ttExpense, 10, food, QStringLiteral("b"));
    const int c = f->addTransaction(day(2024, 3, 3), ttExpense, 20, food, QStringLiteral("c"));
    f->addTransaction(day(2024, 3, 4), ttExpense, 40, rent, QStringLiteral("d"));
    f->dm->UpdateMonth(day(2024, 3, 1));
    TTransactionStore &s = f->dm->Transactions();
    s.RefreshTransactions(0);
    // food matches the Food category of a, b, c and the later e, but not d, which is filed under
    // Rent.
    s.SetViewFilter(TViewEntity::veTransactions, QStringLiteral("food"));
    // true sorts by outflow descending, as the 30, 20, 15, 10 order below shows.
    s.SortMemoryDataset(QStringLiteral("outflow"), true);
    TTransactionsModel &m = s.tmTransactions();
    // Selects c, which the reload must keep current.
    QVERIFY(m.Locate(QStringLiteral("tid"), c));

    // Another transaction of the filter arrives; the reload stays on c.
    const int e = f->addTransaction(day(2024, 3, 5), ttExpense, 15, food, QStringLiteral("e"));
    // The reload keeps the filter, the sort and the current row c, and places e between c and b by
    // its outflow of 15.
    s.RefreshTransactions(0);
    QVERIFY(m.Filtered());
    QCOMPARE(m.CurrentRow()->tid, c);
    QStringList notes;
    for (int i = 0; i < m.RecordCount(); ++i)
        notes << m.Row(i).notes;
    QCOMPARE(notes, (QStringList{"a", "c", "e", "b"}));

    // Explicit tid wins over the current row.
    s.RefreshTransactions(b);
    QCOMPARE(m.CurrentRow()->tid, b);
    Q_UNUSED(e);

    // Unsorted again: the query's date order.
    s.SortMemoryDataset(QString(), false);
    s.RefreshTransactions(0);
    notes.clear();
    for (int i = 0; i < m.RecordCount(); ++i)
        notes << m.Row(i).notes;
    QCOMPARE(notes, (QStringList{"a", "b", "c", "e"}));
}

void TestTransactionStore::refileCurrentRow()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    const int tid = f->addTransaction(day(2024, 3, 1), ttExpense, 30, food);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TTransactionStore &s = f->dm->Transactions();
    s.RefreshTransactions(tid);
    f->dm->Dirty = false;
    // Refiles the current row to Rent in the database and in the loaded row, whose category name
    // changes with it.
    s.UpdateTransactionCategory(rent);
    QVERIFY(f->dm->Dirty);
    QCOMPARE(s.tmTransactions().CurrentRow()->name, QStringLiteral("Rent"));
    QCOMPARE(s.tmTransactions().CurrentRow()->catid, rent);
    QCOMPARE(f->scalar(QStringLiteral("SELECT catid FROM transactions")).toInt(), rent);
}

void TestTransactionStore::neighbor_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("neighborRow"); // -1: 0 expected
    QTest::newRow("middle row: the next") << 3 << 1 << 2;
    QTest::newRow("first row: the next") << 3 << 0 << 1;
    QTest::newRow("last row: the one before") << 3 << 2 << 1;
    // With RecNo one past the last row, the neighbour is the row before the last, index 1 of 3.
    QTest::newRow("past the end: the one before the last") << 3 << 3 << 1;
    QTest::newRow("only row: itself") << 1 << 0 << 0;
    // With no rows GetNeighbor returns 0.
    QTest::newRow("no rows") << 0 << 0 << -1;
}

void TestTransactionStore::neighbor()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(int, neighborRow);
    QList<int> tids;
    for (int i = 0; i < rows; ++i)
        tids << f->addTransaction(day(2024, 3, 1 + i), ttExpense, 1, 0);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TTransactionsModel &m = f->dm->Transactions().tmTransactions();
    f->dm->Transactions().RefreshTransactions(0);
    m.SetRecNo(current);
    const int expected = neighborRow < 0 ? 0 : tids[neighborRow];
    // GetNeighbor also makes the row it returns the current one, which the RecNo check confirms.
    QCOMPARE(GetNeighbor(m, QStringLiteral("tid")), expected);
    if (neighborRow >= 0)
        QCOMPARE(m.RecNo(), neighborRow);
}

void TestTransactionStore::restoreLastTransaction()
{
    f->addTransaction(day(2024, 3, 1), ttExpense, 1, 0);
    const int second = f->addTransaction(day(2024, 3, 2), ttExpense, 2, 0);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TTransactionStore &s = f->dm->Transactions();
    s.RefreshTransactions(second);
    // Writes the current tid under the key alias_LastTransaction, with budget as the alias while
    // no alias function is set.
    s.SaveCurrentTransactionId();
    QCOMPARE(f->dm->Settings()->ReadInteger(QStringLiteral("budget_LastTransaction")), second);

    // Another budget file alias keeps its own entry.
    s.BudgetFileAlias = [] { return QStringLiteral("Home\\Family"); };
    s.tmTransactions().First();
    // The current row is now the first, whose id goes to the new alias's key while
    // budget_LastTransaction keeps second.
    s.SaveCurrentTransactionId();
    QCOMPARE(f->dm->Settings()->ReadInteger(QStringLiteral("budget_LastTransaction")), second);
    // A backslash in an alias does not open a section of its own.
    QCOMPARE(f->dm->Settings()->ReadInteger(QStringLiteral("Home/Family_LastTransaction")),
             s.tmTransactions().Row(0).tid);
    QVERIFY(!f->dm->Settings()->SectionExists(QStringLiteral("Home")));
    // A null alias function brings back the default budget alias.
    s.BudgetFileAlias = nullptr;

    s.RefreshTransactions(0);
    s.tmTransactions().First();
    bool called = false;
    // The saved row is in the loaded month, so the restore selects it and never asks for another
    // date.
    s.RestoreLastTransactionId([&](double) { called = true; });
    QVERIFY(!called);
    QCOMPARE(s.tmTransactions().CurrentRow()->tid, second);
}

void TestTransactionStore::restoreFallsBackToToday()
{
    const QDate today = QDate::currentDate();
    // The first row is dated yesterday, or tomorrow on the 1st, so it always stays in the current
    // month.
    const int first =
        f->addTransaction(DateToDouble(today.addDays(today.day() > 1 ? -1 : 1)), ttExpense, 1, 0);
    const int todays = f->addTransaction(Today(), ttExpense, 2, 0);
    TTransactionStore &s = f->dm->Transactions();
    f->dm->UpdateMonth(Today());
    s.RefreshTransactions(first);
    s.SaveCurrentTransactionId();
    // Deleting the saved row forces the restore to fall back.
    s.DeleteTransaction(first);
    s.RefreshTransactions(0);
    // The restore starts with no current row, so the fallback must pick one.
    s.tmTransactions().MovePastEnd();
    bool called = false;
    s.RestoreLastTransactionId([&](double) { called = true; });
    QVERIFY(!called);
    // The fallback lands on the row dated today.
    QCOMPARE(s.tmTransactions().CurrentRow()->tid, todays);
}

void TestTransactionStore::restoreFallsBackToTheNewestMonth()
{
    const int old = f->addTransaction(day(2020, 1, 10), ttExpense, 1, 0);
    const int newest = f->addTransaction(day(2021, 6, 15), ttExpense, 2, 0);
    TTransactionStore &s = f->dm->Transactions();
    // January 2020 is loaded only so old can be selected and saved.
    f->dm->UpdateMonth(day(2020, 1, 1));
    s.RefreshTransactions(old);
    s.SaveCurrentTransactionId();
    s.DeleteTransaction(old);
    // The current month holds no rows, so the restore cannot find one in the loaded period.
    f->dm->UpdateMonth(Today());
    s.RefreshTransactions(0);
    QList<double> dates;
    // The callback receives a date and must load that period itself; the restore then selects a
    // row from it.
    s.RestoreLastTransactionId([&](double date) {
        dates << date;
        f->dm->UpdateMonth(date);
        s.RefreshTransactions(0);
    });
    // Called once, with 15 June 2021, the newest date left after old was deleted.
    QCOMPARE(dates, QList<double>{day(2021, 6, 15)});
    QCOMPARE(f->dm->FromDate, day(2021, 6, 1));
    QVERIFY(!s.tmTransactions().Eof());
    QCOMPARE(s.tmTransactions().CurrentRow()->tid, newest);
}

void TestTransactionStore::transactionView_data()
{
    QTest::addColumn<int>("category"); // -1 all, 0 uncategorised, 1 Food
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("all") << -1 << QStringList{"food", "none", "null"};
    QTest::newRow("uncategorised") << 0 << QStringList{"none", "null"};
    QTest::newRow("one category") << 1 << QStringList{"food"};
}

void TestTransactionStore::transactionView()
{
    QFETCH(int, category);
    QFETCH(QStringList, notes);
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    // A fresh fixture gives Food id 1, which the one-category case passes as its filter value.
    QCOMPARE(food, 1);
    f->addTransaction(day(2024, 3, 1), ttExpense, 1, food, QStringLiteral("food"));
    const int none = f->addTransaction(day(2024, 3, 2), ttExpense, 1, 0, QStringLiteral("none"));
    // Written raw and then given a NULL catid, so the uncategorised view must treat NULL like 0.
    const qint64 null = f->insertRaw(QStringLiteral("2024-03-03"), ttExpense, 0, 1, 0);
    f->dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET catid=NULL, notes='null' WHERE tid=:t"),
        {TParam::Integer(QStringLiteral("t"), null)});
    // The 10 March row shows in no case, so the end day passed to GetTransactionView is excluded.
    f->addTransaction(day(2024, 3, 10), ttExpense, 1, 0, QStringLiteral("on the end day"));

    // The tid of none is passed so the view selects it; the range runs from 1 March up to 10
    // March.
    const auto view =
        f->dm->Transactions().GetTransactionView(category, none, day(2024, 3, 10), day(2024, 3, 1));
    QAbstractItemModelTester viewTester(view.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList got;
    for (int i = 0; i < view->RecordCount(); ++i)
        got << view->FieldValueAt(i, QStringLiteral("notes")).toString();
    QCOMPARE(got, notes);
    // The current row lands on none only where that row is in the view.
    if (category != 1)
        QCOMPARE(view->FieldValue(QStringLiteral("tid")).toInt(), none);
    const int inflowColumn = view->Query().FieldIndex(QStringLiteral("outflow"));
    // An outflow of 1 displays as 1.00 in the view's first row.
    QCOMPARE(view->data(view->index(0, inflowColumn)).toString(), QStringLiteral("1.00"));
}

void TestTransactionStore::deleteRecordAsksFirst()
{
    f->addTransaction(day(2024, 3, 1), ttExpense, 1, 0);
    f->dm->UpdateMonth(day(2024, 3, 1));
    TTransactionStore &s = f->dm->Transactions();
    s.RefreshTransactions(0);
    // The first prompt is answered No and the second Yes.
    prompts->answers = {Id::No, Id::Yes};
    f->dm->Dirty = false;
    // A No answer leaves the row, the record count and Dirty untouched.
    QVERIFY(!s.DeleteCurrentRecord());
    QVERIFY(!f->dm->Dirty);
    QCOMPARE(s.tmTransactions().RecordCount(), 1);
    QVERIFY(s.DeleteCurrentRecord());
    QVERIFY(f->dm->Dirty);
    QCOMPARE(s.tmTransactions().RecordCount(), 0);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 0);
    // Each delete asked once, and each time as a yes/no question with a question icon.
    QCOMPARE(prompts->shown.size(), 2);
    QCOMPARE(prompts->shown[0].text, QStringLiteral("Delete this record?"));
    QCOMPARE(prompts->shown[0].flags, Mb::YesNo | Mb::IconQuestion);
}

void TestTransactionStore::closedConnectionWritesNothing()
{
    // With the connection closed, every write, read and refresh below returns 0, false or nullptr
    // and leaves Dirty false.
    f->dm->DBConnectionClose();
    TTransaction t;
    t.FDate = day(2024, 3, 1);
    TTransactionStore &s = f->dm->Transactions();
    QCOMPARE(s.AddTransactionToDB(t), 0);
    QCOMPARE(s.GetTransactionCount(day(2024, 1, 1), day(2024, 12, 31)), 0);
    QVERIFY(!s.GetTransactionData(1, t));
    s.DeleteTransaction(1);
    s.RefreshTransactions(0);
    QVERIFY(!f->dm->Dirty);
    QCOMPARE(s.GetTransactionView(-1, 0, day(2024, 4, 1), day(2024, 3, 1)), nullptr);
}

QTEST_GUILESS_MAIN(TestTransactionStore)
#include "tst_transaction_store.moc"
