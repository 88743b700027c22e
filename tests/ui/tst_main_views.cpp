// The main window on a real budget file: periods and the calendar, the refresh of hidden pages,
// searches, deleting and re-filing rows, stored state, the language switch and budget files
// that go away or cannot be written.

#include "data/data_module.h"
#include "i18n/translator.h"
#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ledger/form_bulk_delete.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "modal_driver.h"
#include "recurring/schedule_store.h"
#include "shell/date_edit.h"
#include "shell/date_utils.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "test_support.h"
#include "ui/data_grid.h"
#include "ui/form_transaction.h"
#include "ui/form_transaction_view.h"
#include "ui/grid_commands.h"
#include "ui/main.h"
#include "ui/main_pages.h"
#include "ui/search_box.h"
#include "ui/side_bar.h"

#include "ui/totals_panels.h"
#include <QCalendarWidget>
#include <QSplitter>
#include <QToolButton>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Turns a calendar date into the double form that the Tdm's FromDate and ToDate hold and the
// stores take as FDate, so expected values are computed the way the stored ones are.
double day(int y, int m, int d)
{
    return DateToDouble(QDate(y, m, d));
}

// Actions picked by the rows of editsRaiseFlags_data; they travel as int through the QTest columns
// and are cast back with Command(command) in the switch.
enum Command
{
    cmTransactionAdded,
    cmScheduleEdited,
    cmScheduleDeleted,
    cmCategoryOfSelected,
    cmMonthChanged,
    cmDayMode,
};

} // namespace

// Drives a real TfmMain over a Tdm seeded by init(). Qt Test runs init before and cleanup after
// each test function and each data row, so every case starts from the same three categories and
// five transactions.
class TestMainViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void monthAndDayMode();
    void hiddenPageRefreshedWhenShown();
    void editsRaiseFlags_data();
    void editsRaiseFlags();
    void searchBoxes();
    void deleteSelectedTransactions();
    void refileSelectedRows();
    void categoryMenuShowsAmpersands();
    void recurringPage();
    void storedStateAndGarbage();
    void netbookMode();
    void captionWithoutFile();
    void languageSwitch();
    void calendarsSpeakTheLanguage();
    void firstActivation();
    void budgetFileRemovedWhileOpen_data();
    void budgetFileRemovedWhileOpen();
    void writesRefused();
    void menus();
    void pageCommandsByMenuAndKeyboard();
    void wheelAndColumnFit();

private:
    int addCategory(const QString &name, int kind);
    int addTransaction(double date, int type, double amount, int catid, const QString &notes);
    // Changes the period the way a user click does, by setting the side bar calendar's selected
    // date; the checks after each call show that the window's period, grid and flags follow it.
    void goTo(TfmMain &window, double date);
    int shownRows(TfmMain &window);

    // Made first in init and released last in cleanup, so it outlives the prompt script and the
    // Tdm built after it.
    std::unique_ptr<TestHome> home;
    // Tests fill answers before an action that raises a message box and read shown afterwards for
    // each box's text and flags; firstActivation also sets initialSetup and reads
    // initialSetupOffers.
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<Tdm> dm;
    // Ids returned by addCategory in init; tests use them as catid when adding rows, locating
    // totals and picking menu actions by their data.
    int food = 0;
    int rent = 0;
    int salary = 0;
};

// Seeds a known month: one income of 2000 on 1 March, expenses of 12.5 and 7.25 on the 10th and
// 800 on the 12th, so March spending is 819.75; one 30.00 Food expense on 2 April lets tests see a
// month change.
void TestMainViews::init()
{
    home = std::make_unique<TestHome>();
    prompts = std::make_unique<ScriptedPrompts>();
    dm = std::make_unique<Tdm>();
    dm->DataModuleCreate();
    // Everything below reads and writes through this connection, so a failure here ends the test
    // before any window is built.
    QVERIFY(dm->CheckConnection());
    food = addCategory(QStringLiteral("Food"), ctExpenseCategory);
    rent = addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    salary = addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    addTransaction(day(2024, 3, 1), ttIncome, 2000, salary, QStringLiteral("March pay"));
    addTransaction(day(2024, 3, 10), ttExpense, 12.5, food, QStringLiteral("groceries"));
    addTransaction(day(2024, 3, 10), ttExpense, 7.25, food, QStringLiteral("bakery"));
    addTransaction(day(2024, 3, 12), ttExpense, 800, rent, QStringLiteral("flat"));
    addTransaction(day(2024, 4, 2), ttExpense, 30, food, QStringLiteral("market"));
}

void TestMainViews::cleanup()
{
    // Reverse of the creation order in init, so the Tdm goes before the prompt script and home it
    // was made after.
    dm.reset();
    prompts.reset();
    home.reset();
}

int TestMainViews::addCategory(const QString &name, int kind)
{
    TCategory c;
    c.FName = name;
    c.FCategoryType = kind;
    c.FColor = CategoryColors::clWindowText;
    c.FBackColor = CategoryColors::clWindow;
    // The returned id is what init keeps in food, rent and salary; the true flag is passed to
    // AddCategory unchanged.
    return dm->Categories().AddCategory(c, true);
}

int TestMainViews::addTransaction(double date, int type, double amount, int catid,
                                  const QString &notes)
{
    TTransaction t;
    t.FDate = date;
    t.FTransactionType = type;
    (type == ttExpense ? t.FAmountOut : t.FAmountIn) = moneyOf(amount);
    t.FCategory = catid;
    t.FNotes = notes;
    // Returns the new row's id, which tests compare with the tid of the current row.
    return dm->Transactions().AddTransactionToDB(t);
}

void TestMainViews::goTo(TfmMain &window, double date)
{
    window.SideBar()->mcActivityCalendar->setSelectedDate(DateFromDouble(date));
}

int TestMainViews::shownRows(TfmMain &window)
{
    // Row count of the transaction grid's model; it drops when the period narrows to one day or a
    // search filters rows, and is 0 with no open file.
    return window.PageTransactions()->grTransactions->model()->rowCount();
}

