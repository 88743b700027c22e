/*
 * Exercises the parsed-record layer that importers fill: amount text parsing under the default
 * QLocale, field cleanup and note building on TParsedTransaction, and the lifetime links between
 * transactions, their TParsedAccount and split parts. Accounts live in the global list
 * ParsedAccounts() and securities in the global SecurityRegistry(), so init() empties both before
 * each test and cleanup() frees accounts again and restores the C locale. A transaction joins an
 * account when constructed with it or passed to AddTransaction, and leaves on destruction; the
 * account's date range, its survival and ApplyBalance all follow from that list.
 */
#include "import/parsed_transaction.h"

#include <QLocale>
#include <QTest>

#include <functional>

class TestParsedTransaction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void amountTexts_data();
    void amountTexts();
    void notes_data();
    void notes();
    void settersTouch();
    void controlCharactersGo_data();
    void controlCharactersGo();
    void accountGoesWithItsLastTransaction();
    void heldAccountOutlivesItsTransactions();
    void dateRangeFollowsTransactions();
    void sharedDatesStayInRange();
    void accountFieldsThroughTransaction();
    void splitPartsLeaveTheirParent();
    void freeDetachesSurvivors();
    void applyBalance_data();
    void applyBalance();
    void securityRegistry();
};

void TestParsedTransaction::init()
{
    // Both registries are process-wide, so leftovers from an earlier test would change counts such
    // as ParsedAccounts().size() and the ids handed out in securityRegistry().
    FreeParsedAccounts();
    SecurityRegistry().clear();
}

void TestParsedTransaction::cleanup()
{
    // amountTexts changes the default locale per row; restoring C keeps later tests from reading
    // amounts with a German decimal comma.
    QLocale::setDefault(QLocale::c());
    FreeParsedAccounts();
}

