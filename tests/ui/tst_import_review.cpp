/*
 * Tests the import review and the command-line import against a fresh BudgetFixture, which init
 * builds for each test and cleanup drops. Helpers write statement files into the fixture's home:
 * qif wraps records as a bank QIF file, ofx and line build an OFX statement, and camtStatement and
 * mt940Statement give the same two bookings in two bank-message formats. Review tests load a file
 * with ShowFile, inspect each row's Reason, Checked and FAlreadyAdded, then call SelectAll and
 * AddImportedTransactions and count what the budget holds. Command-line tests close the fixture's
 * connection, run PENRICOT_CLI, read its JSON answer, and reopen the connection before counting
 * rows.
 */
#include "app/import_review.h"
#include "budget_fixture.h"
#include "import/import_store.h"
#include "ledger/transaction_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

class TestImportReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void referencesAlreadyStoredComeUnchecked();
    void similarNotes_data();
    void similarNotes();
    void nearDuplicates_data();
    void nearDuplicates();
    void identicalLinesAreCounted();
    void longReferencesAreKeptWhole();
    void learningFilesSimilarLines();
    void withoutLearningNothingIsLearned();
    void categoryOfTheFileAndCardPayments();
    void storingIsAllOrNothing();
    void unreadableFilesSayWhy();
    void commandLineImportsOnce();
    void commandLineSuspectedLines();
    void statementsByContent();
    void commandLineRemembersCsvLayouts();
    void tooLargeStatementStoresNothing();
    void commandLineImportsBankMessages_data();
    void commandLineImportsBankMessages();

private:
    // Writes content under the fixture's home and returns the path even if the file could not be
    // opened, so such a failure shows up later as a ShowFile error.
    QString writeFile(const QString &name, const QByteArray &content);
    // Adds the "!Type:Bank" header and ends each record with "^"; the file is always
    // statement.qif, so each call overwrites the previous one.
    QString qif(const QList<QByteArray> &records);
    int countTransactions();
    // Runs the CLI's import command with args, prints its error output when the exit code is not
    // 0, and parses standard output as JSON.
    std::pair<int, QJsonDocument> runImport(const QStringList &args);

    // Created anew in init and reset in cleanup, so no test sees another test's transactions,
    // categories or patterns.
    std::unique_ptr<BudgetFixture> f;
};

namespace {
// With card set, the lines go into a credit-card statement and accountType is not used; otherwise
// they go into a bank statement whose ACCTTYPE is accountType. In both cases the lines sit inside
// BANKTRANLIST.
QByteArray ofx(const QByteArray &accountType, const QByteArray &lines, bool card = false)
{
    const QByteArray open = card ? "<CREDITCARDMSGSRSV1>\n<CCSTMTTRNRS>\n<CCSTMTRS>\n<CURDEF>USD\n"
                                   "<CCACCTFROM>\n<ACCTID>4111\n</CCACCTFROM>\n"
                                 : "<BANKMSGSRSV1>\n<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n"
                                   "<BANKACCTFROM>\n<BANKID>1\n<ACCTID>555\n<ACCTTYPE>" +
                                       accountType + "\n</BANKACCTFROM>\n";
    const QByteArray close = card ? "</CCSTMTRS>\n</CCSTMTTRNRS>\n</CREDITCARDMSGSRSV1>\n"
                                  : "</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n";
    return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n" + open +
           "<BANKTRANLIST>\n" + lines + "</BANKTRANLIST>\n" + close + "</OFX>\n";
}

// One OFX transaction: the date as YYYYMMDD, the signed amount, the bank's reference in FITID and
// the payee in NAME.
QByteArray line(const char *date, const char *amount, const char *ref, const char *name)
{
    return QByteArray("<STMTTRN>\n<TRNTYPE>OTHER\n<DTPOSTED>") + date + "\n<TRNAMT>" + amount +
           "\n<FITID>" + ref + "\n<NAME>" + name + "\n</STMTTRN>\n";
}
} // namespace

