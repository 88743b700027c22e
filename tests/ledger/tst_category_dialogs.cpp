// The category editor, the replace-and-delete dialog, the initial setup and the main window's
// category commands, driven offscreen on a real budget file.

#include "app/category_commands.h"
#include "budget_fixture.h"
#include "ledger/budget_store.h"
#include "ledger/category_pick_box.h"
#include "ledger/default_categories.h"
#include "ledger/form_category.h"
#include "ledger/form_initial_setup.h"
#include "ledger/form_replace_deleting_category.h"
#include "modal_driver.h"
#include "shell/amount_edit.h"
#include "ui/category_actions.h"
#include "ui/gui_prompts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

// Each slot works on a fresh budget file built in init. Message boxes go to a scripted prompt
// object, which records what was shown and supplies queued answers.
class TestCategoryDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Creates the fixture before the prompts, and takes dm from it so the tests can reach the data
    // module directly.
    void init();
    void cleanup();

    void editorValidation_data();
    void editorValidation();
    void textsAreStoredAndShownAsTyped_data();
    void textsAreStoredAndShownAsTyped();
    void unreadableColourLoadsUncoloured();
    void addCommandKeepsGoingWithSaveAndAddMore();
    void budgetIsSetWithTheCategory();
    void paletteSwatchRoundTrip();
    void colourDialogPureRedIsStoredByName();
    void editUnknownCategoryShowsMessage();
    void deleteUsedCategoryReplacesFirst_data();
    void deleteUsedCategoryReplacesFirst();
    void deleteCancelledChangesNothing();
    void largeDeletionShowsProgress();
    void deleteUnusedCategoryAsks();
    void replaceDialogAddsNewCategory();
    void replaceDialogUnknownCategory();
    void pickBoxDrawsSwatches();
    void initialSetupOnEmptyFile();
    void initialSetupNotOnFileWithCategories();
    void initialSetupOffersOnlyMissing();
    void initialSetupRollsBackOnError();

private:
    int addTransactions(int catid, int count);
    int scheduleWith(int catid);
    QString stored(int catid, const QString &column);

    std::unique_ptr<BudgetFixture> fixture;
    std::unique_ptr<ScriptedPrompts> prompts;
    Tdm *dm = nullptr;
};

void TestCategoryDialogs::init()
{
    fixture = std::make_unique<BudgetFixture>();
    dm = fixture->dm.get();
    dm->LoadScheduleTypes();
    prompts = std::make_unique<ScriptedPrompts>();
    // From here on, messages go to the script and not to real windows, so prompts->shown lists
    // each message a test caused.
    SetPrompts(prompts.get());
}

void TestCategoryDialogs::cleanup()
{
    // Unhooks the prompts before destroying them, so nothing is left pointing at a deleted object.
    SetPrompts(nullptr);
    prompts.reset();
    dm = nullptr;
    fixture.reset();
}

// Adds expense transactions on consecutive days from 1 March 2024, with amounts 5, 6, 7 and so on,
// all in the given category.
int TestCategoryDialogs::addTransactions(int catid, int count)
{
    for (int i = 0; i < count; ++i)
        fixture->addTransaction(day(2024, 3, 1 + i), ttExpense, 5 + i, catid);
    return count;
}

int TestCategoryDialogs::scheduleWith(int catid)
{
    // Returns the schedule id, which the delete tests use to read back the schedule's category.
    return fixture->addSchedule(day(2024, 5, 1), 0, 4, 0, 20, catid);
}

QString TestCategoryDialogs::stored(int catid, const QString &column)
{
    // Reads one raw column of a category row from the database rather than from the loaded model.
    // The column name is spliced into the SQL, so only literal column names are passed in; the id
    // is bound as a parameter.
    return fixture
        ->scalar(QStringLiteral("SELECT %1 FROM categories WHERE catid=:c").arg(column),
                 {TParam::Integer(QStringLiteral("c"), catid)})
        .toString();
}

