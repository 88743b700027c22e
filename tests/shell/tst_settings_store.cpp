/*
 * Checks that the settings store maps backslash paths to INI sections and keys, reads and writes
 * booleans, integers, strings, UTF-8 strings and lists, and keeps the old file when broken files
 * or failed writes get in the way. Each test uses its own temporary folder, often seeds the file
 * with raw bytes through writeAll, and checks the file text through readAll. With AutoFlush on,
 * each Write reaches the file at once; with it off, changes wait for Flush. main doubles as a
 * child writer process, which the interrupted-write test kills part way through writing.
 */
#include "shell/settings_store.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares as having no
// text.
QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open records a test failure but returns only from this helper, so the calling test
// keeps running.
void writeAll(const QString &fileName, const QByteArray &data)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Child mode for the interrupted-write test: rewrite the file forever until killed.
int runWriter(const QString &fileName)
{
    TSettingsStore store(fileName);
    // Two hundred thousand characters make each file write large, so a kill has room to land
    // inside one.
    const QString big(200000, QLatin1Char('x'));
    for (int i = 0;; ++i) {
        // Number and Payload are held back and reach the file together with End when the write
        // after AutoFlush is turned on goes out. A file on disk therefore shows either all three
        // new values or none.
        store.AutoFlush = false;
        store.WriteInteger(QStringLiteral("Gen\\Number"), i);
        store.WriteString(QStringLiteral("Gen\\Payload"), big);
        store.AutoFlush = true;
        store.WriteString(QStringLiteral("Gen\\End"), QStringLiteral("complete"));
    }
    return 0;
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void pathAddressing();
    void booleans_data();
    void booleans();
    void listsShrink();
    void utf8Form_data();
    void utf8Form();
    void invalidUtf8ReadsEmpty();
    void firstUseCreatesFileAndFolder();
    void garbageFile();
    void unreadableValuesTakeDefaults_data();
    void unreadableValuesTakeDefaults();
    void customListLayout();
    void interruptedWriteLeavesOldFile();
    void unwritableFolderKeepsOldFile();
    void numbersAndListsAreBounded();
    void shortWriteKeepsOldFileAndIsReported();
};

// A key with no section lands in DM. In a deeper path the last part is the key and the rest,
// backslashes kept, names the section: A\B\C becomes section A\B and key C. A forward slash does
// not split anything.
void TestSettingsStore::pathAddressing()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("penricot.ini"));
    {
        TSettingsStore store(name);
        store.WriteInteger(QStringLiteral("launches"), 7);
        store.WriteString(QStringLiteral("Backup\\Location"), QStringLiteral("/tmp/b"));
        store.WriteString(QStringLiteral("A\\B\\C"), QStringLiteral("deep"));
        store.WriteInteger(QStringLiteral("Import/QIFDateFormat"), 1);
    }
    const QByteArray text = readAll(name);
    QVERIFY(text.contains("[DM]\nlaunches=7\nImport/QIFDateFormat=1\n"));
    QVERIFY(text.contains("[Backup]\nLocation=/tmp/b\n"));
    QVERIFY(text.contains("[A\\B]\nC=deep\n"));

    TSettingsStore again(name);
    QCOMPARE(again.ReadInteger(QStringLiteral("launches")), 7);
    // The explicit DM section reaches the same value as the bare key.
    QCOMPARE(again.ReadInteger(QStringLiteral("DM\\launches")), 7);
    // Section and key lookup ignores case.
    QCOMPARE(again.ReadString(QStringLiteral("a\\b\\c")), QStringLiteral("deep"));
    // Part of a section path does not match: A\C is not in A\B.
    QVERIFY(!again.ValueStored(QStringLiteral("A\\C")));
    again.DeleteValue(QStringLiteral("launches"));
    QCOMPARE(again.ReadInteger(QStringLiteral("launches"), -3), -3);
    // DeleteValue removes the line from the file itself, not only from memory.
    QVERIFY(!readAll(name).contains("launches"));
}

// Y, yes and TRUE read as true, and n, no and False as false, whatever the case. A number is true
// unless it is 0. Any other text, or an empty value, leaves the default.
void TestSettingsStore::booleans_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Y") << QByteArray("Y") << false << true;
    QTest::newRow("yes") << QByteArray("yes") << false << true;
    QTest::newRow("TRUE") << QByteArray("TRUE") << false << true;
    QTest::newRow("no") << QByteArray("no") << true << false;
    QTest::newRow("n") << QByteArray("n") << true << false;
    QTest::newRow("False") << QByteArray("False") << true << false;
    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("-5") << QByteArray("-5") << false << true;
    QTest::newRow("garbage keeps default") << QByteArray("maybe") << true << true;
    QTest::newRow("empty keeps default") << QByteArray("") << true << true;
}

