#pragma once

#include <QDate>
#include <QString>

// Shows a message box through the installed prompts; the title is the caption, empty when none.
int ShowMessageBox(const QString &text, int flags, const QString &caption = QString());

// Asks the desktop to open a document, program or URL.
void ShellOpen(const QString &target);
// Opens a URL in the web browser.
void OpenUrl(const QString &url);

// The special folders the program uses.
enum class SpecialFolder
{
    AppData,
    Documents,
    Temp,
    LocalAppData
};
QString GetSpecialFolder(SpecialFolder folder);
// Both end in a separator.
QString GetDocumentsFolder();
QString GetTempFolder();
// The per-user configuration folder that holds "penricot.ini", with a separator.
QString GetConfigFolder();
// The full path of the settings file.
QString GetSettingsFileName();

// The folder `name` in Documents, else beside the executable, else one the user picks; ends in
// a separator. Creates the folder with its parents.
QString GetDataFolder(const QString &name, const QString &prompt);

QString GetProductName();
// The version of this build, four numbers ("0.1.0.0"); the update check compares against it.
QString GetProductVersion();
// The locale's short date pattern, "M/d/yyyy" when it gives none.
QString GetLocaleShortDateFormat();
// year * 100 + month.
int YearMonthKey(double date);
int YearMonthKey(const QDate &date);