namespace {

// Two booked EUR entries: a 12.50 debit on 14 March with reference R-1, and a 400.00 credit on 15
// March with R-2.
QByteArray camtStatement()
{
    const auto entry = [](const char *amount, const char *mark, const char *ref, const char *day) {
        return "<Ntry><Amt Ccy=\"EUR\">" + QByteArray(amount) + "</Amt><CdtDbtInd>" + mark +
               "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2024-03-" + day +
               "</Dt></BookgDt><AcctSvcrRef>" + ref + "</AcctSvcrRef></Ntry>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:"
           "tech:xsd:camt.053.001.02\"><BkToCstmrStmt><Stmt><Acct><Id><IBAN>"
           "DE89370400440532013000</IBAN></Id><Ccy>EUR</Ccy></Acct>" +
           entry("12.50", "DBIT", "R-1", "14") + entry("400.00", "CRDT", "R-2", "15") +
           "</Stmt></BkToCstmrStmt></Document>\n";
}

// The same two bookings as MT940 with CRLF line ends: opening balance 0,00, a debit of 12,50, a
// credit of 400,00, and a closing balance of 387,50 (0 - 12.50 + 400.00).
QByteArray mt940Statement()
{
    return ":20:S1\r\n:25:10020030/1234567\r\n:28C:1/1\r\n:60F:C240313EUR0,00\r\n"
           ":61:2403140314D12,50NMSCNONREF//R-1\r\n:86:Shop\r\n"
           ":61:2403150315C400,00NMSCNONREF//R-2\r\n:86:Salary\r\n"
           ":62F:C240315EUR387,50\r\n-\r\n";
}

} // namespace

void TestImportReview::initTestCase()
{
    // US English makes reason texts show dates as 3/12/24, as the expected strings assume.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestImportReview::init()
{
    f = std::make_unique<BudgetFixture>();
}

void TestImportReview::cleanup()
{
    f.reset();
}

QString TestImportReview::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = f->home.file(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

QString TestImportReview::qif(const QList<QByteArray> &records)
{
    QByteArray text = "!Type:Bank\n";
    for (const QByteArray &r : records)
        text += r + "\n^\n";
    return writeFile(QStringLiteral("statement.qif"), text);
}

int TestImportReview::countTransactions()
{
    return f->scalar(QStringLiteral("SELECT COUNT(*) FROM transactions")).toInt();
}

// The first review stores three OFX lines with references R1 to R3. A second read finds every
// reference already stored, so all rows come unchecked and SelectAll cannot check them.
void TestImportReview::referencesAlreadyStoredComeUnchecked()
{
    const QString file = writeFile(QStringLiteral("bank.ofx"),
                                   ofx("CHECKING", line("20240305", "-12.50", "R1", "ACME") +
                                                       line("20240306", "1000.00", "R2", "SALARY") +
                                                       line("20240307", "-3.20", "R3", "BAKERY")));
    QString error;
    {
        // Scoped so the first review is finished before the second one reads the same file.
        TImportReview review(*f->dm);
        QVERIFY2(review.ShowFile(file, {}, {}, &error), qPrintable(error));
        QCOMPARE(int(review.Rows().size()), 3);
        QCOMPARE(review.CheckedCount(), 3);
        QCOMPARE(review.AddImportedTransactions().size(), 3);
    }
    // outflow > 12 picks only the 12.50 ACME line (BAKERY is 3.20 and SALARY is money in), showing
    // that the OFX FITID is stored as the reference.
    QCOMPARE(f->scalar(QStringLiteral("SELECT reference FROM transactions WHERE outflow > 12"))
                 .toString(),
             QStringLiteral("R1"));
    TImportReview again(*f->dm);
    QVERIFY(again.ShowFile(file, {}, {}, &error));
    QCOMPARE(again.CheckedCount(), 0);
    for (const TReviewRow &row : again.Rows()) {
        QCOMPARE(row.Reason, TReviewReason::AlreadyImported);
        QCOMPARE(row.ReasonText, QStringLiteral("This transaction is already imported"));
        // FAlreadyAdded is 1 for lines already in the budget; the other tests expect 2 for new
        // ones.
        QCOMPARE(row.Transaction->FAlreadyAdded, 1);
    }
    again.SelectAll(true);
    QCOMPARE(again.CheckedCount(), 0); // stored ones keep their check
    QVERIFY(again.AddImportedTransactions().isEmpty());
    QCOMPARE(countTransactions(), 3);
}

void TestImportReview::similarNotes_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // ignored is a category name left out of the comparison; an empty string leaves nothing out.
    QTest::addColumn<QString>("ignored");
    QTest::addColumn<bool>("similar");
    const QString none;
    QTest::newRow("equal, letter case and blanks aside") << "ACME STORE"
                                                         << " acme  store" << none << true;
    QTest::newRow("one within the other") << "AMAZON"
                                          << "AMAZON MKTPLACE PMTS" << none << true;
    // Counting words: 4 of the 6 distinct words are shared, exactly two thirds, and that counts as
    // similar; ACME STORE and ACME SHOP share only 1 of 3.
    QTest::newRow("two thirds of all words shared")
        << "ACME SUPERSTORE LONDON KINGS RD"
        << "ACME SUPERSTORE LONDON KINGS ROAD" << none << true;
    QTest::newRow("half the words shared") << "ACME STORE"
                                           << "ACME SHOP" << none << false;
    // TRANSFER and TO are 2 of the shorter note's 3 words but only 2 of the 5 distinct words, so
    // the notes are not similar.
    QTest::newRow("most of the shorter, not two thirds of all")
        << "TRANSFER TO SAVINGS"
        << "TRANSFER TO JOHN SMITH" << none << false;
    // Different digits keep notes apart however many words they share; with the same digits, one
    // extra word such as "ref" still counts as similar.
    QTest::newRow("digits tell accounts apart") << "TRANSFER TO ACCT 1234"
                                                << "TRANSFER TO ACCT 5678" << none << false;
    QTest::newRow("the same digits") << "TRANSFER TO ACCT 1234"
                                     << "Transfer to acct 1234 ref" << none << true;
    QTest::newRow("amounts tell lines apart") << "COFFEE 3.50"
                                              << "COFFEE 4.20" << none << false;
    // 3,50 and 3.50 are read as the same amount, so COFFEE 3,50 lies within COFFEE 3.50 BAR.
    QTest::newRow("an amount with a comma") << "COFFEE 3,50"
                                            << "COFFEE 3.50 BAR" << none << true;
    QTest::newRow("a number on one side only") << "COFFEE BAR"
                                               << "COFFEE BAR 12" << none << false;
    // Empty or blank notes are never similar, not even to each other.
    QTest::newRow("both empty") << ""
                                << "" << none << false;
    QTest::newRow("one empty") << ""
                               << "ACME" << none << false;
    QTest::newRow("only blanks") << "  "
                                 << "ACME" << none << false;
    // With Groceries ignored, nothing else is shared; without it, the first note lies within the
    // second. With Utilities ignored, WATER CO still lies within WATER CO LTD.
    QTest::newRow("only the category in common")
        << "Groceries"
        << "Groceries: ALDI" << QStringLiteral("Groceries") << false;
    QTest::newRow("the category not known") << "Groceries"
                                            << "Groceries: ALDI" << none << true;
    QTest::newRow("category aside, the payee decides")
        << "Utilities: WATER CO"
        << "UTILITIES: WATER CO LTD" << QStringLiteral("Utilities") << true;
}

void TestImportReview::similarNotes()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, ignored);
    QFETCH(bool, similar);
    // Checked both ways round, so the relation must be symmetric.
    QCOMPARE(SimilarNotes(a, b, ignored), similar);
    QCOMPARE(SimilarNotes(b, a, ignored), similar);
}

