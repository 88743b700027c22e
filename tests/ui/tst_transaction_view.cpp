// The transaction view on a real budget file: its periods, caption, search, editing and
// deleting, and what it tells the main window.

#include "budget_fixture.h"
#include "dialog_driver.h"
#include "ledger/query_model.h"
#include "ui/entry_fields.h"
#include "ui/form_transaction.h"
#include "ui/form_transaction_view.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

// init() gives each test and each data row a fresh budget fixture, prompt recorder and two expense
// categories, and cleanup() tears them down. No transactions carry over between runs.
class TestTransactionView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void periods_data();
    void periods();
    void monthOfACategory();
    void uncategorised();
    void twelveMonths();
    void search_data();
    void search();
    void editFromTheView();
    void deleteSelected();
    void printOnlyWithTheHook();
    void showTransactionViewOpensModally();

private:
    QStringList shownNotes(TfmTransactionView &view);

    // Owned per run; dm points into the fixture and is valid only until cleanup() resets it.
    std::unique_ptr<BudgetFixture> fixture;
    std::unique_ptr<ScriptedPrompts> prompts;
    Tdm *dm = nullptr;
    // Ids of the two categories made in init(). The tests also pass 0 for uncategorised rows and
    // -1 for all rows.
    int groceries = 0;
    int rent = 0;
};

void TestTransactionView::init()
{
    // A fixed United Kingdom English locale makes captions show dates day first, as in
    // "01/03/2024".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    fixture = std::make_unique<BudgetFixture>();
    prompts = std::make_unique<ScriptedPrompts>();
    dm = fixture->dm.get();
    groceries = fixture->addCategory(QStringLiteral("Groceries"), ctExpenseCategory);
    rent = fixture->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
}

void TestTransactionView::cleanup()
{
    // The recorder is released before the fixture. The system locale is restored so no later test
    // inherits the fixed one.
    prompts.reset();
    fixture.reset();
    QLocale::setDefault(QLocale::system());
}

QStringList TestTransactionView::shownNotes(TfmTransactionView &view)
{
    QStringList notes;
    // Rows come from the grid's own model, so the list follows the view's current filter and
    // order. The column index comes from the query, so the grid's model must keep the query's
    // column order.
    QAbstractItemModel *model = view.grTransactionsView->model();
    const int column = view.Rows().Query().FieldIndex(QStringLiteral("notes"));
    for (int row = 0; row < model->rowCount(); ++row)
        notes << model->index(row, column).data().toString();
    return notes;
}

void TestTransactionView::periods_data()
{
    // The rows show range 1 as the month, 2 as year to date, 3 as twelve months and any other code
    // as the given day alone.
    QTest::addColumn<int>("range");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("month") << 1 << QDate(2024, 3, 15) << QDate(2024, 3, 1) << QDate(2024, 3, 31);
    // Year to date also runs to the end of the month, not to the given day: 15 March gives 1
    // January to 31 March.
    QTest::newRow("year to date") << 2 << QDate(2024, 3, 15) << QDate(2024, 1, 1)
                                  << QDate(2024, 3, 31);
    // Twelve months end on the last day of the given month and start on the first day eleven
    // months earlier. So 15 March 2024 gives 1 April 2023 to 31 March 2024, and 31 January 2024
    // gives 1 February 2023 to 31 January 2024.
    QTest::newRow("twelve months")
        << 3 << QDate(2024, 3, 15) << QDate(2023, 4, 1) << QDate(2024, 3, 31);
    QTest::newRow("twelve months from January")
        << 3 << QDate(2024, 1, 31) << QDate(2023, 2, 1) << QDate(2024, 1, 31);
    // The month end follows the calendar, so February 2024 ends on the 29th.
    QTest::newRow("leap February")
        << 1 << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("any other range: the day")
        << 0 << QDate(2024, 3, 15) << QDate(2024, 3, 15) << QDate(2024, 3, 15);
}

void TestTransactionView::periods()
{
    QFETCH(int, range);
    QFETCH(QDate, date);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QDate f;
    QDate t;
    TfmTransactionView::PeriodFor(range, date, f, t);
    QCOMPARE(f, from);
    QCOMPARE(t, to);
}

