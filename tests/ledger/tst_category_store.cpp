/*
 * Exercises the ledger's category store through a BudgetFixture: sorting and the "Unknown" and
 * "Add new..." entries, lookups per list selector, replacing and deleting categories, name checks,
 * colour text conversion, the palette, the initial-setup prompts and behaviour once the connection
 * is closed. Before each test, init builds a fresh fixture and installs a ScriptedPrompts object
 * through SetPrompts. After each test, cleanup uninstalls those prompts before freeing both, so no
 * test sees another's rows or prompt script. Most tests add rows through the fixture and then read
 * them back twice: from the store's in-memory lists, and straight from the database with scalar
 * queries.
 */
#include "app/category_commands.h"
#include "budget_fixture.h"

#include "ledger/category_colors.h"

#include <QSet>

using namespace CategoryColors;

class TestCategoryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsAreSortedWithTheSpecialEntries();
    void groupsAreDistinctWithoutCase();
    void longTextsAreCutTo31();
    void lookups_data();
    void lookups();
    void replaceMovesTransactionsAndRecurringAndStampsToday();
    void replaceIsAllOrNothing();
    void deleteLeavesTransactionsAlone();
    void nameExists_data();
    void nameExists();
    void uncolouredCategoriesStoreEitherFormAndLoadUncoloured();
    void unreadableColourKeepsTheDefault();
    void colourText_data();
    void colourText();
    void colourTextRejects_data();
    void colourTextRejects();
    void palette();
    void initialSetupGoesThroughThePrompts();
    void kindNamesAndTranslatedSpecialEntries();
    void closedConnectionLeavesOnlyTheSpecialEntries();

private:
    // Rebuilt for every test; dm is the data module whose Categories() store is under test.
    std::unique_ptr<BudgetFixture> f;
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestCategoryStore::init()
{
    f = std::make_unique<BudgetFixture>();
    prompts = std::make_unique<ScriptedPrompts>();
    SetPrompts(prompts.get());
}

void TestCategoryStore::cleanup()
{
    // Uninstall before reset so no pointer to a freed prompts object stays installed between
    // tests.
    SetPrompts(nullptr);
    f.reset();
    prompts.reset();
}

// Keeps list order, so comparisons check both which entries are present and where the special
// entries sit.
static QStringList namesOf(const TCategoryList &list)
{
    QStringList names;
    for (const TCategory *c : list)
        names << c->FName;
    return names;
}

void TestCategoryStore::listsAreSortedWithTheSpecialEntries()
{
    f->addCategory(QStringLiteral("cherry"), ctExpenseCategory);
    f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    f->addCategory(QStringLiteral("Banana"), ctExpenseCategory);
    f->addCategory(QStringLiteral("apple"), ctExpenseCategory);
    f->addCategory(QStringLiteral("bonus"), ctIncomeCategory);
    // Any kind but 2 is filed as expense.
    f->addCategory(QStringLiteral("Odd kind"), 7);
    TCategoryStore &s = f->dm->Categories();

    // The full list holds only real rows, sorted without regard to case ("apple" before "Banana").
    // Each kind's list wraps its rows between "Unknown" and "Add new...", and the row of kind 7
    // lands in the expense list.
    QCOMPARE(namesOf(s.Categories()),
             (QStringList{"apple", "Banana", "bonus", "cherry", "Odd kind", "Salary"}));
    QCOMPARE(namesOf(s.CategoriesExpense()),
             (QStringList{"Unknown", "apple", "Banana", "cherry", "Odd kind", "Add new..."}));
    QCOMPARE(namesOf(s.CategoriesIncome()),
             (QStringList{"Unknown", "bonus", "Salary", "Add new..."}));
    // The special entries carry ids 0 ("Unknown") and -1 ("Add new..."), which no stored row uses.
    QCOMPARE(s.CategoriesIncome().first()->FId, 0);
    QCOMPARE(s.CategoriesIncome().last()->FId, -1);
    // Refunds (3) choose from the expense list.
    QCOMPARE(s.GetCategoryList(3), &s.CategoriesExpense());
    // Adding a category marks the data module dirty.
    QVERIFY(f->dm->Dirty);
}