void TestImportReview::nearDuplicates_data()
{
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QList<int>>("reasons");
    const int none = int(TReviewReason::None);
    const int identical = int(TReviewReason::IdenticalStored);
    const int stored = int(TReviewReason::LikelyDuplicate);
    const int repeated = int(TReviewReason::RepeatedInFile);
    // Stored before each case, both 42.00 out: GROCER 42 on 12 March 2024 and TRAIN TICKETS on
    // 14 March.
    QTest::newRow("identical") << QList<QByteArray>{"D03/12/2024\nT-42.00\nPGROCER 42"}
                               << QList<int>{identical};
    // An exact match in date, amount and notes gives IdenticalStored; here the notes differ only
    // in letter case, so the row falls back to LikelyDuplicate.
    QTest::newRow("same day, notes in other letters")
        << QList<QByteArray>{"D03/12/2024\nT-42.00\nPgrocer 42"} << QList<int>{stored};
    // On 14 March the nearest stored line is TRAIN TICKETS, which is unlike; GROCER 42 two days
    // earlier lies within GROCER 42 BERLIN, so the row is LikelyDuplicate and names that line.
    QTest::newRow("nearer stored line unlike, farther one alike")
        << QList<QByteArray>{"D03/14/2024\nT-42.00\nPGROCER 42 BERLIN"} << QList<int>{stored};
    // Matching reaches 3 days either side of the stored date: 9 and 15 March are inside, 8 and 16
    // March outside.
    QTest::newRow("3 days later") << QList<QByteArray>{"D03/15/2024\nT-42.00\nPGROCER 42"}
                                  << QList<int>{stored};
    QTest::newRow("4 days later") << QList<QByteArray>{"D03/16/2024\nT-42.00\nPGROCER 42"}
                                  << QList<int>{none};
    QTest::newRow("3 days earlier")
        << QList<QByteArray>{"D03/09/2024\nT-42.00\nPGROCER 42"} << QList<int>{stored};
    QTest::newRow("4 days earlier")
        << QList<QByteArray>{"D03/08/2024\nT-42.00\nPGROCER 42"} << QList<int>{none};
    // GROCER 43 differs in its digits, 42.10 in amount and +42.00 in direction, so none of these
    // is matched to the stored expense.
    QTest::newRow("other digits") << QList<QByteArray>{"D03/13/2024\nT-42.00\nPGROCER 43"}
                                  << QList<int>{none};
    QTest::newRow("different amount")
        << QList<QByteArray>{"D03/12/2024\nT-42.10\nPGROCER 42"} << QList<int>{none};
    QTest::newRow("money in, not out")
        << QList<QByteArray>{"D03/12/2024\nT42.00\nPGROCER 42"} << QList<int>{none};
    QTest::newRow("other shop, same amount and day")
        << QList<QByteArray>{"D03/12/2024\nT-42.00\nPBUS PASS"} << QList<int>{none};
    // Without notes nothing looks alike, even with the same day and amount.
    QTest::newRow("no notes") << QList<QByteArray>{"D03/12/2024\nT-42.00"} << QList<int>{none};
    // Within one statement the second of two same-day lines is RepeatedInFile; 4 days apart,
    // neither is flagged.
    QTest::newRow("twice in the same statement")
        << QList<QByteArray>{"D04/02/2024\nT-3.50\nPCOFFEE BAR", "D04/02/2024\nT-3.50\nPCOFFEE BAR"}
        << QList<int>{none, repeated};
    QTest::newRow("twice in the statement, 4 days apart")
        << QList<QByteArray>{"D04/02/2024\nT-3.50\nPCOFFEE BAR", "D04/06/2024\nT-3.50\nPCOFFEE BAR"}
        << QList<int>{none, none};
}

void TestImportReview::nearDuplicates()
{
    QFETCH(QList<QByteArray>, records);
    QFETCH(QList<int>, reasons);
    // Both seeded lines are 42 out, on 12 and 14 March, and are stored before each data row is
    // read.
    f->addTransaction(day(2024, 3, 12), ttExpense, 42, 0, QStringLiteral("GROCER 42"));
    f->addTransaction(day(2024, 3, 14), ttExpense, 42, 0, QStringLiteral("TRAIN TICKETS"));
    TImportReview review(*f->dm);
    QString error;
    QVERIFY2(review.ShowFile(qif(records), {}, {}, &error), qPrintable(error));
    QCOMPARE(int(review.Rows().size()), records.size());
    int fresh = 0;
    for (int i = 0; i < records.size(); ++i) {
        const TReviewRow &row = review.Rows().at(size_t(i));
        QCOMPARE(int(row.Reason), reasons.at(i));
        // Only rows without a reason start checked.
        QCOMPARE(row.Checked, row.Reason == TReviewReason::None);
        const bool duplicate = row.Reason == TReviewReason::IdenticalStored;
        // FAlreadyAdded is 1 only for an identical stored line and 2 for every other row,
        // suspected ones included.
        QCOMPARE(row.Transaction->FAlreadyAdded, duplicate ? 1 : 2);
        fresh += duplicate ? 0 : 1;
        // Every likely duplicate in the data points to GROCER 42 of 12 March, including the 14
        // March row.
        if (row.Reason == TReviewReason::LikelyDuplicate)
            QCOMPARE(row.ReasonText, QStringLiteral("Same amount on 3/12/24: GROCER 42"));
        if (duplicate)
            QCOMPARE(row.ReasonText, QStringLiteral("This transaction is already imported"));
    }
    // "Select All" checks what only looks like a stored line (a genuine repeat purchase), never
    // a duplicate.
    const int before = countTransactions();
    review.SelectAll(true);
    // fresh counts every row except identical ones; for the same-day pair in one statement both
    // rows are stored, so fresh is 2.
    QCOMPARE(review.AddImportedTransactions().size(), fresh);
    QCOMPARE(countTransactions(), before + fresh);
}

