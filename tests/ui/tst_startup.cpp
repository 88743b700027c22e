/*
 * Starts the built program and its command-line companion as child processes to check how they
 * start. Odd "setup" arguments must still reach a normal start, and a second copy must pass its
 * arguments to a running first one and quit. Help and version options must answer without a
 * display. A normal start is recognised by polling the single-instance server name with local
 * sockets until one connects. The self-updater's copy and start helpers are called directly
 * against a small shell script.
 */
#include "shell/single_instance.h"
#include "test_support.h"
#include "update/self_updater.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// A normal start is one that reaches the point where it guards its single instance.
bool waitUntilListening(const QString &serverName, QProcess &process, int timeoutMs)
{
    // Polls until a probe connects, the child exits, or timeoutMs runs out. Each round waits up to
    // 200 ms for the connection and then 100 ms while events are processed.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // A child that has already exited can never start listening, so this fails at once instead
        // of waiting out the timeout.
        if (process.state() == QProcess::NotRunning)
            return false;
        QLocalSocket probe;
        probe.connectToServer(serverName);
        if (probe.waitForConnected(200)) {
            // The probe only proves that the server accepts connections; aborting drops it without
            // sending anything.
            probe.abort();
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

void stop(QProcess &process)
{
    // Asks the child to quit and kills it only if it still runs after five seconds, so no process
    // is left holding the server name for the next data row.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void setupVariantsStartNormally_data();
    void setupVariantsStartNormally();
    void secondInstanceHandsOverAndExits();
    void copyAndStart();
    void helpAndVersionAnswerWithoutStarting_data();
    void helpAndVersionAnswerWithoutStarting();
};

void TestStartup::setupVariantsStartNormally_data()
{
    // Each row starts with some form of "setup" but must still lead to an ordinary start: an
    // unwritable target, another letter case, an extra argument, or a file that is not the
    // program.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("setup with failing copy")
        << QStringList{QStringLiteral("setup"), QStringLiteral("/nonexistent/dir/penricot")};
    QTest::newRow("Setup in other case")
        << QStringList{QStringLiteral("Setup"), QStringLiteral("/tmp/whatever")};
    QTest::newRow("setup with three arguments")
        << QStringList{QStringLiteral("setup"), QStringLiteral("/tmp/a"), QStringLiteral("b")};
    // Any other file is refused and left as it was, never replaced by the program.
    QTest::newRow("setup of a text file")
        << QStringList{QStringLiteral("setup"), QStringLiteral("VICTIM")};
}

void TestStartup::setupVariantsStartNormally()
{
    QFETCH(QStringList, arguments);
    TestHome home;
    const QString victim = home.file(QStringLiteral("victim.txt"));
    {
        QFile notes(victim);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("my notes");
    }
    // The rows are built before the test home exists, so the text file's real path replaces the
    // VICTIM placeholder here; other rows are unchanged.
    arguments.replaceInStrings(QStringLiteral("VICTIM"), victim);
    // The name comes from a default-constructed guard in this process, and the child is expected
    // to listen on that same name.
    const QString server = TSingleInstanceGuard().serverName();
    QProcess penricot;
    penricot.start(QStringLiteral(PENRICOT_BINARY), arguments);
    QVERIFY(penricot.waitForStarted());
    // Reaching the listening point within 15 seconds is what counts as a normal start for every
    // row.
    QVERIFY2(waitUntilListening(server, penricot, 15000), "penricot did not start normally");
    stop(penricot);
    // Neither the "Setup" row's target nor the text file may have been touched; the notes must
    // still read exactly "my notes".
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/whatever")));
    QFile notes(victim);
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), QByteArray("my notes"));
    // Only the text-file row checks standard error for the refusal message.
    if (arguments.contains(victim))
        QVERIFY(penricot.readAllStandardError().contains("not an installed Penricot program"));
}

