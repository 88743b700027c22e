// The quick entry panel on a real budget file: adding with Enter, what is refused and why, the
// category list by type, and a language switch.

#include "app/category_commands.h"
#include "budget_fixture.h"
#include "i18n/language_menu.h"
#include "key_typing.h"
#include "ledger/default_categories.h"
#include "ledger/form_initial_setup.h"
#include "ledger/period_totals.h"
#include "ledger/transactions_model.h"
#include "modal_driver.h"
#include "shell/date_edit.h"
#include "shell/date_text.h"
#include "shell/money.h"
#include "ui/category_combo_box.h"
#include "ui/entry_fields.h"
#include "ui/gui_prompts.h"
#include "ui/quick_entry_panel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

// Qt Test case for the quick entry panel: init gives every test a fresh budget fixture with three
// categories and a shown panel.
class TestQuickEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void enterAddsShowsAndClears();
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void zeroAmountIsAskedFirst();
    void typeSwitchKeepsOrResetsCategory();
    void addNewOnlyWithTheHook();
    void addNewCategoryFromTheList();
    void engineErrorKeepsTheEntry();
    void keepsWorkingThroughALanguageSwitch();
    void typedDate_data();
    void typedDate();
    void unreadableDateAddsNothing_data();
    void unreadableDateAddsNothing();
    void categoryListsRefillAfterTheInitialSetup();
    void calendarDropDown();

private:
    // Number of rows in the transactions table, read straight from the file.
    int count()
    {
        return fixture->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt();
    }
    // Fills every field of the panel for one entry; a negative catid leaves the category empty.
    void fill(const QDate &date, int catid, const QString &notes, const QString &amount);

    // Owns the budget file; the panel holds a reference into it, so the panel must be released
    // first.
    std::unique_ptr<BudgetFixture> fixture;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<TQuickEntryPanel> panel;
    // Raw pointer into fixture; it is valid only while fixture is kept.
    Tdm *dm = nullptr;
    // Ids of the three categories made in init: Food and Rent for expenses, Salary for income.
    int food = 0;
    int rent = 0;
    int salary = 0;
    // Ids handed to OnTransactionAdded, in the order of the adds; empty means nothing was added.
    QList<int> added;
};

void TestQuickEntry::init()
{
    // Pins US English so numbers, dates and messages are predictable; rows that need another
    // locale set it themselves, and cleanup goes back to the system locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    fixture = std::make_unique<BudgetFixture>();
    prompts = std::make_unique<ScriptedPrompts>();
    dm = fixture->dm.get();
    // Rent is added last, so it ends the expense list, as addNewOnlyWithTheHook expects.
    food = fixture->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    rent = fixture->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    salary = fixture->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    // March 2024 is the period shown, the month most entries below use, so their totals are
    // counted.
    dm->UpdateMonth(day(2024, 3, 1));
    dm->Transactions().RefreshTransactions(0);
    panel = std::make_unique<TQuickEntryPanel>(*dm);
    added.clear();
    // What the main window does after an add: the list and the totals of the period (mask 61).
    panel->OnTransactionAdded = [this](const TTransaction &t) {
        added.append(t.FId);
        dm->Transactions().RefreshTransactions(t.FId);
        dm->Totals().RefreshActualTotals();
    };
    panel->show();
    // Made active so that focus checks and keyboard input reach the panel.
    QApplication::setActiveWindow(panel.get());
}

void TestQuickEntry::cleanup()
{
    // Panel first, because it refers to the fixture's data module.
    panel.reset();
    prompts.reset();
    fixture.reset();
    QLocale::setDefault(QLocale::system());
}

void TestQuickEntry::fill(const QDate &date, int catid, const QString &notes, const QString &amount)
{
    panel->edDate->setDate(date);
    // Selecting must succeed, otherwise the category is not in the list for the current type.
    if (catid >= 0)
        QVERIFY(panel->SelectCategory(catid));
    else
        panel->cbCategory->setCurrentIndex(-1);
    panel->edNotes->setPlainText(notes);
    panel->edAmount->clear();
    // Typed key by key after clearing, so the field reacts as it does to a user and old text is
    // gone.
    QTest::keyClicks(panel->edAmount, amount);
}

