/*
 * Tests the language file format end to end. applyFile writes the bytes to xx.lng in a fresh
 * temporary folder, points a new translator at that folder with language "xx" and lets one
 * RecordingWindow be translated. It returns that window's pairs as "id:text|id:text". Each row
 * thus shows how lines are split, sections picked, ids parsed and broken, huge or odd input
 * handled. SplitLanguageFileLines and TLanguageFileContent are called directly where the split
 * lines or the section list are checked.
 */
#include "i18n/language_file.h"
#include "i18n/translator.h"
#include "recording_window.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// The language file format, read through the translator from real files on disk.
class TestLanguageFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this before each test function, so each one writes into its own empty folder.
    void init();
    void formatRules_data();
    void formatRules();
    void splitLines_data();
    void splitLines();
    void sectionNamesInFileOrder();
    void badFiles_data();
    void badFiles();
    void invalidUtf8();
    void nulBytes();
    void tenMegabyteLine();
    void thousandsOfSections();
    void hugeFileIsReadOnlyInPart();

private:
    // Writes xx.lng into the temporary folder and translates a window of the given section.
    QString applyFile(const QByteArray &content, const QString &section, int *posts = nullptr);

    // Replaced in every init; resetting the pointer deletes the previous QTemporaryDir, which
    // removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLanguageFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestLanguageFile::applyFile(const QByteArray &content, const QString &section, int *posts)
{
    QFile file(m_dir->filePath(QStringLiteral("xx.lng")));
    // A failed or short write returns a marker that no expected value matches, so the calling test
    // fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QStringLiteral("<could not write>");
    // Closing flushes the bytes before the translator reads the file.
    file.close();
    TQuillonTranslator translator(QStringLiteral("Penricot"), m_dir->path());
    translator.SetLanguage(QStringLiteral("xx"));
    RecordingWindow window(section);
    translator.Translate(&window);
    // The window is removed from the translator before it goes out of scope at the end of this
    // function.
    translator.RemoveForm(&window);
    if (posts)
        *posts = window.postTranslateCount;
    return window.lastPass();
}

