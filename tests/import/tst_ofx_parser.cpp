/*
 * Tests TOFXParser on OFX text in both forms: SGML, where leaf tags are left unclosed, and XML.
 * Dates with zones and fractions go through OFXStrToDate. Whole files go through ParseStrings,
 * which sends each transaction to the harness's item callback and reports Start, its progress and
 * End through the load callback. The checks cover account data taken from the statement, balances
 * worked back from the closing balance, entities, character data, damaged or cut-off files,
 * cancelling, and a receiver that throws. Accounts built by a read stay in ParsedAccounts() until
 * cleanup frees them after each test.
 */
#include "import/ofx_parser.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

class TestOfxParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void strToDate_data();
    void strToDate();
    void wallTimeInAuckland_data();
    void wallTimeInAuckland();
    void sgmlAndXmlAgree();
    void tagsIgnoreLetterCase();
    void accountFromStatement();
    void creditCardShowsRawType();
    void ampersand();
    void investmentBuyTakesSettleDate();
    void twoStatements();
    void emptyStatementLeavesNoAccount();
    void unknownTagsOnlyIsDropped();
    void bodyOnTheDeclarationLine_data();
    void bodyOnTheDeclarationLine();
    void noBodyNoAccount();
    void readingAlwaysEnds_data();
    void readingAlwaysEnds();
    void closingTagWithoutStatement();
    void balanceLandsOnNewest_data();
    void balanceLandsOnNewest();
    void ledgerBalanceNotAvailable_data();
    void ledgerBalanceNotAvailable();
    void unreadableDatesAndAmountsAreFlagged();
    void characterData();
    void balanceInADecimalCommaLanguage_data();
    void balanceInADecimalCommaLanguage();
    void cancelKeepsCommitted();
    void throwingReceiverLeavesNothing();

private:
    // Splits on line feeds only, the way a file's lines reach ParseStrings.
    static QStringList lines(const char *text)
    {
        return QString::fromUtf8(text).split(QLatin1Char('\n'));
    }
    // The path is fixed, and only its last part, stmt.ofx, is expected back from GetFileName.
    static int read(ReaderHarness &h, const QStringList &list)
    {
        return TOFXParser::ParseStrings(list, QStringLiteral("/home/u/Downloads/stmt.ofx"),
                                        h.load(), h.item());
    }
    // Turns a universal instant into local wall time as a day number, which is what OFXStrToDate
    // returns for text with a zone; for example, 17:00 UTC becomes 18:00 under a +1 zone. This
    // keeps the expectations right in any local zone.
    static double local(const QDateTime &utc) { return DateTimeToDouble(utc.toLocalTime()); }
};

// One checking statement with one debit and a ledger balance, in SGML form: a header block, then
// tags with no closing tag on the leaf values.
static const char *sgmlBank =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n<BANKMSGSRSV1>\n"
    "<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>121000248\n<ACCTID>555\n"
    "<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n<STMTTRN>\n<TRNTYPE>DEBIT\n"
    "<DTPOSTED>20201225\n<TRNAMT>-12.50\n<FITID>REF1\n<NAME>ACME\n<MEMO>lunch\n</STMTTRN>\n"
    "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>100.25\n<DTASOF>20201231\n</LEDGERBAL>\n</STMTRS>\n"
    "</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";

// The same statement as XML, with every leaf closed and the TRNAMT value on a line of its own
// between its tags.
static const char *xmlBank =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n"
    "<OFX>\n<BANKMSGSRSV1>\n<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD</CURDEF>\n<BANKACCTFROM>\n"
    "<BANKID>121000248</BANKID>\n<ACCTID>555</ACCTID>\n<ACCTTYPE>CHECKING</ACCTTYPE>\n"
    "</BANKACCTFROM>\n<BANKTRANLIST>\n<STMTTRN>\n<TRNTYPE>DEBIT</TRNTYPE>\n"
    "<DTPOSTED>20201225</DTPOSTED>\n<TRNAMT>\n-12.50\n</TRNAMT>\n<FITID>REF1</FITID>\n"
    "<NAME>ACME</NAME>\n<MEMO>lunch</MEMO>\n</STMTTRN>\n</BANKTRANLIST>\n<LEDGERBAL>\n"
    "<BALAMT>100.25</BALAMT>\n<DTASOF>20201231</DTASOF>\n</LEDGERBAL>\n</STMTRS>\n"
    "</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";

void TestOfxParser::initTestCase()
{
    // Fixes the default locale so decimal marks do not follow the machine;
    // balanceInADecimalCommaLanguage changes it and sets it back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The run under another zone must really be in it: without the zone data the C library
    // silently stays in universal time.
    if (qgetenv("TZ") == "Pacific/Auckland")
        QVERIFY2(QDateTime(QDate(2020, 12, 25), QTime(0, 0), QTimeZone::utc())
                         .toLocalTime()
                         .offsetFromUtc() == 13 * 3600,
                 "TZ=Pacific/Auckland is not in force: is the package tzdata installed?");
}