void TestCategoryStore::groupsAreDistinctWithoutCase()
{
    // Groups are trimmed and folded without case: "  Home " and "HOME" collapse to the first
    // spelling "Home", and the empty group is left out.
    f->addCategory(QStringLiteral("a"), ctExpenseCategory, QStringLiteral("  Home "));
    f->addCategory(QStringLiteral("b"), ctExpenseCategory, QStringLiteral("HOME"));
    f->addCategory(QStringLiteral("c"), ctIncomeCategory, QStringLiteral("car"));
    f->addCategory(QStringLiteral("d"), ctIncomeCategory, QString());
    QCOMPARE(f->dm->Categories().CategoryGroups(), (QStringList{"car", "Home"}));
    // The stored group of category 1 is the trimmed text, not the text as passed.
    QCOMPARE(f->dm->Categories().GetCategoryById(0, 1)->FGroupName, QStringLiteral("Home"));
}

void TestCategoryStore::longTextsAreCutTo31()
{
    const QString forty = QStringLiteral("0123456789012345678901234567890123456789");
    // Both name and group are 40 characters; the store and the table keep only the first 31.
    const int id = f->addCategory(forty, ctExpenseCategory, forty);
    QCOMPARE(f->scalar(QStringLiteral("SELECT name FROM categories")).toString(), forty.left(31));
    QCOMPARE(f->scalar(QStringLiteral("SELECT groupname FROM categories")).toString(),
             forty.left(31));
    QCOMPARE(f->dm->Categories().GetCategoryNameById(0, id), forty.left(31));
}

void TestCategoryStore::lookups_data()
{
    // Selector 0 is the full list, 1 expense, 2 income, 3 refund (served by the expense list);
    // anything else matches no list.
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    // Expected position in the selected list, or -1 when the id is absent from it.
    QTest::addColumn<int>("index");

    // ids: 1 Food (expense), 2 Wages (income)
    QTest::newRow("all, expense category") << 0 << 1 << "Food" << 1 << 0;
    QTest::newRow("all, income category") << 0 << 2 << "Wages" << 2 << 1;
    QTest::newRow("expense list") << 1 << 1 << "Food" << 1 << 1;
    QTest::newRow("refund uses the expense list") << 3 << 1 << "Food" << 1 << 1;
    QTest::newRow("income category not in the expense list") << 1 << 2 << "" << 0 << -1;
    QTest::newRow("income list") << 2 << 2 << "Wages" << 2 << 1;
    QTest::newRow("no such list") << 4 << 1 << "" << 0 << -1;
    QTest::newRow("negative selector") << -1 << 1 << "" << 0 << -1;
    // The special entries have no name by id and no kind, yet GetCategoryIndex still finds them:
    // "Unknown" at 0, and "Add new..." at 2 in the income list ("Unknown", "Wages", "Add new...").
    QTest::newRow("Unknown is not found by id") << 1 << 0 << "" << 0 << 0;
    QTest::newRow("Add new is not found by id") << 2 << -1 << "" << 0 << 2;
    QTest::newRow("missing id") << 0 << 99 << "" << 0 << -1;
}

void TestCategoryStore::lookups()
{
    QFETCH(int, selector);
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(int, index);
    TCategory food;
    food.FName = QStringLiteral("Food");
    food.FCategoryType = ctExpenseCategory;
    food.FBackColor = 0x00112233;
    // Added through the store itself so a back colour can be set; the fixture's helper gives no
    // colour.
    QCOMPARE(f->dm->Categories().AddCategory(food, false), 1);
    QCOMPARE(f->addCategory(QStringLiteral("Wages"), ctIncomeCategory), 2);
    TCategoryStore &s = f->dm->Categories();

    QCOMPARE(s.GetCategoryNameById(selector, id), name);
    QCOMPARE(s.GetCategoryTypeById(selector, id), kind);
    QCOMPARE(s.GetCategoryById(selector, id) != nullptr, !name.isEmpty());
    QCOMPARE(s.GetCategoryIndex(selector, id), index);
    // Only Food has its own colour; any other id, found or not, reports clWindow.
    QCOMPARE(s.GetCategoryBackColor(selector, id),
             name == QLatin1String("Food") ? 0x00112233 : clWindow);
    // GetCategoryId reverses GetCategoryIndex for a valid position; positions out of range (1000,
    // -1) give 0.
    if (index >= 0)
        QCOMPARE(s.GetCategoryId(selector, index), id);
    QCOMPARE(s.GetCategoryId(selector, 1000), 0);
    QCOMPARE(s.GetCategoryId(selector, -1), 0);
}

