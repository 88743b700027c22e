// The update check against a real HTTPS server on 127.0.0.1: version order, server failures,
// the signed version file, and the checked download that replaces the program file.

#include "release_fixture.h"
#include "test_support.h"
#include "update/program_install.h"
#include "update/release_signature.h"
#include "update/self_updater.h"
#include "update_server.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {
// The current version used by most tests; its major number 1 is why the version file is asked for
// at VersionPath, ending ".1", while check() passes the address without it.
const QString Current = QStringLiteral("1.9.3.0");
const QString VersionPath = QStringLiteral("/update/penricot.ver.1");
const QString SetupPath = QStringLiteral("/downloads/penricot.exe");

// The whole contents of a file, or an empty array if it cannot be opened, so a missing file
// compares equal to empty contents.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
} // namespace

class TestSelfUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versionOrder_data();
    void versionOrder();
    void versionFileReading_data();
    void versionFileReading();
    void serverFailures_data();
    void serverFailures();
    void timeoutEndsASlowServer();
    void plainHttpAndOtherHostsAreRefused_data();
    void plainHttpAndOtherHostsAreRefused();
    void sameHostRedirectIsFollowed();
    void badSignatureIsNeverOffered_data();
    void badSignatureIsNeverOffered();
    void signedDownloadReplacesTheProgramAndStartsIt();
    void refusedDownloadsAreDeleted_data();
    void refusedDownloadsAreDeleted();
    void laterStopsTheDownload_data();
    void laterStopsTheDownload();
    void packageManagedProgramIsNeverReplaced();
    void builtInKeyIsAKey();
    void oldOfferServedAgainIsRefused_data();
    void oldOfferServedAgainIsRefused();
    void downloadOnlyFromTheSignedAddress();
    void undeletableEarlierDownloadStops();
    void setupReplacesOnlyAPenricotProgram_data();
    void setupReplacesOnlyAPenricotProgram();

private:
    // Runs a check with the given offer behaviour; the result.
    int check(const QString &current = Current);

    // Recreated for each test by init, together with the server and updater, and released by
    // cleanup.
    std::unique_ptr<TestHome> m_home;
    // TMPDIR as it was before init changed it; cleanup restores it, or unsets it if it was empty.
    QByteArray m_oldTemp;
    std::unique_ptr<TestUpdateServer> m_server;
    std::unique_ptr<TSelfUpdater> m_updater;
    // One key for the whole run; init resets only its download address, because each test gets its
    // own server.
    TestReleaseKey m_key;
    QString m_installed;
    QString m_marker;
    // How many times OfferProc was called, and the offer it received last.
    int m_offers = 0;
    TUpdateOffer m_lastOffer;
    // What the offer does: 0 decline ("Later"), 1 proceed.
    int m_offerAction = 0;
    // Polled by the cancel callback given to Proceed; while it is null, nothing is cancelled.
    TUpdateCancelProc m_cancel;
    // Counts the calls of the failure callback given to Proceed.
    int m_failures = 0;
    // Every progress position reported during a download, in order.
    QList<int> m_positions;
};

// Trusts the test server's certificate once for the whole run; if that fails, no HTTPS test can
// work, so the run stops here.
void TestSelfUpdater::initTestCase()
{
    QString error;
    QVERIFY2(TestUpdateServer::TrustTestCertificate(&error), qPrintable(error));
}

