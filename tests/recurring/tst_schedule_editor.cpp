// The schedule editor "Recurring Transaction" and what the main window does with its result,
// driven offscreen on a real budget file.

#include "budget_fixture.h"
#include "key_typing.h"
#include "ledger/category_pick_box.h"
#include "ledger/form_category.h"
#include "modal_driver.h"
#include "recurring/form_approve_transactions.h"
#include "recurring/form_schedule.h"
#include "recurring/schedule_rules.h"
#include "shell/amount_edit.h"
#include "shell/date_edit.h"
#include "ui/category_actions.h"
#include "ui/schedule_actions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Tests the recurring-transaction editor TfmSchedule in two ways: directly, and through
// NewScheduleCommand, EditScheduleCommand and RecurCommand, which open it as a modal dialog. init
// gives each test a fresh BudgetFixture and installs a ScriptedPrompts, and cleanup removes them.
// Message boxes are therefore answered in order from prompts->answers and recorded in
// prompts->shown instead of blocking. Modal dialogs are driven by WhenModal, whose callback every
// test here sets up before the call that opens the dialog. Results are checked on the widgets, on
// schedules filled by AssignTo, and in the database through the fixture's SQL helpers.
QDate today()
{
    return QDate::currentDate();
}
} // namespace

// The fields live from init to cleanup. dm points into fixture and is never owned here.
class TestScheduleEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newScheduleDefaults();
    void everyRule_data();
    void everyRule();
    void processButtonRule_data();
    void processButtonRule();
    void zeroAmountAsks();
    void refundOpensAndSavesAsExpense();
    void notesAreLimited();
    void kindSwitchRemembersPositions();
    void endDateBox();
    void unknownRuleOpensAsMonthly();
    void categoryAddNew();
    void recurFromIncomeTransaction();
    void saveAndProcessOrdinaryWeekly();
    void editStoresChanges();
    void cancelStoresNothing();
    void typedDatesAreStoredAsTyped();
    void unreadableDateSavesNothing();
    void amountIsTypedExactly_data();
    void amountIsTypedExactly();
    void categoryListFollowsChanges();

private:
    int scheduleCount();
    int transactionCount();

    std::unique_ptr<BudgetFixture> fixture;
    std::unique_ptr<ScriptedPrompts> prompts;
    Tdm *dm = nullptr;
};

// Schedule types are loaded once per test, because every editor is built from dm->ScheduleTypes.
// The prompts are installed before any dialog can ask a question.
void TestScheduleEditor::init()
{
    fixture = std::make_unique<BudgetFixture>();
    dm = fixture->dm.get();
    dm->LoadScheduleTypes();
    prompts = std::make_unique<ScriptedPrompts>();
    SetPrompts(prompts.get());
}

// Undoes init in reverse order. The prompts are unset before they are freed, and dm is cleared
// before the fixture behind it is destroyed.
void TestScheduleEditor::cleanup()
{
    SetPrompts(nullptr);
    prompts.reset();
    dm = nullptr;
    fixture.reset();
}

// Counts stored schedule rows, which confirms that cancelled or refused edits stored nothing.
int TestScheduleEditor::scheduleCount()
{
    return fixture->scalar(QStringLiteral("SELECT count(*) FROM schedule")).toInt();
}

int TestScheduleEditor::transactionCount()
{
    return fixture->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt();
}