void TestParsedTransaction::amountTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    const QString en = QStringLiteral("en_US");
    QTest::newRow("parentheses with group") << en << "(1,234.56)" << true << -1234.56;
    QTest::newRow("parentheses") << en << "(12)" << true << -12.0;
    QTest::newRow("already negative in parentheses") << en << "-(12)" << true << -12.0;
    QTest::newRow("dollar and space") << en << "$ 12.50" << true << 12.5;
    QTest::newRow("leading letters") << en << "USD 12.50" << true << 12.5;
    QTest::newRow("euro sign") << en << "\u20AC5.25" << true << 5.25;
    QTest::newRow("point before comma") << en << "1.234,56" << true << 1234.56;
    QTest::newRow("space group") << en << "1 234,56" << true << 1234.56;
    // In en_US a lone comma followed by two or four digits is read as the decimal mark, but one or
    // three digits make it a group separator: 12,50 gives 12.5 while 12,5 gives 125. When a point
    // and a comma both appear, the later one is the decimal mark.
    QTest::newRow("two after comma") << en << "12,50" << true << 12.5;
    QTest::newRow("four after comma") << en << "0,1234" << true << 0.1234;
    QTest::newRow("one after comma is a group") << en << "12,5" << true << 125.0;
    QTest::newRow("three after comma is a group") << en << "1,234" << true << 1234.0;
    QTest::newRow("plain negative") << en << "-40.00" << true << -40.0;
    QTest::newRow("plus sign") << en << "+00000000000115.8331" << true << 115.8331;
    // A currency code after the number is refused, though a code before it or a symbol after it is
    // accepted.
    QTest::newRow("trailing currency") << en << "12.50 EUR" << false << 0.0;
    // Debits as some banks write them.
    QTest::newRow("trailing minus") << en << "12.50-" << true << -12.5;
    // Two minus signs are rejected rather than cancelling out.
    QTest::newRow("trailing minus after a sign") << en << "-12.50-" << false << 0.0;
    QTest::newRow("empty") << en << "" << false << 0.0;
    QTest::newRow("letters only") << en << "n/a" << false << 0.0;
    // Sign and currency symbol in either order.
    QTest::newRow("minus before dollar") << en << "-$12.50" << true << -12.5;
    QTest::newRow("minus after dollar") << en << "$-12.50" << true << -12.5;
    QTest::newRow("minus, space, dollar") << en << "- $12.50" << true << -12.5;
    QTest::newRow("dollar after") << en << "12.50$" << true << 12.5;
    QTest::newRow("minus, dollar after") << en << "-12.50$" << true << -12.5;
    QTest::newRow("euro after, decimal comma") << en << "12,50 \u20AC" << true << 12.5;
    QTest::newRow("minus, euro after") << en << "-12,50 \u20AC" << true << -12.5;
    QTest::newRow("euro before minus, grouped") << en << "\u20AC-1.234,56" << true << -1234.56;
    QTest::newRow("parentheses") << en << "(12.50)" << true << -12.5;
    QTest::newRow("parentheses around dollar") << en << "($12.50)" << true << -12.5;
    QTest::newRow("dollar before parentheses") << en << "$(12.50)" << true << -12.5;
    // Only what a ledger amount can be: a number, at most 999 999 999.9999 either way.
    QTest::newRow("NaN") << en << "NaN" << false << 0.0;
    QTest::newRow("negative nan") << en << "-nan" << false << 0.0;
    QTest::newRow("infinity") << en << "inf" << false << 0.0;
    QTest::newRow("negative infinity") << en << "-inf" << false << 0.0;
    QTest::newRow("negative Infinity, dollar") << en << "$-Infinity" << false << 0.0;
    // The bound is inclusive and applies either way, so 999999999.9999 passes and 1000000000.00
    // fails; exponent forms and values past the double range fail the same way.
    QTest::newRow("the largest amount") << en << "999999999.9999" << true << 999999999.9999;
    QTest::newRow("the largest negative amount")
        << en << "-$999,999,999.9999" << true << -999999999.9999;
    QTest::newRow("beyond the largest amount") << en << "1000000000.00" << false << 0.0;
    QTest::newRow("huge negative") << en << "-99999999999999999999999.99" << false << 0.0;
    QTest::newRow("huge negative with exponent") << en << "-1e308" << false << 0.0;
    QTest::newRow("beyond double") << en << "-1e999" << false << 0.0;

    // Under de_DE a lone comma with one digit is the decimal mark, so 12,5 gives 12.5; a point
    // before a comma still reads as grouping, and a lone point with two digits still gives 40.
    const QString de = QStringLiteral("de_DE");
    QTest::newRow("de comma before point") << de << "1,234.56" << true << 1234.56;
    QTest::newRow("de one after comma") << de << "12,5" << true << 12.5;
    QTest::newRow("de point group") << de << "1.234,56" << true << 1234.56;
    QTest::newRow("de parentheses") << de << "(3,50)" << true << -3.5;
    QTest::newRow("de plain point") << de << "40.00" << true << 40.0;
    QTest::newRow("de euro after") << de << "12,50 \u20AC" << true << 12.5;
    QTest::newRow("de minus, euro after") << de << "-1.234,56 \u20AC" << true << -1234.56;
    QTest::newRow("de euro, minus") << de << "\u20AC -12,50" << true << -12.5;
    QTest::newRow("de NaN") << de << "NaN" << false << 0.0;
    QTest::newRow("de huge negative") << de << "-1e308" << false << 0.0;
}

void TestParsedTransaction::amountTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));
    // Seeded with -999 so the comparison below also proves a failed parse writes 0 into result
    // rather than leaving it untouched.
    double result = -999;
    QCOMPARE(TryParseAmount(text, result), ok);
    QVERIFY2(qAbs(result - value) < 1e-9, qPrintable(QString::number(result, 'g', 12)));
    // ParseAmount must agree with TryParseAmount, yielding 0 where the try fails.
    QVERIFY(qAbs(ParseAmount(text) - value) < 1e-9);
}

void TestParsedTransaction::controlCharactersGo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    // The explicit length keeps the embedded NULs that a C string would cut off.
    QTest::newRow("nul bytes") << QString::fromLatin1("SH\0OP\0", 7) << "SHOP";
    QTest::newRow("escape and bell") << "A\x1B[0mB\x07"
                                     << "A[0mB";
    // CR, LF and tab each become one space instead of being dropped, so a CR LF pair turns into
    // two spaces.
    QTest::newRow("line breaks and tabs are blanks") << "one\r\ntwo\tthree"
                                                     << "one  two three";
    QTest::newRow("c1 controls") << QStringLiteral("x\u0085y\u009Bz") << "xyz";
    QTest::newRow("delete") << "ab\x7F"
                            << "ab";
    // Printable non-ASCII text, including the format character U+200F, is kept unchanged.
    QTest::newRow("letters and marks stay")
        << QStringLiteral("Caf\u00e9 \u200F\u20AC") << QStringLiteral("Caf\u00e9 \u200F\u20AC");
}