void TestMainViews::monthAndDayMode()
{
    TfmMain window(dm.get());
    TActivityCalendar *calendar = window.SideBar()->mcActivityCalendar;
    TTransactionsModel &rows = dm->Transactions().tmTransactions();

    // Any day selects its whole month: 20 March gives currentMonth 202403 (year * 100 + month), a
    // Tdm range from 1 March up to but not including 1 April, and the inclusive 1 to 31 March in
    // currentSDate and currentEDate.
    goTo(window, day(2024, 3, 20));
    QCOMPARE(window.currentMonth, 202403);
    QCOMPARE(dm->FromDate, day(2024, 3, 1));
    QCOMPARE(dm->ToDate, day(2024, 4, 1));
    QCOMPARE(window.currentSDate, QDate(2024, 3, 1));
    QCOMPARE(window.currentEDate, QDate(2024, 3, 31));
    // The four March rows: pay, groceries, bakery and flat; the April market row stays out.
    QCOMPARE(shownRows(window), 4);
    // The month's totals and its days with transactions.
    QCOMPARE(window.SideBar()->paTotals->laExpenses->text(), FormatAmount(819.75));
    // Days with transactions are drawn bold; 10 March has two rows and 11 March none.
    QCOMPARE(calendar->dateTextFormat(QDate(2024, 3, 10)).fontWeight(), int(QFont::Bold));
    QVERIFY(calendar->dateTextFormat(QDate(2024, 3, 11)).fontWeight() != int(QFont::Bold));

    // A click on another day of the month in month mode: the grid moves to that day.
    goTo(window, day(2024, 3, 12));
    // Still March, so the same four rows stay listed and only the current row moves to the 12
    // March one.
    QCOMPARE(shownRows(window), 4);
    QCOMPARE(rows.CurrentRow()->notes, QStringLiteral("flat"));
    // The grid's current index follows the model's RecNo, so the selection shown and the model's
    // current row stay on the same record.
    QCOMPARE(window.PageTransactions()->grTransactions->currentIndex().row(), rows.RecNo());

    // Double-click: that day alone.
    goTo(window, day(2024, 3, 10));
    // The double-click works on the date already selected, so the goTo to 10 March decides the
    // day: range [10, 11) March, two rows, daily total 12.5 + 7.25 = 19.75.
    window.mcActivityCalendarDblClick();
    QVERIFY(window.DoubleClickDay);
    QCOMPARE(dm->FromDate, day(2024, 3, 10));
    QCOMPARE(dm->ToDate, day(2024, 3, 11));
    QCOMPARE(shownRows(window), 2);
    QVERIFY(window.PageTransactions()->laDailyTotal->text().contains(FormatAmount(19.75)));
    // A click on another day in day mode lists that day.
    goTo(window, day(2024, 3, 12));
    // Day mode survives a single click on another day; only that day's row, the 800 flat, is
    // listed.
    QVERIFY(window.DoubleClickDay);
    QCOMPARE(shownRows(window), 1);
    // Double-click again: the whole month.
    window.mcActivityCalendarDblClick();
    // The second double-click toggles back to month mode and the four March rows.
    QVERIFY(!window.DoubleClickDay);
    QCOMPARE(shownRows(window), 4);
    // The actual totals stayed those of the month all along.
    QCOMPARE(window.SideBar()->paTotals->laExpenses->text(), FormatAmount(819.75));

    // Day mode, then the calendar's arrow: the next month, month mode.
    window.mcActivityCalendarDblClick();
    QVERIFY(window.DoubleClickDay);
    // The month arrow moves the selection from 12 March to 12 April, turns day mode off and lists
    // April's single market row, with the range starting 1 April.
    calendar->showNextMonth();
    QCOMPARE(calendar->selectedDate(), QDate(2024, 4, 12));
    QCOMPARE(window.currentMonth, 202404);
    QVERIFY(!window.DoubleClickDay);
    QCOMPARE(shownRows(window), 1);
    QCOMPARE(dm->FromDate, day(2024, 4, 1));

    // A double-click whose click changed the month does nothing more.
    goTo(window, day(2024, 3, 5));
    // The click on 5 March came from April, so it changed the month; with that flag set the
    // double-click completing it leaves the window in month mode.
    QVERIFY(calendar->ClickChangedMonth);
    window.mcActivityCalendarDblClick();
    QVERIFY(!window.DoubleClickDay);
    QCOMPARE(shownRows(window), 4);
}

void TestMainViews::hiddenPageRefreshedWhenShown()
{
    TfmMain window(dm.get());
    goTo(window, day(2024, 3, 1));
    // Showing Categories once loads the March totals; Food has groceries and bakery, so its tcount
    // is 2.
    window.pcMain()->setCurrentIndex(int(TMainPage::Categories));
    TQueryTableModel &totals = dm->Totals().quCategories();
    QVERIFY(totals.Locate(QStringLiteral("catid"), qint64(food)));
    QCOMPARE(totals.FieldValue(QStringLiteral("tcount")).toInt(), 2);
    // Switched away so the Categories page is hidden while the next change happens.
    window.pcMain()->setCurrentIndex(int(TMainPage::Transactions));

    // A 3.00 Food expense on 20 March; ChangeViewForTransaction moves the view to its date and
    // makes it the current row.
    const int tid = addTransaction(day(2024, 3, 20), ttExpense, 3, food, QStringLiteral("tea"));
    window.ChangeViewForTransaction(day(2024, 3, 20), tid);
    QCOMPARE(dm->Transactions().tmTransactions().CurrentRow()->tid, tid);
    // Not shown: not refreshed yet.
    QVERIFY(window.ViewFlags().IsDirty(ViewFlag::Categories));
    // The query still holds the old count because the hidden page only had its flag raised.
    QVERIFY(totals.Locate(QStringLiteral("catid"), qint64(food)));
    QCOMPARE(totals.FieldValue(QStringLiteral("tcount")).toInt(), 2);

    // Showing the page runs its refresh and clears the flag, so Food now counts groceries, bakery
    // and tea, and the side bar shows 819.75 + 3 = 822.75.
    window.pcMain()->setCurrentIndex(int(TMainPage::Categories));
    QVERIFY(!window.ViewFlags().IsDirty(ViewFlag::Categories));
    QVERIFY(totals.Locate(QStringLiteral("catid"), qint64(food)));
    QCOMPARE(totals.FieldValue(QStringLiteral("tcount")).toInt(), 3);
    // The side bar's totals were recomputed at once.
    QCOMPARE(window.SideBar()->paTotals->laExpenses->text(), FormatAmount(822.75));
}

void TestMainViews::editsRaiseFlags_data()
{
    QTest::addColumn<int>("command");
    // The flags still expected dirty after the command, compared against the low three bits of
    // Flags().
    QTest::addColumn<int>("left");
    // On the Recurring page: the transactions and category views wait for their pages.
    QTest::newRow("transaction added")
        << int(cmTransactionAdded) << (ViewFlag::Transactions | ViewFlag::Categories);
    // Schedule edits and deletions happen on the Recurring page that is in front, so none of the
    // three low flags stays raised.
    QTest::newRow("recurring edited") << int(cmScheduleEdited) << 0;
    QTest::newRow("recurring deleted") << int(cmScheduleDeleted) << 0;
    QTest::newRow("selected rows re-filed")
        << int(cmCategoryOfSelected) << (ViewFlag::Transactions | ViewFlag::Categories);
    QTest::newRow("month changed")
        << int(cmMonthChanged) << (ViewFlag::Transactions | ViewFlag::Categories);
    // Day mode narrows only the transaction list; the category totals stay those of the month, so
    // only the Transactions flag is left.
    QTest::newRow("day mode") << int(cmDayMode) << int(ViewFlag::Transactions);
}

