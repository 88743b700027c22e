/*
 * Widget tests of the schedule approval dialog against a real budget built fresh for each test.
 * Schedules are added through the schedule store as 9.99 expenses. collect() pins "today" so the
 * set of due occurrences never depends on the clock, and add() writes each approved occurrence
 * through the schedule and transaction stores. The tests check what Fill offers and in which
 * order, that only checked rows are written by Proceed, and that each rule's next date moves past
 * what was approved.
 */
#include "app/command.h"
#include "app/schedule_commands.h"
#include "budget_fixture.h"
#include "recurring/form_approve_transactions.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class TestApproveTransactions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void offersCheckedRowsSortedByRule();
    void uncheckedRowIsNotAdded();
    void nothingDueShowsNothing();
    void editedOccurrenceIsWhatGetsAdded();
    void checkedRowsGoAsOneCommandInListOrder();
    void sortsByAnotherColumnOnRequest();

private:
    int addSchedule(double next, int stype, const QString &notes);
    TProcessScheduleProc collect(double today);
    TAddTransactionProc add();
    int transactionCount();

    // Recreated in init for every test, so no test sees another's rows or home folder; dm only
    // borrows from it.
    std::unique_ptr<BudgetFixture> fixture;
    Tdm *dm = nullptr;
};

void TestApproveTransactions::init()
{
    fixture = std::make_unique<BudgetFixture>();
    dm = fixture->dm.get();
    // Loaded before any dialog is built, because each dialog is given dm->ScheduleTypes, which
    // supplies the rule names it shows, such as "Monthly".
    dm->LoadScheduleTypes();
}

void TestApproveTransactions::cleanup()
{
    // Cleared before the reset so dm never points into a destroyed fixture.
    dm = nullptr;
    fixture.reset();
}

int TestApproveTransactions::addSchedule(double next, int stype, const QString &notes)
{
    // Every schedule is an expense of 9.99; only the first date, the rule type and the notes vary.
    TSchedule s;
    s.FDate = next;
    s.FScheduleType = stype;
    s.FTransactionType = ttExpense;
    s.FAmountOut = money("9.99");
    s.FNotes = notes;
    return dm->Schedules().AddScheduleToDB(s);
}

TProcessScheduleProc TestApproveTransactions::collect(double today)
{
    // Lists due occurrences as of the fixed `today`; the dialog supplies atid and the callback.
    return [this, today](const TScheduleItemCallback &callback, int atid) {
        return dm->Schedules().TryProcessSchedule(atid, callback, today);
    };
}

TAddTransactionProc TestApproveTransactions::add()
{
    // Hands each occurrence to AddScheduledTransaction together with a writer that saves it
    // through the transaction store.
    return [this](TTransaction &t) {
        return dm->Schedules().AddScheduledTransaction(
            t, [this](TTransaction &x) { return dm->Transactions().AddTransactionToDB(x); });
    };
}

int TestApproveTransactions::transactionCount()
{
    return dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt();
}

