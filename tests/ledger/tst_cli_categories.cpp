// penricot-cli categories and category add, run as separate processes on a real budget file.

#include "budget_fixture.h"
#include "ledger/default_categories.h"
#include "shell/ini_constants.h"
#include "shell/utils.h"
#include "store/budget_file_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Runs the command-line program, whose path the build supplies, as a separate process and returns
// its exit code and captured output.
ProcessRun cli(const QStringList &args)
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args);
}

// Returns the first entry with that name, or an empty object, which tests check with isEmpty.
QJsonObject byName(const QJsonArray &list, const QString &name)
{
    for (const QJsonValue &v : list)
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    return {};
}

} // namespace

class TestCliCategories : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsOnEmptyFile();
    void defaultsRefusedOnFileWithCategories();
    void defaultsInTheUsersLanguage();
    void unusableTextsOfALanguageAreRefused();
    void addStoresAsTyped_data();
    void addStoresAsTyped();
    void addRefusesBadInput_data();
    void addRefusesBadInput();

private:
    // Path of the budget file in the fixture's temporary home, passed to every command.
    QString file;
    std::unique_ptr<BudgetFixture> fixture;
};

void TestCliCategories::init()
{
    fixture = std::make_unique<BudgetFixture>();
    file = fixture->home.file(QStringLiteral("budget.pnrc"));
    // The processes open the file themselves.
    fixture->dm->DBConnectionClose();
}

void TestCliCategories::cleanup()
{
    fixture.reset();
}

void TestCliCategories::defaultsOnEmptyFile()
{
    // A new file lists as an empty array until --defaults fills in the default set.
    ProcessRun run = cli({QStringLiteral("categories"), file});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QJsonDocument::fromJson(run.out).array().isEmpty());
    run = cli({QStringLiteral("categories"), file, QStringLiteral("--defaults")});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(list.size(), DefaultCategories::Count);
    const QJsonObject groceries = byName(list, QStringLiteral("Groceries"));
    QCOMPARE(groceries.value(QStringLiteral("group")).toString(), QStringLiteral("Food"));
    QCOMPARE(groceries.value(QStringLiteral("kind")).toString(), QStringLiteral("expense"));
    // Default categories carry no colour, so "color" is JSON null.
    QVERIFY(groceries.value(QStringLiteral("color")).isNull());
    const QJsonObject salary = byName(list, QStringLiteral("Salary"));
    QCOMPARE(salary.value(QStringLiteral("group")).toString(), QStringLiteral("Income"));
    QCOMPARE(salary.value(QStringLiteral("kind")).toString(), QStringLiteral("income"));
    // Listed by name, as the window lists them.
    QCOMPARE(list.first().toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Auto & Home Insurance"));
}

void TestCliCategories::defaultsRefusedOnFileWithCategories()
{
    // Seeds one category so the file is no longer empty.
    QCOMPARE(cli({QStringLiteral("category"), QStringLiteral("add"), file, QStringLiteral("--name"),
                  QStringLiteral("Mine"), QStringLiteral("--kind"), QStringLiteral("income")})
                 .exitCode,
             0);
    const ProcessRun run = cli({QStringLiteral("categories"), file, QStringLiteral("--defaults")});
    QCOMPARE(run.exitCode, 1);
    // --defaults exits 1 on a file with categories and adds nothing; the listing still has one
    // entry.
    QVERIFY(run.err.contains("already has categories"));
    QCOMPARE(QJsonDocument::fromJson(cli({QStringLiteral("categories"), file}).out).array().size(),
             1);
}

void TestCliCategories::defaultsInTheUsersLanguage()
{
    // A translation of the user's own in the data folder, chosen in the settings.
    QFile language(TBudgetFileStore::DataFolder() + QStringLiteral("xx.lng"));
    QVERIFY(language.open(QIODevice::WriteOnly));
    language.write("[TfmInitialSetup]\r\n10103=Essen\r\n10112=Lebensmittel\r\n");
    language.close();
    {
        // Scoped so the settings object is destroyed before the process starts.
        TSettingsStore settings(GetSettingsFileName());
        settings.WriteString(Ini::Language, QStringLiteral("xx"));
    }
    const ProcessRun run = cli({QStringLiteral("categories"), file, QStringLiteral("--defaults")});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(list.size(), DefaultCategories::Count);
    // Translated entries replace the English name and group; entries the file leaves out stay
    // English.
    QCOMPARE(byName(list, QStringLiteral("Lebensmittel")).value(QStringLiteral("group")).toString(),
             QStringLiteral("Essen"));
    QVERIFY(byName(list, QStringLiteral("Groceries")).isEmpty());
    QCOMPARE(byName(list, QStringLiteral("Car Gas")).value(QStringLiteral("group")).toString(),
             QStringLiteral("Transportation"));
}