void TestLanguageFile::formatRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("applied");

    // Spaces and tabs around ids and texts are trimmed, and the last line needs no line end.
    QTest::newRow("spaces around equals are optional")
        << QByteArray(
               "[TfmAbout]\r\n10001 = About\r\n10002=OK \r\n  10003 =Info\r\n\t10004\t=\tThanks")
        << "TfmAbout"
        << "10001:About|10002:OK|10003:Info|10004:Thanks";
    QTest::newRow("only the first equals sign splits") << QByteArray("[S]\r\n1=a = b=c") << "S"
                                                       << "1:a = b=c";
    QTest::newRow("section names ignore case") << QByteArray("[TDM]\r\n30001=Add new...") << "Tdm"
                                               << "30001:Add new...";
    // "[tfmabout]" matches the first header when case is ignored, so its lines are dropped and
    // only "1=first" applies.
    QTest::newRow("first occurrence of a section counts")
        << QByteArray("[TfmAbout]\r\n1=first\r\n[tfmabout]\r\n2=second") << "TfmAbout"
        << "1:first";
    QTest::newRow("an empty section is not recorded, a later one with lines counts")
        << QByteArray("[TfmAbout]\r\n\r\n[TfmAbout]\r\n1=second") << "TfmAbout"
        << "1:second";
    // TfmAbout has no lines and is not recorded, so the window gets the lines before the first
    // header.
    QTest::newRow("an empty section falls back to the default lines")
        << QByteArray("5=fallback\r\n[TfmAbout]\r\n[Other]\r\n1=x") << "TfmAbout"
        << "5:fallback";
    QTest::newRow("lines before the first header are the default section")
        << QByteArray("1=one\r\n2=two\r\n[Other]\r\n3=three") << "TfmMain"
        << "1:one|2:two";
    QTest::newRow("an explicit default header is the same section")
        << QByteArray("[---default---]\r\n7=seven") << "Anything"
        << "7:seven";
    QTest::newRow("no section and no default lines: nothing")
        << QByteArray("[Other]\r\n2=two") << "TfmMain"
        << "";
    // "21009=Tip [beta] more" is read as a header named "beta": TfmImportTransactions keeps only
    // 21008, and 21010 belongs to beta, as the next row shows.
    QTest::newRow("bracket in a text ends the section before it")
        << QByteArray("[TfmImportTransactions]\r\n21008=DD/MM/YYYY\r\n21009=Tip [beta] more\r\n"
                      "21010=Load")
        << "TfmImportTransactions"
        << "21008:DD/MM/YYYY";
    QTest::newRow("bracket in a text starts a section named by it")
        << QByteArray("[TfmImportTransactions]\r\n21009=Tip [beta] more\r\n21010=Load") << "beta"
        << "21010:Load";
    QTest::newRow("header without closing bracket")
        << QByteArray("[TfmMain\r\n29002=Today") << "TfmMain"
        << "29002:Today";
    QTest::newRow("header text after the bracket is ignored")
        << QByteArray("  [TfmMain] trailing\r\n29002=Today") << "TfmMain"
        << "29002:Today";
    // Ids are taken modulo 65536: 70000 - 65536 = 4464, so the first two lines share id 4464, and
    // 65536 becomes 0.
    QTest::newRow("ids wrap at 16 bits")
        << QByteArray("[S]\r\n70000=wrapped\r\n4464=plain\r\n65536=zero") << "S"
        << "4464:wrapped|4464:plain|0:zero";
    // A value too large to parse, like the 23-digit one, gives 0 rather than wrapping.
    QTest::newRow("an id that is not a number is 0")
        << QByteArray(
               "[S]\r\nabc=letters\r\n12x=mixed\r\n=no id\r\n99999999999999999999999=huge\r\n7=ok")
        << "S"
        << "0:letters|0:mixed|0:no id|0:huge|7:ok";
    QTest::newRow("a negative id wraps like any other") << QByteArray("[S]\r\n-1=minus") << "S"
                                                        << "65535:minus";
    QTest::newRow("a line without equals sign has an empty text")
        << QByteArray("[S]\r\n42\r\n43=") << "S"
        << "42:|43:";
    QTest::newRow("empty and blank lines are skipped")
        << QByteArray("[S]\r\n\r\n   \r\n\t\r\n1=a\r\n\r\n") << "S"
        << "1:a";
    // The literal is split so "1" is not taken into the last hex escape.
    QTest::newRow("byte order mark before default lines") << QByteArray("\xEF\xBB\xBF"
                                                                        "1=bom")
                                                          << "S"
                                                          << "1:bom";
    QTest::newRow("byte order mark before a header")
        << QByteArray("\xEF\xBB\xBF[S]\r\n1=bom") << "S"
        << "1:bom";
    QTest::newRow("LF line endings") << QByteArray("[S]\n1=a\n2=b\n") << "S"
                                     << "1:a|2:b";
    // Split for the same reason: "b" is a hex digit.
    QTest::newRow("UTF-8 texts") << QByteArray("[S]\r\n1=\xC3\x9C"
                                               "bersicht \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC")
                                 << "S" << QStringLiteral("1:Übersicht – 日本");
    QTest::newRow("placeholders and accelerators are kept as written")
        << QByteArray("[S]\r\n1=Save && &Process %s %d") << "S"
        << "1:Save && &Process %s %d";
}

void TestLanguageFile::formatRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, applied);
    int posts = 0;
    // posts receives the window's PostTranslate count.
    QCOMPARE(applyFile(content, section, &posts), applied);
    // The pass ends with PostTranslate also when nothing was applied.
    QCOMPARE(posts, 1);
}

void TestLanguageFile::splitLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");
    // Empty input and a lone byte order mark both give no lines.
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("only a byte order mark") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty lines kept for the parser")
        << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"};
    // A CR not followed by LF does not end a line and stays in the text.
    QTest::newRow("lone CR inside a line stays")
        << QByteArray("a\rb\r\n") << QStringList{QStringLiteral("a\rb")};
}

void TestLanguageFile::splitLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitLanguageFileLines(data), lines);
}

void TestLanguageFile::sectionNamesInFileOrder()
{
    TLanguageFileContent content;
    // "[Empty]" has no lines and is not listed; "[b]" repeats "B" when case is ignored, so its
    // "3=dup" is dropped. Lines before the first header form "---default---".
    content.Parse(QStringList{"0=d", "[B]", "1=b", "[a]", "2=a", "[Empty]", "[b]", "3=dup"});
    QCOMPARE(content.SectionNames(), (QStringList{"---default---", "B", "a"}));
    QVERIFY(content.Section(QStringLiteral("empty")) == nullptr);
    // Section returns the raw "id=text" lines, not parsed pairs.
    QCOMPARE(*content.Section(QStringLiteral("b")), QStringList{"1=b"});
    content.Clear();
    QVERIFY(content.IsEmpty());
    QVERIFY(content.Section(QStringLiteral("B")) == nullptr);
}