void TestSelfUpdater::init()
{
    m_home = std::make_unique<TestHome>();
    // Downloads go to a temporary folder of this test's own, apart from parallel runs.
    m_oldTemp = qgetenv("TMPDIR");
    QVERIFY(QDir().mkpath(m_home->file(QStringLiteral("tmp"))));
    qputenv("TMPDIR", m_home->file(QStringLiteral("tmp")).toLocal8Bit());
    m_server = std::make_unique<TestUpdateServer>();
    QVERIFY(m_server->listen());
    // Version files signed from here on name this test's server and SetupPath as the download
    // address.
    m_key.downloadUrl = m_server->base() + SetupPath;
    m_installed = m_home->file(QStringLiteral("bin/penricot"));
    QDir().mkpath(m_home->file(QStringLiteral("bin")));
    // The installed program holds just "old program", so any replacement shows in its contents.
    QVERIFY(writeFile(m_installed, "old program"));
    m_marker = m_home->file(QStringLiteral("started.txt"));
    m_updater = std::make_unique<TSelfUpdater>();
    m_updater->PublicKey = m_key.publicKey;
    m_updater->InstalledPath = m_installed;
    // Three seconds per request, unless a test sets another value.
    m_updater->TimeoutMs = 3000;
    m_offers = 0;
    m_offerAction = 0;
    m_failures = 0;
    m_positions.clear();
    m_cancel = nullptr;
    // With m_offerAction 0 the offer returns 2 without downloading; otherwise it calls Proceed
    // with a failure counter, the cancel check and a progress recorder, and returns 1 if the
    // download started, 3 if a failure was reported, or else 2.
    m_updater->OfferProc = [this](const TUpdateOffer &offer, TSelfUpdater &updater) {
        ++m_offers;
        m_lastOffer = offer;
        if (m_offerAction == 0)
            return 2;
        const bool started =
            updater.Proceed([this] { ++m_failures; }, [this] { return m_cancel && m_cancel(); },
                            [this](int position) { m_positions << position; });
        return started ? 1 : m_failures > 0 ? 3 : 2;
    };
    // The pending restart is set and read through the class, not the object, so it outlives each
    // updater; it is cleared here so a path from an earlier test cannot leak in.
    TSelfUpdater::SetPendingRestart(QString());
}

void TestSelfUpdater::cleanup()
{
    // The updater goes first, then the server, then the home folder, so nothing still using the
    // server or the folder outlives them.
    m_updater.reset();
    m_server.reset();
    m_home.reset();
    if (m_oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_oldTemp);
}

int TestSelfUpdater::check(const QString &current)
{
    // The spy is attached before DoUpdate, so a Finished emitted at once is not missed.
    QSignalSpy finished(m_updater.get(), &TSelfUpdater::Finished);
    // DoUpdate gets the version file address without the major number, the download address, the
    // arguments {"setup", installed path}, the name for the temporary download, and the link that
    // the offer carries as LinkAddress.
    m_updater->DoUpdate(current, m_server->base() + QStringLiteral("/update/penricot.ver"),
                        m_server->base() + SetupPath, {QStringLiteral("setup"), m_installed},
                        QStringLiteral("penricot_temp.exe"),
                        QStringLiteral("https://www.penricot.example/download"));
    // Returns -1 if Finished does not come within 20 seconds, and otherwise Finished's first
    // argument.
    if (!finished.wait(20000))
        return -1;
    return finished.first().first().toInt();
}

void TestSelfUpdater::versionOrder_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("offered");
    QTest::newRow("next build") << Current << "1.9.3.1" << true;
    QTest::newRow("same version") << Current << "1.9.3.0" << false;
    QTest::newRow("two-digit minor") << Current << "1.10.0.0" << true;
    QTest::newRow("older") << Current << "1.9.2.99" << false;
    QTest::newRow("shorter but equal") << Current << "1.9.3" << false;
    QTest::newRow("longer") << Current << "1.9.3.0.1" << true;
    QTest::newRow("leading zero") << Current << "01.09.03.01" << true;
    QTest::newRow("major 10 against 9") << "9.0.0.0"
                                        << "10.0.0.0" << true;
}

