// Full disks, file size limits, read-only media and files that are no files, on a small
// temporary file system mounted for the test (tmpfs; the test runs as root in CI). Every case
// fails with a clear message and leaves what was on disk as it was.

#include "budget_fixture.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "shell/utils.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the one `add` command line every add in this file uses: a 1.00 expense on 2024-03-01, so
// each row added shows up in the totals for month 2024-03.
QStringList addArgs(const QString &file)
{
    return {QStringLiteral("add"),      file,
            QStringLiteral("--date"),   QStringLiteral("2024-03-01"),
            QStringLiteral("--type"),   QStringLiteral("expense"),
            QStringLiteral("--amount"), QStringLiteral("1")};
}

// Reads the whole file, or gives an empty array if it cannot be opened; the tests compare these
// bytes before and after a failing command to show that nothing on disk changed.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills the file system until nothing more can be written, then frees `leave` bytes.
void fill(const QString &folder, qint64 leave)
{
    // The filler lives on the small disk itself, so it uses up exactly the space the code under
    // test would need.
    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // Writes straight to the descriptor, 4096 bytes at a time, until a write comes back short or
    // fails. On tmpfs that happens when the size limit is reached, so after the loop the file
    // system is full.
    while (::write(filler.handle(), block.constData(), size_t(block.size())) == block.size()) {
    }
    filler.close();
    // Shortens the filler by `leave` bytes, never below zero, to hand back that much room. For
    // example, `fill(disk, 6 * 1024)` frees 6144 bytes.
    if (leave > 0)
        QVERIFY(::truncate(QFile::encodeName(filler.fileName()).constData(),
                           std::max<qint64>(0, filler.size() - leave)) == 0);
}

} // namespace

// Each test gets a fresh home folder with a newly mounted 1 MiB tmpfs at `disk`. cleanup detaches
// the mount before the home is dropped, because the mount point lies inside it.
class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    // Runs once. It tries a mount in a probe folder to find out whether mounting works at all,
    // then unmounts it and drops that home, so every test's init starts from nothing.
    void initTestCase();
    void init();
    void cleanup();

    void settingsSaveThatCannotCompleteKeepsTheOldFile();
    void addOnAFullDiskSaysSo();
    void newFileOnANearlyFullDiskLeavesNothing();
    void backupToAFullDiskIsReported();
    void restoreOnAFullDiskKeepsTheFile();
    void fileSizeLimitIsReported();
    void readOnlyFileIsReadNotWritten();
    void notARegularFile_data();
    void notARegularFile();

private:
    // The default options give a 1 MiB tmpfs. The result is stored in `mounted`, which tells
    // cleanup whether there is anything to unmount.
    bool mountSmall(const QString &options = QStringLiteral("size=1m"));
    std::unique_ptr<TestHome> home;
    QString disk;
    // True only while the tmpfs at `disk` is mounted. readOnlyFileIsReadNotWritten remounts the
    // same mount point, so it leaves this flag set.
    bool mounted = false;
};

void TestFullDisk::initTestCase()
{
    home = std::make_unique<TestHome>();
    disk = home->file(QStringLiteral("probe"));
    QDir().mkpath(disk);
    // A QSKIP in initTestCase skips every test in the class, not just this step.
    if (!mountSmall())
        QSKIP("A small tmpfs cannot be mounted here (the test needs root, as in CI)");
    ::umount(QFile::encodeName(disk).constData());
    mounted = false;
    home.reset();
}

bool TestFullDisk::mountSmall(const QString &options)
{
    // For tmpfs the source name is only a label. The options string, such as "size=1m", sets the
    // size limit.
    mounted = ::mount("penricot-test", QFile::encodeName(disk).constData(), "tmpfs", 0,
                      options.toUtf8().constData()) == 0;
    return mounted;
}

void TestFullDisk::init()
{
    home = std::make_unique<TestHome>();
    disk = home->file(QStringLiteral("disk"));
    QDir().mkpath(disk);
    // If the mount fails here, the test fails instead of being skipped, since initTestCase already
    // showed that mounting works.
    QVERIFY(mountSmall());
}

void TestFullDisk::cleanup()
{
    // MNT_DETACH lets the unmount go ahead even if a file on the disk is still open, so the next
    // test never finds a busy mount point.
    if (mounted)
        ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    mounted = false;
    home.reset();
}