void TestParsedTransaction::controlCharactersGo()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    // All five text setters apply the same filtering, checked with one input per row.
    TParsedTransaction t;
    t.SetPayee(text);
    t.SetMemo(text);
    t.SetReference(text);
    t.SetCheckNum(text);
    t.SetRawCategory(text);
    QCOMPARE(t.FPayee, field);
    QCOMPARE(t.FMemo, field);
    QCOMPARE(t.FReference, field);
    QCOMPARE(t.FCheckNum, field);
    QCOMPARE(t.FRawCategory, field);
}

void TestParsedTransaction::notes_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("withoutCategory");

    // GetNotes joins the non-empty parts in the order category, payee, memo with ": ", and a check
    // number appears as "Ch: " plus its text after the payee; the without-category form also
    // leaves out the check number.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("memo alone") << "lunch"
                                << ""
                                << ""
                                << ""
                                << "lunch"
                                << "lunch";
    QTest::newRow("all three") << "lunch"
                               << "ACME"
                               << "Food"
                               << ""
                               << "Food: ACME: lunch"
                               << "ACME: lunch";
    QTest::newRow("check alone") << ""
                                 << ""
                                 << ""
                                 << "101"
                                 << "Ch: 101"
                                 << "";
    QTest::newRow("payee and check") << ""
                                     << "ACME"
                                     << ""
                                     << "7"
                                     << "ACME: Ch: 7"
                                     << "ACME";
    QTest::newRow("category and memo") << "rent"
                                       << ""
                                       << "Home"
                                       << ""
                                       << "Home: rent"
                                       << "rent";
}

void TestParsedTransaction::notes()
{
    QFETCH(QString, memo);
    QFETCH(QString, payee);
    QFETCH(QString, category);
    QFETCH(QString, check);
    TParsedTransaction t;
    t.SetMemo(memo);
    t.SetPayee(payee);
    t.SetRawCategory(category);
    t.SetCheckNum(check);
    QTEST(t.GetNotes(), "notes");
    QTEST(t.GetNotesWithoutCategory(), "withoutCategory");
}

void TestParsedTransaction::settersTouch()
{
    // Each entry is one way to change a record; every one must set the touched flag, even a zero
    // amount or an empty memo.
    const QList<std::function<void(TParsedTransaction &)>> setters = {
        [](TParsedTransaction &t) { t.SetRow(1); },
        [](TParsedTransaction &t) { t.SetDate(1); },
        [](TParsedTransaction &t) { t.SetAmountIn(0); },
        [](TParsedTransaction &t) { t.SetMemo(QString()); },
        [](TParsedTransaction &t) { t.SetReference(QStringLiteral("x")); },
        [](TParsedTransaction &t) { t.SetInvestmentAction(QStringLiteral("BUY")); },
        [](TParsedTransaction &t) { t.SetSplitAmount(2); },
        [](TParsedTransaction &t) { t.SetMarkup(1); },
        [](TParsedTransaction &t) { t.SetTouched(); },
    };
    for (qsizetype i = 0; i < setters.size(); ++i) {
        TParsedTransaction t;
        QVERIFY(!t.GetisTouched());
        setters.at(i)(t);
        QVERIFY2(t.GetisTouched(), qPrintable(QString::number(i)));
        t.SetNotTouched();
        QVERIFY(!t.GetisTouched());
    }
    // Storing the raw action and recording a parse issue must leave the flag unset, while the raw
    // value is still kept.
    TParsedTransaction raw;
    raw.SetRawInvestmentAction(QStringLiteral("ShrsIn"));
    raw.AddParseIssue(ParseIssue::AmountUnreadable);
    QVERIFY(!raw.GetisTouched());
    QCOMPARE(raw.FRawInvestmentAction, QStringLiteral("ShrsIn"));
}