void TestCategoryStore::replaceMovesTransactionsAndRecurringAndStampsToday()
{
    for (int i = 1; i <= 5; ++i)
        f->addCategory(QStringLiteral("c%1").arg(i), ctExpenseCategory);
    // The last argument is the category id: this row uses 5 and the next uses 4, as the checks
    // below confirm.
    const qint64 moved = f->insertRaw(QStringLiteral("2024-03-01"), ttExpense, 0, 10, 5);
    const qint64 other = f->insertRaw(QStringLiteral("2024-03-02"), ttExpense, 0, 10, 4);
    // Backdates every stamp so the test can tell which rows ReplaceCategory rewrote.
    f->dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET stamp='2001-01-01 10:00:00'"));
    const int schedule = f->addSchedule(day(2024, 3, 5), 0, 8, 0, 10, 5);
    // Cleared so the check below shows the replace itself marks the module dirty.
    f->dm->Dirty = false;

    // Moves every transaction and schedule row from category 5 to 0.
    QVERIFY(f->dm->Categories().ReplaceCategory(5, 0));
    QVERIFY(f->dm->Dirty);
    const auto catid = [&](const char *table, const char *key, qint64 id) {
        return f
            ->scalar(QStringLiteral("SELECT catid FROM %1 WHERE %2=:id")
                         .arg(QLatin1String(table), QLatin1String(key)),
                     {TParam::Integer(QStringLiteral("id"), id)})
            .toInt();
    };
    QCOMPARE(catid("transactions", "tid", moved), 0);
    QCOMPARE(catid("transactions", "tid", other), 4);
    QCOMPARE(catid("schedule", "atid", schedule), 0);
    const QString stamp = f->scalar(QStringLiteral("SELECT stamp FROM transactions WHERE tid=:id"),
                                    {TParam::Integer(QStringLiteral("id"), moved)})
                              .toString();
    // Only the moved row gets today's date as its stamp; the row on category 4 keeps the backdated
    // one.
    QCOMPARE(stamp.left(10), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(f->scalar(QStringLiteral("SELECT stamp FROM transactions WHERE tid=:id"),
                       {TParam::Integer(QStringLiteral("id"), other)})
                 .toString(),
             QStringLiteral("2001-01-01 10:00:00"));
    // Moved to 0 they show as "Unknown": no category by that id.
    QCOMPARE(f->dm->Categories().GetCategoryById(0, 0), nullptr);

    // A source id of 0 or -1 (the special entries) is refused.
    QVERIFY(!f->dm->Categories().ReplaceCategory(0, 4));
    QVERIFY(!f->dm->Categories().ReplaceCategory(-1, 4));
}

void TestCategoryStore::replaceIsAllOrNothing()
{
    f->addCategory(QStringLiteral("old"), ctExpenseCategory);
    f->addCategory(QStringLiteral("new"), ctExpenseCategory);
    const qint64 tid = f->insertRaw(QStringLiteral("2024-03-01"), ttExpense, 0, 10, 1);
    f->addSchedule(day(2024, 3, 5), 0, 8, 0, 10, 1);
    // The engine refuses the second statement.
    f->dm->Connection().Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON schedule BEGIN SELECT RAISE(ABORT, 'no'); END"));
    f->dm->Dirty = false;

    // On that failure the replace returns false, leaves Dirty unset and rolls back the
    // transactions change, so catid stays 1.
    QVERIFY(!f->dm->Categories().ReplaceCategory(1, 2));
    QVERIFY(!f->dm->Dirty);
    QCOMPARE(f->scalar(QStringLiteral("SELECT catid FROM transactions WHERE tid=:id"),
                       {TParam::Integer(QStringLiteral("id"), tid)})
                 .toInt(),
             1);
}

void TestCategoryStore::deleteLeavesTransactionsAlone()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    f->insertRaw(QStringLiteral("2024-03-01"), ttExpense, 0, 10, food);
    f->addSchedule(day(2024, 3, 1), 0, 8, 0, 10, rent);
    TCategoryStore &s = f->dm->Categories();
    // Each check looks at one table only: Food is used by a transaction, Rent only by a schedule.
    QVERIFY(s.CheckExistingTransactions(food));
    QVERIFY(!s.CheckExistingRecurringTransactions(food));
    QVERIFY(s.CheckExistingRecurringTransactions(rent));
    QVERIFY(!s.CheckExistingTransactions(rent));

    // Deleting removes the category row only; the transaction still points at Food's old id.
    s.DeleteCategory(food);
    QCOMPARE(namesOf(s.Categories()), QStringList{"Rent"});
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions WHERE catid=:c"),
                       {TParam::Integer(QStringLiteral("c"), food)})
                 .toInt(),
             1);
}

