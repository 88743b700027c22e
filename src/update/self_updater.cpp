/*
 * Runs the whole self-update. DoUpdate fetches the version file asynchronously; versionAnswered
 * parses it, compares versions, verifies the signature and issue date, and hands an offer to
 * OfferProc; finishCheck records the result and emits Finished. Proceed relies on m_offered from
 * that check: it checks the download address against the signed release, downloads into a per-user
 * private folder while hashing, then installs by atomic replacement or by starting the download
 * elevated. CopyMe and StartMe are the steps of that elevated setup command line, and a successful
 * Proceed leaves the new program in a process-wide pending restart.
 */
#include "update/self_updater.h"

#include "shell/utils.h"
#include "update/program_install.h"
#include "update/release_signature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUpdate, "penricot.update")

namespace {

// Process-wide, so the restart outlives the updater object; StartPendingRestart empties it, so it
// starts at most once per setting.
QString g_pendingRestart;

// An elevated process may replace anything. Otherwise both the file and its folder must be
// writable, because the replacement is written beside the file and renamed over it. When the file
// does not exist yet, only the folder counts.
bool mayReplace(const QString &destination)
{
    if (RunsElevated())
        return true;
    const QFileInfo info(destination);
    return info.exists() ? info.isWritable() && QFileInfo(info.absolutePath()).isWritable()
                         : QFileInfo(info.absolutePath()).isWritable();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(443) == b.port(443);
}

QNetworkRequest makeRequest(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    // The transfer timeout aborts only when no data moves for timeoutMs; a slow but steady
    // download is not limited in total time.
    request.setTransferTimeout(timeoutMs);
    // With this policy each redirect waits until redirectAllowed is emitted, which guardRedirects
    // does only for the same origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // Always asks the network, so a cached older version file or download is never served.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Penricot/%1").arg(GetProductVersion()));
    return request;
}

// A folder in the temporary folder that only this user can reach, so nobody can swap the
// download between its check and its use.
QString privateDownloadFolder(QString *error)
{
    // The user id makes the name per user (uid 1000 gives penricot-update-1000). A failed mkdir
    // because the folder exists is ignored, since the checks below decide.
    const QString folder = GetTempFolder() + QStringLiteral("penricot-update-%1").arg(::getuid());
    QDir().mkdir(folder);
    const QByteArray name = QFile::encodeName(folder);
    struct stat st
    {};
    // lstat does not follow links, so a symbolic link planted under this name fails S_ISDIR. The
    // owner check refuses a folder another user made first, and chmod 0700 closes one that existed
    // with wider rights.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ::chmod(name.constData(), 0700) != 0) {
        *error = QStringLiteral("the download folder %1 is not this user's own").arg(folder);
        return {};
    }
    return folder + QLatin1Char('/');
}

} // namespace

// Both the key and the program path are public fields, so a caller or test may change them before
// a check.
TSelfUpdater::TSelfUpdater(QObject *parent)
    : QObject(parent)
    , PublicKey(BuiltInReleaseKey())
    , InstalledPath(QCoreApplication::applicationFilePath())
    , m_network(new QNetworkAccessManager(this))
{}

TSelfUpdater::~TSelfUpdater()
{
    // m_versionReply is a QPointer, so it is already null once the reply has been deleted.
    if (m_versionReply)
        m_versionReply->abort();
}

void TSelfUpdater::guardRedirects(QNetworkReply *reply)
{
    const QUrl origin = reply->request().url();
    // The captured origin is that of the first request, so every hop of a redirect chain is
    // compared with the original address. LastError is set before the abort, so the finished
    // handlers report the refusal instead of Qt's abort text.
    connect(reply, &QNetworkReply::redirected, this, [this, reply, origin](const QUrl &target) {
        if (sameOrigin(origin, target)) {
            emit reply->redirectAllowed();
            return;
        }
        LastError = QStringLiteral("refused a redirect from %1 to %2")
                        .arg(origin.toDisplayString(), target.toDisplayString());
        reply->abort();
    });
}