// Each row gives the original name (empty for a new category), the typed text, the name that
// should be saved (empty if the dialog refuses) and the message that should be shown (empty for
// none).
void TestCategoryDialogs::editorValidation_data()
{
    QTest::addColumn<QString>("original"); // empty: a new category
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");   // empty: refused
    QTest::addColumn<QString>("message"); // the message shown, if any

    QTest::newRow("other case of an existing name") << ""
                                                    << "food"
                                                    << ""
                                                    << "Category \"food\" already exists.";
    // Names must be unique across expense and income categories, not only within one kind.
    QTest::newRow("name of a category of the other kind") << ""
                                                          << "Salary"
                                                          << ""
                                                          << "Category \"Salary\" already exists.";
    QTest::newRow("rename only in letter case") << "Food"
                                                << "FOOD"
                                                << ""
                                                << "Category \"FOOD\" already exists.";
    QTest::newRow("unchanged name") << "Food"
                                    << "Food"
                                    << "Food"
                                    << "";
    QTest::newRow("accents compare as the locale does") << ""
                                                        << "CAFÉ"
                                                        << ""
                                                        << "Category \"CAFÉ\" already exists.";
    QTest::newRow("spaces only") << ""
                                 << "   "
                                 << ""
                                 << "Category name should not be empty.";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "Category name should not be empty.";
    // Only trailing spaces are trimmed. The leading spaces stay in the saved name.
    QTest::newRow("leading spaces kept, trailing removed") << ""
                                                           << "  Books  "
                                                           << "  Books"
                                                           << "";
    QTest::newRow("new name") << ""
                              << "Garden"
                              << "Garden"
                              << "";
    QTest::newRow("renamed") << "Food"
                             << "Meals"
                             << "Meals"
                             << "";
}

// The editor is checked against three stored categories: Food, Café and Salary.
void TestCategoryDialogs::editorValidation()
{
    QFETCH(QString, original);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QString, message);
    fixture->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    fixture->addCategory(QStringLiteral("Café"), ctExpenseCategory);
    fixture->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    TCategory category;
    category.FName = original;
    category.FCategoryType = ctExpenseCategory;
    category.FColor = CategoryColors::clWindowText;
    category.FBackColor = CategoryColors::clWindow;
    TfmCategory dialog(category, dm->Categories().Categories(), dm->Categories().CategoryGroups(),
                       original.isEmpty());
    dialog.show();
    dialog.edName->setText(typed);
    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    if (saved.isEmpty()) {
        // A refused name leaves the dialog open with a result of 0 and keeps the typed text, so
        // the user can correct it.
        QCOMPARE(dialog.result(), 0); // still open
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.edName->text(), typed);
    } else {
        QCOMPARE(dialog.result(), int(TfmCategory::mrSaved));
        dialog.AssignTo(category);
        QCOMPARE(category.FName, saved);
    }
    if (message.isEmpty()) {
        QVERIFY(prompts->shown.isEmpty());
    } else {
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown.first().text, message);
    }
}

// The texts combine quotes, SQL fragments, non-Latin scripts, an emoji and printf-style or
// %1-style placeholders. Any of these would change if a layer quoted or formatted them.
void TestCategoryDialogs::textsAreStoredAndShownAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::newRow("quotes and SQL") << "Bob's \"x\"; DROP--"
                                    << "'); DELETE FROM categories;--";
    QTest::newRow("unicode") << "Ünïcödé 日本語 🍎"
                             << "Ελληνικά «группа»";
    QTest::newRow("percent and brackets") << "100% [a] {b} %s %d"
                                          << "%1 \\ /";
}

