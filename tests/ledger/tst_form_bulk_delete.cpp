/*
 * Tests the bulk-delete dialog and the RunBulkDelete flow around it. Each test gets a fresh
 * BudgetFixture and a ScriptedPrompts object, installed with SetPrompts in init and removed in
 * cleanup. The prompts hand back scripted answers in order and record every message shown, so the
 * tests can check both the text and the flags. pickRange builds the range callback that
 * RunBulkDelete calls: it fills in and accepts a real TfmBulkDelete, then reports the chosen days.
 * The tests then compare the row count, the Dirty flag, the backup calls and the shown prompts
 * with what each answer should produce.
 */
#include "budget_fixture.h"

#include "ledger/form_bulk_delete.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Formats a date in the default locale's short form, the same form the prompts use, so the
// expected texts hold under any locale.
QString shortDate(const QDate &d)
{
    return QLocale().toString(d, QLocale::ShortFormat);
}
} // namespace

class TestFormBulkDelete : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsAtTheEarliestDate_data();
    void startsAtTheEarliestDate();
    void buttonsConfirmOrCancel();
    void deletesMarchAndKeepsApril_data();
    void deletesMarchAndKeepsApril();
    void emptyRangeOnlyInforms();
    void failedBackupDeletesNothing();

private:
    // Drives the real dialog as the user would: pick the days, press Delete.
    TAskRange pickRange(const QDate &from, const QDate &to);
    // Counts every row in the transactions table of the fixture's file, whatever its date.
    int count() { return f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(); }

    std::unique_ptr<BudgetFixture> f;
    // Owns the scripted prompts that SetPrompts installs, so they must outlive every RunBulkDelete
    // call in the test.
    std::unique_ptr<ScriptedPrompts> prompts;
    // Holds the earliest date that RunBulkDelete passed to the range callback; -1 means the
    // callback was never called.
    double offeredEarliest = -1;
};

// Gives each test a new budget file and a new set of prompts with no answers queued and nothing
// shown yet.
void TestFormBulkDelete::init()
{
    f = std::make_unique<BudgetFixture>();
    prompts = std::make_unique<ScriptedPrompts>();
    SetPrompts(prompts.get());
    offeredEarliest = -1;
}

// Uninstalls the scripted prompts before they and the fixture are destroyed.
void TestFormBulkDelete::cleanup()
{
    SetPrompts(nullptr);
    f.reset();
    prompts.reset();
}

// The returned callback copies both dates, so it stays usable after this call returns. It fills in
// outputs only when the dialog ends accepted and returns false otherwise, which RunBulkDelete
// treats like a cancelled dialog.
TAskRange TestFormBulkDelete::pickRange(const QDate &from, const QDate &to)
{
    return [=, this](double earliest, double &fromDate, double &toDate) {
        // Recorded so a test can check which earliest date RunBulkDelete offered, for example 29
        // February 2024 when that is the oldest row.
        offeredEarliest = earliest;
        TfmBulkDelete dialog;
        dialog.SetEarliestDate(earliest);
        dialog.dtFrom->setDate(from);
        dialog.dtTo->setDate(to);
        // The dialog is never shown or run modally; the click alone sets its result, and the next
        // line reads that result.
        QTest::mouseClick(dialog.btDelete, Qt::LeftButton);
        if (dialog.result() != QDialog::Accepted)
            return false;
        // FromDate and ToDate return day numbers of the same kind as day(), not QDate values.
        fromDate = dialog.FromDate();
        toDate = dialog.ToDate();
        return true;
    };
}

// Each row gives an earliest date and the range the dialog must start with. The range runs from
// that day to 31 December of its year, or from today when the earliest date is 0.
void TestFormBulkDelete::startsAtTheEarliestDate_data()
{
    QTest::addColumn<double>("earliest");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    const QDate today = QDate::currentDate();
    QTest::newRow("earliest transaction")
        << day(2023, 5, 10) << QDate(2023, 5, 10) << QDate(2023, 12, 31);
    // 31 December 2023 plus 0.6 of a day still starts on 31 December 2023, so the time of day is
    // dropped rather than rounded up into the next day.
    QTest::newRow("time of day cut off")
        << day(2023, 12, 31) + 0.6 << QDate(2023, 12, 31) << QDate(2023, 12, 31);
    // An earliest date of 0.0 stands for a file with no transactions: the range starts today and
    // ends on 31 December of the current year.
    QTest::newRow("no transactions: today") << 0.0 << today << QDate(today.year(), 12, 31);
}

void TestFormBulkDelete::startsAtTheEarliestDate()
{
    QFETCH(double, earliest);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    TfmBulkDelete dialog;
    dialog.SetEarliestDate(earliest);
    QCOMPARE(dialog.dtFrom->date(), from);
    QCOMPARE(dialog.dtTo->date(), to);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete Transactions"));
    // The & marks the keyboard accelerator of each button, so the texts are compared with it in
    // place.
    QCOMPARE(dialog.btDelete->text(), QStringLiteral("&Delete"));
    QCOMPARE(dialog.btCancel->text(), QStringLiteral("&Cancel"));
    QStringList labels;
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        labels << l->text();
    // findChildren gives no fixed order, so the label texts are sorted before they are compared.
    labels.sort();
    QCOMPARE(labels, (QStringList{"Select transactions", "from:", "to:"}));
}

// Cancel must reject the dialog without emitting accepted. Delete must then accept it, and ToDate
// must report the day picked in dtTo.
void TestFormBulkDelete::buttonsConfirmOrCancel()
{
    TfmBulkDelete dialog;
    dialog.SetEarliestDate(day(2024, 1, 1));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(accepted.count(), 0);
    dialog.dtTo->setDate(QDate(2024, 6, 30));
    QTest::mouseClick(dialog.btDelete, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.ToDate(), day(2024, 6, 30));
}