void TestQuickEntry::enterAddsShowsAndClears()
{
    // Enter in the amount field adds the entry.
    fill(QDate(2024, 3, 15), food, QStringLiteral("bread"), QStringLiteral("12.5"));
    panel->edAmount->setFocus();
    QTest::keyClick(panel->edAmount, Qt::Key_Return);

    QCOMPARE(added.size(), 1);
    const int tid = added.first();
    // Stored exactly: the date as a day, the expense in outflow as ten-thousandths.
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT tdate FROM transactions WHERE tid=:t"),
                          {TParam::Integer(QStringLiteral("t"), tid)})
                 .toString(),
             QStringLiteral("2024-03-15"));
    // 12.5 stored as ten-thousandths: 12.5 × 10000 = 125000.
    QCOMPARE(fixture
                 ->scalar(QStringLiteral(
                              "SELECT CAST(outflow AS INTEGER) FROM transactions WHERE tid=:t"),
                          {TParam::Integer(QStringLiteral("t"), tid)})
                 .toLongLong(),
             qint64(125000));
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT catid FROM transactions WHERE tid=:t"),
                          {TParam::Integer(QStringLiteral("t"), tid)})
                 .toInt(),
             food);
    // Shown in the list, selected, and counted in the totals.
    const TTransactionRow *row = dm->Transactions().tmTransactions().CurrentRow();
    QVERIFY(row);
    QCOMPARE(row->tid, tid);
    QCOMPARE(row->notes, QStringLiteral("bread"));
    // Only this expense is in March so far, so the outflow total is exactly 12.5.
    QCOMPARE(dm->Totals().TotalOut, moneyOf(12.5));
    // Amount and notes cleared; date, type and category kept; the category has the focus.
    QVERIFY(panel->edAmount->text().isEmpty());
    QVERIFY(panel->edNotes->Text().isEmpty());
    QCOMPARE(panel->edDate->date(), QDate(2024, 3, 15));
    QVERIFY(panel->rbOutFlow->isChecked());
    QCOMPARE(panel->cbCategory->SelectedCategoryId(), food);
    // QTRY retries for a while, so focus that moves during later event processing is still seen.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(panel->cbCategory));

    // Enter from the category list adds the next one of the same day.
    QTest::keyClicks(panel->edAmount, QStringLiteral("3"));
    QTest::keyClick(panel->cbCategory, Qt::Key_Enter);
    QCOMPARE(added.size(), 2);
    QCOMPARE(dm->Totals().TotalOut, moneyOf(15.5));
    // Neither add showed any message.
    QVERIFY(prompts->shown.isEmpty());
}

