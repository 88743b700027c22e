/*
 * Unit tests for the language translator. They cover how it finds .lng files across an ordered
 * folder list, names its built-in resources and classifies a code as user file, resource or
 * nothing. They also cover how it feeds text ids to registered windows, describes locales, builds
 * the language menu and chooses the language at start-up. init gives each test fresh temporary
 * data and program folders, and makeTranslator searches data before program with US English as its
 * locale. RecordingWindow's texts map, PostTranslate count and optional per-text callback make
 * each translation pass observable. Each test that registers a window removes it before the window
 * is destroyed.
 */
#include "i18n/language_menu.h"
#include "i18n/translator.h"
#include "recording_window.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// Returns true only if the file opened and every byte was written. Opening WriteOnly truncates an
// existing file, which the tests use to edit a language file in place.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lookupOrder();
    void fileNames();
    void resourceNames_data();
    void resourceNames();
    void builtInResourceSlots();
    void translationTypes_data();
    void translationTypes();
    void getLanguageFile();

    void translateRegistersOnce();
    void setLanguageRetranslatesInRegistrationOrder();
    void removedWindowIsNotTranslated();
    void windowRemovedDuringPass();
    void missingIdKeepsPreviousText();
    void editedFileTakesEffectForNextWindow();

    void localeInfo_data();
    void localeInfo();
    void defaultAvailableLanguage_data();
    void defaultAvailableLanguage();

    void languageMenu();
    void languageMenuOverSystemLocales();

    void switchLanguage_data();
    void switchLanguage();
    void startupChoice_data();
    void startupChoice();
    void startupChoiceFallsBackWhenSwitchFails();

    void processWideTranslator();

private:
    QString data(const QString &name) const { return m_data->filePath(name); }
    QString program(const QString &name) const { return m_program->filePath(name); }
    std::unique_ptr<TQuillonTranslator> makeTranslator() const;

    // Recreated by init and deleted by cleanup, so each test and data row starts with empty
    // folders.
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_program;
};

void TestTranslator::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<QTemporaryDir>();
    // Fails early if either temporary folder could not be created.
    QVERIFY(m_data->isValid() && m_program->isValid());
}

void TestTranslator::cleanup()
{
    m_data.reset();
    m_program.reset();
}

// Searches the data folder first, then the program folder, as after start-up.
std::unique_ptr<TQuillonTranslator> TestTranslator::makeTranslator() const
{
    auto translator =
        std::make_unique<TQuillonTranslator>(QStringLiteral("Penricot"), m_program->path());
    // The program folder was given to the constructor. Putting the data folder first gives the
    // search order data, then program.
    translator->AddPathFirst(m_data->path());
    // A fixed locale keeps every default language independent of the machine running the tests.
    translator->SetCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    return translator;
}

void TestTranslator::lookupOrder()
{
    auto translator = makeTranslator();
    QVERIFY(writeFile(data(QStringLiteral("en.lng")), "[TfmAbout]\r\n10001=from data folder"));
    QVERIFY(writeFile(program(QStringLiteral("en.lng")), "[TfmAbout]\r\n10001=from program"));
    translator->SetLanguage(QStringLiteral("en"));

    RecordingWindow about(QStringLiteral("TfmAbout"));
    translator->Translate(&about);
    QCOMPARE(about.texts.value(10001), QStringLiteral("from data folder"));
    // Type 0 means the text came from a user .lng file.
    QCOMPARE(translator->GetTranslationType(), 0);

    QVERIFY(QFile::remove(data(QStringLiteral("en.lng"))));
    // Setting the same code again re-reads the files, so the program folder's copy now supplies
    // the text.
    translator->SetLanguage(QStringLiteral("en"));
    QCOMPARE(about.texts.value(10001), QStringLiteral("from program"));
    QCOMPARE(translator->GetTranslationType(), 0);

    QVERIFY(QFile::remove(program(QStringLiteral("en.lng"))));
    translator->SetLanguage(QStringLiteral("en"));
    // With neither file present, the built-in English resource supplies the text, reported as type
    // 1.
    QCOMPARE(about.texts.value(10001), QStringLiteral("About"));
    QCOMPARE(translator->GetTranslationType(), 1);
    translator->RemoveForm(&about);
}

