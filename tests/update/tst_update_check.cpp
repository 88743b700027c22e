// The update check as the main window runs it: the settings decide whether to ask or check,
// the dialogs are driven as a user would, the server is a real HTTPS server on 127.0.0.1.

#include "release_fixture.h"
#include "shell/date_utils.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "test_support.h"
#include "update/check_for_update.h"
#include "update/form_selfupdate.h"
#include "update/form_updatecheck.h"
#include "update/self_updater.h"
#include "update_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Answers the modal dialogs of the check as they come up.
class DialogDriver : public QObject
{
public:
    // What to press: in "Check for updates" true = "Check"; in "Auto Update" true = "Update Now".
    bool check = true;
    // Read on every poll of an offer dialog; only the first sight of each dialog presses "Update
    // Now" or "Later" by it.
    bool updateNow = false;
    // When set, "Later" is pressed once per offer dialog, on the first poll that finds its
    // progress bar visible, so a download already under way is interrupted.
    bool laterWhenProgressShows = false;
    // Records "ask" or "offer" once per dialog, in the order the dialogs first became modal.
    QStringList seen;
    bool progressShown = false;
    // Captured on the first sight of an offer dialog, before any button of it is pressed.
    QString versionLine;
    QString description;

    // Polling begins at construction, every 20 ms; the timer is a member, so destroying the driver
    // stops it.
    DialogDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

private:
    // Pressed after this poll returns: a press may run a download, and this timer must keep
    // polling meanwhile.
    static void press(QPushButton *button) { QTimer::singleShot(0, button, &QPushButton::click); }

    // Only the active modal widget is looked at, so a dialog is handled only while it runs
    // modally; any other modal widget, or none, is ignored.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *ask = qobject_cast<TfmUpdateCheck *>(modal)) {
            // Dialogs are remembered by address, so a new dialog created at a freed one's address
            // would be skipped as already handled.
            if (m_done.contains(ask))
                return;
            m_done << ask;
            seen << QStringLiteral("ask");
            press(check ? ask->btCheck : ask->btClose);
        } else if (auto *offer = qobject_cast<TfmSelfUpdate *>(modal)) {
            // Tested before the handled check, so later polls of the same offer dialog keep
            // watching its progress bar while a download runs.
            if (offer->progressBar->isVisible()) {
                progressShown = true;
                if (laterWhenProgressShows && !m_later.contains(offer)) {
                    m_later << offer;
                    press(offer->btLater);
                }
            }
            if (m_done.contains(offer))
                return;
            m_done << offer;
            seen << QStringLiteral("offer");
            versionLine = offer->laVersion->text();
            description = offer->meDescription->toPlainText();
            press(updateNow ? offer->btUpdate : offer->btLater);
        }
    }

    QTimer m_timer;
    // Dialogs already answered; keeps one dialog from being pressed on every poll.
    QList<QObject *> m_done;
    // Offer dialogs already sent "Later" after their progress bar showed, so that press happens at
    // most once each.
    QList<QObject *> m_later;
};

const QString Newer = QStringLiteral("99.0.0.0");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file yields an empty array, so a comparison with the expected
    // contents fails instead of aborting the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Receives the addresses the program hands to the web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Named by the string "open" passed to QDesktopServices::setUrlHandler, so the slot name and
    // that string must match.
    void open(const QUrl &url) { opened << url; }
};

// Each test slot gets a fresh home folder, settings file, HTTPS server, prompt recorder and dialog
// driver from init(), torn down again in cleanup().
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decisions_data();
    void decisions();
    void menuCommandReports_data();
    void menuCommandReports();
    void updateNowReplacesTheProgram();
    void laterStopsARunningDownload();
    void offerOlderThanOneSeenIsRefused();
    void versionRequestDoesNotBlock();
    void packageManagedProgramGetsTheProductPage();
    void questionDialogStoresItsBoxes_data();
    void questionDialogStoresItsBoxes();
    void serverSettingsHaveDefaults();

private:
    // Runs the check procedure to its end; the result (-1 when nothing was checked).
    int run(bool silent, bool atStart, const QString &installed = QString());
    QString versionPath() const;

    std::unique_ptr<TestHome> m_home;
    // The TMPDIR value found before the test, put back in cleanup().
    QByteArray m_oldTemp;
    std::unique_ptr<TSettingsStore> m_settings;
    std::unique_ptr<TestUpdateServer> m_server;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<DialogDriver> m_driver;
    TestReleaseKey m_key;
    QString m_installed;
    // Fixed clock handed to the check; its whole part is the day number the tests compare with the
    // stored last-check day.
    double m_now = 0;
    // Counts calls of the check's OnUpdateStarted callback.
    int m_updateStarted = 0;
};

