/*
 * Drives TQIFParser::ParseStrings over QIF text given as lines and checks the records it hands to
 * a ReaderHarness, along with the static SplitLine helper. The helper read() passes the harness's
 * load, item and reset callbacks, a fixed file path, a date layout defaulting to m/d/y and USD as
 * currency, and returns the parser's record count. The tests cover fields per account type,
 * account and AutoSwitch blocks, split parts, per-account running balances, a date-layout restart,
 * stopping midway and security registration. English (US) is set once as the default locale so
 * amounts use a decimal point, and cleanup() frees the global account list after each test.
 */
#include "import/qif_parser.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QDate>
#include <QLocale>
#include <QTest>

class TestQifParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void splitLine_data();
    void splitLine();
    void bankRecord();
    void dayFirstDateRestarts();
    void fieldsOfARecord();
    void investmentNIsAction();
    void accountBlockNamesAccount();
    void autoSwitchAccountListIsNoStatement();
    void accountsKeepTheirOwnBalances_data();
    void accountsKeepTheirOwnBalances();
    void splitsFollowTheirParent();
    void lastRecordWithoutCaret();
    void skippedSectionsAndLooseLines();
    void unreadableAmountAndDateAreFlagged();
    void cancelFinishesOpenRecord();
    void securitiesGetIds();
    void recordWithoutFieldsIsDropped();

private:
    // Splitting on the newline alone leaves a trailing empty string when the text ends with one,
    // so the parser also sees a final blank line.
    static QStringList lines(const char *text)
    {
        return QString::fromUtf8(text).split(QLatin1Char('\n'));
    }
    // Only the base name of this path is kept as the file name, bank.qif.
    static int read(ReaderHarness &h, const QStringList &list,
                    const QString &layout = QStringLiteral("m/d/y"))
    {
        return TQIFParser::ParseStrings(list, QStringLiteral("/tmp/x/bank.qif"), h.load(), h.item(),
                                        h.reset(), layout, QStringLiteral("USD"));
    }
};

void TestQifParser::initTestCase()
{
    // Amount text such as 1,234.56 is read under the default locale, so it must be en_US for the
    // expected values.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestQifParser::cleanup()
{
    FreeParsedAccounts();
}

void TestQifParser::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("subTag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fullValue");
    // SplitLine takes the first character as Tag and the rest as FullValue; for headers and M
    // lines a colon splits FullValue into SubTag and a trimmed Value, while a P line keeps its
    // colon.
    QTest::newRow("header") << "!Type:Bank"
                            << "!"
                            << "Type"
                            << "Bank"
                            << "Type:Bank";
    QTest::newRow("account header") << "!Account"
                                    << "!"
                                    << ""
                                    << "Account"
                                    << "Account";
    QTest::newRow("memo keeps full text") << "MRef: 123"
                                          << "M"
                                          << "Ref"
                                          << "123"
                                          << "Ref: 123";
    // Surrounding blanks and a pair of double quotes are stripped before the tag is taken.
    QTest::newRow("quoted line") << "  \"PACME Corp\"  "
                                 << "P"
                                 << ""
                                 << "ACME Corp"
                                 << "ACME Corp";
    QTest::newRow("payee colon is no subtag") << "PA:B"
                                              << "P"
                                              << ""
                                              << "A:B"
                                              << "A:B";
    // A blank line or a lone quote yields all four parts empty.
    QTest::newRow("empty") << "   "
                           << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("lone quote") << "\""
                                << ""
                                << ""
                                << ""
                                << "";
}

void TestQifParser::splitLine()
{
    QFETCH(QString, line);
    const TQIFParser::TagValue tv = TQIFParser::SplitLine(line);
    QTEST(tv.Tag, "tag");
    QTEST(tv.SubTag, "subTag");
    QTEST(tv.Value, "value");
    QTEST(tv.FullValue, "fullValue");
}

