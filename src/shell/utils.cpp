/*
 * Thin helpers for the shell. Message boxes go through the installed prompts, and documents and
 * URLs are opened by the desktop. Folder lookups come from Qt's standard locations, cleaned,
 * converted to native separators and given one trailing separator. The data folder is chosen by
 * falling back from Documents, to the executable's folder, to a folder the user picks.
 */
#include "shell/utils.h"

#include "shell/date_utils.h"
#include "shell/prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

int ShowMessageBox(const QString &text, int flags, const QString &caption)
{
    return Prompts()->ShowMessageBox(text, flags, caption);
}

void ShellOpen(const QString &target)
{
    // A bare relative name such as "report.pdf" is resolved against the current working directory
    // as a local file, not taken as a web host.
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
    QDesktopServices::openUrl(url);
}

void OpenUrl(const QString &url)
{
    // The desktop's default browser handles web addresses; there is no browser command to read.
    ShellOpen(url);
}

static QString withSeparator(QString path)
{
    // cleanPath collapses "a//b/../c" to "a/c" before the separators are converted, so the
    // trailing separator is added only once.
    path = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path;
}

QString GetSpecialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::AppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case SpecialFolder::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case SpecialFolder::Temp:
        return QDir::tempPath();
    case SpecialFolder::LocalAppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    }
    return QString();
}

QString GetDocumentsFolder()
{
    return withSeparator(GetSpecialFolder(SpecialFolder::Documents));
}

QString GetTempFolder()
{
    return withSeparator(GetSpecialFolder(SpecialFolder::Temp));
}

QString GetConfigFolder()
{
    // The forward slash here is turned into the native separator by withSeparator.
    return withSeparator(GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/penricot"));
}

QString GetSettingsFileName()
{
    return GetConfigFolder() + QStringLiteral("penricot.ini");
}

QString GetDataFolder(const QString &name, const QString &prompt)
{
    QString candidate = GetDocumentsFolder() + name;
    // mkpath also succeeds when the folder already exists, so an existing Documents folder is
    // reused.
    if (QDir().mkpath(candidate))
        return withSeparator(candidate);
    candidate = withSeparator(QCoreApplication::applicationDirPath()) + name;
    if (QDir().mkpath(candidate))
        return withSeparator(candidate);
    // The browse dialog starts at the executable-folder candidate. Cancelling or picking nothing
    // keeps that candidate, which is then returned even though it could not be created.
    QString picked = candidate;
    if (Prompts()->BrowseForFolder(prompt, picked) && !picked.isEmpty())
        candidate = picked;
    return withSeparator(candidate);
}

QString GetProductName()
{
    return QStringLiteral("Penricot");
}

QString GetProductVersion()
{
    return QStringLiteral(PENRICOT_VERSION);
}

QString GetLocaleShortDateFormat()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    return format.isEmpty() ? QStringLiteral("M/d/yyyy") : format;
}

int YearMonthKey(const QDate &date)
{
    // Months stay below 100, so keys sort in calendar order: year 2000, month 12 gives 200012.
    return date.year() * 100 + date.month();
}

int YearMonthKey(double date)
{
    return YearMonthKey(DateFromDouble(date));
}