void TestCategoryDialogs::textsAreStoredAndShownAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    // WhenModal has to be set up before the action runs, because AddCategoryAction blocks in the
    // editor's modal loop until the handler closes it.
    WhenModal<TfmCategory>([&](TfmCategory *editor) {
        editor->edName->setText(name);
        editor->edGroupName->setEditText(group);
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    const int id = AddCategoryAction(*dm, ctExpenseCategory);
    QVERIFY(id > 0);
    QCOMPARE(stored(id, QStringLiteral("name")), name);
    QCOMPARE(stored(id, QStringLiteral("groupname")), group);
    // Reloads the model so the checks below compare against what was read back, not against what
    // was cached.
    dm->Categories().LoadCategories();
    QCOMPARE(dm->Categories().GetCategoryNameById(0, id), name);
    QVERIFY(dm->Categories().CategoryGroups().contains(group));
    // The editor shows both as stored.
    WhenModal<TfmCategory>([&](TfmCategory *editor) {
        QCOMPARE(editor->edName->text(), name);
        QCOMPARE(editor->edGroupName->currentText(), group);
        QTest::mouseClick(editor->btCancel, Qt::LeftButton);
    });
    // Closing with Cancel makes EditCategoryAction return false.
    QVERIFY(!EditCategoryAction(*dm, id));
}

void TestCategoryDialogs::unreadableColourLoadsUncoloured()
{
    // Inserts the row directly so the colour columns can hold text that the editor would never
    // write.
    dm->Connection().Execute(QStringLiteral(
        "INSERT INTO categories (name, typeid, color, backcolor) VALUES ('Odd', 1, 'bogus', "
        "'$ZZZZZZZZ')"));
    // The expected warnings are declared before loading. QTest fails the test if a declared
    // message is not emitted.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("color \"bogus\" cannot be read")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "backcolor \"\\$ZZZZZZZZ\" cannot be read")));
    dm->Categories().LoadCategories();
    const TCategory *odd = dm->Categories().Categories().value(0);
    QVERIFY(odd);
    // Colours that cannot be read fall back to the default window colours, so the category shows
    // no swatch.
    QCOMPARE(odd->FBackColor, CategoryColors::clWindow);
    QCOMPARE(odd->FColor, CategoryColors::clWindowText);
    QVERIFY(!CategorySwatch::HasSwatch(*odd));
}

void TestCategoryDialogs::addCommandKeepsGoingWithSaveAndAddMore()
{
    int rounds = 0;
    // Each round installs the handler for the next editor before clicking Save and Add more,
    // because that click opens the next editor modally. The third round cancels, so two categories
    // are saved in total.
    std::function<void(TfmCategory *)> round = [&](TfmCategory *editor) {
        ++rounds;
        QVERIFY(editor->btSaveAndAddAnother->isVisible());
        QVERIFY(editor->rbInFlow->isChecked()); // each fresh editor of the same kind
        QVERIFY(editor->edName->text().isEmpty());
        if (rounds <= 2) {
            editor->edName->setText(QStringLiteral("Income %1").arg(rounds));
            WhenModal<TfmCategory>(round);
            QTest::mouseClick(editor->btSaveAndAddAnother, Qt::LeftButton);
        } else {
            QTest::mouseClick(editor->btCancel, Qt::LeftButton);
        }
    };
    WhenModal<TfmCategory>(round);
    const int last = AddCategoryAction(*dm, ctIncomeCategory);
    QCOMPARE(rounds, 3);
    // The action returns the id of the last saved category, which is "Income 2".
    QCOMPARE(dm->Categories().GetCategoryNameById(2, last), QStringLiteral("Income 2"));
    // The income list already had two entries, and two more were added.
    QCOMPARE(dm->Categories().CategoriesIncome().size(), 2 + 2);
    // Closed at once: nothing added.
    WhenModal<TfmCategory>(
        [](TfmCategory *editor) { QTest::mouseClick(editor->btCancel, Qt::LeftButton); });
    // An editor cancelled straight away gives -1.
    QCOMPARE(AddCategoryAction(*dm, ctExpenseCategory), -1);
    // The edit form has no "Save && Add more".
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        QVERIFY(!editor->btSaveAndAddAnother->isVisible());
        QTest::mouseClick(editor->btCancel, Qt::LeftButton);
    });
    // The result is not checked here; this step only confirms that the edit form hides the button.
    EditCategoryAction(*dm, last);
}

void TestCategoryDialogs::budgetIsSetWithTheCategory()
{
    // The month shown is taken from the day given: 10 March makes the budget start on 1 March.
    dm->UpdateMonth(day(2024, 3, 10));
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        editor->edName->setText(QStringLiteral("Groceries"));
        QCOMPARE(editor->edBudgetFrom->date(), QDate(2024, 3, 1)); // the month shown
        // The group separator is accepted as typed, so "1,250.5" is stored as 1250.5.
        QTest::keyClicks(editor->edBudget, QStringLiteral("1,250.5"));
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    const int catid = AddCategoryAction(*dm, ctExpenseCategory);
    QVERIFY(catid > 0);
    auto changes = dm->Budgets().ChangesOf(catid);
    QCOMPARE(changes.size(), size_t(1));
    // Budget months are stored as yyyymm numbers, so March 2024 is 202403.
    QCOMPARE(changes.front().Month, 202403);
    QCOMPARE(changes.front().Amount, std::optional<TMoney>(money("1250.5")));

    // Edited from May: March and April keep theirs.
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        // The stored budget is shown with two decimals.
        QCOMPARE(editor->edBudget->text(), QStringLiteral("1250.50"));
        editor->edBudgetFrom->setDate(QDate(2024, 5, 1));
        editor->edBudget->setText(QStringLiteral("900"));
        SaveScreenshot(editor, QStringLiteral("category_editor_budget"));
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    QVERIFY(EditCategoryAction(*dm, catid));
    changes = dm->Budgets().ChangesOf(catid);
    // At(changes, month) gives the amount in force in that month. April still uses the March
    // value, and the May change takes effect from 202405.
    QCOMPARE(BudgetMath::At(changes, 202404), std::optional<TMoney>(money("1250.5")));
    QCOMPARE(BudgetMath::At(changes, 202405), std::optional<TMoney>(money("900")));

    // Saved with only the name changed: no budget row is written.
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        editor->edName->setText(QStringLiteral("Food"));
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    QVERIFY(EditCategoryAction(*dm, catid));
    // There are still only the two changes, so a save that leaves the budget unchanged writes no
    // budget row.
    QCOMPARE(dm->Budgets().ChangesOf(catid).size(), size_t(2));
    QCOMPARE(dm->Categories().GetCategoryNameById(0, catid), QStringLiteral("Food"));
}

