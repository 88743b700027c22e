// The recurring page's commands: "Process", "Process Today", delete and the tab caption, on a
// real budget file with the approval dialog driven offscreen.

#include "budget_fixture.h"
#include "modal_driver.h"
#include "recurring/form_approve_transactions.h"
#include "recurring/schedule_rules.h"
#include "shell/amount_edit.h"
#include "shell/utils.h"
#include "ui/form_transaction.h"
#include "ui/gui_prompts.h"
#include "ui/schedule_actions.h"

#include <QMessageBox>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// Exercises the recurring-page commands (ProcessScheduleCommand, DeleteScheduleCommand and
// RecurringTabCaption) against a real budget database built by BudgetFixture. Message-box answers
// come from a ScriptedPrompts object installed globally through SetPrompts, which also records
// each question shown. The approval and transaction dialogs are answered by WhenModal callbacks,
// and these are registered before the command that opens them. Every test but the caption one
// passes day(2024, 3, 25) as the command's today so due dates are fixed. init and cleanup build
// and tear down the fixture, prompts and offered list around each test.
class TestRecurringCommands : public QObject
{
    Q_OBJECT

private slots:
    // dm is a raw pointer borrowed from the fixture, so it can only be taken after the fixture
    // exists; offered is cleared because answerApproval appends to it.
    void init();
    // Prompts are uninstalled before they are destroyed so the global never points at a freed
    // object, and dm is dropped before the fixture that owns it.
    void cleanup();

    void heldScheduleMakesOneTransaction();
    void heldScheduleNotDueOrFinishedDoesNothing_data();
    void heldScheduleNotDueOrFinishedDoesNothing();
    void processOffersDueOccurrences();
    void cancelledApprovalKeepsNextDate();
    void doubleClickEditsAnOccurrenceBeforeItIsStored();
    void processTodayMovesNextDateToToday_data();
    void processTodayMovesNextDateToToday();
    void processTodayAnsweredNoDoesNothing();
    void randomDoesNothing_data();
    void randomDoesNothing();
    void deleteKeepsProducedTransactions();
    void tabCaptionCountsDueHeldSchedules();
    void zeroAmountQuestionDefaultsToNo();

private:
    // An invalid end date means no end date.
    int addSchedule(const QDate &next, int stype, bool hold, const QDate &end = QDate());
    void select(int atid);
    QDate nextDate(int atid);
    int transactionCount();
    // Answers the next approval dialog: notes the dates offered, then Proceed or Cancel.
    void answerApproval(bool proceed);

    // A fresh fixture per test, so schedules and transactions from one test never reach another.
    std::unique_ptr<BudgetFixture> fixture;
    std::unique_ptr<ScriptedPrompts> prompts;
    Tdm *dm = nullptr;
    // Sorted dates offered by the approval dialog, accumulated over every dialog answered in the
    // test.
    QList<QDate> offered;
};

void TestRecurringCommands::init()
{
    fixture = std::make_unique<BudgetFixture>();
    dm = fixture->dm.get();
    dm->LoadScheduleTypes();
    prompts = std::make_unique<ScriptedPrompts>();
    SetPrompts(prompts.get());
    offered.clear();
}

void TestRecurringCommands::cleanup()
{
    SetPrompts(nullptr);
    prompts.reset();
    dm = nullptr;
    fixture.reset();
}

int TestRecurringCommands::addSchedule(const QDate &next, int stype, bool hold, const QDate &end)
{
    // A missing end date is stored as 0; the 25 is the amount that tests read back as an outflow
    // of 25.0.
    return fixture->addSchedule(DateToDouble(next), end.isValid() ? DateToDouble(end) : 0, stype, 0,
                                25, 0, hold);
}

void TestRecurringCommands::select(int atid)
{
    // The QCOMPARE fails the test if loading did not make the requested schedule the current row,
    // which the commands act on.
    dm->Schedules().LoadrecurringToMemoryTable(atid);
    QCOMPARE(dm->Schedules().tmSchedule().CurrentRow()->atid, atid);
}

QDate TestRecurringCommands::nextDate(int atid)
{
    // tnext is stored as a day number, so it is converted back to a QDate for comparison.
    return DateFromDouble(dm->GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                              QStringLiteral("tnext"), atid));
}

int TestRecurringCommands::transactionCount()
{
    return fixture->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt();
}