void TestOfxParser::cleanup()
{
    FreeParsedAccounts();
}

void TestOfxParser::strToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // Text without a zone is read as local time, so the expectation is built from a local
    // QDateTime.
    QTest::newRow("date only, local") << "20201225" << DateToDouble(QDate(2020, 12, 25));
    QTest::newRow("local time") << "20201225083015"
                                << DateTimeToDouble(
                                       QDateTime(QDate(2020, 12, 25), QTime(8, 30, 15)));
    // 12:00:00.500 at -5 is 17:00:00.500 universal time, which is handed to local() like every row
    // with a zone.
    QTest::newRow("zone EST") << "20201225120000.500[-5:EST]"
                              << local(QDateTime(QDate(2020, 12, 25), QTime(17, 0, 0, 500),
                                                 QTimeZone::utc()));
    QTest::newRow("zone GMT") << "20201225120000[0:GMT]"
                              << local(QDateTime(QDate(2020, 12, 25), QTime(12, 0),
                                                 QTimeZone::utc()));
    QTest::newRow("zone without name")
        << "20201225120000[+2]"
        << local(QDateTime(QDate(2020, 12, 25), QTime(10, 0), QTimeZone::utc()));
    // An offset written with two digits reads like one: 10:00 at -03 is 13:00 universal time.
    QTest::newRow("two-digit negative offset")
        << "20190918100000[-03:EST]"
        << local(QDateTime(QDate(2019, 9, 18), QTime(13, 0), QTimeZone::utc()));
    // Four digits of fraction are cut, not rounded: .1239 gives 123 ms.
    QTest::newRow("fraction cut to ms")
        << "20201225000000.1239"
        << DateTimeToDouble(QDateTime(QDate(2020, 12, 25), QTime(0, 0, 0, 123)));
    QTest::newRow("before the day-number epoch, with time")
        << "18500615180000" << DateTimeToDouble(QDateTime(QDate(1850, 6, 15), QTime(18, 0)));
    // 23:30 on 1 March at -8 is 07:30 on 2 March in universal time, across the day boundary.
    QTest::newRow("before 1970, with zone")
        << "19650301233000[-8:PST]"
        << local(QDateTime(QDate(1965, 3, 2), QTime(7, 30), QTimeZone::utc()));
    QTest::newRow("one digit of fraction")
        << "20201225000000.5"
        << DateTimeToDouble(QDateTime(QDate(2020, 12, 25), QTime(0, 0, 0, 500)));
    // A fraction that is no number is dropped, and the rest of the time still holds.
    QTest::newRow("fraction that is no number")
        << "20201225000000.x5" << DateTimeToDouble(QDateTime(QDate(2020, 12, 25), QTime(0, 0)));
    // Zones east of +12 exist (New Zealand in summer, Kiribati), and so do daylight-saving ones.
    QTest::newRow("zone +13, NZDT")
        << "20201225120000[+13:NZDT]"
        << local(QDateTime(QDate(2020, 12, 24), QTime(23, 0), QTimeZone::utc()));
    // Offsets beyond +12 are accepted: noon at +14 is 22:00 on 24 December in universal time, and
    // noon at +13 is 23:00.
    QTest::newRow("zone +14 without name")
        << "20201225120000[+14]"
        << local(QDateTime(QDate(2020, 12, 24), QTime(22, 0), QTimeZone::utc()));
    // At -12 noon becomes midnight of the next day.
    QTest::newRow("zone -12") << "20201225120000[-12:BIT]"
                              << local(
                                     QDateTime(QDate(2020, 12, 26), QTime(0, 0), QTimeZone::utc()));
    QTest::newRow("zone -4, EDT") << "20200701120000[-4:EDT]"
                                  << local(QDateTime(QDate(2020, 7, 1), QTime(16, 0),
                                                     QTimeZone::utc()));
    QTest::newRow("zone +1, CET across the year end")
        << "20210101003000[+1:CET]"
        << local(QDateTime(QDate(2020, 12, 31), QTime(23, 30), QTimeZone::utc()));
    // Dates and times that cannot exist, empty text, words and year zero all give 0.0, the value a
    // transaction gets when its date cannot be read.
    QTest::newRow("31 February") << "20120231" << 0.0;
    QTest::newRow("month 20") << "201120000000" << 0.0;
    QTest::newRow("minute 82") << "20230101108200" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("garbage") << "yesterday" << 0.0;
    QTest::newRow("year zero") << "00000000" << 0.0;
    // An unreadable offset counts as universal time. Late on 1 January of year 1 has no day
    // number; where the local clock is far enough ahead it is 2 January already, which has one.
    const double late = local(QDateTime(QDate(1, 1, 1), QTime(22, 12), QTimeZone::utc()));
    // The expectation is 0.0 wherever that local time has no valid date, so the row holds in every
    // zone.
    QTest::newRow("late on the first day of year 1")
        << "0001010122122[]221220[]5:2" << (DateFromDouble(late).isValid() ? late : 0.0);
    // Midnight of 1 January in year 1 at +5 is five hours earlier in universal time, before year
    // 1, so the result is 0.0.
    QTest::newRow("zone moves before year 1") << "00010101000000[+5:X]" << 0.0;
}