void TestSettingsStore::booleans()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    // The bare key flag is looked up in DM, so the raw file puts it there.
    writeAll(name, "[DM]\nflag=" + stored + "\n");
    TSettingsStore store(name);
    QCOMPARE(store.ReadBoolean(QStringLiteral("flag"), defaultValue), expected);
    store.WriteBoolean(QStringLiteral("flag2"), true);
    // A stored true is always written as TRUE.
    QVERIFY(readAll(name).contains("flag2=TRUE"));
}

// A list is a section holding Count and then Item0, Item1 and so on. Writing a shorter list must
// remove the leftover items from the file.
void TestSettingsStore::listsShrink()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    TSettingsStore store(name);
    store.WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"),
                          {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    store.WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"), {QStringLiteral("z")});
    const QByteArray text = readAll(name);
    QVERIFY(text.contains("[Backup\\HistoryList\\Home]\nCount=1\nItem0=z\n"));
    QVERIFY(!text.contains("Item1"));
    QVERIFY(!text.contains("Item2"));
    TSettingsStore again(name);
    QCOMPARE(again.ReadStringList(QStringLiteral("Backup\\HistoryList\\Home")),
             QStringList{QStringLiteral("z")});
    // A list that was never written reads as empty.
    QCOMPARE(again.ReadStringList(QStringLiteral("Nothing\\Here")), QStringList());
}

// WriteUtf8String keeps at most 255 UTF-8 bytes and never splits a character. In the boundary row,
// 254 bytes plus the 2 bytes of é make 256, so é and everything after it are dropped.
void TestSettingsStore::utf8Form_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString ascii300(300, QLatin1Char('a'));
    QTest::newRow("short unicode")
        << QStringLiteral("/home/zoë/Bü€get.pnrc") << QStringLiteral("/home/zoë/Bü€get.pnrc");
    QTest::newRow("ascii cut to 255") << ascii300 << ascii300.left(255);
    // 254 ASCII bytes then "é" (2 bytes): the cut may not split the character.
    QTest::newRow("cut at character boundary")
        << QString(254, QLatin1Char('a')) + QStringLiteral("éz") << QString(254, QLatin1Char('a'));
    // 85 three-byte characters fill exactly 255 bytes.
    QTest::newRow("exact 255 bytes") << QString(86, QChar(0x20AC)) << QString(85, QChar(0x20AC));
}

// The store is reopened, so the value is read back from the file and not from memory.
void TestSettingsStore::utf8Form()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    {
        TSettingsStore store(name);
        store.WriteUtf8String(QStringLiteral("BudgetFile0\\FileName"), value);
    }
    TSettingsStore store(name);
    const QString read = store.ReadUtf8String(QStringLiteral("BudgetFile0\\FileName"));
    QCOMPARE(read, expected);
    QVERIFY(read.toUtf8().size() <= 255);
}

// Bytes that are not valid UTF-8 give an empty string, not the supplied default, while a valid
// two-byte sequence decodes to é.
void TestSettingsStore::invalidUtf8ReadsEmpty()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    writeAll(name, "[BudgetFile0]\nFileName=/home/\xff\xfe/x.pnrc\nAlias=Caf\xc3\xa9\n");
    TSettingsStore store(name);
    QCOMPARE(
        store.ReadUtf8String(QStringLiteral("BudgetFile0\\FileName"), QStringLiteral("default")),
        QString());
    QCOMPARE(store.ReadUtf8String(QStringLiteral("BudgetFile0\\Alias")), QStringLiteral("Café"));
}

// Neither the file nor its two missing parent folders exist until the first write, which creates
// them all.
void TestSettingsStore::firstUseCreatesFileAndFolder()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("deep/er/penricot.ini"));
    TSettingsStore store(name);
    QCOMPARE(store.ReadInteger(QStringLiteral("launches"), 0), 0);
    QVERIFY(!QFile::exists(name)); // reading creates nothing
    store.WriteInteger(QStringLiteral("launches"), 1);
    QVERIFY(QFile::exists(name));
}