void TestTranslator::fileNames()
{
    auto translator = makeTranslator();
    // PathList holds cleaned paths with a trailing slash, so the expected values are built the
    // same way.
    const QString dataFolder = QDir::cleanPath(m_data->path()) + QLatin1Char('/');
    const QString programFolder = QDir::cleanPath(m_program->path()) + QLatin1Char('/');
    QCOMPARE(translator->PathList(), (QStringList{dataFolder, programFolder}));
    // The first folder in the list is the one new files are written to.
    QCOMPARE(translator->GetPathToWrite(), dataFolder);

    // With a folder: that folder, whether or not the file exists; the current code when empty.
    translator->SetLanguage(QStringLiteral("de-de"));
    QCOMPARE(translator->GetFileName(QString(), QStringLiteral("/some/where")),
             QStringLiteral("/some/where/de-de.lng"));
    QCOMPARE(translator->GetFileName(QStringLiteral("fr-fr"), QStringLiteral("/x/")),
             QStringLiteral("/x/fr-fr.lng"));
    // Without: the first folder that has it, else the candidate in the last folder.
    QCOMPARE(translator->GetFileName(), programFolder + QStringLiteral("de-de.lng"));
    QVERIFY(writeFile(program(QStringLiteral("de-de.lng")), "[S]\r\n1=x"));
    // The file now exists only in the program folder, so that path is returned.
    QCOMPARE(translator->GetFileName(), programFolder + QStringLiteral("de-de.lng"));
    QVERIFY(writeFile(data(QStringLiteral("de-de.lng")), "[S]\r\n1=x"));
    // Once the data folder also has the file, that copy wins because the data folder comes first
    // in the list.
    QCOMPARE(translator->GetFileName(), dataFolder + QStringLiteral("de-de.lng"));
    // A folder named like a language file is not one.
    QVERIFY(QDir(m_data->path()).mkdir(QStringLiteral("sv-se.lng")));
    QCOMPARE(translator->GetFileName(QStringLiteral("sv-se")),
             programFolder + QStringLiteral("sv-se.lng"));
    QVERIFY(!translator->IsTranslationAvailable(QStringLiteral("sv-se")));

    // Adding a folder that is already listed does not change the order.
    translator->AddPathFirst(m_program->path() + QStringLiteral("/"));
    // The extra trailing slash still matches the listed program folder. That folder neither moves
    // to the front nor appears twice.
    QCOMPARE(translator->PathList(), (QStringList{dataFolder, programFolder}));
}

void TestTranslator::resourceNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // The name is the code upper-cased with only its first dash turned into an underscore, and the
    // resource file name adds the LNG_ prefix. For example, pt-br becomes PT_BR and then
    // LNG_PT_BR.
    QTest::newRow("language only") << "en"
                                   << "EN";
    QTest::newRow("with country") << "pt-br"
                                  << "PT_BR";
    QTest::newRow("only the first dash") << "sr-latn-rs"
                                         << "SR_LATN-RS";
    QTest::newRow("already upper case") << "ZH-CN"
                                        << "ZH_CN";
}

void TestTranslator::resourceNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(TQuillonTranslator::GetResourceLanguageName(code), name);
    auto translator = makeTranslator();
    QCOMPARE(translator->GetResourceLanguageFileName(code), QStringLiteral("LNG_") + name);
    // With no argument, GetResourceLanguageFileName uses the current language's code.
    translator->SetLanguage(code);
    QCOMPARE(translator->GetResourceLanguageFileName(), QStringLiteral("LNG_") + name);
}

