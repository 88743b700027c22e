#pragma once

#include <QByteArray>
#include <QString>

class TSettingsStore;

// The two boxes of the "Check for updates" dialog.
struct TUpdateSettings
{
    bool DoChecks = true;   // "checkupdates": remind to check at exit
    bool DoQuietly = false; // "checkupdatesquietly": check at start without asking
};

TUpdateSettings ReadUpdateSettings(const TSettingsStore &settings);
void WriteUpdateSettings(TSettingsStore &settings, const TUpdateSettings &values);

// What an update check opportunity leads to.
enum class TUpdateDecision
{
    Stop,         // nothing now
    Ask,          // show the question dialog first
    CheckQuietly, // check without asking
};

// The menu command (not silent) always asks. A quiet opportunity goes on only when more than
// 30 days have passed since the day `lastUpdate` (a day number; none stored counts as due):
// at start it checks when checking quietly is chosen; at exit it asks when reminders are on
// and quiet checks are not.
TUpdateDecision DecideUpdateCheck(bool silent, bool atStart, const TUpdateSettings &values,
                                  const TSettingsStore &settings, double now);

// Today's whole day number, written to "lastupdate" after every check or offer to check.
void WriteLastUpdate(TSettingsStore &settings, double now);

// Where updates come from. The host, the version file's path and the product page are
// settings (section Update) with the defaults below; the download's path is fixed.
struct TUpdateSource
{
    QString VersionFileAddress; // without the major version suffix
    QString SetupAddress;
    QString ProductPage;
    QByteArray PublicKey;  // the release key; the built-in one unless a test brings its own
    int TimeoutMs = 15000; // read timeout of every request

    static TUpdateSource FromSettings(const TSettingsStore &settings);
};

namespace UpdateIni {
inline const QString Server = QStringLiteral("Update\\Server");
inline const QString VersionFile = QStringLiteral("Update\\VersionFile");
inline const QString ProductPage = QStringLiteral("Update\\ProductPage");
// The issue date of the newest signed offer seen ("2026-12-13T09:30:00Z"); older ones are
// refused.
inline const QString NewestIssued = QStringLiteral("Update\\NewestIssued");
// A placeholder until the vendor's server exists; the reserved .example name never resolves.
inline const QString DefaultServer = QStringLiteral("https://www.penricot.example");
inline const QString DefaultVersionFile = QStringLiteral("/update/penricot.ver");
inline const QString DefaultProductPage = QStringLiteral("https://www.penricot.example/download");
inline const QString SetupPath = QStringLiteral("/downloads/penricot.exe");
inline const QString SetupName = QStringLiteral("penricot_temp.exe");
} // namespace UpdateIni