// Versions compare number by number, so 1.10 is newer than 1.9 (a text comparison says not).
void TestSelfUpdater::versionOrder()
{
    QFETCH(QString, current);
    QFETCH(QString, server);
    QFETCH(bool, offered);
    const QString major = current.section(QLatin1Char('.'), 0, 0);
    m_server->routes.insert(QStringLiteral("/update/penricot.ver.") + major,
                            {200, m_key.versionFile(server, "payload"), {}, {}});
    const int result = check(current);
    // Exactly one request, for that path, whether or not an offer follows.
    QCOMPARE(m_server->requested, QStringList{QStringLiteral("/update/penricot.ver.") + major});
    QCOMPARE(m_offers, offered ? 1 : 0);
    QCOMPARE(result, offered ? 3 : 0); // an offer answered "Later" gives 3
    if (offered) {
        QCOMPARE(m_lastOffer.Version, server);
        QCOMPARE(m_lastOffer.Description, QStringLiteral("Faster and safer"));
        QCOMPARE(m_lastOffer.LinkAddress, QStringLiteral("https://www.penricot.example/download"));
        QVERIFY(!m_lastOffer.PackageManaged);
    }
}

void TestSelfUpdater::versionFileReading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("result");
    QTest::newRow("no version line") << QByteArray("description=Nothing\r\n") << 0;
    QTest::newRow("empty version") << QByteArray("version=\r\n") << 0;
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("names in other case, not newer") << QByteArray("VERSION=1.9.3.0\n") << 0;
    QTest::newRow("version that is no number") << QByteArray("version=1.x.3\n") << 3;
    QTest::newRow("binary") << QByteArray("version=1.9.4.0\n\0\x01\x02", 19) << 3;
    QTest::newRow("not UTF-8") << QByteArray("version=1.9.4.0\ndescription=\xff\xfe\n") << 3;
    // 200 KiB of one letter, with no line break and no "=".
    QTest::newRow("huge") << QByteArray(200 * 1024, 'v') << 3;
}

void TestSelfUpdater::versionFileReading()
{
    QFETCH(QByteArray, file);
    QFETCH(int, result);
    m_server->routes.insert(VersionPath, {200, file, {}, {}});
    QCOMPARE(check(), result);
    // No row of this table may lead to an offer, whatever the result.
    QCOMPARE(m_offers, 0);
}

void TestSelfUpdater::serverFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("not found") << 404;
    QTest::newRow("server error") << 500;
    QTest::newRow("no content") << 204;
}

void TestSelfUpdater::serverFailures()
{
    QFETCH(int, status);
    // The body is a valid signed file, so only the status decides the outcome; each status must
    // end with 3 and a recorded error.
    m_server->routes.insert(VersionPath, {status, m_key.versionFile("1.9.4.0", "x"), {}, {}});
    QCOMPARE(check(), 3);
    QCOMPARE(m_offers, 0);
    QVERIFY(!m_updater->LastError.isEmpty());
}

void TestSelfUpdater::timeoutEndsASlowServer()
{
    // The stalling route never answers; with a 300 ms timeout the check must give up well within
    // 10 seconds.
    m_server->routes.insert(VersionPath, {200, {}, {}, TestUpdateServer::Mode::Stall});
    m_updater->TimeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(check(), 3);
    QVERIFY2(timer.elapsed() < 10000, "the read timeout ends the request");
    QCOMPARE(m_offers, 0);
}

void TestSelfUpdater::plainHttpAndOtherHostsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain http server") << "http";
    QTest::newRow("redirect to another host") << "redirect";
    QTest::newRow("redirect to plain http") << "redirect-http";
    QTest::newRow("nothing listening") << "closed";
    QTest::newRow("name that does not resolve") << "dns";
}