void TestOfxParser::strToDate()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double result = TOFXParser::OFXStrToDate(text);
    // Day numbers are doubles, so the check allows a tiny tolerance for rounding; a failure prints
    // the result as ISO text.
    QVERIFY2(qAbs(result - expected) < 1e-9, qPrintable(DateTimeToIso(result)));
}

void TestOfxParser::wallTimeInAuckland_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("wall");
    // 17:00:00.500 universal time, shown in New Zealand daylight time (+13), is 06:00:00.500 on
    // the next day.
    QTest::newRow("EST in the southern summer")
        << "20201225120000.500[-5:EST]" << QDateTime(QDate(2020, 12, 26), QTime(6, 0, 0, 500));
    QTest::newRow("NZDT as written")
        << "20201225120000[+13:NZDT]" << QDateTime(QDate(2020, 12, 25), QTime(12, 0));
    QTest::newRow("+14") << "20201225120000[+14]" << QDateTime(QDate(2020, 12, 25), QTime(11, 0));
    // In June New Zealand keeps +12, so noon universal time is midnight of the 16th.
    QTest::newRow("GMT in the southern winter")
        << "20200615120000[0:GMT]" << QDateTime(QDate(2020, 6, 16), QTime(0, 0));
    // At 14:00 universal time on 26 September 2020 the offset moves from +12 to +13, so the wall
    // clock goes from 01:59:59 straight to 03:00.
    QTest::newRow("last second of standard time")
        << "20200926135959[0:GMT]" << QDateTime(QDate(2020, 9, 27), QTime(1, 59, 59));
    QTest::newRow("first second of daylight-saving time")
        << "20200926140000[0:GMT]" << QDateTime(QDate(2020, 9, 27), QTime(3, 0));
    // At 14:00 universal time on 3 April 2021 the offset goes back from +13 to +12, so the wall
    // clock shows 02:59:59 and then 02:00 again; "[0]" with no name reads as +0.
    QTest::newRow("last second of daylight-saving time")
        << "20210403135959[0]" << QDateTime(QDate(2021, 4, 4), QTime(2, 59, 59));
    QTest::newRow("first second of standard time again")
        << "20210403140000[0]" << QDateTime(QDate(2021, 4, 4), QTime(2, 0));
    // 07:30 universal time plus twelve hours, with no daylight saving in force that year.
    QTest::newRow("before daylight saving was kept")
        << "19650301233000[-8:PST]" << QDateTime(QDate(1965, 3, 2), QTime(19, 30));
    // Without a zone, the text is the wall time itself.
    QTest::newRow("without a zone, as written")
        << "20201225083015" << QDateTime(QDate(2020, 12, 25), QTime(8, 30, 15));
}

// The same texts as wall-clock times of New Zealand, where daylight saving runs from September
// to April; only the run of this test under TZ=Pacific/Auckland can check them.
void TestOfxParser::wallTimeInAuckland()
{
    // The expected wall times are fixed, so the rows stay unchecked in any other zone.
    if (QTimeZone::systemTimeZoneId() != "Pacific/Auckland")
        QSKIP("checked by the run under TZ=Pacific/Auckland");
    QFETCH(QString, text);
    QFETCH(QDateTime, wall);
    const double result = TOFXParser::OFXStrToDate(text);
    QVERIFY2(qAbs(result - DateTimeToDouble(wall)) < 1e-9, qPrintable(DateTimeToIso(result)));
}