void TestCategoryStore::nameExists_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("exists");

    // Both sides are trimmed of whitespace (spaces, tab, newline) and compared case-insensitively,
    // but inner spaces count.
    QTest::newRow("spaces and case") << "Bank Charges"
                                     << "  bank charges  " << true;
    QTest::newRow("tab and newline trimmed") << "Food"
                                             << "\tFOOD\n"
                                             << true;
    QTest::newRow("inner space counts") << "Bank Charges"
                                        << "BankCharges" << false;
    // Case folding applies to ASCII letters only: "É" does not match "é", while the ASCII letters
    // around it still fold.
    QTest::newRow("non-ASCII letters keep their case") << "Café"
                                                       << "CAFÉ" << false;
    QTest::newRow("ASCII letters around them fold") << "Café"
                                                    << "cAFé" << true;
    QTest::newRow("different name") << "Food"
                                    << "Foods" << false;
    QTest::newRow("stored name with spaces") << " Rent "
                                             << "rent" << true;
}

void TestCategoryStore::nameExists()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, exists);
    f->addCategory(stored, ctExpenseCategory);
    QCOMPARE(f->dm->Categories().CheckCategoryNameExists(asked), exists);
}

void TestCategoryStore::uncolouredCategoriesStoreEitherFormAndLoadUncoloured()
{
    const int added = f->addCategory(QStringLiteral("Added"), ctExpenseCategory);
    const int edited = f->addCategory(QStringLiteral("Edited"), ctExpenseCategory);
    const auto backcolor = [&](int id) {
        return f->scalar(QStringLiteral("SELECT backcolor FROM categories WHERE catid=:c"),
                         {TParam::Integer(QStringLiteral("c"), id)});
    };
    // The fixture stores a category without a colour as the text "clWindow".
    QCOMPARE(backcolor(added).toString(), QStringLiteral("clWindow"));

    TCategory c = *f->dm->Categories().GetCategoryById(0, edited);
    c.FName = QStringLiteral("Edited again");
    // Saving it unchanged through UpdateCategory writes an empty string instead; both forms load
    // back as clWindow.
    f->dm->Categories().UpdateCategory(c);
    QCOMPARE(backcolor(edited).toString(), QString());

    TCategoryStore &s = f->dm->Categories();
    QCOMPARE(s.GetCategoryById(0, added)->FBackColor, clWindow);
    QCOMPARE(s.GetCategoryById(0, edited)->FBackColor, clWindow);
    QCOMPARE(s.GetCategoryById(0, edited)->FName, QStringLiteral("Edited again"));
    // An edited row also keeps the default text colour and default back colour.
    QCOMPARE(s.GetCategoryById(0, edited)->FColor, clWindowText);
    QCOMPARE(s.GetCategoryById(0, edited)->FBackColorDefault, clWindow);

    c = *s.GetCategoryById(0, edited);
    c.FBackColor = 0x0000FF;
    s.UpdateCategory(c);
    // A real colour is written by name when one exists, and reads back as the same number.
    QCOMPARE(backcolor(edited).toString(), QStringLiteral("clRed"));
    QCOMPARE(s.GetCategoryBackColor(0, edited), 0x0000FF);
}

