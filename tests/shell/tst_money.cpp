/*
 * Checks how MoneyGrammar::Read turns text into amounts in each of its three forms, and how TMoney
 * does checked arithmetic and rounds to cents. Amounts are counted in ten-thousandths, so "5"
 * reads as 50000. grammar_data gives each text one expected Outcome per form, and grammar runs
 * every form and fetches the matching column by name, so a new form needs both a column and an
 * entry in the forms array. localeForms covers separators that the Locale form reads differently
 * in each locale.
 */
#include "shell/money.h"

#include <QTest>

// The one amount grammar, every form against the same texts, and the money type's arithmetic.
class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void grammar_data();
    void grammar();
    void localeForms_data();
    void localeForms();
    void arithmeticIsChecked();
    void roundsToCentsHalfAwayFromZero();
};

using MoneyGrammar::TForm;
using MoneyGrammar::TRead;
// Registering TRead lets localeForms_data use it as a column type and lets QFETCH read it back.
Q_DECLARE_METATYPE(MoneyGrammar::TRead)

namespace {
// What a form makes of a text: the result, and the ten-thousandths when it is Ok.
struct Outcome
{
    // The result code the form must return. When it is not Ok, the units are never compared.
    TRead read;
    // The expected amount in ten-thousandths. Only rows whose read is Ok use it.
    qint64 units = 0;
};
// Builds the expectation for a successful read of the given ten-thousandths.
Outcome ok(qint64 units)
{
    return {TRead::Ok, units};
}
// Builds the expectation for a failed read. Its units stay 0 because grammar ignores them.
Outcome no(TRead read)
{
    return {read, 0};
}
} // namespace
// Outcome must be a registered metatype to be a column type and to be fetched through
// QTest::qData.
Q_DECLARE_METATYPE(Outcome)

void TestMoney::grammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Outcome>("plain");
    QTest::addColumn<Outcome>("locale"); // in English (United States)
    QTest::addColumn<Outcome>("statement");
    // Named once so that rows failing the same way in every form stay short.
    const Outcome unreadable = no(TRead::Unreadable);
    const Outcome tooLarge = no(TRead::TooLarge);
    QTest::newRow("+5") << "+5" << ok(50000) << ok(50000) << ok(50000);
    QTest::newRow("-5") << "-5" << ok(-50000) << ok(-50000) << ok(-50000);
    QTest::newRow("1e3") << "1e3" << unreadable << unreadable << unreadable;
    // Plain takes no group separators. In en_US the comma groups thousands, so Locale and
    // Statement read 1234.5, which is 12345000.
    QTest::newRow("1,234.5") << "1,234.5" << unreadable << ok(12345000) << ok(12345000);
    // Only Statement also takes a point for groups and a comma for decimals.
    QTest::newRow("1.234,5") << "1.234,5" << unreadable << unreadable << ok(12345000);
    // Parentheses and a trailing minus mean a negative amount only in Statement: 12.00 becomes
    // -120000.
    QTest::newRow("(12.00)") << "(12.00)" << unreadable << unreadable << ok(-120000);
    QTest::newRow("12-") << "12-" << unreadable << unreadable << ok(-120000);
    QTest::newRow(" 7 ") << " 7 " << ok(70000) << ok(70000) << ok(70000);
    // A fifth decimal is refused by Plain and Locale. Statement rounds the half ten-thousandth to
    // 1, and to -1 in the next row.
    QTest::newRow("0.00005") << "0.00005" << no(TRead::TooManyDecimals)
                             << no(TRead::TooManyDecimals) << ok(1);
    QTest::newRow("-0.00005") << "-0.00005" << no(TRead::TooManyDecimals)
                              << no(TRead::TooManyDecimals) << ok(-1);
    // 999999999.9999 times 10000 is exactly TMoney::MaxUnits, so every form must accept the cap
    // itself.
    QTest::newRow("cap") << "999999999.9999" << ok(TMoney::MaxUnits) << ok(TMoney::MaxUnits)
                         << ok(TMoney::MaxUnits);
    QTest::newRow("cap, negative") << "-999999999.9999" << ok(-TMoney::MaxUnits)
                                   << ok(-TMoney::MaxUnits) << ok(-TMoney::MaxUnits);
    // This is one ten-thousandth past the cap, so it is refused even though it has no decimals.
    QTest::newRow("one past the cap") << "1000000000" << tooLarge << tooLarge << tooLarge;
    // Statement rounds .99995 up to 10000000000000 units, one past the cap, and reports TooLarge.
    // The other forms stop earlier, at the fifth decimal.
    QTest::newRow("rounds past the cap") << "999999999.99995" << no(TRead::TooManyDecimals)
                                         << no(TRead::TooManyDecimals) << tooLarge;
    QTest::newRow("empty") << "" << no(TRead::Empty) << no(TRead::Empty) << no(TRead::Empty);
    QTest::newRow("NaN") << "NaN" << unreadable << unreadable << unreadable;
    QTest::newRow("trailing zeros") << "1.500000" << ok(15000) << ok(15000) << ok(15000);
    // The result must be exactly 3000 ten-thousandths.
    QTest::newRow("no binary noise") << "0.3" << ok(3000) << ok(3000) << ok(3000);
    QTest::newRow("leading point") << ".75" << ok(7500) << ok(7500) << ok(7500);
    QTest::newRow("currency mark") << "$12.50" << unreadable << unreadable << ok(125000);
    QTest::newRow("currency code") << "EUR 12.50" << unreadable << unreadable << ok(125000);
    QTest::newRow("decimal comma") << "12,50" << unreadable << unreadable << ok(125000);
    QTest::newRow("spaces group") << "1 234,50" << unreadable << unreadable << ok(12345000);
    QTest::newRow("two points") << "1.2.3" << unreadable << unreadable << unreadable;
    QTest::newRow("sign only") << "-" << unreadable << unreadable << unreadable;
    // Forty nines are far beyond qint64, and must be reported as TooLarge, not wrapped into some
    // other value.
    QTest::newRow("many digits") << QString(40, QLatin1Char('9')) << tooLarge << tooLarge
                                 << tooLarge;
    // The expected 125000 means every form reads these digits as 12.5, the same as ASCII digits.
    QTest::newRow("Arabic-Indic digits")
        << QStringLiteral("\u0661\u0662.\u0665") << ok(125000) << ok(125000) << ok(125000);
}