void TSelfUpdater::DoUpdate(const QString &currentVersion, const QString &versionFileAddress,
                            const QString &setupAddress, const QStringList &setupParameters,
                            const QString &setupName, const QString &productPage)
{
    // Resets all state of an earlier check, so the same object can check again; m_result stays -1
    // until finishCheck runs.
    FSetupName = setupName;
    FSetupURL = setupAddress;
    FParameters = setupParameters;
    m_currentVersion = currentVersion;
    m_productPage = productPage;
    m_offered = TVersionInfo();
    m_versionData.clear();
    LastError.clear();
    m_downloadLogged = false;
    m_busy = true;
    m_result = -1;

    // The major version is the text before the first dot: "4.2.1" asks for versionFileAddress +
    // ".4". A version without a dot gives an empty major, so the address ends in a bare dot.
    const qsizetype dot = currentVersion.indexOf(QLatin1Char('.'));
    const QString major = dot < 0 ? QString() : currentVersion.left(dot);
    const QUrl url(versionFileAddress + QLatin1Char('.') + major);
    // Checked on the complete address, so a settings value naming http or no host is refused
    // before any request goes out.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        LastError = QStringLiteral("refused the version file address %1: only https is used")
                        .arg(url.toDisplayString());
        // Finished always arrives after DoUpdate has returned.
        QTimer::singleShot(0, this, [this] { finishCheck(3); });
        return;
    }
    QNetworkReply *reply = m_network->get(makeRequest(url, TimeoutMs));
    m_versionReply = reply;
    guardRedirects(reply);
    // Gathers data as it arrives, so the size limit stops an oversized answer before it is all
    // held in memory.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_versionData += reply->readAll();
        if (m_versionData.size() > MaxVersionFileSize) {
            LastError =
                QStringLiteral("the version file is larger than %1 bytes").arg(MaxVersionFileSize);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { versionAnswered(reply); });
}

void TSelfUpdater::versionAnswered(QNetworkReply *reply)
{
    // deleteLater, because this runs inside the reply's own finished signal.
    reply->deleteLater();
    m_versionReply = nullptr;
    if (reply->error() != QNetworkReply::NoError || m_versionData.size() > MaxVersionFileSize) {
        // A message already set by a refused redirect or the size limit is kept; only otherwise is
        // Qt's error text used.
        if (LastError.isEmpty())
            LastError = QStringLiteral("no version file from %1: %2")
                            .arg(reply->url().toDisplayString(), reply->errorString());
        finishCheck(3);
        return;
    }
    // Adds any bytes the readyRead handler has not taken yet.
    m_versionData += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        LastError = QStringLiteral("the server answered %1 for the version file").arg(status);
        finishCheck(3);
        return;
    }
    const std::optional<TVersionInfo> info = ParseVersionFile(m_versionData);
    if (!info) {
        LastError = QStringLiteral("the server's answer is not a version file");
        finishCheck(3);
        return;
    }
    // A valid file that names no version means nothing is offered, which is not an error.
    if (info->Version.isEmpty()) {
        finishCheck(0); // nothing offered
        return;
    }
    const auto offered = ParseVersion(info->Version);
    const auto current = ParseVersion(m_currentVersion);
    if (!offered || !current) {
        LastError = QStringLiteral("cannot compare the versions %1 and %2")
                        .arg(info->Version, m_currentVersion);
        finishCheck(3);
        return;
    }
    // An equal or older version ends with 0 before any signature check, so a file offering nothing
    // new is never refused for its signature.
    if (CompareVersions(*offered, *current) <= 0) {
        finishCheck(0);
        return;
    }
    QString reason;
    if (!VerifyRelease(*info, PublicKey, &reason)) {
        LastError = QStringLiteral("version %1 refused: %2").arg(info->Version, reason);
        // Result 2 rather than 3: the server answered, but the release it names cannot be used.
        finishCheck(2);
        return;
    }
    // A correctly signed file issued before the newest offer already seen is refused; an equal
    // issue date passes.
    if (NewestIssued.isValid() && info->Issued < NewestIssued) {
        LastError = QStringLiteral("version %1 refused: issued %2, before the newest offer "
                                   "already seen (%3)")
                        .arg(info->Version, IssuedText(info->Issued), IssuedText(NewestIssued));
        finishCheck(2);
        return;
    }
    // Moved on before the offer is shown, so the caller can store it even when the user declines.
    NewestIssued = info->Issued;
    m_offered = *info;

    TUpdateOffer offer;
    offer.Version = info->Version;
    offer.Description = info->Description;
    offer.LinkText = m_productPage;
    offer.LinkAddress = m_productPage;
    // A package-managed program is still told about the release; the flag lets the dialog point to
    // the product page instead.
    offer.PackageManaged = ClassifyInstallation(InstalledPath) == TInstallKind::PackageManaged;
    // Maps the dialog's answer to the check result: dialog 1 gives 1, dialog 3 (failed) gives 2,
    // and anything else gives 3. Without OfferProc the answer is 2 ("Later"), so the check ends
    // with 3.
    const int dialogResult = OfferProc ? OfferProc(offer, *this) : 2;
    finishCheck(dialogResult == 1 ? 1 : dialogResult == 3 ? 2 : 3);
}