void TestRecurringCommands::answerApproval(bool proceed)
{
    // Each listed item's occurrence date is collected, then sorted so the comparison does not
    // depend on list order.
    WhenModal<TfmApproveTransactions>([this, proceed](TfmApproveTransactions *approve) {
        for (int i = 0; i < approve->lvApprove->topLevelItemCount(); ++i)
            offered << DateFromDouble(
                approve->occurrence(approve->lvApprove->topLevelItem(i))->FDate);
        std::sort(offered.begin(), offered.end());
        // Proceed stores the offered occurrences; Cancel closes the dialog without storing any.
        QTest::mouseClick(proceed ? approve->btProceed : approve->btCancel, Qt::LeftButton);
    });
}

void TestRecurringCommands::heldScheduleMakesOneTransaction()
{
    // A held schedule due since 10 January; with type 4 the dates in these tests step by one
    // month.
    const int atid = addSchedule(QDate(2024, 1, 10), 4, true);
    select(atid);
    // No approval dialog is registered: a held schedule is processed without one and produces only
    // the earliest occurrence, although three are due by 25 March.
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, false, TRecurringTexts(), nullptr, day(2024, 3, 25));
    QCOMPARE(outcome.mask, 63);
    QVERIFY(outcome.tid > 0);
    QCOMPARE(outcome.atid, atid);
    QCOMPARE(DateFromDouble(outcome.transactionDate), QDate(2024, 1, 10));
    QCOMPARE(transactionCount(), 1);
    TTransaction t;
    QVERIFY(dm->Transactions().GetTransactionData(outcome.tid, t));
    QCOMPARE(DateFromDouble(t.FDate), QDate(2024, 1, 10));
    QCOMPARE(t.FAutoId, atid);
    QCOMPARE(t.FAmountOut, money("25.0"));
    // Only one step taken: 10 Jan stored, next becomes 10 Feb, which is still before 25 March.
    QCOMPARE(nextDate(atid), QDate(2024, 2, 10));
    // Still due on 25 March: the caption counts it.
    QCOMPARE(RecurringTabCaption(QStringLiteral("Recurring"),
                                 dm->Schedules().getDueScheduleCount(day(2024, 3, 25))),
             QStringLiteral("Recurring (1)"));
    // Processing a held schedule asks no question.
    QVERIFY(prompts->shown.isEmpty());
}

void TestRecurringCommands::heldScheduleNotDueOrFinishedDoesNothing_data()
{
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QDate>("end");
    // One case is not yet due on 25 March; the other is due but its end date has passed.
    QTest::newRow("next date tomorrow") << QDate(2024, 3, 26) << QDate();
    QTest::newRow("past its end date") << QDate(2024, 3, 10) << QDate(2024, 3, 1);
}

void TestRecurringCommands::heldScheduleNotDueOrFinishedDoesNothing()
{
    QFETCH(QDate, next);
    QFETCH(QDate, end);
    const int atid = addSchedule(next, 4, true, end);
    select(atid);
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, false, TRecurringTexts(), nullptr, day(2024, 3, 25));
    QCOMPARE(outcome.mask, 0);
    QCOMPARE(transactionCount(), 0);
    // Nothing stored, and the next date is left as given.
    QCOMPARE(nextDate(atid), next);
}

void TestRecurringCommands::processOffersDueOccurrences()
{
    const int atid = addSchedule(QDate(2024, 1, 10), 4, false);
    // An earlier due schedule that is not selected, to show only the current schedule's
    // occurrences are offered.
    addSchedule(QDate(2024, 1, 1), 0, false); // another schedule: not offered
    select(atid);
    answerApproval(true);
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, false, TRecurringTexts(), nullptr, day(2024, 3, 25));
    // 10 Jan, 10 Feb and 10 Mar are on or before 25 March; 10 Apr is not, so it becomes the next
    // date.
    QCOMPARE(offered, (QList<QDate>{QDate(2024, 1, 10), QDate(2024, 2, 10), QDate(2024, 3, 10)}));
    QCOMPARE(outcome.mask, 63);
    QCOMPARE(transactionCount(), 3);
    QCOMPARE(nextDate(atid), QDate(2024, 4, 10));
    QVERIFY(outcome.tid > 0);
}

void TestRecurringCommands::cancelledApprovalKeepsNextDate()
{
    const int atid = addSchedule(QDate(2024, 1, 10), 4, false);
    select(atid);
    answerApproval(false);
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, false, TRecurringTexts(), nullptr, day(2024, 3, 25));
    // The same three occurrences were offered, but Cancel stores none and keeps the next date.
    QCOMPARE(offered.size(), 3);
    QCOMPARE(outcome.tid, 0);
    QCOMPARE(outcome.mask, 0);
    QCOMPARE(transactionCount(), 0);
    QCOMPARE(nextDate(atid), QDate(2024, 1, 10));
}