void TestImportReview::identicalLinesAreCounted()
{
    // Stored beforehand: one COFFEE BAR 3.50 on 2 April and one 10.00 without notes on 5 April.
    f->addTransaction(day(2024, 4, 2), ttExpense, 3.5, 0, QStringLiteral("COFFEE BAR"));
    f->addTransaction(day(2024, 4, 5), ttExpense, 10, 0);
    const QString file =
        qif({"D04/02/2024\nT-3.50\nPCOFFEE BAR", "D04/02/2024\nT-3.50\nPCOFFEE BAR",
             "D04/02/2024\nT-3.50\nPCOFFEE BAR", "D04/05/2024\nT-10.00", "D04/06/2024\nT-10.00"});
    QString error;
    {
        TImportReview review(*f->dm);
        QVERIFY2(review.ShowFile(file, {}, {}, &error), qPrintable(error));
        const QList<TReviewReason> expected{
            TReviewReason::IdenticalStored, // the stored coffee answers the first line only
            TReviewReason::LikelyDuplicate, TReviewReason::LikelyDuplicate,
            TReviewReason::IdenticalStored, // identical without notes too
            TReviewReason::None};           // empty notes look like nothing
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(review.Rows().at(size_t(i)).Reason, expected.at(i));
        review.SelectAll(true);
        // SelectAll checks the two likely duplicates and the new line, so 3 are stored.
        QCOMPARE(review.AddImportedTransactions().size(), 3);
    }
    // 2 seeded plus 3 stored gives 5 rows, and COFFEE BAR now appears 1 + 2 = 3 times.
    QCOMPARE(countTransactions(), 5);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions WHERE notes='COFFEE BAR'"))
                 .toInt(),
             3);
    // Read again, every line has its stored twin.
    TImportReview again(*f->dm);
    QVERIFY(again.ShowFile(file, {}, {}, &error));
    // The three stored coffees now answer the three coffee lines one each, and both 10.00 lines
    // have a twin, so nothing starts checked.
    QCOMPARE(again.CheckedCount(), 0);
    for (const TReviewRow &row : again.Rows())
        QCOMPARE(row.Reason, TReviewReason::IdenticalStored);
    again.SelectAll(true);
    QVERIFY(again.AddImportedTransactions().isEmpty());
}

void TestImportReview::longReferencesAreKeptWhole()
{
    // Three references of 100 characters with the same first 63.
    const auto reference = [](int i) {
        // Reference i is 63 'R's followed by i padded with zeros to 37 digits; i = 1 gives 36
        // zeros then 1, so the three references differ only after character 63.
        return QByteArray(63, 'R') + QByteArray::number(i).rightJustified(37, '0');
    };
    const QString file =
        writeFile(QStringLiteral("long.ofx"),
                  ofx("CHECKING", line("20240305", "-12.50", reference(1), "ACME") +
                                      line("20240306", "-3.20", reference(2), "BAKERY") +
                                      line("20240307", "-8.00", reference(3), "CAFE")));
    QString error;
    {
        TImportReview review(*f->dm);
        QVERIFY2(review.ShowFile(file, {}, {}, &error), qPrintable(error));
        QCOMPARE(review.AddImportedTransactions().size(), 3);
    }
    // group_concat of the lengths gives "100,100,100", so each reference was stored whole.
    QCOMPARE(f->scalar(QStringLiteral("SELECT group_concat(length(reference)) FROM transactions"))
                 .toString(),
             QStringLiteral("100,100,100"));
    {
        TImportReview again(*f->dm);
        QVERIFY(again.ShowFile(file, {}, {}, &error));
        QCOMPARE(again.CheckedCount(), 0);
        QVERIFY(again.AddImportedTransactions().isEmpty());
    }
    QCOMPARE(countTransactions(), 3);

    // Rows an earlier version stored with the reference cut to 63 characters: found on the same
    // day with the same amount, never by the cut text alone.
    f->dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET reference=substr(reference, 1, 63) WHERE tdate < "
                       "'2024-03-07'"));
    // The 5 and 6 March references were just cut to 63 characters; the 6 March row now also gets
    // another amount.
    f->dm->Connection().Execute(
        QStringLiteral("UPDATE transactions SET outflow=33000 WHERE tdate='2024-03-06'"));
    TImportReview older(*f->dm);
    QVERIFY(older.ShowFile(file, {}, {}, &error));
    // The 5 March row has a cut reference but the same day and amount, so it is already imported.
    // The 6 March row has a cut reference but another amount, so it is new. The 7 March row still
    // has its full reference.
    QCOMPARE(older.Rows().at(0).Reason, TReviewReason::AlreadyImported);
    QCOMPARE(older.Rows().at(1).Reason, TReviewReason::None);
    QCOMPARE(older.Rows().at(2).Reason, TReviewReason::AlreadyImported);

    // Beyond 1000 characters a reference is kept as its start and a digest of the whole.
    const QString a = QString(1500, QLatin1Char('x')) + QLatin1Char('a');
    const QString b = QString(1500, QLatin1Char('x')) + QLatin1Char('b');
    // a and b are 1501 characters and differ only in the last one, yet their stored forms are 1000
    // long and differ; surrounding blanks are trimmed.
    QCOMPARE(StoredReference(a).size(), 1000);
    QVERIFY(StoredReference(a) != StoredReference(b));
    QCOMPARE(StoredReference(QStringLiteral(" R1 ")), QStringLiteral("R1"));
}