void TestParsedTransaction::accountGoesWithItsLastTransaction()
{
    // Create adds the account to the global list; with no hold on it, the account lives only as
    // long as it has transactions.
    TParsedAccount *account = TParsedAccount::Create(QStringLiteral("a.ofx"));
    QCOMPARE(ParsedAccounts().size(), 1);
    auto first = std::make_unique<TParsedTransaction>(account);
    auto second = std::make_unique<TParsedTransaction>(account);
    QCOMPARE(first->GetAccount(), account);
    QCOMPARE(account->FTransactions.size(), 2);
    // Destroying a transaction removes it from FTransactions; the account is freed only when the
    // last one goes.
    first.reset();
    QCOMPARE(ParsedAccounts().size(), 1);
    QCOMPARE(account->FTransactions.size(), 1);
    second.reset();
    QVERIFY(ParsedAccounts().isEmpty());
}

void TestParsedTransaction::heldAccountOutlivesItsTransactions()
{
    // TParsedAccountHold keeps the account alive while it has no transactions.
    TParsedAccountHold hold(TParsedAccount::Create(QStringLiteral("b.qif")));
    auto t = std::make_unique<TParsedTransaction>(hold.get());
    t.reset();
    QCOMPARE(ParsedAccounts().size(), 1); // still held: a reader keeps filling it
    auto kept = std::make_unique<TParsedTransaction>(hold.get());
    hold.reset(nullptr);
    QCOMPARE(ParsedAccounts().size(), 1); // has a transaction, lives on
    kept.reset();
    QVERIFY(ParsedAccounts().isEmpty());

    // A held account that never got a transaction is freed as soon as the hold lets go.
    TParsedAccountHold empty(TParsedAccount::Create(QStringLiteral("c.qif")));
    empty.reset(nullptr);
    QVERIFY(ParsedAccounts().isEmpty());
}

void TestParsedTransaction::dateRangeFollowsTransactions()
{
    // FMinDate and FMaxDate track the dates of the attached transactions and are recomputed from
    // those left when one leaves: removing 300 brings the maximum back to 100, removing 50 lifts
    // the minimum to 100.
    TParsedAccountHold hold(TParsedAccount::Create(QString()));
    TParsedAccount *account = hold.get();
    auto a = std::make_unique<TParsedTransaction>(account);
    a->SetDate(100);
    auto b = std::make_unique<TParsedTransaction>(account);
    b->SetDate(50);
    // A transaction built without an account can be attached later by AddTransaction, which reads
    // its existing date and widens the range.
    auto c = std::make_unique<TParsedTransaction>();
    c->SetDate(300);
    account->AddTransaction(c.get());
    QCOMPARE(account->FMinDate, 50.0);
    QCOMPARE(account->FMaxDate, 300.0);
    c.reset();
    QCOMPARE(account->FMaxDate, 100.0);
    b.reset();
    QCOMPARE(account->FMinDate, 100.0);
}

void TestParsedTransaction::sharedDatesStayInRange()
{
    // Two records share day 10, so removing one must not move the minimum; SetDate on an attached
    // record updates the range in place.
    TParsedAccountHold hold(TParsedAccount::Create(QString()));
    TParsedAccount *account = hold.get();
    auto first = std::make_unique<TParsedTransaction>(account);
    first->SetDate(10);
    auto second = std::make_unique<TParsedTransaction>(account);
    second->SetDate(10);
    auto late = std::make_unique<TParsedTransaction>(account);
    late->SetDate(40);
    first.reset();
    QCOMPARE(account->FMinDate, 10.0); // the second record still carries day 10
    second->SetDate(20);
    QCOMPARE(account->FMinDate, 20.0);
    late->SetDate(20);
    QCOMPARE(account->FMaxDate, 20.0);
    second.reset();
    QCOMPARE(account->FMinDate, 20.0);
    QCOMPARE(account->FMaxDate, 20.0);
    // With no transactions left both bounds fall back to 0.
    late.reset();
    QCOMPARE(account->FMinDate, 0.0);
    QCOMPARE(account->FMaxDate, 0.0);
}