void TestSelfUpdater::plainHttpAndOtherHostsAreRefused()
{
    QFETCH(QString, kind);
    // The second server is built with false only for "http" and "redirect-http", the two kinds
    // that use its base() as the target.
    TestUpdateServer other(kind != QLatin1String("http") && kind != QLatin1String("redirect-http"));
    QVERIFY(other.listen());
    other.routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", "x"), {}, {}});
    QString address;
    if (kind == QLatin1String("http")) {
        address = other.base();
    } else if (kind == QLatin1String("closed")) {
        // The probe holds a local port where no update server answers, and the address names that
        // port with https.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        address = QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
    } else if (kind == QLatin1String("dns")) {
        // The .invalid top-level domain is reserved and never resolves.
        address = QStringLiteral("https://penricot-update.invalid");
    } else {
        // "localhost" is another name for the same machine: still another host.
        TestUpdateServer::Route redirect{302, {}, {}, {}};
        // For "redirect" the target is the other server reached through the name "localhost"; for
        // "redirect-http" it is the other server's own base.
        redirect.location =
            kind == QLatin1String("redirect")
                ? (QStringLiteral("https://localhost:%1").arg(other.port()) + VersionPath)
                      .toLatin1()
                : (other.base() + VersionPath).toLatin1();
        m_server->routes.insert(VersionPath, redirect);
        address = m_server->base();
    }
    QSignalSpy finished(m_updater.get(), &TSelfUpdater::Finished);
    // The update runs without restart arguments or offer link, since no offer may be made.
    m_updater->DoUpdate(Current, address + QStringLiteral("/update/penricot.ver"),
                        address + SetupPath, {}, QStringLiteral("penricot_temp.exe"), {});
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toInt(), 3);
    QCOMPARE(m_offers, 0);
    // Neither the plain http server nor the other host was asked anything.
    QCOMPARE(other.requested, QStringList());
}

void TestSelfUpdater::sameHostRedirectIsFollowed()
{
    TestUpdateServer::Route redirect{301, {}, {}, {}};
    // A relative location keeps the redirect on the same server; it is followed, and the offer is
    // made and then declined.
    redirect.location = "/update/moved.ver";
    m_server->routes.insert(VersionPath, redirect);
    m_server->routes.insert(QStringLiteral("/update/moved.ver"),
                            {200, m_key.versionFile("1.9.4.0", "x"), {}, {}});
    QCOMPARE(check(), 3);
    QCOMPARE(m_offers, 1);
}

void TestSelfUpdater::badSignatureIsNeverOffered_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("signed with another key") << "other key";
    QTest::newRow("description changed after signing") << "tampered";
    QTest::newRow("no signature") << "unsigned";
    QTest::newRow("no hash") << "no hash";
}

void TestSelfUpdater::badSignatureIsNeverOffered()
{
    QFETCH(QString, kind);
    // A release of the version after Current, built here without an address or issue date, then
    // spoiled in one way for each row.
    TVersionInfo info;
    info.Version = QStringLiteral("1.9.4.0");
    info.Description = QStringLiteral("Fixes");
    info.Size = 7;
    info.Sha256 = QCryptographicHash::hash("payload", QCryptographicHash::Sha256);
    QByteArray file;
    if (kind == QLatin1String("other key")) {
        // A freshly made key signs it, so the signature is well formed but does not come from this
        // updater's key.
        file = TestReleaseKey::format(info, TestReleaseKey().sign(info));
    } else if (kind == QLatin1String("tampered")) {
        // Signed first and changed afterwards, so the signature no longer covers what is served.
        const QByteArray signature = m_key.sign(info);
        info.Description = QStringLiteral("Visit another site");
        file = TestReleaseKey::format(info, signature);
    } else if (kind == QLatin1String("unsigned")) {
        file = TestReleaseKey::format(info, QByteArray());
    } else {
        // Signed with the hash in place; the hash is then cleared before formatting.
        const QByteArray signature = m_key.sign(info);
        info.Sha256.clear();
        file = TestReleaseKey::format(info, signature);
    }
    m_server->routes.insert(VersionPath, {200, file, {}, {}});
    QCOMPARE(check(), 2); // "Updates are not available at this moment"
    QCOMPARE(m_offers, 0);
    QVERIFY(!m_updater->LastError.isEmpty());
    // Only the version file was requested; nothing is downloaded for a release that fails its
    // check.
    QCOMPARE(m_server->requested, QStringList{VersionPath});
}