void TestTranslator::builtInResourceSlots()
{
    // The resource names of BuiltInLanguageCodes in the order that function returns them.
    // Comparing the lists also checks that order.
    const QStringList expected = {
        "LNG_AR_SY", "LNG_DA_DK", "LNG_DE_DE", "LNG_EL_GR", "LNG_EN",    "LNG_ES",    "LNG_ET_EE",
        "LNG_FR_CA", "LNG_FR_FR", "LNG_HE_IL", "LNG_HR",    "LNG_HR_HR", "LNG_HU_HU", "LNG_ID_ID",
        "LNG_IT_IT", "LNG_LT_LT", "LNG_LV_LV", "LNG_NB_NO", "LNG_NL",    "LNG_PL_PL", "LNG_PT",
        "LNG_PT_BR", "LNG_RO_RO", "LNG_RU",    "LNG_TR_TR", "LNG_UK",    "LNG_ZH_CN"};
    auto translator = makeTranslator();
    QStringList resourceNames;
    for (const QString &code : BuiltInLanguageCodes()) {
        // Built-in codes are stored in lower case only.
        QCOMPARE(code, code.toLower());
        resourceNames.append(translator->GetResourceLanguageFileName(code));
    }
    QCOMPARE(resourceNames, expected);

    // English ships; whatever else is built in sits in one of the slots.
    QVERIFY(TQuillonTranslator::IsResourceLanguageFileAvailable(QStringLiteral("en")));
    int resources = 0;
    // Walks the compiled-in :/languages folder. Each file there must carry one of the expected
    // names, but not every name needs a file.
    QDirIterator it(QStringLiteral(":/languages"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        QVERIFY2(expected.contains(it.fileName()), qPrintable(it.fileName()));
        ++resources;
    }
    QVERIFY(resources >= 1);
    // Availability needs an exact slot: en-us has none of its own, and an empty code matches
    // nothing.
    QVERIFY(!TQuillonTranslator::IsResourceLanguageFileAvailable(QStringLiteral("en-us")));
    QVERIFY(!TQuillonTranslator::IsResourceLanguageFileAvailable(QString()));
}

void TestTranslator::translationTypes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    // Type 0 is a .lng file in a searched folder, 1 is a built-in resource only and 2 is neither.
    // A file takes precedence over a resource with the same code.
    QTest::newRow("user file") << "xx" << 0;
    QTest::newRow("user file over resource") << "en" << 0;
    // Expected type is 1, not 0: en.lng does not count for EN, while the resource name is
    // upper-cased either way.
    QTest::newRow("resource only, other case") << "EN" << 1;
    QTest::newRow("nothing") << "yy" << 2;
    // default.lng exists, yet the code default still gives type 2.
    QTest::newRow("default never translates") << "default" << 2;
    // Codes with path parts are rejected even though the files they point to were written.
    QTest::newRow("path in the code") << "../xx" << 2;
    QTest::newRow("separator in the code") << "sub/xx" << 2;
    // An empty code means the current language, which is default on a new translator.
    QTest::newRow("empty means current (default)") << "" << 2;
}

void TestTranslator::translationTypes()
{
    QFETCH(QString, code);
    QFETCH(int, type);
    // The data folder sits inside another folder, so a code with "../" would reach a real file.
    QTemporaryDir outer;
    QVERIFY(QDir(outer.path()).mkpath(QStringLiteral("data/sub")));
    const QString folder = outer.filePath(QStringLiteral("data/"));
    // Every file a row could reach is written, so a type of 2 shows the code was rejected rather
    // than the file missing.
    for (const char *name : {"xx.lng", "en.lng", "default.lng", "sub/xx.lng", "../xx.lng"})
        QVERIFY(writeFile(folder + QLatin1String(name), "[S]\r\n1=x"));
    // Here the data folder is the translator's only search folder; there is no AddPathFirst.
    TQuillonTranslator translator(QStringLiteral("Penricot"), folder);
    QCOMPARE(translator.GetTranslationType(code), type);
    // IsTranslationAvailable is true exactly when the type is 0 or 1.
    QCOMPARE(translator.IsTranslationAvailable(code), type != 2);
}

void TestTranslator::getLanguageFile()
{
    auto translator = makeTranslator();
    QVERIFY(
        writeFile(data(QStringLiteral("xx.lng")), "\xEF\xBB\xBF[S]\r\n1=\xC3\xA9t\xC3\xA9\r\n"));
    QStringList lines;
    translator->GetLanguageFile(QStringLiteral("xx"), lines);
    QCOMPARE(lines, (QStringList{"[S]", QStringLiteral("1=été")}));

    // No en.lng was written, so these lines come from the built-in resource.
    translator->GetLanguageFile(QStringLiteral("en"), lines);
    QVERIFY(lines.contains(QStringLiteral("[TfmAbout]")));
    QVERIFY(lines.contains(QStringLiteral("10001=About")));

    // Neither file nor resource: the list stays as it was.
    lines = QStringList{"kept"};
    translator->GetLanguageFile(QStringLiteral("yy"), lines);
    QCOMPARE(lines, QStringList{"kept"});
}

