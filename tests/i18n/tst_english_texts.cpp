/*
 * Checks the English language file that the translator falls back on when its folder holds no
 * language files. initTestCase loads the raw lines once into m_lines and parses them into
 * m_content. The id tests and the text table look up parsed sections, while the duplicate and
 * placeholder checks walk the raw lines, where repeats and order are still visible. ExpectedIds is
 * the reference that both id tests compare against. The last test goes through the translator
 * itself, using RecordingWindow to capture what each window receives.
 */
#include "i18n/language_file.h"
#include "i18n/translator.h"
#include "recording_window.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>

namespace {

// An inclusive run of ids: first and last are both expected, so {10206, 10206} names a single id.
struct IdRange
{
    int first;
    int last;
};

// One section and its id runs; several runs leave gaps out, e.g. TfmCategory skips 15010.
struct ExpectedSection
{
    const char *name;
    std::initializer_list<IdRange> ids;
};

// The ids for which the windows and the data module are given an English text, by section.
// Kept by hand from the windows' own descriptions, not from the language file.
const ExpectedSection ExpectedIds[] = {
    {"credits", {{1, 2}}},
    {"TfmAbout", {{10001, 10005}, {10010, 10012}}},
    {"TfmInitialSetup", {{10101, 10158}, {10206, 10206}}},
    {"TfmApproveTransactions", {{11001, 11010}}},
    {"TfmBackupSetup", {{12001, 12006}}},
    {"TfmBudgetFileManager", {{13001, 13012}}},
    {"TfmBulkDelete", {{14001, 14006}}},
    {"TfmCategory", {{15001, 15009}, {15011, 15017}}},
    {"TfmCSVConfig", {{16001, 16017}}},
    {"TfmDBPassword", {{17001, 17006}}},
    {"TfmReplaceDeletingCategory", {{18001, 18005}, {18008, 18008}}},
    {"TfmImportLoading", {{20001, 20003}}},
    {"TfmImportTransactions", {{21001, 21027}}},
    {"TfmImportRules", {{21101, 21109}}},
    {"TfmSetDBPassword", {{22001, 22007}}},
    {"TfmTransactionView", {{25001, 25008}}},
    {"TfmTransaction", {{28001, 28019}}},
    {"TfmWelcome", {{26001, 26016}}},
    {"TfmSchedule", {{27001, 27018}}},
    {"TfmMain",
     {{29002, 29061},
      {29063, 29113},
      {29115, 29127},
      {29129, 29141},
      {29180, 29180},
      {29190, 29194},
      {29300, 29305},
      {29400, 29408}}},
    {"TfmCharts", {{34001, 34008}}},
    {"TfmHistory", {{35001, 35008}}},
    {"TfmBudget", {{36001, 36011}}},
    {"TDM", {{30001, 30008}, {30010, 30012}, {30015, 30046}}},
    {"TfmSelfUpdate", {{31001, 31007}}},
    {"THelpWindow", {{33001, 33009}}},
    {"TfmSelfTranslate", {{32001, 32003}, {32005, 32005}, {32007, 32014}}},
    {"TfmUpdateCheck", {{64001, 64006}}},
};

} // namespace

// The built-in English translation: complete, well-formed and with the texts windows format.
class TestEnglishTexts : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this once before the other slots; it fills the two members they share, and a failure
    // here stops the whole run.
    void initTestCase();
    void everyListedIdHasItsText();
    void noStrayOrDuplicateEntries();
    void texts_data();
    void texts();
    void placeholdersAreOnlyTheFormattedOnes();
    void appliedThroughTheTranslator();

private:
    // Parsed sections of the English file, looked up by section name.
    TLanguageFileContent m_content;
    // The English file's lines as the translator returned them, in file order and including
    // headers.
    QStringList m_lines;
};

void TestEnglishTexts::initTestCase()
{
    // The folder holds no language files, so the English read here is the built-in one.
    QTemporaryDir emptyFolder;
    TQuillonTranslator translator(QStringLiteral("Penricot"), emptyFolder.path());
    QCOMPARE(translator.GetTranslationType(QStringLiteral("en")), 1);
    translator.GetLanguageFile(QStringLiteral("en"), m_lines);
    QVERIFY(!m_lines.isEmpty());
    m_content.Parse(m_lines);
}

