/*
 * These tests check that AmountText::Parse turns amount text in a given locale into a qint64 count
 * of ten-thousandths, reporting a Result code. They also check that Format writes such a count
 * back. parse runs each row in that row's locale and compares both the Result and the value. Rows
 * with a non-Ok Result expect the output to remain at the -1 it starts with, so Parse must leave
 * it untouched on failure. formatReadsBack checks Format's exact text, then parses that text back
 * in the same locale and expects the original value.
 */
#include "shell/amount_text.h"

#include <QTest>

// Amounts typed in the entry fields: read in the user's number format straight to
// ten-thousandths, written back so that they read the same.
class TestAmountText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formatReadsBack_data();
    void formatReadsBack();
};

using AmountText::Result;
// This declaration lets Result be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(AmountText::Result)

void TestAmountText::parse_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Result>("result");
    QTest::addColumn<qint64>("value");

    // Values are amounts times 10000, so "12" gives 120000, "12.5" gives 125000 and "0.0001" gives
    // 1.
    QTest::newRow("empty is zero") << "en_US"
                                   << "" << Result::Ok << qint64(0);
    QTest::newRow("whole") << "en_US"
                           << "12" << Result::Ok << qint64(120000);
    QTest::newRow("decimal point") << "en_US"
                                   << "12.5" << Result::Ok << qint64(125000);
    QTest::newRow("four decimals") << "en_US"
                                   << "0.0001" << Result::Ok << qint64(1);
    QTest::newRow("leading point") << "en_US"
                                   << ".75" << Result::Ok << qint64(7500);
    QTest::newRow("plus sign and spaces") << "en_US"
                                          << " +3.10 " << Result::Ok << qint64(31000);
    // 1234567.89 × 10000 = 12345678900, which is beyond the 32-bit range. That is why values are
    // qint64.
    QTest::newRow("groups") << "en_US"
                            << "1,234,567.89" << Result::Ok << qint64(12345678900);
    // MaxTenThousandths is the value of 999999999.9999, the highest amount accepted.
    QTest::newRow("largest") << "en_US"
                             << "999999999.9999" << Result::Ok << AmountText::MaxTenThousandths;
    QTest::newRow("trailing zeros beyond four decimals")
        << "en_US"
        << "1.500000" << Result::Ok << qint64(15000);
    // A double would turn this into ...0.30000000000000004 and back; the text never is one.
    QTest::newRow("no binary noise") << "en_US"
                                     << "0.3" << Result::Ok << qint64(3000);
    QTest::newRow("beyond the largest") << "en_US"
                                        << "1000000000" << Result::TooLarge << qint64(-1);
    // A fifth decimal is refused as TooManyDecimals, not rounded, even when rounding up would pass
    // the largest value.
    QTest::newRow("beyond by a fraction")
        << "en_US"
        << "999999999.99995" << Result::TooManyDecimals << qint64(-1);
    QTest::newRow("five decimals") << "en_US"
                                   << "1.23456" << Result::TooManyDecimals << qint64(-1);
    QTest::newRow("negative") << "en_US"
                              << "-5" << Result::Negative << qint64(-1);
    // "-0" counts as zero and is not Negative.
    QTest::newRow("minus zero is zero") << "en_US"
                                        << "-0" << Result::Ok << qint64(0);
    QTest::newRow("letters") << "en_US"
                             << "12a" << Result::Unreadable << qint64(-1);
    QTest::newRow("two points") << "en_US"
                                << "1.2.3" << Result::Unreadable << qint64(-1);
    // In en_US a comma only separates groups of three digits, so "12,5" is unreadable.
    QTest::newRow("comma as decimal in English") << "en_US"
                                                 << "12,5" << Result::Unreadable << qint64(-1);
    QTest::newRow("misplaced group") << "en_US"
                                     << "12,34.5" << Result::Unreadable << qint64(-1);
    QTest::newRow("point alone") << "en_US"
                                 << "." << Result::Unreadable << qint64(-1);
    QTest::newRow("exponent") << "en_US"
                              << "1e3" << Result::Unreadable << qint64(-1);
    QTest::newRow("German decimal comma") << "de_DE"
                                          << "12,5" << Result::Ok << qint64(125000);
    QTest::newRow("German groups") << "de_DE"
                                   << "1.234,56" << Result::Ok << qint64(12345600);
    // In German the point groups thousands: "12.5" is no amount, not 125.
    QTest::newRow("German point is a group") << "de_DE"
                                             << "12.5" << Result::Unreadable << qint64(-1);
    QTest::newRow("French spaces") << "fr_FR"
                                   << "1 234,5" << Result::Ok << qint64(12345000);
    // fr_FR also accepts a point as the decimal mark, as typed on a numeric keypad.
    QTest::newRow("French keypad point") << "fr_FR"
                                         << "7.25" << Result::Ok << qint64(72500);
}

void TestAmountText::parse()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(Result, result);
    QFETCH(qint64, value);
    // parsed starts at -1 so that failing rows can check Parse left it unchanged.
    qint64 parsed = -1;
    QCOMPARE(AmountText::Parse(text, QLocale(locale), parsed), result);
    QCOMPARE(parsed, value);
}

void TestAmountText::formatReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    // Format writes two to four decimals with no group separators: 125000 gives "12.50" and 12340
    // gives "1.234".
    QTest::newRow("zero") << "en_US" << qint64(0) << "0.00";
    QTest::newRow("two decimals") << "en_US" << qint64(125000) << "12.50";
    QTest::newRow("four decimals") << "en_US" << qint64(1) << "0.0001";
    QTest::newRow("three decimals") << "en_US" << qint64(12340) << "1.234";
    QTest::newRow("no groups") << "en_US" << qint64(12345678900) << "1234567.89";
    QTest::newRow("largest") << "en_US" << AmountText::MaxTenThousandths << "999999999.9999";
    // In German the decimal comma is used and groups are left out, so 12345600 gives "1234,56".
    QTest::newRow("German") << "de_DE" << qint64(12345600) << "1234,56";
}

void TestAmountText::formatReadsBack()
{
    QFETCH(QString, locale);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    const QLocale l(locale);
    QCOMPARE(AmountText::Format(value, l), text);
    qint64 back = -1;
    QCOMPARE(AmountText::Parse(text, l, back), Result::Ok);
    QCOMPARE(back, value);
}

QTEST_GUILESS_MAIN(TestAmountText)
#include "tst_amount_text.moc"