void TestApproveTransactions::offersCheckedRowsSortedByRule()
{
    // With today on 25 March, weekly paper is due on 11, 18 and 25 March and monthly rent on 10
    // January, February and March: six rows. The next rent, 10 April, falls after today.
    addSchedule(day(2024, 3, 11), 1, QStringLiteral("paper")); // Weekly: 11, 18, 25 March
    addSchedule(day(2024, 1, 10), 4, QStringLiteral("rent"));  // Monthly: 10 Jan, Feb, Mar
    TfmApproveTransactions dialog(dm->Schedules(), dm->ScheduleTypes);
    QCOMPARE(dialog.Fill(0, collect(day(2024, 3, 25))), 6);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Approve Scheduled Transactions"));
    QVERIFY(dialog.ckSelectAll->isChecked());
    QVERIFY(dialog.lvApprove->alternatingRowColors());
    QCOMPARE(dialog.lvApprove->palette().color(QPalette::AlternateBase), QColor(0xCC, 0xFF, 0xCC));
    QStringList order;
    // Each row is keyed by its rule text (column 0) and its notes (column 5); every row starts
    // checked.
    for (int i = 0; i < 6; ++i) {
        const QTreeWidgetItem *item = dialog.lvApprove->topLevelItem(i);
        QCOMPARE(item->checkState(0), Qt::Checked);
        order << item->text(0) + QLatin1Char(' ') + item->text(5);
    }
    QCOMPARE(order, (QStringList{QStringLiteral("Monthly rent"), QStringLiteral("Monthly rent"),
                                 QStringLiteral("Monthly rent"), QStringLiteral("Weekly paper"),
                                 QStringLiteral("Weekly paper"), QStringLiteral("Weekly paper")}));
    // The outflow column shows 9.99, while the zero inflow in column 3 is left blank.
    QCOMPARE(dialog.lvApprove->topLevelItem(0)->text(4), QStringLiteral("9.99"));
    QCOMPARE(dialog.lvApprove->topLevelItem(0)->text(3), QString()); // zero shown blank
    // Within one rule the occurrences stay oldest first.
    QCOMPARE(dialog.occurrence(dialog.lvApprove->topLevelItem(0))->FDate, day(2024, 1, 10));
    QCOMPARE(dialog.occurrence(dialog.lvApprove->topLevelItem(2))->FDate, day(2024, 3, 10));

    // Select-all starts checked, so one click unchecks every row, and Proceed then writes nothing
    // and returns 0.
    dialog.ckSelectAll->click();
    QCOMPARE(dialog.lvApprove->topLevelItem(3)->checkState(0), Qt::Unchecked);
    QCOMPARE(dialog.Proceed(add()), 0);
    QCOMPARE(transactionCount(), 0);
}

void TestApproveTransactions::uncheckedRowIsNotAdded()
{
    const int atid = addSchedule(day(2024, 1, 10), 4, QStringLiteral("rent"));
    TfmApproveTransactions dialog(dm->Schedules(), dm->ScheduleTypes);
    QCOMPARE(dialog.Fill(0, collect(day(2024, 3, 25))), 3);
    // Row 1 is 10 February, because a rule's occurrences are listed oldest first.
    dialog.lvApprove->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // 10 February
    // Proceed returns the id of the last transaction written, here the 10 March one.
    const int last = dialog.Proceed(add());
    QVERIFY(last > 0);
    QCOMPARE(transactionCount(), 2);
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT tdate FROM transactions WHERE tid=:t"), QString(),
                        {TParam::Integer(QStringLiteral("t"), last)})
                 .toString(),
             QStringLiteral("2024-03-10"));
    // The rule's next date moves past the last approved occurrence to 10 April, even though
    // February was skipped, so a second dialog with the same today offers nothing.
    QCOMPARE(dm->GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                 QStringLiteral("tnext"), atid),
             day(2024, 4, 10));
    TfmApproveTransactions again(dm->Schedules(), dm->ScheduleTypes);
    QCOMPARE(again.Fill(0, collect(day(2024, 3, 25))), 0);
}

void TestApproveTransactions::nothingDueShowsNothing()
{
    // Due on 26 March, one day after the pinned today, so nothing is offered.
    addSchedule(day(2024, 3, 26), 4, QStringLiteral("later"));
    // Returns at once: with nothing due the dialog is never shown.
    QCOMPARE(TfmApproveTransactions::ShowForApprove(dm->Schedules(), dm->ScheduleTypes, 0, add(),
                                                    collect(day(2024, 3, 25))),
             0);
    dm->DBConnectionClose();
    // Once the connection is closed, a later today (30 March), on which the rent would be due,
    // still yields 0.
    QCOMPARE(TfmApproveTransactions::ShowForApprove(dm->Schedules(), dm->ScheduleTypes, 0, add(),
                                                    collect(day(2024, 3, 30))),
             0);
}