void TestQifParser::bankRecord()
{
    ReaderHarness h;
    // The running balance starts at 0, so the single debit leaves -12.50; Bank reports as account
    // type 1.
    QCOMPARE(read(h, lines("!Type:Bank\nD12/25/2020\nT-12.50\nPACME\nLFood\n^\n")), 1);
    QCOMPARE(h.resets, 0);
    const TParsedTransaction &t = h.at(0);
    QCOMPARE(DateFromDouble(t.FDate), QDate(2020, 12, 25));
    QCOMPARE(t.FAmountOut, 12.5);
    QCOMPARE(t.FAmountIn, 0.0);
    QCOMPARE(t.FPayee, QStringLiteral("ACME"));
    QCOMPARE(t.FRawCategory, QStringLiteral("Food"));
    QCOMPARE(t.FRow, 1);
    QCOMPARE(t.FBalance, -12.5);
    QCOMPARE(t.GetAccountType(), 1);
    QCOMPARE(t.GetAccountRawType(), QStringLiteral("Bank"));
    QCOMPARE(t.GetCurrency(), QStringLiteral("USD"));
    QCOMPARE(t.GetFileName(), QStringLiteral("bank.qif"));
    // The harness records each load call; a reading opens with Start and closes with End.
    QCOMPARE(h.loadModes.first(), int(LoadMode::Start));
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestQifParser::dayFirstDateRestarts()
{
    ReaderHarness h;
    // 25/12 cannot be month/day, so the parser switches to day-first and reads again from the
    // start, calling the reset callback once; 01/02/2021 then means 1 February.
    QCOMPARE(read(h, lines("!Type:Bank\nD25/12/2020\nT-12.50\n^\nD01/02/2021\nT3\n^\n")), 2);
    QCOMPARE(h.resets, 1);
    QCOMPARE(int(h.items.size()), 2);
    QCOMPARE(DateFromDouble(h.at(0).FDate), QDate(2020, 12, 25));
    QCOMPARE(DateFromDouble(h.at(1).FDate), QDate(2021, 2, 1));
    QCOMPARE(h.at(0).FRow, 1); // the count started again
    h.items.clear();
    QVERIFY(ParsedAccounts().isEmpty()); // the first reading's account went with its records
}

void TestQifParser::fieldsOfARecord()
{
    ReaderHarness h;
    // A positive T with a group separator is money in, the two A lines are joined with nothing
    // between, $ is stored as FAmountTransferred, and CCard reports as type 2.
    read(h, lines("!Type:CCard\nD1/2/2020\nT1,234.56\nMRef: 123\nN101\nA1 Main "
                  "St\nASpringfield\nCX\nFyes\n"
                  "$-20\n^\n"));
    QCOMPARE(int(h.items.size()), 1);
    const TParsedTransaction &t = h.at(0);
    QCOMPARE(t.FAmountIn, 1234.56);
    QCOMPARE(t.FMemo, QStringLiteral("Ref: 123"));
    QCOMPARE(t.FCheckNum, QStringLiteral("101"));
    QCOMPARE(t.FAddress, QStringLiteral("1 Main StSpringfield"));
    QCOMPARE(t.FCleared, QStringLiteral("X"));
    QCOMPARE(t.FReimbursed, QStringLiteral("yes"));
    QCOMPARE(t.FAmountTransferred, -20.0);
    QCOMPARE(t.GetAccountType(), 2);
}

void TestQifParser::investmentNIsAction()
{
    ReaderHarness h;
    // In an Invst section N carries the action, not a check number; Y names the security, I, Q and
    // O give price, quantity and commission, and the two-digit year 93 becomes 1993. A security
    // given only by name is registered with the INTERNAL type and an id.
    read(h, lines("!Type:Invst\nD8/25/93\nNBuyX\nYAcme Fund\nI10.5\nQ100\nO9.95\nT1,059.95\n^\n"));
    QCOMPARE(int(h.items.size()), 1);
    const TParsedTransaction &t = h.at(0);
    QCOMPARE(t.FInvestmentAction, QStringLiteral("BuyX"));
    QCOMPARE(t.FRawInvestmentAction, QStringLiteral("BuyX"));
    QVERIFY(t.FCheckNum.isEmpty());
    QCOMPARE(t.FPrice, 10.5);
    QCOMPARE(t.FQuantity, 100.0);
    QCOMPARE(t.FCommission, 9.95);
    QCOMPARE(t.FSecurityName, QStringLiteral("Acme Fund"));
    QCOMPARE(t.FSecurityType, QStringLiteral("INTERNAL"));
    QVERIFY(!t.FSecurityID.isEmpty());
    QCOMPARE(DateFromDouble(t.FDate), QDate(1993, 8, 25));
    QCOMPARE(t.GetAccountType(), 4);
}

void TestQifParser::accountBlockNamesAccount()
{
    ReaderHarness h;
    // An !Account block with an N line names the account that the following !Type records go into;
    // a second block starts a second account.
    read(h,
         lines("!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/2/2020\nT-1\n^\nD1/3/2020\nT-2\n^\n"
               "!Account\nNSavings\n^\n!Type:Bank\nD1/4/2020\nT5\n^\n"));
    QCOMPARE(int(h.items.size()), 3);
    QCOMPARE(h.at(0).GetAccountName(), QStringLiteral("Checking"));
    QCOMPARE(h.at(1).GetAccount(), h.at(0).GetAccount());
    QCOMPARE(h.at(2).GetAccountName(), QStringLiteral("Savings"));
    QCOMPARE(ParsedAccounts().size(), 2);
}

void TestQifParser::autoSwitchAccountListIsNoStatement()
{
    // Between !Option:AutoSwitch and !Clear:AutoSwitch stands the list of all accounts; the
    // transactions follow under an account block of their own.
    ReaderHarness h;
    read(h, lines("!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\nNSavings\nTBank\n^\n"
                  "!Clear:AutoSwitch\n!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/2/2020\n"
                  "T-1\nPSHOP\n^\n"));
    QCOMPARE(int(h.items.size()), 1);
    QCOMPARE(h.at(0).FPayee, QStringLiteral("SHOP"));
    QCOMPARE(h.at(0).GetAccountName(), QStringLiteral("Checking"));
    // The listed accounts leave no entries of their own in the global list.
    QCOMPARE(ParsedAccounts().size(), 1);
}

void TestQifParser::accountsKeepTheirOwnBalances_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("accounts");   // per record, in reading order
    QTest::addColumn<QList<double>>("balances"); // per record: the balance after it
    QTest::addColumn<QList<double>>("closing");  // per account, in file order

    // Each account keeps its own running balance; rows differ only in whether each account's
    // records run oldest or newest first.
    const QString checking = QStringLiteral("!Account\nNChecking\n^\n!Type:Bank\n");
    const QString savings = QStringLiteral("!Account\nNSavings\n^\n!Type:Bank\n");
    const QString checkingOldestFirst =
        QStringLiteral("D1/1/2024\nT100.00\nPOpening Balance\nL[Checking]\n^\n"
                       "D1/5/2024\nT-30.00\n^\nD1/9/2024\nT-20.00\n^\n");
    const QString checkingNewestFirst =
        QStringLiteral("D1/9/2024\nT-20.00\n^\nD1/5/2024\nT-30.00\n^\n"
                       "D1/1/2024\nT100.00\nPOpening Balance\nL[Checking]\n^\n");
    const QString savingsOldestFirst =
        QStringLiteral("D1/1/2024\nT1000.00\nPOpening Balance\n^\nD1/15/2024\nT200.00\n^\n");
    const QString savingsNewestFirst =
        QStringLiteral("D1/15/2024\nT200.00\n^\nD1/1/2024\nT1000.00\nPOpening Balance\n^\n");
    const QStringList names{"Checking", "Checking", "Checking", "Savings", "Savings"};

    // Oldest first, Checking runs 100, 100-30=70, 70-20=50; newest first the same balances come
    // out reversed, 50, 70, 100, since they are traced from the opening record at the other end.
    // Closing is 50 either way.
    QTest::newRow("oldest first") << checking + checkingOldestFirst + savings + savingsOldestFirst
                                  << names << QList<double>{100, 70, 50, 1000, 1200}
                                  << QList<double>{50, 1200};
    QTest::newRow("newest first") << checking + checkingNewestFirst + savings + savingsNewestFirst
                                  << names << QList<double>{50, 70, 100, 1200, 1000}
                                  << QList<double>{50, 1200};
    // Mixed orders in one file show each account's direction is worked out on its own.
    QTest::newRow("newest first, then oldest first")
        << checking + checkingNewestFirst + savings + savingsOldestFirst << names
        << QList<double>{50, 70, 100, 1000, 1200} << QList<double>{50, 1200};
    QTest::newRow("oldest first, then newest first")
        << checking + checkingOldestFirst + savings + savingsNewestFirst << names
        << QList<double>{100, 70, 50, 1200, 1000} << QList<double>{50, 1200};
}