// An empty TSchedule opens as a new schedule: Daily, today's date, outflow, category Unknown, and
// no end date.
void TestScheduleEditor::newScheduleDefaults()
{
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(TSchedule());
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("Recurring Transaction"));
    QCOMPARE(editor.cbScheduleType->currentText(), QStringLiteral("Daily"));
    QCOMPARE(editor.cbScheduleType->count(), ScheduleRules::Count);
    // The rule drop-down shows at most 12 entries before it scrolls.
    QCOMPARE(editor.cbScheduleType->maxVisibleItems(), 12);
    QCOMPARE(editor.edDate->date(), today());
    QVERIFY(editor.rbOutFlow->isChecked());
    QCOMPARE(editor.cbCategory->currentText(), QStringLiteral("Unknown"));
    // Save and process starts enabled and as the default button, because a start of today meets
    // the rule in the tooltip below.
    QVERIFY(editor.btSaveAndProcess->isEnabled());
    QVERIFY(editor.btSaveAndProcess->isDefault());
    QVERIFY(!editor.ckEndDate->isChecked());
    QVERIFY(!editor.edDateEnd->isVisible());
    QVERIFY(editor.laNoEndDate->isVisible());
    QCOMPARE(editor.laNoEndDate->text(), QStringLiteral("no end date"));
    QCOMPARE(editor.btSaveAndProcess->toolTip(),
             QStringLiteral("Enabled for schedules until today"));
    SaveScreenshot(&editor, QStringLiteral("schedule_editor_new"));
}

// Each rule chosen in the editor, held, saved with processing from 31 January 2024: one
// transaction on that day, the schedule's next date by the rule ("Random": unchanged).
void TestScheduleEditor::everyRule_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("stype");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("next");
    // stype is the stored number, name is the text in the list, and next is the date the schedule
    // must hold after one processing from 31 January 2024. Monthly from 31 January gives 29
    // February, the last day of a leap-year February. Every two months gives 31 March.
    const struct
    {
        int stype;
        const char *name;
        QDate next;
    } rules[] = {{6, "Random", QDate(2024, 1, 31)},
                 {0, "Daily", QDate(2024, 2, 1)},
                 {1, "Weekly", QDate(2024, 2, 7)},
                 {2, "Bi-Weekly", QDate(2024, 2, 14)},
                 {3, "Semi-Monthly", QDate(2024, 2, 15)},
                 {12, "Every three weeks", QDate(2024, 2, 21)},
                 {11, "Every four weeks", QDate(2024, 2, 28)},
                 {4, "Monthly", QDate(2024, 2, 29)},
                 {13, "Every five weeks", QDate(2024, 3, 6)},
                 {14, "Every six weeks", QDate(2024, 3, 13)},
                 {5, "Yearly", QDate(2025, 1, 31)},
                 {7, "Every two months", QDate(2024, 3, 31)},
                 {8, "Every three months", QDate(2024, 4, 30)},
                 {9, "Every four months", QDate(2024, 5, 31)},
                 {10, "Every half-year", QDate(2024, 7, 31)}};
    // position is the row's index in this array, and the test expects it to equal the rule's index
    // in the editor's list.
    int position = 0;
    for (const auto &r : rules) {
        QTest::newRow(r.name) << position << r.stype << QString::fromUtf8(r.name) << r.next;
        ++position;
    }
}