void TSelfUpdater::finishCheck(int result)
{
    // A failed download has said why already.
    if (!LastError.isEmpty() && !m_downloadLogged)
        qCWarning(lcUpdate).noquote() << "Update check:" << LastError;
    // Cleared before the emit, so a slot that calls IsBusy or Result already sees the finished
    // state.
    m_busy = false;
    m_result = result;
    emit Finished(result);
}

int TSelfUpdater::WaitForResult()
{
    // Returns at once when no check is running. Otherwise a local event loop delivers other events
    // until Finished arrives.
    if (m_busy) {
        QEventLoop loop;
        connect(this, &TSelfUpdater::Finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_result;
}

QString TSelfUpdater::DownloadPath() const
{
    // Creates and checks the private folder as a side effect; an empty result means it could not
    // be made this user's own.
    QString error;
    const QString folder = privateDownloadFolder(&error);
    return folder.isEmpty() ? QString() : folder + FSetupName;
}

// Why the offered download may not go ahead (empty when it may), and the path it goes to.
QString TSelfUpdater::prepareDownload(const QUrl &url, QString &path) const
{
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QStringLiteral("refused the download address %1: only https is used")
            .arg(url.toDisplayString());
    // Without a size and hash from an accepted signed offer, nothing may be downloaded.
    if (m_offered.Size <= 0 || m_offered.Sha256.size() != 32)
        return QStringLiteral("no signed release to download");
    // The address from the settings is used only when it is exactly the one the signed release
    // names.
    if (url != QUrl(m_offered.Url))
        return QStringLiteral("refused the download address %1: the signed release names %2")
            .arg(url.toDisplayString(), m_offered.Url);
    // Also checked in install; checking here keeps anything from being downloaded for a
    // package-managed program.
    if (ClassifyInstallation(InstalledPath) == TInstallKind::PackageManaged)
        return QStringLiteral("%1 belongs to the package manager and is not replaced")
            .arg(InstalledPath);
    QString why;
    const QString folder = privateDownloadFolder(&why);
    // A name containing a slash could leave the private folder, so it is refused.
    if (folder.isEmpty() || FSetupName.isEmpty() || FSetupName.contains(QLatin1Char('/')))
        return folder.isEmpty() ? why : QStringLiteral("no usable download name");
    path = folder + FSetupName;
    // Writing over a download that cannot go would mix old bytes into the new file.
    if ((QFileInfo::exists(path) || QFileInfo(path).isSymLink()) && !QFile::remove(path))
        return QStringLiteral("cannot delete the earlier download %1").arg(path);
    return QString();
}

// Downloads the offered release to the path and checks its size and SHA-256; the reason it
// failed, or empty (also when the user cancelled it).
QString TSelfUpdater::download(const QUrl &url, const QString &path, bool &cancelled)
{
    QString why;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    // Read and write rights for the owner only; install adds the execute right only on the
    // elevated path.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool failed = false;
    QNetworkReply *reply = m_network->get(makeRequest(url, TimeoutMs));
    guardRedirects(reply);
    // Runs from both the progress handler and the timer. The cancelled flag makes the abort happen
    // once, and it does nothing after the reply has finished.
    const auto checkCancel = [&] {
        if (!cancelled && !reply->isFinished() && FCancelProc && FCancelProc()) {
            cancelled = true;
            reply->abort();
        }
    };
    // These handlers refer to locals of this method by reference, so reply->disconnect(this) must
    // run before the method returns.
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        if (failed || cancelled)
            return;
        const QByteArray data = reply->readAll();
        received += data.size();
        // Counted before writing, so nothing past the signed size reaches the file. For an
        // announced 1000 bytes, chunks of 600 and 600 reach 1200, and the second chunk is never
        // written.
        if (received > m_offered.Size) {
            failed = true;
            why = QStringLiteral("the download is larger than the %1 bytes announced")
                      .arg(m_offered.Size);
            reply->abort();
            return;
        }
        if (file.write(data) != data.size()) {
            failed = true;
            why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            reply->abort();
            return;
        }
        // Only bytes actually written are hashed, so the hash describes the file's content.
        hash.addData(data);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 bytes, qint64 total) {
        // Ties to even, as the position is defined.
        const int position = total <= 0 || bytes > total
                                 ? 100
                                 : int(std::nearbyint(100.0 * double(bytes) / double(total)));
        if (FProgressProc)
            FProgressProc(position);
        checkCancel();
    });
    // "Later" also ends a download that has stalled and sends no progress.
    QTimer poll;
    poll.setInterval(100);
    connect(&poll, &QTimer::timeout, this, checkCancel);
    poll.start();
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Skipped when the reply has already finished, since nothing would then quit the loop.
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    // Aborts of its own making are already explained by failed or cancelled. A message from a
    // refused redirect is preferred over Qt's error text.
    if (!failed && !cancelled && reply->error() != QNetworkReply::NoError) {
        failed = true;
        why = LastError.isEmpty()
                  ? QStringLiteral("the download failed: %1").arg(reply->errorString())
                  : LastError;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!failed && !cancelled && status != 200) {
        failed = true;
        why = QStringLiteral("the server answered %1 for the download").arg(status);
    }
    // Cut off before the captured locals end, so a later signal cannot reach them.
    reply->disconnect(this);
    reply->deleteLater();
    file.close();
    if (!failed && !cancelled) {
        // Exact equality, so a download that ended cleanly but short is refused as well.
        if (received != m_offered.Size) {
            failed = true;
            why = QStringLiteral("the download has %1 bytes, the signed release %2")
                      .arg(received)
                      .arg(m_offered.Size);
        } else if (hash.result() != m_offered.Sha256) {
            failed = true;
            why = QStringLiteral("the download's SHA-256 is not the signed release's");
        }
    }
    return failed ? why : QString();
}

