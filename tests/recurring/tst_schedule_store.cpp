/*
 * Tests the schedule store over a budget fixture. It covers adding, reading back and updating
 * schedule rows, and offering due occurrences through TryProcessSchedule. It also covers storing
 * the approved ones through AddScheduledTransaction, and the in-memory working table with its
 * sort, current row and search filter. The private helpers wrap these calls: addSchedule writes a
 * row, due collects the offers for a given day, approve stores one offer and nextOf reads back the
 * stored next date.
 */
#include "budget_fixture.h"
#include "recurring/schedule_store.h"

#include <QAbstractItemModelTester>
#include <QTest>

class TestScheduleStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storeAndReadBack();
    void monthlyApproval();
    void uncheckedOccurrenceIsDroppedForGood();
    void cancellingStoresNothing();
    void dueBoundaries_data();
    void dueBoundaries();
    void badStoredRowsOfferNothing();
    void deletingKeepsTransactions();
    void workingTable();

private:
    // Returns the new row's atid, and an end of 0 means no end date. Every row is a 12.5 expense
    // in category 3 with the note "gym".
    int addSchedule(double next, int stype, double end = 0, bool hold = false);
    // Collects what would be offered on `today`.
    std::vector<std::unique_ptr<TTransaction>> due(double today, int atid = 0);
    // Stores an occurrence as the approval's "Proceed" does.
    int approve(TTransaction &t);
    double nextOf(int atid);

    // A fresh fixture is built for each test function, so no rows carry over between tests. dm
    // points into it, so cleanup clears dm before resetting the fixture.
    std::unique_ptr<BudgetFixture> fixture;
    Tdm *dm = nullptr;
};

void TestScheduleStore::init()
{
    fixture = std::make_unique<BudgetFixture>();
    dm = fixture->dm.get();
    // Loads the rule captions that the working table shows in its type column.
    dm->LoadScheduleTypes();
}

void TestScheduleStore::cleanup()
{
    dm = nullptr;
    fixture.reset();
}

int TestScheduleStore::addSchedule(double next, int stype, double end, bool hold)
{
    TSchedule s;
    s.FDate = next;
    s.FScheduleType = stype;
    s.FEndDate = end;
    s.FHold = hold;
    s.FTransactionType = ttExpense;
    s.FAmountOut = money("12.5");
    s.FCategory = 3;
    s.FNotes = QStringLiteral("gym");
    return dm->Schedules().AddScheduleToDB(s);
}

// The callback receives each offered occurrence. A return count that differs from the number
// received only logs a warning, so the size checks in the tests are what catch it.
std::vector<std::unique_ptr<TTransaction>> TestScheduleStore::due(double today, int atid)
{
    std::vector<std::unique_ptr<TTransaction>> offered;
    const int count = dm->Schedules().TryProcessSchedule(
        atid, [&](std::unique_ptr<TTransaction> t) { offered.push_back(std::move(t)); }, today);
    if (count != int(offered.size()))
        qWarning("count %d differs from %zu offered", count, offered.size());
    return offered;
}

// The store is handed the write to use for the occurrence, here the ordinary transaction write.
// The tests take a positive result as stored.
int TestScheduleStore::approve(TTransaction &t)
{
    return dm->Schedules().AddScheduledTransaction(
        t, [this](TTransaction &x) { return dm->Transactions().AddTransactionToDB(x); });
}

double TestScheduleStore::nextOf(int atid)
{
    return dm->GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                               QStringLiteral("tnext"), atid);
}