// Each row gives the locale, the field values, the field whose message must show, and a part of
// that message.
void TestQuickEntry::refused_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("chooseCategory");
    QTest::addColumn<int>("notesLength");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");

    const QDate ok(2024, 3, 15);
    QTest::newRow("letters") << "en_US" << ok << true << 0 << "12a"
                             << "amount"
                             << "The amount cannot be read. Type a number such as 1234.50.";
    // A leading minus is refused; the type, not the sign, decides the direction.
    QTest::newRow("negative") << "en_US" << ok << true << 0 << "-5"
                              << "amount"
                              << "The amount cannot be negative";
    // Five decimals is one more than the ten-thousandths the amount is stored in.
    QTest::newRow("too many decimals") << "en_US" << ok << true << 0 << "1.23456"
                                       << "amount"
                                       << "at most four decimals";
    // 1000000000 is one above the largest whole part allowed.
    QTest::newRow("too large") << "en_US" << ok << true << 0 << "1000000000"
                               << "amount"
                               << "cannot be larger than 999999999.9999";
    // Under US English, 12,5 is not read as twelve and a half.
    QTest::newRow("comma in English") << "en_US" << ok << true << 0 << "12,5"
                                      << "amount"
                                      << "cannot be read";
    // Under German, the point is not the decimal sign, and the message's example uses the comma.
    QTest::newRow("point in German") << "de_DE" << ok << true << 0 << "12.5"
                                     << "amount"
                                     << "such as 1234,50";
    // The limits appear in US short form in the message.
    QTest::newRow("before 1900") << "en_US" << QDate(1899, 12, 31) << true << 0 << "1"
                                 << "date"
                                 << "The date must lie between 1/1/1900 and 12/31/9998.";
    QTest::newRow("after 9998") << "en_US" << QDate(9999, 1, 1) << true << 0 << "1"
                                << "date"
                                << "The date must lie between";
    // 201 characters, one over the limit; the message gives both numbers.
    QTest::newRow("notes too long") << "en_US" << ok << true << 201 << "1"
                                    << "notes"
                                    << "at most 200 characters; these have 201.";
    QTest::newRow("no category") << "en_US" << ok << false << 0 << "1"
                                 << "category"
                                 << "Choose a category from the list.";
}

// A refusal returns 0, adds nothing and calls no hook; only the named field's message is visible,
// and the others stay hidden.
void TestQuickEntry::refused()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(bool, chooseCategory);
    QFETCH(int, notesLength);
    QFETCH(QString, amount);
    QFETCH(QString, field);
    QFETCH(QString, message);
    // Set after init, so the panel reads amounts and dates in this locale.
    QLocale::setDefault(QLocale(locale));
    const int before = count();
    fill(date, chooseCategory ? food : -1, QString(notesLength, QLatin1Char('n')), amount);
    QCOMPARE(panel->btAddTransactionClick(), 0);
    QCOMPARE(count(), before);
    QVERIFY(added.isEmpty());
    const QMap<QString, TFieldMessage *> messages{{"date", panel->laDateMessage},
                                                  {"category", panel->laCategoryMessage},
                                                  {"notes", panel->laNotesMessage},
                                                  {"amount", panel->laAmountMessage}};
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        // isVisibleTo checks against the panel, so the result does not depend on the panel being
        // on screen.
        QCOMPARE(it.value()->isVisibleTo(panel.get()), it.key() == field);
        if (it.key() == field)
            QVERIFY2(it.value()->text().contains(message), qPrintable(it.value()->text()));
    }
    // Nothing was cut or cleared: the user corrects what is there.
    QCOMPARE(panel->edAmount->text(), amount);
    QCOMPARE(panel->edNotes->Text().size(), notesLength);
    // Changing the field takes its message away.
    if (field == QLatin1String("amount")) {
        QTest::keyClick(panel->edAmount, Qt::Key_Backspace);
        QVERIFY(!panel->laAmountMessage->isVisibleTo(panel.get()));
    }
}

// Values at or just inside each limit are taken; stored is the expected outflow in
// ten-thousandths.
void TestQuickEntry::accepted_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("notesLength");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("stored");

    QTest::newRow("largest") << "en_US" << QDate(2024, 3, 1) << 0 << "999999999.9999"
                             << TMoney::MaxUnits;
    // The group separator is allowed: 1234.56 × 10000 = 12345600.
    QTest::newRow("groups") << "en_US" << QDate(2024, 3, 1) << 0 << "1,234.56" << qint64(12345600);
    // German comma as the decimal sign: 12.34 × 10000 = 123400.
    QTest::newRow("German comma") << "de_DE" << QDate(2024, 3, 1) << 0 << "12,34" << qint64(123400);
    // The smallest amount that can be stored: 0.0001 × 10000 = 1.
    QTest::newRow("four decimals") << "en_US" << QDate(2024, 3, 1) << 0 << "0.0001" << qint64(1);
    // The first and last days of the allowed range, each with 1 × 10000 = 10000.
    QTest::newRow("first day") << "en_US" << QDate(1900, 1, 1) << 0 << "1" << qint64(10000);
    QTest::newRow("last day") << "en_US" << QDate(9998, 12, 31) << 0 << "1" << qint64(10000);
    // Exactly 200 characters is kept whole.
    QTest::newRow("notes of 200") << "en_US" << QDate(2024, 3, 1) << 200 << "1" << qint64(10000);
}