// First checks that opening a stored schedule selects its rule at the right position. It then
// creates a schedule through NewScheduleCommand with the editor scripted, and checks the outcome,
// the schedule row and the single transaction.
void TestScheduleEditor::everyRule()
{
    QFETCH(int, position);
    QFETCH(int, stype);
    QFETCH(QString, name);
    QFETCH(QDate, next);
    const int food = fixture->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    // The editor opens on a stored rule at its list position.
    {
        TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
        TSchedule s;
        s.FScheduleType = stype;
        s.FDate = day(2024, 1, 31);
        editor.SetSchedule(s);
        QCOMPARE(editor.cbScheduleType->currentIndex(), position);
        QCOMPARE(editor.cbScheduleType->currentText(), name);
    }
    // The callback runs once the command opens the editor. A failing QVERIFY or QCOMPARE inside it
    // returns only from the lambda, not from the test.
    WhenModal<TfmSchedule>([&](TfmSchedule *editor) {
        editor->cbScheduleType->setCurrentIndex(position);
        editor->edDate->setDate(QDate(2024, 1, 31));
        // A new schedule starts on the first category entry, before Food is chosen.
        QCOMPARE(editor->cbCategory->currentIndex(), 0);
        editor->cbCategory->SelectId(food);
        editor->edAmount->setText(QStringLiteral("12.34"));
        editor->edNotes->setPlainText(QStringLiteral("rule ") + name);
        editor->ckScheduleHold->setChecked(true);
        QVERIFY(editor->btSaveAndProcess->isEnabled());
        QTest::mouseClick(editor->btSaveAndProcess, Qt::LeftButton);
    });
    // Blocks until the scripted editor closes. atid is the new schedule's id, tid is the
    // transaction made, and the test expects mask 63 for save and process.
    const TRecurringOutcome outcome = NewScheduleCommand(*dm);
    QVERIFY(outcome.atid > 0);
    QVERIFY(outcome.tid > 0);
    QCOMPARE(outcome.mask, 63);
    QCOMPARE(DateFromDouble(outcome.transactionDate), QDate(2024, 1, 31));
    TSchedule stored;
    auto rows = dm->GetTable(QStringLiteral("schedule"));
    // Only one schedule exists in this test, so the table's first row is the one just stored.
    QVERIFY(dm->Schedules().FillSchedule(stored, *rows));
    QCOMPARE(stored.FScheduleType, stype);
    QCOMPARE(DateFromDouble(stored.FDate), next);
    QCOMPARE(stored.FCategory, food);
    QCOMPARE(stored.FAmountOut, money("12.34"));
    QVERIFY(stored.FHold);
    TTransaction t;
    QVERIFY(dm->Transactions().GetTransactionData(outcome.tid, t));
    QCOMPARE(DateFromDouble(t.FDate), QDate(2024, 1, 31));
    // The transaction links back to its schedule through FAutoId.
    QCOMPARE(t.FAutoId, outcome.atid);
    QCOMPARE(t.FAmountOut, money("12.34"));
    QCOMPARE(t.FNotes, QStringLiteral("rule ") + name);
}

// Offsets are in days from today. The button is expected to be enabled only when the start is not
// after today and any end date is not before the start. For example, an end on the start (-10,
// -10) passes, and an end one day earlier (-10, -11) fails.
void TestScheduleEditor::processButtonRule_data()
{
    QTest::addColumn<int>("startFromToday");
    QTest::addColumn<int>("endFromToday"); // 999: no end date
    QTest::addColumn<bool>("enabled");
    QTest::newRow("today") << 0 << 999 << true;
    QTest::newRow("last month") << -31 << 999 << true;
    QTest::newRow("tomorrow") << 1 << 999 << false;
    QTest::newRow("end before start") << -10 << -11 << false;
    QTest::newRow("end on start") << -10 << -10 << true;
    QTest::newRow("end after start") << -10 << 0 << true;
}

void TestScheduleEditor::processButtonRule()
{
    QFETCH(int, startFromToday);
    QFETCH(int, endFromToday);
    QFETCH(bool, enabled);
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(TSchedule());
    editor.show();
    editor.edDate->setDate(today().addDays(startFromToday));
    if (endFromToday != 999) {
        editor.ckEndDate->setChecked(true);
        editor.edDateEnd->setDate(today().addDays(endFromToday));
    }
    // The default button follows the enabled state: Save and process when it can run, otherwise
    // Save.
    QCOMPARE(editor.btSaveAndProcess->isEnabled(), enabled);
    QCOMPARE(editor.btSaveAndProcess->isDefault(), enabled);
    QCOMPARE(editor.btSave->isDefault(), !enabled);
    // "Today" makes any start processable again (with no end date before it).
    editor.ckEndDate->setChecked(false);
    // This is the editor's today button, which the checks below show resets the start date to
    // today.
    QTest::mouseClick(editor.SpeedButton1, Qt::LeftButton);
    QCOMPARE(editor.edDate->date(), today());
    QVERIFY(editor.btSaveAndProcess->isEnabled());
}

