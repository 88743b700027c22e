/*
 * Reads and writes the two update checkboxes and the day of the last check. DecideUpdateCheck uses
 * these values to decide what a check opportunity leads to. It compares the stored day with `now`,
 * and WriteLastUpdate stores the day it compares with; both use floor(now) as a whole day number.
 * FromSettings builds the update addresses from the Update section and pairs them with the
 * built-in key.
 */
#include "update/update_settings.h"

#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "update/release_signature.h"

#include <cmath>

TUpdateSettings ReadUpdateSettings(const TSettingsStore &settings)
{
    TUpdateSettings values;
    values.DoChecks = settings.ReadBoolean(Ini::CheckUpdates, true);
    values.DoQuietly = settings.ReadBoolean(Ini::CheckUpdatesQuietly, false);
    return values;
}

void WriteUpdateSettings(TSettingsStore &settings, const TUpdateSettings &values)
{
    settings.WriteBoolean(Ini::CheckUpdates, values.DoChecks);
    settings.WriteBoolean(Ini::CheckUpdatesQuietly, values.DoQuietly);
}

TUpdateDecision DecideUpdateCheck(bool silent, bool atStart, const TUpdateSettings &values,
                                  const TSettingsStore &settings, double now)
{
    if (!silent)
        return TUpdateDecision::Ask;
    const int today = int(std::floor(now));
    // The default, today - 31, makes a missing entry count as due, since now - last is then at
    // least 31.
    const int last = settings.ReadInteger(Ini::LastUpdate, today - 31);
    // With last = 100, now = 130.7 gives 30.7 and goes on, while now = 130.0 gives exactly 30 and
    // stops.
    if (now - double(last) <= 30.0)
        return TUpdateDecision::Stop;
    if (atStart)
        return values.DoQuietly ? TUpdateDecision::CheckQuietly : TUpdateDecision::Stop;
    // At exit the user is asked only when reminders are on and quiet checks are off, so someone
    // with both on is checked quietly at start instead.
    return values.DoChecks && !values.DoQuietly ? TUpdateDecision::Ask : TUpdateDecision::Stop;
}

void WriteLastUpdate(TSettingsStore &settings, double now)
{
    settings.WriteInteger(Ini::LastUpdate, int(std::floor(now)));
    // Flushed at once, so the day is stored even if the program ends right after.
    settings.Flush();
}

namespace {
QString joined(const QString &server, const QString &path)
{
    QString base = server.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}
} // namespace

TUpdateSource TUpdateSource::FromSettings(const TSettingsStore &settings)
{
    const QString server = settings.ReadString(UpdateIni::Server, UpdateIni::DefaultServer);
    TUpdateSource source;
    source.VersionFileAddress =
        joined(server, settings.ReadString(UpdateIni::VersionFile, UpdateIni::DefaultVersionFile));
    source.SetupAddress = joined(server, UpdateIni::SetupPath);
    source.ProductPage = settings.ReadString(UpdateIni::ProductPage, UpdateIni::DefaultProductPage);
    // Always the built-in key; no settings value can change it.
    source.PublicKey = BuiltInReleaseKey();
    return source;
}