// A next date with a time of day, money both in and out, type 0 and 250 characters of notes are
// stored. They come back as the bare day, income of 6 (10 in minus 4 out, out becoming 0) and the
// first 200 characters. An end date of 0 is kept as NULL.
void TestScheduleStore::storeAndReadBack()
{
    TSchedule s;
    s.FDate = day(2024, 3, 5) + 0.6; // stored as its day
    s.FScheduleType = 4;
    s.FEndDate = 0;
    s.FTransactionType = 0; // repaired on reading: money in, no category -> income
    s.FAmountIn = money("10");
    s.FAmountOut = money("4");
    s.FNotes = QString(250, QLatin1Char('n'));
    const int atid = dm->Schedules().AddScheduleToDB(s);
    QVERIFY(atid > 0);
    QCOMPARE(s.FId, atid);
    QVERIFY(dm->Dirty);
    QVERIFY(dm->GetOneField(QStringLiteral("schedule"), QStringLiteral("atid"),
                            QStringLiteral("tend"), atid)
                .isNull());

    auto rows = dm->GetTable(QStringLiteral("schedule"));
    TSchedule read;
    QVERIFY(dm->Schedules().FillSchedule(read, *rows));
    QCOMPARE(read.FDate, day(2024, 3, 5));
    QCOMPARE(read.FNotes.size(), 200);
    QCOMPARE(read.FTransactionType, int(ttIncome));
    QCOMPARE(read.FAmountIn, money("6.0"));
    QCOMPARE(read.FAmountOut, money("0.0"));
    QCOMPARE(read.FEndDate, 0.0);

    read.FEndDate = day(2024, 12, 31);
    read.FHold = true;
    dm->Schedules().UpdateScheduleInDB(read);
    rows = dm->GetTable(QStringLiteral("schedule"));
    TSchedule again;
    QVERIFY(dm->Schedules().FillSchedule(again, *rows));
    QCOMPARE(again.FEndDate, day(2024, 12, 31));
    QVERIFY(again.FHold);

    TSchedule gone;
    gone.FId = 999;
    // UpdateScheduleInDB is given an id with no row, and afterwards the table still holds exactly
    // one row.
    dm->Schedules().UpdateScheduleInDB(gone); // no such row: nothing happens
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM schedule")).toInt(), 1);
}

// From 10 Jan with today 25 Mar, the monthly rule offers 10 Jan, 10 Feb and 10 Mar, while 10 Apr
// lies after today. Each offer carries the schedule's atid and rule id. Approving all three writes
// three linked transactions and moves the stored next date to 10 Apr, so the same day then offers
// nothing.
void TestScheduleStore::monthlyApproval()
{
    const int atid = addSchedule(day(2024, 1, 10), 4);
    auto offered = due(day(2024, 3, 25));
    QCOMPARE(offered.size(), size_t(3));
    QCOMPARE(offered[0]->FDate, day(2024, 1, 10));
    QCOMPARE(offered[1]->FDate, day(2024, 2, 10));
    QCOMPARE(offered[2]->FDate, day(2024, 3, 10));
    QCOMPARE(offered[0]->FAutoId, atid);
    QCOMPARE(offered[0]->FAutoScheduleId, 4);
    QCOMPARE(offered[0]->FAmountOut, money("12.5"));
    for (auto &t : offered)
        QVERIFY(approve(*t) > 0);
    QCOMPARE(nextOf(atid), day(2024, 4, 10));
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions WHERE atid=:a"),
                        QString(), {TParam::Integer(QStringLiteral("a"), atid)})
                 .toInt(),
             3);
    QVERIFY(due(day(2024, 3, 25)).empty());
}

// Approving the first and third offers moves the next date past the third, and the skipped 10 Feb
// is not offered again.
void TestScheduleStore::uncheckedOccurrenceIsDroppedForGood()
{
    const int atid = addSchedule(day(2024, 1, 10), 4);
    auto offered = due(day(2024, 3, 25));
    QVERIFY(approve(*offered[0]) > 0);
    QVERIFY(approve(*offered[2]) > 0);
    QCOMPARE(nextOf(atid), day(2024, 4, 10));
    // Approving an earlier one after a later one never moves the date back.
    QVERIFY(approve(*offered[1]) > 0);
    QCOMPARE(nextOf(atid), day(2024, 4, 10));
    QVERIFY(due(day(2024, 3, 25)).empty());
}

