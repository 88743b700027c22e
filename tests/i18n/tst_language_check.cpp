/*
 * Tests CheckTranslation, which compares a translation file's bytes against the English file and
 * returns one problem line per fault, or an empty list when there are none. One test runs it over
 * every built-in language read from the resources. The other pits small hand-made files against a
 * fixed three-text English sample, each file built to trip one rule.
 */
#include "i18n/language_check.h"
#include "i18n/translator.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

class TestLanguageCheck : public QObject
{
    Q_OBJECT

private slots:
    void everyBuiltInTranslationIsComplete();
    void faultsAreFound_data();
    void faultsAreFound();
};

namespace {
// Returns an empty array when the file cannot be opened; callers treat empty as a failure.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// A window text added later without its translations fails here.
void TestLanguageCheck::everyBuiltInTranslationIsComplete()
{
    const QByteArray english = readAll(QStringLiteral(":/languages/LNG_EN"));
    QVERIFY(!english.isEmpty());
    // The count pins the built-in language list; adding or dropping a language means changing this
    // number.
    QCOMPARE(BuiltInLanguageCodes().size(), 27);
    for (const QString &code : BuiltInLanguageCodes()) {
        if (code == QStringLiteral("en"))
            continue;
        QVERIFY2(TQuillonTranslator::IsResourceLanguageFileAvailable(code), qPrintable(code));
        // The resource file name comes from GetResourceLanguageName rather than from the code
        // itself.
        const QByteArray translation = readAll(QStringLiteral(":/languages/LNG_") +
                                               TQuillonTranslator::GetResourceLanguageName(code));
        QVERIFY2(!translation.isEmpty(), qPrintable(code));
        const QStringList problems = CheckTranslation(english, translation);
        // At most 30 problem lines go into the failure message.
        QVERIFY2(problems.isEmpty(),
                 qPrintable(code + QStringLiteral(":\n") + problems.mid(0, 30).join('\n')));
    }
}

void TestLanguageCheck::faultsAreFound_data()
{
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<QString>("problem"); // empty: none expected
    const QByteArray header = "[TfmMain]\n";
    // The English sample also has a [credits] section, yet this file without one expects no
    // problems.
    QTest::newRow("complete") << header + "1=Da&tei\n2=%s von %d\n3=Speichern && &Beenden\n"
                              << QString();
    QTest::newRow("missing id") << header + "1=Da&tei\n2=%s von %d\n"
                                << QStringLiteral("[TfmMain] 3: missing");
    QTest::newRow("extra id") << header + "1=Da&tei\n2=%s von %d\n3=&B\n4=x\n"
                              << QStringLiteral("[TfmMain] 4: not in the English file");
    QTest::newRow("placeholders swapped")
        << header + "1=Da&tei\n2=%d von %s\n3=&B\n"
        << QStringLiteral("[TfmMain] 2: placeholders %d %s instead of %s %d");
    QTest::newRow("placeholder lost")
        << header + "1=Da&tei\n2=%s von\n3=&B\n"
        << QStringLiteral("[TfmMain] 2: placeholders %s instead of %s %d");
    QTest::newRow("accelerator lost") << header + "1=Datei\n2=%s von %d\n3=&B\n"
                                      << QStringLiteral("[TfmMain] 1: no keyboard accelerator (&)");
    QTest::newRow("only a literal ampersand")
        << header + "1=Datei && mehr\n2=%s %d\n3=&B\n"
        << QStringLiteral("[TfmMain] 1: no keyboard accelerator (&)");
    QTest::newRow("bracket") << header + "1=Da&tei [neu]\n2=%s von %d\n3=&B\n"
                             << QStringLiteral("line 2: \"[\" in the text");
    QTest::newRow("empty text") << header + "1=\n2=%s von %d\n3=&B\n"
                                << QStringLiteral("[TfmMain] 1: empty");
    // The explicit length keeps the embedded NUL, where a plain literal would end the data.
    QTest::newRow("NUL byte") << header + QByteArray("1=Da&tei\0x\n2=%s von %d\n3=&B\n", 27)
                              << QStringLiteral("[TfmMain] 1: control characters in the text");
    // The literal is split so "7" is not taken into the hex escape; the text holds ESC followed by
    // "7".
    QTest::newRow("escape") << header + "1=Da&tei\x1b"
                                        "7\n2=%s von %d\n3=&B\n"
                            << QStringLiteral("[TfmMain] 1: control characters in the text");
    QTest::newRow("other section") << QByteArray("[TfmAbout]\n1=Da&tei\n2=%s von %d\n3=&B\n")
                                   << QStringLiteral("[TfmMain] 1: missing");
    QTest::newRow("not UTF-8") << header + "1=Da&tei \xE4\n2=%s von %d\n3=&B\n"
                               << QStringLiteral("the file is not valid UTF-8");
}

void TestLanguageCheck::faultsAreFound()
{
    QFETCH(QByteArray, translation);
    QFETCH(QString, problem);
    const QByteArray english = "[credits]\n1=Team\n\n[TfmMain]\n1=&File\n2=%s of %d\n"
                               "3=Save && &Exit\n";
    // Fault rows check membership only, so a row still passes when the file shows further
    // problems.
    const QStringList problems = CheckTranslation(english, translation);
    if (problem.isEmpty())
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    else
        QVERIFY2(problems.contains(problem), qPrintable(problems.join('\n')));
}

QTEST_GUILESS_MAIN(TestLanguageCheck)
#include "tst_language_check.moc"