// Runs once before all tests; on failure the message filled in by TrustTestCertificate is shown.
void TestUpdateCheck::initTestCase()
{
    QString error;
    QVERIFY2(TestUpdateServer::TrustTestCertificate(&error), qPrintable(error));
}

// Order matters: TMPDIR points into the home folder before anything can download, the server must
// listen before its base address goes into the settings and the download address, and the driver
// is made last so it polls only once everything else exists.
void TestUpdateCheck::init()
{
    m_home = std::make_unique<TestHome>();
    // Downloads go to a temporary folder of this test's own, apart from parallel runs.
    m_oldTemp = qgetenv("TMPDIR");
    QVERIFY(QDir().mkpath(m_home->file(QStringLiteral("tmp"))));
    qputenv("TMPDIR", m_home->file(QStringLiteral("tmp")).toLocal8Bit());
    m_settings = std::make_unique<TSettingsStore>(m_home->file(QStringLiteral("penricot.ini")));
    m_server = std::make_unique<TestUpdateServer>();
    QVERIFY(m_server->listen());
    // Every address of the check is built from this setting, as serverSettingsHaveDefaults shows,
    // so all requests go to the local server.
    m_settings->WriteString(QStringLiteral("Update\\Server"), m_server->base());
    m_key.downloadUrl = m_server->base() + QStringLiteral("/downloads/penricot.exe");
    m_prompts = std::make_unique<ScriptedPrompts>();
    SetPrompts(m_prompts.get());
    m_driver = std::make_unique<DialogDriver>();
    m_installed = m_home->file(QStringLiteral("penricot"));
    // The installed program holds the known text "old program", which the tests compare against to
    // tell whether it was replaced.
    QFile old(m_installed);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old program");
    old.close();
    // Midday of today, so int(m_now) is today's day number.
    m_now = Today() + 0.5;
    m_updateStarted = 0;
    // Clears a restart left pending by an earlier test.
    TSelfUpdater::SetPendingRestart(QString());
}

// SetPrompts(nullptr) comes before the recorder is destroyed, so the global never points at a
// freed object; the home folder goes last because the settings file lives in it.
void TestUpdateCheck::cleanup()
{
    SetPrompts(nullptr);
    m_driver.reset();
    m_prompts.reset();
    m_server.reset();
    m_settings.reset();
    m_home.reset();
    // An empty saved value means TMPDIR was unset or empty; in both cases it is removed.
    if (m_oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_oldTemp);
}

QString TestUpdateCheck::versionPath() const
{
    return QStringLiteral("/update/penricot.ver.") +
           GetProductVersion().section(QLatin1Char('.'), 0, 0);
}

// Builds the source from the settings as the program does, then swaps in the test key and a 3 s
// timeout; the tests expect 0 for up to date, 1 for "Update Now", 2 for a refused offer and 3 for
// "Later".
int TestUpdateCheck::run(bool silent, bool atStart, const QString &installed)
{
    TUpdateSource source = TUpdateSource::FromSettings(*m_settings);
    source.PublicKey = m_key.publicKey;
    source.TimeoutMs = 3000;
    // The check lives only for this call, so Start and WaitForResult must both run before it is
    // destroyed.
    TUpdateCheck check(*m_settings, source, nullptr);
    check.Now = [this] { return m_now; };
    check.InstalledPath = installed.isEmpty() ? m_installed : installed;
    // Lets the tests count how often an update was actually started.
    check.OnUpdateStarted = [this] { ++m_updateStarted; };
    // Start returning false means the settings decided on neither asking nor checking.
    if (!check.Start(silent, atStart))
        return -1;
    return check.WaitForResult();
}