// Offering alone writes nothing: the next date stays on 10 Jan, no transaction exists, and asking
// again offers the same three.
void TestScheduleStore::cancellingStoresNothing()
{
    const int atid = addSchedule(day(2024, 1, 10), 4);
    QCOMPARE(due(day(2024, 3, 25)).size(), size_t(3));
    QCOMPARE(nextOf(atid), day(2024, 1, 10));
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 0);
    QCOMPARE(due(day(2024, 3, 25)).size(), size_t(3));
}

// Every row is judged on 25 Mar 2024, and a next date equal to today counts as due. A daily rule
// ten years behind has more than 3,600 due days, yet 1000 are offered. Held and Random rows offer
// nothing. An end of 10 Feb still offers 10 Feb, giving 2. Weekly from 4 Mar offers 4, 11, 18 and
// 25 Mar.
void TestScheduleStore::dueBoundaries_data()
{
    QTest::addColumn<double>("next");
    QTest::addColumn<int>("stype");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("expected");
    const double today = day(2024, 3, 25);
    QTest::newRow("due today") << today << 4 << 0.0 << false << 1;
    QTest::newRow("due tomorrow") << today + 1 << 4 << 0.0 << false << 0;
    QTest::newRow("daily ten years behind") << day(2014, 3, 25) << 0 << 0.0 << false << 1000;
    QTest::newRow("held") << day(2024, 1, 10) << 4 << 0.0 << true << 0;
    QTest::newRow("random") << day(2024, 1, 10) << 6 << 0.0 << false << 0;
    QTest::newRow("end date stops it") << day(2024, 1, 10) << 4 << day(2024, 2, 10) << false << 2;
    QTest::newRow("end before next") << day(2024, 1, 10) << 4 << day(2024, 1, 9) << false << 0;
    QTest::newRow("weekly up to today") << day(2024, 3, 4) << 1 << 0.0 << false << 4;
}

// Offering for all schedules (atid 0) and for this one by its atid must agree. Offering stores
// nothing, so the second call sees the same row.
void TestScheduleStore::dueBoundaries()
{
    QFETCH(double, next);
    QFETCH(int, stype);
    QFETCH(double, end);
    QFETCH(bool, hold);
    QFETCH(int, expected);
    const int atid = addSchedule(next, stype, end, hold);
    QCOMPARE(int(due(day(2024, 3, 25)).size()), expected);
    QCOMPARE(int(due(day(2024, 3, 25), atid).size()), expected);
}

// Rows written straight through SQL: rule id 200, a NULL next date, next date 1899-12-30, an
// unreadable text date, and an end before the next date. None of them is offered.
void TestScheduleStore::badStoredRowsOfferNothing()
{
    auto &c = dm->Connection();
    c.Execute(QStringLiteral("INSERT INTO schedule (tnext, stype, hold, outflow) VALUES "
                             "('2024-01-01', 200, 0, 10000)"));
    c.Execute(QStringLiteral("INSERT INTO schedule (tnext, stype, hold) VALUES (NULL, 0, 0)"));
    c.Execute(
        QStringLiteral("INSERT INTO schedule (tnext, stype, hold) VALUES ('1899-12-30', 0, 0)"));
    c.Execute(QStringLiteral("INSERT INTO schedule (tnext, stype, hold) VALUES ('garbage', 1, 0)"));
    c.Execute(QStringLiteral("INSERT INTO schedule (tnext, tend, stype, hold) VALUES "
                             "('2024-01-01', '2023-01-01', 0, 0)"));
    QVERIFY(due(day(2024, 3, 25)).empty());

    // The working table still lists all five rows, and id 200 shows as the prefix text followed by
    // its number.
    dm->Schedules().LoadrecurringToMemoryTable(0);
    const TScheduleModel &model = dm->Schedules().tmSchedule();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.row(1)->tnext, Today()); // a missing next date shows as today
    const QModelIndex stype = model.index(0, TScheduleModel::colStype);
    QCOMPARE(model.data(stype).toString(), QStringLiteral("Type #200"));
}

// Deleting the schedule removes its row, but the approved transaction keeps the schedule's atid.
void TestScheduleStore::deletingKeepsTransactions()
{
    const int atid = addSchedule(day(2024, 3, 1), 4);
    auto offered = due(day(2024, 3, 25));
    QVERIFY(approve(*offered[0]) > 0);
    dm->Schedules().DeleteSchedule(atid);
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM schedule")).toInt(), 0);
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT atid FROM transactions")).toInt(), atid);
}