void TestImportReview::learningFilesSimilarLines()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const QString file = qif({"D03/01/2024\nT-5.00\nPACME STORE",
                              "D03/02/2024\nT-7.00\nPACME STORE", "D03/03/2024\nT-9.00\nPCINEMA"});
    {
        TImportReview review(*f->dm);
        QString error;
        QVERIFY(review.ShowFile(file, {}, {}, &error));
        // Choosing a category for row 0 files row 1 at once, since its notes are the same; CINEMA
        // stays at 0.
        review.ChooseCategory(0, food);
        QCOMPARE(review.Rows().at(0).Transaction->FCategory, food);
        QCOMPARE(review.Rows().at(1).Transaction->FCategory, food); // same notes, at once
        QCOMPARE(review.Rows().at(2).Transaction->FCategory, 0);
    }
    // The choice is learned as the pattern ACME STORE in catimle.
    QCOMPARE(f->scalar(QStringLiteral("SELECT pattern FROM catimle")).toString(),
             QStringLiteral("ACME STORE"));
    // A later statement: the learned pattern files a line that contains it.
    TImportReview later(*f->dm);
    QString error;
    QVERIFY(later.ShowFile(qif({"D04/01/2024\nT-6.00\nPACME STORE #12"}), {}, {}, &error));
    // ACME STORE #12 contains the pattern, so it is filed under Food as an expense.
    QCOMPARE(later.Rows().at(0).Transaction->FCategory, food);
    QCOMPARE(later.Rows().at(0).Transaction->FTransactionType, int(ttExpense));
}

void TestImportReview::withoutLearningNothingIsLearned()
{
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    f->dm->Imports().LearnImportPattern(QStringLiteral("ACME"), food);
    TImportReview review(*f->dm);
    // With Learn off, the seeded ACME pattern is not applied and choosing a category writes no new
    // pattern, so catimle keeps its one row.
    review.Learn = false;
    QString error;
    QVERIFY(review.ShowFile(
        qif({"D03/01/2024\nT-5.00\nPACME STORE", "D03/02/2024\nT-7.00\nPBAKER"}), {}, {}, &error));
    QCOMPARE(review.Rows().at(0).Transaction->FCategory, 0); // not filed by the pattern
    review.ChooseCategory(1, food);
    QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM catimle")).toInt(), 1);
}

void TestImportReview::categoryOfTheFileAndCardPayments()
{
    const int groceries = f->addCategory(QStringLiteral("groceries"), ctExpenseCategory);
    TImportReview review(*f->dm);
    QString error;
    // The QIF L field Groceries finds the category groceries despite the different letter case and
    // is not copied into the notes; M weekly is a memo.
    QVERIFY(
        review.ShowFile(qif({"D03/01/2024\nT-5.00\nPSHOP\nMweekly\nLGroceries"}), {}, {}, &error));
    const TTransaction &t = *review.Rows().at(0).Transaction;
    QCOMPARE(t.FCategory, groceries);
    QVERIFY(!t.FNotes.contains(QStringLiteral("Groceries")));

    // An empty account type with card set builds a credit-card statement.
    const QString card = writeFile(QStringLiteral("card.ofx"),
                                   ofx("",
                                       line("20240305", "250.00", "C1", "PAYMENT THANK YOU") +
                                           line("20240306", "-20.00", "C2", "BOOKS"),
                                       true));
    QVERIFY2(review.ShowFile(card, {}, {}, &error), qPrintable(error));
    // On a card account, a positive 250.00 PAYMENT THANK YOU is a CardPayment and starts unchecked
    // though it is new, while the -20.00 BOOKS line stays checked. The reused review has its rows
    // replaced by this second file.
    QCOMPARE(review.Rows().at(0).Checked, false);
    QCOMPARE(review.Rows().at(0).Reason, TReviewReason::CardPayment);
    QCOMPARE(review.Rows().at(0).Transaction->FAlreadyAdded, 2); // still new
    QCOMPARE(review.Rows().at(1).Checked, true);
}

void TestImportReview::storingIsAllOrNothing()
{
    QList<QByteArray> records;
    // 400 lines with amounts 1.00 to 400.00 and notes SHOP i followed by 150 x's, so no line
    // resembles another and all start checked.
    for (int i = 0; i < 400; ++i)
        records.append("D03/01/2024\nT-" + QByteArray::number(i + 1) + ".00\nPSHOP " +
                       QByteArray::number(i) + " " + QByteArray(150, 'x'));
    TImportReview review(*f->dm);
    QString error;
    QVERIFY(review.ShowFile(qif(records), {}, {}, &error));
    QCOMPARE(review.CheckedCount(), 400);
    // The file cannot grow: the engine fails part-way through, as on a full disk.
    const int pages = f->scalar(QStringLiteral("PRAGMA page_count")).toInt();
    // Limiting the file to its current pages plus 2 leaves too little room for 400 long rows, so
    // storing fails part-way.
    f->dm->Connection().Execute(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 2));
    QVERIFY_THROWS_EXCEPTION(std::exception, review.AddImportedTransactions());
    // The limit is lifted before the retry.
    f->dm->Connection().Execute(QStringLiteral("PRAGMA max_page_count=1073741823"));
    // No rows remain after the failure, so the partial work was undone as a whole; the same review
    // then stores all 400 on retry.
    QCOMPARE(countTransactions(), 0);
    QCOMPARE(review.AddImportedTransactions().size(), 400);
    QCOMPARE(countTransactions(), 400);
}