void TestTranslator::translateRegistersOnce()
{
    auto translator = makeTranslator();
    // A null window is accepted and reported as success.
    QVERIFY(translator->Translate(nullptr));
    RecordingWindow window(QStringLiteral("TfmAbout"));
    // Translate both registers a window and applies the current language to it.
    QVERIFY(!translator->IsRegistered(&window));
    QVERIFY(translator->Translate(&window));
    // A second call on the same window must not add a second registration.
    QVERIFY(translator->Translate(&window));
    QVERIFY(translator->IsRegistered(&window));
    // Language "default": no lines, but each pass still ends with PostTranslate.
    QVERIFY(window.applied.isEmpty());
    QCOMPARE(window.postTranslateCount, 2);
    translator->SetLanguage(QStringLiteral("en"));
    // Registered once: one more pass, not two.
    QCOMPARE(window.postTranslateCount, 3);
    QCOMPARE(window.texts.value(10001), QStringLiteral("About"));
    translator->RemoveForm(&window);
    QVERIFY(!translator->IsRegistered(&window));
}

void TestTranslator::setLanguageRetranslatesInRegistrationOrder()
{
    auto translator = makeTranslator();
    QStringList log;
    RecordingWindow main(QStringLiteral("TfmMain"), &log);
    RecordingWindow dm(QStringLiteral("Tdm"), &log);
    RecordingWindow about(QStringLiteral("TfmAbout"), &log);
    // Registration order (dm, main, about) differs from creation order (main, dm, about), so the
    // log shows the pass follows registration.
    translator->Translate(&dm);
    translator->Translate(&main);
    translator->Translate(&about);
    // Drops the entries logged by the registering calls, so only the SetLanguage pass is checked.
    log.clear();
    translator->SetLanguage(QStringLiteral("en"));
    QCOMPARE(log, (QStringList{"Tdm", "TfmMain", "TfmAbout"}));
    QCOMPARE(translator->GetLanguage(), QStringLiteral("en"));
    QCOMPARE(dm.texts.value(30020), QStringLiteral("Unknown"));
    QCOMPARE(main.texts.value(29002), QStringLiteral("Today"));
    for (RecordingWindow *window : {&main, &dm, &about})
        translator->RemoveForm(window);
}

void TestTranslator::removedWindowIsNotTranslated()
{
    auto translator = makeTranslator();
    RecordingWindow first(QStringLiteral("TfmAbout"));
    RecordingWindow second(QStringLiteral("TfmAbout"));
    translator->Translate(&first);
    translator->Translate(&second);
    translator->RemoveForm(&first);
    translator->RemoveForm(&first); // twice is harmless
    translator->SetLanguage(QStringLiteral("en"));
    // first received no lines under default before it was removed, so an empty map shows the en
    // pass skipped it.
    QVERIFY(first.texts.isEmpty());
    QCOMPARE(second.texts.value(10001), QStringLiteral("About"));
    translator->RemoveForm(&second);
}

void TestTranslator::windowRemovedDuringPass()
{
    // A window that closes another while it is translated: the closed one is not touched.
    auto translator = makeTranslator();
    RecordingWindow closer(QStringLiteral("TfmAbout"));
    auto closed = std::make_unique<RecordingWindow>(QStringLiteral("TfmAbout"));
    translator->Translate(&closer);
    translator->Translate(closed.get());
    // The callback runs for each text applied to closer. On the first one it unregisters and
    // destroys the other window in the middle of the pass.
    closer.onTranslate = [&](quint16, const QString &) {
        if (closed) {
            translator->RemoveForm(closed.get());
            closed.reset();
        }
    };
    // closer was registered first, so it is reached before the window it destroys.
    translator->SetLanguage(QStringLiteral("en"));
    QVERIFY(!closed);
    QCOMPARE(closer.texts.value(10001), QStringLiteral("About"));
    translator->RemoveForm(&closer);
}