// Each account's opening balance (its oldest record) starts its own running balance, whichever
// end of the file's list the oldest record stands at.
void TestQifParser::accountsKeepTheirOwnBalances()
{
    QFETCH(QString, text);
    QFETCH(QStringList, accounts);
    QFETCH(QList<double>, balances);
    QFETCH(QList<double>, closing);
    ReaderHarness h;
    QCOMPARE(read(h, text.split(QLatin1Char('\n'))), int(balances.size()));
    QStringList gotAccounts;
    QList<double> gotBalances;
    for (const auto &t : h.items) {
        gotAccounts << t->GetAccountName();
        gotBalances << t->FBalance;
    }
    QCOMPARE(gotAccounts, accounts);
    QCOMPARE(gotBalances, balances);
    // The account's FBalance holds the closing balance, the one after the newest record.
    QCOMPARE(h.items.front()->FAccount->FBalance, closing.at(0));
    QCOMPARE(h.items.back()->FAccount->FBalance, closing.at(1));
}

void TestQifParser::splitsFollowTheirParent()
{
    ReaderHarness h;
    // Lines after the main fields form split parts: each S opens a part with its category, E sets
    // its memo and $ its amount.
    QCOMPARE(read(h, lines("!Type:Cash\nD10/11/2013\nT-48\nPShop\nSfood:lunch\nElunch\n$-17\nS[My "
                           "Cc]\n$-31\n^\n"
                           "D10/12/2013\nT-1\n^\n")),
             4);
    QCOMPARE(int(h.items.size()), 4);
    const TParsedTransaction &parent = h.at(0);
    // The parent keeps the full -48 as money out, while parts carry their share only in
    // FSplitAmount, copy payee, date and account from the parent, and take the next row numbers 2
    // and 3.
    QVERIFY(parent.FSplitParent);
    QCOMPARE(parent.FAmountOut, 48.0);
    for (size_t i : {size_t(1), size_t(2)}) {
        const TParsedTransaction &part = h.at(i);
        QVERIFY(part.FSplitPart);
        QCOMPARE(part.FAmountIn, 0.0);
        QCOMPARE(part.FAmountOut, 0.0);
        QCOMPARE(part.FPayee, QStringLiteral("Shop"));
        QCOMPARE(part.FDate, parent.FDate);
        QCOMPARE(part.FRow, int(i) + 1);
        QCOMPARE(part.GetAccount(), parent.GetAccount());
    }
    QCOMPARE(h.at(1).FRawCategory, QStringLiteral("food:lunch"));
    QCOMPARE(h.at(1).FMemo, QStringLiteral("lunch"));
    QCOMPARE(h.at(1).FSplitAmount, -17.0);
    QCOMPARE(h.at(2).FRawCategory, QStringLiteral("[My Cc]"));
    QCOMPARE(h.at(2).FSplitAmount, -31.0);
    QCOMPARE(parent.GetSplit().size(), 2);
    // Splits do not carry past the ^ into the following record.
    QVERIFY(!h.at(3).FSplitParent);
}