void TestCategoryDialogs::paletteSwatchRoundTrip()
{
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        QVERIFY(!editor->ckColor->isChecked());
        editor->edName->setText(QStringLiteral("Blue"));
        QTest::mouseClick(editor->paletteSwatches.first(), Qt::LeftButton);
        QVERIFY(editor->ckColor->isChecked());
        SaveScreenshot(editor, QStringLiteral("category_editor"));
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    const int id = AddCategoryAction(*dm, ctExpenseCategory);
    // The first palette swatch is stored as "$" followed by eight hex digits, here "$04999999".
    QCOMPARE(stored(id, QStringLiteral("backcolor")), QStringLiteral("$04999999"));
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        QCOMPARE(editor->SelectedSwatch(), 0);
        QVERIFY(editor->ckColor->isChecked());
        QCOMPARE(editor->BackColor(), 0x04999999);
        editor->ckColor->setChecked(false);
        // Unchecking the box makes the colour the plain window colour.
        QCOMPARE(editor->BackColor(), CategoryColors::clWindow);
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    QVERIFY(EditCategoryAction(*dm, id));
    // The uncoloured state is stored as an empty column.
    QCOMPARE(stored(id, QStringLiteral("backcolor")), QString());
    QCOMPARE(dm->Categories().GetCategoryBackColor(0, id), CategoryColors::clWindow);
    // Checking the box with no swatch selected takes the last one.
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        QCOMPARE(editor->SelectedSwatch(), -1);
        editor->ckColor->setChecked(true);
        // With no swatch selected, checking the box selects swatch 26, whose value is 0x04FFFFFF.
        QCOMPARE(editor->SelectedSwatch(), 26);
        QCOMPARE(editor->BackColor(), 0x04FFFFFF);
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    QVERIFY(EditCategoryAction(*dm, id));
    QCOMPARE(stored(id, QStringLiteral("backcolor")), QStringLiteral("$04FFFFFF"));
}

void TestCategoryDialogs::colourDialogPureRedIsStoredByName()
{
    WhenModal<TfmCategory>([](TfmCategory *editor) {
        editor->edName->setText(QStringLiteral("Red"));
        // This nested handler is set up before clicking the swatch button, which opens the colour
        // dialog modally from inside the editor's own modal loop.
        WhenModal<QColorDialog>([](QColorDialog *colors) {
            colors->setCurrentColor(QColor(255, 0, 0));
            colors->accept();
        });
        QTest::mouseClick(editor->shColor, Qt::LeftButton);
        QVERIFY(editor->ckColor->isChecked());
        // A colour from the dialog that matches no palette swatch leaves no swatch selected.
        QCOMPARE(editor->SelectedSwatch(), -1);
        QTest::mouseClick(editor->btOk, Qt::LeftButton);
    });
    const int id = AddCategoryAction(*dm, ctExpenseCategory);
    // Pure red is stored by the name "clRed" instead of as a hex value.
    QCOMPARE(stored(id, QStringLiteral("backcolor")), QStringLiteral("clRed"));
    // A later editor offers the colour among the dialog's custom colours.
    QCOMPARE(TfmCategory::CustomColors(dm->Categories().Categories()), QList<int>{0x0000FF});
}

void TestCategoryDialogs::editUnknownCategoryShowsMessage()
{
    // Id 0 is not a stored category, so the edit is refused and the message is the only thing
    // shown.
    QVERIFY(!EditCategoryAction(*dm, 0));
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown.first().text,
             QStringLiteral("This category does not exist. Try to set existing category for "
                            "transactions below"));
    // Deleting it does nothing and asks nothing.
    QVERIFY(!DeleteCategoryAction(*dm, 0, 0).deleted);
    QCOMPARE(prompts->shown.size(), 1);
}