void TestUpdateCheck::decisions_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("quietly");
    QTest::addColumn<bool>("remind");
    // Days between the stored last check and today, or -1 to leave the setting unwritten.
    QTest::addColumn<int>("lastDaysAgo"); // -1: never checked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("checked");

    // From the menu (silent false) the question is always asked, whatever the quiet setting or
    // last check day.
    QTest::newRow("menu always asks") << false << false << false << true << 0 << true << true;
    QTest::newRow("menu asks also when quiet")
        << false << false << true << true << 0 << true << true;
    // At start a check happens only when quiet and due, and it never asks; rows with 29, 30 and 40
    // days show 30 days is the first due day.
    QTest::newRow("start, quiet, due") << true << true << true << true << 40 << false << true;
    QTest::newRow("start, quiet, day 30 passed")
        << true << true << true << true << 30 << false << true;
    QTest::newRow("start, quiet, not due") << true << true << true << true << 29 << false << false;
    QTest::newRow("start, quiet, never checked")
        << true << true << true << true << -1 << false << true;
    QTest::newRow("start, not quiet: never")
        << true << true << false << true << 40 << false << false;
    // At exit the question is asked only when not quiet, reminders are on and a check is due.
    QTest::newRow("exit, not quiet, due: asks")
        << true << false << false << true << 40 << true << true;
    QTest::newRow("exit, never checked: asks")
        << true << false << false << true << -1 << true << true;
    QTest::newRow("exit, not due") << true << false << false << true << 10 << false << false;
    QTest::newRow("exit, quiet: never asks")
        << true << false << true << true << 40 << false << false;
    QTest::newRow("exit, reminders off") << true << false << false << false << 40 << false << false;
}

void TestUpdateCheck::decisions()
{
    QFETCH(bool, silent);
    QFETCH(bool, atStart);
    QFETCH(bool, quietly);
    QFETCH(bool, remind);
    QFETCH(int, lastDaysAgo);
    QFETCH(bool, asked);
    QFETCH(bool, checked);
    // With m_now = Today() + 0.5 this drops the half day and leaves today's day number.
    const int today = int(m_now);
    m_settings->WriteBoolean(Ini::CheckUpdatesQuietly, quietly);
    m_settings->WriteBoolean(Ini::CheckUpdates, remind);
    if (lastDaysAgo >= 0)
        m_settings->WriteInteger(Ini::LastUpdate, today - lastDaysAgo);
    // The served version equals the running one, so any check that happens finds the program up to
    // date.
    m_server->routes.insert(versionPath(),
                            {200, "version=" + GetProductVersion().toUtf8(), {}, {}});

    const int result = run(silent, atStart);
    QCOMPARE(m_driver->seen, asked ? QStringList{QStringLiteral("ask")} : QStringList());
    // A check means exactly one request, for the version file and nothing else.
    QCOMPARE(m_server->requested, checked ? QStringList{versionPath()} : QStringList());
    QCOMPARE(result, checked ? 0 : -1);
    // Every opportunity that went on counts as a check day; one that stopped leaves it.
    TSettingsStore reread(m_settings->fileName());
    // For example "exit, not due" with 10 days neither asks nor checks, so the stored day stays at
    // today - 10; "start, quiet, never checked" checks and stores today.
    if (asked || checked)
        QCOMPARE(reread.ReadInteger(Ini::LastUpdate, -1), today);
    else
        QCOMPARE(reread.ReadInteger(Ini::LastUpdate, -1),
                 lastDaysAgo >= 0 ? today - lastDaysAgo : -1);
    // "Up to date" is said to a user who asked for the check, never after a quiet one.
    const bool told = !m_prompts->shown.isEmpty();
    // The up-to-date message appears only when the user was asked and the check then ran.
    QCOMPARE(told, checked && asked);
    if (told)
        QCOMPARE(m_prompts->shown.first().text, QStringLiteral("The application is up to date"));
}

void TestUpdateCheck::menuCommandReports_data()
{
    // Key for the server case set up in menuCommandReports: same, empty, 404, none, badsig,
    // tampered or cut.
    QTest::addColumn<QString>("server");
    // Expected prompt text; empty means no prompt at all.
    QTest::addColumn<QString>("message");
    QTest::newRow("up to date") << "same"
                                << "The application is up to date";
    QTest::newRow("no version line") << "empty"
                                     << "The application is up to date";
    QTest::newRow("not found: nothing shown") << "404"
                                              << "";
    QTest::newRow("no server: nothing shown") << "none"
                                              << "";
    QTest::newRow("bad signature") << "badsig"
                                   << "Updates are not available at this moment";
    QTest::newRow("tampered download") << "tampered"
                                       << "Updates are not available at this moment";
    QTest::newRow("download cut half-way") << "cut"
                                           << "Updates are not available at this moment";
}

