// The transaction dialog on a real budget file: new, edit and re-file through the commands,
// its category lists by type, what it refuses, and editing an occurrence in the approval of
// recurring transactions.

#include "budget_fixture.h"
#include "key_typing.h"
#include "ledger/transactions_model.h"
#include "modal_driver.h"
#include "recurring/form_approve_transactions.h"
#include "shell/date_edit.h"
#include "ui/category_combo_box.h"
#include "ui/entry_fields.h"
#include "ui/form_transaction.h"
#include "ui/transaction_actions.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

// Each test works on its own budget with four categories and March 2024 as the shown period, all
// set up in init.
class TestFormTransaction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newTransaction();
    void editRefilesAndKeepsTheReference();
    void cancelChangesNothing();
    void listsFollowTheType();
    void refundShowsItsInflowAndTheExpenseList();
    void refuses_data();
    void refuses();
    void tabOrder();
    void typedDateOfAnotherMonthIsStored();
    void unreadableDateKeepsTheDialogOpen();

private:
    // Money columns as the stored ten-thousandths.
    QVariant column(int tid, const QString &name)
    {
        // inflow and outflow are the only money columns; any other name is selected as stored.
        const bool money = name == QLatin1String("inflow") || name == QLatin1String("outflow");
        // The tid is bound as the :t parameter. The column name itself goes into the query text.
        return fixture->scalar(
            QStringLiteral("SELECT ") +
                (money ? QStringLiteral("CAST(%1 AS INTEGER)").arg(name) : name) +
                QStringLiteral(" FROM transactions WHERE tid=:t"),
            {TParam::Integer(QStringLiteral("t"), tid)});
    }

    // Recreated in init for every test, so each test starts with the same four categories and no
    // transactions.
    std::unique_ptr<BudgetFixture> fixture;
    // Created after the fixture in init and released before it in cleanup.
    std::unique_ptr<ScriptedPrompts> prompts;
    // Borrowed from the fixture and valid only until cleanup resets it.
    Tdm *dm = nullptr;
    // Category ids filled in by init; the tests select and compare against these values.
    int food = 0;
    int rent = 0;
    int salary = 0;
    int bonus = 0;
};

void TestFormTransaction::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    fixture = std::make_unique<BudgetFixture>();
    prompts = std::make_unique<ScriptedPrompts>();
    dm = fixture->dm.get();
    food = fixture->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    rent = fixture->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    salary = fixture->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    bonus = fixture->addCategory(QStringLiteral("Bonus"), ctIncomeCategory);
    // Sets the shown period to March 2024. The edit test relies on this when the edited row moves
    // to April.
    dm->UpdateMonth(day(2024, 3, 1));
}

void TestFormTransaction::cleanup()
{
    // The prompts go first, then the fixture, and the locale returns to the system default for
    // whatever runs next.
    prompts.reset();
    fixture.reset();
    QLocale::setDefault(QLocale::system());
}

void TestFormTransaction::newTransaction()
{
    // WhenModal runs this callback once the dialog opens modally inside NewTransaction below, so
    // the checks act on the live dialog.
    WhenModal<TfmTransaction>([this](TfmTransaction *dialog) {
        TfmTransaction &d = *dialog;
        // A new transaction starts on today's date as an outflow.
        QCOMPARE(d.edDate->date(), QDate::currentDate());
        QVERIFY(d.rbOutFlow->isChecked());
        d.rbInFlow->click();
        d.edDate->setDate(QDate(2024, 3, 20));
        QVERIFY(d.cbCategory->SelectCategoryId(salary));
        d.edNotes->setPlainText(QStringLiteral("March"));
        // Typed with a thousands separator, 2,500.25 is stored as 25002500 ten-thousandths.
        QTest::keyClicks(d.edAmount, QStringLiteral("2,500.25"));
        // Enter in the amount saves.
        QTest::keyClick(d.edAmount, Qt::Key_Return);
    });
    TTransaction t;
    QVERIFY(TransactionActions::NewTransaction(*dm, t));
    QVERIFY(t.FId > 0);
    QCOMPARE(column(t.FId, QStringLiteral("typeid")).toInt(), int(ttIncome));
    QCOMPARE(column(t.FId, QStringLiteral("inflow")).toLongLong(), qint64(25002500));
    QCOMPARE(column(t.FId, QStringLiteral("outflow")).toLongLong(), qint64(0));
    QCOMPARE(column(t.FId, QStringLiteral("catid")).toInt(), salary);
    QCOMPARE(column(t.FId, QStringLiteral("tdate")).toString(), QStringLiteral("2024-03-20"));
    QCOMPARE(column(t.FId, QStringLiteral("notes")).toString(), QStringLiteral("March"));
}

