/*
 * Runs ParseStatementText over MT940 statement text held in memory and checks the transactions it
 * hands back through a ReaderHarness. The checks cover dates, signed amounts, references, the memo
 * and payee built from the :86: details, and the closing balance stored on the account. Each test
 * builds its text, read() decodes it and passes in the harness's reset, item and load callbacks,
 * and the harness records each delivered transaction and each load mode. Parsed accounts stay
 * reachable after the read, so cleanup frees them after every test function. initTestCase fixes a
 * US English locale before anything runs.
 */
#include "import/import_parser.h"
#include "import/mt940_parser.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QDate>
#include <QLocale>
#include <QTest>

class TestMt940Parser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void statementWithEnvelope();
    void statementLines_data();
    void statementLines();
    void structuredDetails();
    void severalStatements();
    void stopEndsTheReading();

private:
    // Decodes the bytes as Latin-1, so each byte becomes one character, and returns the count that
    // ParseStatementText reports; the file name and the "STA" tag are fixed, and the harness
    // callbacks receive the output.
    static int read(ReaderHarness &h, const QByteArray &text)
    {
        const QString decoded = QString::fromLatin1(text);
        return ParseStatementText(decoded, QStringLiteral("statement.sta"), QStringLiteral("STA"),
                                  QString(), QString(), h.reset(), h.item(), h.load());
    }
};

namespace {

// Wraps the given lines in a minimal statement: reference :20:, account :25:, a :28C: number, an
// opening balance of 1000,00 credit in EUR, the lines, a closing balance (by default 1387,50
// credit) and the "-" that ends the message.
QByteArray message(const QByteArray &account, const QByteArray &lines,
                   const QByteArray &closing = ":62F:C240315EUR1387,50")
{
    return ":20:STMT240315\r\n:25:" + account + "\r\n:28C:00012/001\r\n:60F:C240313EUR1000,00\r\n" +
           lines + closing + "\r\n-\r\n";
}

} // namespace

