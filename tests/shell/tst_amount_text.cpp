#include "shell/amount_text.h"
#include "shell/money.h"

#include <QTest>

// Amounts shown in the entry fields, written so that the entry fields' grammar reads them back
// the same.
class TestAmountText : public QObject
{
    Q_OBJECT

private slots:
    void formatReadsBack_data();
    void formatReadsBack();
};

void TestAmountText::formatReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << "en_US" << qint64(0) << "0.00";
    QTest::newRow("two decimals") << "en_US" << qint64(125000) << "12.50";
    QTest::newRow("four decimals") << "en_US" << qint64(1) << "0.0001";
    QTest::newRow("three decimals") << "en_US" << qint64(12340) << "1.234";
    QTest::newRow("no groups") << "en_US" << qint64(12345678900) << "1234567.89";
    QTest::newRow("largest") << "en_US" << TMoney::MaxUnits << "999999999.9999";
    QTest::newRow("German") << "de_DE" << qint64(12345600) << "1234,56";
}

void TestAmountText::formatReadsBack()
{
    QFETCH(QString, locale);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    const QLocale l(locale);
    QCOMPARE(AmountText::Format(value, l), text);
    TMoney back;
    QCOMPARE(MoneyGrammar::Read(text, MoneyGrammar::TForm::Locale, back, l),
             MoneyGrammar::TRead::Ok);
    QCOMPARE(back.Units(), value);
}

QTEST_GUILESS_MAIN(TestAmountText)
#include "tst_amount_text.moc"
