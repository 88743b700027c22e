// Exact money text both ways, and the streaming JSON writer against QJsonDocument.
#include "shell/json_writer.h"
#include "shell/money_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestMoneyText : public QObject
{
    Q_OBJECT

private slots:
    void moneyText_data();
    void moneyText();
    void parseMoney_data();
    void parseMoney();
    void writerMatchesTheIndentedDocument();
};

void TestMoneyText::moneyText_data()
{
    QTest::addColumn<qint64>("money");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0.00");
    QTest::newRow("cents") << qint64(125000) << QStringLiteral("12.50");
    QTest::newRow("four decimals") << qint64(1234) << QStringLiteral("0.1234");
    QTest::newRow("three decimals") << qint64(748750) << QStringLiteral("74.875");
    QTest::newRow("negative small") << qint64(-500) << QStringLiteral("-0.05");
    QTest::newRow("largest") << MaxMoney << QStringLiteral("999999999.9999");
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << QStringLiteral("-922337203685477.5808");
}

void TestMoneyText::moneyText()
{
    QFETCH(qint64, money);
    QTEST(MoneyText(money), "text");
}

void TestMoneyText::parseMoney_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("point");
    QTest::addColumn<QChar>("group");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("money");
    const QChar dot(u'.'), comma(u','), none;
    QTest::newRow("plain") << "12.5" << dot << none << true << qint64(125000);
    QTest::newRow("sign") << "-0.1" << dot << none << true << qint64(-1000);
    QTest::newRow("plus") << "+3" << dot << none << true << qint64(30000);
    QTest::newRow("half away up") << "0.00005" << dot << none << true << qint64(1);
    QTest::newRow("half away down") << "-0.00005" << dot << none << true << qint64(-1);
    QTest::newRow("below half") << "0.000049999" << dot << none << true << qint64(0);
    QTest::newRow("long fraction") << "995.4190396554627" << dot << none << true << qint64(9954190);
    QTest::newRow("comma point") << "12,34" << comma << none << true << qint64(123400);
    QTest::newRow("groups") << "1,234,567.8" << dot << comma << true << qint64(12345678000);
    QTest::newRow("exponent") << "1.5e3" << dot << none << true << qint64(15000000);
    QTest::newRow("negative exponent") << "25e-4" << dot << none << true << qint64(25);
    QTest::newRow("no digits after point") << "7." << dot << none << true << qint64(70000);
    QTest::newRow("leading point") << ".5" << dot << none << true << qint64(5000);
    QTest::newRow("largest") << "999999999.9999" << dot << none << true << MaxMoney;
    QTest::newRow("too large") << "1000000000" << dot << none << false << qint64(0);
    QTest::newRow("rounds past the cap") << "999999999.99995" << dot << none << false << qint64(0);
    QTest::newRow("empty") << "" << dot << none << false << qint64(0);
    QTest::newRow("sign only") << "-" << dot << none << false << qint64(0);
    QTest::newRow("trailing text") << "12.50 EUR" << dot << none << false << qint64(0);
    QTest::newRow("trailing minus") << "12.50-" << dot << none << false << qint64(0);
    QTest::newRow("group at the end") << "1," << dot << comma << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << dot << none << false << qint64(0);
    QTest::newRow("many digits") << QString(40, QLatin1Char('9')) << dot << none << false
                                 << qint64(0);
}

void TestMoneyText::parseMoney()
{
    QFETCH(QString, text);
    QFETCH(QChar, point);
    QFETCH(QChar, group);
    qint64 money = -1;
    QTEST(ParseMoney(text, point, group, money), "ok");
    QTEST(money, "money");
}

void TestMoneyText::writerMatchesTheIndentedDocument()
{
    QString awkward;
    for (char16_t c = 0; c < 0x80; ++c)
        awkward += QChar(c);
    awkward += QStringLiteral("\u00e9\u20ac\U0001F600");
    awkward += QChar(0xD800); // lone surrogates
    awkward += QLatin1Char('x');
    awkward += QChar(0xDC00);

    QByteArray written;
    {
        TJsonWriter json([&](const char *data, qsizetype size) { written.append(data, size); });
        json.BeginObject();
        json.Key(QLatin1StringView("a"));
        json.BeginObject();
        json.EndObject();
        json.Key(QLatin1StringView("b"));
        json.BeginArray();
        json.Integer(-12);
        json.BeginArray();
        json.EndArray();
        json.BeginObject();
        json.Key(QLatin1StringView("x"));
        json.Null();
        json.Key(QLatin1StringView("y"));
        json.Bool(false);
        json.EndObject();
        // Enough to be handed over in several pieces.
        for (int i = 0; i < 5000; ++i)
            json.String(awkward);
        json.EndArray();
        json.Key(QLatin1StringView("c"));
        json.String(QString());
        json.EndObject();
    }
    QJsonArray b{-12, QJsonArray(), QJsonObject{{"x", QJsonValue()}, {"y", false}}};
    for (int i = 0; i < 5000; ++i)
        b.append(awkward);
    const QJsonObject expected{{"a", QJsonObject()}, {"b", b}, {"c", QString()}};
    QCOMPARE(written, QJsonDocument(expected).toJson(QJsonDocument::Indented));
}

QTEST_GUILESS_MAIN(TestMoneyText)
#include "tst_money_text.moc"