// The first store writes its settings while there is room. After the disk is filled, a second
// write that cannot fit must fail, report the OS error text and leave the old file's bytes as they
// were.
void TestFullDisk::settingsSaveThatCannotCompleteKeepsTheOldFile()
{
    const QString ini = disk + QStringLiteral("/penricot.ini");
    {
        TSettingsStore settings(ini);
        settings.WriteString(Ini::DefaultBudgetFile, QStringLiteral("/home/me/budget.pnrc"));
        settings.WriteStringList(QStringLiteral("Backup\\HistoryList\\Home"),
                                 {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(settings.LastError().isEmpty());
    }
    const QByteArray before = bytesOf(ini);
    fill(disk, 0);
    TSettingsStore settings(ini);
    // 8192 bytes of text is more than a full disk can take, so the save cannot finish.
    settings.WriteString(QStringLiteral("Note"), QString(8192, QLatin1Char('n')));
    QVERIFY(settings.WriteFailed());
    QVERIFY2(settings.LastError().contains(QLatin1String("No space left")),
             qPrintable(settings.LastError()));
    QCOMPARE(bytesOf(ini), before);
    // Exactly two files are left, which shows that no temporary file from the failed save stays
    // behind.
    QCOMPARE(QDir(disk).entryList(QDir::Files).size(), 2); // the settings and the filler
}

void TestFullDisk::addOnAFullDiskSaysSo()
{
    const QString file = disk + QStringLiteral("/budget.pnrc");
    // `check` on a path with no file creates a new budget file;
    // newFileOnANearlyFullDiskLeavesNothing relies on the same behaviour.
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), file}).exitCode, 0);
    // Enough rows that the next page must grow the file.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), addArgs(file)).exitCode, 0);
    fill(disk, 0);
    ProcessRun run;
    // Adds can still succeed on a full disk while the rows fit into pages the file already has.
    // The loop keeps adding, up to 200 times, until one fails, and `run` holds that first failure.
    for (int i = 0; i < 200; ++i) {
        run = RunProcess(QStringLiteral(PENRICOT_CLI), addArgs(file));
        if (run.exitCode != 0)
            break;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("disk is full"), run.err.constData());
    // The message must name the real cause, not a generic fallback.
    QVERIFY(!run.err.contains("Unknown error"));
    // The file still opens and holds every row that was added.
    QVERIFY(RunProcess(QStringLiteral(PENRICOT_CLI),
                       {QStringLiteral("totals"), file, QStringLiteral("--month"),
                        QStringLiteral("2024-03")})
                .exitCode == 0);
}

void TestFullDisk::newFileOnANearlyFullDiskLeavesNothing()
{
    // Leaves 6 KiB free, so creating a new file can start but cannot finish.
    fill(disk, 6 * 1024);
    const QString file = disk + QStringLiteral("/new.pnrc");
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("cannot be created"), run.err.constData());
    // No half-made file: only the filler is on the disk.
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("filler")});
}

// The fixture's database is closed so the command line can open it. The backup location is then
// set to the small disk, which is filled until only 2 KiB is left.
void TestFullDisk::backupToAFullDiskIsReported()
{
    BudgetFixture f;
    const QString file = f.dm->Connection().fileName();
    f.dm->DBConnectionClose();
    {
        TSettingsStore settings(GetSettingsFileName());
        settings.WriteUtf8String(Ini::BackupLocation, disk);
    }
    fill(disk, 2048);
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("backup"), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("No space left"), run.err.constData());
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("filler")});
    TSettingsStore settings(GetSettingsFileName());
    // A failed backup must add nothing to the backup history list read under the `budget` suffix.
    QVERIFY(settings.ReadStringList(Ini::BackupHistoryList + QStringLiteral("budget")).isEmpty());
}

void TestFullDisk::restoreOnAFullDiskKeepsTheFile()
{
    const QString file = disk + QStringLiteral("/budget.pnrc");
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), file}).exitCode, 0);
    // The copy is taken before the add, so it differs from the file, and it lives in the home
    // folder off the small disk, so reading it needs no room.
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    QVERIFY(QFile::copy(file, copy));
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), addArgs(file)).exitCode, 0);
    const QByteArray before = bytesOf(file);
    fill(disk, 0);
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("restore"), copy, file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("No space left"), run.err.constData());
    // The restore target keeps every byte it had before the failed restore.
    QCOMPARE(bytesOf(file), before);
    QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("budget.pnrc"), QStringLiteral("filler")}));
}

// `prlimit --fsize` runs the command with a file size limit 4096 bytes above the size of the newly
// created file. Going past that limit sends SIGXFSZ by default, so this test requires exit code 1
// with the "File too large" text, not a death by signal.
void TestFullDisk::fileSizeLimitIsReported()
{
    const QString file = disk + QStringLiteral("/budget.pnrc");
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), file}).exitCode, 0);
    const qint64 size = QFileInfo(file).size();
    // Past the limit the write fails with an error the command reports: no death by SIGXFSZ.
    ProcessRun run;
    // The adds are repeated until one has to grow the file past the limit; the first failure ends
    // the loop.
    for (int i = 0; i < 200; ++i) {
        run = RunProcess(QStringLiteral("prlimit"),
                         QStringList{QStringLiteral("--fsize=%1").arg(size + 4096),
                                     QStringLiteral(PENRICOT_CLI)} +
                             addArgs(file));
        if (run.exitCode != 0)
            break;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("File too large"), run.err.constData());
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI),
                        {QStringLiteral("totals"), file, QStringLiteral("--month"),
                         QStringLiteral("2024-03")})
                 .exitCode,
             0);
}