void TestEnglishTexts::everyListedIdHasItsText()
{
    for (const ExpectedSection &section : ExpectedIds) {
        const QString name = QString::fromLatin1(section.name);
        // Section gives null for an absent section; QVERIFY2 leaves the slot before the
        // dereference below and names the section.
        const QStringList *lines = m_content.Section(name);
        QVERIFY2(lines, qPrintable(name));
        QMap<int, QString> texts;
        quint16 id = 0;
        QString text;
        // With a repeated id the later text replaces the earlier one in the map; the repeats
        // themselves are caught in noStrayOrDuplicateEntries.
        for (const QString &line : *lines) {
            ParseLanguageLine(line, id, text);
            texts.insert(id, text);
        }
        // Every id of every run must be present and non-empty; e.g. TfmAbout checks 10001-10005
        // and 10010-10012, eight ids, and says nothing of 10006-10009.
        for (const IdRange &range : section.ids) {
            for (int expected = range.first; expected <= range.last; ++expected) {
                const QString where = name + QLatin1Char(' ') + QString::number(expected);
                QVERIFY2(texts.contains(expected), qPrintable(where + QStringLiteral(" missing")));
                QVERIFY2(!texts.value(expected).isEmpty(), qPrintable(where + " is empty"));
            }
        }
    }
}

void TestEnglishTexts::noStrayOrDuplicateEntries()
{
    // expectedKeys holds "section/id" strings such as "TfmAbout/10003", so each line below is
    // checked with a single lookup.
    QSet<QString> expectedSections;
    QSet<QString> expectedKeys;
    for (const ExpectedSection &section : ExpectedIds) {
        expectedSections.insert(QString::fromLatin1(section.name));
        for (const IdRange &range : section.ids)
            for (int id = range.first; id <= range.last; ++id)
                expectedKeys.insert(QString::fromLatin1(section.name) + QLatin1Char('/') +
                                    QString::number(id));
    }
    // Walk the raw lines: a repeated section or id would be applied twice, the later text last.
    QSet<QString> seenSections;
    QSet<QString> seenKeys;
    QString section;
    quint16 id = 0;
    QString text;
    for (const QString &line : std::as_const(m_lines)) {
        if (line.isEmpty())
            continue;
        // A header must be "[name]" with a listed name seen once; the name is the text between the
        // brackets, e.g. "[TDM]" gives "TDM".
        if (line.startsWith(QLatin1Char('['))) {
            QVERIFY2(line.endsWith(QLatin1Char(']')), qPrintable(line));
            section = line.mid(1, line.size() - 2);
            QVERIFY2(expectedSections.contains(section), qPrintable(section));
            QVERIFY2(!seenSections.contains(section), qPrintable(section));
            seenSections.insert(section);
            continue;
        }
        // The parser reads a "[" inside a text as a new section header, so no text may contain
        // one; a line with no "=" is rejected too.
        QVERIFY2(!line.contains(QLatin1Char('[')), qPrintable(line));
        QVERIFY2(line.contains(QLatin1Char('=')), qPrintable(line));
        ParseLanguageLine(line, id, text);
        // Lines before the first header leave section empty, so their key "/id" is never listed
        // and fails: the file may have no default lines.
        const QString key = section + QLatin1Char('/') + QString::number(id);
        QVERIFY2(expectedKeys.contains(key), qPrintable(key + QStringLiteral(" is not listed")));
        QVERIFY2(!seenKeys.contains(key), qPrintable(key + QStringLiteral(" twice")));
        seenKeys.insert(key);
    }
    // Catches a listed section that is absent from the file; missing ids inside present sections
    // are left to everyListedIdHasItsText.
    QCOMPARE(seenSections, expectedSections);
}

