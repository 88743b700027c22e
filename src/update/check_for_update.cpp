/*
 * Drives one update check from the decision to the report. Start reads the settings, lets
 * DecideUpdateCheck choose stop, ask or check, and on a check hands the source's addresses and key
 * to a TSelfUpdater whose offer is shown in the Auto Update dialog. The updater's Finished signal
 * comes back to checked, which stores the newest issue date and the time, reports the outcome and
 * emits this object's Finished. The free CheckForUpdate keeps at most one check alive through a
 * static guarded pointer and ties each check's deletion to Finished.
 */
#include "update/check_for_update.h"

#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "update/form_selfupdate.h"
#include "update/form_updatecheck.h"
#include "update/self_updater.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

// The default OnUpdateStarted closes the windows from a zero-delay timer, so the closing runs
// after checked has returned and emitted Finished, not inside it.
TUpdateCheck::TUpdateCheck(TSettingsStore &settings, TUpdateSource source, QWidget *window)
    : QObject(nullptr)
    , Now([] { return ::Now(); })
    , OnUpdateStarted([] { QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); }); })
    , InstalledPath(QCoreApplication::applicationFilePath())
    , m_settings(settings)
    , m_source(std::move(source))
    , m_window(window)
{}

TUpdateCheck::~TUpdateCheck() = default;

bool TUpdateCheck::Start(bool silent, bool atStart)
{
    TUpdateSettings values = ReadUpdateSettings(m_settings);
    const double now = Now();
    const TUpdateDecision decision = DecideUpdateCheck(silent, atStart, values, m_settings, now);
    if (decision == TUpdateDecision::Stop)
        return false;
    bool check = true;
    if (decision == TUpdateDecision::Ask) {
        check = TfmUpdateCheck::CheckForUpdate(values, m_window);
        // Written back on every answer; when the dialog was closed by its window box, the values
        // are the ones just read.
        WriteUpdateSettings(m_settings, values);
    }
    // Asked or not, this opportunity counts: the next quiet one is 30 days away.
    WriteLastUpdate(m_settings, now);
    if (!check)
        return false;

    // Outcomes are reported when the user was asked or the check is not silent, so a quiet monthly
    // check that finds nothing shows no message.
    m_reportResult = decision == TUpdateDecision::Ask || !silent;
    m_running = true;
    m_updater = new TSelfUpdater(this);
    m_updater->TimeoutMs = m_source.TimeoutMs;
    m_updater->PublicKey = m_source.PublicKey;
    m_updater->InstalledPath = InstalledPath;
    m_updater->NewestIssued = IssuedFromText(m_settings.ReadString(UpdateIni::NewestIssued, {}));
    // The dialog's proceed action calls back into the updater that made the offer, and the
    // dialog's result (started, later, failed) is what this procedure returns to it.
    m_updater->OfferProc = [this](const TUpdateOffer &offer, TSelfUpdater &updater) {
        return TfmSelfUpdate::ShowUpdate(
            offer.Version, offer.Description, offer.LinkText, offer.LinkAddress,
            [&updater](const TUpdateFailureProc &failure, const TUpdateCancelProc &cancel,
                       const TUpdateProgressProc &progress) {
                return updater.Proceed(failure, cancel, progress);
            },
            &updater, offer.PackageManaged, m_window);
    };
    connect(m_updater, &TSelfUpdater::Finished, this, &TUpdateCheck::checked);
    m_updater->DoUpdate(GetProductVersion(), m_source.VersionFileAddress, m_source.SetupAddress,
                        {QStringLiteral("setup"), m_updater->InstalledPath}, UpdateIni::SetupName,
                        m_source.ProductPage);
    return true;
}

void TUpdateCheck::checked(int result)
{
    // Remembered before anything else, so that an older offer is refused from now on.
    const QDateTime newest = m_updater->NewestIssued;
    const QDateTime stored = IssuedFromText(m_settings.ReadString(UpdateIni::NewestIssued, {}));
    if (newest.isValid() && (!stored.isValid() || stored < newest))
        m_settings.WriteString(UpdateIni::NewestIssued, IssuedText(newest));
    WriteLastUpdate(m_settings, Now());
    // Result 0 means up to date and 2 not available; 1 means a new program is in place, and any
    // other result shows no message here.
    if (m_reportResult && result == 0)
        ShowMessageBox(TfmSelfUpdate::UpToDateText(), Mb::Ok | Mb::IconInformation);
    else if (m_reportResult && result == 2)
        ShowMessageBox(TfmSelfUpdate::NotAvailableText(), Mb::Ok | Mb::IconInformation);
    m_running = false;
    m_result = result;
    if (result == 1 && OnUpdateStarted)
        OnUpdateStarted();
    emit Finished(result);
}

int TUpdateCheck::WaitForResult()
{
    if (m_running) {
        QEventLoop loop;
        connect(this, &TUpdateCheck::Finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_result;
}

TUpdateCheck *CheckForUpdate(TSettingsStore &settings, bool silent, bool atStart, QWidget *window)
{
    return CheckForUpdate(settings, silent, atStart, window, TUpdateSource::FromSettings(settings));
}

TUpdateCheck *CheckForUpdate(TSettingsStore &settings, bool silent, bool atStart, QWidget *window,
                             const TUpdateSource &source)
{
    // One check at a time: asking again while the server is being asked changes nothing.
    static QPointer<TUpdateCheck> running;
    // The guarded pointer turns null once the running check deletes itself after Finished, so the
    // next call can start a new one.
    if (running)
        return running;
    auto *check = new TUpdateCheck(settings, source, window);
    // At exit the program is ending already; a new program starts after it in any case.
    if (silent && !atStart)
        check->OnUpdateStarted = nullptr;
    if (!check->Start(silent, atStart)) {
        delete check;
        return nullptr;
    }
    QObject::connect(check, &TUpdateCheck::Finished, check, &QObject::deleteLater);
    running = check;
    if (silent && !atStart) {
        // Blocks in a local event loop until checked emits Finished; the caller gets nullptr
        // because the check is already over.
        check->WaitForResult();
        return nullptr;
    }
    return check;
}