void TestImportReview::unreadableFilesSayWhy()
{
    TImportReview review(*f->dm);
    QString error;
    // A missing file fails with an error that names it.
    QVERIFY(!review.ShowFile(f->home.file(QStringLiteral("missing.ofx")), {}, {}, &error));
    QVERIFY(error.contains(QStringLiteral("missing.ofx")));
    // A QIF with only its header holds no transactions; that is an error too, and it leaves no
    // rows.
    QVERIFY(
        !review.ShowFile(writeFile(QStringLiteral("empty.qif"), "!Type:Bank\n"), {}, {}, &error));
    QVERIFY(error.contains(QStringLiteral("no transactions")));
    QVERIFY(review.Rows().empty());
}

std::pair<int, QJsonDocument> TestImportReview::runImport(const QStringList &args)
{
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI), QStringList{QStringLiteral("import")} + args);
    if (run.exitCode != 0)
        qWarning("%s", run.err.constData());
    return {run.exitCode, QJsonDocument::fromJson(run.out)};
}

void TestImportReview::commandLineImportsOnce()
{
    const QString budget = f->home.file(QStringLiteral("budget.pnrc"));
    const QString statement =
        qif({"D03/01/2024\nT-5.00\nPSHOP", "D03/02/2024\nT1,200.00\nPSALARY"});
    // The connection is closed so the CLI process opens the budget file on its own; it is reopened
    // only after the last run.
    f->dm->DBConnectionClose();
    const auto run = [&](const QStringList &extra) {
        QProcess cli;
        cli.start(QStringLiteral(PENRICOT_CLI),
                  QStringList{QStringLiteral("import"), budget, statement} + extra);
        // Waits up to 60 seconds for the CLI.
        cli.waitForFinished(60000);
        return std::make_pair(cli.exitCode(), QJsonDocument::fromJson(cli.readAllStandardOutput()));
    };
    // A dry run reports both lines as added without storing them, so the first real run still adds
    // 2.
    auto [dryCode, dry] = run({QStringLiteral("--dry-run")});
    QCOMPARE(dryCode, 0);
    QCOMPARE(dry[QStringLiteral("added")].toArray().size(), 2);
    auto [firstCode, first] = run({});
    QCOMPARE(firstCode, 0);
    const QJsonArray added = first[QStringLiteral("added")].toArray();
    QCOMPARE(added.size(), 2);
    // Amounts come as plain text with a dot and no group separator: T1,200.00 becomes "1200.00".
    QCOMPARE(added.at(1)[QStringLiteral("in")].toString(), QStringLiteral("1200.00"));
    auto [secondCode, second] = run({});
    QCOMPARE(secondCode, 0);
    QCOMPARE(second[QStringLiteral("added")].toArray().size(), 0);
    // A second run adds nothing and gives already-stored as the reason for the first left-out
    // line.
    QCOMPARE(second[QStringLiteral("leftOut")].toArray().at(0)[QStringLiteral("reason")].toString(),
             QStringLiteral("already-stored"));
    f->dm->DBConnectionOpen();
    QCOMPARE(countTransactions(), 2);
}

void TestImportReview::commandLineSuspectedLines()
{
    f->addTransaction(day(2024, 4, 2), ttExpense, 3.5, 0, QStringLiteral("COFFEE BAR"));
    f->addTransaction(day(2024, 3, 10), ttExpense, 50, 0, QStringLiteral("TRANSFER TO ACCT 1234"));
    const QString budget = f->home.file(QStringLiteral("budget.pnrc"));
    // Notes of 300 characters: "LONG " is 5, plus 295 x's.
    const QByteArray longNotes = "LONG " + QByteArray(295, 'x');
    const QString statement =
        qif({"D04/02/2024\nT-3.50\nPCOFFEE BAR", "D04/02/2024\nT-3.50\nPCOFFEE BAR",
             "D03/12/2024\nT-50.00\nPTRANSFER TO ACCT 5678", "D03/20/2024\nT-10.00\nPGROCER",
             "D03/21/2024\nT-10.00\nPGROCER", "D03/25/2024\nT-1.00\nP" + longNotes});
    f->dm->DBConnectionClose();
    const auto lines = [](const QJsonDocument &answer, const QString &list) {
        QList<int> numbers;
        for (const QJsonValue &v : answer[list].toArray())
            numbers.append(v[QStringLiteral("line")].toInt());
        return numbers;
    };

    // import --help must describe --skip-suspected and its same-date-and-amount rule.
    const ProcessRun helpText = RunProcess(QStringLiteral(PENRICOT_CLI),
                                           {QStringLiteral("import"), QStringLiteral("--help")});
    QCOMPARE(helpText.exitCode, 0);
    QVERIFY(helpText.out.contains("--skip-suspected"));
    QVERIFY(helpText.out.contains("same date, amount and"));

    // The first coffee is stored already; the second may be another one, like the second
    // grocer's line; the transfer goes to another account.
    const auto [skipCode, skipped] = runImport(
        {budget, statement, QStringLiteral("--dry-run"), QStringLiteral("--skip-suspected")});
    QCOMPARE(skipCode, 0);
    QCOMPARE(lines(skipped, QStringLiteral("added")), (QList<int>{3, 4, 6}));
    QCOMPARE(lines(skipped, QStringLiteral("leftOut")), (QList<int>{1, 2, 5}));
    QCOMPARE(lines(skipped, QStringLiteral("suspected")), (QList<int>{2, 5}));
    const QJsonArray suspected = skipped[QStringLiteral("suspected")].toArray();
    QCOMPARE(suspected.at(0)[QStringLiteral("reason")].toString(),
             QStringLiteral("likely-duplicate"));
    QCOMPARE(suspected.at(1)[QStringLiteral("reason")].toString(),
             QStringLiteral("repeated-in-statement"));
    QCOMPARE(suspected.at(1)[QStringLiteral("why")].toString(),
             QStringLiteral("Same amount earlier in this statement: GROCER"));
    QCOMPARE(
        skipped[QStringLiteral("leftOut")].toArray().at(0)[QStringLiteral("reason")].toString(),
        QStringLiteral("already-stored"));

    // Without the flag suspected lines are stored, and listed.
    const auto [code, answer] = runImport({budget, statement});
    QCOMPARE(code, 0);
    QCOMPARE(lines(answer, QStringLiteral("added")), (QList<int>{2, 3, 4, 5, 6}));
    QCOMPARE(lines(answer, QStringLiteral("leftOut")), (QList<int>{1}));
    QCOMPARE(lines(answer, QStringLiteral("suspected")), (QList<int>{2, 5}));
    for (const QJsonValue &v : answer[QStringLiteral("suspected")].toArray())
        QVERIFY(v[QStringLiteral("tid")].toInt() > 0);
    // The answer repeats the notes as stored.
    const QJsonObject last = answer[QStringLiteral("added")].toArray().last().toObject();
    // The 300 characters of notes come back as 200, and the query below finds the same text in the
    // row with that tid.
    QCOMPARE(last[QStringLiteral("notes")].toString().size(), 200);

    const auto [againCode, again] = runImport({budget, statement});
    QCOMPARE(againCode, 0);
    QVERIFY(lines(again, QStringLiteral("added")).isEmpty());
    // A third run finds every line stored, so all six are left out and none is suspected.
    QCOMPARE(lines(again, QStringLiteral("leftOut")), (QList<int>{1, 2, 3, 4, 5, 6}));
    QVERIFY(lines(again, QStringLiteral("suspected")).isEmpty());

    f->dm->DBConnectionOpen();
    // 2 seeded rows plus 5 added give 7.
    QCOMPARE(countTransactions(), 7);
    QCOMPARE(f->scalar(QStringLiteral("SELECT notes FROM transactions WHERE tid=:t"),
                       {TParam::Integer(QStringLiteral("t"), last[QStringLiteral("tid")].toInt())})
                 .toString(),
             last[QStringLiteral("notes")].toString());
}