// The store must read past lines it cannot use and must keep them when it rewrites the file.
void TestSettingsStore::garbageFile()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    QByteArray garbage;
    garbage += "\x00\x01\x02 binary \xff\xfe\n";
    garbage += "line without equals sign\n";
    garbage += "[DM]\n";
    garbage += "launches=not a number\n";
    garbage += "language=de-de\n";
    garbage += "language=fr\n"; // duplicate key: the first wins
    garbage += "huge=" + QByteArray(2 * 1024 * 1024, 'h') + "\n";
    garbage += "; a comment someone wrote\n";
    garbage += "[Other\n"; // header without "]"
    garbage += "keep=me\n";
    garbage += "[dm]\n"; // the same section again, other case
    garbage += "Netbook=1\n";
    // The explicit length keeps the NUL bytes, which a plain string literal would end at.
    garbage += QByteArray("\x00=\x00\n", 4);
    writeAll(name, garbage);

    TSettingsStore store(name);
    // A value that is not a number gives the default.
    QCOMPARE(store.ReadInteger(QStringLiteral("launches"), 0), 0);
    QCOMPARE(store.ReadString(QStringLiteral("language")), QStringLiteral("de-de"));
    // The second header, in lower case, continues DM, so Netbook is found under the bare key.
    QCOMPARE(store.ReadInteger(QStringLiteral("Netbook"), -1), 1);
    // A header missing its closing bracket still starts section Other.
    QCOMPARE(store.ReadString(QStringLiteral("Other\\keep")), QStringLiteral("me"));
    // The two-mebibyte value is read whole, with no length limit.
    QCOMPARE(store.ReadString(QStringLiteral("huge")).size(), 2 * 1024 * 1024);

    // Rewriting the file after one change must keep every other entry and the comment line.
    store.WriteInteger(QStringLiteral("launches"), 4);
    TSettingsStore again(name);
    QCOMPARE(again.ReadInteger(QStringLiteral("launches")), 4);
    QCOMPARE(again.ReadString(QStringLiteral("language")), QStringLiteral("de-de"));
    QCOMPARE(again.ReadString(QStringLiteral("Other\\keep")), QStringLiteral("me"));
    QCOMPARE(again.ReadInteger(QStringLiteral("Netbook"), -1), 1);
    QVERIFY(readAll(name).contains("; a comment someone wrote"));
}

// ReadInteger takes the value only when the whole trimmed text is an int: trailing text, a value
// past int range, or empty text all give the default 42. A leading $ reads hexadecimal, so FF
// gives 255.
void TestSettingsStore::unreadableValuesTakeDefaults_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("text") << QByteArray("abc") << 42;
    QTest::newRow("trailing text") << QByteArray("12abc") << 42;
    QTest::newRow("overflow") << QByteArray("99999999999") << 42;
    QTest::newRow("empty") << QByteArray("") << 42;
    QTest::newRow("spaces around") << QByteArray("  17 ") << 17;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("hex") << QByteArray("$FF") << 255;
}

void TestSettingsStore::unreadableValuesTakeDefaults()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    writeAll(name, "[DM]\nNetbook=" + stored + "\n");
    TSettingsStore store(name);
    QCOMPARE(store.ReadInteger(QStringLiteral("Netbook"), 42), expected);
}

// WriteList stores Count under the path and calls back once for each index, so the callback can
// put the items anywhere. ReadList reads Count, calls back with each index and the list path, and
// returns the count.
void TestSettingsStore::customListLayout()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    TSettingsStore store(name);
    const QStringList files{QStringLiteral("/a.pnrc"), QStringLiteral("/b.pnrc")};
    // The count is cast because QStringList::size returns qsizetype.
    store.WriteList(QStringLiteral("DBFiles"), int(files.size()),
                    [&](TSettingsStore &s, int n, const QString &) {
                        s.WriteUtf8String(QStringLiteral("BudgetFile%1\\FileName").arg(n),
                                          files.at(n));
                    });
    QStringList read;
    const int count = store.ReadList(
        QStringLiteral("DBFiles"), [&](const TSettingsStore &s, int n, const QString &path) {
            QCOMPARE(path, QStringLiteral("DBFiles"));
            read << s.ReadUtf8String(QStringLiteral("BudgetFile%1\\FileName").arg(n));
        });
    QCOMPARE(count, 2);
    QCOMPARE(read, files);
    QVERIFY(readAll(name).contains("[DBFiles]\nCount=2\n"));
}