void TestQuickEntry::accepted()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(int, notesLength);
    QFETCH(QString, amount);
    QFETCH(qint64, stored);
    QLocale::setDefault(QLocale(locale));
    const QString notes(notesLength, QLatin1Char('x'));
    fill(date, food, notes, amount);
    const int tid = panel->btAddTransactionClick();
    QVERIFY(tid > 0);
    const TParams id{TParam::Integer(QStringLiteral("t"), tid)};
    QCOMPARE(fixture
                 ->scalar(QStringLiteral(
                              "SELECT CAST(outflow AS INTEGER) FROM transactions WHERE tid=:t"),
                          id)
                 .toLongLong(),
             stored);
    QCOMPARE(fixture->scalar(QStringLiteral("SELECT notes FROM transactions WHERE tid=:t"), id)
                 .toString(),
             notes);
    QCOMPARE(fixture->scalar(QStringLiteral("SELECT tdate FROM transactions WHERE tid=:t"), id)
                 .toString(),
             date.toString(Qt::ISODate));
}

// An empty amount is not refused; the panel asks first, No adds nothing, and Yes adds the entry.
void TestQuickEntry::zeroAmountIsAskedFirst()
{
    fill(QDate(2024, 3, 2), food, QStringLiteral("free sample"), QString());
    prompts->answers = {Id::No};
    QCOMPARE(panel->btAddTransactionClick(), 0);
    QCOMPARE(count(), 0);
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().text,
             QStringLiteral("The transaction amount was not set. Continue?"));
    // The flags are checked whole, not only the icon.
    QCOMPARE(prompts->shown.first().flags, int(Mb::YesNo | Mb::IconWarning | Mb::DefButton2));
    // "No" leaves the panel as it was.
    QCOMPARE(panel->edNotes->Text(), QStringLiteral("free sample"));
    prompts->answers = {Id::Yes};
    QVERIFY(panel->btAddTransactionClick() > 0);
    QCOMPARE(count(), 1);
}

// Refund keeps the expense category; Income resets to Unknown, id 0, and lists income categories
// only.
void TestQuickEntry::typeSwitchKeepsOrResetsCategory()
{
    QVERIFY(panel->SelectCategory(food));
    panel->rbRefund->click();
    QCOMPARE(panel->SelectedTransactionType(), int(ttRefund));
    QCOMPARE(panel->cbCategory->SelectedCategoryId(), food);
    panel->rbInFlow->click();
    QCOMPARE(panel->cbCategory->SelectedCategoryId(), 0);
    QCOMPARE(panel->cbCategory->currentText(), QStringLiteral("Unknown"));
    // Salary is right after Unknown, and Food is not in the income list.
    QCOMPARE(panel->cbCategory->findData(salary), 1);
    QCOMPARE(panel->cbCategory->findData(food), -1);

    // A refund goes to the inflow, filed under the expense category.
    panel->rbRefund->click();
    fill(QDate(2024, 3, 3), food, QString(), QStringLiteral("4"));
    const int tid = panel->btAddTransactionClick();
    QVERIFY(tid > 0);
    // Type, inflow and outflow joined: type id 3 with 4 × 10000 = 40000 in inflow and 0 in
    // outflow.
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT typeid || '/' || inflow || '/' || outflow "
                                         "FROM transactions WHERE tid=:t"),
                          {TParam::Integer(QStringLiteral("t"), tid)})
                 .toString(),
             QStringLiteral("3/40000/0"));
}

