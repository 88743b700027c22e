#pragma once

#include "update/version_file.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

using TUpdateProgressProc = std::function<void(int position)>;
using TUpdateCancelProc = std::function<bool()>;
using TUpdateFailureProc = std::function<void()>;

class TSelfUpdater;

// A newer release as the update dialog shows it.
struct TUpdateOffer
{
    QString Version;
    QString Description;
    QString LinkText;
    QString LinkAddress;
    // The program was installed by the package manager: offer the product page, never replace.
    bool PackageManaged = false;
};
// Shows the offer and returns the dialog's result: 1 update started, 2 "Later", 3 failed.
using TUpdateOfferProc = std::function<int(const TUpdateOffer &offer, TSelfUpdater &updater)>;

// One update check: asks the server for the version file, offers a newer release, downloads
// it, checks it against the signed version file and replaces the installed program.
//
// Every request goes over https with certificate checks; a redirect to another host or to
// plain http is refused. An offer is made only when it is signed and not older than the newest
// one seen; the download comes only from the signed address and is kept only when its size and
// SHA-256 are those of the signed version file; otherwise it is deleted and never started.
class TSelfUpdater : public QObject
{
    Q_OBJECT

public:
    explicit TSelfUpdater(QObject *parent = nullptr);
    ~TSelfUpdater() override;

    int FStatus = 0;
    QString FSetupName;
    QString FSetupURL;
    QStringList FParameters; // the command line given to the elevated copy step
    TUpdateProgressProc FProgressProc;
    TUpdateCancelProc FCancelProc;
    TUpdateFailureProc FFailureProc;

    int TimeoutMs = 15000; // read timeout of each request
    QByteArray PublicKey;  // the release key (the built-in one by default)
    QString InstalledPath; // the program file to replace (this program by default)
    QString ElevationProgram = QStringLiteral("pkexec");
    TUpdateOfferProc OfferProc; // without it an offer counts as declined
    QString LastError;          // why the last step failed, as written to the log
    // The issue date of the newest signed offer seen so far (kept in the settings by the
    // caller). An offer issued before it is an old one served again and is refused; a newer
    // one moves it on.
    QDateTime NewestIssued;

    // Starts the check and returns at once; Finished(result) follows: 0 no newer version,
    // 1 update started, 2 the update is not available (download failed or refused), 3 no usable
    // answer from the server or the offer was declined. The version file asked for is
    // `versionFileAddress` + "." + the major version of `currentVersion`.
    void DoUpdate(const QString &currentVersion, const QString &versionFileAddress,
                  const QString &setupAddress, const QStringList &setupParameters,
                  const QString &setupName, const QString &productPage);
    bool IsBusy() const { return m_busy; }
    // Runs events until the running check has finished; its result (-1 when none ran).
    int WaitForResult();
    int Result() const { return m_result; }

    // Downloads the offered release (blocking, events keep running through the callbacks),
    // checks it and replaces the installed program. True when the new program is in place and
    // will be started once this one has ended (PendingRestart). A failure calls `failure`;
    // a cancelled or failed download is deleted.
    bool Proceed(const TUpdateFailureProc &failure, const TUpdateCancelProc &cancel,
                 const TUpdateProgressProc &progress);
    // The private folder and name the download is written to.
    QString DownloadPath() const;

    // The self-replacement steps of the "setup" command line. CopyMe replaces only an installed
    // Penricot program (IsInstalledPenricotProgram); otherwise `error` says why it refused.
    static bool CopyMe(const QString &source, const QString &destination, int waitMs = 1000,
                       QString *error = nullptr);
    static bool StartMe(const QString &path, int waitMs = 500);

    // The program to start after this process has ended (set by a successful Proceed); the
    // program entry starts it once the single-instance guard is gone.
    static QString PendingRestart();
    static void SetPendingRestart(const QString &path);
    static bool StartPendingRestart();

signals:
    void Finished(int result);

private:
    void finishCheck(int result);
    void versionAnswered(QNetworkReply *reply);
    // Follows a redirect only to the same host over https.
    void guardRedirects(QNetworkReply *reply);
    QString prepareDownload(const QUrl &url, QString &path) const;
    QString download(const QUrl &url, const QString &path, bool &cancelled);
    bool install(const QString &downloaded, QString *error);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_versionReply;
    QByteArray m_versionData;
    QString m_currentVersion;
    QString m_productPage;
    TVersionInfo m_offered;
    bool m_busy = false;
    bool m_downloadLogged = false;
    int m_result = -1;
};