void TestSelfUpdater::signedDownloadReplacesTheProgramAndStartsIt()
{
    // The served program is a shell script that writes the marker file, padded with 300 KiB; the
    // version file signs exactly these bytes.
    const QByteArray program = MarkerProgram(m_marker) + QByteArray(300 * 1024, '#') + "\n";
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", program), {}, {}});
    m_server->routes.insert(SetupPath, {200, program, {}, {}});
    m_offerAction = 1;
    QCOMPARE(check(), 1);
    QCOMPARE(m_failures, 0);
    QCOMPARE(readAll(m_installed), program);
    QVERIFY(QFileInfo(m_installed).isExecutable());
    QVERIFY(!m_positions.isEmpty());
    QCOMPARE(m_positions.last(), 100);
    // The temporary download is gone once it has replaced the program.
    QVERIFY(!QFileInfo::exists(m_updater->DownloadPath()));
    // Nothing beside the program is left from the replacement.
    QCOMPARE(QDir(QFileInfo(m_installed).absolutePath()).entryList(QDir::Files),
             QStringList{QStringLiteral("penricot")});
    // The new program starts once this one has ended.
    QCOMPARE(TSelfUpdater::PendingRestart(), m_installed);
    // StartPendingRestart runs the new program, which writes "started" and its arguments into the
    // marker; the check waits up to 10 seconds for that.
    QVERIFY(TSelfUpdater::StartPendingRestart());
    QTRY_VERIFY_WITH_TIMEOUT(readAll(m_marker).startsWith("started"), 10000);
}

void TestSelfUpdater::refusedDownloadsAreDeleted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong hash, same size") << "hash";
    QTest::newRow("longer than signed") << "longer";
    QTest::newRow("shorter than signed") << "shorter";
    QTest::newRow("cut half-way") << "cut";
    QTest::newRow("download not found") << "404";
    QTest::newRow("plain http download") << "http";
    QTest::newRow("redirect to another host") << "redirect";
    QTest::newRow("stalls half-way (timeout)") << "stall";
}

void TestSelfUpdater::refusedDownloadsAreDeleted()
{
    QFETCH(QString, kind);
    const QByteArray program = MarkerProgram(m_marker) + QByteArray(200 * 1024, '#') + "\n";
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", program), {}, {}});
    QByteArray tampered = program;
    // The second-to-last byte is changed, since the last one is the newline: the size stays the
    // same, but the hash differs.
    tampered[tampered.size() - 2] = '!';
    // The other server holds the correct program, so a download from it would pass; its empty
    // request list shows that nothing reached it.
    TestUpdateServer other;
    QVERIFY(other.listen());
    other.routes.insert(SetupPath, {200, program, {}, {}});
    // Each row changes only this otherwise correct route, or only the download address.
    TestUpdateServer::Route route{200, program, {}, {}};
    QString setupAddress = m_server->base() + SetupPath;
    if (kind == QLatin1String("hash"))
        route.body = tampered;
    else if (kind == QLatin1String("longer"))
        route.body = program + "more";
    else if (kind == QLatin1String("shorter"))
        route.body = program.left(program.size() - 1);
    else if (kind == QLatin1String("cut"))
        route.mode = TestUpdateServer::Mode::CutHalf;
    else if (kind == QLatin1String("404"))
        route.status = 404;
    else if (kind == QLatin1String("http"))
        setupAddress = QStringLiteral("http://127.0.0.1:%1").arg(other.port()) + SetupPath;
    else if (kind == QLatin1String("redirect")) {
        route.status = 302;
        route.body.clear();
        route.location =
            (QStringLiteral("https://localhost:%1").arg(other.port()) + SetupPath).toLatin1();
    } else if (kind == QLatin1String("stall")) {
        route.mode = TestUpdateServer::Mode::StallHalf;
        // Half a second of silence ends the stalled download.
        m_updater->TimeoutMs = 500;
    }
    m_server->routes.insert(SetupPath, route);
    m_offerAction = 1;

    QSignalSpy finished(m_updater.get(), &TSelfUpdater::Finished);
    m_updater->DoUpdate(Current, m_server->base() + QStringLiteral("/update/penricot.ver"),
                        setupAddress, {QStringLiteral("setup"), m_installed},
                        QStringLiteral("penricot_temp.exe"), {});
    QVERIFY(finished.wait(20000));
    // Every refusal ends the same way: one reported failure, an error, the old program untouched,
    // the download deleted and no restart pending.
    QCOMPARE(finished.first().first().toInt(), 2); // "Updates are not available at this moment"
    QCOMPARE(m_failures, 1);
    QVERIFY(!m_updater->LastError.isEmpty());
    QCOMPARE(readAll(m_installed), QByteArray("old program"));
    QVERIFY2(!QFileInfo::exists(m_updater->DownloadPath()), "the refused download is deleted");
    QVERIFY(TSelfUpdater::PendingRestart().isEmpty());
    QVERIFY(!QFileInfo::exists(m_marker));
    QCOMPARE(other.requested, QStringList());
}

