// Exact money text both ways, and the streaming JSON writer against QJsonDocument.
#include "shell/json_writer.h"
#include "shell/money.h"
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
    void writerMatchesTheIndentedDocument();
};

// MoneyText always shows at least two decimals and shows a third or fourth only when it is not
// zero: 748750 gives 74.875 and 125000 gives 12.50.
void TestMoneyText::moneyText_data()
{
    QTest::addColumn<qint64>("money");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0.00");
    QTest::newRow("cents") << qint64(125000) << QStringLiteral("12.50");
    QTest::newRow("four decimals") << qint64(1234) << QStringLiteral("0.1234");
    QTest::newRow("three decimals") << qint64(748750) << QStringLiteral("74.875");
    QTest::newRow("negative small") << qint64(-500) << QStringLiteral("-0.05");
    QTest::newRow("largest") << TMoney::MaxUnits << QStringLiteral("999999999.9999");
    // MoneyText takes any qint64, not only amounts within TMoney's cap, and the minimum must come
    // out digit for digit.
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << QStringLiteral("-922337203685477.5808");
}

void TestMoneyText::moneyText()
{
    QFETCH(qint64, money);
    QTEST(MoneyText(money), "text");
}

// Builds the same structure with TJsonWriter and with QJsonObject, then compares bytes with
// QJsonDocument's Indented output. The writer must therefore match that layout and escaping
// exactly. Keys a, b and c are given in sorted order, the order QJsonObject keeps.
void TestMoneyText::writerMatchesTheIndentedDocument()
{
    // Every ASCII code including control characters, then non-ASCII characters in and beyond the
    // basic plane, then unpaired surrogates, so every escaping path is compared.
    QString awkward;
    for (char16_t c = 0; c < 0x80; ++c)
        awkward += QChar(c);
    awkward += QStringLiteral("\u00e9\u20ac\U0001F600");
    awkward += QChar(0xD800); // lone surrogates
    awkward += QLatin1Char('x');
    awkward += QChar(0xDC00);

    QByteArray written;
    {
        // The sink appends each piece it is handed. The writer is destroyed at the end of this
        // block, before written is compared.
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
    // The expected document mirrors the writer calls one for one, including the 5000 copies of the
    // string.
    QJsonArray b{-12, QJsonArray(), QJsonObject{{"x", QJsonValue()}, {"y", false}}};
    for (int i = 0; i < 5000; ++i)
        b.append(awkward);
    const QJsonObject expected{{"a", QJsonObject()}, {"b", b}, {"c", QString()}};
    QCOMPARE(written, QJsonDocument(expected).toJson(QJsonDocument::Indented));
}

QTEST_GUILESS_MAIN(TestMoneyText)
#include "tst_money_text.moc"