// Every case must leave the installed program unchanged and never report an update as started.
void TestUpdateCheck::menuCommandReports()
{
    QFETCH(QString, server);
    QFETCH(QString, message);
    const QByteArray program = MarkerProgram(m_home->file(QStringLiteral("marker")));
    // Each branch prepares one failure or no-update case; only the last one also serves a
    // download.
    if (server == QLatin1String("same"))
        m_server->routes.insert(versionPath(),
                                {200, m_key.versionFile(GetProductVersion(), "x"), {}, {}});
    else if (server == QLatin1String("empty"))
        m_server->routes.insert(versionPath(), {200, "description=nothing new\n", {}, {}});
    else if (server == QLatin1String("404"))
        m_server->routes.clear();
    else if (server == QLatin1String("none"))
        m_settings->WriteString(QStringLiteral("Update\\Server"),
                                QStringLiteral("https://127.0.0.1:1"));
    else if (server == QLatin1String("badsig"))
        m_server->routes.insert(versionPath(),
                                {200, TestReleaseKey().versionFile(Newer, program), {}, {}});
    else {
        // Reached for "tampered" and "cut": the version file is signed correctly and describes the
        // unchanged program bytes.
        m_server->routes.insert(versionPath(), {200, m_key.versionFile(Newer, program), {}, {}});
        QByteArray served = program;
        if (server == QLatin1String("tampered"))
            served[served.size() - 2] = 'X';
        m_server->routes.insert(QStringLiteral("/downloads/penricot.exe"),
                                {200,
                                 served,
                                 {},
                                 server == QLatin1String("cut") ? TestUpdateServer::Mode::CutHalf
                                                                : TestUpdateServer::Mode::Normal});
        // Makes the driver press "Update Now", so the download really runs and its failure is what
        // gets reported.
        m_driver->updateNow = true;
    }
    // The result is not compared here; only the prompts and the installed file are.
    run(false, false);
    QStringList texts;
    for (const auto &shown : m_prompts->shown)
        texts << shown.text;
    QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(readAll(m_installed), QByteArray("old program"));
    QCOMPARE(m_updateStarted, 0);
}

// The full path: ask, offer with the served description, download, replacement of the installed
// file and a pending restart of it.
void TestUpdateCheck::updateNowReplacesTheProgram()
{
    const QByteArray program = MarkerProgram(m_home->file(QStringLiteral("marker")));
    m_server->routes.insert(
        versionPath(),
        {200, m_key.versionFile(Newer, program, QStringLiteral("Charts print in colour")), {}, {}});
    // Served whole, so the download completes and matches the signed version file.
    m_server->routes.insert(QStringLiteral("/downloads/penricot.exe"), {200, program, {}, {}});
    m_driver->updateNow = true;
    QCOMPARE(run(false, false), 1);
    QCOMPARE(m_driver->seen, (QStringList{QStringLiteral("ask"), QStringLiteral("offer")}));
    QCOMPARE(m_driver->versionLine, QStringLiteral("New version 99.0.0.0 is available!"));
    QCOMPARE(m_driver->description, QStringLiteral("Charts print in colour"));
    QCOMPARE(readAll(m_installed), program);
    QCOMPARE(m_updateStarted, 1);
    // The pending restart names the replaced program; it is cleared afterwards so it cannot carry
    // into the next test.
    QCOMPARE(TSelfUpdater::PendingRestart(), m_installed);
    QVERIFY(m_prompts->shown.isEmpty());
    TSelfUpdater::SetPendingRestart(QString());
}

void TestUpdateCheck::laterStopsARunningDownload()
{
    // The 1 MiB of padding keeps the trickled download running long enough for a 20 ms poll to see
    // the progress bar.
    const QByteArray program =
        MarkerProgram(m_home->file(QStringLiteral("marker"))) + QByteArray(1024 * 1024, '#');
    m_server->routes.insert(versionPath(), {200, m_key.versionFile(Newer, program), {}, {}});
    m_server->routes.insert(QStringLiteral("/downloads/penricot.exe"),
                            {200, program, {}, TestUpdateServer::Mode::Trickle});
    m_driver->updateNow = true;
    // The offer first gets "Update Now"; the later "Later" press then comes while the download is
    // in progress.
    m_driver->laterWhenProgressShows = true;
    // An interrupted download ends with the same result as "Later" pressed straight away.
    QCOMPARE(run(false, false), 3);
    QVERIFY(m_driver->progressShown);
    QCOMPARE(readAll(m_installed), QByteArray("old program"));
    QVERIFY(m_prompts->shown.isEmpty());
    QCOMPARE(m_updateStarted, 0);
    QVERIFY(TSelfUpdater::PendingRestart().isEmpty());
}