// Names and groups a language gives empty or with control characters are refused, each
// logged with the file and the id; the English text stands in.
void TestCliCategories::unusableTextsOfALanguageAreRefused()
{
    const QString path = TBudgetFileStore::DataFolder() + QStringLiteral("xx.lng");
    QFile language(path);
    QVERIFY(language.open(QIODevice::WriteOnly));
    // Each of the five entries before the last holds text the program must refuse.
    static const char text[] = "[TfmInitialSetup]\r\n"
                               "10103=Es\x01sen\r\n"    // a group with a control character
                               "10108=\r\n"             // an empty name
                               "10109=Auto\0kredit\r\n" // a NUL inside the name
                               "10110=   \r\n"          // nothing but spaces
                               "10111=Caf\xc3\xa9\x1b"
                               "7\r\n" // an escape
                               "10112=Lebensmittel\r\n";
    // sizeof minus one writes the whole array, including the NUL inside one entry, but not the
    // final terminator.
    language.write(text, sizeof(text) - 1);
    language.close();
    {
        TSettingsStore settings(GetSettingsFileName());
        settings.WriteString(Ini::Language, QStringLiteral("xx"));
    }
    const ProcessRun run = cli({QStringLiteral("categories"), file, QStringLiteral("--defaults")});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(list.size(), DefaultCategories::Count);
    // Every name must be non-blank, and no name or group may contain a control character.
    for (const QJsonValue &v : list) {
        const QString name = v.toObject().value(QStringLiteral("name")).toString();
        const QString group = v.toObject().value(QStringLiteral("group")).toString();
        QVERIFY(!name.trimmed().isEmpty());
        for (const QString &text : {name, group})
            for (const QChar c : text)
                QVERIFY2(c.category() != QChar::Other_Control, qPrintable(text));
    }
    // The usable text is taken, the others are English.
    QCOMPARE(byName(list, QStringLiteral("Lebensmittel")).value(QStringLiteral("group")).toString(),
             QStringLiteral("Food"));
    for (const char *english : {"Bank Charges", "Car Finance", "Mortgage/Rent", "Cafe & Take out"})
        QVERIFY2(!byName(list, QString::fromLatin1(english)).isEmpty(), english);
    // Each refused id is logged to stderr, together with the file path and the section.
    for (const char *id : {"10103", "10108", "10109", "10110", "10111"})
        QVERIFY2(run.err.contains(path.toUtf8() + ": [TfmInitialSetup] " + id + ": "),
                 run.err.constData());
    // The usable entry is not logged.
    QVERIFY(!run.err.contains("10112"));
}

void TestCliCategories::addStoresAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("color");
    // The colour text the command prints and stores, which may differ from what was typed.
    QTest::addColumn<QString>("storedColor");
    QTest::newRow("sql-looking") << "x'); DROP TABLE categories;--"
                                 << "\"quoted\" group"
                                 << "clRed"
                                 << "clRed";
    QTest::newRow("unicode") << "Überweisung 日本 🍎"
                             << "Ελληνικά"
                             << "#336699"
                             << "$00996633";
    // Leading spaces are kept, while the two trailing spaces added below are trimmed.
    QTest::newRow("palette colour") << "  Lead kept"
                                    << ""
                                    << "$04999999"
                                    << "$04999999";
    QTest::newRow("no colour") << "Plain"
                               << ""
                               << ""
                               << "";
}

void TestCliCategories::addStoresAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, color);
    QFETCH(QString, storedColor);
    QStringList args{
        QStringLiteral("category"), QStringLiteral("add"),       file,
        QStringLiteral("--name"),   name + QStringLiteral("  "), QStringLiteral("--kind"),
        QStringLiteral("expense")};
    if (!group.isEmpty())
        args << QStringLiteral("--group") << group;
    if (!color.isEmpty())
        args << QStringLiteral("--color") << color;
    ProcessRun run = cli(args);
    QCOMPARE(run.exitCode, 0);
    const QJsonObject added = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(added.value(QStringLiteral("name")).toString(), name);
    QCOMPARE(added.value(QStringLiteral("group")).toString(), group);
    QCOMPARE(added.value(QStringLiteral("color")).toString(), storedColor);
    const QJsonArray list =
        QJsonDocument::fromJson(cli({QStringLiteral("categories"), file}).out).array();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().toObject().value(QStringLiteral("name")).toString(), name);
    // The program reads it back the same way.
    fixture->dm->DBConnectionOpen();
    fixture->dm->Categories().LoadCategories();
    QCOMPARE(fixture->dm->Categories().Categories().first()->FName, name);
    QCOMPARE(fixture->dm->Categories().Categories().first()->FGroupName, group);
}

void TestCliCategories::addRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("options");
    // 2 marks a usage or input error, 1 a refused duplicate.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << QStringList{"--kind", "expense"} << 2 << "usage";
    QTest::newRow("no kind") << QStringList{"--name", "A"} << 2 << "usage";
    QTest::newRow("refund is no kind")
        << QStringList{"--name", "A", "--kind", "refund"} << 2 << "expense or income";
    QTest::newRow("spaces only") << QStringList{"--name", "   ", "--kind", "expense"} << 2
                                 << "should not be empty";
    QTest::newRow("too long") << QStringList{"--name", QString(32, QLatin1Char('n')), "--kind",
                                             "expense"}
                              << 2 << "at most 31";
    QTest::newRow("unreadable colour")
        << QStringList{"--name", "A", "--kind", "expense", "--color", "reddish"} << 2
        << "cannot read the colour";
    // The duplicate check ignores case and kind: "FOOD" as income clashes with "Food" as expense.
    QTest::newRow("same name in other case") << QStringList{"--name", "FOOD", "--kind", "income"}
                                             << 1 << "Category \"FOOD\" already exists.";
}

void TestCliCategories::addRefusesBadInput()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Seeds "Food" so the duplicate row has something to clash with.
    QCOMPARE(cli({QStringLiteral("category"), QStringLiteral("add"), file, QStringLiteral("--name"),
                  QStringLiteral("Food"), QStringLiteral("--kind"), QStringLiteral("expense")})
                 .exitCode,
             0);
    const ProcessRun run =
        cli(QStringList{QStringLiteral("category"), QStringLiteral("add"), file} + options);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    // A refused add writes nothing, so the file still holds only the seeded category.
    QCOMPARE(QJsonDocument::fromJson(cli({QStringLiteral("categories"), file}).out).array().size(),
             1);
}

// Runs the tests under a full application object.
QTEST_MAIN(TestCliCategories)
#include "tst_cli_categories.moc"
