// Penricot as a desktop application: the installed layout, budget files known to the desktop
// by their extension, a double-clicked file handed to the running window, and the elevated
// copy step of an update.

#include "shell/single_instance.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// SHA-256 of a file's contents, or an empty array if the file cannot be opened; two unreadable
// files therefore compare equal.
QByteArray sha(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}
} // namespace

class TestDesktopIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installLayout_data();
    void installLayout();
    void budgetFilesAreOurs();
    void budgetFileArgument_data();
    void budgetFileArgument();
    void doubleClickedFileGoesToTheRunningWindow();
    void elevatedCopyStepReplacesAndEnds();

private:
    // The installation prefix, shared by every test and removed together with the test object;
    // initTestCase fills it.
    QTemporaryDir m_prefix;
};

// Installs the build into the temporary prefix with cmake; a failure here stops every later test,
// since they all read the installed files.
void TestDesktopIntegration::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    const ProcessRun install = RunProcess(
        QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(PENRICOT_BUILD_DIR),
                                  QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.exitCode == 0, install.err.constData());
}

// One row per installed file, named by its path relative to the prefix.
void TestDesktopIntegration::installLayout_data()
{
    QTest::addColumn<QString>("file");
    for (const char *file :
         {"bin/penricot", "bin/penricot-cli", "share/applications/org.penricot.Penricot.desktop",
          "share/metainfo/org.penricot.Penricot.metainfo.xml", "share/mime/packages/penricot.xml",
          "share/icons/hicolor/scalable/apps/penricot.svg",
          "share/icons/hicolor/16x16/apps/penricot.png",
          "share/icons/hicolor/22x22/apps/penricot.png",
          "share/icons/hicolor/24x24/apps/penricot.png",
          "share/icons/hicolor/32x32/apps/penricot.png",
          "share/icons/hicolor/48x48/apps/penricot.png",
          "share/icons/hicolor/64x64/apps/penricot.png",
          "share/icons/hicolor/128x128/apps/penricot.png",
          "share/icons/hicolor/256x256/apps/penricot.png",
          "share/icons/hicolor/512x512/apps/penricot.png"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestDesktopIntegration::installLayout()
{
    QFETCH(QString, file);
    const QFileInfo info(m_prefix.filePath(file));
    // Each file must exist as a regular file with some content; programs under bin/ must also be
    // executable.
    QVERIFY2(info.isFile() && info.size() > 0, qPrintable(file));
    if (file.startsWith(QLatin1String("bin/")))
        QVERIFY(info.isExecutable());
    if (file.endsWith(QLatin1String(".png"))) {
        // The PNG of each folder has that folder's size.
        QFile png(info.filePath());
        QVERIFY(png.open(QIODevice::ReadOnly));
        // The first 24 bytes hold the 8-byte PNG signature, then the IHDR chunk's 4-byte length
        // and 4-byte type, then its width and height, 4 bytes each.
        const QByteArray head = png.read(24);
        QVERIFY(head.startsWith("\x89PNG"));
        // The width is big-endian at bytes 16 to 19: a 48-pixel-wide icon has 00 00 00 30 there,
        // which gives 48.
        const quint32 width = (quint8(head[16]) << 24) | (quint8(head[17]) << 16) |
                              (quint8(head[18]) << 8) | quint8(head[19]);
        // Only the width is read, and "48x48" is built from it; the result is compared with the
        // fourth part of the path, as in share/icons/hicolor/48x48/apps.
        QCOMPARE(QString::number(width) + QLatin1Char('x') + QString::number(width),
                 file.section(QLatin1Char('/'), 3, 3));
    }
}

// The MIME type the desktop entry claims is the one the installed MIME package gives *.pnrc.
void TestDesktopIntegration::budgetFilesAreOurs()
{
    // The MIME cache is built inside the prefix, so QMimeDatabase can see the installed package
    // without any system-wide install.
    const ProcessRun update = RunProcess(QStringLiteral("update-mime-database"),
                                         {m_prefix.filePath(QStringLiteral("share/mime"))});
    QVERIFY2(update.exitCode == 0, update.err.constData());
    // The prefix's share folder comes before /usr/share, so the installed package is found while
    // the system's base types still resolve; the change lasts for the rest of the process.
    qputenv("XDG_DATA_DIRS",
            m_prefix.filePath(QStringLiteral("share")).toLocal8Bit() + ":/usr/share");
    QMimeDatabase mime;
    // MatchExtension decides by the name alone, so household.pnrc does not have to exist.
    const QMimeType type =
        mime.mimeTypeForFile(QStringLiteral("household.pnrc"), QMimeDatabase::MatchExtension);
    QCOMPARE(type.name(), QStringLiteral("application/x-penricot"));
    QCOMPARE(type.comment(), QStringLiteral("Penricot budget file"));

    QFile desktop(
        m_prefix.filePath(QStringLiteral("share/applications/org.penricot.Penricot.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    // Each line must match exactly, so a trailing space or '\r' on a desktop entry line would fail
    // these checks.
    const QList<QByteArray> lines = desktop.readAll().split('\n');
    QVERIFY(lines.contains("MimeType=application/x-penricot;"));
    QVERIFY(lines.contains("Exec=penricot %f"));
    QVERIFY(lines.contains("Icon=penricot"));
}

void TestDesktopIntegration::budgetFileArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("opens");
    QTest::newRow("budget file") << QStringList{QStringLiteral("penricot"),
                                                QStringLiteral("home.pnrc")}
                                 << true;
    // Rows marked true expect the absolute path of the one argument after the program name;
    // "old.MDB" shows that the older extension is accepted in upper case.
    QTest::newRow("older extension, other case")
        << QStringList{QStringLiteral("penricot"), QStringLiteral("old.MDB")} << true;
    QTest::newRow("another file") << QStringList{QStringLiteral("penricot"),
                                                 QStringLiteral("notes.txt")}
                                  << false;
    QTest::newRow("missing budget file")
        << QStringList{QStringLiteral("penricot"), QStringLiteral("gone.pnrc")} << false;
    QTest::newRow("no argument") << QStringList{QStringLiteral("penricot")} << false;
    QTest::newRow("two files") << QStringList{QStringLiteral("penricot"),
                                              QStringLiteral("home.pnrc"),
                                              QStringLiteral("home.pnrc")}
                               << false;
    // A directory that carries a budget file's name must be refused, just like a missing file.
    QTest::newRow("folder named like one")
        << QStringList{QStringLiteral("penricot"), QStringLiteral("folder.pnrc")} << false;
}

void TestDesktopIntegration::budgetFileArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    // The three plain files are created empty; "gone.pnrc" is never made, and "folder.pnrc"
    // becomes a directory.
    for (const char *name : {"home.pnrc", "old.MDB", "notes.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pnrc")));
    const QString before = QDir::currentPath();
    // The current directory is moved to the temporary folder so the relative names resolve there;
    // it is restored before the comparison, so a failure cannot leave it changed.
    QDir::setCurrent(dir.path());
    const QString result = TSingleInstanceGuard::BudgetFileArgument(arguments);
    QDir::setCurrent(before);
    // Only the second argument is used for the expected path, which holds because each row
    // expecting true has exactly one file argument.
    QCOMPARE(result, opens ? QDir(dir.path()).absoluteFilePath(arguments.at(1)) : QString());
}

// A second start with a file (as a double-click does) hands the file's full path over.
void TestDesktopIntegration::doubleClickedFileGoesToTheRunningWindow()
{
    TestHome home;
    TSingleInstanceGuard first;
    // The first guard becomes the primary instance, and the spy is attached before any second
    // start, so no request can be missed.
    QVERIFY(first.TryBecomePrimary({QStringLiteral("penricot")}));
    QSignalSpy opened(&first, &TSingleInstanceGuard::FileOpenRequested);
    QTemporaryDir elsewhere;
    QFile budget(elsewhere.filePath(QStringLiteral("Family budget.pnrc")));
    QVERIFY(budget.open(QIODevice::WriteOnly));
    budget.close();

    QProcess second;
    // The second instance runs from another folder and gets a relative name containing a space;
    // the full path it must hand over is resolved against its own working folder.
    second.setWorkingDirectory(elsewhere.path());
    second.start(QStringLiteral(PENRICOT_BINARY), {QStringLiteral("Family budget.pnrc")});
    QVERIFY(second.waitForStarted());
    // Waits up to 10 seconds for the request to arrive, then for the second instance to end on its
    // own with exit code 0.
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(opened.first().first().toString(), QFileInfo(budget).absoluteFilePath());

    // A start without a file only brings the window forward.
    QSignalSpy started(&first, &TSingleInstanceGuard::SecondInstanceStarted);
    QProcess third;
    third.start(QStringLiteral(PENRICOT_BINARY), {});
    QVERIFY(third.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(third.state(), QProcess::NotRunning, 10000);
    // Still one: the start without a file sent no open request.
    QCOMPARE(opened.count(), 1);
}

// Run through pkexec, "setup <program file>" only replaces the program file and ends, never
// opening a window as the administrator.
void TestDesktopIntegration::elevatedCopyStepReplacesAndEnds()
{
    // Without root the step is not run, and the test is skipped.
    if (::geteuid() != 0)
        QSKIP("the copy step runs elevated only as root");
    TestHome home;
    const QString target = home.file(QStringLiteral("installed/penricot"));
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    // An older Penricot program: the program's bytes and some more.
    QVERIFY(QFile::copy(QStringLiteral(PENRICOT_BINARY), target));
    {
        QFile older(target);
        QVERIFY(older.open(QIODevice::Append));
        older.write("an older build");
    }
    // The older copy must differ first, so the equal hashes checked after the step show the file
    // was really replaced.
    QVERIFY(sha(target) != sha(QStringLiteral(PENRICOT_BINARY)));
    QProcess step;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The step is started with the variable pkexec sets for the calling user, as it would be when
    // run through pkexec.
    env.insert(QStringLiteral("PKEXEC_UID"), QString::number(1000));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // no display is needed, none is used
    // The step must then finish with neither display variable set.
    env.remove(QStringLiteral("DISPLAY"));
    step.setProcessEnvironment(env);
    step.start(QStringLiteral(PENRICOT_BINARY), {QStringLiteral("setup"), target});
    // Thirty seconds for the step to end; it must then have ended normally, with exit code 0.
    QVERIFY(step.waitForFinished(30000));
    QCOMPARE(step.exitStatus(), QProcess::NormalExit);
    QCOMPARE(step.exitCode(), 0);
    QCOMPARE(sha(target), sha(QStringLiteral(PENRICOT_BINARY)));
    QVERIFY(QFileInfo(target).isExecutable());

    // A copy that cannot be made ends with a failure, still without a window.
    step.start(QStringLiteral(PENRICOT_BINARY),
               {QStringLiteral("setup"), QStringLiteral("/nonexistent/folder/penricot")});
    QVERIFY(step.waitForFinished(30000));
    QCOMPARE(step.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestDesktopIntegration)
#include "tst_desktop_integration.moc"