// The newest offer seen is kept in the settings: an older one served on a later day is refused.
void TestUpdateCheck::offerOlderThanOneSeenIsRefused()
{
    const QByteArray program = MarkerProgram(m_home->file(QStringLiteral("marker")));
    // The issue time of the first offer, which must stay stored as the newest seen.
    const QDateTime newest = m_key.issued;
    m_server->routes.insert(versionPath(), {200, m_key.versionFile(Newer, program), {}, {}});
    // Even declined with "Later", the offer's issue time is stored.
    QCOMPARE(run(false, false), 3); // "Later"
    QCOMPARE(m_driver->seen, (QStringList{QStringLiteral("ask"), QStringLiteral("offer")}));
    QCOMPARE(TSettingsStore(m_settings->fileName()).ReadString(UpdateIni::NewestIssued, {}),
             IssuedText(newest));

    // One hour earlier than the stored time, so the second offer counts as older.
    m_key.issued = newest.addSecs(-3600);
    m_server->routes.insert(versionPath(), {200, m_key.versionFile(Newer, program), {}, {}});
    m_driver = std::make_unique<DialogDriver>(); // a dialog may come back at the same address
    m_driver->updateNow = true;
    // The older offer is refused before any offer dialog appears, so only the question is seen.
    QCOMPARE(run(false, false), 2);
    QCOMPARE(m_driver->seen, QStringList{QStringLiteral("ask")});
    QCOMPARE(m_prompts->shown.size(), 1);
    QCOMPARE(m_prompts->shown.first().text,
             QStringLiteral("Updates are not available at this moment"));
    QCOMPARE(readAll(m_installed), QByteArray("old program"));
    // The refused offer leaves the stored newest time as it was.
    QCOMPARE(TSettingsStore(m_settings->fileName()).ReadString(UpdateIni::NewestIssued, {}),
             IssuedText(newest));
}

// The menu command returns while the server is still being asked; the window keeps working.
void TestUpdateCheck::versionRequestDoesNotBlock()
{
    // The server never answers, so only the request timeout can end the check.
    m_server->routes.insert(versionPath(), {200, {}, {}, TestUpdateServer::Mode::Stall});
    TUpdateSource source = TUpdateSource::FromSettings(*m_settings);
    source.TimeoutMs = 2000;
    QElapsedTimer timer;
    timer.start();
    // The QPointer becomes null once the check object is deleted, which is how the end of the
    // check is seen below.
    QPointer<TUpdateCheck> check = CheckForUpdate(*m_settings, false, false, nullptr, source);
    QVERIFY(check);
    // Well below the 2000 ms timeout, so returning this soon shows the call did not wait for the
    // reply.
    QVERIFY(timer.elapsed() < 1500);
    QVERIFY(check->Updater()->IsBusy());
    // Asking again meanwhile neither asks nor requests a second time.
    QCOMPARE(CheckForUpdate(*m_settings, false, false, nullptr, source), check.data());
    QCOMPARE(m_driver->seen, QStringList{QStringLiteral("ask")});
    // The request ends by its timeout; nothing is shown and the check frees itself.
    QTRY_VERIFY_WITH_TIMEOUT(!check, 10000);
    QVERIFY(m_prompts->shown.isEmpty());
    // Only one request reached the server, so the second call sent none.
    QCOMPARE(m_server->requested, QStringList{versionPath()});
}