// Three rows: a is held and due, b is ordinary, and c is held with its next date in 2030. Loading
// with b's atid makes b the current row. Row 0, a held monthly row, shows category 3's name
// through the categoryName callback. Its raw outflow of 125000 is 12.5 kept with four decimal
// places.
void TestScheduleStore::workingTable()
{
    const int a = addSchedule(day(2024, 2, 1), 4, 0, true); // held, due
    const int b = addSchedule(day(2024, 1, 15), 1);         // ordinary
    const int c = addSchedule(day(2030, 1, 1), 4, 0, true); // held, not yet due
    dm->Schedules().categoryName = [](int catid) {
        return catid == 3 ? QStringLiteral("Sport") : QString();
    };
    TScheduleModel &model = dm->Schedules().tmSchedule();
    // QAbstractItemModelTester checks the model's signals and indexes on every later reload, sort
    // and filter.
    QAbstractItemModelTester tester(&model);
    dm->Schedules().LoadrecurringToMemoryTable(b);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.CurrentRow()->atid, b);
    QCOMPARE(model.data(model.index(0, TScheduleModel::colName)).toString(),
             QStringLiteral("Sport"));
    QCOMPARE(model.data(model.index(0, TScheduleModel::colHold)).toString(), QStringLiteral("✓"));
    QCOMPARE(model.data(model.index(0, TScheduleModel::colStype)).toString(),
             QStringLiteral("Monthly"));
    QCOMPARE(model.data(model.index(0, TScheduleModel::colTypeId)).toString(),
             QStringLiteral("Expense"));
    QCOMPARE(model.data(model.index(0, TScheduleModel::colOutflow), TScheduleModel::RawRole)
                 .toLongLong(),
             qint64(125000));
    // Only b counts on 25 Mar, so held rows are left out of the due count.
    QCOMPARE(dm->Schedules().getDueScheduleCount(day(2024, 3, 25)), 1);

    // Descending by next date the order is c, a, b, and the current row stays on b through the
    // sort and through the reload.
    model.sort(TScheduleModel::colTnext, Qt::DescendingOrder);
    QCOMPARE(model.row(0)->atid, c);
    QCOMPARE(model.CurrentRow()->atid, b);         // the current row follows the sort
    dm->Schedules().LoadrecurringToMemoryTable(0); // reload keeps sort and current row
    QCOMPARE(model.row(0)->atid, c);
    QCOMPARE(model.row(2)->atid, b);
    QCOMPARE(model.CurrentRow()->atid, b);
    Q_UNUSED(a);

    // The search box of the recurring page filters the working table, keeping the position.
    TSchedule other;
    other.FDate = day(2024, 5, 1);
    other.FScheduleType = 4;
    other.FTransactionType = ttIncome;
    other.FAmountIn = money("1500");
    other.FNotes = QStringLiteral("salary");
    dm->Schedules().AddScheduleToDB(other);
    // Reloads so the model holds four rows. "SAL" finds "salary" in spite of the case, and the
    // current row moves onto it. "12.5" matches the amount of the three gym rows, and an empty
    // filter shows all four again.
    dm->Schedules().LoadrecurringToMemoryTable(0);
    QCOMPARE(model.RecordCount(), 4);
    dm->Transactions().SetViewFilter(TViewEntity::veSchedule, QStringLiteral("SAL"));
    QCOMPARE(model.RecordCount(), 1);
    QCOMPARE(model.CurrentRow()->notes, QStringLiteral("salary"));
    dm->Transactions().SetViewFilter(TViewEntity::veSchedule, QStringLiteral("12.5"));
    QCOMPARE(model.RecordCount(), 3);
    dm->Transactions().SetViewFilter(TViewEntity::veSchedule, QString());
    QCOMPARE(model.RecordCount(), 4);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestScheduleStore)
#include "tst_schedule_store.moc"