void TestEnglishTexts::texts_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    // Texts that windows fill in or split, and the names of list entries in list order.
    QTest::newRow("about") << "TfmMain" << 29003 << "&About %s";
    QTest::newRow("file filter") << "TfmMain" << 29127 << "%s Files";
    QTest::newRow("bulk delete") << "TfmMain" << 29087
                                 << "Delete %d transactions between %s and %s?";
    QTest::newRow("nothing to delete")
        << "TfmMain" << 29101 << "No transactions found between %s and %s.";
    QTest::newRow("delete category") << "TfmMain" << 29086 << "Delete \"%s\" category?";
    QTest::newRow("category exists") << "TfmCategory" << 15013 << "Category \"%s\" already exists.";
    QTest::newRow("create failed")
        << "TDM" << 30002
        << "The application has tried to create a budget file and received this message: %s "
           "Would you like to report it?";
    QTest::newRow("new version") << "TfmSelfUpdate" << 31002 << "New version %s is available!";
    QTest::newRow("send by mail")
        << "TfmSelfTranslate" << 32013
        << "Unable to send the file. Please send us the file by email %s.";
    // "&&" is a literal ampersand and "&P" the accelerator; the text is compared exactly as
    // written.
    QTest::newRow("accelerators") << "TfmSchedule" << 27016 << "Save && &Process";
    QTest::newRow("loading label") << "TfmImportLoading" << 20002 << "Loaded so far:";
    QTest::newRow("unused column entry") << "TfmCSVConfig" << 16010 << "Do not use";
    QTest::newRow("single amount label") << "TfmCSVConfig" << 16006 << "Amount:";
    QTest::newRow("special category add") << "TDM" << 30001 << "Add new...";
    QTest::newRow("special category unknown") << "TDM" << 30020 << "Unknown";
    QTest::newRow("new alias") << "TDM" << 30018 << "My Finances";
    QTest::newRow("unknown rule prefix") << "TDM" << 30038 << "Type #";
    // This row and the next pin 30044 to "YTD Net" and 30045 to "YTD Out", so swapping the two ids
    // fails.
    QTest::newRow("year to date out, out of order") << "TDM" << 30045 << "YTD Out";
    QTest::newRow("year to date net, out of order") << "TDM" << 30044 << "YTD Net";
    QTest::newRow("restored")
        << "TfmMain" << 29116
        << "The database was restored from selected source. Previous database is moved to the "
           "Recycle Bin.";
    QTest::newRow("first default category") << "TfmInitialSetup" << 10108 << "Bank Charges";
    QTest::newRow("last default category") << "TfmInitialSetup" << 10143 << "Car Gas";
    QTest::newRow("income group") << "TfmInitialSetup" << 10152 << "Income";
    QTest::newRow("first income category") << "TfmInitialSetup" << 10153 << "Salary";
    QTest::newRow("last income category") << "TfmInitialSetup" << 10158 << "Other income";
    const char *const rules[] = {"Random",
                                 "Daily",
                                 "Weekly",
                                 "Bi-Weekly",
                                 "Semi-Monthly",
                                 "Every three weeks",
                                 "Every four weeks",
                                 "Monthly",
                                 "Every five weeks",
                                 "Every six weeks",
                                 "Yearly",
                                 "Every two months",
                                 "Every three months",
                                 "Every four months",
                                 "Every half-year"};
    // The fifteen rule names take consecutive ids, rule i at 30021 + i; e.g. "Bi-Weekly" at i = 3
    // is 30024 and "Every half-year" at i = 14 is 30035.
    for (int i = 0; i < 15; ++i)
        QTest::addRow("rule %d", i) << "TDM" << 30021 + i << QString::fromLatin1(rules[i]);
    const char *const columns[] = {"Schedule", "Date", "Category", "In", "Out", "Notes"};
    // The six columns take ids 11005 to 11010, the tail of the TfmApproveTransactions run.
    for (int i = 0; i < 6; ++i)
        QTest::addRow("approval column %d", i)
            << "TfmApproveTransactions" << 11005 + i << QString::fromLatin1(columns[i]);
}

void TestEnglishTexts::texts()
{
    QFETCH(QString, section);
    QFETCH(int, id);
    QFETCH(QString, text);
    const QStringList *lines = m_content.Section(section);
    QVERIFY(lines);
    QString found;
    quint16 lineId = 0;
    QString lineText;
    // The last line carrying the id wins, as in the map above; if none carries it, found stays
    // empty and the compare fails showing the expected text.
    for (const QString &line : *lines) {
        ParseLanguageLine(line, lineId, lineText);
        if (lineId == id)
            found = lineText;
    }
    QCOMPARE(found, text);
}

void TestEnglishTexts::placeholdersAreOnlyTheFormattedOnes()
{
    // Windows fill "%s" and "%d"; any other "%" form would reach the user or a formatter as is.
    for (const QString &line : std::as_const(m_lines)) {
        // The search resumes two characters past each "%", skipping the letter just checked; e.g.
        // "%s of %d" is checked at 0, then the next "%" is found at 6. A trailing "%" gives a null
        // next character and "%%" gives "%", so both fail.
        for (qsizetype at = line.indexOf(QLatin1Char('%')); at >= 0;
             at = line.indexOf(QLatin1Char('%'), at + 2)) {
            const QChar next = at + 1 < line.size() ? line.at(at + 1) : QChar();
            QVERIFY2(next == QLatin1Char('s') || next == QLatin1Char('d'), qPrintable(line));
        }
    }
}

void TestEnglishTexts::appliedThroughTheTranslator()
{
    // A second translator with an empty folder, so the built-in English arrives here through
    // SetLanguage and Translate instead of a direct read.
    QTemporaryDir emptyFolder;
    TQuillonTranslator translator(QStringLiteral("Penricot"), emptyFolder.path());
    translator.SetLanguage(QStringLiteral("en"));
    // The data module's class name differs in case from its section.
    RecordingWindow dm(QStringLiteral("Tdm"));
    RecordingWindow credits(QStringLiteral("credits"));
    translator.Translate(&dm);
    translator.Translate(&credits);
    QCOMPARE(dm.texts.value(30001), QStringLiteral("Add new..."));
    QCOMPARE(dm.texts.value(30046), QStringLiteral("Hold"));
    // credits lists ids 1 and 2, so exactly two texts arrive.
    QCOMPARE(credits.texts.size(), 2);
    // No text leaks from one section into another.
    QVERIFY(!dm.texts.contains(29002));
    // The windows are declared after the translator, so they are destroyed before it; both are
    // removed from it first.
    translator.RemoveForm(&dm);
    translator.RemoveForm(&credits);
}

QTEST_GUILESS_MAIN(TestEnglishTexts)
#include "tst_english_texts.moc"