// The rows cover transactions with a schedule, a schedule alone, and replacement by the "Unknown"
// entry, id 0.
void TestCategoryDialogs::deleteUsedCategoryReplacesFirst_data()
{
    QTest::addColumn<int>("transactions");
    QTest::addColumn<bool>("schedule");
    QTest::addColumn<bool>("toUnknown");
    QTest::newRow("transactions and a schedule, to another category") << 3 << true << false;
    QTest::newRow("only a schedule") << 0 << true << false;
    QTest::newRow("to Unknown") << 2 << false << true;
}

void TestCategoryDialogs::deleteUsedCategoryReplacesFirst()
{
    QFETCH(int, transactions);
    QFETCH(bool, schedule);
    QFETCH(bool, toUnknown);
    const int old = fixture->addCategory(QStringLiteral("Old"), ctExpenseCategory);
    const int target = fixture->addCategory(QStringLiteral("Target"), ctExpenseCategory);
    fixture->addCategory(QStringLiteral("Wages"), ctIncomeCategory);
    addTransactions(old, transactions);
    const int atid = schedule ? scheduleWith(old) : 0;
    WhenModal<TfmReplaceDeletingCategory>([&](TfmReplaceDeletingCategory *dialog) {
        QCOMPARE(dialog->laCategory->text(), QStringLiteral("Old"));
        QVERIFY(dialog->laCategory->font().bold());
        // The expense list: "Unknown", Old, Target, "Add new...".
        QCOMPARE(dialog->cbCategory->count(), 4);
        QCOMPARE(dialog->cbCategory->currentIndex(), 0);
        QVERIFY(dialog->btReplace->isEnabled());
        // Choosing the category being deleted disables Replace, because it cannot replace itself.
        dialog->cbCategory->setCurrentIndex(1); // the category itself
        QVERIFY(!dialog->btReplace->isEnabled());
        dialog->cbCategory->setCurrentIndex(toUnknown ? 0 : 2);
        QVERIFY(dialog->btReplace->isEnabled());
        SaveScreenshot(dialog, QStringLiteral("replace_deleting_category"));
        QTest::mouseClick(dialog->btReplace, Qt::LeftButton);
    });
    // Because the category is in use, locateId comes back as the replacement id rather than the 77
    // passed in.
    const TDeleteCategoryResult result = DeleteCategoryAction(*dm, old, 77);
    const int expected = toUnknown ? 0 : target;
    QVERIFY(result.deleted);
    QCOMPARE(result.locateId, expected);
    QVERIFY(!dm->Categories().GetCategoryById(0, old));
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT count(*) FROM categories WHERE catid=:c"),
                          {TParam::Integer(QStringLiteral("c"), old)})
                 .toInt(),
             0);
    // Every transaction of the old category now carries the expected id; in the "only a schedule"
    // row the count to match is 0.
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT count(*) FROM transactions WHERE catid=:c"),
                          {TParam::Integer(QStringLiteral("c"), expected)})
                 .toInt(),
             transactions);
    if (schedule)
        QCOMPARE(fixture
                     ->scalar(QStringLiteral("SELECT catid FROM schedule WHERE atid=:a"),
                              {TParam::Integer(QStringLiteral("a"), atid)})
                     .toInt(),
                 expected);
    // Once the replacement is chosen, the deletion needs no further confirmation.
    QVERIFY(prompts->shown.isEmpty()); // no second question
}

void TestCategoryDialogs::deleteCancelledChangesNothing()
{
    const int old = fixture->addCategory(QStringLiteral("Old"), ctExpenseCategory);
    addTransactions(old, 2);
    WhenModal<TfmReplaceDeletingCategory>([](TfmReplaceDeletingCategory *dialog) {
        QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    });
    // Cancelling the replacement dialog deletes nothing and moves no transactions.
    QVERIFY(!DeleteCategoryAction(*dm, old, 0).deleted);
    QVERIFY(dm->Categories().GetCategoryById(0, old));
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT count(*) FROM transactions WHERE catid=:c"),
                          {TParam::Integer(QStringLiteral("c"), old)})
                 .toInt(),
             2);
}

namespace {
// Notes every progress window shown while it lives.
class ProgressWatch : public QObject
{
public:
    // The filter is installed on the application, so it sees Show events for every window created
    // while the object exists. The destructor removes it again.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QStringList labels;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *progress = qobject_cast<QProgressDialog *>(watched))
                labels << progress->labelText();
        // Returning false lets every event pass on unchanged, so the filter only watches.
        return false;
    }
};
} // namespace

