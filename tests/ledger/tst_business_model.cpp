/*
 * Unit tests for ledger rules that need no widgets. Most of the tests hinge on how
 * RepairTransactionType picks a transaction type and nets its amounts, which is decided by a
 * category-kind lookup. The others check day-total lookups, ordered insertion into the
 * import-pattern list, and how a schedule copies a transaction. Each slot builds its own objects,
 * so the slots share no state and need no order. The repair test is table-driven: repair_data
 * declares the rows and repair runs once for each row.
 */
#include "ledger/business_model.h"
#include "test_support.h"

#include <QTest>

#include <map>

class TestBusinessModel : public QObject
{
    Q_OBJECT

private slots:
    void repair_data();
    void repair();
    void dailyTotals();
    void importPatterns();
    void scheduleFromTransaction();
};

void TestBusinessModel::repair_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<double>("expectedIn");
    QTest::addColumn<double>("expectedOut");
    // Category 1 is an expense category, 2 an income category; 99 does not exist.
    QTest::newRow("refund into expense category") << 0 << 1 << 5.0 << 0.0 << 3 << 5.0 << 0.0;
    QTest::newRow("no category, money out") << 0 << 0 << 0.0 << 12.0 << 1 << 0.0 << 12.0;
    QTest::newRow("income category nets") << 0 << 2 << 10.0 << 4.0 << 2 << 6.0 << 0.0;
    // Type 2 counts as valid, so the amounts are not netted here, unlike the row above with the
    // same category and amounts.
    QTest::newRow("valid type left alone") << 2 << 2 << 10.0 << 4.0 << 2 << 10.0 << 4.0;
    QTest::newRow("expense category, more out nets") << 0 << 1 << 4.0 << 10.0 << 1 << 0.0 << 6.0;
    // Type 7 is out of range and is repaired just like type 0; the expense category with more
    // money in becomes type 3 with the 6 net in.
    QTest::newRow("expense category, more in is refund")
        << 7 << 1 << 10.0 << 4.0 << 3 << 6.0 << 0.0;
    // Category 99 is absent from the lookup, so money alone decides the type: only money in gives
    // type 2.
    QTest::newRow("missing category, money in") << 0 << 99 << 3.0 << 0.0 << 2 << 3.0 << 0.0;
    // With equal amounts and no known category, the net is zero and the result is type 1 with both
    // sides zero.
    QTest::newRow("missing category, both nets to out") << 0 << 99 << 3.0 << 3.0 << 1 << 0.0 << 0.0;
    // Category 5 maps to kind 9, which is neither expense nor income, so the result matches the
    // no-category row.
    QTest::newRow("category of unknown kind counts as none")
        << 0 << 5 << 0.0 << 8.0 << 1 << 0.0 << 8.0;
}

void TestBusinessModel::repair()
{
    QFETCH(int, type);
    QFETCH(int, category);
    QFETCH(double, in);
    QFETCH(double, out);
    QFETCH(int, expectedType);
    QFETCH(double, expectedIn);
    QFETCH(double, expectedOut);
    // Maps category ids to kinds, with 1 as expense, 2 as income and 9 as an unknown kind; ids
    // missing from the map make the lookup return nullopt.
    const std::map<int, int> kinds{{1, 1}, {2, 2}, {5, 9}};
    const CategoryKindLookup lookup = [&](int id) -> std::optional<int> {
        const auto it = kinds.find(id);
        if (it == kinds.end())
            return std::nullopt;
        return it->second;
    };
    TTransaction t;
    t.FTransactionType = type;
    t.FCategory = category;
    t.FAmountIn = moneyOf(in);
    t.FAmountOut = moneyOf(out);
    // Repairs the transaction in place, so the checks below read the same object back.
    RepairTransactionType(t, lookup);
    QCOMPARE(t.FTransactionType, expectedType);
    QCOMPARE(t.FAmountIn, moneyOf(expectedIn));
    QCOMPARE(t.FAmountOut, moneyOf(expectedOut));
}

void TestBusinessModel::dailyTotals()
{
    TDailyTotals totals;
    totals.Add(3).FExpense = money("12.5");
    // A second item for day 3. The next checks show that it is stored but that the day's queries
    // still read the first item.
    TDailyTotal &dup = totals.Add(3);
    dup.FExpense = money("99");
    totals.Add(7).FIncome = money("40");
    totals.GetTotal(7)->FRefund = money("2");
    QCOMPARE(totals.GetTotalExpense(3), moneyOf(12.5)); // the first item of the day wins
    QCOMPARE(totals.GetTotalIncome(7), moneyOf(40.0));
    QCOMPARE(totals.GetTotalRefund(7), moneyOf(2.0));
    QCOMPARE(totals.GetTotalExpense(4), moneyOf(0.0));
    QVERIFY(totals.GetTotal(4) == nullptr);
    // The count includes the duplicate for day 3, so Add never merges items.
    QCOMPARE(totals.Count(), 3);
}

void TestBusinessModel::importPatterns()
{
    TCategoryImportPatterns patterns;
    TCategoryImportPattern &first = patterns.Add();
    QCOMPARE(first.FId, 0);
    QCOMPARE(first.FCategory, 0);
    // A fresh pattern starts with id and category 0, an empty pattern text and pattern type 1.
    QCOMPARE(int(first.FPatternType), 1);
    QVERIFY(first.FPattern.isEmpty());
    patterns[0].FPattern = QStringLiteral("B");
    // Insert(0) places the new item before the existing one, which moves "B" to index 1.
    patterns.Insert(0).FPattern = QStringLiteral("A");
    // An index past the end, here 99 with only two items, appends the item instead of failing.
    patterns.Insert(99).FPattern = QStringLiteral("C");
    QCOMPARE(patterns.Count(), 3);
    QCOMPARE(patterns[0].FPattern, QStringLiteral("A"));
    QCOMPARE(patterns[1].FPattern, QStringLiteral("B"));
    QCOMPARE(patterns[2].FPattern, QStringLiteral("C"));
}

void TestBusinessModel::scheduleFromTransaction()
{
    TTransaction t;
    // Dates are day numbers, and the schedule stores them as a double, as the comparison with
    // 45000.0 shows.
    t.FDate = 45000;
    t.FTransactionType = 3;
    t.FAmountIn = money("5");
    t.FAmountOut = money("1");
    t.FCategory = 4;
    t.FNotes = QStringLiteral("gym");
    TSchedule s;
    // Sets a non-default end date and hold flag so the test can show that AssignFromTransaction
    // resets them.
    s.FEndDate = 9;
    s.FHold = true;
    s.AssignFromTransaction(t);
    QCOMPARE(s.FDate, 45000.0);
    QCOMPARE(s.FTransactionType, 3);
    QCOMPARE(s.FAmountIn, money("5.0"));
    QCOMPARE(s.FAmountOut, money("1.0"));
    QCOMPARE(s.FCategory, 4);
    QCOMPARE(s.FNotes, QStringLiteral("gym"));
    QCOMPARE(s.FEndDate, 0.0);
    QCOMPARE(s.FHold, false);
    // Besides copying the transaction fields, the assignment sets the schedule type to 6.
    QCOMPARE(s.FScheduleType, 6);
}

QTEST_GUILESS_MAIN(TestBusinessModel)
#include "tst_business_model.moc"