void TestParsedTransaction::accountFieldsThroughTransaction()
{
    // A transaction with no account answers type 0 and an empty name instead of failing.
    TParsedTransaction loose;
    QCOMPARE(loose.GetAccountType(), 0);
    QVERIFY(loose.GetAccountName().isEmpty());

    TParsedAccountHold hold(TParsedAccount::Create(QStringLiteral("s.ofx")));
    hold->FAccountRawType = QStringLiteral("Credit Card");
    hold->FAccountType = StatementAccountType::CreditCard;
    hold->FCurrency = QStringLiteral("EUR");
    auto t = std::make_unique<TParsedTransaction>(hold.get());
    // While FAccountName is empty the name falls back to FAccountRawType; once set, FAccountName
    // wins. CreditCard reports as type 2.
    QCOMPARE(t->GetAccountName(), QStringLiteral("Credit Card"));
    hold->FAccountName = QStringLiteral("CHECKING");
    QCOMPARE(t->GetAccountName(), QStringLiteral("CHECKING"));
    QCOMPARE(t->GetAccountType(), 2);
    QCOMPARE(t->GetCurrency(), QStringLiteral("EUR"));
    QCOMPARE(t->GetFileName(), QStringLiteral("s.ofx"));

    // Moving a transaction to another account detaches it from the first.
    TParsedAccountHold other(TParsedAccount::Create(QStringLiteral("t.ofx")));
    other->AddTransaction(t.get());
    QVERIFY(!hold->HasTransactions());
    // The file name is read from whichever account holds the transaction now.
    QCOMPARE(t->GetFileName(), QStringLiteral("t.ofx"));
}

void TestParsedTransaction::splitPartsLeaveTheirParent()
{
    // Destroying a part drops it from the parent's GetSplit() list and leaves the other parts in
    // order.
    auto parent = std::make_unique<TParsedTransaction>();
    auto part1 = std::make_unique<TParsedTransaction>();
    auto part2 = std::make_unique<TParsedTransaction>();
    parent->AddSplitPart(part1.get());
    parent->AddSplitPart(part2.get());
    QCOMPARE(parent->GetSplit().size(), 2);
    part1.reset();
    QCOMPARE(parent->GetSplit().size(), 1);
    QCOMPARE(parent->GetSplit().first(), part2.get());
    parent.reset();
    part2.reset(); // no link back to a freed parent
}

void TestParsedTransaction::freeDetachesSurvivors()
{
    // No hold is taken, so the account is reachable only through the global list and t.
    TParsedAccount *account = TParsedAccount::Create(QStringLiteral("x.qif"));
    auto t = std::make_unique<TParsedTransaction>(account);
    // FreeParsedAccounts frees the listed accounts even while transactions still point at them; it
    // clears their account pointer instead of deleting them.
    FreeParsedAccounts();
    QVERIFY(ParsedAccounts().isEmpty());
    QCOMPARE(t->GetAccount(), nullptr);
    t.reset(); // freed once, by its owner
}

void TestParsedTransaction::applyBalance_data()
{
    QTest::addColumn<QString>("rawBalance");
    QTest::addColumn<bool>("fromBeginning");
    QTest::addColumn<bool>("backwards");
    // expected holds FBalance per transaction in list order. With the closing 100 on the last
    // record, each earlier balance subtracts the later record's amount: 100, 100-5=95, 95-(-3)=98.
    QTest::addColumn<QList<double>>("expected");

    // Transactions: +10, -3, +5.
    QTest::newRow("closing balance on the newest, oldest first")
        << "100" << false << false << QList<double>{98, 95, 100};
    // With fromBeginning and backwards, 100 goes on the first record, the newest: 100-10=90, then
    // 90-(-3)=93.
    QTest::newRow("closing balance on the newest, newest first")
        << "100" << true << true << QList<double>{100, 90, 93};
    // An empty raw balance starts at 0 on the first record, and each next balance adds the
    // previous record's amount: 0+10=10, 10-3=7.
    QTest::newRow("running from an opening balance")
        << "" << true << false << QList<double>{0, 10, 7};
    // An unreadable raw balance leaves the account's own balance, 0 here, as the closing value: 0,
    // 0-5=-5, -5-(-3)=-2.
    QTest::newRow("unreadable keeps the stored balance")
        << "n/a" << false << false << QList<double>{-2, -5, 0};
}