void TestSelfUpdater::laterStopsTheDownload_data()
{
    QTest::addColumn<bool>("stalled");
    QTest::newRow("while data arrives") << false;
    QTest::newRow("while the server is silent") << true;
}

void TestSelfUpdater::laterStopsTheDownload()
{
    QFETCH(bool, stalled);
    // One MiB that trickles in or stalls, with a one-minute timeout, so only "Later" can end it
    // within the test's 20 seconds.
    const QByteArray program = MarkerProgram(m_marker) + QByteArray(1024 * 1024, '#');
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", program), {}, {}});
    m_server->routes.insert(
        SetupPath, {200,
                    program,
                    {},
                    stalled ? TestUpdateServer::Mode::Stall : TestUpdateServer::Mode::Trickle});
    m_updater->TimeoutMs = 60000;
    m_offerAction = 1;
    // "Later" is pressed once the first bytes have come in, or after a while of silence.
    QElapsedTimer timer;
    timer.start();
    // Cancels as soon as one progress position has arrived or, for the silent server, after 300
    // ms; the stalled case passes only if the cancel check is asked while no data comes.
    m_cancel = [this, stalled, &timer] {
        return stalled ? timer.elapsed() > 300 : !m_positions.isEmpty();
    };
    QCOMPARE(check(), 3); // the dialog's "Later"
    QVERIFY(timer.elapsed() < 20000);
    // Stopping on request is not a failure: the failure callback never runs.
    QCOMPARE(m_failures, 0);
    QCOMPARE(readAll(m_installed), QByteArray("old program"));
    QVERIFY(!QFileInfo::exists(m_updater->DownloadPath()));
    QVERIFY(TSelfUpdater::PendingRestart().isEmpty());
}

void TestSelfUpdater::packageManagedProgramIsNeverReplaced()
{
    // A program under /usr/bin must be classified as package-managed, and the test's own file as
    // writable.
    const QString systemProgram = QStringLiteral("/usr/bin/env");
    QCOMPARE(ClassifyInstallation(systemProgram), TInstallKind::PackageManaged);
    QCOMPARE(ClassifyInstallation(m_installed), TInstallKind::Writable);
    const QByteArray program = MarkerProgram(m_marker);
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", program), {}, {}});
    m_server->routes.insert(SetupPath, {200, program, {}, {}});
    m_updater->InstalledPath = systemProgram;
    m_offerAction = 1;
    // The offer is still made, marked as package-managed, but proceeding reports one failure and
    // downloads nothing.
    QCOMPARE(check(), 2);
    QCOMPARE(m_offers, 1);
    QVERIFY(m_lastOffer.PackageManaged);
    QCOMPARE(m_failures, 1);
    QCOMPARE(m_server->requested, QStringList{VersionPath}); // nothing downloaded
}

void TestSelfUpdater::builtInKeyIsAKey()
{
    // 32 bytes is the size of the libsodium signing public keys that TestReleaseKey makes.
    QCOMPARE(BuiltInReleaseKey().size(), 32);
    // A release signed with a test key does not pass as one of ours.
    TVersionInfo info = *ParseVersionFile(m_key.versionFile("1.9.4.0", "x"));
    QString reason;
    QVERIFY(VerifyRelease(info, m_key.publicKey, &reason));
    QVERIFY(!VerifyRelease(info, BuiltInReleaseKey(), &reason));
    QVERIFY(reason.contains(QLatin1String("signature")));
}

