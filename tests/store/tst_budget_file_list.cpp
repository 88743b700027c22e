/*
 * Tests TBudgetFileList, which holds budget file entries (file name and alias) and loads and saves
 * them through an INI settings file with a DBFiles Count and one BudgetFileN section per entry.
 * Each test builds its own store in a QTemporaryDir, or passes nullptr when only in-memory
 * behaviour is checked, and then covers loading, saving with path cutting, alias generation,
 * case-sensitive lookups, the default-file key "DB" and choosing a new file name in a folder.
 */
#include "shell/settings_store.h"
#include "store/budget_file_list.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestBudgetFileList : public QObject
{
    Q_OBJECT

private slots:
    void loadSkipsEmptyFileNames();
    void saveRoundTripAndCut();
    void newAlias();
    void lookupsAreCaseSensitive();
    void defaultFile();
    void newFileName();
};

// QVERIFY returns only from this helper, so a failed open is reported but the calling test keeps
// running.
static void writeFile(const QString &name, const QByteArray &data)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void TestBudgetFileList::loadSkipsEmptyFileNames()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("penricot.ini"));
    writeFile(ini, "[DBFiles]\nCount=4\n"
                   "[BudgetFile0]\nFileName=/a.pnrc\nAlias=Home\n"
                   "[BudgetFile1]\nFileName=\nAlias=Ghost\n"
                   "[BudgetFile2]\nFileName=/c.pnrc\n"
                   "[BudgetFile3]\nFileName=/d\xff.pnrc\nAlias=Bad bytes\n");
    TSettingsStore store(ini);
    TBudgetFileList list(&store);
    // Entries with an empty file name, or with a file name holding a byte that is not valid UTF-8,
    // are skipped; a missing alias defaults to "File" plus the section number, which is why
    // BudgetFile2 becomes File2 even though it is second in the list.
    QVERIFY(list.LoadBudgetFiles());
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.GetBudgetFileByIndex(0)->FAlias, QStringLiteral("Home"));
    QCOMPARE(list.GetBudgetFileByIndex(1)->FFileName, QStringLiteral("/c.pnrc"));
    QCOMPARE(list.GetBudgetFileByIndex(1)->FAlias, QStringLiteral("File2")); // alias default
    // Indexes outside the list, including negative ones, return null.
    QVERIFY(!list.GetBudgetFileByIndex(2));
    QVERIFY(!list.GetBudgetFileByIndex(-1));
}

void TestBudgetFileList::saveRoundTripAndCut()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("penricot.ini"));
    const QString longPath = QStringLiteral("/home/") + QString(300, QChar(0x00E9)); // 2 bytes each
    {
        TSettingsStore store(ini);
        TBudgetFileList list(&store);
        list.Add(QStringLiteral("/x/One.pnrc"), QStringLiteral("Zoë's"));
        list.Add(longPath, QStringLiteral("Long"));
        // Scoped so that the store and list reading the file back below are new objects.
        QVERIFY(list.SaveBudgetFiles());
    }
    TSettingsStore store(ini);
    TBudgetFileList list(&store);
    list.LoadBudgetFiles();
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.GetBudgetFileByIndex(0)->FAlias, QStringLiteral("Zoë's"));
    const QString cut = list.GetBudgetFileByIndex(1)->FFileName;
    QVERIFY(cut.toUtf8().size() <= 255);
    QVERIFY(longPath.startsWith(cut));
    // A path longer than 255 UTF-8 bytes is cut at a character boundary: 6 + 600 bytes gives 6 +
    // 124 × 2 = 254, since a further 2-byte character would make 256.
    QCOMPARE(cut.toUtf8().size(), 254); // "/home/" is 6 bytes, then whole 2-byte characters
    QCOMPARE(store.ReadInteger(QStringLiteral("DBFiles\\Count")), 2);
}

void TestBudgetFileList::newAlias()
{
    // A null store is enough for checks that never touch the settings file.
    TBudgetFileList list(nullptr);
    const QString base = QStringLiteral("My Finances");
    QCOMPARE(list.GetNewBudgetAlias(base), base);
    list.Add(QStringLiteral("/a"), QStringLiteral("My Finances 2"));
    list.Add(QStringLiteral("/b"), QStringLiteral("My Finances"));
    // An unused base name is returned as it is; once it is taken, numbers count up from 2 until
    // one is free, and "My Finances 2" is taken, so 3 is chosen.
    QCOMPARE(list.GetNewBudgetAlias(base), QStringLiteral("My Finances 3"));
}

void TestBudgetFileList::lookupsAreCaseSensitive()
{
    TBudgetFileList list(nullptr);
    TBudgetFile *home = list.Add(QStringLiteral("/a.pnrc"), QStringLiteral("Home"));
    QVERIFY(!list.IsBudgetFileAliasExists(QStringLiteral("home")));
    QVERIFY(list.IsBudgetFileAliasExists(QStringLiteral("Home")));
    // Passing an entry leaves it out of the check, so an entry never clashes with its own alias.
    QVERIFY(!list.IsBudgetFileAliasExists(QStringLiteral("Home"), home)); // skipped entry
    QVERIFY(!list.IsBudgetFileFileNameExists(QStringLiteral("/A.pnrc")));
    QCOMPARE(list.GetBudgetFileByFileName(QStringLiteral("/a.pnrc")), home);
    list.Remove(home);
    QCOMPARE(list.Count(), 0);
}

void TestBudgetFileList::defaultFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("penricot.ini"));
    TSettingsStore store(ini);
    TBudgetFileList list(&store);
    TBudgetFile *a = list.Add(QStringLiteral("/a.pnrc"), QStringLiteral("A"));
    QVERIFY(!list.IsBudgetFileDefault(a));
    list.SetDefaultBudgetFileName(a);
    QVERIFY(list.IsBudgetFileDefault(a));
    // Setting the default writes its file name under "DB" at once, so a fresh store sees it;
    // passing nullptr removes the key.
    QCOMPARE(TSettingsStore(ini).ReadString(QStringLiteral("DB")), QStringLiteral("/a.pnrc"));
    list.SetDefaultBudgetFileName(nullptr);
    QVERIFY(!TSettingsStore(ini).ValueStored(QStringLiteral("DB")));
    QVERIFY(!list.IsBudgetFileDefault(a));
}

void TestBudgetFileList::newFileName()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QCOMPARE(TBudgetFileList::GetNewBudgetFileName(folder, false),
             folder + QStringLiteral("penricot.pnrc"));
    writeFile(folder + QStringLiteral("penricot.pnrc"), "x");
    writeFile(folder + QStringLiteral("penricot2.mdb"), "x");
    int pumped = 0;
    // A candidate counts as taken when either its .pnrc or its .mdb exists: penricot and penricot2
    // are rejected and penricot3 is chosen, with the callback called once per candidate, three
    // times in all.
    QCOMPARE(TBudgetFileList::GetNewBudgetFileName(folder, false, [&] { ++pumped; }),
             folder + QStringLiteral("penricot3.pnrc"));
    QCOMPARE(pumped, 3);
    // With true, the existing penricot.pnrc is returned as it stands.
    QCOMPARE(TBudgetFileList::GetNewBudgetFileName(folder, true),
             folder + QStringLiteral("penricot.pnrc"));
}

QTEST_GUILESS_MAIN(TestBudgetFileList)
#include "tst_budget_file_list.moc"