void TestFormTransaction::editRefilesAndKeepsTheReference()
{
    const int tid =
        fixture->addTransaction(day(2024, 3, 10), ttExpense, 20, food, QStringLiteral("groceries"));
    // The reference is written straight to the table with SQL, outside the dialog.
    dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET reference='FIT-1' WHERE tid=:t"),
        {TParam::Integer(QStringLiteral("t"), tid)});
    // Refreshing with the tid makes that row the current one, which EditCurrentTransaction then
    // opens.
    dm->Transactions().RefreshTransactions(tid);
    TTransactionsModel &rows = dm->Transactions().tmTransactions();
    QCOMPARE(rows.CurrentRow()->tid, tid);

    WhenModal<TfmTransaction>([this](TfmTransaction *dialog) {
        TfmTransaction &d = *dialog;
        QCOMPARE(d.cbCategory->SelectedCategoryId(), food);
        QCOMPARE(d.edAmount->text(), QStringLiteral("20.00"));
        QCOMPARE(d.edDate->date(), QDate(2024, 3, 10));
        QVERIFY(d.cbCategory->SelectCategoryId(rent));
        d.edDate->setDate(QDate(2024, 4, 2));
        d.edAmount->setText(QStringLiteral("21.75"));
        d.btSave->click();
    });
    TTransaction edited;
    QVERIFY(TransactionActions::EditCurrentTransaction(*dm, rows, edited));
    QCOMPARE(edited.FId, tid);
    QCOMPARE(column(tid, QStringLiteral("catid")).toInt(), rent);
    QCOMPARE(column(tid, QStringLiteral("tdate")).toString(), QStringLiteral("2024-04-02"));
    // 21.75 in ten-thousandths is 217500.
    QCOMPARE(column(tid, QStringLiteral("outflow")).toLongLong(), qint64(217500));
    QCOMPARE(column(tid, QStringLiteral("notes")).toString(), QStringLiteral("groceries"));
    // The working table has no reference column; the stored one must survive the edit.
    QCOMPARE(column(tid, QStringLiteral("reference")).toString(), QStringLiteral("FIT-1"));
    // Moved out of March: the list of the period no longer has it.
    dm->Transactions().RefreshTransactions(0);
    // The list still shows March as set in init, so the row moved to April is no longer in it.
    QVERIFY(!rows.Locate(QStringLiteral("tid"), tid));
}

void TestFormTransaction::cancelChangesNothing()
{
    const int tid = fixture->addTransaction(day(2024, 3, 10), ttExpense, 20, food);
    dm->Transactions().RefreshTransactions(tid);
    WhenModal<TfmTransaction>([](TfmTransaction *dialog) {
        TfmTransaction &d = *dialog;
        d.edAmount->setText(QStringLiteral("99"));
        d.btCancel->click();
    });
    TTransaction edited;
    // Returns false when the dialog is cancelled.
    QVERIFY(!TransactionActions::EditCurrentTransaction(*dm, dm->Transactions().tmTransactions(),
                                                        edited));
    // Still 20, stored as 200000 ten-thousandths; the typed 99 was dropped.
    QCOMPARE(column(tid, QStringLiteral("outflow")).toLongLong(), qint64(200000));
}