void TestRecurringCommands::doubleClickEditsAnOccurrenceBeforeItIsStored()
{
    const int atid = addSchedule(QDate(2024, 3, 10), 4, false);
    select(atid);
    bool edited = false;
    WhenModal<TfmApproveTransactions>([&edited](TfmApproveTransactions *approve) {
        QCOMPARE(approve->lvApprove->topLevelItemCount(), 1);
        QTreeWidgetItem *item = approve->lvApprove->topLevelItem(0);
        // The editor opens modally from the double-click handler, so its watcher must be set up
        // inside the approval callback before the signal is emitted.
        WhenModal<TfmTransaction>([&edited](TfmTransaction *dialog) {
            QCOMPARE(dialog->edAmount->text(), QStringLiteral("25.00"));
            dialog->edAmount->setText(QStringLiteral("31.40"));
            dialog->btSave->click();
            edited = true;
        });
        emit approve->lvApprove->itemDoubleClicked(item, 0);
        // The edit is written back to the pending occurrence while the approval dialog is still
        // open.
        QCOMPARE(approve->occurrence(item)->FAmountOut, money("31.40"));
        QTest::mouseClick(approve->btProceed, Qt::LeftButton);
    });
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, false, TRecurringTexts(), nullptr, day(2024, 3, 25));
    QVERIFY(edited);
    QVERIFY(outcome.tid > 0);
    // The stored outflow is read as an integer: 31.40 is kept as 314000, four decimal places.
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT outflow + 0 FROM transactions WHERE tid = %1")
                              .arg(outcome.tid))
                 .toLongLong(),
             qint64(314000));
    QCOMPARE(nextDate(atid), QDate(2024, 4, 10));
}

void TestRecurringCommands::processTodayMovesNextDateToToday_data()
{
    QTest::addColumn<QDate>("next");
    QTest::newRow("next week") << QDate(2024, 4, 1);
    // With today 25 March, the 25 Jan and 25 Feb occurrences are not offered; only today is.
    QTest::newRow("two months back: overdue occurrences dropped") << QDate(2024, 1, 25);
}

void TestRecurringCommands::processTodayMovesNextDateToToday()
{
    QFETCH(QDate, next);
    const int atid = addSchedule(next, 4, false);
    select(atid);
    // Yes answers the set-as-today question; the approval dialog is then proceeded.
    prompts->answers = {Id::Yes};
    answerApproval(true);
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, true, TRecurringTexts(), nullptr, day(2024, 3, 25));
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().text,
             QStringLiteral("Set next schedule as today and process?"));
    QCOMPARE(prompts->shown.first().flags, Mb::YesNo | Mb::IconQuestion);
    QCOMPARE(offered, QList<QDate>{QDate(2024, 3, 25)});
    QCOMPARE(outcome.mask, 63);
    QCOMPARE(DateFromDouble(outcome.transactionDate), QDate(2024, 3, 25));
    QCOMPARE(transactionCount(), 1);
    // The next date moves one step past today, not past the old next date.
    QCOMPARE(nextDate(atid), QDate(2024, 4, 25));
}

void TestRecurringCommands::processTodayAnsweredNoDoesNothing()
{
    const int atid = addSchedule(QDate(2024, 4, 1), 4, false);
    select(atid);
    // No approval watcher is registered: answering No must stop before any dialog opens.
    prompts->answers = {Id::No};
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, true, TRecurringTexts(), nullptr, day(2024, 3, 25));
    QCOMPARE(outcome.mask, 0);
    QCOMPARE(nextDate(atid), QDate(2024, 4, 1));
}

void TestRecurringCommands::randomDoesNothing_data()
{
    QTest::addColumn<int>("stype");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<bool>("asToday");
    QTest::newRow("Random") << ScheduleRules::RandomId << false << false;
    QTest::newRow("Random held") << ScheduleRules::RandomId << true << false;
    QTest::newRow("Random as today") << ScheduleRules::RandomId << false << true;
    // Type 20 is a rule id the processing does not handle.
    QTest::newRow("unknown rule") << 20 << true << false;
}

void TestRecurringCommands::randomDoesNothing()
{
    QFETCH(int, stype);
    QFETCH(bool, hold);
    QFETCH(bool, asToday);
    const int atid = addSchedule(QDate(2024, 1, 10), stype, hold);
    select(atid);
    // Yes is scripted so an as-today question, if asked, would let the command go on; the outcome
    // must still be empty.
    prompts->answers = {Id::Yes};
    bool shown = false;
    // Any dialog that opens is noted and rejected, so the test fails instead of hanging.
    WhenModal<QDialog>(
        [&](QDialog *dialog) {
            shown = true;
            dialog->reject();
        },
        300);
    const TRecurringOutcome outcome =
        ProcessScheduleCommand(*dm, asToday, TRecurringTexts(), nullptr, day(2024, 3, 25));
    // Waits after the command so a dialog opened late would still be seen before shown is checked.
    QTest::qWait(400);
    QVERIFY(!shown);
    QCOMPARE(outcome.mask, 0);
    QCOMPARE(outcome.tid, 0);
    QCOMPARE(transactionCount(), 0);
    QCOMPARE(nextDate(atid), QDate(2024, 1, 10));
}