void TestQifParser::lastRecordWithoutCaret()
{
    ReaderHarness h;
    // Input that ends inside a record still delivers that record.
    QCOMPARE(read(h, lines("!Type:Bank\nD1/2/2020\nT-1\n^\nD1/3/2020\nPLast\nT-2")), 2);
    QCOMPARE(h.at(1).FPayee, QStringLiteral("Last"));
}

void TestQifParser::skippedSectionsAndLooseLines()
{
    ReaderHarness h;
    // Only the Bank record before !Option:AutoSwitch counts: lines before any header, the Cat and
    // Memorized sections and the record after the option are all skipped.
    QCOMPARE(
        read(h, lines("D1/1/2020\nT99\n^\n!Type:Cat\nNFood\nE\n^\n!Type:Memorized\nPACME\nT-5\n^\n"
                      "!Type:Bank\nd1/2/2020\nt-3\nD1/2/2020\nT-1\n^\n!Option:AutoSwitch\nD1/3/"
                      "2020\nT-7\n^\n")),
        1);
    const TParsedTransaction &t = h.at(0);
    QCOMPARE(t.FAmountOut, 1.0); // lower-case letters are no fields
    QCOMPARE(DateFromDouble(t.FDate), QDate(2020, 1, 2));

    ReaderHarness none;
    // A file with only skipped sections delivers nothing and creates no account.
    QCOMPARE(read(none, lines("!Type:Cat\nNFood\n^\n")), 0);
    QVERIFY(ParsedAccounts().size() ==
            1); // only the first reading's account, which holds its record
}