// A save with no amount asks once. Answering No keeps the dialog open with its input, and
// answering Yes lets it close as saved.
void TestScheduleEditor::zeroAmountAsks()
{
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(TSchedule());
    editor.show();
    editor.edNotes->setPlainText(QStringLiteral("kept"));
    // Answers are used in order: No for the first save, Yes for the second.
    prompts->answers = {Id::No, Id::Yes};
    QTest::mouseClick(editor.btSave, Qt::LeftButton);
    QCOMPARE(editor.result(), 0);
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.edNotes->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().text,
             QStringLiteral("The recurring amount was not set. Continue?"));
    // No, the second button, is the default.
    QCOMPARE(prompts->shown.first().flags, Mb::YesNo | Mb::IconWarning | Mb::DefButton2);
    QTest::mouseClick(editor.btSave, Qt::LeftButton);
    QCOMPARE(editor.result(), int(TfmSchedule::mrSaved));
    // A set amount asks nothing.
    TfmSchedule second(dm->ScheduleTypes, dm->Categories());
    second.SetSchedule(TSchedule());
    second.edAmount->setText(QStringLiteral("3"));
    // The second editor is never shown, yet the click still closes it with mrSaveAndProcess.
    QTest::mouseClick(second.btSaveAndProcess, Qt::LeftButton);
    QCOMPARE(second.result(), int(TfmSchedule::mrSaveAndProcess));
    // The count rose to 2 only through the first editor's second save, so a set amount adds no
    // prompt.
    QCOMPARE(prompts->shown.size(), 2);
}

// A refund schedule keeps its amount in FAmountIn. It opens as an outflow, and AssignTo turns it
// into an expense: the 7 moves to FAmountOut, FAmountIn becomes 0, and the category stays.
void TestScheduleEditor::refundOpensAndSavesAsExpense()
{
    const int food = fixture->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    TSchedule s;
    s.FTransactionType = ttRefund;
    s.FAmountIn = money("7");
    s.FCategory = food;
    s.FScheduleType = 4;
    s.FDate = day(2024, 6, 1);
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(s);
    QVERIFY(editor.rbOutFlow->isChecked());
    QCOMPARE(editor.Amount(), money("7"));
    QCOMPARE(editor.cbCategory->currentText(), QStringLiteral("Food"));
    editor.AssignTo(s);
    QCOMPARE(s.FTransactionType, int(ttExpense));
    QCOMPARE(s.FAmountOut, money("7.0"));
    QCOMPARE(s.FAmountIn, money("0.0"));
    QCOMPARE(s.FCategory, food);
}

void TestScheduleEditor::notesAreLimited()
{
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(TSchedule());
    editor.show();
    editor.edNotes->setFocus();
    // 250 characters are typed, and the field must cut them to NotesSize.
    QTest::keyClicks(editor.edNotes, QString(250, QLatin1Char('n')));
    QCOMPARE(editor.edNotes->toPlainText().size(), TfmSchedule::NotesSize);
}

// Each flow direction keeps its own category position. Beta at 2 is remembered for outflow and
// Wages at 1 for inflow, and each is restored on every switch.
void TestScheduleEditor::kindSwitchRemembersPositions()
{
    fixture->addCategory(QStringLiteral("Alpha"), ctExpenseCategory);
    fixture->addCategory(QStringLiteral("Beta"), ctExpenseCategory);
    fixture->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(TSchedule());
    editor.cbCategory->setCurrentIndex(2); // Beta
    editor.rbInFlow->setChecked(true);
    // Selector still reports the outflow position 2 after the switch to inflow.
    QCOMPARE(editor.cbCategory->Selector(), 2);
    QCOMPARE(editor.cbCategory->currentIndex(), 0); // "Unknown" the first time
    editor.cbCategory->setCurrentIndex(1);          // Wages
    editor.rbOutFlow->setChecked(true);
    QCOMPARE(editor.cbCategory->currentText(), QStringLiteral("Beta"));
    editor.rbInFlow->setChecked(true);
    QCOMPARE(editor.cbCategory->currentText(), QStringLiteral("Wages"));
    TSchedule s;
    editor.edAmount->setText(QStringLiteral("100"));
    editor.AssignTo(s);
    QCOMPARE(s.FTransactionType, int(ttIncome));
    QCOMPARE(s.FAmountIn, money("100.0"));
    QCOMPARE(dm->Categories().GetCategoryNameById(0, s.FCategory), QStringLiteral("Wages"));
    QCOMPARE(editor.cbCategory->PopupWidthFactor, 1.5);
}