void TestRecurringCommands::deleteKeepsProducedTransactions()
{
    const int first = addSchedule(QDate(2024, 1, 10), 4, true);
    const int second = addSchedule(QDate(2024, 1, 11), 4, true);
    select(first);
    const int tid =
        ProcessScheduleCommand(*dm, false, TRecurringTexts(), nullptr, day(2024, 3, 25)).tid;
    QVERIFY(tid > 0);
    select(first);
    // The first delete is answered No, the second Yes.
    prompts->answers = {Id::No, Id::Yes};
    // Declining the question deletes nothing, so both schedules remain.
    QCOMPARE(DeleteScheduleCommand(*dm).mask, 0);
    QCOMPARE(fixture->scalar(QStringLiteral("SELECT count(*) FROM schedule")).toInt(), 2);
    const TRecurringOutcome outcome = DeleteScheduleCommand(*dm);
    QCOMPARE(prompts->shown.last().text, QStringLiteral("Delete selected item?"));
    // After the deletion the other schedule becomes current and is reported in the outcome.
    QCOMPARE(outcome.mask, 2);
    QCOMPARE(outcome.atid, second);
    QCOMPARE(dm->Schedules().tmSchedule().CurrentRow()->atid, second);
    QCOMPARE(fixture->scalar(QStringLiteral("SELECT count(*) FROM schedule")).toInt(), 1);
    TTransaction t;
    QVERIFY(dm->Transactions().GetTransactionData(tid, t));
    // The produced transaction survives and still carries the deleted schedule's id.
    QCOMPARE(t.FAutoId, first);
}

void TestRecurringCommands::tabCaptionCountsDueHeldSchedules()
{
    // A zero count gives the bare title; any other count is appended in parentheses.
    QCOMPARE(RecurringTabCaption(QStringLiteral("Recurring"), 0), QStringLiteral("Recurring"));
    QCOMPARE(RecurringTabCaption(QStringLiteral("Wiederkehrend"), 2),
             QStringLiteral("Wiederkehrend (2)"));
    // The overload taking only the data module uses the real current date, so the schedules are
    // placed relative to it.
    const QDate today = QDate::currentDate();
    addSchedule(today.addDays(-3), 4, true);
    addSchedule(today.addMonths(-2), 1, true);
    addSchedule(today.addDays(-3), 4, false);                      // not held
    addSchedule(today.addDays(5), 4, true);                        // not yet due
    addSchedule(today.addDays(-3), ScheduleRules::RandomId, true); // Random
    addSchedule(today.addDays(-3), 4, true, today.addDays(-10));   // finished
    // Reloads the schedule list so the caption counts the schedules just inserted.
    dm->Schedules().RefreshRecurring();
    // Only the first two are held, due and not finished; the other four are each excluded for the
    // reason noted beside them.
    QCOMPARE(RecurringTabCaption(*dm), QStringLiteral("Recurring (2)"));
    TRecurringTexts texts;
    texts.Recurring = QStringLiteral("Ricorrenti");
    QCOMPARE(RecurringTabCaption(*dm, texts), QStringLiteral("Ricorrenti (2)"));
}

// The real message box of the editor's zero-amount question: warning icon, No as the default.
void TestRecurringCommands::zeroAmountQuestionDefaultsToNo()
{
    // The real message-box prompts replace the scripted ones for this test only.
    TGuiPrompts gui;
    SetPrompts(&gui);
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModal<QMessageBox>([&](QMessageBox *box) {
        text = box->text();
        icon = box->icon();
        defaultButton = box->standardButton(box->defaultButton());
        // Return presses the default button, so the answer shows which button is the default.
        QTest::keyClick(box, Qt::Key_Return);
    });
    const int answer = ShowMessageBox(TRecurringTexts().AmountNotSet,
                                      Mb::YesNo | Mb::IconWarning | Mb::DefButton2);
    // Restored before the checks, since a failing QCOMPARE returns early and would leave the
    // global pointing at the destroyed local gui.
    SetPrompts(prompts.get());
    QCOMPARE(text, QStringLiteral("The recurring amount was not set. Continue?"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(defaultButton, QMessageBox::No);
    QCOMPARE(answer, int(Id::No));
}

QTEST_MAIN(TestRecurringCommands)
#include "tst_recurring_commands.moc"