void TestCategoryStore::unreadableColourKeepsTheDefault()
{
    // The colour text is no colour name, and the back colour has eleven hex digits (more than
    // fit), so the store keeps its defaults for both.
    f->dm->Connection().Execute(QStringLiteral(
        "INSERT INTO categories (name, typeid, color, backcolor) VALUES ('x', 1, 'purplish', "
        "'$12345678901')"));
    // Decimal text and "$" plus eight hex digits are both read as numbers.
    f->dm->Connection().Execute(QStringLiteral(
        "INSERT INTO categories (name, typeid, color, backcolor) VALUES ('y', 1, '255', "
        "'$0080FF00')"));
    f->dm->Categories().LoadCategories();
    const TCategory *x = f->dm->Categories().GetCategoryById(0, 1);
    QCOMPARE(x->FColor, clWindowText);
    QCOMPARE(x->FBackColor, clWindow);
    const TCategory *y = f->dm->Categories().GetCategoryById(0, 2);
    QCOMPARE(y->FColor, 0x0000FF);
    QCOMPARE(y->FBackColor, 0x0080FF00);
}

void TestCategoryStore::colourText_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("text");

    // ColorToString writes a name for known colours, the named system colours, clDefault and
    // clNone, and otherwise "$" plus eight upper-case hex digits.
    QTest::newRow("plain colour name") << 0x00FF00 << "clLime";
    QTest::newRow("black") << 0 << "clBlack";
    QTest::newRow("no background") << clWindow << "clWindow";
    QTest::newRow("default text") << clWindowText << "clWindowText";
    QTest::newRow("last system colour") << int(0xFF00001Eu) << "clMenuBar";
    // System colour 25 has no name, so it falls back to hex.
    QTest::newRow("skipped system colour 25") << int(0xFF000019u) << "$FF000019";
    QTest::newRow("clDefault") << 0x20000000 << "clDefault";
    QTest::newRow("clNone") << 0x1FFFFFFF << "clNone";
    QTest::newRow("unnamed") << 0x00123456 << "$00123456";
    QTest::newRow("upper-case hex") << 0x00ABCDEF << "$00ABCDEF";
}

void TestCategoryStore::colourText()
{
    QFETCH(int, color);
    QFETCH(QString, text);
    QCOMPARE(ColorToString(color), text);
    int read = 42;
    QVERIFY(StringToColor(text, read));
    QCOMPARE(read, color);
    // Decimal text reads as the same value.
    read = 42;
    // Decimal text reads back too, including system colours whose int value is negative.
    QVERIFY(StringToColor(QString::number(color), read));
    QCOMPARE(read, color);
}

void TestCategoryStore::colourTextRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("dollar alone") << "$";
    QTest::newRow("nine hex digits") << "$123456789";
    QTest::newRow("not hex") << "$00GG00";
    QTest::newRow("unknown name") << "clPlaid";
    // One past the largest 32-bit unsigned value, so it cannot fit.
    QTest::newRow("decimal too large") << "4294967296";
}

void TestCategoryStore::colourTextRejects()
{
    QFETCH(QString, text);
    // Preset so the check below shows a refused text leaves the output untouched.
    int color = 42;
    QVERIFY(!StringToColor(text, color));
    QCOMPARE(color, 42);
}

void TestCategoryStore::palette()
{
    // Indexes 0 to 117 give fixed palette entries.
    QCOMPARE(GetColor(0), 0x00FF00);
    QCOMPARE(GetColor(3), 0x4763FF);
    QCOMPARE(GetColor(117), 0x4F4F2F);
    QSet<int> randoms;
    for (int i = 0; i < 20; ++i) {
        // Indexes outside the palette give a value between 0 and 0x7FFFFFFE; 60 draws must produce
        // more than one distinct value.
        for (int index : {118, -1, 1000}) {
            const int c = GetColor(index);
            QVERIFY(c >= 0 && c <= 0x7FFFFFFE);
            randoms.insert(c);
        }
    }
    QVERIFY(randoms.size() > 1);
    // GetColor leaves the store's MaxColorUsed at -1.
    QCOMPARE(f->dm->Categories().MaxColorUsed, -1);
}