// The format comes from the content, not the extension, and only CSV asks the mapping provider,
// which counts its calls in mapped.
void TestImportReview::statementsByContent()
{
    TImportReview review(*f->dm);
    QString error;
    // QIF saved with another extension is read as QIF.
    QVERIFY2(review.ShowFile(writeFile(QStringLiteral("export.txt"),
                                       "!Type:Bank\nD03/01/2024\nT-5.00\nPSHOP\n^\n"),
                             {}, {}, &error),
             qPrintable(error));
    QCOMPARE(review.Format, StatementFormat::QIF);
    QCOMPARE(review.Rows().size(), size_t(1));
    // A CSV named .xls goes through the mapping.
    int mapped = 0;
    // The provider preselects columns from one opened table, sets a second opening as the dataset
    // and marks the configuration complete.
    const TCSVConfigProvider provider = [&](const QString &path) {
        ++mapped;
        TCSVConfig config = PreselectCSVColumns(*OpenCSVTable(path));
        config.CSVDataset = OpenCSVTable(path);
        config.complete = true;
        return config;
    };
    QVERIFY2(review.ShowFile(writeFile(QStringLiteral("export.xls"),
                                       "Date;Description;Amount\n03/01/2024;SHOP;-5,00\n"),
                             provider, {}, &error),
             qPrintable(error));
    QCOMPARE(mapped, 1);
    QCOMPARE(review.Format, StatementFormat::CSV);
    QVERIFY(!review.ShowFile(writeFile(QStringLiteral("letter.txt"), "Dear bank,\nthank you.\n"),
                             provider, {}, &error));
    // The letter is refused before the provider is asked, so mapped stays 1.
    QCOMPARE(mapped, 1);
    QCOMPARE(error, QStringLiteral("letter.txt is not a statement Penricot can read: it is neither "
                                   "OFX, QIF, CAMT.053 nor MT940, nor a CSV table."));
    QVERIFY(review.Rows().empty());
    // Bank messages saved as XML and text are read as such, without a mapping.
    QVERIFY2(review.ShowFile(writeFile(QStringLiteral("camt.xml"), camtStatement()), provider, {},
                             &error),
             qPrintable(error));
    QCOMPARE(review.Format, StatementFormat::CAMT053);
    QCOMPARE(review.Rows().size(), size_t(2));
    QVERIFY2(review.ShowFile(writeFile(QStringLiteral("mt940.txt"), mt940Statement()), provider, {},
                             &error),
             qPrintable(error));
    QCOMPARE(review.Format, StatementFormat::MT940);
    QCOMPARE(review.Rows().size(), size_t(2));
    // CAMT.053 and MT940 are read without a mapping, so mapped is still 1.
    QCOMPARE(mapped, 1);
}

void TestImportReview::tooLargeStatementStoresNothing()
{
    const QString budget = f->home.file(QStringLiteral("budget.pnrc"));
    // A terabyte, sparse on the disk: more than any memory here can read.
    QFile statement(f->home.file(QStringLiteral("huge.qif")));
    QVERIFY(statement.open(QIODevice::WriteOnly));
    statement.write("!Type:Bank\nD03/01/2024\nT-5.00\nPSHOP\n^\n");
    // The file is grown to 2 to the power 40 bytes, of which only the first record is written.
    QVERIFY(statement.resize(qint64(1) << 40));
    statement.close();
    f->dm->DBConnectionClose();
    QProcess cli;
    cli.start(QStringLiteral(PENRICOT_CLI),
              QStringList{QStringLiteral("import"), budget, statement.fileName()});
    QVERIFY(cli.waitForFinished(60000));
    // The CLI exits with 1, and its error output names the file; nothing is stored.
    QCOMPARE(cli.exitCode(), 1);
    const QString errors = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("huge.qif cannot be read: it is too large to read")),
             qPrintable(errors));
    f->dm->DBConnectionOpen();
    QCOMPARE(countTransactions(), 0);
    // The window's review says the same before anything is shown.
    TImportReview review(*f->dm);
    QString error;
    // The review refuses the same file for the same reason and shows no rows.
    QVERIFY(!review.ShowFile(statement.fileName(), {}, {}, &error));
    QVERIFY(error.contains(QStringLiteral("too large to read")));
    QVERIFY(review.Rows().empty());
}