void TestMt940Parser::initTestCase()
{
    // Fixes the default locale so the parser's number and date handling does not follow the
    // machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestMt940Parser::cleanup()
{
    // Runs after each test function; the parser keeps the accounts it built after the read, so
    // freeing them keeps one test's accounts out of the next.
    FreeParsedAccounts();
}

void TestMt940Parser::statementWithEnvelope()
{
    // A full message inside the block envelope, ending with "-}". The first :61: line is a 12,50
    // debit of type NTRF with customer reference INV42 and bank reference BANKREF1, followed by an
    // /OCMT/ line; the second is a 400 credit with reference NONREF. 1000,00 - 12,50 + 400 =
    // 1387,50, the closing balance.
    const QByteArray text =
        "{1:F01COBADEFFAXXX0000000000}{2:O9400600240315COBADEFFAXXX00000000002403150600N}{4:\r\n"
        ":20:STMT240315\r\n:25:COBADEFFXXX/DE89370400440532013000\r\n:28C:00012/001\r\n"
        ":60F:C240313EUR1000,00\r\n"
        ":61:2403140314DR12,50NTRFINV42//BANKREF1\r\n/OCMT/EUR12,50/\r\n"
        ":86:Bakery Ltd, invoice 42\r\n March\r\n"
        ":61:2403150314CR400,NSALNONREF\r\n"
        ":86:Salary March\r\n"
        ":62F:C240315EUR1387,50\r\n-}";
    ReaderHarness h;
    QCOMPARE(read(h, text), 2);
    const TParsedTransaction &out = h.at(0);
    QCOMPARE(out.FAmountOut, 12.5);
    QCOMPARE(DateFromDouble(out.FDate), QDate(2024, 3, 14));
    QCOMPARE(out.FReference, QStringLiteral("BANKREF1"));
    // The /OCMT/ line under :61: comes first in the memo, then the :86: text, with its wrapped "
    // March" line joined on by one space.
    QCOMPARE(out.FMemo, QStringLiteral("/OCMT/EUR12,50/ Bakery Ltd, invoice 42 March"));
    QCOMPARE(out.FTransType, QStringLiteral("NTRF"));
    const TParsedTransaction &in = h.at(1);
    QCOMPARE(in.FAmountIn, 400.0);
    // Booked on 14 March with the value of the 15th: the booking date counts.
    QCOMPARE(DateFromDouble(in.FDate), QDate(2024, 3, 14));
    QVERIFY(in.FReference.isEmpty()); // NONREF is no reference
    QCOMPARE(in.FMemo, QStringLiteral("Salary March"));
    // The account ID is the :25: text unchanged, and the :62F: closing balance ends up on the
    // account.
    QCOMPARE(in.GetAccountID(), QStringLiteral("COBADEFFXXX/DE89370400440532013000"));
    QCOMPARE(in.GetCurrency(), QStringLiteral("EUR"));
    QCOMPARE(in.GetAccount()->FBalance, 1387.5);
    // Reading finishes with an End load call.
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestMt940Parser::statementLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("issues");
    // Each row is one :61: line; amounts are signed, with credits positive, and rows with an
    // invalid date skip the date check.
    QTest::newRow("credit, no entry date")
        << QByteArray("240314C5,00NMSCREF1") << QDate(2024, 3, 14) << 5.0 << "REF1" << 0;
    QTest::newRow("debit with funds code") << QByteArray("2403140314DR7,25NCHK12345//B-9")
                                           << QDate(2024, 3, 14) << -7.25 << "B-9" << 0;
    QTest::newRow("reversal of a credit takes money out")
        << QByteArray("2403140314RC3,00NRTINONREF//R1") << QDate(2024, 3, 14) << -3.0 << "R1" << 0;
    QTest::newRow("reversal of a debit brings it back")
        << QByteArray("2403140314RD3,00NRTINONREF") << QDate(2024, 3, 14) << 3.0 << "" << 0;
    // Entry date 0102 comes before value date 231231 in the year, so the booking is placed in the
    // following year: 2 January 2024.
    QTest::newRow("booked in the new year")
        << QByteArray("2312310102D1,00NMSCX") << QDate(2024, 1, 2) << -1.0 << "X" << 0;
    // Value date 240102 with entry date 1231: the entry belongs to the year before, 31 December
    // 2023.
    QTest::newRow("booked in the old year")
        << QByteArray("2401021231D1,00NMSCX") << QDate(2023, 12, 31) << -1.0 << "X" << 0;
    // With no C, D, RC or RD mark the amount stays 0 and the transaction is flagged but still
    // delivered.
    QTest::newRow("no mark") << QByteArray("2403140314X1,00NMSCX") << QDate(2024, 3, 14) << 0.0
                             << "X" << int(ParseIssue::AmountUnreadable);
    // Month 13 cannot be read, but the amount 1,00 is still taken.
    QTest::newRow("bad date") << QByteArray("241399C1,00NMSCX") << QDate() << 1.0 << "X"
                              << int(ParseIssue::DateUnreadable);
}

void TestMt940Parser::statementLines()
{
    QFETCH(QByteArray, line);
    ReaderHarness h;
    QCOMPARE(read(h, message("123456789", ":61:" + line + "\r\n")), 1);
    const TParsedTransaction &t = h.at(0);
    QFETCH(QDate, date);
    if (date.isValid())
        QCOMPARE(DateFromDouble(t.FDate), date);
    // Credit minus debit gives the signed amount that the rows hold.
    QTEST(t.FAmountIn - t.FAmountOut, "amount");
    QTEST(t.FReference, "reference");
    QTEST(t.FParseIssues, "issues");
}

void TestMt940Parser::structuredDetails()
{
    // German banks part the details with "?nn": 20 to 29 the purpose, 32 and 33 the name.
    const QByteArray lines = ":61:2403140314D42,00NDDTKREF//BR\r\n"
                             ":86:105?00SEPA-BASISLASTSCHRIFT?109310?20EREF+2024-03 ?21MREF+M-77"
                             "\r\n?22Beitrag Maerz?30DEUTDEFF?31DE02120300000000202051?32SPORT"
                             "VEREIN\r\n?33 E.V.?34992\r\n";
    ReaderHarness h;
    // The purpose parts ?20, ?21 and ?22 are joined with no separator, and the space at the end of
    // ?20 is kept. ?32 is split over a line break, which is dropped, and ?33 adds " E.V.". ?00,
    // ?10, ?30, ?31 and ?34 go into neither field.
    QCOMPARE(read(h, message("DE02120300000000202051", lines)), 1);
    QCOMPARE(h.at(0).FPayee, QStringLiteral("SPORTVEREIN E.V."));
    QCOMPARE(h.at(0).FMemo, QStringLiteral("EREF+2024-03 MREF+M-77Beitrag Maerz"));
    QCOMPARE(h.at(0).FAmountOut, 42.0);
}

void TestMt940Parser::severalStatements()
{
    // Three messages back to back; the first and third share account 111, and the second, for
    // account 222, closes with a debit balance.
    const QByteArray text =
        message("111", ":61:240314C1,00NMSCA\r\n:86:one\r\n") +
        message("222", ":61:240314C2,00NMSCB\r\n", ":62F:D240315EUR5,00") +
        message("111", ":61:240315D3,00NMSCC\r\n:86:three\r\n", ":62F:C240315EUR7,00");
    ReaderHarness h;
    QCOMPARE(read(h, text), 3);
    // Statements with the same :25: text are booked on one account object.
    QCOMPARE(h.at(0).GetAccount(), h.at(2).GetAccount());
    QVERIFY(h.at(1).GetAccount() != h.at(0).GetAccount());
    QCOMPARE(h.at(1).GetAccount()->FBalance, -5.0);
    // Account 111 keeps the closing balance of its later statement, 7,00, not the 1387,50 of the
    // first.
    QCOMPARE(h.at(2).GetAccount()->FBalance, 7.0);
    QCOMPARE(h.at(2).FMemo, QStringLiteral("three"));
    // A :61: line with no :86: after it leaves the memo empty.
    QVERIFY(h.at(1).FMemo.isEmpty());
}

void TestMt940Parser::stopEndsTheReading()
{
    QByteArray lines;
    for (int i = 0; i < 6; ++i)
        lines += ":61:240314C1,00NMSCA\r\n:86:x\r\n";
    ReaderHarness h;
    h.stopAfterProgress = 6; // tags :20: :25: :28C: :60F: and the first line and its details
    // Six :61: lines with details, and the stop comes before the last of them; reading still ends
    // with End and returns what was delivered.
    const int read = TestMt940Parser::read(h, message("1", lines));
    QVERIFY(read >= 1 && read < 6);
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

QTEST_GUILESS_MAIN(TestMt940Parser)
#include "tst_mt940_parser.moc"