// Add new... is appended after Rent only once a hook is set.
void TestQuickEntry::addNewOnlyWithTheHook()
{
    const int items = panel->cbCategory->count();
    QCOMPARE(panel->cbCategory->itemText(items - 1), QStringLiteral("Rent"));
    panel->SetAddCategoryHook([](int) { return 0; });
    QCOMPARE(panel->cbCategory->count(), items + 1);
    QCOMPARE(panel->cbCategory->itemText(items), QStringLiteral("Add new..."));
}

// Setting the last index and emitting activated acts as a user picking Add new...; the hook gets
// the kind for the current type and returns the new id, or 0 to cancel.
void TestQuickEntry::addNewCategoryFromTheList()
{
    int askedKind = 0;
    int answer = 0;
    panel->SetAddCategoryHook([&](int kind) {
        askedKind = kind;
        return answer;
    });
    QVERIFY(panel->SelectCategory(rent));
    QSignalSpy addedSpy(panel.get(), &TQuickEntryPanel::categoryAdded);
    const int last = panel->cbCategory->count() - 1;
    // Cancelled: the previous choice comes back.
    panel->cbCategory->setCurrentIndex(last);
    emit panel->cbCategory->activated(last);
    QCOMPARE(askedKind, int(ctExpenseCategory));
    QCOMPARE(panel->cbCategory->SelectedCategoryId(), rent);
    QCOMPARE(addedSpy.count(), 0);
    // The editor made an income category: the panel switches to income and chooses it.
    answer = fixture->addCategory(QStringLiteral("Bonus"), ctIncomeCategory);
    panel->cbCategory->setCurrentIndex(last);
    emit panel->cbCategory->activated(last);
    QCOMPARE(addedSpy.count(), 1);
    QVERIFY(panel->rbInFlow->isChecked());
    QCOMPARE(panel->cbCategory->SelectedCategoryId(), answer);
}

void TestQuickEntry::engineErrorKeepsTheEntry()
{
    fill(QDate(2024, 3, 4), food, QStringLiteral("kept"), QStringLiteral("9"));
    // The file refuses writes: the engine's message is shown and the entry stays.
    dm->Connection().Execute(QStringLiteral("PRAGMA query_only=1"));
    QCOMPARE(panel->btAddTransactionClick(), 0);
    // Turned off straight after the click, so the checks below and cleanup can read and write the
    // file.
    dm->Connection().Execute(QStringLiteral("PRAGMA query_only=0"));
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().flags & Mb::IconMask, int(Mb::IconError));
    QCOMPARE(panel->edAmount->text(), QStringLiteral("9"));
    QCOMPARE(panel->edNotes->Text(), QStringLiteral("kept"));
    QVERIFY(added.isEmpty());
    QCOMPARE(count(), 0);
}