void TestTranslator::missingIdKeepsPreviousText()
{
    auto translator = makeTranslator();
    QVERIFY(writeFile(data(QStringLiteral("aa.lng")), "[TfmAbout]\r\n10001=A-About\r\n10002=A-OK"));
    QVERIFY(writeFile(data(QStringLiteral("bb.lng")), "[TfmAbout]\r\n10001=B-About"));
    RecordingWindow window(QStringLiteral("TfmAbout"));
    translator->Translate(&window);
    // aa sets both ids and bb sets only 10001, so 10002 keeps the aa text A-OK after the switch to
    // bb.
    translator->SetLanguage(QStringLiteral("aa"));
    translator->SetLanguage(QStringLiteral("bb"));
    QCOMPARE(window.texts.value(10001), QStringLiteral("B-About"));
    QCOMPARE(window.texts.value(10002), QStringLiteral("A-OK"));
    // A language without any translation leaves every text as it was.
    translator->SetLanguage(QStringLiteral("zz"));
    QCOMPARE(window.texts.value(10001), QStringLiteral("B-About"));
    translator->RemoveForm(&window);
}

void TestTranslator::editedFileTakesEffectForNextWindow()
{
    auto translator = makeTranslator();
    QVERIFY(writeFile(data(QStringLiteral("aa.lng")), "[TfmAbout]\r\n10001=before"));
    translator->SetLanguage(QStringLiteral("aa"));
    RecordingWindow first(QStringLiteral("TfmAbout"));
    translator->Translate(&first);
    // The file is rewritten after the language was set. second reads the new content while first
    // keeps its old text, so a file change reaches windows translated afterwards without touching
    // earlier ones.
    QVERIFY(writeFile(data(QStringLiteral("aa.lng")), "[TfmAbout]\r\n10001=after"));
    RecordingWindow second(QStringLiteral("TfmAbout"));
    translator->Translate(&second);
    QCOMPARE(first.texts.value(10001), QStringLiteral("before"));
    QCOMPARE(second.texts.value(10001), QStringLiteral("after"));
    translator->RemoveForm(&first);
    translator->RemoveForm(&second);
}

void TestTranslator::localeInfo_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("withCountry");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("country");
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // code is the language plus '-' and the lower-case country when withCountry is true. caption
    // is language, " - ", native language name and, when withCountry, " ( native country name )".
    // country is the lower-case country code whether or not it is shown.
    QTest::newRow("de-DE with country") << de << true << "de-de"
                                        << "de - Deutsch ( Deutschland )"
                                        << "de";
    QTest::newRow("de-DE without country") << de << false << "de"
                                           << "de - Deutsch"
                                           << "de";
    QTest::newRow("de-AT uses the plain language name")
        << QLocale(QLocale::German, QLocale::Austria) << true << "de-at"
        << QStringLiteral("de - Deutsch ( Österreich )") << "at";
    QTest::newRow("en-US with country") << us << true << "en-us"
                                        << "en - English ( United States )"
                                        << "us";
    QTest::newRow("en-GB without country")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << false << "en"
        << "en - English"
        << "gb";
    QTest::newRow("pt-BR") << QLocale(QLocale::Portuguese, QLocale::Brazil) << true << "pt-br"
                           << QStringLiteral("pt - português ( Brasil )") << "br";
    QTest::newRow("Dutch is Nederlands, not the Flemish form")
        << QLocale(QLocale::Dutch, QLocale::Netherlands) << false << "nl"
        << QStringLiteral("nl - Nederlands") << "nl";
    QTest::newRow("nb-NO") << QLocale(QLocale::NorwegianBokmal, QLocale::Norway) << true << "nb-no"
                           << QStringLiteral("nb - norsk bokmål ( Norge )") << "no";
    QTest::newRow("C locale counts as US English") << QLocale::c() << true << "en-us"
                                                   << "en - English ( United States )"
                                                   << "us";
}

void TestTranslator::localeInfo()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, withCountry);
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(QString, country);
    const TMyLocaleInfo info = TQuillonTranslator::GetMyLocaleInfo(locale, withCountry);
    QCOMPARE(info.CountryLanguage, code);
    QCOMPARE(info.Caption, caption);
    QCOMPARE(info.Country, country);
    QCOMPARE(info.Language, code.left(2));
    // LocaleID is 0 for every row here.
    QCOMPARE(info.LocaleID, 0u);
    QCOMPARE(TQuillonTranslator::GetLanguageForLocale(locale, withCountry), code);

    auto translator = makeTranslator();
    translator->SetCurrentLocale(locale);
    QCOMPARE(translator->GetDefaultCountry(), country);
    // GetDefaultLanguage includes the country whatever withCountry is, and GetInstallerLocale
    // returns the locale given to SetCurrentLocale.
    QCOMPARE(translator->GetDefaultLanguage(),
             TQuillonTranslator::GetLanguageForLocale(locale, true));
    QCOMPARE(translator->GetInstallerLocale(), locale);
}