void TestQifParser::unreadableAmountAndDateAreFlagged()
{
    ReaderHarness h;
    // An unreadable date falls back to today and an unreadable amount to zero, each flagged as its
    // own bit in FParseIssues.
    read(h, lines("!Type:Bank\nDsoon\nTabc\n^\nD1/2/2020\nT\n^\n"));
    QCOMPARE(int(h.items.size()), 2);
    QCOMPARE(h.at(0).FParseIssues, int(ParseIssue::DateUnreadable | ParseIssue::AmountUnreadable));
    QCOMPARE(h.at(0).FDate, Today());
    QCOMPARE(h.at(0).FAmountIn + h.at(0).FAmountOut, 0.0);
    QCOMPARE(h.at(1).FParseIssues, 0); // an empty amount says nothing wrong
}

void TestQifParser::cancelFinishesOpenRecord()
{
    ReaderHarness h;
    h.stopAfterProgress = 6; // stops before the 7th line: the second record is open
    // The record open when reading stops is finished with the fields read so far and delivered,
    // and the End load call still comes.
    QCOMPARE(read(h, lines("!Type:Bank\nD1/2/2020\nT-1\n^\nD1/3/2020\nT-2\nPNever\n^\n")), 2);
    QCOMPARE(h.at(1).FAmountOut, 2.0);
    QVERIFY(h.at(1).FPayee.isEmpty());
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestQifParser::securitiesGetIds()
{
    ReaderHarness h;
    // The !Type:Security entry does not become a transaction; the fund named only in the Invst
    // record is registered and gets the INTERNAL type and an id.
    read(h, lines("!Type:Security\nNAcme\nSACM\nTStock\n^\n!Type:Invst\nD1/2/2020\nNBuy\nYNew "
                  "Fund\n^\n"));
    QCOMPARE(int(h.items.size()), 1);
    QCOMPARE(h.at(0).FSecurityType, QStringLiteral("INTERNAL"));
    QVERIFY(!h.at(0).FSecurityID.isEmpty());
}

void TestQifParser::recordWithoutFieldsIsDropped()
{
    ReaderHarness h;
    // A record holding only an unknown X field is dropped without using up a row number or leaving
    // an account behind, and the trailing blank line adds nothing.
    QCOMPARE(read(h, lines("!Type:Bank\nXunknown\n^\nD1/2/2020\nT-1\n^\n\n")), 1);
    QCOMPARE(h.at(0).FRow, 1);
    h.items.clear();
    QVERIFY(ParsedAccounts().isEmpty());
}

QTEST_GUILESS_MAIN(TestQifParser)
#include "tst_qif_parser.moc"