void TestApproveTransactions::editedOccurrenceIsWhatGetsAdded()
{
    addSchedule(day(2024, 3, 10), 4, QStringLiteral("rent"));
    TfmApproveTransactions dialog(dm->Schedules(), dm->ScheduleTypes);
    // Stands in for the edit form: it raises the amount, rewrites the notes and reports
    // acceptance. The double-click below triggers it.
    dialog.EditTransaction = [](TTransaction &t) {
        t.FAmountOut = money("1200");
        t.FNotes = QStringLiteral("rent, raised");
        return true;
    };
    QCOMPARE(dialog.Fill(0, collect(day(2024, 3, 25))), 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidgetItem *item = dialog.lvApprove->topLevelItem(0);
    const QRect rect = dialog.lvApprove->visualItemRect(item);
    QTest::mouseClick(dialog.lvApprove->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(dialog.lvApprove->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(item->text(5), QStringLiteral("rent, raised"));
    QVERIFY(dialog.Proceed(add()) > 0);
    // Money is read in ten-thousandths: 1200 × 10000 = 12000000.
    QCOMPARE(dm->GetOneMoney(QStringLiteral("SELECT outflow FROM transactions")), qint64(12000000));
}

void TestApproveTransactions::checkedRowsGoAsOneCommandInListOrder()
{
    addSchedule(day(2024, 3, 11), 1, QStringLiteral("paper"));
    const int rent = addSchedule(day(2024, 1, 10), 4, QStringLiteral("rent"));
    TfmApproveTransactions dialog(dm->Schedules(), dm->ScheduleTypes);
    QCOMPARE(dialog.Fill(0, collect(day(2024, 3, 25))), 6);
    // Rows 0 to 2 are rent, and rows 3 to 5 are paper on 11, 18 and 25 March, so row 4 is 18
    // March.
    dialog.lvApprove->topLevelItem(4)->setCheckState(0, Qt::Unchecked); // paper, 18 March
    int calls = 0;
    QList<double> dates;
    // All checked occurrences arrive in a single call, in list order, and are approved as one
    // command; the callback returns the last id written, or 0 when there is none.
    const int last = dialog.Proceed([&](const QList<TTransaction *> &occurrences) {
        ++calls;
        for (const TTransaction *t : occurrences)
            dates << t->FDate;
        const TCommandResult result = Commands::ApproveOccurrences(*dm, occurrences);
        return result.Ids.isEmpty() ? 0 : result.Ids.last();
    });
    QCOMPARE(calls, 1);
    // Five dates remain: the three rents, then paper on 11 and 25 March, with the unchecked 18
    // March left out.
    QCOMPARE(dates, (QList<double>{day(2024, 1, 10), day(2024, 2, 10), day(2024, 3, 10),
                                   day(2024, 3, 11), day(2024, 3, 25)}));
    QCOMPARE(transactionCount(), 5);
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT tdate FROM transactions WHERE tid=:t"), QString(),
                        {TParam::Integer(QStringLiteral("t"), last)})
                 .toString(),
             QStringLiteral("2024-03-25"));
    QCOMPARE(dm->GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                 QStringLiteral("tnext"), rent),
             day(2024, 4, 10));
    // Nothing checked: nothing is handed over.
    dialog.ckSelectAll->setChecked(false);
    QCOMPARE(dialog.Proceed([&](const QList<TTransaction *> &) { return ++calls; }), 0);
    QCOMPARE(calls, 1);
}

void TestApproveTransactions::sortsByAnotherColumnOnRequest()
{
    addSchedule(day(2024, 3, 11), 1, QStringLiteral("b paper"));
    addSchedule(day(2024, 3, 10), 4, QStringLiteral("a rent"));
    TfmApproveTransactions dialog(dm->Schedules(), dm->ScheduleTypes);
    QCOMPARE(dialog.Fill(0, collect(day(2024, 3, 25))), 4);
    // Sorting on the notes column puts "a rent" ahead of the three "b paper" rows, overriding the
    // default order by rule.
    dialog.lvApprove->sortByColumn(5, Qt::AscendingOrder);
    QStringList notes;
    for (int i = 0; i < 4; ++i)
        notes << dialog.lvApprove->topLevelItem(i)->text(5);
    QCOMPARE(notes, (QStringList{QStringLiteral("a rent"), QStringLiteral("b paper"),
                                 QStringLiteral("b paper"), QStringLiteral("b paper")}));
    // An edited row takes its place by its new text.
    dialog.lvApprove->topLevelItem(0)->setText(5, QStringLiteral("c rent"));
    // Sorting again places the renamed row by its new text, "c rent", which now comes last.
    dialog.lvApprove->sortByColumn(5, Qt::AscendingOrder);
    QCOMPARE(dialog.lvApprove->topLevelItem(3)->text(5), QStringLiteral("c rent"));
}

// Creates the application and runs each private slot between init and cleanup. The moc include is
// needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestApproveTransactions)
#include "tst_approve_transactions.moc"