void TestTranslator::defaultAvailableLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("language");
    const QLocale deDE(QLocale::German, QLocale::Germany);
    const QLocale deAT(QLocale::German, QLocale::Austria);
    // English locales and C pick the built-in en without any file.
    QTest::newRow("en-US selects en")
        << QLocale(QLocale::English, QLocale::UnitedStates) << QStringList() << "en";
    QTest::newRow("en-GB selects en")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << QStringList() << "en";
    QTest::newRow("C locale selects en") << QLocale::c() << QStringList() << "en";
    QTest::newRow("no translation: default")
        << QLocale(QLocale::Swahili, QLocale::Kenya) << QStringList() << "default";
    // de-de alone does not count for Austria. The result falls back to default unless a plain de
    // file exists, as in the next row.
    QTest::newRow("de-AT with only de-de: default") << deAT << QStringList{"de-de"} << "default";
    QTest::newRow("de-AT with de") << deAT << QStringList{"de-de", "de"} << "de";
    // With both files present, the code with the country is tried before the plain language.
    QTest::newRow("country code before language code")
        << deDE << QStringList{"de", "de-de"} << "de-de";
    QTest::newRow("a user file for the locale's country")
        << QLocale(QLocale::English, QLocale::Canada) << QStringList{"en-ca"} << "en-ca";
}

void TestTranslator::defaultAvailableLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, files);
    QFETCH(QString, language);
    auto translator = makeTranslator();
    // Files go in the program folder, last in the search list, which is still enough for them to
    // be found.
    for (const QString &code : files)
        QVERIFY(writeFile(program(code + QStringLiteral(".lng")), "[S]\r\n1=x"));
    translator->SetCurrentLocale(locale);
    QCOMPARE(translator->GetDefaultAvailableLanguage(), language);
}

void TestTranslator::languageMenu()
{
    auto translator = makeTranslator();
    QVERIFY(writeFile(data(QStringLiteral("de-de.lng")), "[S]\r\n1=x"));
    QVERIFY(writeFile(program(QStringLiteral("xx.lng")), "[S]\r\n1=x"));
    // Locales with neither a user file nor a built-in resource, such as de-AT here, produce no
    // item, and locales mapping to the same code share one item.
    const QList<QLocale> locales = {
        QLocale(QLocale::German, QLocale::Austria), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::English, QLocale::UnitedKingdom)};

    translator->SetLanguage(QStringLiteral("EN"));
    QList<TLanguageMenuItem> items = BuildLanguageMenuItems(*translator, locales);
    // German only for de-DE (no de-at file); English once for both English locales; French
    // from the built-in file.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].Caption, QStringLiteral("de - Deutsch ( Deutschland )"));
    QCOMPARE(items[0].Code, QStringLiteral("de-de"));
    QVERIFY(!items[0].Checked);
    // English items use the plain code en and drop the country from the caption, while German and
    // French keep theirs.
    QCOMPARE(items[1].Caption, QStringLiteral("en - English"));
    QCOMPARE(items[1].Code, QStringLiteral("en"));
    QVERIFY(items[1].Checked); // the current language without regard to case
    QCOMPARE(items[2].Caption, QStringLiteral("fr - français ( France )"));
    QCOMPARE(items[2].Code, QStringLiteral("fr-fr"));

    translator->SetLanguage(QStringLiteral("de-de"));
    items = BuildLanguageMenuItems(*translator, locales);
    QCOMPARE(items.size(), 3);
    // After the switch, only the German item is checked.
    QVERIFY(items[0].Checked);
    QVERIFY(!items[1].Checked && !items[2].Checked);
}

