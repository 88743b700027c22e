// The search of every date: the search box's rules, newest first, read page by page.

#include "budget_fixture.h"
#include "ledger/transaction_search.h"
#include "ledger/view_filter.h"
#include "store/query.h"

#include <QAbstractItemModelTester>
#include <QTest>

// Each case builds its own fixture and reads the search model owned by that fixture's transaction
// store.
class TestTransactionSearch : public QObject
{
    Q_OBJECT

private slots:
    void matchesAsTheSearchBox_data();
    void matchesAsTheSearchBox();
    void readsPageByPage();
    void readsThroughTheDateIndex();
    void researchKeepsTheRow();
};

void TestTransactionSearch::matchesAsTheSearchBox_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("notes");
    // Each row pairs a search text with the notes it must return, newest first; GRO finds both
    // grocery notes whatever their case, with the 2024 row ahead of the 2019 one.
    QTest::newRow("notes, any case, newest first")
        << "GRO" << QStringList{"groceries 2024", "Groceries 2019"};
    QTest::newRow("category name") << "rent" << QStringList{"flat", "flat 2010"};
    // Only 12.5 begins with 12.5, while 700, 30, 800 and 3 do not, so amounts match from their
    // start.
    QTest::newRow("amount beginning") << "12.5" << QStringList{"Groceries 2019"};
    // Surrounding blanks are dropped before matching, so this finds the same rows as flat.
    QTest::newRow("blank around") << "  flat  " << QStringList{"flat", "flat 2010"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
    // An empty search returns no rows at all, unlike the working table's filter, which shows
    // everything.
    QTest::newRow("empty search shows nothing") << "" << QStringList{};
}

void TestTransactionSearch::matchesAsTheSearchBox()
{
    QFETCH(QString, search);
    QFETCH(QStringList, notes);
    BudgetFixture f;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rent = f.addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    f.addTransaction(day(2019, 5, 1), ttExpense, 12.5, food, QStringLiteral("Groceries 2019"));
    f.addTransaction(day(2010, 1, 1), ttExpense, 700, rent, QStringLiteral("flat 2010"));
    f.addTransaction(day(2024, 3, 2), ttExpense, 30, food, QStringLiteral("groceries 2024"));
    f.addTransaction(day(2024, 3, 1), ttExpense, 800, rent, QStringLiteral("flat"));
    f.addTransaction(day(2022, 3, 1), ttExpense, 3, food, QStringLiteral("bakery"));
    TTransactionSearchModel &model = f.dm->Transactions().SearchModel();
    // The tester checks the model's signals and row counts against Qt's item model contract while
    // Search rebuilds it.
    QAbstractItemModelTester tester(&model);
    model.Search(search);
    QStringList found;
    for (int row = 0; row < model.RecordCount(); ++row)
        found << model.Row(row).notes;
    QCOMPARE(found, notes);
    // With at most two matches a single page holds them all, so the model reports its end and
    // offers no further fetch.
    QVERIFY(model.AtEnd());
    QVERIFY(!model.canFetchMore(QModelIndex()));
}

void TestTransactionSearch::readsPageByPage()
{
    BudgetFixture f;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    {
        // The 450 inserts run in one database transaction, committed before the search reads them.
        TSqlTransaction work(f.dm->Connection());
        // Odd i gives a match, so 225 of the 450 rows match, dated i days after 1 January 2000;
        // the newest match is i = 449 and the oldest is i = 1.
        for (int i = 0; i < 450; ++i)
            f.addTransaction(day(2000, 1, 1) + i, ttExpense, 1, food,
                             i % 2 ? QStringLiteral("match %1").arg(i) : QStringLiteral("other"));
        work.Commit();
    }
    TTransactionSearchModel &model = f.dm->Transactions().SearchModel();
    model.Search(QStringLiteral("match"));
    // Search loads only the first page, and with 225 matches waiting the model still offers to
    // fetch more.
    QCOMPARE(model.RecordCount(), TTransactionSearchModel::PageSize);
    QVERIFY(model.canFetchMore(QModelIndex()));
    QCOMPARE(model.Row(0).notes, QStringLiteral("match 449"));
    // FetchAtLeast reads further pages until 225 rows are loaded; that is every match, so nothing
    // is left to fetch.
    model.FetchAtLeast(225);
    QCOMPARE(model.RecordCount(), 225);
    QVERIFY(!model.canFetchMore(QModelIndex()));
    // Every match once, newest first.
    for (int row = 1; row < model.RecordCount(); ++row)
        QVERIFY(model.Row(row - 1).tdate > model.Row(row).tdate);
    QCOMPARE(model.Row(224).notes, QStringLiteral("match 1"));
}

void TestTransactionSearch::readsThroughTheDateIndex()
{
    BudgetFixture f;
    // Newest first without sorting the table: the first page costs only the rows it reads.
    const auto plan = f.dm->CreateQuery(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT t.tid, t.tdate, c.name FROM transactions t LEFT JOIN "
        "categories c ON c.catid=t.catid WHERE t.tdate <= :last_date "
        "ORDER BY t.tdate DESC, t.tid DESC"));
    // Only the plan is read, so the table is empty and the date only gives the parameter a value.
    plan->SetParam(QStringLiteral("last_date"), QStringLiteral("2024-01-01"), TParamType::ptText);
    plan->Open();
    QString details;
    for (plan->First(); !plan->Eof(); plan->Next())
        details += plan->FieldByName(QStringLiteral("detail")).AsString() + QLatin1Char('\n');
    // SQLite lists a TEMP B-TREE step when it must sort the result itself, so its absence shows
    // that reading through the tdate index alone yields the order, tid tie-break included.
    QVERIFY2(details.contains(QLatin1String("INDEX tdate")), qPrintable(details));
    QVERIFY2(!details.contains(QLatin1String("TEMP B-TREE")), qPrintable(details));
}

void TestTransactionSearch::researchKeepsTheRow()
{
    BudgetFixture f;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f.addTransaction(day(2024, 1, 1), ttExpense, 1, food, QStringLiteral("tea"));
    const int kept = f.addTransaction(day(2023, 1, 1), ttExpense, 2, food, QStringLiteral("tea"));
    TTransactionSearchModel &model = f.dm->Transactions().SearchModel();
    model.Search(QStringLiteral("tea"));
    // Selects the 2023 row, the second of the two matches.
    model.SetRecNo(1);
    // The new 2025 row sorts first and pushes the selected row from position 1 to position 2.
    f.addTransaction(day(2025, 1, 1), ttExpense, 3, food, QStringLiteral("more tea"));
    model.Research();
    QCOMPARE(model.RecordCount(), 3);
    // Research reloads with the same text and finds the selected row again by its tid, not by its
    // old position.
    QCOMPARE(model.CurrentRow()->tid, kept);
}

QTEST_GUILESS_MAIN(TestTransactionSearch)
#include "tst_transaction_search.moc"
