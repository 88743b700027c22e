// The transaction dialog on a real budget file: new, edit and re-file through the commands,
// its category lists by type, what it refuses, and editing an occurrence in the approval of
// recurring transactions.

#include "budget_fixture.h"
#include "dialog_driver.h"
#include "ledger/transactions_model.h"
#include "recurring/form_approve_transactions.h"
#include "ui/category_combo_box.h"
#include "ui/entry_fields.h"
#include "ui/form_transaction.h"
#include "ui/transaction_commands.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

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
    void approvalEditsThroughTheDialog();

private:
    // Money columns as the stored ten-thousandths.
    QVariant column(int tid, const QString &name)
    {
        const bool money = name == QLatin1String("inflow") || name == QLatin1String("outflow");
        return fixture->scalar(
            QStringLiteral("SELECT ") +
                (money ? QStringLiteral("CAST(%1 AS INTEGER)").arg(name) : name) +
                QStringLiteral(" FROM transactions WHERE tid=:t"),
            {TParam::Integer(QStringLiteral("t"), tid)});
    }

    std::unique_ptr<BudgetFixture> fixture;
    std::unique_ptr<ScriptedPrompts> prompts;
    Tdm *dm = nullptr;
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
    dm->UpdateMonth(day(2024, 3, 1));
}

void TestFormTransaction::cleanup()
{
    prompts.reset();
    fixture.reset();
    QLocale::setDefault(QLocale::system());
}

void TestFormTransaction::newTransaction()
{
    WhenModal<TfmTransaction>([this](TfmTransaction &d) {
        QCOMPARE(d.edDate->date(), QDate::currentDate());
        QVERIFY(d.rbOutFlow->isChecked());
        d.rbInFlow->click();
        d.edDate->setDate(QDate(2024, 3, 20));
        QVERIFY(d.cbCategory->SelectCategoryId(salary));
        d.edNotes->setPlainText(QStringLiteral("March"));
        QTest::keyClicks(d.edAmount, QStringLiteral("2,500.25"));
        // Enter in the amount saves.
        QTest::keyClick(d.edAmount, Qt::Key_Return);
    });
    TTransaction t;
    QVERIFY(TransactionCommands::NewTransaction(*dm, t));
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
    dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET reference='FIT-1' WHERE tid=:t"),
        {TParam::Integer(QStringLiteral("t"), tid)});
    dm->Transactions().RefreshTransactions(tid);
    TTransactionsModel &rows = dm->Transactions().tmTransactions();
    QCOMPARE(rows.CurrentRow()->tid, tid);

    WhenModal<TfmTransaction>([this](TfmTransaction &d) {
        QCOMPARE(d.cbCategory->SelectedCategoryId(), food);
        QCOMPARE(d.edAmount->text(), QStringLiteral("20.00"));
        QCOMPARE(d.edDate->date(), QDate(2024, 3, 10));
        QVERIFY(d.cbCategory->SelectCategoryId(rent));
        d.edDate->setDate(QDate(2024, 4, 2));
        d.edAmount->setText(QStringLiteral("21.75"));
        d.btSave->click();
    });
    TTransaction edited;
    QVERIFY(TransactionCommands::EditCurrentTransaction(*dm, rows, edited));
    QCOMPARE(edited.FId, tid);
    QCOMPARE(column(tid, QStringLiteral("catid")).toInt(), rent);
    QCOMPARE(column(tid, QStringLiteral("tdate")).toString(), QStringLiteral("2024-04-02"));
    QCOMPARE(column(tid, QStringLiteral("outflow")).toLongLong(), qint64(217500));
    QCOMPARE(column(tid, QStringLiteral("notes")).toString(), QStringLiteral("groceries"));
    // The working table has no reference column; the stored one must survive the edit.
    QCOMPARE(column(tid, QStringLiteral("reference")).toString(), QStringLiteral("FIT-1"));
    // Moved out of March: the list of the period no longer has it.
    dm->Transactions().RefreshTransactions(0);
    QVERIFY(!rows.Locate(QStringLiteral("tid"), tid));
}