void TestSelfUpdater::oldOfferServedAgainIsRefused_data()
{
    // 1000 works as a flag meaning that no offer has been seen, leaving NewestIssued as the
    // updater set it; other values place the newest seen offer that many days after this release's
    // issue date.
    QTest::addColumn<int>("seenDaysAfter"); // the newest seen offer against this one's date
    QTest::addColumn<bool>("offered");
    QTest::newRow("nothing seen yet") << 1000 << true;
    QTest::newRow("older than one seen") << 1 << false;
    QTest::newRow("the same offer again") << 0 << true;
    QTest::newRow("newer than one seen") << -1 << true;
}

void TestSelfUpdater::oldOfferServedAgainIsRefused()
{
    QFETCH(int, seenDaysAfter);
    QFETCH(bool, offered);
    if (seenDaysAfter != 1000)
        m_updater->NewestIssued = m_key.issued.addDays(seenDaysAfter);
    // Kept to show that a refused offer leaves the newest date unchanged.
    const QDateTime before = m_updater->NewestIssued;
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", "x"), {}, {}});
    // A release one day older than the newest one seen is refused with 2; the same date or a newer
    // one is offered and declined, which gives 3.
    QCOMPARE(check(), offered ? 3 : 2);
    QCOMPARE(m_offers, offered ? 1 : 0);
    if (offered) {
        QCOMPARE(m_updater->NewestIssued, m_key.issued);
    } else {
        QVERIFY2(m_updater->LastError.contains(QStringLiteral("before the newest offer")),
                 qPrintable(m_updater->LastError));
        QCOMPARE(m_updater->NewestIssued, before);
    }
    // The date is signed: moving it on breaks the signature.
    QByteArray moved = m_key.versionFile("1.9.4.0", "x");
    // Moving the issue date 30 days on in the served text, without signing again, must make the
    // signature check fail before any offer.
    moved.replace(IssuedText(m_key.issued).toUtf8(), IssuedText(m_key.issued.addDays(30)).toUtf8());
    m_server->routes.insert(VersionPath, {200, moved, {}, {}});
    m_offers = 0;
    QCOMPARE(check(), 2);
    QCOMPARE(m_offers, 0);
    QVERIFY(m_updater->LastError.contains(QStringLiteral("signature")));
}

// The address in the settings must be the one the release signs; nothing else is asked.
void TestSelfUpdater::downloadOnlyFromTheSignedAddress()
{
    const QByteArray program = MarkerProgram(m_marker);
    // The release now signs a different file name from the SetupPath passed to DoUpdate, so the
    // download must be refused without ever being requested.
    m_key.downloadUrl = m_server->base() + QStringLiteral("/downloads/penricot-1.9.4.exe");
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", program), {}, {}});
    m_server->routes.insert(SetupPath, {200, program, {}, {}});
    m_offerAction = 1;
    QCOMPARE(check(), 2);
    QCOMPARE(m_failures, 1);
    QVERIFY2(m_updater->LastError.contains(QStringLiteral("penricot-1.9.4.exe")),
             qPrintable(m_updater->LastError));
    QCOMPARE(m_server->requested, QStringList{VersionPath});
    QCOMPARE(readAll(m_installed), QByteArray("old program"));
    // An unsigned address does not pass either.
    m_key.downloadUrl.clear();
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", program), {}, {}});
    m_failures = 0;
    // m_offers is not reset, so a count still at 1 shows that the second check made no offer: a
    // release with no signed address is refused before it is offered.
    QCOMPARE(check(), 2);
    QCOMPARE(m_offers, 1);
    QVERIFY(m_updater->LastError.contains(QStringLiteral("no download address")));
}