bool TSelfUpdater::Proceed(const TUpdateFailureProc &failure, const TUpdateCancelProc &cancel,
                           const TUpdateProgressProc &progress)
{
    // Kept as fields because download's signal handlers read FCancelProc and FProgressProc.
    FFailureProc = failure;
    FCancelProc = cancel;
    FProgressProc = progress;
    const auto fail = [this](const QString &why) {
        LastError = why;
        // Tells finishCheck that this error has been logged already.
        m_downloadLogged = true;
        qCWarning(lcUpdate).noquote() << "Update download:" << why;
        if (FFailureProc)
            FFailureProc();
    };

    const QUrl url(FSetupURL);
    QString path;
    if (const QString refused = prepareDownload(url, path); !refused.isEmpty()) {
        fail(refused);
        return false;
    }
    bool cancelled = false;
    QString why = download(url, path, cancelled);
    const bool failed = !why.isEmpty();
    if (failed || cancelled) {
        // The partial or rejected file is removed whether the download failed or was cancelled.
        QFile::remove(path);
        if (failed)
            fail(why);
        else
            qCInfo(lcUpdate) << "Update download cancelled";
        return false;
    }
    if (!install(path, &why)) {
        QFile::remove(path);
        fail(why);
        return false;
    }
    // Removed once install has succeeded; the new program is then in place.
    QFile::remove(path);
    // The restart path is set only after the program has been replaced.
    SetPendingRestart(InstalledPath);
    return true;
}