void TestQuickEntry::keepsWorkingThroughALanguageSwitch()
{
    // A small translation file with a TfmMain and a TDM section, written into the fixture's home.
    QFile file(fixture->home.file(QStringLiteral("xx.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[TfmMain]\r\n29138=Ausgabe\r\n29140=Buchen\r\n29120=Datum:\r\n"
               "29103=Kein Betrag: %s\r\n[TDM]\r\n30020=Unbekannt\r\n");
    file.close();
    // The home folder is searched first, so code xx is found there.
    Translator().AddPathFirst(fixture->home.path());
    Translator().Translate(dm);
    // Chosen before the switch; the refill of the list must keep it.
    QVERIFY(panel->SelectCategory(food));
    QVERIFY(SwitchLanguage(Translator(), *dm->Settings(), QStringLiteral("xx")));
    QCOMPARE(panel->rbOutFlow->text(), QStringLiteral("Ausgabe"));
    QCOMPARE(panel->btAddTransaction->text(), QStringLiteral("Buchen"));
    QCOMPARE(panel->cbCategory->itemText(0), QStringLiteral("Unbekannt"));
    QCOMPARE(panel->cbCategory->SelectedCategoryId(), food);
    // x cannot be read as an amount, and the message is built from the translated format.
    fill(QDate(2024, 3, 5), food, QString(), QStringLiteral("x"));
    QCOMPARE(panel->btAddTransactionClick(), 0);
    QVERIFY(panel->laAmountMessage->text().startsWith(QStringLiteral("Kein Betrag: ")));
    // Enter still adds after the switch.
    fill(QDate(2024, 3, 5), food, QString(), QStringLiteral("2"));
    QTest::keyClick(panel->edAmount, Qt::Key_Return);
    QCOMPARE(added.size(), 1);
    // Back to no translation, and dm taken out, so later tests see the untranslated texts.
    Translator().SetLanguage(NoTranslationCode);
    Translator().RemoveForm(dm);
}

// Each row sets a shown date, types keys into the field as a user would, and names the date that
// must be stored.
void TestQuickEntry::typedDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("keys"); // TypeKeys: "^A" is Ctrl+A
    QTest::addColumn<QDate>("stored");

    const QDate december(2026, 12, 13);
    // The fault: the month shown was kept when a whole date of another month was typed.
    QTest::newRow("another month") << "en_US" << december << "^A11/20/2026" << QDate(2026, 11, 20);
    QTest::newRow("another month and year")
        << "en_US" << december << "^A1/31/2025" << QDate(2025, 1, 31);
    // Two-digit years: 25 becomes 2025, and 99 becomes 1999.
    QTest::newRow("two-digit year") << "en_US" << december << "^A3/4/25" << QDate(2025, 3, 4);
    QTest::newRow("two-digit year of the last century")
        << "en_US" << december << "^A3/4/99" << QDate(1999, 3, 4);
    QTest::newRow("German order") << "de_DE" << december << "^A20.11.2026" << QDate(2026, 11, 20);
    // British order is day first: 5/11 is 5 November.
    QTest::newRow("British order") << "en_GB" << december << "^A5/11/2026" << QDate(2026, 11, 5);
    QTest::newRow("ISO with dashes")
        << "en_US" << december << "^A2026-11-20" << QDate(2026, 11, 20);
    QTest::newRow("plus") << "en_US" << QDate(2024, 3, 31) << "+" << QDate(2024, 4, 1);
    // Plus is one day: 31 December twice gives 2 January of the next year; minus on 1 March 2024
    // gives 29 February, a leap day.
    QTest::newRow("plus twice") << "en_US" << QDate(2024, 12, 31) << "++" << QDate(2025, 1, 2);
    QTest::newRow("minus") << "en_US" << QDate(2024, 3, 1) << "-" << QDate(2024, 2, 29);
    QTest::newRow("up and down") << "en_US" << QDate(2024, 3, 1) << "<Up><Up><Down>"
                                 << QDate(2024, 3, 2);
    // T jumps to today; a following plus counts from today.
    QTest::newRow("today") << "en_US" << QDate(2020, 1, 1) << "T" << QDate::currentDate();
    QTest::newRow("today, then plus")
        << "en_US" << QDate(2020, 1, 1) << "T+" << QDate::currentDate().addDays(1);
    // Page down goes a month back and clamps the day: 31 March gives 29 February; page up goes a
    // month forward, across the year.
    QTest::newRow("page down") << "en_US" << QDate(2024, 3, 31) << "<PgDn>" << QDate(2024, 2, 29);
    QTest::newRow("page up") << "en_US" << QDate(2024, 12, 15) << "<PgUp>" << QDate(2025, 1, 15);
    // Minus counts from the typed date, not from the one shown before: 11/20 gives 11/19.
    QTest::newRow("minus after a whole typed date")
        << "en_US" << december << "^A11/20/2026-" << QDate(2026, 11, 19);
    // A month name in the locale's words is read too.
    QTest::newRow("a month name") << "en_US" << december << "^AOct 2, 2026" << QDate(2026, 10, 2);
}

void TestQuickEntry::typedDate()
{
    QFETCH(QString, locale);
    QFETCH(QDate, shown);
    QFETCH(QString, keys);
    QFETCH(QDate, stored);
    QLocale::setDefault(QLocale(locale));
    fill(shown, food, QString(), QStringLiteral("7"));
    // As a user does it: click into the field, type through the keyboard's path, then Enter
    // (which adds from the date field too).
    QVERIFY(QTest::qWaitForWindowActive(panel.get()));
    QTest::mouseClick(panel->edDate, Qt::LeftButton);
    TypeKeys(panel->edDate, keys);
    QCOMPARE(panel->edDate->date(), stored);
    // Enter from the date field adds the entry.
    TypeKeys(panel->edDate, QStringLiteral("<Enter>"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT tdate FROM transactions WHERE tid=:t"),
                          {TParam::Integer(QStringLiteral("t"), added.first())})
                 .toString(),
             stored.toString(Qt::ISODate));
    // The field shows the date it stored, with the year in four digits.
    QCOMPARE(panel->edDate->text(), DateText::Format(stored, QLocale()));
    QVERIFY(panel->edDate->text().contains(QString::number(stored.year())));
}

// Each row types text that is no date; message is a part of the refusal, whose example date uses
// the current year.
void TestQuickEntry::unreadableDateAddsNothing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("31 November") << "en_US"
                                 << "11/31/2026"
                                 << "The date cannot be read. Type a date such as 12/31/2026.";
    QTest::newRow("month 13") << "en_US"
                              << "13/1/2026"
                              << "such as 12/31/2026";
    // In US order, 20 is read as the month and is out of range.
    QTest::newRow("day first in a US locale") << "en_US"
                                              << "20/11/2026"
                                              << "cannot be read";
    QTest::newRow("three-digit year") << "en_US"
                                      << "1/2/202"
                                      << "cannot be read";
    QTest::newRow("a word") << "en_US"
                            << "soon"
                            << "cannot be read";
    QTest::newRow("German example") << "de_DE"
                                    << "32.1.2026"
                                    << "such as 31.12.2026";
    // Empty text is typed as select all plus Delete.
    QTest::newRow("empty") << "en_US"
                           << ""
                           << "cannot be read";
}