void TestStartup::secondInstanceHandsOverAndExits()
{
    TestHome home;
    // The test process takes the primary role first, so the child started below finds a running
    // instance and must pass on its arguments instead of starting.
    TSingleInstanceGuard first;
    QVERIFY(first.TryBecomePrimary({QStringLiteral("first")}));
    QSignalSpy handedOver(&first, &TSingleInstanceGuard::SecondInstanceStarted);
    QProcess second;
    second.start(QStringLiteral(PENRICOT_BINARY), {QStringLiteral("hello"), QStringLiteral("x")});
    QVERIFY(second.waitForStarted());
    // The spy must see exactly one handover within ten seconds. After that the child must quit on
    // its own with exit code 0.
    QTRY_COMPARE_WITH_TIMEOUT(handedOver.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The signal's first argument is read as a string list. Its first element is skipped, and only
    // the elements after it must equal the child's arguments.
    const QStringList received = handedOver.first().first().toStringList();
    QCOMPARE(received.mid(1), (QStringList{QStringLiteral("hello"), QStringLiteral("x")}));
}

void TestStartup::copyAndStart()
{
    TestHome home;
    const QString source = home.file(QStringLiteral("new-program"));
    const QString target = home.file(QStringLiteral("installed"));
    const QString marker = home.file(QStringLiteral("started"));
    {
        QFile script(source);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The source is a shell script whose only effect is to create the marker file, so a later
        // launch shows up as the marker appearing.
        script.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    }
    // The source gets owner read, write and execute bits; the copied target is later required to
    // be executable as well.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only an installed Penricot program is replaced.
    QVERIFY(WritePatternFile(target, 100));
    QVERIFY(!TSelfUpdater::CopyMe(source, target, 0));
    QVERIFY(QFile::remove(target));
    // With a copy of the real program as target, the same call now succeeds and overwrites it with
    // the script.
    QVERIFY(QFile::copy(QStringLiteral(PENRICOT_BINARY), target));
    QVERIFY(TSelfUpdater::CopyMe(source, target, 0));
    QFile copied(target);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QVERIFY(copied.readAll().startsWith("#!/bin/sh"));
    QVERIFY(QFileInfo(target).isExecutable());
    // Starting is judged by its effect: the marker must appear within five seconds.
    QVERIFY(TSelfUpdater::StartMe(target, 0));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    // A missing file can be neither started nor used as the source of a copy.
    QVERIFY(!TSelfUpdater::StartMe(home.file(QStringLiteral("missing")), 0));
    QVERIFY(!TSelfUpdater::CopyMe(home.file(QStringLiteral("missing")), target, 0));
}

void TestStartup::helpAndVersionAnswerWithoutStarting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    // Both programs get the long and the short version option, four rows in all, each expecting
    // the version text.
    const QString version = QStringLiteral(PENRICOT_VERSION_TEXT);
    for (const char *option : {"--version", "-v"}) {
        QTest::addRow("penricot %s", option)
            << QStringLiteral(PENRICOT_BINARY) << QString::fromLatin1(option) << version;
        QTest::addRow("penricot-cli %s", option)
            << QStringLiteral(PENRICOT_CLI) << QString::fromLatin1(option) << version;
    }
    // Help rows look only for one telltale piece of text: the GUI program's help must mention
    // --version, and the command-line help must contain "penricot-cli totals".
    QTest::newRow("penricot --help") << QStringLiteral(PENRICOT_BINARY) << QStringLiteral("--help")
                                     << QStringLiteral("--version");
    QTest::newRow("penricot-cli --help") << QStringLiteral(PENRICOT_CLI) << QStringLiteral("--help")
                                         << QStringLiteral("penricot-cli totals");
}

// Without a display: an answer that needed a window would fail instead of printing.
void TestStartup::helpAndVersionAnswerWithoutStarting()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    TestHome home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The three variables are removed from a copy of this process's environment, so only the child
    // runs without a display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(program, {option});
    // The option must make the program exit within fifteen seconds, normally and with code 0.
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // On failure the whole output becomes the message.
    QVERIFY2(out.contains(expected), qPrintable(out));
    // Answering an option must not create the default budget file under the test home.
    QVERIFY(!QFile::exists(home.file(QStringLiteral("Documents/Penricot/penricot.pnrc"))));
}

// A core application is enough, because this test drives other processes and sockets and shows no
// widgets.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