void TestTransactionView::monthOfACategory()
{
    // The first and last days of March are inside the period, while 1 April and 29 February fall
    // just outside. The rent row belongs to another category.
    fixture->addTransaction(day(2024, 3, 1), ttExpense, 10, groceries, QStringLiteral("first"));
    fixture->addTransaction(day(2024, 3, 31), ttExpense, 11, groceries, QStringLiteral("last"));
    fixture->addTransaction(day(2024, 3, 15), ttExpense, 500, rent, QStringLiteral("rent"));
    fixture->addTransaction(day(2024, 4, 1), ttExpense, 12, groceries, QStringLiteral("april"));
    fixture->addTransaction(day(2024, 2, 29), ttExpense, 13, groceries, QStringLiteral("feb"));
    QDate from;
    QDate to;
    TfmTransactionView::PeriodFor(1, QDate(2024, 3, 15), from, to);
    TfmTransactionView view(*dm, groceries, from, to);
    QVERIFY(view.IsOpen());
    // The caption is the category name followed by the period in the fixed locale.
    QCOMPARE(view.windowTitle(), QStringLiteral("Groceries 01/03/2024 - 31/03/2024"));
    QCOMPARE(shownNotes(view), (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
    // It opens on the most recent transaction.
    QCOMPARE(view.grTransactionsView->currentIndex().row(), 1);
    // Rows() follows the current row, so its notes field agrees with the grid's current index.
    QCOMPARE(view.Rows().FieldValue(QStringLiteral("notes")).toString(), QStringLiteral("last"));
    // The columns shown, in order, with the ledger's titles.
    QHeaderView *header = view.grTransactionsView->horizontalHeader();
    QStringList titles;
    // Sections are walked in visual order and mapped back to logical columns, so the titles follow
    // what the user sees, without hidden columns.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles
                << view.grTransactionsView->model()->headerData(logical, Qt::Horizontal).toString();
    }
    QCOMPARE(titles, (QStringList{"Date", "Category", "In", "Out", "Notes"}));
}

void TestTransactionView::uncategorised()
{
    // This row is stored with category 0, and the next is inserted by SQL with a NULL category.
    // The category-0 view must show both, but not the Groceries row.
    fixture->addTransaction(day(2024, 3, 5), ttExpense, 1, 0, QStringLiteral("zero"));
    dm->Connection().Execute(QStringLiteral(
        "INSERT INTO transactions (tdate, typeid, inflow, outflow, catid, atid, notes) "
        "VALUES ('2024-03-06', 1, 0, 20000, NULL, 0, 'null')"));
    fixture->addTransaction(day(2024, 3, 7), ttExpense, 3, groceries, QStringLiteral("filed"));
    TfmTransactionView view(*dm, 0, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(view.windowTitle(), QStringLiteral("Undefined Category 01/03/2024 - 31/03/2024"));
    QCOMPARE(shownNotes(view), (QStringList{QStringLiteral("zero"), QStringLiteral("null")}));
    // A category of -1 applies no category filter: all three March rows are counted and the
    // caption starts with "Transactions ".
    TfmTransactionView all(*dm, -1, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QVERIFY(all.windowTitle().startsWith(QStringLiteral("Transactions ")));
    QCOMPARE(all.ShownRowCount(), 3);
}

void TestTransactionView::twelveMonths()
{
    // 10 March 2024 gives the period 1 April 2023 to 31 March 2024. The first row lies one day
    // before it, and the other two sit on its two ends.
    fixture->addTransaction(day(2023, 3, 31), ttExpense, 1, groceries, QStringLiteral("too old"));
    fixture->addTransaction(day(2023, 4, 1), ttExpense, 1, groceries, QStringLiteral("april"));
    fixture->addTransaction(day(2024, 3, 31), ttExpense, 1, groceries, QStringLiteral("march"));
    QDate from;
    QDate to;
    TfmTransactionView::PeriodFor(3, QDate(2024, 3, 10), from, to);
    TfmTransactionView view(*dm, groceries, from, to);
    QCOMPARE(shownNotes(view), (QStringList{QStringLiteral("april"), QStringLiteral("march")}));
}

void TestTransactionView::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    // Amounts are 12, 12.5, 120, 312 and 1, and the notes of c and e are changed below to "c
    // bread" and "e ref 12".
    QTest::newRow("nothing") << "" << QStringList{"a", "b", "c", "d", "e"};
    // An amount matches when it begins with the typed digits, so 312 is left out, while e is found
    // through the 12 in its notes.
    QTest::newRow("amounts beginning with 12, notes with 12")
        << "12" << QStringList{"a", "b", "c", "e"};
    // 12.50 is compared as a number, so only 12.5 matches, not 12 or 120.
    QTest::newRow("12.50 is the number 12.5") << "12.50" << QStringList{"b"};
    // BREAD finds "c bread" regardless of case.
    QTest::newRow("notes, any case") << "BREAD" << QStringList{"c"};
    // Every row belongs to Groceries, so part of the category name matches all five.
    QTest::newRow("category name") << "groc" << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("nothing matches") << "zzz" << QStringList{};
}

void TestTransactionView::search()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    fixture->addTransaction(day(2024, 3, 1), ttExpense, 12, groceries, QStringLiteral("a"));
    fixture->addTransaction(day(2024, 3, 2), ttExpense, 12.5, groceries, QStringLiteral("b"));
    fixture->addTransaction(day(2024, 3, 3), ttExpense, 120, groceries, QStringLiteral("c"));
    fixture->addTransaction(day(2024, 3, 4), ttExpense, 312, groceries, QStringLiteral("d"));
    fixture->addTransaction(day(2024, 3, 5), ttExpense, 1, groceries, QStringLiteral("e"));
    dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET notes='c bread' WHERE notes='c'"));
    dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET notes='e ref 12' WHERE notes='e'"));
    TfmTransactionView view(*dm, groceries, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // The search text is typed one key at a time, as a user would.
    QTest::keyClicks(view.edSearchTransactions, search);
    QStringList firstWords;
    // Only the first word of each note is compared, so "c bread" counts as "c".
    for (const QString &notes : shownNotes(view))
        firstWords << notes.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(firstWords, shown);
}

void TestTransactionView::editFromTheView()
{
    const int tid =
        fixture->addTransaction(day(2024, 3, 3), ttExpense, 10, groceries, QStringLiteral("milk"));
    fixture->addTransaction(day(2024, 3, 9), ttExpense, 30, groceries, QStringLiteral("later"));
    QList<int> edited;
    TTransactionViewHooks hooks;
    hooks.edited = [&edited](const TTransaction &t) { edited << t.FId; };
    TfmTransactionView view(*dm, groceries, QDate(2024, 3, 1), QDate(2024, 3, 31), hooks);
    // Row 0, the milk transaction of 3 March, is made both selected and current before Return is
    // pressed.
    view.grTransactionsView->selectRow(0);
    view.grTransactionsView->setCurrentIndex(view.grTransactionsView->model()->index(0, 0));
    // The handler is registered before the key press that opens the editor.
    WhenModal<TfmTransaction>([](TfmTransaction &d) {
        QCOMPARE(d.edNotes->Text(), QStringLiteral("milk"));
        d.edAmount->setText(QStringLiteral("10.10"));
        d.btSave->click();
    });
    QTest::keyClick(view.grTransactionsView, Qt::Key_Return);
    // The edited hook is called once with the saved transaction's id, and the view marks itself
    // Dirty.
    QCOMPARE(edited, QList<int>{tid});
    QVERIFY(view.Dirty);
    // The stored outflow is read back as an integer: 10.10 must be kept as 101000, ten thousand
    // times the amount.
    QCOMPARE(fixture
                 ->scalar(QStringLiteral(
                              "SELECT CAST(outflow AS INTEGER) FROM transactions WHERE tid=:t"),
                          {TParam::Integer(QStringLiteral("t"), tid)})
                 .toLongLong(),
             qint64(101000));
    // The view shows the new amount and stays on the row.
    QCOMPARE(view.Rows().FieldValue(QStringLiteral("tid")).toInt(), tid);
    // The same row stays current, and its outflow now reads 10.1.
    QCOMPARE(view.Rows().FieldValue(QStringLiteral("outflow")).toDouble(), 10.1);
}

void TestTransactionView::deleteSelected()
{
    fixture->addTransaction(day(2024, 3, 1), ttExpense, 1, groceries, QStringLiteral("one"));
    fixture->addTransaction(day(2024, 3, 2), ttExpense, 2, groceries, QStringLiteral("two"));
    fixture->addTransaction(day(2024, 3, 3), ttExpense, 3, groceries, QStringLiteral("three"));
    fixture->addTransaction(day(2024, 3, 4), ttExpense, 4, groceries, QStringLiteral("four"));
    double lastDate = 0;
    TTransactionViewHooks hooks;
    hooks.deleted = [&lastDate](double date) { lastDate = date; };
    TfmTransactionView view(*dm, groceries, QDate(2024, 3, 1), QDate(2024, 3, 31), hooks);
    QTableView *grid = view.grTransactionsView;
    // Rows 1 and 2, "two" and "three", are selected, and the first of them is also made current.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // "No" keeps everything.
    prompts->answers = {Id::No};
    // The Delete key asks for confirmation. With No answered, all four rows stay.
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(view.ShownRowCount(), 4);
    prompts->answers = {Id::Yes};
    // Called directly with Yes answered, DeleteClick returns how many rows it removed.
    QCOMPARE(view.DeleteClick(), 2);
    QCOMPARE(prompts->shown.last().text, QStringLiteral("Delete selected transaction(s)?"));
    QCOMPARE(shownNotes(view), (QStringList{QStringLiteral("one"), QStringLiteral("four")}));
    // The deleted hook's last call carries the date of "three", the later of the two removed rows.
    QCOMPARE(lastDate, day(2024, 3, 3));
    QVERIFY(view.Dirty);
    // The row after the deleted ones is current.
    QCOMPARE(view.Rows().FieldValue(QStringLiteral("notes")).toString(), QStringLiteral("four"));
    // Both rows are gone from the database, not just from the view.
    QCOMPARE(fixture->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 2);
}

void TestTransactionView::printOnlyWithTheHook()
{
    TfmTransactionView plain(*dm, groceries, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Without a print hook the Print button is not visible.
    QVERIFY(!plain.btPrint->isVisible());
    QString printedTitle;
    TTransactionViewHooks hooks;
    hooks.print = [&printedTitle](TQueryTableModel &, const QString &title) {
        printedTitle = title;
    };
    TfmTransactionView view(*dm, groceries, QDate(2024, 3, 1), QDate(2024, 3, 31), hooks);
    view.show();
    QVERIFY(view.btPrint->isVisible());
    // Triggering Print passes the view's caption to the hook as its title.
    view.btPrint->trigger();
    QCOMPARE(printedTitle, view.windowTitle());
}

void TestTransactionView::showTransactionViewOpensModally()
{
    fixture->addTransaction(day(2024, 3, 1), ttExpense, 1, groceries, QStringLiteral("one"));
    // Range 1 with 20 March covers all of March, so the handler must find the 1 March transaction
    // as the only row before closing the view with Escape.
    WhenModal<TfmTransactionView>([](TfmTransactionView &v) {
        QCOMPARE(v.ShownRowCount(), 1);
        QTest::keyClick(&v, Qt::Key_Escape);
    });
    // Closed with Escape, the call returns false.
    QVERIFY(!TfmTransactionView::ShowTransactionView(*dm, 1, groceries, QDate(2024, 3, 20)));
    // Without a budget file there is nothing to show and nothing opens.
    dm->DBConnectionClose();
    QVERIFY(!TfmTransactionView::ShowTransactionView(*dm, 1, groceries, QDate(2024, 3, 20)));
}

QTEST_MAIN(TestTransactionView)
#include "tst_transaction_view.moc"