void TestOfxParser::sgmlAndXmlAgree()
{
    ReaderHarness sgml, xml;
    QCOMPARE(read(sgml, lines(sgmlBank)), 1);
    QCOMPARE(read(xml, lines(xmlBank)), 1);
    // Both forms must give the same values, field by field.
    for (ReaderHarness *h : {&sgml, &xml}) {
        const TParsedTransaction &t = h->at(0);
        QCOMPARE(t.FAmountOut, 12.5);
        QCOMPARE(t.FAmountIn, 0.0);
        QCOMPARE(t.FReference, QStringLiteral("REF1"));
        QCOMPARE(t.FPayee, QStringLiteral("ACME"));
        QCOMPARE(t.FMemo, QStringLiteral("lunch"));
        QCOMPARE(t.FTransType, QStringLiteral("DEBIT"));
        QCOMPARE(DateFromDouble(t.FDate), QDate(2020, 12, 25));
        // Rows count transactions from 1, and a lone transaction takes the ledger balance itself.
        QCOMPARE(t.FRow, 1);
        QCOMPARE(t.FBalance, 100.25);
        QCOMPARE(t.GetAccountID(), QStringLiteral("555"));
        QCOMPARE(t.GetBankID(), QStringLiteral("121000248"));
        QCOMPARE(t.GetCurrency(), QStringLiteral("USD"));
        QCOMPARE(t.GetFileName(), QStringLiteral("stmt.ofx"));
        QCOMPARE(t.FParseIssues, 0);
        // The load callback is called with Start first and End last.
        QCOMPARE(h->loadModes.first(), int(LoadMode::Start));
        QCOMPARE(h->loadModes.last(), int(LoadMode::End));
    }
}

