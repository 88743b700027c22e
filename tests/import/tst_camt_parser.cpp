/*
 * Checks the camt.053 statement reader through ParseStatementText, feeding it XML documents built
 * in memory for schema versions 02 to 08 and collecting the results with ReaderHarness. The
 * helpers in the anonymous namespace assemble a document, a statement with opening and closing
 * balances, and the status and party elements whose layout changes at versions 05 and 08. Each
 * test reads one document, then compares the count returned and the fields of the delivered
 * transactions. Cleanup frees the parsed accounts after every test, and the German locale is set
 * once before all of them.
 */
#include "import/camt_parser.h"
#include "import/import_parser.h"
#include "import/statement_format.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QDate>
#include <QLocale>
#include <QTest>

class TestCamtParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void versions_data();
    void versions();
    void batchEntryBecomesLines();
    void batchWithoutAmountsStaysOneLine();
    void severalStatements();
    void notBookedEntriesAreLeftOut();
    void unknownIndicatorIsUnreadable();
    void cutFileKeepsWhatWasRead();
    void stopKeepsNothingAfter();
    void messageAmounts_data();
    void messageAmounts();

private:
    // Decodes the bytes as UTF-8 and passes them with a fixed file name and the XML format, with
    // the two empty QString arguments left blank. The result is what each test compares against
    // the number of transactions it expects.
    static int read(ReaderHarness &h, const QByteArray &xml)
    {
        const QString text = QString::fromUtf8(xml);
        return ParseStatementText(text, QStringLiteral("statement.xml"), QStringLiteral("XML"),
                                  QString(), QString(), h.reset(), h.item(), h.load());
    }
};

namespace {

// A statement of one account as the standard lays it out; `entries` are Ntry elements.
QByteArray statement(const QByteArray &version, const QByteArray &entries,
                     const QByteArray &iban = "DE89370400440532013000",
                     const QByteArray &closing = "<Amt Ccy=\"EUR\">1387.50</Amt>"
                                                 "<CdtDbtInd>CRDT</CdtDbtInd>")
{
    // From version 05 on, the servicer's identifier element is BICFI instead of BIC. The bytewise
    // comparison orders the two-digit versions used here correctly, e.g. "05" >= "05" but "04" <
    // "05".
    const QByteArray bic = version >= "05" ? "BICFI" : "BIC";
    // The default closing CLBD balance is 1387.50 CRDT; severalStatements passes a DBIT closing
    // balance instead to check the sign.
    return "<Stmt><Id>STMT-" + iban.right(4) +
           "</Id><ElctrncSeqNb>12</ElctrncSeqNb><CreDtTm>2024-03-15T06:00:00</CreDtTm>"
           "<Acct><Id><IBAN>" +
           iban + "</IBAN></Id><Ccy>EUR</Ccy><Ownr><Nm>J. Doe</Nm></Ownr><Svcr><FinInstnId><" +
           bic + ">COBADEFFXXX</" + bic +
           "></FinInstnId></Svcr></Acct>"
           "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1000.00</Amt>"
           "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-03-13</Dt></Dt></Bal>"
           "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp>" +
           closing + "<Dt><Dt>2024-03-14</Dt></Dt></Bal>" + entries + "</Stmt>";
}

QByteArray document(const QByteArray &version, const QByteArray &statements)
{
    // The version becomes the last part of the camt.053 namespace, and all statements follow one
    // group header inside BkToCstmrStmt.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001." +
           version +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<BkToCstmrStmt><GrpHdr><MsgId>MSG-1</MsgId><CreDtTm>2024-03-15T06:00:00</CreDtTm>"
           "</GrpHdr>\n" +
           statements + "\n</BkToCstmrStmt></Document>\n";
}

// Status as a text up to version 07, as a code from 08 on.
QByteArray status(const QByteArray &version, const char *code)
{
    return version >= "08" ? "<Sts><Cd>" + QByteArray(code) + "</Cd></Sts>"
                           : "<Sts>" + QByteArray(code) + "</Sts>";
}

// A party's name: directly up to version 07, inside Pty from 08 on.
QByteArray party(const QByteArray &version, const char *role, const char *name)
{
    const QByteArray n = "<Nm>" + QByteArray(name) + "</Nm>";
    // party("08", "Cdtr", "X") gives <Cdtr><Pty><Nm>X</Nm></Pty></Cdtr>, while "07" gives
    // <Cdtr><Nm>X</Nm></Cdtr>.
    return "<" + QByteArray(role) + ">" + (version >= "08" ? "<Pty>" + n + "</Pty>" : n) + "</" +
           role + ">";
}

} // namespace