// Unchecking the end-date box makes AssignTo store 0.0. Checking it again while the picker holds a
// day after today resets the picker to today, and the start date stays untouched.
void TestScheduleEditor::endDateBox()
{
    TSchedule s;
    s.FDate = day(2024, 1, 1);
    s.FEndDate = day(2024, 12, 31);
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(s);
    editor.show();
    QVERIFY(editor.ckEndDate->isChecked());
    QVERIFY(editor.edDateEnd->isVisible());
    QCOMPARE(editor.edDateEnd->date(), QDate(2024, 12, 31));
    editor.ckEndDate->setChecked(false);
    QVERIFY(!editor.edDateEnd->isVisible());
    QVERIFY(editor.laNoEndDate->isVisible());
    editor.AssignTo(s);
    QCOMPARE(s.FEndDate, 0.0);
    // Checking it with a picker after today starts it at today.
    editor.edDateEnd->setDate(today().addDays(40));
    editor.ckEndDate->setChecked(true);
    QCOMPARE(editor.edDateEnd->date(), today());
    editor.AssignTo(s);
    QCOMPARE(DateFromDouble(s.FEndDate), today());
    QCOMPARE(DateFromDouble(s.FDate), QDate(2024, 1, 1));
}

// A rule number and a transaction type the editor has no entry for open as Monthly and outflow,
// and the amount in FAmountOut still shows.
void TestScheduleEditor::unknownRuleOpensAsMonthly()
{
    TSchedule s;
    s.FScheduleType = 20;
    s.FTransactionType = 9;
    s.FAmountOut = money("4");
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(s);
    QCOMPARE(editor.cbScheduleType->currentText(), QStringLiteral("Monthly"));
    QVERIFY(editor.rbOutFlow->isChecked());
    QCOMPARE(editor.Amount(), money("4"));
}

void TestScheduleEditor::categoryAddNew()
{
    fixture->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    // "Add new..." runs the window's add action.
    editor.cbCategory->AddCategory = [this](int kind) { return AddCategoryAction(*dm, kind); };
    TSchedule s;
    s.FTransactionType = ttIncome;
    editor.SetSchedule(s);
    editor.cbCategory->setCurrentIndex(1);
    // The last entry is the "Add new..." item, placed after the categories.
    const int last = editor.cbCategory->count() - 1;
    QCOMPARE(editor.cbCategory->itemText(last), QStringLiteral("Add new..."));
    // Closing the category editor returns to the previous choice.
    WhenModal<TfmCategory>(
        [](TfmCategory *category) { QTest::mouseClick(category->btCancel, Qt::LeftButton); });
    editor.cbCategory->setCurrentIndex(last);
    // activated is emitted by hand because QComboBox emits it only on user interaction, not from
    // setCurrentIndex.
    emit editor.cbCategory->activated(last);
    QCOMPARE(editor.cbCategory->currentText(), QStringLiteral("Wages"));
    // Saving one selects it.
    WhenModal<TfmCategory>([](TfmCategory *category) {
        // The category editor opens on income because the schedule is an income schedule.
        QVERIFY(category->rbInFlow->isChecked());
        category->edName->setText(QStringLiteral("Bonus"));
        QTest::mouseClick(category->btOk, Qt::LeftButton);
    });
    editor.cbCategory->setCurrentIndex(last);
    emit editor.cbCategory->activated(last);
    QCOMPARE(editor.cbCategory->currentText(), QStringLiteral("Bonus"));
    QCOMPARE(dm->Categories().GetCategoryTypeById(0, editor.cbCategory->CategoryId()),
             int(ctIncomeCategory));
}