void TestOfxParser::tagsIgnoreLetterCase()
{
    // Every tag is lowercased in place. The matches come from an unchanged copy, and ASCII
    // lowercasing keeps each length, so the offsets stay right while the text changes.
    QString text = QString::fromUtf8(sgmlBank);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (auto it = tag.globalMatch(QString::fromUtf8(sgmlBank)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        text.replace(m.capturedStart(), m.capturedLength(), m.captured().toLower());
    }
    // Tags longer than any known one, or with letters beyond ASCII, are unknown and skipped.
    text.replace(QStringLiteral("<memo>lunch"),
                 QStringLiteral("<Memo>lunch\n<stmttrnandmuchmoretext>x\n<n\u00e4me>y"));
    ReaderHarness upper, lower;
    QCOMPARE(read(upper, lines(sgmlBank)), 1);
    QCOMPARE(read(lower, text.split(QLatin1Char('\n'))), 1);
    const TParsedTransaction &u = upper.at(0);
    const TParsedTransaction &l = lower.at(0);
    QCOMPARE(l.FAmountOut, u.FAmountOut);
    QCOMPARE(l.FDate, u.FDate);
    QCOMPARE(l.FReference, u.FReference);
    QCOMPARE(l.FPayee, u.FPayee);
    // The memo stays "lunch": the unknown tags and their text after it add nothing.
    QCOMPARE(l.FMemo, QStringLiteral("lunch"));
    QCOMPARE(l.FTransType, u.FTransType);
    QCOMPARE(l.GetAccountID(), u.GetAccountID());
    QCOMPARE(l.GetCurrency(), QStringLiteral("USD"));
    QCOMPARE(l.FBalance, u.FBalance);
}

void TestOfxParser::accountFromStatement()
{
    ReaderHarness h;
    read(h, lines(sgmlBank));
    // The account is named after ACCTTYPE; a bank statement gives type 1 and raw type "Bank", and
    // the balance text is kept exactly as written.
    QCOMPARE(h.at(0).GetAccountName(), QStringLiteral("CHECKING"));
    QCOMPARE(h.at(0).GetAccountType(), 1);
    QCOMPARE(h.at(0).GetAccountRawType(), QStringLiteral("Bank"));
    QCOMPARE(h.at(0).GetAccount()->FRawBalance, QStringLiteral("100.25"));
}

void TestOfxParser::creditCardShowsRawType()
{
    ReaderHarness h;
    // A credit-card statement with unclosed leaf values and most tags on one line; the amount 20
    // is positive, so it lands in FAmountIn.
    read(h, lines("<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>EUR<CCACCTFROM><ACCTID>"
                  "9</CCACCTFROM>\n"
                  "<BANKTRANLIST><STMTTRN><TRNAMT>20<FITID>a</STMTTRN></BANKTRANLIST></CCSTMTRS>"));
    QCOMPARE(int(h.items.size()), 1);
    QCOMPARE(h.at(0).GetAccountName(), QStringLiteral("Credit Card"));
    QCOMPARE(h.at(0).GetAccountType(), 2);
    QCOMPARE(h.at(0).FAmountIn, 20.0);
}

void TestOfxParser::ampersand()
{
    ReaderHarness h;
    // &amp; is decoded in either letter case, but only that entity and only once: &lt; stays as it
    // is, and &amp;amp; becomes &amp;.
    read(h, lines("<OFX><STMTRS><STMTTRN><TRNAMT>-1<NAME>A &amp; B &AMP; C<MEMO>x &lt; y "
                  "&amp;amp;</STMTTRN></STMTRS>"));
    QCOMPARE(h.at(0).FPayee, QStringLiteral("A & B & C"));
    QCOMPARE(h.at(0).FMemo, QStringLiteral("x &lt; y &amp;"));
}

void TestOfxParser::investmentBuyTakesSettleDate()
{
    ReaderHarness h;
    // The buy has a trade date and a later settle date; the security list after the statement
    // carries the name and ticker for the same UNIQUEID.
    read(h, lines("<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><CURDEF>USD<INVACCTFROM><ACCTID>"
                  "77</INVACCTFROM>\n"
                  "<INVTRANLIST><BUYSTOCK><INVBUY><INVTRAN><FITID>B1<DTTRADE>20200102<DTSETTLE>"
                  "20200105</INVTRAN>\n"
                  "<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</"
                  "SECID><UNITS>100<UNITPRICE>50.00<COMMISSION>9.95\n"
                  "<FEES>0.05<MARKUP>0.01<TOTAL>-5010.00</INVBUY><BUYTYPE>BUY</BUYSTOCK></"
                  "INVTRANLIST></INVSTMTRS>\n"
                  "</INVSTMTTRNRS></"
                  "INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID>\n"
                  "<UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Acme "
                  "Corp<TICKER>ACME</SECINFO></STOCKINFO>\n"
                  "</SECLIST></SECLISTMSGSRSV1></OFX>"));
    QCOMPARE(int(h.items.size()), 1);
    const TParsedTransaction &t = h.at(0);
    // The settle date, 5 January, is used rather than the trade date of 2 January.
    QCOMPARE(DateFromDouble(t.FDate), QDate(2020, 1, 5));
    // TOTAL -5010.00 counts as money out.
    QCOMPARE(t.FAmountOut, 5010.0);
    QCOMPARE(t.FInvestmentAction, QStringLiteral("BUY"));
    QCOMPARE(t.FQuantity, 100.0);
    QCOMPARE(t.FPrice, 50.0);
    QCOMPARE(t.FCommission, 9.95);
    QCOMPARE(t.FFees, 0.05);
    QCOMPARE(t.FMarkup, 0.01);
    QCOMPARE(t.FSecurityID, QStringLiteral("123456789"));
    QCOMPARE(t.FSecurityType, QStringLiteral("CUSIP"));
    // The security list comes after the statement and still names the security.
    QCOMPARE(t.FSecurityName, QStringLiteral("Acme Corp"));
    QCOMPARE(t.FTicker, QStringLiteral("ACME"));
    QCOMPARE(t.GetAccountType(), 4);
}

void TestOfxParser::twoStatements()
{
    ReaderHarness h;
    // Two statements in one file: a bank one for account 1 with two transactions, and a
    // credit-card one for account 2.
    QCOMPARE(read(h, lines("<OFX><STMTRS><BANKACCTFROM><ACCTID>1</"
                           "BANKACCTFROM><STMTTRN><TRNAMT>1<FITID>a</STMTTRN>\n"
                           "<STMTTRN><TRNAMT>2<FITID>b</STMTTRN></STMTRS>\n"
                           "<CCSTMTRS><CCACCTFROM><ACCTID>2</"
                           "CCACCTFROM><STMTTRN><TRNAMT>-3<FITID>c</STMTTRN></CCSTMTRS>")),
             3);
    QCOMPARE(int(h.items.size()), 3);
    QCOMPARE(h.at(0).GetAccountID(), QStringLiteral("1"));
    QCOMPARE(h.at(1).GetAccountID(), QStringLiteral("1"));
    QCOMPARE(h.at(2).GetAccountID(), QStringLiteral("2"));
    QCOMPARE(h.at(2).GetAccountType(), 2);
    // There is one account per statement, shared by all of that statement's transactions.
    QCOMPARE(ParsedAccounts().size(), 2);
}

void TestOfxParser::emptyStatementLeavesNoAccount()
{
    ReaderHarness h;
    // Neither statement holds a transaction; even the one with a ledger balance creates no
    // account, and nothing is delivered.
    QCOMPARE(
        read(h, lines("<OFX><STMTRS><ACCTID>1<BANKTRANLIST></BANKTRANLIST><LEDGERBAL><BALAMT>5</"
                      "LEDGERBAL>"
                      "</STMTRS><STMTRS><ACCTID>2<BANKTRANLIST></BANKTRANLIST></STMTRS></OFX>")),
        0);
    QVERIFY(h.items.empty());
    QVERIFY(ParsedAccounts().isEmpty());
}

void TestOfxParser::unknownTagsOnlyIsDropped()
{
    ReaderHarness h;
    // The first STMTTRN holds no known tag and is dropped, so the second gets row 1.
    QCOMPARE(read(h, lines("<OFX><STMTRS><STMTTRN>*snipped*<FOO>bar</STMTTRN><STMTTRN><TRNAMT>4</"
                           "STMTTRN></STMTRS>")),
             1);
    QCOMPARE(h.at(0).FRow, 1);
    QCOMPARE(h.at(0).FAmountIn, 4.0);
}

void TestOfxParser::bodyOnTheDeclarationLine_data()
{
    QTest::addColumn<QString>("text");
    // Declaration, processing instruction and body all sit on one line, and the body must still be
    // found after them.
    QTest::newRow("xml declaration")
        << "<?xml version=\"1.0\"?><?OFX OFXHEADER=\"200\"?><OFX><STMTRS><STMTTRN>"
           "<TRNAMT>-7.25</TRNAMT><FITID>z</FITID></STMTTRN></STMTRS></OFX>";
    // Header fields and a lowercase root on one line, with spaces between them.
    QTest::newRow("header without line breaks")
        << "OFXHEADER:100 DATA:OFXSGML VERSION:102 <ofx><STMTRS><STMTTRN>"
           "<TRNAMT>-7.25<FITID>z</STMTTRN></STMTRS></ofx>";
}

void TestOfxParser::bodyOnTheDeclarationLine()
{
    QFETCH(QString, text);
    ReaderHarness h;
    QCOMPARE(read(h, QStringList{text}), 1);
    QCOMPARE(h.at(0).FAmountOut, 7.25);
    QCOMPARE(h.at(0).FReference, QStringLiteral("z"));
}

void TestOfxParser::noBodyNoAccount()
{
    ReaderHarness h;
    // The root is OFC, not OFX, so no statement is read: the count is 0, there is no account, and
    // the load callback sees only Start and End.
    QCOMPARE(
        read(h, lines("OFXHEADER:100\n<OFC><STMTRS><STMTTRN><TRNAMT>1</STMTTRN></STMTRS></OFC>")),
        0);
    QVERIFY(ParsedAccounts().isEmpty());
    QCOMPARE(h.loadModes, (QList<int>{LoadMode::Start, LoadMode::End}));
}

void TestOfxParser::readingAlwaysEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Each row is a damaged or cut-off file; the read must still end with End and deliver every
    // transaction it could finish.
    QTest::newRow("tag closed on a later line")
        << "<OFX><STMTRS><STMTTRN><TRNAMT\n>5<FITID>q</STMTTRN></STMTRS>" << 1;
    QTest::newRow("tag never closed")
        << "<OFX><STMTRS><STMTTRN><TRNAMT>5</STMTTRN><STMTTRN><NAME\nrest\nmore" << 1;
    QTest::newRow("trailing text without tags")
        << "<OFX><STMTRS><STMTTRN><TRNAMT>5</STMTTRN></STMTRS>\nfoo\nbar" << 1;
    QTest::newRow("stray closing brackets")
        << "<OFX>>>><STMTRS>>><STMTTRN><TRNAMT>5>></STMTTRN>" << 1;
    // An open bracket with nothing after it gives no transaction.
    QTest::newRow("only an open bracket") << "<OFX><" << 0;
    // A file that ends inside a transaction still gives it (flagged where a part is missing).
    QTest::newRow("value at the very end") << "<OFX><STMTRS><STMTTRN><TRNAMT>5<FITID>end" << 1;
    // A new STMTTRN ends the one before it, so both transactions come through without any closing
    // tags.
    QTest::newRow("file ending without closing tags")
        << "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n"
           "<STMTTRN><DTPOSTED>20240101<TRNAMT>-1<FITID>a\n"
           "<STMTTRN><DTPOSTED>20240102<TRNAMT>-2<FITID>b\n"
        << 2;
    QTest::newRow("closing tag ends the file")
        << "<OFX><STMTRS><STMTTRN><TRNAMT>5\n</STMTTRN>" << 1;
    // Character data that never closes still leaves the transaction with its amount.
    QTest::newRow("unclosed character data")
        << "<OFX><STMTRS><STMTTRN><TRNAMT>5<NAME><![CDATA[abc\ndef" << 1;
}