// confirm answers the first question and backupAnswer the second. deleted is the expected result,
// and backups is how often the backup callback must run.
void TestFormBulkDelete::deletesMarchAndKeepsApril_data()
{
    QTest::addColumn<int>("confirm");
    QTest::addColumn<int>("backupAnswer");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("backups");
    QTest::newRow("yes, with backup") << int(Id::Yes) << int(Id::Yes) << true << 1;
    QTest::newRow("yes, no backup") << int(Id::Yes) << int(Id::No) << true << 0;
    // When the delete is not confirmed, the queued backup answer is never read.
    QTest::newRow("not confirmed") << int(Id::No) << int(Id::Yes) << false << 0;
}

// The four rows sit on 29 February, 1 March, 31 March and 1 April 2024. The range of 1 to 31 March
// holds only the middle two, so 2 rows remain after a delete and all 4 remain otherwise.
void TestFormBulkDelete::deletesMarchAndKeepsApril()
{
    QFETCH(int, confirm);
    QFETCH(int, backupAnswer);
    QFETCH(bool, deleted);
    QFETCH(int, backups);
    f->addTransaction(day(2024, 2, 29), ttExpense, 1, 0);
    f->addTransaction(day(2024, 3, 1), ttExpense, 1, 0);
    f->addTransaction(day(2024, 3, 31), ttExpense, 1, 0);
    f->addTransaction(day(2024, 4, 1), ttExpense, 1, 0);
    // The answers are used in order: the first for the confirmation and the second for the backup
    // question.
    prompts->answers = {confirm, backupAnswer};
    int backupCalls = 0;
    // Cleared so that the check below shows whether this run, and only this run, marked the data
    // changed.
    f->dm->Dirty = false;
    // The backup callback counts its calls and reports success, so a Yes to the backup question
    // must lead to exactly one call.
    const bool result = RunBulkDelete(
        f->dm->Transactions(), f->dm->Totals(),
        [&] {
            ++backupCalls;
            return true;
        },
        TBulkDeleteTexts(), pickRange(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    // RunBulkDelete must offer the oldest transaction, 29 February, as the earliest date.
    QCOMPARE(offeredEarliest, day(2024, 2, 29));
    QCOMPARE(result, deleted);
    QCOMPARE(backupCalls, backups);
    QCOMPARE(count(), deleted ? 2 : 4);
    QCOMPARE(f->dm->Dirty, deleted);
    QVERIFY(prompts->shown.size() >= 1);
    QCOMPARE(prompts->shown[0].text,
             QStringLiteral("Delete 2 transactions between %1 and %2?")
                 .arg(shortDate(QDate(2024, 3, 1)), shortDate(QDate(2024, 3, 31))));
    QCOMPARE(prompts->shown[0].flags, Mb::YesNo | Mb::IconWarning);
    // The backup question comes only after a Yes to the confirmation; a No ends the flow after one
    // prompt.
    if (confirm == Id::Yes) {
        QCOMPARE(prompts->shown.size(), 2);
        QCOMPARE(prompts->shown[1].text,
                 QStringLiteral("Do the backup before deleting transactions?"));
        QCOMPARE(prompts->shown[1].flags, Mb::YesNo | Mb::IconInformation);
    } else {
        QCOMPARE(prompts->shown.size(), 1);
    }
}

// The one row is dated April, so a March range finds nothing. The custom NoTransactions text with
// %s placeholders must get both dates filled in, in order. No backup callback is passed here, and
// nothing is deleted.
void TestFormBulkDelete::emptyRangeOnlyInforms()
{
    f->addTransaction(day(2024, 4, 1), ttExpense, 1, 0);
    TBulkDeleteTexts texts;
    texts.NoTransactions = QStringLiteral("Aucune opération entre %s et %s.");
    QVERIFY(!RunBulkDelete(f->dm->Transactions(), f->dm->Totals(), nullptr, texts,
                           pickRange(QDate(2024, 3, 1), QDate(2024, 3, 31))));
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown[0].text,
             QStringLiteral("Aucune opération entre %1 et %2.")
                 .arg(shortDate(QDate(2024, 3, 1)), shortDate(QDate(2024, 3, 31))));
    QCOMPARE(prompts->shown[0].flags, Mb::Ok | Mb::IconInformation);
    QCOMPARE(count(), 1);

    // Cancelled dialog: nothing asked at all.
    prompts->shown.clear();
    // A range callback that returns false acts as a cancelled dialog: RunBulkDelete returns false
    // before it shows any prompt.
    QVERIFY(!RunBulkDelete(f->dm->Transactions(), f->dm->Totals(), nullptr, texts,
                           [](double, double &, double &) { return false; }));
    QVERIFY(prompts->shown.isEmpty());
}

// Both questions are answered Yes, but the backup callback reports failure. The row must stay, the
// result must be false and Dirty must stay cleared.
void TestFormBulkDelete::failedBackupDeletesNothing()
{
    f->addTransaction(day(2024, 3, 5), ttExpense, 1, 0);
    f->dm->Dirty = false;
    prompts->answers = {Id::Yes, Id::Yes};
    QVERIFY(!RunBulkDelete(
        f->dm->Transactions(), f->dm->Totals(), [] { return false; }, TBulkDeleteTexts(),
        pickRange(QDate(2024, 3, 1), QDate(2024, 3, 31))));
    QCOMPARE(count(), 1);
    QVERIFY(!f->dm->Dirty);
}

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestFormBulkDelete)
#include "tst_form_bulk_delete.moc"