void TestImportReview::commandLineImportsBankMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // CAMT.053 comes as .xml and MT940 as .sta; both must be recognised.
    QTest::newRow("camt.053") << "day.xml" << camtStatement();
    QTest::newRow("mt940") << "day.sta" << mt940Statement();
}

void TestImportReview::commandLineImportsBankMessages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString budget = f->home.file(QStringLiteral("budget.pnrc"));
    const QString statement = writeFile(name, bytes);
    f->dm->DBConnectionClose();
    const auto run = [&] {
        QProcess cli;
        cli.start(QStringLiteral(PENRICOT_CLI),
                  QStringList{QStringLiteral("import"), budget, statement});
        cli.waitForFinished(60000);
        return std::make_pair(cli.exitCode(), QJsonDocument::fromJson(cli.readAllStandardOutput()));
    };
    auto [firstCode, first] = run();
    QCOMPARE(firstCode, 0);
    const QJsonArray added = first[QStringLiteral("added")].toArray();
    QCOMPARE(added.size(), 2);
    // Both formats give the 12.50 debit as out and the 400.00 credit as in, in statement order.
    QCOMPARE(added.at(0)[QStringLiteral("out")].toString(), QStringLiteral("12.50"));
    QCOMPARE(added.at(1)[QStringLiteral("in")].toString(), QStringLiteral("400.00"));
    // The bank's references know the lines again.
    auto [secondCode, second] = run();
    QCOMPARE(secondCode, 0);
    // The second run stores nothing, so the budget holds just the 2 rows from the first.
    QCOMPARE(second[QStringLiteral("added")].toArray().size(), 0);
    f->dm->DBConnectionOpen();
    QCOMPARE(countTransactions(), 2);
}

void TestImportReview::commandLineRemembersCsvLayouts()
{
    const QString budget = f->home.file(QStringLiteral("budget.pnrc"));
    // A German header with an S/H debit-or-credit column; the map names columns by position from
    // #1, with flag taking S/H.
    const QByteArray header = "Buchungstag;Verwendungszweck;Betrag;S/H\n";
    const QString march = writeFile(QStringLiteral("march.csv"),
                                    header + "01.03.2024;SHOP;5,00;S\n02.03.2024;PAY;900,00;H\n");
    const QString april =
        writeFile(QStringLiteral("april.csv"), header + "01.04.2024;BAKERY;2,50;S\n");
    f->dm->DBConnectionClose();
    const auto run = [&](const QStringList &args) {
        QProcess cli;
        cli.start(QStringLiteral(PENRICOT_CLI),
                  QStringList{QStringLiteral("import"), budget} + args);
        cli.waitForFinished(60000);
        if (cli.exitCode() != 0)
            qWarning("%s", cli.readAllStandardError().constData());
        return std::make_pair(cli.exitCode(), QJsonDocument::fromJson(cli.readAllStandardOutput()));
    };
    // Not remembered from a dry run or without a mapping given.
    auto [dryCode, dry] = run({april, QStringLiteral("--dry-run"), QStringLiteral("--csv-map"),
                               QStringLiteral("date=#1,payee=#2,amount=#3,flag=#4")});
    QCOMPARE(dryCode, 0);
    QCOMPARE(dry[QStringLiteral("added")].toArray().size(), 1);
    auto [plainCode, plain] = run({april, QStringLiteral("--dry-run")});
    QCOMPARE(plainCode, 0);
    // A dry run without a map leaves the payee unmapped, so notes are empty: the map given to the
    // dry run above was not kept.
    QCOMPARE(plain[QStringLiteral("added")].toArray().at(0)[QStringLiteral("notes")].toString(),
             QString());

    // --date-layout d/m/y reads 01.03.2024 as 1 March; this real run with a map stores 2 lines and
    // keeps the map for this header.
    auto [firstCode, first] =
        run({march, QStringLiteral("--date-layout"), QStringLiteral("d/m/y"),
             QStringLiteral("--csv-map"), QStringLiteral("date=#1,payee=#2,amount=#3,flag=#4")});
    QCOMPARE(firstCode, 0);
    QCOMPARE(first[QStringLiteral("added")].toArray().size(), 2);
    // April's file has the same header: its mapping is the one given for March.
    auto [secondCode, second] =
        run({april, QStringLiteral("--date-layout"), QStringLiteral("d/m/y")});
    QCOMPARE(secondCode, 0);
    const QJsonArray added = second[QStringLiteral("added")].toArray();
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0)[QStringLiteral("notes")].toString(), QStringLiteral("BAKERY"));
    // The S flag makes 2,50 money out, given as 2.50, and 01.04.2024 becomes 2024-04-01.
    QCOMPARE(added.at(0)[QStringLiteral("out")].toString(), QStringLiteral("2.50"));
    QCOMPARE(added.at(0)[QStringLiteral("date")].toString(), QStringLiteral("2024-04-01"));
    f->dm->DBConnectionOpen();
    // 2 March lines plus 1 April line.
    QCOMPARE(countTransactions(), 3);
}

// QTEST_MAIN creates the application and runs each private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestImportReview)
#include "tst_import_review.moc"