void TestCategoryStore::initialSetupGoesThroughThePrompts()
{
    f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    QStringList refused;
    // The script is handed a name check and an add callback; "food" matches the existing "Food"
    // and is skipped, while "Salary" is added as income.
    prompts->initialSetup = [&](const std::function<bool(const QString &)> &exists,
                                const std::function<int(TCategory &)> &add) {
        bool added = false;
        for (const QString &name : {QStringLiteral("food"), QStringLiteral("Salary")}) {
            if (exists(name)) {
                refused << name;
                continue;
            }
            TCategory c;
            c.FName = name;
            c.FCategoryType = ctIncomeCategory;
            c.FBackColor = clWindow;
            added = add(c) > 0 || added;
        }
        return added;
    };
    // True when something was added, and the income list is then reloaded to show "Salary".
    QVERIFY(Commands::SetUpCategories(*f->dm));
    QCOMPARE(refused, QStringList{"food"});
    QCOMPARE(namesOf(f->dm->Categories().CategoriesIncome()),
             (QStringList{"Unknown", "Salary", "Add new..."}));

    // Closed without adding: false, nothing reloaded needed.
    prompts->initialSetup = nullptr;
    QVERIFY(!Commands::SetUpCategories(*f->dm));
    // Both calls so far offered setup.
    QCOMPARE(prompts->initialSetupOffers, 2);

    f->dm->DBConnectionClose();
    // With the connection closed, setup returns false without offering, so the count stays 2.
    QVERIFY(!Commands::SetUpCategories(*f->dm));
    QCOMPARE(prompts->initialSetupOffers, 2);
}

void TestCategoryStore::kindNamesAndTranslatedSpecialEntries()
{
    TCategoryStore &s = f->dm->Categories();
    // GetCTypeIdName names only kinds 1 and 2; reports use 10 for income and 20 for expense.
    QCOMPARE(s.GetCTypeIdName(1), QStringLiteral("Expense"));
    QCOMPARE(s.GetCTypeIdName(2), QStringLiteral("Income"));
    QCOMPARE(s.GetCTypeIdName(0), QString());
    QCOMPARE(s.GetCTypeIdName(10), QString());
    QCOMPARE(s.GetCTypeIdNameInReport(10), QStringLiteral("Income"));
    QCOMPARE(s.GetCTypeIdNameInReport(20), QStringLiteral("Expense"));
    QCOMPARE(s.GetCTypeIdNameInReport(2), QString());

    // TranslateLedgerText accepts the first two ids and refuses the third; the accepted texts take
    // effect at once and survive LoadCategories.
    QVERIFY(f->dm->TranslateLedgerText(30020, QStringLiteral("Inconnu")));
    QVERIFY(f->dm->TranslateLedgerText(30036, QStringLiteral("Revenu")));
    QVERIFY(!f->dm->TranslateLedgerText(30021, QStringLiteral("Aléatoire")));
    QCOMPARE(s.CategoriesExpense().first()->FName, QStringLiteral("Inconnu"));
    QCOMPARE(s.UnknownCategory().FName, QStringLiteral("Inconnu"));
    QCOMPARE(s.GetCTypeIdName(2), QStringLiteral("Revenu"));
    s.LoadCategories();
    QCOMPARE(s.CategoriesIncome().first()->FName, QStringLiteral("Inconnu"));
}

void TestCategoryStore::closedConnectionLeavesOnlyTheSpecialEntries()
{
    f->addCategory(QStringLiteral("Food"), ctExpenseCategory, QStringLiteral("Home"));
    f->dm->DBConnectionClose();
    TCategoryStore &s = f->dm->Categories();
    // With no connection, loading leaves no real rows and no groups, but the special entries stay.
    s.LoadCategories();
    QVERIFY(s.Categories().isEmpty());
    QVERIFY(s.CategoryGroups().isEmpty());
    QCOMPARE(namesOf(s.CategoriesExpense()), (QStringList{"Unknown", "Add new..."}));
    TCategory c;
    c.FId = 1;
    c.FName = QStringLiteral("X");
    // UpdateCategory, CheckExistingTransactions and ReplaceCategory all do nothing or return false
    // without a connection.
    s.UpdateCategory(c); // writes nothing, throws nothing
    QVERIFY(!s.CheckExistingTransactions(1));
    QVERIFY(!s.ReplaceCategory(1, 2));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCategoryStore)
#include "tst_category_store.moc"