// A program the package manager installed is never replaced: "Update Now" opens the product
// page and nothing is downloaded.
void TestUpdateCheck::packageManagedProgramGetsTheProductPage()
{
    UrlCatcher browser;
    // Sends https addresses to the catcher instead of a real browser; it is removed before any
    // comparison can end the test early, so no handler points at the destroyed local object.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    m_settings->WriteString(QStringLiteral("Update\\ProductPage"),
                            QStringLiteral("https://www.penricot.example/linux"));
    // The program bytes are never served; the test expects only the version file to be requested.
    m_server->routes.insert(versionPath(), {200, m_key.versionFile(Newer, "program"), {}, {}});
    m_driver->updateNow = true;
    // A system path given as the installed program, which the test expects to be handled as
    // package-managed.
    const int result = run(false, false, QStringLiteral("/usr/bin/env"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Opening the product page ends with the same result as "Later".
    QCOMPARE(result, 3);
    QCOMPARE(m_driver->seen, (QStringList{QStringLiteral("ask"), QStringLiteral("offer")}));
    QCOMPARE(browser.opened,
             QList<QUrl>{QUrl(QStringLiteral("https://www.penricot.example/linux"))});
    QCOMPARE(m_server->requested, QStringList{versionPath()});
    QVERIFY(m_prompts->shown.isEmpty());
    QCOMPARE(m_updateStarted, 0);
}

void TestUpdateCheck::questionDialogStoresItsBoxes_data()
{
    QTest::addColumn<QString>("how");
    // Whether the two box states the test sets end up written back to the settings.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("result");
    QTest::newRow("Check") << "check" << true << true;
    QTest::newRow("Close") << "close" << true << false;
    QTest::newRow("Escape is Close") << "escape" << true << false;
    // Closing the window, unlike Escape, leaves the settings as they were.
    QTest::newRow("window closed") << "window" << false << false;
}

// The driver is removed so it cannot press buttons; the lambda below plays the user instead.
void TestUpdateCheck::questionDialogStoresItsBoxes()
{
    QFETCH(QString, how);
    QFETCH(bool, stored);
    QFETCH(bool, result);
    m_driver.reset();
    // DoChecks starts true and DoQuietly false, matching what the dialog is expected to show and
    // the opposite of what the lambda sets.
    TUpdateSettings settings{true, false};
    // Zero-delay timer that runs once the modal dialog's own event loop has started, since
    // CheckForUpdate below blocks until the dialog closes.
    QTimer::singleShot(0, this, [how] {
        auto *dialog = qobject_cast<TfmUpdateCheck *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Check for updates"));
        QVERIFY(dialog->ckDoChecks->isChecked());
        QVERIFY(!dialog->ckDoQuietly->isChecked());
        // One box is changed by code and the other by a mouse click at its left edge, so both ways
        // of changing a box must be stored.
        dialog->ckDoChecks->setChecked(false);
        QTest::mouseClick(dialog->ckDoQuietly, Qt::LeftButton, {},
                          QPoint(4, dialog->ckDoQuietly->height() / 2));
        if (how == QLatin1String("check"))
            dialog->btCheck->click();
        else if (how == QLatin1String("close"))
            dialog->btClose->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    // Returns true only when "Check" was pressed; Close, Escape and closing the window all return
    // false.
    QCOMPARE(TfmUpdateCheck::CheckForUpdate(settings), result);
    // When stored, DoChecks has been switched off; otherwise it stays true.
    QCOMPARE(settings.DoChecks, !stored);
    QCOMPARE(settings.DoQuietly, stored);
}

void TestUpdateCheck::serverSettingsHaveDefaults()
{
    // A new settings file with no Update keys, so every value comes from the built-in defaults.
    TSettingsStore fresh(m_home->file(QStringLiteral("fresh.ini")));
    const TUpdateSource source = TUpdateSource::FromSettings(fresh);
    QCOMPARE(source.VersionFileAddress,
             QStringLiteral("https://www.penricot.example/update/penricot.ver"));
    QCOMPARE(source.SetupAddress,
             QStringLiteral("https://www.penricot.example/downloads/penricot.exe"));
    QCOMPARE(source.ProductPage, QStringLiteral("https://www.penricot.example/download"));
    // Default request timeout in milliseconds.
    QCOMPARE(source.TimeoutMs, 15000);
    // The trailing slash on the server is joined with the relative version file "pc/penricot.ver"
    // without a doubled slash.
    fresh.WriteString(QStringLiteral("Update\\Server"),
                      QStringLiteral("https://updates.example.org/"));
    fresh.WriteString(QStringLiteral("Update\\VersionFile"), QStringLiteral("pc/penricot.ver"));
    const TUpdateSource changed = TUpdateSource::FromSettings(fresh);
    QCOMPARE(changed.VersionFileAddress,
             QStringLiteral("https://updates.example.org/pc/penricot.ver"));
    // The setup address follows the new server even though only the version file path was changed.
    QCOMPARE(changed.SetupAddress,
             QStringLiteral("https://updates.example.org/downloads/penricot.exe"));
}

// Creates the QApplication the dialogs need and runs all test slots.
QTEST_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