void TestOfxParser::readingAlwaysEnds()
{
    QFETCH(QString, text);
    ReaderHarness h;
    QTEST(read(h, text.split(QLatin1Char('\n'))), "count");
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestOfxParser::closingTagWithoutStatement()
{
    ReaderHarness h;
    // Closing tags with no open statement are ignored, and so are ACCTID and CURDEF outside a
    // statement. The one transaction belongs to account 1 with no currency, and the ACCTID after
    // </STMTRS> makes no account.
    QCOMPARE(read(h, lines("<OFX></STMTRS><ACCTID>9<CURDEF>EUR</"
                           "CCSTMTRS><STMTRS><ACCTID>1<STMTTRN><TRNAMT>2</STMTTRN>"
                           "</STMTRS></INVSTMTRS><ACCTID>3</OFX>")),
             1);
    QCOMPARE(h.at(0).GetAccountID(), QStringLiteral("1"));
    QVERIFY(h.at(0).GetCurrency().isEmpty());
    QCOMPARE(ParsedAccounts().size(), 1);
}

void TestOfxParser::balanceLandsOnNewest_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<double>("firstBalance");
    QTest::addColumn<double>("secondBalance");
    // Amounts +10 then -4, closing balance 100.
    QTest::newRow("oldest first") << "20200101"
                                  << "20200102" << 104.0 << 100.0;
    // The closing balance goes to the transaction with the latest date, and the others are worked
    // back from it. Here the first (2 January, +10) gets 100 and the second gets 100 - 10 = 90; in
    // the row above, the second (-4) gets 100 and the first 100 + 4 = 104.
    QTest::newRow("newest first") << "20200102"
                                  << "20200101" << 100.0 << 90.0;
}