void TestFormTransaction::listsFollowTheType()
{
    // Constructed without running it modally, so Load and the clicks can be driven directly.
    TfmTransaction d(*dm);
    TTransaction t;
    t.FDate = day(2024, 3, 1);
    t.FTransactionType = ttExpense;
    t.FCategory = food;
    d.Load(t);
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Food"));
    d.rbInFlow->click();
    QVERIFY(d.cbCategory->SelectCategoryId(bonus));
    // Each type keeps its own last chosen category: going back to outflow restores Food, and going
    // back to inflow restores Bonus.
    d.rbOutFlow->click();
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Food"));
    d.rbInFlow->click();
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Bonus"));
    d.rbOutFlow->click();
    // A refund uses the expense list, so the expense choice, Food, comes back.
    d.rbRefund->click();
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Food"));
}

void TestFormTransaction::refundShowsItsInflowAndTheExpenseList()
{
    TfmTransaction d(*dm);
    TTransaction t;
    t.FDate = day(2024, 3, 1);
    t.FTransactionType = ttRefund;
    t.FAmountIn = money("5");
    t.FCategory = food;
    d.Load(t);
    QVERIFY(d.rbRefund->isChecked());
    QCOMPARE(d.cbCategory->SelectedCategoryId(), food);
    // -1 from findData shows that the income category Salary is not offered for a refund.
    QCOMPARE(d.cbCategory->findData(salary), -1);
    // For a refund, the amount field shows the inflow of 5.
    QCOMPARE(d.edAmount->text(), QStringLiteral("5.00"));
}

void TestFormTransaction::refuses_data()
{
    QTest::addColumn<int>("category");
    // Dates travel in the double form that day() returns, as they are stored in a transaction.
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    // Each row gives the category (1 stands for Food from init; any other number is used as
    // given), the date, the notes, the typed amount, and a piece of text the shown messages must
    // contain.
    QTest::newRow("negative") << 1 << day(2024, 3, 1) << QString() << "-3"
                              << "negative";
    QTest::newRow("notes too long") << 1 << day(2024, 3, 1) << QString(250, QLatin1Char('n')) << "3"
                                    << "these have 250";
    // A date stored by another program is shown as it is, and must be changed before saving.
    QTest::newRow("stored date of 1850") << 1 << day(1850, 6, 1) << QString() << "3"
                                         << "between 1/1/1900";
    // The category of the stored row is gone: the user chooses one.
    QTest::newRow("category gone") << 999 << day(2024, 3, 1) << QString() << "3"
                                   << "Choose a category";
}

void TestFormTransaction::refuses()
{
    QFETCH(int, category);
    QFETCH(double, date);
    QFETCH(QString, notes);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    TfmTransaction d(*dm);
    TTransaction t;
    t.FDate = date;
    t.FTransactionType = ttExpense;
    // 1 is mapped to Food's real id, which is only known once init has run. 999 stays a category
    // that does not exist.
    t.FCategory = category == 1 ? food : category;
    t.FNotes = notes;
    d.Load(t);
    // Even a stored date the dialog will refuse is loaded into the field unchanged.
    QCOMPARE(d.edDate->date(), DateFromDouble(date));
    QCOMPARE(d.edNotes->Text(), notes);
    d.edAmount->setText(amount);
    // A refused save returns false and leaves the dialog's result at Rejected.
    QVERIFY(!d.btSaveClick());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QString shown;
    // The message can sit beside any of the four fields, so all four texts are joined before
    // searching.
    for (TFieldMessage *m :
         {d.laDateMessage, d.laCategoryMessage, d.laNotesMessage, d.laAmountMessage})
        shown += m->text();
    QVERIFY2(shown.contains(message), qPrintable(shown));
}