void TestMainViews::editsRaiseFlags()
{
    QFETCH(int, command);
    QFETCH(int, left);
    // The schedule is stored before the window is built, so the Recurring page lists it and the
    // edit and delete rows have a record to act on.
    const int atid = [this] {
        TSchedule s;
        s.FDate = day(2024, 3, 25);
        s.FScheduleType = 7;
        s.FTransactionType = ttExpense;
        s.FAmountOut = money("10");
        return dm->Schedules().AddScheduleToDB(s);
    }();
    TfmMain window(dm.get());
    goTo(window, day(2024, 3, 1));
    // Visiting Categories, then Transactions, then Recurring shows each page once, clearing the
    // flags of the first two before the command runs with Recurring in front.
    window.pcMain()->setCurrentIndex(int(TMainPage::Categories));
    window.pcMain()->setCurrentIndex(int(TMainPage::Transactions));
    window.pcMain()->setCurrentIndex(int(TMainPage::Recurring));
    // Masks to the low three bits, the part the data rows describe; other flags are checked one by
    // one at the end.
    const int before = window.ViewFlags().Flags() & 7;
    QCOMPARE(before, 0);
    switch (Command(command)) {
    case cmTransactionAdded:
        window.ChangeViewForTransaction(day(2024, 3, 2),
                                        addTransaction(day(2024, 3, 2), ttExpense, 1, food, {}));
        break;
    case cmScheduleEdited:
        window.ChangeViewForSchedule(atid);
        QCOMPARE(dm->Schedules().tmSchedule().CurrentRow()->atid, atid);
        break;
    case cmScheduleDeleted:
        // One scripted Yes answers the delete confirmation; its text is checked once the schedule
        // is gone.
        prompts->answers = {Id::Yes};
        window.PageSchedule()->DeleteSelected();
        QCOMPARE(dm->Schedules().tmSchedule().RecordCount(), 0);
        QCOMPARE(prompts->shown.last().text, QStringLiteral("Delete selected item?"));
        break;
    case cmCategoryOfSelected:
        // Re-files the selected grid rows to Rent while the transaction page is hidden, so both
        // views wait for their pages.
        GridCommands::SetCategoryOfSelected(window, window.PageTransactions()->grTransactions,
                                            rent);
        break;
    case cmMonthChanged:
        // 1 April is a different month, so the list and the category totals both wait for their
        // pages.
        goTo(window, day(2024, 4, 1));
        break;
    case cmDayMode:
        goTo(window, day(2024, 3, 10));
        window.mcActivityCalendarDblClick();
        break;
    }
    // Whatever is left dirty among the low three bits must match the data row exactly, neither
    // more nor fewer flags.
    QCOMPARE(window.ViewFlags().Flags() & 7, left);
    // The totals are recomputed on every pass; the overview waits for its page.
    QVERIFY(window.ViewFlags().IsDirty(ViewFlag::ActualTotals));
    QVERIFY(window.ViewFlags().IsDirty(ViewFlag::ScheduleTotals));
    QVERIFY(window.ViewFlags().IsDirty(ViewFlag::Overview));
}

void TestMainViews::searchBoxes()
{
    TfmMain window(dm.get());
    // The typed keys and focus checks below need the window shown and active.
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    goTo(window, day(2024, 3, 1));
    TPageTransactions *page = window.PageTransactions();
    TSearchBox *box = page->edSearchTransactions;
    // An empty box shows its placeholder in italics; typing switches to the normal font, and
    // clearing brings the italics back.
    QCOMPARE(box->placeholderText(), QStringLiteral("Search..."));
    QVERIFY(box->font().italic());

    // Each typed character refilters; "gro" matches only the groceries note among the March rows.
    QTest::keyClicks(box, QStringLiteral("gro"));
    QCOMPARE(shownRows(window), 1);
    QCOMPARE(dm->Transactions().tmTransactions().Row(0).notes, QStringLiteral("groceries"));
    QVERIFY(!box->font().italic());
    // An amount's beginning finds it too.
    box->setText(QStringLiteral("80"));
    // Only the 800 amount begins with "80" and no March note contains it, so the flat row alone is
    // listed.
    QCOMPARE(shownRows(window), 1);
    box->Clear();
    QCOMPARE(shownRows(window), 4);

    // Typing in the grid goes on in the search box.
    page->grTransactions->setFocus();
    // Keys typed into the grid are forwarded to the search box, which takes focus, so "ba" filters
    // down to bakery.
    QTest::keyClicks(page->grTransactions, QStringLiteral("ba"));
    QCOMPARE(box->text(), QStringLiteral("ba"));
    QVERIFY(box->hasFocus());
    QCOMPARE(shownRows(window), 1);
    // Down goes back to the grid; leaving the box empty shows the placeholder again.
    QTest::keyClick(box, Qt::Key_Down);
    // Key_Down in the box hands focus back to the grid.
    QVERIFY(page->grTransactions->hasFocus());
    box->Clear();
    QVERIFY(box->font().italic());

    // "All Dates": the April row is found while March is shown, and can be deleted there.
    box->setText(QStringLiteral("market"));
    // The April market row lies outside March, so the month list is empty.
    QCOMPARE(shownRows(window), 0);
    // All Dates searches every period in a second grid, grSearch, which becomes the active grid
    // with its first row current.
    page->btAllDates->trigger();
    QVERIFY(page->SearchingAllDates());
    QCOMPARE(page->grSearch->model()->rowCount(), 1);
    QCOMPARE(page->ActiveGrid(), page->grSearch);
    QCOMPARE(page->grSearch->currentIndex().row(), 0);
    // Over all dates "a" matches March pay, bakery, flat and market; groceries has no "a".
    box->setText(QStringLiteral("a"));
    QCOMPARE(page->grSearch->model()->rowCount(), 4); // not "groceries" of "Food"
    // Newest first.
    QCOMPARE(page->grSearch->model()->index(0, TTransactionsModel::colNotes).data().toString(),
             QStringLiteral("market"));
    // Row 0 is market, the newest; deleting it from the search grid removes it from the file, so 5
    // stored rows become 4 and the search list drops to 3.
    page->grSearch->setCurrentIndex(page->grSearch->model()->index(0, 1));
    prompts->answers = {Id::Yes};
    page->btDelete->trigger();
    QCOMPARE(page->grSearch->model()->rowCount(), 3);
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 4);
    // Clearing the box ends the all-dates search and the page returns to the month list.
    box->Clear();
    QVERIFY(!page->SearchingAllDates());
    page->btAllDates->trigger();

    // Ctrl+F: the search box of the page shown.
    window.pcMain()->setCurrentIndex(int(TMainPage::Categories));
    // mnFind focuses the search box of whichever page is current.
    window.mnFind->trigger();
    QVERIFY(window.PageCategories()->edSearchCategories->hasFocus());
    QTest::keyClicks(window.PageCategories()->edSearchCategories, QStringLiteral("ren"));
    TQueryTableModel &totals = dm->Totals().quCategories();
    // "ren" leaves only Rent among the category totals.
    QCOMPARE(totals.RecordCount(), 1);
    QCOMPARE(totals.FieldValueAt(0, QStringLiteral("name")).toString(), QStringLiteral("Rent"));
    window.pcMain()->setCurrentIndex(int(TMainPage::Recurring));
    window.mnFind->trigger();
    QVERIFY(window.PageSchedule()->edSearchSchedule->hasFocus());
}

