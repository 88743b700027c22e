#include "import/statement_text.h"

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
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF"
                                             "Caf\xC3\xA9")
                               << cafe;
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE"
                                                "C\0a\0f\0\xE9\0",
                                                10)
                                  << cafe;
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\0C\0a\0f\0\xE9", 10) << cafe;
    QTest::newRow("plain utf-8") << QByteArray("Caf\xC3\xA9") << cafe;
    QTest::newRow("windows-1252 fallback")
        << QByteArray("Caf\xE9 \x80 \x93x\x94") << QStringLiteral("Caf\u00e9 \u20ac \u201cx\u201d");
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
    QTest::newRow("overlong is no utf-8")
        << QByteArray("\xC0\xAF") << QStringLiteral("\u00c0\u00af");
    QTest::newRow("surrogate is no utf-8")
        << QByteArray("\xED\xA0\x80") << QStringLiteral("\u00ed\u00a0\u20ac");
    QTest::newRow("cut sequence is no utf-8")
        << QByteArray("ab\xE2\x82") << QStringLiteral("ab\u00e2\u201a");
    QTest::newRow("empty") << QByteArray() << QString();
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
    QTest::newRow("lf") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("crlf") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("cr") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("blank lines kept") << "a\n\nb" << QStringList{"a", "", "b"};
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
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ReadStatementLines(dir.filePath(QStringLiteral("missing.ofx"))));
}

QTEST_GUILESS_MAIN(TestStatementText)
#include "tst_statement_text.moc"