// RecurCommand opens the editor filled from a transaction, carrying over its kind, category,
// amount and notes. The rule is Random, the date is today rather than the transaction's 3
// February, there is no end date, and the schedule is not held.
void TestScheduleEditor::recurFromIncomeTransaction()
{
    const int wages = fixture->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    const int tid =
        fixture->addTransaction(day(2024, 2, 3), ttIncome, 50, wages, QStringLiteral("gift"));
    TTransaction t;
    QVERIFY(dm->Transactions().GetTransactionData(tid, t));
    WhenModal<TfmSchedule>([&](TfmSchedule *editor) {
        QVERIFY(editor->rbInFlow->isChecked());
        QCOMPARE(editor->cbCategory->currentText(), QStringLiteral("Wages"));
        QCOMPARE(editor->Amount(), money("50"));
        QCOMPARE(editor->edNotes->toPlainText(), QStringLiteral("gift"));
        QCOMPARE(editor->cbScheduleType->currentText(), QStringLiteral("Random"));
        QCOMPARE(editor->edDate->date(), today());
        QVERIFY(!editor->ckEndDate->isChecked());
        QVERIFY(!editor->ckScheduleHold->isChecked());
        SaveScreenshot(editor, QStringLiteral("schedule_editor_recur"));
        QTest::mouseClick(editor->btSaveAndProcess, Qt::LeftButton);
    });
    const TRecurringOutcome outcome = RecurCommand(*dm, t);
    QCOMPARE(transactionCount(), 2);
    // The new transaction is expected to get a higher id than its source.
    QVERIFY(outcome.tid > tid);
    TTransaction made;
    QVERIFY(dm->Transactions().GetTransactionData(outcome.tid, made));
    QCOMPARE(DateFromDouble(made.FDate), today());
    QCOMPARE(made.FAmountIn, money("50.0"));
    QCOMPARE(made.FCategory, wages);
    QCOMPARE(made.FAutoId, outcome.atid);
    TSchedule stored;
    // The current record of tmSchedule is the schedule just stored, and it is read back by its
    // record number.
    QVERIFY(dm->Schedules().FillSchedule(stored, dm->Schedules().tmSchedule().RecNo()));
    QCOMPARE(stored.FId, outcome.atid);
    QCOMPARE(stored.FScheduleType, ScheduleRules::RandomId);
    QCOMPARE(DateFromDouble(stored.FDate), today());
}

// A weekly schedule starting 21 days ago offers four dates: 21, 14 and 7 days ago, and today.
// Proceeding creates all four transactions and moves the schedule's next date to a week from
// today.
void TestScheduleEditor::saveAndProcessOrdinaryWeekly()
{
    int offered = 0;
    WhenModal<TfmSchedule>([&](TfmSchedule *editor) {
        editor->cbScheduleType->setCurrentIndex(ScheduleRules::GetScheduleIndexById(1));
        editor->edDate->setDate(today().addDays(-21));
        editor->edAmount->setText(QStringLiteral("9"));
        // The approval dialog is nested, so its handler is set up inside the editor's callback,
        // before the click that opens it.
        WhenModal<TfmApproveTransactions>([&](TfmApproveTransactions *approve) {
            offered = approve->lvApprove->topLevelItemCount();
            QTest::mouseClick(approve->btProceed, Qt::LeftButton);
        });
        QTest::mouseClick(editor->btSaveAndProcess, Qt::LeftButton);
    });
    const TRecurringOutcome outcome = NewScheduleCommand(*dm);
    QCOMPARE(offered, 4);
    QCOMPARE(transactionCount(), 4);
    QCOMPARE(outcome.mask, 63);
    TTransaction last;
    QVERIFY(dm->Transactions().GetTransactionData(outcome.tid, last));
    QCOMPARE(DateFromDouble(last.FDate), today());
    QCOMPARE(DateFromDouble(dm->GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                                QStringLiteral("tnext"), outcome.atid)),
             today().addDays(7));
}