void TestMainViews::deleteSelectedTransactions()
{
    TfmMain window(dm.get());
    goTo(window, day(2024, 3, 1));
    TDataGrid *grid = window.PageTransactions()->grTransactions;
    TTransactionsModel &rows = dm->Transactions().tmTransactions();

    // "No" deletes nothing.
    rows.SetRecNo(3);
    // A No answer cancels: the command returns false and all four rows remain.
    prompts->answers = {Id::No};
    QVERIFY(!GridCommands::DeleteSelectedTransactions(window, grid));
    QCOMPARE(prompts->shown.last().text, QStringLiteral("Delete selected transaction(s)?"));
    // The confirmation is a Yes/No question box.
    QCOMPARE(prompts->shown.last().flags, int(Mb::YesNo | Mb::IconQuestion));
    QCOMPARE(shownRows(window), 4);

    // The last row: the one before it is current afterwards.
    const int before = rows.Row(2).tid;
    // Deleting the last of four rows has no row after it, so the previous one, row 2, becomes
    // current.
    rows.SetRecNo(3);
    prompts->answers = {Id::Yes};
    QVERIFY(GridCommands::DeleteSelectedTransactions(window, grid));
    QCOMPARE(shownRows(window), 3);
    QCOMPARE(rows.CurrentRow()->tid, before);

    // Two selected rows at once.
    grid->selectionModel()->select(grid->model()->index(0, 1),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Adds row 1 to row 0 without clearing, giving the two rows SelectedRows reports.
    grid->selectionModel()->select(grid->model()->index(1, 1),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(grid->SelectedRows().size(), 2);
    // Of the three rows left, rows 0 and 1 go, so the former row 2 is current and the only one
    // listed.
    const int kept = rows.Row(2).tid;
    prompts->answers = {Id::Yes};
    QVERIFY(GridCommands::DeleteSelectedTransactions(window, grid));
    QCOMPARE(shownRows(window), 1);
    QCOMPARE(rows.CurrentRow()->tid, kept);
    // One then two deleted from the five stored rows leaves 2 in the file.
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 2);
}

void TestMainViews::refileSelectedRows()
{
    // Three Food snacks on 15 to 17 March, so with groceries and bakery Food has five March rows.
    for (int i = 0; i < 3; ++i)
        addTransaction(day(2024, 3, 15 + i), ttExpense, 1 + i, food, QStringLiteral("snack"));
    TfmMain window(dm.get());
    goTo(window, day(2024, 3, 1));
    window.pcMain()->setCurrentIndex(int(TMainPage::Categories));
    TQueryTableModel &totals = dm->Totals().quCategories();
    QVERIFY(totals.Locate(QStringLiteral("catid"), qint64(food)));
    TDataGrid *detail = window.PageCategories()->grTransCat;
    // The detail grid lists the transactions of the category located in the totals, here Food.
    QCOMPARE(detail->model()->rowCount(), 5);

    // The category viewed is not offered; the other expense category is.
    QMenu *menu = window.PageCategories()->pmSetCategory;
    // The menu fills its actions when about to show, so the signal is emitted by hand; Salary is
    // income and Food is the category viewed, leaving Rent.
    emit menu->aboutToShow();
    QStringList offered;
    for (QAction *a : menu->actions())
        offered << a->text();
    QCOMPARE(offered, QStringList{QStringLiteral("Rent")});

    // All five Food rows go to Rent; with the flat row that makes six Rent transactions in the
    // file and in the refreshed totals.
    detail->selectAll();
    QCOMPARE(detail->SelectedRows().size(), 5);
    menu->actions().first()->trigger();
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions WHERE catid=:c"),
                        QString(), {TParam::Integer(QStringLiteral("c"), rent)})
                 .toInt(),
             6);
    QVERIFY(totals.Locate(QStringLiteral("catid"), qint64(rent)));
    QCOMPARE(totals.FieldValue(QStringLiteral("tcount")).toInt(), 6);

    // The transaction grid's menu re-files the current row.
    window.pcMain()->setCurrentIndex(int(TMainPage::Transactions));
    TTransactionsModel &rows = dm->Transactions().tmTransactions();
    // The flat row is made current before its menu is opened, since this menu acts on the current
    // row.
    QVERIFY(rows.Locate(QStringLiteral("notes"), QStringLiteral("flat")));
    QMenu *change = window.PageTransactions()->mnChangeCategory;
    emit change->aboutToShow();
    QAction *toFood = nullptr;
    // Each action carries its category id in data(), so the Food action is found by id rather than
    // by its text.
    for (QAction *a : change->actions())
        if (a->data().toInt() == food)
            toFood = a;
    QVERIFY(toFood);
    toFood->trigger();
    // The row is located again by its note after re-filing, and its category name now reads Food.
    QVERIFY(rows.Locate(QStringLiteral("notes"), QStringLiteral("flat")));
    QCOMPARE(rows.CurrentRow()->name, QStringLiteral("Food"));
}

void TestMainViews::categoryMenuShowsAmpersands()
{
    const int cafe = addCategory(QStringLiteral("Cafe & Take out"), 1);
    // Dated today so the window opens on a period that lists it without any goTo.
    addTransaction(Today(), ttExpense, 4, food, QStringLiteral("lunch"));
    TfmMain window(dm.get());
    window.pcMain()->setCurrentIndex(int(TMainPage::Transactions));
    QMenu *change = window.PageTransactions()->mnChangeCategory;
    emit change->aboutToShow();
    QAction *toCafe = nullptr;
    for (QAction *a : change->actions())
        if (a->data().toInt() == cafe && !a->isSeparator())
            toCafe = a;
    QVERIFY(toCafe);
    // A single "&" would mark the next letter as the shortcut and vanish from the menu.
    QCOMPARE(toCafe->text(), QStringLiteral("Cafe && Take out"));
    // iconText strips the escape and gives back the name as stored, so the doubling applies only
    // to the menu text.
    QCOMPARE(toCafe->iconText(), QStringLiteral("Cafe & Take out"));
}