void TestQuickEntry::unreadableDateAddsNothing()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QLocale::setDefault(QLocale(locale));
    // Any 2026 in the expected message is replaced by this year, since the example date in the
    // message follows the current year.
    const QString year = QString::number(QDate::currentDate().year());
    message.replace(QStringLiteral("2026"), year);
    fill(QDate(2024, 3, 15), food, QStringLiteral("kept"), QStringLiteral("7"));
    // Select all, then the text, so nothing of the shown date is left.
    TypeKeys(panel->edDate,
             QStringLiteral("^A") + (text.isEmpty() ? QStringLiteral("<Del>") : text));
    QVERIFY(!panel->edDate->date().isValid());
    // Refused like the other fields: 0 returned, nothing added.
    QCOMPARE(panel->btAddTransactionClick(), 0);
    QCOMPARE(count(), 0);
    QVERIFY(added.isEmpty());
    // Shown as such: the message under the field, the field marked and focused, the text kept.
    QVERIFY(panel->laDateMessage->isVisibleTo(panel.get()));
    QVERIFY2(panel->laDateMessage->text().contains(message),
             qPrintable(panel->laDateMessage->text()));
    QVERIFY(panel->edDate->IsMarked());
    QCOMPARE(panel->edDate->text(), text);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(panel->edDate));
    QCOMPARE(panel->edNotes->Text(), QStringLiteral("kept"));
    // Correcting the date takes the mark and the message away, and the entry is added.
    TypeKeys(panel->edDate,
             QStringLiteral("^A") + QLocale().toString(QDate(2024, 3, 15), QLocale::ShortFormat));
    QVERIFY(!panel->edDate->IsMarked());
    QVERIFY(!panel->laDateMessage->isVisibleTo(panel.get()));
    QVERIFY(panel->btAddTransactionClick() > 0);
    QCOMPARE(count(), 1);
}

