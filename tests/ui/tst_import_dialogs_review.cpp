/*
 * Drives the import review dialog and the learned-rules dialog on a BudgetFixture budget, with
 * ScriptedPrompts answering and recording any message box that appears. The first test writes a
 * four-line QIF statement and loads it with ShowFile. It then checks each row's check state,
 * remark, tooltip and colour in the list model, files one line into a category, toggles Select All
 * and stores the checked rows with Proceed. The second test seeds two learned patterns, changes
 * one through its combo box in the grid, adds a pattern and has a duplicate refused, and deletes
 * another. It then reloads the patterns from the budget and checks which category each text is
 * filed under.
 */
#include "budget_fixture.h"
#include "import/import_store.h"
#include "ui/form_import_rules.h"
#include "ui/form_import_transactions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>

// The review and the learned rules driven as a user would, on a real budget file.
class TestImportDialogsReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reviewFileCategoriseAndProceed();
    void learnedRulesCanBeChanged();
};

void TestImportDialogsReview::initTestCase()
{
    // US English makes dates read 3/1/24 and amounts 2,000.00, as the expected strings assume.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestImportDialogsReview::reviewFileCategoriseAndProceed()
{
    BudgetFixture f;
    ScriptedPrompts prompts;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f.addTransaction(day(2024, 3, 1), ttExpense, 5, 0, QStringLiteral("ACME STORE"));
    const QString file = f.home.file(QStringLiteral("march.qif"));
    QFile qif(file);
    QVERIFY(qif.open(QIODevice::WriteOnly));
    // The file has four records. The 1 March -5.00 ACME STORE line matches the stored one exactly.
    // The 3 March line has the same amount and notes two days later. The 8 March -7.25 line
    // differs in amount, and the 9 March 2,000.00 SALARY line is money in.
    qif.write(
        "!Type:Bank\nD03/01/2024\nT-5.00\nPACME STORE\n^\nD03/03/2024\nT-5.00\nPACME STORE\n^\n"
        "D03/08/2024\nT-7.25\nPACME STORE\n^\nD03/09/2024\nT2,000.00\nPSALARY\n^\n");
    qif.close();

    TfmImportTransactions dialog(*f.dm);
    dialog.edFileName->setText(file);
    QVERIFY(dialog.ShowFile(file));
    // The QIF date-format label is shown for QIF files.
    QVERIFY(dialog.laQIFDateFormat->isVisibleTo(&dialog));
    QVERIFY(dialog.meFileSource->toPlainText().contains(QStringLiteral("ACME STORE")));
    QAbstractItemModel *model = dialog.lvImport->model();
    QCOMPARE(model->rowCount(), 4);
    const auto remark = [&](int row) {
        return model->index(row, TImportRowsModel::ColRemark).data().toString();
    };
    // The first line is stored as it is: a duplicate, unchecked and greyed.
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(remark(0), QStringLiteral("This transaction is already imported"));
    QVERIFY(model->index(0, 0).data(Qt::ForegroundRole).isValid());
    // The second only looks like it: a suspected duplicate, unchecked with its reason.
    QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(remark(1), QStringLiteral("Same amount on 3/1/24: ACME STORE"));
    QCOMPARE(model->index(1, 0).data(Qt::ToolTipRole).toString(), remark(1));
    QVERIFY(!model->index(1, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(remark(2).isEmpty());
    // Money in goes to ColIn with a group separator; money out goes to ColOut without its minus
    // sign.
    QCOMPARE(model->index(3, TImportRowsModel::ColIn).data().toString(),
             QStringLiteral("2,000.00"));
    QCOMPARE(model->index(2, TImportRowsModel::ColOut).data().toString(), QStringLiteral("7.25"));

    dialog.lvImport->setCurrentIndex(model->index(2, 0));
    // ChooseCategory files the current row, and the 3 March line with the same notes is filed
    // under Food too.
    dialog.ChooseCategory(food);
    QCOMPARE(model->index(2, TImportRowsModel::ColCategory).data().toString(),
             QStringLiteral("Food"));
    QCOMPARE(model->index(1, TImportRowsModel::ColCategory).data().toString(),
             QStringLiteral("Food"));
    // Unchecking by the check box, as a click does.
    QVERIFY(model->setData(model->index(3, 0), Qt::Unchecked, Qt::CheckStateRole));
    // Unchecking first makes setChecked(true) a real change, since QCheckBox emits toggled only
    // when its state changes.
    dialog.ckSelectAll->setChecked(false);
    dialog.ckSelectAll->setChecked(true);
    QCOMPARE(model->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    const QList<int> stored = dialog.Proceed();
    QCOMPARE(stored.size(), 3); // "Select All" checked the suspected line, not the stored one
    // Only the 3 and 8 March lines were filed under Food, so two stored rows carry its id.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM transactions WHERE catid=:c"),
                      {TParam::Integer(QStringLiteral("c"), food)})
                 .toInt(),
             2);
    // A screenshot is taken only when PENRICOT_SCREENSHOTS names a folder; waiting until the
    // window is exposed lets grab() render it as shown.
    if (const QString shots = qEnvironmentVariable("PENRICOT_SCREENSHOTS"); !shots.isEmpty()) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.grab().save(shots + QStringLiteral("/import_review.png"));
    }
}

void TestImportDialogsReview::learnedRulesCanBeChanged()
{
    BudgetFixture f;
    ScriptedPrompts prompts;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int fun = f.addCategory(QStringLiteral("Fun"), ctExpenseCategory);
    // Patterns are learned in lower case, yet the grid below shows ACME STORE in capitals.
    f.dm->Imports().LearnImportPattern(QStringLiteral("acme store"), food);
    f.dm->Imports().LearnImportPattern(QStringLiteral("cinema"), fun);
    TfmImportRules rules(*f.dm);
    QCOMPARE(rules.grRules->rowCount(), 2);
    QCOMPARE(rules.grRules->item(0, 0)->text(), QStringLiteral("ACME STORE"));
    // Each rule's category is a combo box in column 1 whose item data is the category id; changing
    // it re-files the pattern, as the Fun result after the reload shows.
    auto *box = qobject_cast<QComboBox *>(rules.grRules->cellWidget(0, 1));
    QVERIFY(box);
    QCOMPARE(box->currentText(), QStringLiteral("Food"));
    box->setCurrentIndex(box->findData(fun));
    QVERIFY(rules.AddPattern(QStringLiteral("Bakery"), food));
    // "  bakery " equals Bakery once blanks and letter case are set aside, so it is refused and
    // exactly one prompt is shown.
    QVERIFY(!rules.AddPattern(QStringLiteral("  bakery "), fun));
    QCOMPARE(prompts.shown.size(), 1);
    rules.DeleteRow(1); // cinema
    // Reloading from the budget shows the changes were stored, not only held by the dialog.
    f.dm->Imports().LoadCategoryImportPatterns();
    // A pattern matches any text that contains it. "ACME STORE 12" is now Fun, the deleted cinema
    // rule gives 0, and "THE BAKERY" gives Food.
    QCOMPARE(f.dm->Imports().SearchImportPattern(QStringLiteral("ACME STORE 12")), fun);
    QCOMPARE(f.dm->Imports().SearchImportPattern(QStringLiteral("CINEMA")), 0);
    QCOMPARE(f.dm->Imports().SearchImportPattern(QStringLiteral("THE BAKERY")), food);
}

QTEST_MAIN(TestImportDialogsReview)
#include "tst_import_dialogs_review.moc"