void TestMainViews::recurringPage()
{
    const double today = Today();
    // Adds a 20.00 Food expense schedule with next as its next date and hold as FHold; the tab
    // count below counts the held ones already due.
    auto schedule = [this](double next, bool hold) {
        TSchedule s;
        s.FDate = next;
        s.FScheduleType = 7;
        s.FTransactionType = ttExpense;
        s.FAmountOut = money("20");
        s.FCategory = food;
        s.FHold = hold;
        s.FNotes = QStringLiteral("phone");
        return dm->Schedules().AddScheduleToDB(s);
    };
    // Held and due three and forty days ago; the third, three days ahead and not held, stays out
    // of the count.
    schedule(today - 3, true);
    schedule(today - 40, true);
    const int ordinary = schedule(today + 3, false);
    TfmMain window(dm.get());
    // Two held recurring transactions are due.
    QCOMPARE(window.pcMain()->tabText(int(TMainPage::Recurring)), QStringLiteral("Recurring (2)"));

    // "Process" on a held one: one transaction dated its next date, the next date moves on.
    window.pcMain()->setCurrentIndex(int(TMainPage::Recurring));
    TScheduleModel &rows = dm->Schedules().tmSchedule();
    // Row 0's id is kept to find the transaction Process creates; the count falling from 2 to 1
    // afterwards shows it was one of the two counted.
    rows.SetRecNo(0);
    const int atid = rows.CurrentRow()->atid;
    // Process creates exactly one transaction linked by atid, switches to the Transactions page
    // with it current, and the stored next date is checked to lie after today - 3.
    window.PageSchedule()->btProcess->trigger();
    QCOMPARE(window.ActivePage(), TMainPage::Transactions);
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions WHERE atid=:a"),
                        QString(), {TParam::Integer(QStringLiteral("a"), atid)})
                 .toInt(),
             1);
    QVERIFY(dm->GetOneDateField(QStringLiteral("schedule"), QStringLiteral("atid"),
                                QStringLiteral("tnext"), atid) > today - 3);
    QCOMPARE(dm->Transactions().tmTransactions().CurrentRow()->atid, atid);
    QCOMPARE(window.pcMain()->tabText(int(TMainPage::Recurring)), QStringLiteral("Recurring (1)"));

    // Deleting the ordinary one.
    window.pcMain()->setCurrentIndex(int(TMainPage::Recurring));
    // rowOf gives the model row of a schedule id, and -1 once that schedule is gone.
    rows.SetRecNo(rows.rowOf(ordinary));
    prompts->answers = {Id::Yes};
    window.PageSchedule()->btDelete->trigger();
    QCOMPARE(rows.rowOf(ordinary), -1);
    // Three schedules less the deleted one leaves the two held ones.
    QCOMPARE(rows.RecordCount(), 2);
}

void TestMainViews::storedStateAndGarbage()
{
    TSettingsStore &settings = *dm->Settings();
    // Each stored value is unreadable or of the wrong kind; the window must still open on
    // defaults.
    settings.WriteString(QStringLiteral("fmMain\\Geometry"), QStringLiteral("%%not base64%%"));
    settings.WriteString(QStringLiteral("fmMain\\grTransactions_Columns"),
                         QString::fromLatin1(QByteArray("garbage bytes").toBase64()));
    settings.WriteString(QStringLiteral("fmMain\\grTransactions_AlternateRowColor"),
                         QStringLiteral("red"));
    settings.WriteString(Ini::Netbook, QStringLiteral("sometimes"));
    settings.WriteInteger(QStringLiteral("fmMain\\Chart1_Width"), 40);
    // The sort list holds an empty entry and an unknown field; neither yields a sort, so no
    // indicator shows.
    settings.WriteStringList(QStringLiteral("grTransactions_sort"),
                             {QString(), QStringLiteral("Xnosuchfield")});
    {
        TfmMain window(dm.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A geometry that fails to decode must not leave the window collapsed.
        QVERIFY(window.width() >= 200 && window.height() >= 150);
        TDataGrid *grid = window.PageTransactions()->grTransactions;
        // The unreadable "red" falls back to the default alternate row color, 0xCCFFCC.
        QCOMPARE(grid->AlternateColor(), QColor(0xCC, 0xFF, 0xCC));
        QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());
        // A trend chart stored too narrow to read comes back wide enough.
        window.findChild<QTabWidget *>()->setCurrentWidget(window.PageCategories());
        // The chart takes its width only once its page is shown, so the check waits until it is
        // visible.
        QTRY_VERIFY(window.PageCategories()->paChart1->isVisible());
        QVERIFY(window.PageCategories()->paChart1->width() >=
                TPageCategories::TrendChartMinimumWidth);
        // The user's choices, kept at close.
        window.ChangeGridBackground(grid, QColor(0x20, 0x40, 0x60));
        // Sort descending on tdate and widen notes to 333 pixels; these, with the background
        // color, are written back at close.
        const int date = grid->ColumnOf(QStringLiteral("tdate"));
        grid->horizontalHeader()->setSortIndicatorShown(true);
        grid->ShowSortIndicator(date, Qt::DescendingOrder);
        grid->horizontalHeader()->resizeSection(grid->ColumnOf(QStringLiteral("notes")), 333);
        // The help panel until its "x" is clicked, and not in the small-screen layout.
        QVERIFY(window.SideBar()->paHelp->isVisible());
        // Clicking the help panel's x hides it and stores HideHelpPanel.
        QTest::mouseClick(window.SideBar()->btHideHelp, Qt::LeftButton);
        QVERIFY(!window.SideBar()->paHelp->isVisible());
        // Netbook mode and the 900 x 600 size are set just before close, so the stored values come
        // from this session.
        window.SetNetbookMode(true);
        window.resize(900, 600);
        QVERIFY(window.close());
    }
    // A second store over the same file sees what the window wrote.
    TSettingsStore reread(settings.fileName());
    // The descending tdate sort is stored as "D" followed by the field name.
    QCOMPARE(reread.ReadStringList(QStringLiteral("grTransactions_sort")),
             QStringList{QStringLiteral("Dtdate")});
    // The color is stored as a number with red in the low byte: red 0x20, green 0x40, blue 0x60
    // give 0x604020.
    QCOMPARE(reread.ReadString(QStringLiteral("fmMain\\grTransactions_AlternateRowColor")),
             QString::number(0x604020));
    QCOMPARE(reread.ReadInteger(Ini::Netbook), 1);
    QCOMPARE(reread.ReadInteger(QStringLiteral("fmMain\\HideHelpPanel")), 1);
    // The Tdm's own store is reloaded so the next window reads the file as just written.
    dm->Settings()->Reload();

    TfmMain again(dm.get());
    goTo(again, day(2024, 3, 1));
    TDataGrid *grid = again.PageTransactions()->grTransactions;
    // A new window restores the color, the descending order and the 333-pixel notes width.
    QCOMPARE(grid->AlternateColor(), QColor(0x20, 0x40, 0x60));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(grid->horizontalHeader()->sectionSize(grid->ColumnOf(QStringLiteral("notes"))), 333);
    // Sorted newest first.
    QCOMPARE(dm->Transactions().tmTransactions().Row(0).notes, QStringLiteral("flat"));
    // Netbook mode and the window size come back from the file as well.
    QVERIFY(again.NetbookMode());
    QCOMPARE(again.size(), QSize(900, 600));
    again.SetNetbookMode(false);
    // Leaving netbook mode does not bring the help panel back, since its x was clicked.
    QVERIFY(!again.SideBar()->paHelp->isVisible());
}