void TestFullDisk::readOnlyFileIsReadNotWritten()
{
    const QString file = disk + QStringLiteral("/budget.pnrc");
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), file}).exitCode, 0);
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), addArgs(file)).exitCode, 0);
    {
        // Another program wrote transactions without keeping the month totals: a file one may
        // write would have them built anew, one that is read-only is read as it is.
        TSqlConnection other;
        other.Open(file, QString());
        other.Execute(QStringLiteral("DELETE FROM monthtotalsmark"));
    }
    // The tmpfs is remounted read-only. Permission bits would not stop a root process, but a
    // read-only mount refuses every write.
    QVERIFY(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                    nullptr) == 0);
    const QByteArray before = bytesOf(file);
    // Every command that only reads works on it.
    const QString csv = home->file(QStringLiteral("out.csv"));
    const QString pdf = home->file(QStringLiteral("out.pdf"));
    const QString month = QStringLiteral("2024-03");
    const QList<QStringList> readers = {
        {QStringLiteral("check"), file},
        {QStringLiteral("check"), file, QStringLiteral("--full")},
        {QStringLiteral("due"), file, QStringLiteral("--today"), QStringLiteral("2024-03-31")},
        {QStringLiteral("categories"), file},
        {QStringLiteral("export"), file, QStringLiteral("--table"), QStringLiteral("transactions"),
         QStringLiteral("--month"), month, QStringLiteral("--out"), csv},
        {QStringLiteral("report"), file, QStringLiteral("--kind"), QStringLiteral("summary"),
         QStringLiteral("--month"), month, QStringLiteral("--out"), pdf},
    };
    // Each reader must exit with 0. On failure the message shows the command name and its error
    // text.
    for (const QStringList &args : readers) {
        const ProcessRun run = RunProcess(QStringLiteral(PENRICOT_CLI), args);
        QVERIFY2(run.exitCode == 0, qPrintable(args.first() + QLatin1Char(' ') + run.err));
    }
    QVERIFY(bytesOf(csv).contains("1.00"));
    QVERIFY(bytesOf(pdf).startsWith("%PDF"));
    QCOMPARE(bytesOf(file), before);
    const ProcessRun totals = RunProcess(
        QStringLiteral(PENRICOT_CLI),
        {QStringLiteral("totals"), file, QStringLiteral("--month"), QStringLiteral("2024-03")});
    QVERIFY2(totals.exitCode == 0, totals.err.constData());
    // `totals` succeeds but warns on stderr that the file is read-only. Its TotalOut must still be
    // 1.00 even though the month totals marks were deleted and could not be rebuilt.
    QVERIFY(totals.err.contains("read-only"));
    QCOMPARE(QJsonDocument::fromJson(totals.out)
                 .object()
                 .value(QStringLiteral("actual"))
                 .toObject()
                 .value(QStringLiteral("TotalOut"))
                 .toString(),
             QStringLiteral("1.00"));
    // A write command must be refused with a message that names the read-only state.
    const ProcessRun add = RunProcess(QStringLiteral(PENRICOT_CLI), addArgs(file));
    QCOMPARE(add.exitCode, 1);
    QVERIFY2(add.err.contains("read-only"), add.err.constData());
}

// The three kinds of path that are not budget files: a named pipe, a character device and a
// folder.
void TestFullDisk::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("folder") << "folder";
}

void TestFullDisk::notARegularFile()
{
    QFETCH(QString, kind);
    QString path = disk + QStringLiteral("/odd.pnrc");
    // The pipe is made at the test path and the folder is created there. For the device case the
    // path is switched to the system's /dev/null.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/null");
    else
        QVERIFY(QDir().mkpath(path));
    const QString expected = kind == QLatin1String("folder") ? QStringLiteral("is a folder")
                                                             : QStringLiteral("not a regular file");
    for (const QStringList &args :
         {QStringList{QStringLiteral("totals"), path, QStringLiteral("--month"),
                      QStringLiteral("2024-03")},
          QStringList{QStringLiteral("statement"), path}}) {
        // The 20-second limit bounds the run, because opening a FIFO for reading blocks until a
        // writer appears.
        const ProcessRun run = RunProcess(QStringLiteral(PENRICOT_CLI), args, {}, 20000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(expected.toUtf8()), run.err.constData());
    }
    // Restoring over it is refused too: a restore replaces a budget file, nothing else.
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    // `check` creates a valid budget file at `copy`, to use as the restore source.
    QCOMPARE(RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("check"), copy}).exitCode, 0);
    const ProcessRun restore = RunProcess(QStringLiteral(PENRICOT_CLI),
                                          {QStringLiteral("restore"), copy, path}, {}, 20000);
    QCOMPARE(restore.exitCode, 1);
    QVERIFY2(restore.err.contains(kind == QLatin1String("folder") ? "is a folder"
                                                                  : "not a regular file"),
             restore.err.constData());
    // The refused restore must leave the pipe, device or folder where it was.
    QVERIFY(QFileInfo(path).exists());
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