void TestLanguageFile::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("applied");

    // Binary garbage (without "[" so the section below stays the first of its name), then a
    // good section: the good part is used.
    QByteArray garbage;
    // A fixed seed gives the same 64 KiB on every run, so a failure can be reproduced.
    QRandomGenerator random(20240601);
    for (int i = 0; i < 64 * 1024; ++i) {
        const char byte = static_cast<char>(random.bounded(256));
        garbage.append(byte == '[' ? '\0' : byte);
    }
    QTest::newRow("binary bytes") << garbage + "\r\n[S]\r\n1=after garbage\r\n"
                                  << "1:after garbage";

    // The bare "[" on the last line is still a header; no section has lines, so nothing applies.
    QTest::newRow("only headers") << QByteArray("[S]\r\n[T]\r\n[") << "";
    QTest::newRow("empty file") << QByteArray() << "";
}

void TestLanguageFile::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, applied);
    QCOMPARE(applyFile(content, QStringLiteral("S")), applied);
}

void TestLanguageFile::invalidUtf8()
{
    // The readable lines are used; broken bytes become replacement characters.
    const QStringList pairs =
        applyFile(QByteArray("[S]\r\n1=ok\xC3\x28 bad\xFF\xFE\r\n2=fine\r\n\xF0\x9F\r\n3=end"),
                  QStringLiteral("S"))
            .split(QLatin1Char('|'));
    // Four pairs: the broken bytes neither drop nor merge lines.
    QCOMPARE(pairs.size(), 4);
    QVERIFY(pairs[0].startsWith(QStringLiteral("1:ok")));
    QVERIFY(pairs[0].contains(QChar(QChar::ReplacementCharacter)));
    QCOMPARE(pairs[1], QStringLiteral("2:fine"));
    // The line of broken bytes alone has no "=" and no number, so it applies as id 0.
    QVERIFY(pairs[2].startsWith(QStringLiteral("0:")));
    QCOMPARE(pairs[3], QStringLiteral("3:end"));
}

void TestLanguageFile::nulBytes()
{
    // The id part "1\0 2" is not a number, so this line applies as id 0, while the NUL inside its
    // text is kept; sizeof - 1 drops only the literal's terminator.
    static const char raw[] = "[S]\r\n1\0 2=a\0b\r\n3=c";
    const QByteArray content(raw, sizeof(raw) - 1);
    QCOMPARE(applyFile(content, QStringLiteral("S")),
             QStringLiteral("0:a") + QChar(0) + QStringLiteral("b|3:c"));
}

void TestLanguageFile::tenMegabyteLine()
{
    // A 10 MiB text in a single line must come through whole.
    const int length = 10 * 1024 * 1024;
    const QString result = applyFile(
        QByteArray("[S]\r\n1=") + QByteArray(length, 'x') + "\r\n2=after", QStringLiteral("S"));
    QCOMPARE(result,
             QStringLiteral("1:") + QString(length, QLatin1Char('x')) + QStringLiteral("|2:after"));
}

void TestLanguageFile::thousandsOfSections()
{
    QByteArray content;
    // 30000 sections S0 to S29999, each with one line whose id is its number, e.g. "[S7]" holds
    // "7=t7".
    for (int i = 0; i < 30000; ++i)
        content += "[S" + QByteArray::number(i) + "]\r\n" + QByteArray::number(i) + "=t" +
                   QByteArray::number(i) + "\r\n";
    QCOMPARE(applyFile(content, QStringLiteral("S0")), QStringLiteral("0:t0"));
    // The lowercase "s29999" finds the last section, so case-insensitive lookup holds at the far
    // end too.
    QCOMPARE(applyFile(content, QStringLiteral("s29999")), QStringLiteral("29999:t29999"));
    QCOMPARE(applyFile(content, QStringLiteral("S30000")), QString());

    TLanguageFileContent parsed;
    parsed.Parse(SplitLanguageFileLines(content));
    // No lines precede the first header, so no default section is counted among the 30000.
    QCOMPARE(parsed.SectionNames().size(), 30000);
}

void TestLanguageFile::hugeFileIsReadOnlyInPart()
{
    // Past 64 MiB the rest of a file is not read: the start is still used.
    QByteArray content("[S]\r\n1=start\r\n2=");
    content.append(QByteArray(65 * 1024 * 1024, 'y'));
    content.append("\r\n3=beyond the limit\r\n");
    const QString result = applyFile(content, QStringLiteral("S"));
    QVERIFY(result.startsWith(QStringLiteral("1:start|2:yyy")));
    QVERIFY(!result.contains(QStringLiteral("beyond")));
}

QTEST_GUILESS_MAIN(TestLanguageFile)
#include "tst_language_file.moc"