void TestMainViews::netbookMode()
{
    // Heights up to 600 count as a small screen; 601 no longer does.
    QVERIFY(TfmMain::IsSmallScreen(600));
    QVERIFY(!TfmMain::IsSmallScreen(601));
    dm->Settings()->WriteInteger(Ini::Netbook, 1);
    TfmMain window(dm.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    goTo(window, day(2024, 3, 1));
    QVERIFY(window.NetbookMode());
    // In netbook mode the totals move from the side bar to a panel under the list, and the day
    // summary and help panel are hidden.
    QVERIFY(window.PageTransactions()->paBottomTotals->isVisible());
    QVERIFY(!window.PageTransactions()->paDaySummary->isVisible());
    QVERIFY(!window.SideBar()->paTotals->isVisible());
    QVERIFY(!window.SideBar()->paHelp->isVisible());
    // The bottom panel shows March spending, 819.75.
    QCOMPARE(window.PageTransactions()->paBottomTotals->laExpenses->text(), FormatAmount(819.75));
    // The View menu's check mark follows; toggling shows the side bar's totals again.
    QVERIFY(window.mnNetbook->isChecked());
    // Triggering the checked action turns netbook mode off and reverses each of the panel changes.
    window.mnNetbook->trigger();
    QVERIFY(!window.NetbookMode());
    QVERIFY(window.SideBar()->paTotals->isVisible());
    QVERIFY(window.SideBar()->paHelp->isVisible());
    QVERIFY(!window.PageTransactions()->paBottomTotals->isVisible());
}

void TestMainViews::captionWithoutFile()
{
    {
        TfmMain window(dm.get());
        // With an open file a name comes before the application's title in the caption; without
        // one only the title is left.
        QCOMPARE(window.windowTitle(), QStringLiteral("My Finances - Penricot"));
    }
    // Closing the connection before building the window gives the no-file state: bare title, Open
    // Current visible, Compact disabled, empty grid.
    dm->DBConnectionClose();
    TfmMain window(dm.get());
    QCOMPARE(window.windowTitle(), QStringLiteral("Penricot"));
    QVERIFY(window.mnOpenCurrent->isVisible());
    QVERIFY(!window.mnCompact->isEnabled());
    QCOMPARE(shownRows(window), 0);
    // Commands without a file do nothing and leave the window usable.
    goTo(window, day(2024, 3, 1));
    // Open Current reopens the same file, and the caption, the menu and the four March rows come
    // back.
    window.mnOpenCurrent->trigger();
    QVERIFY(dm->CheckConnection());
    QCOMPARE(window.windowTitle(), QStringLiteral("My Finances - Penricot"));
    QVERIFY(!window.mnOpenCurrent->isVisible());
    QCOMPARE(shownRows(window), 4);
}

void TestMainViews::languageSwitch()
{
    // A language file in the test home with a [TfmMain] section of three entries, whose texts the
    // checks find in the first tab, the first menu and the search placeholder.
    QFile file(home->file(QStringLiteral("zz.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[TfmMain]\r\n29075=Buchungen\r\n29004=&Datei\r\n29129=Suchen...\r\n");
    file.close();
    // Putting the test home first on the search path lets SetLanguage("zz") find the file.
    Translator().AddPathFirst(home->path());
    // Restored at the end so later tests run in the language they started with.
    const QString before = Translator().GetLanguage();
    TfmMain window(dm.get());
    QCOMPARE(window.pcMain()->tabText(0), QStringLiteral("Transactions"));
    Translator().SetLanguage(QStringLiteral("zz"));
    // Switching the language relabels the window already open, without building a new one.
    QCOMPARE(window.pcMain()->tabText(0), QStringLiteral("Buchungen"));
    QCOMPARE(window.menuBar()->actions().first()->text(), QStringLiteral("&Datei"));
    QCOMPARE(window.PageTransactions()->edSearchTransactions->placeholderText(),
             QStringLiteral("Suchen..."));
    // Texts the file lacks keep the ones they had.
    QCOMPARE(window.pcMain()->tabText(2), QStringLiteral("Categories"));
    Translator().SetLanguage(before);
}

void TestMainViews::calendarsSpeakTheLanguage()
{
    const QString before = Translator().GetLanguage();
    TfmMain window(dm.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *date = window.findChild<TDateEdit *>(QStringLiteral("edDate"));
    QVERIFY(date);
    // The date edit's text before any switch, to show that a language switch leaves dates in the
    // system's format.
    const QString shown = date->text();
    QCalendarWidget *side = window.SideBar()->mcActivityCalendar;
    // The first day of the week is kept across the switch, so only names and locale change.
    const Qt::DayOfWeek first = side->firstDayOfWeek();
    Translator().SetLanguage(QStringLiteral("de-de"));
    QCOMPARE(side->locale().language(), QLocale::German);
    QCOMPARE(side->firstDayOfWeek(), first);
    // The drop-down calendar is made on demand and takes the new locale as well.
    date->ShowCalendar();
    QVERIFY(date->Calendar());
    QCOMPARE(date->Calendar()->locale().language(), QLocale::German);
    date->Calendar()->window()->close();
    // Dates are still written in the system's format, and read the same after right to left.
    QCOMPARE(date->text(), shown);
    // A right-to-left language and back: the date edit is left to right again and its text is
    // unchanged.
    Translator().SetLanguage(QStringLiteral("ar-sy"));
    QCOMPARE(side->locale().language(), QLocale::Arabic);
    Translator().SetLanguage(before);
    QCOMPARE(date->text(), shown);
    QCOMPARE(date->layoutDirection(), Qt::LeftToRight);
    // Restoring the old language gives the side calendar the locale NamesLocale derives from it.
    QCOMPARE(side->locale().language(), TQuillonTranslator::NamesLocale(before).language());
}

void TestMainViews::firstActivation()
{
    // The transaction last current in this file is in April.
    const int tid =
        dm->GetOne(QStringLiteral("SELECT tid FROM transactions WHERE notes='market'")).toInt();
    // Stores the April market row's id as the last current transaction, the one the first
    // activation should return to.
    dm->Settings()->WriteInteger(QStringLiteral("My Finances_LastTransaction"), tid);
    {
        TfmMain window(dm.get());
        // The first activation returns 0 here and opens on April, the month of that stored row,
        // with the row current.
        QCOMPARE(window.FirstActivation(), 0);
        QCOMPARE(window.currentMonth, 202404);
        QCOMPARE(dm->Transactions().tmTransactions().CurrentRow()->tid, tid);
        // The file has categories: none are offered.
        QCOMPARE(prompts->initialSetupOffers, 0);
    }
    // Without categories the default set is offered; what the user adds shows at once.
    dm->Connection().Execute(QStringLiteral("DELETE FROM categories"));
    // With the categories table emptied and reloaded, the next first activation offers the default
    // set.
    dm->Categories().LoadCategories();
    // The scripted setup adds one Books expense through the add callback it receives and reports
    // success when an id above 0 comes back.
    prompts->initialSetup = [](const std::function<bool(const QString &)> &,
                               const std::function<int(TCategory &)> &add) {
        TCategory c;
        c.FName = QStringLiteral("Books");
        c.FCategoryType = ctExpenseCategory;
        c.FColor = CategoryColors::clWindowText;
        c.FBackColor = CategoryColors::clWindow;
        return add(c) > 0;
    };
    TfmMain window(dm.get());
    window.FirstActivation();
    QCOMPARE(prompts->initialSetupOffers, 1);
    // The only category in the file is the one the setup added.
    QCOMPARE(dm->Categories().GetCategoryNameById(
                 0, dm->GetOne(QStringLiteral("SELECT catid FROM categories")).toInt()),
             QStringLiteral("Books"));
    // Tools / "Categories Setup" offers it again.
    window.mnCategoriesSetup->trigger();
    // The menu command offers the set again, raising the count to 2.
    QCOMPARE(prompts->initialSetupOffers, 2);
}

void TestMainViews::budgetFileRemovedWhileOpen_data()
{
    QTest::addColumn<int>("answer");
    // Yes writes the open budget back to its path; No closes it.
    QTest::newRow("written back") << int(Id::Yes);
    QTest::newRow("closed") << int(Id::No);
}

void TestMainViews::budgetFileRemovedWhileOpen()
{
    QFETCH(int, answer);
    TfmMain window(dm.get());
    goTo(window, day(2024, 3, 1));
    const QString path = dm->Connection().fileName();
    // The file is deleted from under the open connection.
    QVERIFY(QFile::remove(path));
    prompts->answers = {answer};
    // The next command notices before it writes anything.
    goTo(window, day(2024, 4, 1));
    // The period change asks first; the question names the missing path and is a Yes/No warning.
    QVERIFY(prompts->shown.size() >= 1);
    QVERIFY(prompts->shown.first().text.contains(path));
    QCOMPARE(prompts->shown.first().flags, int(Mb::YesNo | Mb::IconWarning));
    // After Yes the file exists again with all five rows and the caption is back.
    if (answer == Id::Yes) {
        QVERIFY(QFile::exists(path));
        QVERIFY(dm->CheckConnection());
        QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 5);
        QCOMPARE(window.windowTitle(), QStringLiteral("My Finances - Penricot"));
    } else {
        // After No the window is in the no-file state, and the commands that follow still run on
        // empty views.
        QVERIFY(!dm->CheckConnection());
        QCOMPARE(window.windowTitle(), QStringLiteral("Penricot"));
        QCOMPARE(shownRows(window), 0);
        QVERIFY(window.mnOpenCurrent->isVisible());
        // Still usable.
        goTo(window, day(2024, 5, 1));
        window.pcMain()->setCurrentIndex(int(TMainPage::Categories));
        QCOMPARE(window.PageCategories()->grCategories->model()->rowCount(), 0);
    }
}

void TestMainViews::writesRefused()
{
    TfmMain window(dm.get());
    goTo(window, day(2024, 3, 1));
    // The engine refuses every write, as it does for a read-only file.
    dm->Connection().Execute(QStringLiteral("PRAGMA query_only=1"));
    // Row 0 is current; the delete asks first, gets Yes, and then the write is refused.
    dm->Transactions().tmTransactions().SetRecNo(0);
    prompts->answers = {Id::Yes};
    window.PageTransactions()->btDelete->trigger();
    // Two boxes: the delete confirmation, then an error that starts with the read-only message.
    QCOMPARE(prompts->shown.size(), 2);
    QVERIFY(prompts->shown.last().text.startsWith(
        QStringLiteral("The budget file is read-only: changes cannot be saved.")));
    // Only the icon bits are compared, so other flags in the box do not affect the check.
    QCOMPARE(prompts->shown.last().flags & Mb::IconMask, int(Mb::IconError));
    // Nothing was lost and the views still show the file.
    QCOMPARE(shownRows(window), 4);
    // Writes are allowed again only to count rows; the refused delete left all five.
    dm->Connection().Execute(QStringLiteral("PRAGMA query_only=0"));
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 5);
}

// Every menu drops something down; every command has its place.
void TestMainViews::menus()
{
    TfmMain window(dm.get());
    QStringList titles;
    // Each top-level action must own a menu; menus built on show get aboutToShow before their
    // visible, non-separator items are counted.
    for (QAction *top : window.menuBar()->actions()) {
        QMenu *menu = top->menu();
        QVERIFY(menu);
        titles << menu->title();
        emit menu->aboutToShow();
        int items = 0;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                ++items;
        QVERIFY2(items > 0, qPrintable(menu->title()));
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                  QStringLiteral("&View"), QStringLiteral("&Settings"),
                                  QStringLiteral("&Tools"), QStringLiteral("&Help")}));
    // menuOf returns the title of the first QMenu among an action's associated objects, or an
    // empty string when the action sits in no menu.
    QVERIFY(window.mnBackupSettings->associatedObjects().size() >= 1);
    const auto menuOf = [](QAction *action) {
        for (QObject *o : action->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o))
                return m->title();
        return QString();
    };
    QCOMPARE(menuOf(window.mnBackupSettings), QStringLiteral("&Settings"));
    QCOMPARE(menuOf(window.mnGridBackground), QStringLiteral("&Settings"));
    QCOMPARE(menuOf(window.mnDeleteTransactions), QStringLiteral("&Tools"));
    QCOMPARE(menuOf(window.mnNetbook), QStringLiteral("&View"));
    // The language list is built as it opens, the language in use checked.
    emit window.mnLanguage->aboutToShow();
    // The language menu fills on show, so it has items once aboutToShow has run.
    QVERIFY(!window.mnLanguage->actions().isEmpty());
    // Shortcuts: standard ones where none is given.
    QCOMPARE(window.mnFind->shortcut(), QKeySequence(QKeySequence::Find));
    QCOMPARE(window.mnExit->shortcut(), QKeySequence(QKeySequence::Quit));

    // The View menu switches pages, and the page switch refreshes what the page shows.
    window.mnViewPages[int(TMainPage::Categories)]->trigger();
    // Switching through the View menu runs the same refresh as a tab click, clearing the
    // Categories flag.
    QCOMPARE(window.ActivePage(), TMainPage::Categories);
    QVERIFY(!window.ViewFlags().IsDirty(ViewFlag::Categories));

    // "Delete Transactions" opens the range dialog; cancelling it deletes nothing.
    bool offered = false;
    // The bulk delete dialog runs modally, so a zero-delay timer queued before the trigger finds
    // it as the active modal widget and cancels it.
    QTimer::singleShot(0, this, [&offered] {
        if (auto *dialog = qobject_cast<TfmBulkDelete *>(QApplication::activeModalWidget())) {
            offered = true;
            dialog->reject();
        }
    });
    window.mnDeleteTransactions->trigger();
    QVERIFY(offered);
    // All five rows remain after the cancel.
    QCOMPARE(dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 5);
}