void TestCategoryDialogs::largeDeletionShowsProgress()
{
    const int old = fixture->addCategory(QStringLiteral("Busy"), ctExpenseCategory);
    const int target = fixture->addCategory(QStringLiteral("Target"), ctExpenseCategory);
    {
        // The 6000 rows go through one prepared statement in one SQL transaction, with dates
        // cycling over 300 days.
        TSqlTransaction tx(dm->Connection());
        TSqlStatement insert(dm->Connection(),
                             QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, "
                                            "outflow, catid, atid) VALUES (:d, 1, 0, 1, :c, 0)"));
        for (int i = 0; i < 6000; ++i) {
            insert.bind(TParam::Date(QStringLiteral("d"), day(2024, 1, 1) + i % 300));
            insert.bind(TParam::Integer(QStringLiteral("c"), old));
            insert.execute();
        }
        tx.Commit();
    }
    // SelectId picks the target by id, not by its position in the list.
    WhenModal<TfmReplaceDeletingCategory>([target](TfmReplaceDeletingCategory *dialog) {
        dialog->cbCategory->SelectId(target);
        QTest::mouseClick(dialog->btReplace, Qt::LeftButton);
    });
    // The watch is created after the handler and before the action, so only windows shown during
    // the deletion are recorded.
    ProgressWatch watch;
    QVERIFY(DeleteCategoryAction(*dm, old, 0).deleted);
    // Exactly one progress window appears during this large deletion, labelled with the deleted
    // category's name.
    QCOMPARE(watch.labels, QStringList{QStringLiteral("Busy")});
    QCOMPARE(fixture
                 ->scalar(QStringLiteral("SELECT count(*) FROM transactions WHERE catid=:c"),
                          {TParam::Integer(QStringLiteral("c"), target)})
                 .toInt(),
             6000);
    QVERIFY(!QApplication::overrideCursor()); // the wait cursor is gone again
}

void TestCategoryDialogs::deleteUnusedCategoryAsks()
{
    const int id = fixture->addCategory(QStringLiteral("Spare"), ctIncomeCategory);
    // The answers are used in order: No to the first question keeps the category, and Yes to the
    // second deletes it.
    prompts->answers = {Id::No, Id::Yes};
    QVERIFY(!DeleteCategoryAction(*dm, id, 5).deleted);
    QVERIFY(dm->Categories().GetCategoryById(0, id));
    QCOMPARE(prompts->shown.last().text, QStringLiteral("Delete \"Spare\" category?"));
    QCOMPARE(prompts->shown.last().flags, Mb::YesNo | Mb::IconQuestion);
    const TDeleteCategoryResult result = DeleteCategoryAction(*dm, id, 5);
    QVERIFY(result.deleted);
    // For an unused category, the locate id passed in is returned unchanged.
    QCOMPARE(result.locateId, 5); // the neighbouring totals row the window gave
    QVERIFY(!dm->Categories().GetCategoryById(0, id));
}

void TestCategoryDialogs::replaceDialogAddsNewCategory()
{
    const int old = fixture->addCategory(QStringLiteral("Old"), ctIncomeCategory);
    addTransactions(old, 1);
    int added = 0;
    // The editor handler is installed before the last entry is activated, because activating that
    // entry opens the editor modally.
    WhenModal<TfmReplaceDeletingCategory>([&](TfmReplaceDeletingCategory *dialog) {
        WhenModal<TfmCategory>([](TfmCategory *editor) {
            // The editor starts on the income kind because the category being deleted is an income
            // category.
            QVERIFY(editor->rbInFlow->isChecked());
            editor->edName->setText(QStringLiteral("Fresh"));
            QTest::mouseClick(editor->btOk, Qt::LeftButton);
        });
        const int last = dialog->cbCategory->count() - 1;
        dialog->cbCategory->setCurrentIndex(last);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand to trigger the add-new path.
        emit dialog->cbCategory->activated(last);
        added = dialog->ChosenId();
        QCOMPARE(dialog->cbCategory->currentText(), QStringLiteral("Fresh"));
        QTest::mouseClick(dialog->btReplace, Qt::LeftButton);
    });
    int newId = -1;
    QVERIFY(TfmReplaceDeletingCategory::ReplaceDeletingCategory(
        dm->Categories(), old, newId, [this](int kind) { return AddCategoryAction(*dm, kind); }));
    QVERIFY(added > 0);
    QCOMPARE(newId, added);
    QCOMPARE(dm->Categories().GetCategoryTypeById(0, added), int(ctIncomeCategory));
}

void TestCategoryDialogs::replaceDialogUnknownCategory()
{
    TfmReplaceDeletingCategory dialog(dm->Categories(), 42);
    // An id with no stored category is shown as "Unknown category #" followed by the id.
    QCOMPARE(dialog.laCategory->text(), QStringLiteral("Unknown category #42"));
    QCOMPARE(dialog.cbCategory->Selector(), 1);
}