// Starts over on a new file with no categories, runs the initial setup dialog, and expects the
// lists to refill by themselves.
void TestQuickEntry::categoryListsRefillAfterTheInitialSetup()
{
    // A fresh file: no categories, the list offers only "Unknown".
    panel.reset();
    fixture = std::make_unique<BudgetFixture>();
    dm = fixture->dm.get();
    panel = std::make_unique<TQuickEntryPanel>(*dm);
    // The hook adds Add new... after Unknown.
    panel->SetAddCategoryHook([](int) { return 0; });
    QCOMPARE(panel->cbCategory->count(), 2); // "Unknown", "Add new..."
    panel->show();
    // The set-up dialog as the first start shows it: "Add Selected" with everything checked.
    TGuiPrompts gui;
    SetPrompts(&gui);
    WhenModal<TfmInitialSetup>(
        [](TfmInitialSetup *setup) { QTest::mouseClick(setup->btAddSelected, Qt::LeftButton); });
    const bool added = Commands::SetUpCategories(*dm);
    SetPrompts(prompts.get());
    QVERIFY(added);
    // Without a click on Income or Expense the list holds the expense categories.
    QCOMPARE(panel->cbCategory->count(), 36 + 2);
    QVERIFY(panel->cbCategory->findText(QStringLiteral("Groceries")) > 0);
    // The current entry stays at index 0, Unknown.
    QCOMPARE(panel->cbCategory->currentIndex(), 0);
    panel->rbInFlow->click();
    QVERIFY(panel->cbCategory->findText(QStringLiteral("Salary")) > 0);
    // The income list holds the rest of the default categories, plus the same two entries.
    QCOMPARE(panel->cbCategory->count(), DefaultCategories::Count - 36 + 2);
    // Any later change refills too, keeping the choice.
    const int salaryId =
        panel->cbCategory->itemData(panel->cbCategory->findText(QStringLiteral("Salary"))).toInt();
    QVERIFY(panel->SelectCategory(salaryId));
    // A category added to the file refills the list while Salary stays selected.
    fixture->addCategory(QStringLiteral("Pension"), ctIncomeCategory);
    QVERIFY(panel->cbCategory->findText(QStringLiteral("Pension")) > 0);
    QCOMPARE(panel->cbCategory->SelectedCategoryId(), salaryId);
}

// Alt+Down and F4 open a calendar on the field's date; Return on a day takes it and closes, Escape
// closes with no change.
void TestQuickEntry::calendarDropDown()
{
    panel->SetDate(QDate(2026, 12, 13));
    QVERIFY(QTest::qWaitForWindowActive(panel.get()));
    // Alt+Down opens the calendar on the field's date; Enter on a day takes it and closes.
    QTest::keyClick(panel->edDate, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget *calendar = panel->edDate->Calendar();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 13));
    // Sunday first, from the US English locale set in init.
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday); // en_US
    calendar->setSelectedDate(QDate(2026, 11, 20));
    // The calendar's day grid is an item view; Return there takes the selected day.
    QWidget *table = calendar->findChild<QAbstractItemView *>();
    QVERIFY(table);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(panel->edDate->date(), QDate(2026, 11, 20));
    // The popup closes during later event processing, so the check is retried.
    QTRY_VERIFY(!panel->edDate->Calendar());
    // F4 opens it too; Escape closes it without a change.
    QTest::keyClick(panel->edDate, Qt::Key_F4);
    QVERIFY(panel->edDate->Calendar());
    panel->edDate->Calendar()->setSelectedDate(QDate(2020, 1, 1));
    // Escape is sent to the popup window, which closes without taking the selected 2020 date.
    QTest::keyClick(panel->edDate->Calendar()->window(), Qt::Key_Escape);
    QTRY_VERIFY(!panel->edDate->Calendar());
    QCOMPARE(panel->edDate->date(), QDate(2026, 11, 20));
}

QTEST_MAIN(TestQuickEntry)
#include "tst_quick_entry.moc"