void TestScheduleEditor::editStoresChanges()
{
    const int atid = fixture->addSchedule(day(2024, 1, 10), 0, 4, 0, 800);
    // Loads this schedule so that EditScheduleCommand edits it.
    dm->Schedules().LoadrecurringToMemoryTable(atid);
    WhenModal<TfmSchedule>([](TfmSchedule *editor) {
        QCOMPARE(editor->Amount(), money("800"));
        QCOMPARE(editor->cbScheduleType->currentText(), QStringLiteral("Monthly"));
        editor->edAmount->setText(QStringLiteral("850"));
        QTest::mouseClick(editor->btSave, Qt::LeftButton);
    });
    const TRecurringOutcome outcome = EditScheduleCommand(*dm);
    QCOMPARE(outcome.atid, atid);
    // Saving without processing gives mask 34 and no transaction id, and the edit stays on the
    // same single row.
    QCOMPARE(outcome.mask, 34);
    QCOMPARE(outcome.tid, 0);
    QCOMPARE(scheduleCount(), 1);
    QCOMPARE(fixture->scalar(QStringLiteral("SELECT outflow FROM schedule")).toDouble(), 850.0);
}

void TestScheduleEditor::cancelStoresNothing()
{
    // Cancel must store nothing and give mask 0, even with an amount typed.
    WhenModal<TfmSchedule>([](TfmSchedule *editor) {
        editor->edAmount->setText(QStringLiteral("5"));
        QTest::mouseClick(editor->btCancel, Qt::LeftButton);
    });
    const TRecurringOutcome outcome = NewScheduleCommand(*dm);
    QCOMPARE(outcome.mask, 0);
    QCOMPARE(scheduleCount(), 0);
}

void TestScheduleEditor::typedDatesAreStoredAsTyped()
{
    // US English makes both fields show and read dates as month/day/year with four-digit years.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    TSchedule s;
    s.FDate = day(2026, 12, 5);
    s.FScheduleType = 4;
    editor.SetSchedule(s);
    editor.show();
    // Four-digit years in both fields.
    QCOMPARE(editor.edDate->text(), QStringLiteral("12/5/2026"));
    editor.ckEndDate->setChecked(true);
    QVERIFY(editor.edDateEnd->text().endsWith(QString::number(today().year())));
    QTest::mouseClick(editor.edDate, Qt::LeftButton);
    TypeKeys(editor.edDate, QStringLiteral("^A11/20/2026"));
    // "1/31/30+" is stored as 2030-02-01: the year 30 is read as 2030, and the trailing "+" moves
    // one day on.
    TypeKeys(editor.edDateEnd, QStringLiteral("^A1/31/30+"));
    editor.edAmount->setText(QStringLiteral("12"));
    QTest::mouseClick(editor.btSave, Qt::LeftButton);
    QCOMPARE(editor.result(), int(TfmSchedule::mrSaved));
    editor.AssignTo(s);
    QVERIFY(dm->Schedules().AddScheduleToDB(s) > 0);
    QCOMPARE(
        fixture->scalar(QStringLiteral("SELECT tnext || ' ' || tend FROM schedule")).toString(),
        QStringLiteral("2026-11-20 2030-02-01"));
    // The default locale is restored so that later tests see the system locale.
    QLocale::setDefault(QLocale::system());
}

// Columns: the keys typed, the text the field must show, whether Save closes the dialog as saved,
// and the amount AssignTo must give.
void TestScheduleEditor::amountIsTypedExactly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("stored");
    QTest::newRow("cents") << "1234.56"
                           << "1234.56" << true << "1234.56";
    QTest::newRow("grouped") << "1,234.5"
                             << "1,234.5" << true << "1234.5";
    QTest::newRow("four decimals") << "0.0005"
                                   << "0.0005" << true << "0.0005";
    // The fifth-decimal keystroke is dropped, so the field shows 1.0000 and stores 1.
    QTest::newRow("fifth decimal refused") << "1.00005"
                                           << "1.0000" << true << "1";
    QTest::newRow("the cap") << "999999999.9999"
                             << "999999999.9999" << true << "999999999.9999";
    // The tenth integer digit is dropped, so at most nine integer digits are kept.
    QTest::newRow("past the cap") << "9999999999"
                                  << "999999999" << true << "999999999";
    QTest::newRow("no sign") << "-5"
                             << "5" << true << "5";
    // The "e" keystroke is dropped, so "1e3" shows as 13.
    QTest::newRow("no exponent") << "1e3"
                                 << "13" << true << "13";
    // A lone "." is no amount, so Save keeps the dialog open.
    QTest::newRow("half-way") << "."
                              << "." << false << "";
}