void TestCategoryDialogs::pickBoxDrawsSwatches()
{
    TCategory red;
    red.FName = QStringLiteral("Red one");
    red.FCategoryType = ctExpenseCategory;
    red.FColor = CategoryColors::clWindowText;
    red.FBackColor = 0x0000FF;
    dm->Categories().AddCategory(red, true);
    fixture->addCategory(QStringLiteral("Plain"), ctExpenseCategory);
    // Adds one category with a red background through the model and one plain one, then draws them
    // in the pick box's popup list.
    TCategoryPickBox box(dm->Categories());
    box.SetList(1, 0);
    box.resize(220, box.sizeHint().height());
    box.show();
    box.showPopup();
    QAbstractItemView *view = box.view();
    // The popup opens asynchronously, so the test waits until it is visible before grabbing it.
    QTRY_VERIFY(view->isVisible());
    const QImage image = view->viewport()->grab().toImage();
    SaveScreenshot(view->window(), QStringLiteral("category_pick_box"));
    const QRect redRow = view->visualRect(box.model()->index(2, 0)); // Unknown, Plain, Red one
    const QRect plainRow = view->visualRect(box.model()->index(1, 0));
    // Scans the last 12 pixels before the right edge of a row, along its centre line, looking for
    // a strongly red pixel where a swatch would be drawn.
    auto reddish = [&](const QRect &row) {
        for (int x = row.right() - 12; x < row.right(); ++x) {
            const QColor c = image.pixelColor(x, row.center().y());
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
        return false;
    };
    QVERIFY(reddish(redRow));
    QVERIFY(!reddish(plainRow));
    box.hidePopup();
}

void TestCategoryDialogs::initialSetupOnEmptyFile()
{
    // Real GUI prompts are used here, so CheckEmptyCategories opens the actual setup dialog. The
    // scripted prompts are put back at the end.
    TGuiPrompts gui;
    SetPrompts(&gui);
    WhenModal<TfmInitialSetup>([](TfmInitialSetup *setup) {
        QCOMPARE(setup->windowTitle(), QStringLiteral("Initial Setup for Categories"));
        // Every default category is offered and checked. That is 36 expense categories and 6
        // income ones, 42 in all.
        QCOMPARE(setup->lvCategories->topLevelItemCount(), DefaultCategories::Count);
        for (int i = 0; i < setup->lvCategories->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = setup->lvCategories->topLevelItem(i);
            QCOMPARE(item->checkState(0), Qt::Checked);
            // The 36 expense categories, then the income ones.
            QCOMPARE(item->text(2), i < 36 ? QStringLiteral("Expense") : QStringLiteral("Income"));
        }
        QCOMPARE(setup->lvCategories->topLevelItem(0)->text(0), QStringLiteral("Bank Charges"));
        QCOMPARE(setup->lvCategories->topLevelItem(0)->text(1), QStringLiteral("Financials"));
        QCOMPARE(setup->lvCategories->topLevelItem(35)->text(0), QStringLiteral("Car Gas"));
        QCOMPARE(setup->lvCategories->topLevelItem(36)->text(0), QStringLiteral("Salary"));
        QCOMPARE(setup->lvCategories->topLevelItem(36)->text(1), QStringLiteral("Income"));
        QCOMPARE(setup->lvCategories->topLevelItem(41)->text(0), QStringLiteral("Other income"));
        QVERIFY(setup->ckSelectAll->isChecked());
        SaveScreenshot(setup, QStringLiteral("initial_setup"));
        QTest::mouseClick(setup->btAddSelected, Qt::LeftButton);
    });
    QVERIFY(CheckEmptyCategories(*dm));
    QCOMPARE(dm->Categories().Categories().size(), DefaultCategories::Count);
    // The default set uses seven groups.
    QCOMPARE(dm->Categories().CategoryGroups().size(), 7);
    const TCategory *groceries = nullptr;
    for (const TCategory *c : dm->Categories().Categories())
        if (c->FName == QLatin1String("Groceries"))
            groceries = c;
    QVERIFY(groceries);
    QCOMPARE(groceries->FGroupName, QStringLiteral("Food"));
    QCOMPARE(groceries->FCategoryType, int(ctExpenseCategory));
    QCOMPARE(groceries->FBackColor, CategoryColors::clWindow);
    // The income categories are income: the income list offers them.
    QStringList income;
    for (const TCategory *c : dm->Categories().CategoriesIncome())
        if (c->FId > 0)
            income.append(c->FName);
    QCOMPARE(income, QStringList({"Bonus", "Gifts received", "Interest", "Other income", "Refunds",
                                  "Salary"}));
    SetPrompts(prompts.get());
}

void TestCategoryDialogs::initialSetupNotOnFileWithCategories()
{
    fixture->addCategory(QStringLiteral("Mine"), ctExpenseCategory);
    TGuiPrompts gui;
    SetPrompts(&gui);
    bool offered = false;
    // The handler accepts any dialog and marks it as offered; the 300 is passed to WhenModal
    // together with the handler.
    WhenModal<QDialog>(
        [&](QDialog *dialog) {
            offered = true;
            dialog->reject();
        },
        300);
    QVERIFY(!CheckEmptyCategories(*dm));
    // Waits 400 ms, longer than the 300 given to WhenModal, so a dialog opened late would still be
    // caught.
    QTest::qWait(400);
    QVERIFY(!offered);
    QCOMPARE(dm->Categories().Categories().size(), 1);
    SetPrompts(prompts.get());
}

void TestCategoryDialogs::initialSetupOffersOnlyMissing()
{
    // Existing names match default names regardless of letter case, surrounding spaces or kind, so
    // these two remove "Groceries" and "Phone" from the offer.
    fixture->addCategory(QStringLiteral("groceries"), ctExpenseCategory);
    fixture->addCategory(QStringLiteral("  PHONE "), ctIncomeCategory);
    TGuiPrompts gui;
    SetPrompts(&gui);
    // Offers the 40 others; only the first two checked rows are taken.
    WhenModal<TfmInitialSetup>([](TfmInitialSetup *setup) {
        QCOMPARE(setup->lvCategories->topLevelItemCount(), DefaultCategories::Count - 2);
        setup->ckSelectAll->setChecked(false);
        setup->lvCategories->topLevelItem(0)->setCheckState(0, Qt::Checked);
        setup->lvCategories->topLevelItem(5)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(setup->btAddSelected, Qt::LeftButton);
    });
    QVERIFY(Commands::SetUpCategories(*dm));
    // There are two stored categories plus the two checked rows, so four in total.
    QCOMPARE(dm->Categories().Categories().size(), 4);
    // Nothing checked: nothing added.
    WhenModal<TfmInitialSetup>([](TfmInitialSetup *setup) {
        setup->ckSelectAll->setChecked(false);
        QTest::mouseClick(setup->btAddSelected, Qt::LeftButton);
    });
    QVERIFY(!Commands::SetUpCategories(*dm));
    QCOMPARE(dm->Categories().Categories().size(), 4);
    // All present: the message instead of the dialog.
    QList<TCategory> set = DefaultCategories::DefaultSet(TSectionTexts());
    // The total ends at the default count, not 4 + 42, so AddCategories skips names that are
    // already present.
    Commands::AddCategories(*dm, set);
    QCOMPARE(dm->Categories().Categories().size(), DefaultCategories::Count);
    QString message;
    WhenModal<QMessageBox>([&](QMessageBox *box) {
        message = box->text();
        QCOMPARE(box->icon(), QMessageBox::Information);
        box->accept();
    });
    QVERIFY(!Commands::SetUpCategories(*dm));
    QCOMPARE(message, QStringLiteral("All default categories are already added"));
    SetPrompts(prompts.get());
}

void TestCategoryDialogs::initialSetupRollsBackOnError()
{
    // The user adds the set while the file is read-only to the engine: nothing is kept.
    prompts->initialSetup = [this](const auto &exists, const auto &add) {
        TfmInitialSetup setup(exists);
        const int first = setup.AddSelected([&](TCategory &c) {
            if (c.FName == QLatin1String("Groceries"))
                dm->Connection().Execute(QStringLiteral("PRAGMA query_only=1"));
            return add(c);
        });
        return first > 0;
    };
    // The failed insert comes out as a TCommandError, and the whole setup is rolled back: no
    // category is left, not even those added before Groceries.
    QVERIFY_THROWS_EXCEPTION(TCommandError, Commands::SetUpCategories(*dm));
    // Restores write access so the connection accepts writes again after this test.
    dm->Connection().Execute(QStringLiteral("PRAGMA query_only=0"));
    QCOMPARE(fixture->scalar(QStringLiteral("SELECT count(*) FROM categories")).toInt(), 0);
}

// QTEST_MAIN creates a full widget application, which these dialogs need, while the business-model
// tests use the GUI-less variant.
QTEST_MAIN(TestCategoryDialogs)
#include "tst_category_dialogs.moc"