void TestFormTransaction::tabOrder()
{
    TfmTransaction d(*dm);
    const QList<QWidget *> expected{d.rbOutFlow, d.rbInFlow, d.rbRefund, d.edDate,  d.cbCategory,
                                    d.edNotes,   d.edAmount, d.btSave,   d.btCancel};
    // The fields in focus-chain order; a field's inner editor counts as the field.
    QList<QWidget *> order;
    // The walk starts at the first radio button and follows nextInFocusChain.
    QWidget *w = d.rbOutFlow;
    // The loop ends once as many fields as expected have been recorded. The guard caps the walk at
    // 100 steps in case the chain never reaches them all.
    for (int guard = 0; guard < 100 && order.size() < expected.size(); ++guard) {
        for (QWidget *field : expected) {
            // A child widget counts as its field. A field is recorded only once, even when several
            // of its children come one after another in the chain.
            if ((field == w || field->isAncestorOf(w)) &&
                (order.isEmpty() || order.last() != field)) {
                // Only widgets that take focus by Tab are recorded.
                if (w->focusPolicy() & Qt::TabFocus)
                    order << field;
                break;
            }
        }
        w = w->nextInFocusChain();
    }
    QCOMPARE(order, expected);
}

void TestFormTransaction::typedDateOfAnotherMonthIsStored()
{
    const int tid = fixture->addTransaction(day(2026, 12, 5), ttExpense, 20, food);
    // The shown period is December 2026, the month of the row being edited.
    dm->UpdateMonth(day(2026, 12, 1));
    dm->Transactions().RefreshTransactions(tid);
    TTransactionsModel &rows = dm->Transactions().tmTransactions();
    QCOMPARE(rows.CurrentRow()->tid, tid);
    WhenModal<TfmTransaction>([](TfmTransaction *dialog) {
        TfmTransaction &d = *dialog;
        // Month/day/year, the order of the United States locale set in init.
        QCOMPARE(d.edDate->text(), QStringLiteral("12/5/2026"));
        QTest::mouseClick(d.edDate, Qt::LeftButton);
        // Enter in the date is the dialog's "Save".
        TypeKeys(d.edDate, QStringLiteral("^A11/20/2026<Enter>"));
    });
    TTransaction edited;
    QVERIFY(TransactionActions::EditCurrentTransaction(*dm, rows, edited));
    // The date moved to November is stored even though the shown period is December.
    QCOMPARE(column(tid, QStringLiteral("tdate")).toString(), QStringLiteral("2026-11-20"));
}

void TestFormTransaction::unreadableDateKeepsTheDialogOpen()
{
    TfmTransaction d(*dm);
    TTransaction t;
    t.FDate = day(2024, 3, 10);
    t.FTransactionType = ttExpense;
    t.FCategory = food;
    d.Load(t);
    // Shown, so that isVisible can prove the dialog stayed open after the refused save.
    d.show();
    d.edAmount->setText(QStringLiteral("3"));
    // 31 April does not exist, so the typed text cannot become a date.
    TypeKeys(d.edDate, QStringLiteral("^A4/31/2024"));
    QVERIFY(!d.btSaveClick());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.isVisible());
    QVERIFY2(d.laDateMessage->text().startsWith(QStringLiteral("The date cannot be read.")),
             qPrintable(d.laDateMessage->text()));
    // Besides the message, the date field itself is marked.
    QVERIFY(d.edDate->IsMarked());
    // "-" typed while a date is typed is a separator, and the date then reads.
    TypeKeys(d.edDate, QStringLiteral("^A4-30-2024"));
    // With "-" read as a separator, 4-30-2024 becomes 30 April 2024.
    QCOMPARE(d.edDate->date(), QDate(2024, 4, 30));
    // The message is hidden again once the date can be read.
    QVERIFY(!d.laDateMessage->isVisibleTo(&d));
    QVERIFY(d.btSaveClick());
    // Store copies the dialog's fields back into t.
    d.Store(t);
    QCOMPARE(DateFromDouble(t.FDate), QDate(2024, 4, 30));
}

QTEST_MAIN(TestFormTransaction)
#include "tst_form_transaction.moc"