void TestTranslator::languageMenuOverSystemLocales()
{
    auto translator = makeTranslator();
    QVERIFY(writeFile(data(QStringLiteral("pt-br.lng")), "[S]\r\n1=x"));
    QVERIFY(writeFile(data(QStringLiteral("pt.lng")), "[S]\r\n1=x"));
    translator->SetLanguage(QStringLiteral("pt-br"));
    // Without an explicit list, the menu is built over the system's locales.
    const QList<TLanguageMenuItem> items = BuildLanguageMenuItems(*translator);
    QStringList captions;
    QStringList codes;
    QStringList checked;
    for (const TLanguageMenuItem &item : items) {
        captions.append(item.Caption);
        codes.append(item.Code);
        if (item.Checked)
            checked.append(item.Code);
    }
    // One item per built-in language: every English locale collapses into one; Brazil gets its
    // own, other Portuguese locales share the plain one.
    QStringList builtIn = BuiltInLanguageCodes();
    builtIn.sort();
    codes.sort();
    // Sorting both lists compares them as sets, since the menu's order is not under test here.
    QCOMPARE(codes, builtIn);
    QVERIFY(captions.contains(QStringLiteral("en - English")));
    QVERIFY(captions.contains(QStringLiteral("pt - português")));
    QVERIFY(captions.contains(QStringLiteral("pt - português ( Brasil )")));
    // Only the exact current code is checked; pt stays unchecked although it shares the language
    // of pt-br.
    QCOMPARE(checked, QStringList{QStringLiteral("pt-br")});
}

void TestTranslator::switchLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("switched");
    QTest::newRow("another language") << "xx" << true;
    // Switching to the active language does nothing and reports false.
    QTest::newRow("the active language") << "en" << false;
    QTest::newRow("empty") << "" << false;
    // A code with path parts is refused, and the settings are left untouched.
    QTest::newRow("not a language code") << "../../evil" << false;
    // The comparison is exact: other letter case is a switch.
    QTest::newRow("active language in other case") << "EN" << true;
}

void TestTranslator::switchLanguage()
{
    QFETCH(QString, code);
    QFETCH(bool, switched);
    TestHome home;
    TSettingsStore storage(home.file(QStringLiteral("penricot.ini")));
    auto translator = makeTranslator();
    QVERIFY(writeFile(data(QStringLiteral("xx.lng")), "[TfmMain]\r\n29002=Heute"));
    translator->SetLanguage(QStringLiteral("en"));
    RecordingWindow main(QStringLiteral("TfmMain"));
    translator->Translate(&main);
    QSignalSpy spy(translator.get(), &TQuillonTranslator::LanguageSwitched);

    // Only when SwitchLanguage returns true does it emit LanguageSwitched with the new code, store
    // that code under Ini::Language and retranslate registered windows.
    QCOMPARE(SwitchLanguage(*translator, storage, code), switched);
    QCOMPARE(spy.size(), switched ? 1 : 0);
    QCOMPARE(translator->GetLanguage(), switched ? code : QStringLiteral("en"));
    // A second store over the same file shows what was saved to it.
    TSettingsStore reread(home.file(QStringLiteral("penricot.ini")));
    if (switched) {
        QCOMPARE(spy.at(0).at(0).toString(), code);
        QCOMPARE(reread.ReadString(Ini::Language), code);
        // Two PostTranslate calls: one from the registering Translate and one from the switch.
        QCOMPARE(main.postTranslateCount, 2);
    } else {
        QVERIFY(!reread.ValueStored(Ini::Language));
        QCOMPARE(main.postTranslateCount, 1);
    }
    if (code == QLatin1String("xx"))
        QCOMPARE(main.texts.value(29002), QStringLiteral("Heute"));
    translator->RemoveForm(&main);
}

void TestTranslator::startupChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("language");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // An empty stored value means nothing is written, so the locale decides, here giving the
    // built-in en.
    QTest::newRow("nothing stored: automatic") << "" << english << "en";
    QTest::newRow("stored language with a file in the data folder") << "xx" << english << "xx";
    // A stored code with no file or resource is passed over in favour of the locale's language.
    QTest::newRow("stored language without translation") << "yy" << english << "en";
    // A stored default is treated like nothing stored.
    QTest::newRow("stored default") << "default" << english << "en";
    // No built-in German: the user's own de-de.lng in the data folder is the locale's language.
    QTest::newRow("user's file for the locale") << "" << german << "de-de";
    QTest::newRow("user's file, stored language without translation") << "yy" << german << "de-de";
    QTest::newRow("stored language wins over the user's file") << "en" << german << "en";
}