// QFETCH needs a fixed column name, so each form's column is read through QTest::qData inside the
// loop instead.
void TestMoney::grammar()
{
    QFETCH(QString, text);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::pair<TForm, const char *> forms[] = {
        {TForm::Plain, "plain"}, {TForm::Locale, "locale"}, {TForm::Statement, "statement"}};
    for (const auto &[form, column] : forms) {
        // qData returns an untyped pointer to the current row's cell. The type id must be
        // Outcome's or the cast is meaningless.
        const Outcome expected =
            *static_cast<const Outcome *>(QTest::qData(column, qMetaTypeId<Outcome>()));
        // The seed value proves that a failed read leaves the target untouched.
        TMoney money = TMoney::FromUnits(123); // left alone unless Ok
        const TRead read = MoneyGrammar::Read(text, form, money, english);
        // The column name in the message tells which form failed.
        QVERIFY2(read == expected.read, column);
        // Ok rows must hold the parsed units, and every other row must still hold the seed 123.
        QVERIFY2(money.Units() == (read == TRead::Ok ? expected.units : 123), column);
    }
}

// Locale names are passed as text and turned into QLocale objects in localeForms.
void TestMoney::localeForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TRead>("read");
    QTest::addColumn<qint64>("units");
    QTest::newRow("German decimal comma") << "de_DE"
                                          << "12,5" << TRead::Ok << qint64(125000);
    QTest::newRow("German groups") << "de_DE"
                                   << "1.234,56" << TRead::Ok << qint64(12345600);
    // In German the point groups thousands: "12.5" is no amount, not 125.
    QTest::newRow("German point is a group") << "de_DE"
                                             << "12.5" << TRead::Unreadable << qint64(0);
    // French groups with a space, and a plain space is accepted: 1234.5 becomes 12345000.
    QTest::newRow("French spaces") << "fr_FR"
                                   << "1 234,5" << TRead::Ok << qint64(12345000);
    // A point is also accepted as the French decimal mark: 7.25 becomes 72500.
    QTest::newRow("French keypad point") << "fr_FR"
                                         << "7.25" << TRead::Ok << qint64(72500);
    QTest::newRow("English comma is a group") << "en_US"
                                              << "12,5" << TRead::Unreadable << qint64(0);
    // A group of two digits after the comma does not fit grouping by thousands, so the text is
    // refused.
    QTest::newRow("misplaced group") << "en_US"
                                     << "12,34.5" << TRead::Unreadable << qint64(0);
}

// money starts default-constructed, and refused rows expect 0 units, so a default TMoney holds
// zero and a failed read leaves it so.
void TestMoney::localeForms()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(TRead, read);
    QFETCH(qint64, units);
    TMoney money;
    QCOMPARE(MoneyGrammar::Read(text, TForm::Locale, money, QLocale(locale)), read);
    QCOMPARE(money.Units(), units);
}

// The cap holds both ways. Going past MaxUnits or below -MaxUnits throws TMoneyOverflow, and so
// does FromUnits.
void TestMoney::arithmeticIsChecked()
{
    const TMoney max = TMoney::Max();
    const TMoney cent = TMoney::FromUnits(100);
    // Subtracting first keeps the middle value inside the cap, so the round trip must not throw.
    QCOMPARE((max - cent + cent).Units(), TMoney::MaxUnits);
    QCOMPARE((-max).Units(), -TMoney::MaxUnits);
    QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, max + cent);
    QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, -max - cent);
    QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, TMoney::FromUnits(TMoney::MaxUnits + 1));
    QVERIFY(cent < max);
    // A default TMoney compares as zero, so a negative cent sorts below it.
    QVERIFY(-cent < TMoney());
}

void TestMoney::roundsToCentsHalfAwayFromZero()
{
    const std::pair<qint64, qint64> cases[] = {
        {123450, 1235},   // 12.345 -> 12.35
        {-123450, -1235}, // a half cent away from zero, below zero too
        {123449, 1234},
        {-76600, -766},
        {-40, 0}, // rounds to zero from below: 0, never -0
        {TMoney::MaxUnits, 100000000000},
    };
    for (const auto &[units, cents] : cases)
        QCOMPARE(TMoney::FromUnits(units).RoundedCents(), cents);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