bool TSelfUpdater::install(const QString &downloaded, QString *error)
{
    // Classified again at install time rather than trusting the earlier classification.
    switch (ClassifyInstallation(InstalledPath)) {
    case TInstallKind::PackageManaged:
        *error = QStringLiteral("%1 belongs to the package manager").arg(InstalledPath);
        return false;
    case TInstallKind::Writable:
        return ReplaceProgramFile(downloaded, InstalledPath, error);
    case TInstallKind::NeedsElevation:
        break;
    }
    // Only the copy step runs elevated: the checked download replaces the program file
    // through its own "setup" command line and ends.
    if (!QFile::setPermissions(downloaded, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot make %1 executable").arg(downloaded);
        return false;
    }
    // findExecutable searches PATH for the elevation program, pkexec by default.
    const QString program = QStandardPaths::findExecutable(ElevationProgram);
    if (program.isEmpty()) {
        *error = QStringLiteral("%1 is not available to replace %2")
                     .arg(ElevationProgram, InstalledPath);
        return false;
    }
    QProcess process;
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The downloaded program is started with FParameters, and its setup command line does the
    // copying.
    process.start(program, QStringList{downloaded} + FParameters);
    // The user may take a while to answer the password prompt; the window keeps running.
    if (process.waitForStarted(10000) && process.state() != QProcess::NotRunning)
        loop.exec();
    // After errorOccurred quits the loop, the process may still be running, so it is waited for
    // before its exit code is read.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
    // A crash or any nonzero exit code counts as a failed copy.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("the elevated copy to %1 failed (exit code %2)")
                     .arg(InstalledPath)
                     .arg(process.exitCode());
        return false;
    }
    return true;
}

bool TSelfUpdater::CopyMe(const QString &source, const QString &destination, int waitMs,
                          QString *error)
{
    QString why;
    // Invoked at once, so each check sets `why` and the first failing check ends the tests.
    const bool refused = [&] {
        if (source.isEmpty() || destination.isEmpty() || !QFileInfo(source).isFile()) {
            why = QStringLiteral("no program to copy");
            return true;
        }
        // Only ever an installed Penricot program: the command line names any file.
        if (!IsInstalledPenricotProgram(destination, &why))
            return true;
        // canonicalFilePath resolves links, so two different paths naming the same file are
        // caught.
        if (QFileInfo(source).canonicalFilePath() == QFileInfo(destination).canonicalFilePath()) {
            why = QStringLiteral("%1 is this program itself").arg(destination);
            return true;
        }
        if (!mayReplace(destination)) {
            why = QStringLiteral("%1 may not be replaced by this user").arg(destination);
            return true;
        }
        return false;
    }();
    if (refused) {
        if (error)
            *error = why;
        qCWarning(lcUpdate).noquote() << "Update setup:" << why;
        return false;
    }
    // Up to four tries, each after waitMs. With the default 1000, the old program has about four
    // seconds in all to close; the last error is reported.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The old program may still be closing.
        QThread::msleep(ulong(waitMs));
        if (ReplaceProgramFile(source, destination, &why))
            return true;
    }
    if (error)
        *error = why;
    return false;
}

bool TSelfUpdater::StartMe(const QString &path, int waitMs)
{
    // Waits first so the process that started this one can end.
    QThread::msleep(ulong(waitMs));
    if (!QFileInfo(path).isFile())
        return false;
    return QProcess::startDetached(path, {});
}

QString TSelfUpdater::PendingRestart()
{
    return g_pendingRestart;
}

void TSelfUpdater::SetPendingRestart(const QString &path)
{
    g_pendingRestart = path;
}

bool TSelfUpdater::StartPendingRestart()
{
    // The pending path is emptied before the start, so a second call starts nothing.
    const QString path = std::exchange(g_pendingRestart, QString());
    return !path.isEmpty() && QFileInfo(path).isFile() && QProcess::startDetached(path, {});
}