void TestTranslator::startupChoice()
{
    QFETCH(QString, stored);
    QFETCH(QLocale, locale);
    QFETCH(QString, language);
    TestHome home;
    TSettingsStore storage(home.file(QStringLiteral("penricot.ini")));
    if (!stored.isEmpty())
        storage.WriteString(Ini::Language, stored);
    QTemporaryDir dataFolder;
    // Both files sit only in the folder passed to ChooseInterfaceLanguage, so they are found only
    // after that call adds the folder to the search list.
    QVERIFY(writeFile(dataFolder.filePath(QStringLiteral("xx.lng")), "[S]\r\n1=x"));
    QVERIFY(
        writeFile(dataFolder.filePath(QStringLiteral("de-de.lng")), "[TfmMain]\r\n29002=Heute"));

    TQuillonTranslator translator(QStringLiteral("Penricot"), m_program->path());
    translator.SetCurrentLocale(locale);
    // Starts from the locale's language as found over the program folder alone.
    translator.SetLanguage(translator.GetDefaultAvailableLanguage());
    RecordingWindow main(QStringLiteral("TfmMain"));
    translator.Translate(&main);
    // Adds the data folder in front, then uses the stored language if it has a translation, else
    // the locale's default.
    ChooseInterfaceLanguage(translator, storage, dataFolder.path());
    QCOMPARE(translator.GetLanguage(), language);
    // The data folder becomes the folder new files are written to.
    QCOMPARE(translator.GetPathToWrite(), QDir::cleanPath(dataFolder.path()) + QLatin1Char('/'));
    if (language == QLatin1String("de-de"))
        QCOMPARE(main.texts.value(29002), QStringLiteral("Heute"));
    // Choosing at start does not rewrite the setting.
    QCOMPARE(TSettingsStore(storage.fileName()).ReadString(Ini::Language), stored);
    translator.RemoveForm(&main);
}

void TestTranslator::startupChoiceFallsBackWhenSwitchFails()
{
    TestHome home;
    TSettingsStore storage(home.file(QStringLiteral("penricot.ini")));
    storage.WriteString(Ini::Language, QStringLiteral("xx"));
    QVERIFY(writeFile(data(QStringLiteral("xx.lng")), "[Tdm]\r\n30020=Broken"));
    TQuillonTranslator translator(QStringLiteral("Penricot"), m_program->path());
    translator.SetCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    RecordingWindow dm(QStringLiteral("Tdm"));
    // Throws when given the xx text, so applying xx fails part-way through.
    dm.onTranslate = [](quint16, const QString &text) {
        if (text == QLatin1String("Broken"))
            throw std::runtime_error("cannot apply");
    };
    translator.Translate(&dm);
    // The switch to the stored xx throws. The choice then falls back to en and retranslates, so
    // the window shows the English text for 30020 again.
    ChooseInterfaceLanguage(translator, storage, m_data->path());
    QCOMPARE(translator.GetLanguage(), QStringLiteral("en"));
    QCOMPARE(dm.texts.value(30020), QStringLiteral("Unknown"));
    translator.RemoveForm(&dm);
}

void TestTranslator::processWideTranslator()
{
    SetTranslatorAppName(QStringLiteral("Penricot"));
    // Translator() returns the same process-wide instance on every call.
    TQuillonTranslator &translator = Translator();
    QCOMPARE(&Translator(), &translator);
    const QString programFolder =
        QDir::cleanPath(QCoreApplication::applicationDirPath()) + QLatin1Char('/');
    // The executable's folder is the last search folder.
    QCOMPARE(translator.PathList().constLast(), programFolder);
    // Before any data folder is added, the shared translator is in its default available language.
    QCOMPARE(translator.GetLanguage(), translator.GetDefaultAvailableLanguage());

    // TranslatorWithPath puts the folder first and returns the shared instance. Calling it twice
    // still leaves a single data entry, as the list check below shows.
    QCOMPARE(&TranslatorWithPath(m_data->path()), &translator);
    TranslatorWithPath(m_data->path());
    const QString dataFolder = QDir::cleanPath(m_data->path()) + QLatin1Char('/');
    QCOMPARE(translator.PathList(), (QStringList{dataFolder, programFolder}));
    QCOMPARE(translator.GetPathToWrite(), dataFolder);
}

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