void TestOfxParser::balanceLandsOnNewest()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    ReaderHarness h;
    read(h, QStringList{
                QStringLiteral(
                    "<OFX><STMTRS><STMTTRN><DTPOSTED>%1<TRNAMT>10</STMTTRN><STMTTRN><DTPOSTED>%2"
                    "<TRNAMT>-4</STMTTRN><LEDGERBAL><BALAMT>100</LEDGERBAL></STMTRS>")
                    .arg(first, second)});
    QCOMPARE(int(h.items.size()), 2);
    QTEST(h.at(0).FBalance, "firstBalance");
    QTEST(h.at(1).FBalance, "secondBalance");
}

void TestOfxParser::ledgerBalanceNotAvailable_data()
{
    QTest::addColumn<QString>("balances");
    // The ledger balance is 100, the available one 75.
    QTest::newRow("ledger, then available") << "<LEDGERBAL><BALAMT>100<DTASOF>20200102</LEDGERBAL>"
                                               "<AVAILBAL><BALAMT>75<DTASOF>20200102</AVAILBAL>";
    QTest::newRow("available, then ledger") << "<AVAILBAL><BALAMT>75<DTASOF>20200102</AVAILBAL>"
                                               "<LEDGERBAL><BALAMT>100<DTASOF>20200102</LEDGERBAL>";
    // LEDGERBAL is left open here, and the 75 in the AVAILBAL that follows must still not be taken
    // as the ledger balance.
    QTest::newRow("ledger left open, then available")
        << "<LEDGERBAL><BALAMT>100<DTASOF>20200102<AVAILBAL><BALAMT>75<DTASOF>20200102";
    QTest::newRow("xml") << "<LEDGERBAL><BALAMT>100</BALAMT><DTASOF>20200102</DTASOF></LEDGERBAL>"
                            "<AVAILBAL><BALAMT>75</BALAMT><DTASOF>20200102</DTASOF></AVAILBAL>";
}

void TestOfxParser::ledgerBalanceNotAvailable()
{
    QFETCH(QString, balances);
    ReaderHarness h;
    read(h, QStringList{QStringLiteral("<OFX><STMTRS><BANKTRANLIST>"
                                       "<STMTTRN><DTPOSTED>20200101<TRNAMT>10</STMTTRN>"
                                       "<STMTTRN><DTPOSTED>20200102<TRNAMT>-4</STMTTRN>"
                                       "</BANKTRANLIST>") +
                        balances + QStringLiteral("</STMTRS></OFX>")});
    QCOMPARE(int(h.items.size()), 2);
    // In every row the account keeps the ledger 100; the 2 January transaction gets 100 and the 1
    // January one 100 - (-4) = 104.
    QCOMPARE(h.at(0).FAccount->FBalance, 100.0);
    QCOMPARE(h.at(1).FBalance, 100.0);
    QCOMPARE(h.at(0).FBalance, 104.0);
}