void TestParsedTransaction::applyBalance()
{
    QFETCH(QString, rawBalance);
    QFETCH(bool, fromBeginning);
    QFETCH(bool, backwards);
    QFETCH(QList<double>, expected);
    TParsedAccountHold hold(TParsedAccount::Create(QString()));
    hold->FRawBalance = rawBalance;
    std::vector<std::unique_ptr<TParsedTransaction>> ts;
    // Positive amounts go in as money in and negatives as money out with the sign dropped, so
    // ApplyBalance must combine FAmountIn and FAmountOut.
    for (double amount : {10.0, -3.0, 5.0}) {
        ts.push_back(std::make_unique<TParsedTransaction>(hold.get()));
        if (amount > 0)
            ts.back()->SetAmountIn(amount);
        else
            ts.back()->SetAmountOut(-amount);
    }
    hold->ApplyBalance(fromBeginning, backwards);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(ts[size_t(i)]->FBalance, expected.at(i));
}

void TestParsedTransaction::securityRegistry()
{
    // Entries are keyed by lower-cased type and id joined by a colon, as the cusip:456 lookup
    // shows; an entry made from this info gets the INTERNAL type and a number as its ID.
    RegisterSecurityInfo(QStringLiteral("123"), QStringLiteral("CUSIP"),
                         QStringLiteral("Acme Corp"), QStringLiteral("ACME"));
    RegisterSecurityInfo(QStringLiteral("456"), QStringLiteral("CUSIP"), QStringLiteral("Beta Inc"),
                         QString());
    QCOMPARE(SecurityRegistry().count(), 2);
    const int beta = SecurityRegistry().indexOf(QStringLiteral("cusip:456"));
    QCOMPARE(beta, 1);
    QCOMPARE(SecurityRegistry().at(beta)->ID, QStringLiteral("1"));
    QCOMPARE(SecurityRegistry().at(beta)->TypeID, QStringLiteral("INTERNAL"));

    // A transaction naming the security by its registered identifier gets its name and ticker.
    TParsedTransaction byId;
    byId.SetSecurityType(QStringLiteral("CUSIP"));
    byId.SetSecurityID(QStringLiteral("123"));
    byId.PopulateSecurityById();
    QCOMPARE(byId.FSecurityName, QStringLiteral("Acme Corp"));
    QCOMPARE(byId.FTicker, QStringLiteral("ACME"));

    // By name: the first sighting registers it, later ones share its id and ticker.
    TParsedTransaction first;
    // Name lookup ignores surrounding blanks and letter case, so " Gamma Fund " and "gamma fund"
    // hit one entry. Registered third, at position 2, it gets id 3, and the second record gains
    // the ticker it lacked.
    first.SetSecurityName(QStringLiteral(" Gamma Fund "));
    first.SetTicker(QStringLiteral("GAM"));
    first.RegisterSecurityByName();
    QCOMPARE(first.FSecurityID, QStringLiteral("3"));
    QCOMPARE(first.FSecurityType, QStringLiteral("INTERNAL"));
    TParsedTransaction second;
    second.SetSecurityName(QStringLiteral("gamma fund"));
    second.RegisterSecurityByName();
    QCOMPARE(second.FSecurityID, QStringLiteral("3"));
    QCOMPARE(second.FTicker, QStringLiteral("GAM"));
    // Population by name changes nothing when the name is unknown, but clears the id when the
    // record has no name at all.
    TParsedTransaction unknown;
    unknown.SetSecurityName(QStringLiteral("Nowhere"));
    unknown.SetSecurityID(QStringLiteral("stale"));
    unknown.PopulateSecurityByName();
    QCOMPARE(unknown.FSecurityID, QStringLiteral("stale"));
    TParsedTransaction nameless;
    nameless.SetSecurityID(QStringLiteral("stale"));
    nameless.PopulateSecurityByName();
    QVERIFY(nameless.FSecurityID.isEmpty());

    // A QIF security record replaces one under the same key and takes position + 1 as its id.
    auto record = std::make_unique<TSecurity>();
    record->TypeID = QStringLiteral("CUSIP");
    record->ID = QStringLiteral("456");
    record->Name = QStringLiteral("Beta Renamed");
    RegisterSecurity(std::move(record));
    QCOMPARE(SecurityRegistry().count(), 3);
    // Replacement keeps the slot, so the count stays 3 and the old index now holds the new name
    // and id 2.
    QCOMPARE(SecurityRegistry().at(beta)->Name, QStringLiteral("Beta Renamed"));
    QCOMPARE(SecurityRegistry().at(beta)->ID, QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestParsedTransaction)
#include "tst_parsed_transaction.moc"