void TestScheduleEditor::amountIsTypedExactly()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, saved);
    QFETCH(QString, stored);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(TSchedule());
    editor.show();
    editor.edAmount->setFocus();
    QTest::keyClicks(editor.edAmount, typed);
    QCOMPARE(editor.edAmount->text(), shown);
    QTest::mouseClick(editor.btSave, Qt::LeftButton);
    // The locale is restored straight after the click, before checks that could end the test
    // early.
    QLocale::setDefault(QLocale::system());
    QCOMPARE(editor.result() == int(TfmSchedule::mrSaved), saved);
    if (!saved) {
        QVERIFY(editor.isVisible());
        // A half-typed amount is refused without any message box.
        QCOMPARE(prompts->shown.size(), 0);
        return;
    }
    TSchedule s;
    editor.AssignTo(s);
    QCOMPARE(s.FAmountOut, money(qPrintable(stored)));
}

// The date 2/30/2026 cannot be read. Save is refused with a message giving an example date in the
// current year, and the field is marked. 6/1/1850 parses but lies outside 1900 to 9998, so the
// range message follows. No schedule is stored either time.
void TestScheduleEditor::unreadableDateSavesNothing()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    editor.SetSchedule(TSchedule());
    editor.show();
    editor.edAmount->setText(QStringLiteral("12"));
    TypeKeys(editor.edDate, QStringLiteral("^A2/30/2026"));
    QVERIFY(!editor.btSaveAndProcess->isEnabled());
    QTest::mouseClick(editor.btSave, Qt::LeftButton);
    QCOMPARE(editor.result(), 0);
    QVERIFY(editor.isVisible());
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().text,
             QStringLiteral("The date cannot be read. Type a date such as 12/31/%1.")
                 .arg(today().year()));
    QVERIFY(editor.edDate->IsMarked());
    QCOMPARE(editor.edDate->text(), QStringLiteral("2/30/2026"));
    // A date the entries do not take: the same, with the range.
    TypeKeys(editor.edDate, QStringLiteral("^A6/1/1850"));
    // Typing a new date clears the mark until the next failed save.
    QVERIFY(!editor.edDate->IsMarked());
    QTest::mouseClick(editor.btSave, Qt::LeftButton);
    QCOMPARE(editor.result(), 0);
    QCOMPARE(prompts->shown.size(), 2);
    QCOMPARE(prompts->shown.last().text,
             QStringLiteral("The date must lie between 1/1/1900 and 12/31/9998."));
    QVERIFY(editor.edDate->IsMarked());
    QCOMPARE(scheduleCount(), 0);
    QLocale::setDefault(QLocale::system());
}

// The category box follows changes made through dm while the editor is open. Books sorts in at
// index 1 and the Rent choice stays. Deleting Rent drops the choice to Unknown with id 0.
void TestScheduleEditor::categoryListFollowsChanges()
{
    const int food = fixture->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rent = fixture->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    TfmSchedule editor(dm->ScheduleTypes, dm->Categories());
    TSchedule s;
    s.FCategory = rent;
    editor.SetSchedule(s);
    QCOMPARE(editor.cbCategory->CategoryId(), rent);
    // A category added elsewhere shows up in its sorted place; the choice stays.
    fixture->addCategory(QStringLiteral("Books"), ctExpenseCategory);
    QCOMPARE(editor.cbCategory->itemText(1), QStringLiteral("Books"));
    QCOMPARE(editor.cbCategory->CategoryId(), rent);
    // The chosen category deleted: "Unknown".
    dm->Categories().DeleteCategory(rent);
    QCOMPARE(editor.cbCategory->findText(QStringLiteral("Rent")), -1);
    QCOMPARE(editor.cbCategory->currentIndex(), 0);
    QCOMPARE(editor.cbCategory->CategoryId(), 0);
    // SelectId returns true when the id is in the list, so Food can still be chosen.
    QVERIFY(editor.cbCategory->SelectId(food));
}

QTEST_MAIN(TestScheduleEditor)
#include "tst_schedule_editor.moc"