void TestSelfUpdater::undeletableEarlierDownloadStops()
{
    const QByteArray program = MarkerProgram(m_marker);
    m_server->routes.insert(VersionPath, {200, m_key.versionFile("1.9.4.0", program), {}, {}});
    m_server->routes.insert(SetupPath, {200, program, {}, {}});
    m_offerAction = 1;
    // Check once so the download path is known, then put something there that does not go.
    QCOMPARE(check(), 1);
    TSelfUpdater::SetPendingRestart(QString());
    QVERIFY(writeFile(m_installed, "old program"));
    const QString earlier = m_updater->DownloadPath();
    // The download path is made a folder that holds a file, which the second check cannot delete
    // as an earlier download.
    QVERIFY(QDir().mkpath(earlier));
    QVERIFY(writeFile(earlier + QStringLiteral("/kept"), "earlier"));
    m_server->requested.clear();
    QCOMPARE(check(), 2);
    QCOMPARE(m_failures, 1);
    QVERIFY2(m_updater->LastError.contains(QStringLiteral("cannot delete the earlier download")),
             qPrintable(m_updater->LastError));
    // The second check stops before downloading and leaves the folder's file as it was.
    QCOMPARE(m_server->requested, QStringList{VersionPath});
    QCOMPARE(readAll(m_installed), QByteArray("old program"));
    QCOMPARE(readAll(earlier + QStringLiteral("/kept")), QByteArray("earlier"));
    QVERIFY(TSelfUpdater::PendingRestart().isEmpty());
}

void TestSelfUpdater::setupReplacesOnlyAPenricotProgram_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("text file") << "victim.txt" << false;
    QTest::newRow("script holding the mark") << "script" << false;
    QTest::newRow("another ELF program") << "cli" << false;
    QTest::newRow("link to a Penricot program") << "link" << false;
    QTest::newRow("Penricot program not executable") << "noexec" << false;
    QTest::newRow("no such file") << "missing" << false;
    QTest::newRow("installed Penricot program") << "penricot" << true;
}

void TestSelfUpdater::setupReplacesOnlyAPenricotProgram()
{
    QFETCH(QString, target);
    QFETCH(bool, replaced);
    // Each row sets up one target beside a copy of the real program, in the same folder.
    const QString folder = m_home->file(QStringLiteral("install/"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("penricot");
    QVERIFY(QFile::copy(QStringLiteral(PENRICOT_BINARY), program));
    const QString path = folder + target;
    if (target == QLatin1String("victim.txt")) {
        QVERIFY(writeFile(path, "my notes"));
    } else if (target == QLatin1String("script")) {
        // It carries the mark and is made executable, yet it must still be refused.
        QVERIFY(writeFile(path, "#!/bin/sh\n# " + PenricotProgramMark() + "\n"));
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
    } else if (target == QLatin1String("cli")) {
        QVERIFY(QFile::copy(QStringLiteral(PENRICOT_CLI_BINARY), path));
    } else if (target == QLatin1String("link")) {
        // A symbolic link whose target is the copy of the real program.
        QVERIFY(QFile::link(program, path));
    } else if (target == QLatin1String("noexec")) {
        QVERIFY(QFile::copy(program, path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    }
    const QByteArray before = readAll(path);
    const QString source = m_home->file(QStringLiteral("new-penricot"));
    QVERIFY(writeFile(source, "new program"));
    QString error;
    // CopyMe must return true only for the real program, and on refusal give the reason in error.
    QCOMPARE(TSelfUpdater::CopyMe(source, path, 0, &error), replaced);
    if (replaced) {
        QCOMPARE(readAll(path), QByteArray("new program"));
    } else {
        QVERIFY2(error.contains(QStringLiteral("not an installed Penricot program")),
                 qPrintable(error));
        QCOMPARE(readAll(path), before);
        // The linked-to program keeps its size, which shows that a refused link was not followed
        // and written through.
        QCOMPARE(readAll(program).size(), QFileInfo(QStringLiteral(PENRICOT_BINARY)).size());
    }
}

QTEST_GUILESS_MAIN(TestSelfUpdater)
#include "tst_self_updater.moc"