// Seeds the file with End and keep, then five times starts this same program as a writer child,
// kills it with SIGKILL and reopens the file. After every kill the file must be the old one or a
// whole new one: End and keep unchanged, and Payload either absent or complete.
void TestSettingsStore::interruptedWriteLeavesOldFile()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    {
        TSettingsStore store(name);
        store.WriteString(QStringLiteral("Gen\\End"), QStringLiteral("complete"));
        store.WriteString(QStringLiteral("keep"), QStringLiteral("this"));
    }
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENRICOT_TEST_WRITER"), name);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // The wait grows by 70 ms each round, from 150 to 430 ms, so the kills land at different
        // points of a write.
        QTest::qWait(150 + round * 70);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        TSettingsStore store(name);
        QCOMPARE(store.ReadString(QStringLiteral("Gen\\End")), QStringLiteral("complete"));
        QCOMPARE(store.ReadString(QStringLiteral("keep")), QStringLiteral("this"));
        const QString payload = store.ReadString(QStringLiteral("Gen\\Payload"));
        QVERIFY(payload.isEmpty() || payload.size() == 200000);
    }
}

// Only the folder loses write permission. Flush must report failure, and the old file must still
// hold its original bytes.
void TestSettingsStore::unwritableFolderKeepsOldFile()
{
    // Root ignores folder permissions, so the write would succeed and the check would mean
    // nothing.
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    writeAll(name, "[DM]\nlaunches=3\n");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    TSettingsStore store(name);
    store.WriteInteger(QStringLiteral("launches"), 9);
    QVERIFY(!store.Flush());
    // Write permission is restored so that QTemporaryDir can delete the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readAll(name), QByteArray("[DM]\nlaunches=3\n"));
}

// A minimum and maximum clamp what is read: 2147483647 becomes 20 and -2147483648 becomes 0, while
// a missing key still gives the default 3.
void TestSettingsStore::numbersAndListsAreBounded()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    writeAll(name, "[Backup]\nHistories=2147483647\nSmall=-2147483648\n"
                   "[DBFiles]\nCount=2000000000\n[L]\nCount=-7\n");
    TSettingsStore store(name);
    QCOMPARE(store.ReadInteger(QStringLiteral("Backup\\Histories"), 3, 0, 20), 20);
    QCOMPARE(store.ReadInteger(QStringLiteral("Backup\\Small"), 3, 0, 20), 0);
    QCOMPARE(store.ReadInteger(QStringLiteral("Backup\\Missing"), 3, 0, 20), 3);
    // A count no list reaches is read as the largest list, at once.
    int items = 0;
    // Count 2000000000 is cut to MaxListCount, and the callback runs exactly that many times.
    QCOMPARE(store.ReadList(QStringLiteral("DBFiles"),
                            [&](const TSettingsStore &, int, const QString &) { ++items; }),
             TSettingsStore::MaxListCount);
    QCOMPARE(items, TSettingsStore::MaxListCount);
    // A negative Count gives an empty list.
    QVERIFY(store.ReadStringList(QStringLiteral("L")).isEmpty());
}

// With AutoFlush off, the 64 KiB value stays unwritten until Flush. The failure while the
// FileSizeLimit lives must leave the old file intact, leave no other file in the folder, and be
// reported through WriteFailed and LastError.
void TestSettingsStore::shortWriteKeepsOldFileAndIsReported()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.ini"));
    writeAll(name, "[DM]\nlaunches=3\n");
    TSettingsStore store(name);
    store.AutoFlush = false;
    store.WriteString(QStringLiteral("Big"), QString(64 * 1024, QLatin1Char('b')));
    {
        // The disk takes only part of the new file.
        FileSizeLimit limit(4096);
        QVERIFY(!store.Flush());
    }
    QVERIFY(store.WriteFailed());
    QVERIFY2(store.LastError().contains(QLatin1String("too large")), qPrintable(store.LastError()));
    QCOMPARE(readAll(name), QByteArray("[DM]\nlaunches=3\n"));
    // The folder holds only the settings file, so nothing from the failed write is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("s.ini")});
    // Once the limit is gone, a later Flush succeeds and clears LastError.
    QVERIFY(store.Flush());
    QVERIFY(store.LastError().isEmpty());
}

// A hand-written main lets the test binary run as the writer child. The environment is checked
// before QCoreApplication is made, and the writer loop never returns.
int main(int argc, char *argv[])
{
    const QByteArray writer = qgetenv("PENRICOT_TEST_WRITER");
    if (!writer.isEmpty())
        return runWriter(QString::fromLocal8Bit(writer));
    QCoreApplication app(argc, argv);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_store.moc"