void TestOfxParser::unreadableDatesAndAmountsAreFlagged()
{
    ReaderHarness h;
    // Three transactions: one with an impossible date and an amount with two points, one with a
    // dollar-sign amount and no date, and a clean one.
    read(h, lines("<OFX><STMTRS><STMTTRN><DTPOSTED>20120231<TRNAMT>12.5.0<FITID>1</STMTTRN>"
                  "<STMTTRN><TRNAMT>$120<FITID>2</STMTTRN><STMTTRN><DTPOSTED>20200101<TRNAMT>1</"
                  "STMTTRN></STMTRS>"));
    QCOMPARE(int(h.items.size()), 3);
    QCOMPARE(h.at(0).FParseIssues, int(ParseIssue::DateUnreadable | ParseIssue::AmountUnreadable));
    // An unreadable date is stored as 0.0.
    QCOMPARE(h.at(0).FDate, 0.0);
    QCOMPARE(h.at(1).FParseIssues, int(ParseIssue::DateUnreadable)); // no date at all
    // The dollar sign does not stop 120 being read, and no amount flag is set.
    QCOMPARE(h.at(1).FAmountIn, 120.0);
    // A missing FITID sets no flag.
    QCOMPARE(h.at(2).FParseIssues, 0);
}

void TestOfxParser::characterData()
{
    ReaderHarness h;
    // CDATA content is taken as it stands, markup and & included, with the trailing spaces
    // trimmed; a section spread over two lines joins them with no separator.
    read(h, lines("<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME><![CDATA[A <b> & C  ]]></NAME>\n"
                  "<MEMO><![CDATA[first\nsecond]]></MEMO></STMTTRN></STMTRS>"));
    QCOMPARE(int(h.items.size()), 1);
    QCOMPARE(h.at(0).FPayee, QStringLiteral("A <b> & C"));
    QCOMPARE(h.at(0).FMemo, QStringLiteral("firstsecond"));
    // Text before the character data is part of the value.
    ReaderHarness before;
    read(before, lines("<OFX><STMTRS><STMTTRN><TRNAMT>1<NAME>Shop <![CDATA[<&> Co]]></NAME>"
                       "</STMTTRN></STMTRS>"));
    QCOMPARE(int(before.items.size()), 1);
    QCOMPARE(before.at(0).FPayee, QStringLiteral("Shop <&> Co"));
}

void TestOfxParser::balanceInADecimalCommaLanguage_data()
{
    QTest::addColumn<QString>("balamt");
    QTest::addColumn<double>("balance");
    QTest::newRow("point") << "1234.56" << 1234.56;
    QTest::newRow("point, one decimal") << "1234.5" << 1234.5;
    // With a point and three decimals the value is 1.234, not the 1234 that German grouping would
    // give.
    QTest::newRow("point, three decimals") << "1.234" << 1.234;
    // A comma as the decimal mark is read too.
    QTest::newRow("comma") << "1234,56" << 1234.56;
    QTest::newRow("negative") << "-0.75" << -0.75;
}

void TestOfxParser::balanceInADecimalCommaLanguage()
{
    QFETCH(QString, balamt);
    // OFX writes its own decimal mark whatever the language of the program.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ReaderHarness h;
    read(h, QStringList{QStringLiteral("<OFX><STMTRS><STMTTRN><DTPOSTED>20200101<TRNAMT>1.50"
                                       "</STMTTRN><LEDGERBAL><BALAMT>%1</LEDGERBAL></STMTRS>")
                            .arg(balamt)});
    // The locale is set back before any check, because a failing QCOMPARE returns from the
    // function and would leave German in force for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(int(h.items.size()), 1);
    QCOMPARE(h.at(0).FAmountIn, 1.5);
    QTEST(h.at(0).GetAccount()->FBalance, "balance");
}

void TestOfxParser::cancelKeepsCommitted()
{
    // Fifty transactions, one per line, so the stop after 40 progress reports must come before the
    // last of them.
    QByteArray text = "<OFX><STMTRS>\n";
    for (int i = 0; i < 50; ++i)
        text += "<STMTTRN><TRNAMT>1<FITID>" + QByteArray::number(i) + "</STMTTRN>\n";
    ReaderHarness h;
    h.stopAfterProgress = 40;
    const int count = read(h, lines(text.constData()));
    QVERIFY(count > 0 && count < 50);
    // Every transaction counted was also delivered, and the ones cut off are neither.
    QCOMPARE(int(h.items.size()), count);
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestOfxParser::throwingReceiverLeavesNothing()
{
    int ends = 0;
    // Counts the End calls and never asks to stop.
    const TLoadCallback load = [&](int mode, int) {
        ends += mode == LoadMode::End;
        return true;
    };
    // Every delivered transaction makes the receiver throw.
    const TImportItemCallback item = [](std::unique_ptr<TParsedTransaction>) {
        throw std::runtime_error("full");
    };
    // The exception passes out of ParseStrings; the file name is empty here.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             TOFXParser::ParseStrings(lines(sgmlBank), QString(), load, item));
    // Even so, End is reported exactly once, and no accounts built so far are left behind.
    QCOMPARE(ends, 1);
    QVERIFY(ParsedAccounts().isEmpty());
}

QTEST_GUILESS_MAIN(TestOfxParser)
#include "tst_ofx_parser.moc"