void TestFormTransaction::cancelChangesNothing()
{
    const int tid = fixture->addTransaction(day(2024, 3, 10), ttExpense, 20, food);
    dm->Transactions().RefreshTransactions(tid);
    WhenModal<TfmTransaction>([](TfmTransaction &d) {
        d.edAmount->setText(QStringLiteral("99"));
        d.btCancel->click();
    });
    TTransaction edited;
    QVERIFY(!TransactionCommands::EditCurrentTransaction(*dm, dm->Transactions().tmTransactions(),
                                                         edited));
    QCOMPARE(column(tid, QStringLiteral("outflow")).toLongLong(), qint64(200000));
}

void TestFormTransaction::listsFollowTheType()
{
    TfmTransaction d(*dm);
    TTransaction t;
    t.FDate = day(2024, 3, 1);
    t.FTransactionType = ttExpense;
    t.FCategory = food;
    d.Load(t);
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Food"));
    d.rbInFlow->click();
    QVERIFY(d.cbCategory->SelectCategoryId(bonus));
    d.rbOutFlow->click();
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Food"));
    d.rbInFlow->click();
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Bonus"));
    d.rbOutFlow->click();
    d.rbRefund->click();
    QCOMPARE(d.cbCategory->currentText(), QStringLiteral("Food"));
}

void TestFormTransaction::refundShowsItsInflowAndTheExpenseList()
{
    TfmTransaction d(*dm);
    TTransaction t;
    t.FDate = day(2024, 3, 1);
    t.FTransactionType = ttRefund;
    t.FAmountIn = 5;
    t.FCategory = food;
    d.Load(t);
    QVERIFY(d.rbRefund->isChecked());
    QCOMPARE(d.cbCategory->SelectedCategoryId(), food);
    QCOMPARE(d.cbCategory->findData(salary), -1);
    QCOMPARE(d.edAmount->text(), QStringLiteral("5.00"));
}

void TestFormTransaction::refuses_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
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
    t.FCategory = category == 1 ? food : category;
    t.FNotes = notes;
    d.Load(t);
    QCOMPARE(d.edDate->date(), DateFromDouble(date));
    QCOMPARE(d.edNotes->Text(), notes);
    d.edAmount->setText(amount);
    QVERIFY(!d.btSaveClick());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QString shown;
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
    QWidget *w = d.rbOutFlow;
    for (int guard = 0; guard < 100 && order.size() < expected.size(); ++guard) {
        for (QWidget *field : expected) {
            if ((field == w || field->isAncestorOf(w)) &&
                (order.isEmpty() || order.last() != field)) {
                if (w->focusPolicy() & Qt::TabFocus)
                    order << field;
                break;
            }
        }
        w = w->nextInFocusChain();
    }
    QCOMPARE(order, expected);
}

void TestFormTransaction::approvalEditsThroughTheDialog()
{
    TSchedule s;
    s.FDate = day(2024, 3, 1);
    s.FScheduleType = 4; // monthly
    s.FTransactionType = ttExpense;
    s.FAmountOut = 9.99;
    s.FCategory = rent;
    QVERIFY(dm->Schedules().AddScheduleToDB(s) > 0);
    dm->LoadScheduleTypes();
    TfmApproveTransactions approve(dm->Schedules(), dm->ScheduleTypes);
    approve.EditTransaction = [this](TTransaction &t) {
        return TfmTransaction::EditTransaction(*dm, t);
    };
    const int rows = approve.Fill(0, [this](const TScheduleItemCallback &callback, int atid) {
        return dm->Schedules().TryProcessSchedule(atid, callback, day(2024, 3, 1));
    });
    QCOMPARE(rows, 1);
    QTreeWidgetItem *item = approve.lvApprove->topLevelItem(0);
    WhenModal<TfmTransaction>([](TfmTransaction &d) {
        QCOMPARE(d.edAmount->text(), QStringLiteral("9.99"));
        d.edAmount->setText(QStringLiteral("10.49"));
        d.btSave->click();
    });
    emit approve.lvApprove->itemDoubleClicked(item, 0);
    QCOMPARE(approve.occurrence(item)->FAmountOut, 10.49);
    const int tid = approve.Proceed([this](TTransaction &t) {
        return dm->Schedules().AddScheduledTransaction(
            t, [this](TTransaction &x) { return dm->Transactions().AddTransactionToDB(x); });
    });
    QVERIFY(tid > 0);
    QCOMPARE(column(tid, QStringLiteral("outflow")).toLongLong(), qint64(104900));
}

QTEST_MAIN(TestFormTransaction)
#include "tst_form_transaction.moc"
