/*
 * Tests the statement_text helpers: DecodeStatementText turning raw bytes into text,
 * SplitStatementLines cutting text into lines, and ReadStatementLines failing on a missing file.
 * The decode rows cover byte-order marks, UTF-16 without a mark, encodings declared inside the
 * text, malformed UTF-8, a windows-1252 fallback and legacy sets with no declaration. Each row
 * pairs its bytes with the exact QString expected.
 */
#include "import/statement_text.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestStatementText : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void splitLines_data();
    void splitLines();
    void unreadableFileThrows();
};

void TestStatementText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString cafe = QStringLiteral("Caf\u00e9");
    // The mark is dropped, so all three BOM rows give the same four characters.
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF"
                                             "Caf\xC3\xA9")
                               << cafe;
    // The length is given because the literal holds NUL bytes, which would otherwise end it at the
    // first \0.
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE"
                                                "C\0a\0f\0\xE9\0",
                                                10)
                                  << cafe;
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\0C\0a\0f\0\xE9", 10) << cafe;
    QTest::newRow("plain utf-8") << QByteArray("Caf\xC3\xA9") << cafe;
    // Without a byte-order mark the NUL of every second byte tells UTF-16 and its byte order.
    const QString table = QStringLiteral("Date;Payee;Amount\n02.01.2020;Caf\u00e9 \u20ac;-1,00\n");
    // QStringEncoder writes no BOM unless asked to, so these bytes carry none.
    const auto utf16 = [&](QStringConverter::Encoding encoding) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder.encode(table));
    };
    QTest::newRow("utf-16le without bom") << utf16(QStringConverter::Utf16LE) << table;
    QTest::newRow("utf-16be without bom") << utf16(QStringConverter::Utf16BE) << table;
    // Only two NULs in 23 bytes, so the input is not read as UTF-16; each byte maps to one
    // character, NULs included.
    QTest::newRow("a few nul bytes are no utf-16")
        << QByteArray("Date;Payee\n01.01.2020;A\0B\n", 23)
        << QString::fromLatin1("Date;Payee\n01.01.2020;A\0B\n", 23);
    // Bytes in 0x80-0x9F come out as the euro sign and curly quotes, as windows-1252 maps them,
    // where Latin-1 would give control characters.
    QTest::newRow("windows-1252 fallback")
        << QByteArray("Caf\xE9 \x80 \x93x\x94") << QStringLiteral("Caf\u00e9 \u20ac \u201cx\u201d");
    // A CHARSET: header line or an XML encoding attribute names the code page, and the declaration
    // itself stays in the text.
    QTest::newRow("declared 1252")
        << QByteArray("CHARSET:1252\nCaf\xE9") << QStringLiteral("CHARSET:1252\nCaf\u00e9");
    QTest::newRow("declared latin-1 in xml")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>Caf\xE9")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>Caf\u00e9");
    // The bytes are plainly UTF-8 although the header names the Windows code page.
    QTest::newRow("declared 1252 but utf-8 bytes") << QByteArray("CHARSET:1252\nCR\xC3\x89"
                                                                 "DITO")
                                                   << QStringLiteral("CHARSET:1252\nCR\u00c9DITO");
    QTest::newRow("declared utf-8")
        << QByteArray("ENCODING:UTF-8\nCaf\xC3\xA9") << QStringLiteral("ENCODING:UTF-8\n") + cafe;
    // Malformed UTF-8 fails the UTF-8 check, so the whole input falls back to windows-1252, one
    // character per byte; an overlong form is one such case.
    QTest::newRow("overlong is no utf-8")
        << QByteArray("\xC0\xAF") << QStringLiteral("\u00c0\u00af");
    // An encoded surrogate is refused as UTF-8 too, so its three bytes become three windows-1252
    // characters.
    QTest::newRow("surrogate is no utf-8")
        << QByteArray("\xED\xA0\x80") << QStringLiteral("\u00ed\u00a0\u20ac");
    // A multi-byte sequence cut off at the end also fails the check.
    QTest::newRow("cut sequence is no utf-8")
        << QByteArray("ab\xE2\x82") << QStringLiteral("ab\u00e2\u201a");
    QTest::newRow("empty") << QByteArray() << QString();
    // Legacy sets without a declaration: the detector names them.
    QTest::newRow("windows-1250")
        << QByteArray::fromHex(
               "446174756d3b506f7069733bc8e173746b610a32372e30352e323031383b506c61746261206b"
               "6172746f752c2050726168612096208e699e6b6f763b2d312c30300a32382e30352e32303138"
               "3b50f865766f64207a20fae874753a208a9d6173746efd3b3235302c30300a")
        << QString::fromUtf8("Datum;Popis;Částka\n27.05.2018;Platba kartou, Praha – "
                             "Žižkov;-1,00\n28.05.2018;Převod z účtu: Šťastný;250,00\n");
    // The EUC-JP and Shift-JIS rows hold the same text, so the detector has to tell the two byte
    // forms apart.
    QTest::newRow("euc-jp")
        << QByteArray::fromHex(
               "c6fcc9d52cc5a6cdd72cb6e2b3db0a323032342f30332f31342ca5b9a1bca5d1a1bca5dea1bc"
               "a5b1a5c3a5c8c5ecb5fe2c2d313230300a323032342f30332f31352cb5ebcdbfbfb6b9fe2c32"
               "35303030300a")
        << QString::fromUtf8("日付,摘要,金額\n2024/03/14,スーパーマーケット東京,-1200\n2024/03/"
                             "15,給与振込,250000\n");
    QTest::newRow("shift-jis")
        << QByteArray::fromHex(
               "93fa95742c934597762c8be08a7a0a323032342f30332f31342c8358815b8370815b837d815b"
               "835083628367938c8b9e2c2d313230300a323032342f30332f31352c8b8b975e90558d9e2c32"
               "35303030300a")
        << QString::fromUtf8("日付,摘要,金額\n2024/03/14,スーパーマーケット東京,-1200\n2024/03/"
                             "15,給与振込,250000\n");
    QTest::newRow("windows-1251")
        << QByteArray::fromHex(
               "c4e0f2e03bceefe8f1e0ede8e53bd1f3ecece00a31342e30332e323032343bceefebe0f2e020"
               "e220ece0e3e0e7e8ede520cff0eee4f3eaf2fb3b2d3132302c35300a31352e30332e32303234"
               "3bc7e0f0efebe0f2e020e7e020ece0f0f23b35303030302c30300a")
        << QString::fromUtf8("Дата;Описание;Сумма\n14.03.2024;Оплата в магазине "
                             "Продукты;-120,50\n15.03.2024;Зарплата за март;50000,00\n");
    // A declaration still comes before the detector.
    QTest::newRow("declared 1252 over central european bytes")
        << QByteArray("CHARSET:1252\nP\xF8"
                      "evod \x8A\x9D"
                      "astn\xFD")
        << QStringLiteral("CHARSET:1252\nP\u00f8"
                          "evod \u0160\u009d"
                          "astn\u00fd");
    // Umlauts and ß in a German header must stay windows-1252 and not be taken for a Central
    // European set.
    QTest::newRow("german umlauts stay western")
        << QByteArray("Buchungstag;Empf\xE4nger;Betrag\n22.02.18;M\xFCller Gro\xDFhandel;-5,00\n")
        << QStringLiteral("Buchungstag;Empf\u00e4nger;Betrag\n22.02.18;M\u00fcller "
                          "Gro\u00dfhandel;-5,00\n");
}

void TestStatementText::decode()
{
    QFETCH(QByteArray, bytes);
    QTEST(DecodeStatementText(bytes), "text");
}

void TestStatementText::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // LF, CRLF and a lone CR each end a line. A final terminator adds no empty line, but blank
    // lines in the middle are kept.
    QTest::newRow("lf") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("crlf") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("cr") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("blank lines kept") << "a\n\nb" << QStringList{"a", "", "b"};
    // Empty text gives an empty list, not one empty line.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestStatementText::splitLines()
{
    QFETCH(QString, text);
    QTEST(SplitStatementLines(text), "lines");
}

void TestStatementText::unreadableFileThrows()
{
    QTemporaryDir dir;
    // A missing file throws std::runtime_error instead of returning no lines.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ReadStatementLines(dir.filePath(QStringLiteral("missing.ofx"))));
}

QTEST_GUILESS_MAIN(TestStatementText)
#include "tst_statement_text.moc"