void TestMainViews::pageCommandsByMenuAndKeyboard()
{
    TfmMain window(dm.get());
    goTo(window, day(2024, 3, 1));
    // Names each non-separator action by object name; an unnamed action that holds a submenu is
    // named by the submenu instead.
    const auto names = [](QMenu *menu) {
        QStringList list;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                list << (a->objectName().isEmpty() && a->menu() ? a->menu()->objectName()
                                                                : a->objectName());
        return list;
    };
    // Each list's context menu leads with the commands of its tool bar.
    TPageTransactions *transactions = window.PageTransactions();
    // The first entries of each list's menu are compared by name with the commands of that page's
    // tool bar.
    QCOMPARE(names(transactions->pmTransCategory).mid(0, 5),
             (QStringList{"btNewTransaction", "btEditTransaction", "btRecur",
                          "mnTransChangeCategory", "mnTransDelete"}));
    QCOMPARE(names(window.PageSchedule()->pmSchedule).mid(0, 2),
             (QStringList{"btNewSchedule", "btEditSchedule"}));
    TPageCategories *categories = window.PageCategories();
    QCOMPARE(names(categories->pmCategoriesGrid).mid(0, 3),
             (QStringList{"btNewCategory", "btEditCategory", "btDeleteCategory"}));
    QVERIFY(names(categories->pmTransCatCategory).contains("btEditTransCat"));

    // Insert on the transaction list opens the dialog of a new transaction.
    window.show();
    // Key events reach the grid only in an active window, hence showing and activating it first.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    transactions->grTransactions->setFocus();
    bool opened = false;
    // WhenModal runs the handler on the next TfmTransaction dialog to open modally; here it only
    // notes that it opened and cancels.
    WhenModal<TfmTransaction>([&opened](TfmTransaction *dialog) {
        opened = true;
        dialog->reject();
    });
    QTest::keyClick(transactions->grTransactions, Qt::Key_Insert);
    // QTRY_VERIFY waits, since the dialog may open after the key event returns.
    QTRY_VERIFY(opened);

    // Enter on a row of a category's transactions edits that row: the stored change shows.
    // (The first activation has meanwhile gone back to the last transaction's month.)
    goTo(window, day(2024, 3, 1));
    // March is chosen again before opening Categories on Rent, whose only March row is flat.
    window.pcMain()->setCurrentIndex(int(TMainPage::Categories));
    QVERIFY(dm->Totals().quCategories().Locate(QStringLiteral("catid"), qint64(rent)));
    TDataGrid *detail = categories->grTransCat;
    QCOMPARE(detail->model()->rowCount(), 1);
    detail->setFocus();
    detail->setCurrentIndex(detail->model()->index(0, 0));
    // In the dialog, Ctrl+End puts the cursor after the note's text, " (March)" is appended and
    // Return accepts.
    WhenModal<TfmTransaction>([](TfmTransaction *dialog) {
        auto *notes = dialog->findChild<QWidget *>(QStringLiteral("edNotes"));
        QVERIFY(notes);
        notes->setFocus();
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(notes, QStringLiteral(" (March)"));
        QTest::keyClick(notes, Qt::Key_Return);
    });
    QTest::keyClick(detail, Qt::Key_Return);
    // The stored note of the Rent row becomes "flat (March)".
    QTRY_COMPARE(dm->GetOne(QStringLiteral("SELECT notes FROM transactions WHERE catid=:c"),
                            QString(), {TParam::Integer(QStringLiteral("c"), rent)})
                     .toString(),
                 QStringLiteral("flat (March)"));

    // The category's transactions over the month can be printed from their view.
    bool printable = false;
    // btMonth opens the category's transactions view; the handler records whether its Print button
    // is visible and closes it.
    WhenModal<TfmTransactionView>([&printable](TfmTransactionView *view) {
        printable = view->btPrint->isVisible();
        view->reject();
    });
    window.findChild<QAction *>(QStringLiteral("btMonth"))->trigger();
    QTRY_VERIFY(printable);
}