void TestCamtParser::initTestCase()
{
    // German uses a comma as its decimal separator, so the later tests show that the
    // point-separated amounts of the XML are still read under that locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestCamtParser::cleanup()
{
    // Accounts built while reading are not owned by the harness, which only holds transactions.
    // Freeing them after each test keeps the account pointers compared in one test from carrying
    // into the next.
    FreeParsedAccounts();
}

void TestCamtParser::versions_data()
{
    QTest::addColumn<QByteArray>("version");
    // Each row runs versions() once with that schema version; 08 is the first with a coded status
    // and Pty-wrapped names.
    for (const char *v : {"02", "03", "04", "05", "06", "07", "08"})
        QTest::newRow(v) << QByteArray(v);
}

void TestCamtParser::versions()
{
    QFETCH(QByteArray, version);
    // The debit carries both an AcctSvcrRef and an EndToEndId, and the expectations show that the
    // bank reference is the one kept. Its two Ustrd lines are joined with a space into the memo.
    const QByteArray debit =
        "<Ntry><NtryRef>E1</NtryRef><Amt Ccy=\"EUR\">12.50</Amt><CdtDbtInd>DBIT</CdtDbtInd>" +
        status(version, "BOOK") +
        "<BookgDt><Dt>2024-03-14</Dt></BookgDt><ValDt><Dt>2024-03-15</Dt></ValDt>"
        "<AcctSvcrRef>BANK-REF-1</AcctSvcrRef><BkTxCd/><NtryDtls><TxDtls><Refs>"
        "<EndToEndId>E2E-1</EndToEndId></Refs><RltdPties>" +
        party(version, "Dbtr", "J. Doe") + party(version, "Cdtr", "Bakery Ltd") +
        "</RltdPties><RmtInf><Ustrd>Invoice 42</Ustrd><Ustrd>March</Ustrd></RmtInf>"
        "</TxDtls></NtryDtls></Ntry>";
    // The credit has no AcctSvcrRef, so its reference comes out as the EndToEndId. Its booking
    // date is a date-time with an offset that still gives the same day, and with no remittance
    // text the memo comes from AddtlNtryInf.
    const QByteArray credit =
        "<Ntry><Amt Ccy=\"EUR\">400.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>" + status(version, "BOOK") +
        "<BookgDt><DtTm>2024-03-14T23:30:00+01:00</DtTm></BookgDt><ValDt><Dt>2024-03-14</Dt>"
        "</ValDt><BkTxCd/><NtryDtls><TxDtls><Refs><EndToEndId>SALARY-03</EndToEndId></Refs>"
        "<RltdPties>" +
        party(version, "Dbtr", "Employer AG") + party(version, "Cdtr", "J. Doe") +
        "</RltdPties></TxDtls></NtryDtls><AddtlNtryInf>Gehalt</AddtlNtryInf></Ntry>";
    ReaderHarness h;
    // Transactions arrive in document order: the debit first, then the credit.
    QCOMPARE(read(h, document(version, statement(version, debit + credit))), 2);
    const TParsedTransaction &out = h.at(0);
    QCOMPARE(out.FAmountOut, 12.5);
    QCOMPARE(out.FAmountIn, 0.0);
    QCOMPARE(DateFromDouble(out.FDate), QDate(2024, 3, 14)); // the booking date
    QCOMPARE(out.FReference, QStringLiteral("BANK-REF-1"));
    // The payee is the party on the other side from the owner: the Cdtr for a debit and the Dbtr
    // for a credit.
    QCOMPARE(out.FPayee, QStringLiteral("Bakery Ltd"));
    QCOMPARE(out.FMemo, QStringLiteral("Invoice 42 March"));
    QCOMPARE(out.FParseIssues, 0);
    const TParsedTransaction &in = h.at(1);
    QCOMPARE(in.FAmountIn, 400.0);
    QCOMPARE(DateFromDouble(in.FDate), QDate(2024, 3, 14));
    QCOMPARE(in.FReference, QStringLiteral("SALARY-03"));
    QCOMPARE(in.FPayee, QStringLiteral("Employer AG"));
    QCOMPARE(in.FMemo, QStringLiteral("Gehalt"));
    QCOMPARE(in.GetAccountID(), QStringLiteral("DE89370400440532013000"));
    QCOMPARE(in.GetCurrency(), QStringLiteral("EUR"));
    QCOMPARE(in.GetBankID(), QStringLiteral("COBADEFFXXX"));
    // The account balance is the closing CLBD amount, positive because its indicator is CRDT.
    QCOMPARE(in.GetAccount()->FBalance, 1387.5);
    QCOMPARE(in.GetAccountType(), int(StatementAccountType::Bank));
    // A reading is framed by a Start load call first and an End load call last.
    QCOMPARE(h.loadModes.first(), int(LoadMode::Start));
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestCamtParser::batchEntryBecomesLines()
{
    // One entry of 30.00 booked for three direct debits, each detailed with its amount.
    QByteArray details;
    const char *amounts[] = {"10.00", "15.00", "5.00"};
    for (int i = 0; i < 3; ++i) {
        // Parts 1 and 2 get DD-1 and DD-2. Part 3 gets NOTPROVIDED, which the expectation below
        // shows is not taken as a reference of its own.
        details += "<TxDtls><Refs><EndToEndId>" + QByteArray(i == 2 ? "NOTPROVIDED" : "DD-") +
                   (i == 2 ? QByteArray() : QByteArray::number(i + 1)) +
                   "</EndToEndId></Refs><Amt Ccy=\"EUR\">" + amounts[i] +
                   "</Amt><CdtDbtInd>DBIT</CdtDbtInd><RltdPties><Cdtr><Pty><Nm>Club " +
                   QByteArray::number(i + 1) + "</Nm></Pty></Cdtr></RltdPties><RmtInf><Ustrd>Fee " +
                   QByteArray::number(i + 1) + "</Ustrd></RmtInf></TxDtls>";
    }
    // The part amounts 10 + 15 + 5 add up to the entry's 30.00. Every part takes the entry's
    // booking date.
    const QByteArray entry = "<Ntry><NtryRef>B7</NtryRef><Amt Ccy=\"EUR\">30.00</Amt>"
                             "<CdtDbtInd>DBIT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
                             "<BookgDt><Dt>2024-03-01</Dt></BookgDt><BkTxCd/><NtryDtls><Btch>"
                             "<NbOfTxs>3</NbOfTxs></Btch>" +
                             details + "</NtryDtls></Ntry>";
    ReaderHarness h;
    QCOMPARE(read(h, document("08", statement("08", entry))), 3);
    QCOMPARE(h.at(0).FAmountOut, 10.0);
    QCOMPARE(h.at(1).FAmountOut, 15.0);
    QCOMPARE(h.at(2).FAmountOut, 5.0);
    QCOMPARE(h.at(0).FReference, QStringLiteral("DD-1"));
    QCOMPARE(h.at(1).FPayee, QStringLiteral("Club 2"));
    QCOMPARE(h.at(2).FMemo, QStringLiteral("Fee 3"));
    // A part without a reference of its own keeps the entry's, told apart by its place.
    QCOMPARE(h.at(2).FReference, QStringLiteral("B7/3"));
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(DateFromDouble(h.at(i).FDate), QDate(2024, 3, 1));
}

void TestCamtParser::batchWithoutAmountsStaysOneLine()
{
    // In version 02, details without an Amt of their own keep the entry as one 30.00 line. Its
    // memo joins each detail's text with "; ", and its reference is the AcctSvcrRef.
    const QByteArray entry =
        "<Ntry><Amt Ccy=\"EUR\">30.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts>"
        "<BookgDt><Dt>2024-03-01</Dt></BookgDt><AcctSvcrRef>R9</AcctSvcrRef><BkTxCd/><NtryDtls>"
        "<TxDtls><RmtInf><Ustrd>first</Ustrd></RmtInf></TxDtls>"
        "<TxDtls><RmtInf><Ustrd>second</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
    ReaderHarness h;
    QCOMPARE(read(h, document("02", statement("02", entry))), 1);
    QCOMPARE(h.at(0).FAmountOut, 30.0);
    QCOMPARE(h.at(0).FMemo, QStringLiteral("first; second"));
    QCOMPARE(h.at(0).FReference, QStringLiteral("R9"));
}

void TestCamtParser::severalStatements()
{
    // Each entry has its own AcctSvcrRef, so the order of the results can be checked.
    const auto entry = [](const char *amount, const char *ref) {
        return "<Ntry><Amt Ccy=\"EUR\">" + QByteArray(amount) +
               "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2024-03-02</Dt>"
               "</BookgDt><AcctSvcrRef>" +
               ref + "</AcctSvcrRef><BkTxCd/></Ntry>";
    };
    // Two days of the same account and one statement of another account.
    const QByteArray xml =
        document("04", statement("04", entry("1.00", "A1")) + statement("04", entry("2.00", "A2")) +
                           statement("04", entry("3.00", "B1"), "NL91ABNA0417164300",
                                     "<Amt Ccy=\"EUR\">7.25</Amt><CdtDbtInd>DBIT</CdtDbtInd>"));
    // The first two statements share the default IBAN and come out on one account object. The
    // third names another IBAN and has a debit closing balance.
    ReaderHarness h;
    QCOMPARE(read(h, xml), 3);
    QCOMPARE(h.at(0).GetAccount(), h.at(1).GetAccount());
    QVERIFY(h.at(2).GetAccount() != h.at(0).GetAccount());
    QCOMPARE(h.at(2).GetAccountID(), QStringLiteral("NL91ABNA0417164300"));
    // A DBIT closing balance of 7.25 becomes a balance of -7.25.
    QCOMPARE(h.at(2).GetAccount()->FBalance, -7.25);
    QCOMPARE(h.at(1).FReference, QStringLiteral("A2"));
}

void TestCamtParser::notBookedEntriesAreLeftOut()
{
    const auto entry = [](const char *sts) {
        // The status text doubles as the AcctSvcrRef, so the one transaction that survives shows
        // which status was kept.
        return "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>" +
               QByteArray(sts) + "</Sts><BookgDt><Dt>2024-03-02</Dt></BookgDt><AcctSvcrRef>" + sts +
               "</AcctSvcrRef></Ntry>";
    };
    ReaderHarness h;
    // Of PDNG, BOOK and INFO, only the BOOK entry is delivered.
    QCOMPARE(
        read(h, document("02", statement("02", entry("PDNG") + entry("BOOK") + entry("INFO")))), 1);
    QCOMPARE(h.at(0).FReference, QStringLiteral("BOOK"));
}

void TestCamtParser::unknownIndicatorIsUnreadable()
{
    // The first entry has an unknown credit/debit indicator, and the second has a non-numeric
    // amount and month 13. Neither has a Sts element, yet both are delivered.
    const QByteArray entry = "<Ntry><Amt Ccy=\"EUR\">9.00</Amt><CdtDbtInd>XXXX</CdtDbtInd>"
                             "<BookgDt><Dt>2024-03-02</Dt></BookgDt></Ntry>"
                             "<Ntry><Amt Ccy=\"EUR\">nine</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
                             "<BookgDt><Dt>2024-13-02</Dt></BookgDt></Ntry>";
    ReaderHarness h;
    QCOMPARE(read(h, document("02", statement("02", entry))), 2);
    // An unreadable amount comes out as zero on both sides, with the issue flag set rather than
    // the entry dropped.
    QCOMPARE(h.at(0).FAmountIn + h.at(0).FAmountOut, 0.0);
    QCOMPARE(h.at(0).FParseIssues, int(ParseIssue::AmountUnreadable));
    // Issues are bit flags, so both problems of the second entry are or-ed together.
    QCOMPARE(h.at(1).FParseIssues, ParseIssue::AmountUnreadable | ParseIssue::DateUnreadable);
}

void TestCamtParser::cutFileKeepsWhatWasRead()
{
    const QByteArray entry = "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                             "<BookgDt><Dt>2024-03-02</Dt></BookgDt></Ntry>";
    QByteArray xml = document("02", statement("02", entry + entry));
    // "<Ntry>" plus the Amt start tag is 21 bytes, so keeping 20 bytes ends the text inside that
    // tag. Only the first entry is then complete.
    xml.truncate(xml.lastIndexOf("<Ntry>") + 20);
    ReaderHarness h;
    QCOMPARE(read(h, xml), 1);
    // Broken markup ends the reading with what came before it.
    ReaderHarness broken;
    // </Amt> closes an element that was never opened, which puts an XML error between the two good
    // entries.
    QByteArray bad = document("02", statement("02", entry + "<Ntry></Amt>" + entry));
    QCOMPARE(read(broken, bad), 1);
}

void TestCamtParser::stopKeepsNothingAfter()
{
    QByteArray entries;
    for (int i = 0; i < 5; ++i)
        entries += "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                   "<BookgDt><Dt>2024-03-02</Dt></BookgDt></Ntry>";
    ReaderHarness h;
    // With the third progress call refused, reading stops with two transactions counted, and the
    // final load call is still End.
    h.stopAfterProgress = 2;
    QCOMPARE(read(h, document("02", statement("02", entries))), 2);
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestCamtParser::messageAmounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("units");
    // Units are ten-thousandths, so 1234.56 is 12345600 units. Point and comma both act as the
    // decimal separator, and a fifth decimal is accepted only when it is zero, as in 1.23450
    // giving 12345.
    QTest::newRow("point") << "1234.56" << true << qint64(12345600);
    QTest::newRow("comma") << "1234,56" << true << qint64(12345600);
    QTest::newRow("trailing comma") << "100," << true << qint64(1000000);
    QTest::newRow("five decimals, last zero") << "1.23450" << true << qint64(12345);
    QTest::newRow("five decimals") << "1.23456" << false << qint64(0);
    QTest::newRow("grouping") << "1,234.56" << false << qint64(0);
    QTest::newRow("sign") << "-5" << false << qint64(0);
    QTest::newRow("beyond the cap") << "1000000000" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

void TestCamtParser::messageAmounts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    qint64 units = 0;
    // units is compared only when the text is accepted; the units of a refused text are not
    // checked.
    QCOMPARE(ReadMessageAmount(text, units), ok);
    if (ok)
        QTEST(units, "units");
}

QTEST_GUILESS_MAIN(TestCamtParser)
#include "tst_camt_parser.moc"