void TestMainViews::wheelAndColumnFit()
{
    // A note longer than the narrowed notes column, dated 30 March so the month lists it.
    addTransaction(day(2024, 3, 30), ttExpense, 1, food,
                   QStringLiteral("a rather long note that does not fit the column at all"));
    TfmMain window(dm.get());
    window.ActiveFirstTime = false; // stays on the month chosen here
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    goTo(window, day(2024, 3, 1));
    TDataGrid *grid = window.PageTransactions()->grTransactions;
    TTransactionsModel &rows = dm->Transactions().tmTransactions();
    rows.SetRecNo(0);
    // One notch down, one row down; two notches up, back to the first row.
    const QPointF at = grid->viewport()->rect().center();
    // An angle delta of -120 is one notch toward the user in Qt's eighths of a degree; the grid
    // moves the current row down one.
    QWheelEvent down(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &down);
    QCOMPARE(rows.RecNo(), 1);
    // +240 is two notches up from row 1; the row stops at 0.
    QWheelEvent up(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &up);
    QCOMPARE(rows.RecNo(), 0);

    // A double-click on a title fits its column to the longest text shown, plus 4 pixels.
    const int notes = grid->ColumnOf(QStringLiteral("notes"));
    // Narrowed to 40 pixels so the fit must widen it; the double-click lands 15 pixels inside the
    // title.
    grid->horizontalHeader()->resizeSection(notes, 40);
    QHeaderView *titles = grid->horizontalHeader();
    const QPoint title(titles->sectionViewportPosition(notes) + 15, titles->height() / 2);
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    // Expected width: the long note's advance in the grid's font plus 4; the upper bound of
    // longest + 60 leaves room for cell margins.
    const int longest = grid->fontMetrics().horizontalAdvance(
        QStringLiteral("a rather long note that does not fit the column at all"));
    QVERIFY2(titles->sectionSize(notes) >= longest + 4,
             qPrintable(QString::number(titles->sectionSize(notes))));
    QVERIFY(titles->sectionSize(notes) < longest + 60);
    // ... and leaves the order as it was.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // Waiting out the double-click interval keeps the next click from joining it; the double-click
    // itself turned no sorting on.
    QVERIFY(!titles->isSortIndicatorShown());
    // A single click on a title sorts by it.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    // A lone click sorts ascending by notes, so the long note beginning with "a" comes before
    // bakery.
    QTRY_VERIFY(titles->isSortIndicatorShown());
    QCOMPARE(titles->sortIndicatorSection(), notes);
    QCOMPARE(rows.Row(0).notes,
             QStringLiteral("a rather long note that does not fit the column at all"));
    QCOMPARE(rows.Row(1).notes, QStringLiteral("bakery"));
}

// QTEST_MAIN builds the application object the widgets need and runs each private slot in order.
QTEST_MAIN(TestMainViews)
#include "tst_main_views.moc"
