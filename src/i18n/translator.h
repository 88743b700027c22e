#pragma once

#include "i18n/language_file.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What every window (and the data module) offers the translator. A window registers through
// TQuillonTranslator::Translate when it is created and must call RemoveForm before it is
// destroyed: the translator keeps plain pointers.
class ITranslatable
{
public:
    virtual ~ITranslatable() = default;

    // Puts the text where the id belongs; ids the window does not know are ignored.
    virtual void Translate(quint16 iKey, const QString &value) = 0;
    // The language file section that holds this window's texts: its class name.
    virtual QString GetTranslateSectionName() const = 0;
    // Called once after every text of a pass was applied; windows leave it empty.
    virtual void PostTranslate() {}
};

struct TMyLocaleInfo
{
    quint32 LocaleID = 0; // not filled by the translator
    QString Language;
    QString Country;
    QString CountryLanguage;
    QString Caption;
};

// The code that means "no translation": windows keep their built-in texts.
inline const QString NoTranslationCode = QStringLiteral("default");

// The direction a language is written in; the whole interface follows the current language's.
Qt::LayoutDirection LayoutDirectionOf(const QString &code);

// The 27 built-in translations, by language code; each has the resource slot
// GetResourceLanguageFileName(code) under ":/languages/".
const QStringList &BuiltInLanguageCodes();

// Chooses the user interface language, reads language files (user files in the folders of
// FPathList first, then the built-in resources) and pushes their texts into the registered
// windows. Outside input never makes it fail: unreadable parts of a language file are skipped.
class TQuillonTranslator : public QObject
{
    Q_OBJECT

public:
    // FPathList starts with programFolder; the language starts as "default".
    explicit TQuillonTranslator(const QString &appName, const QString &programFolder,
                                QObject *parent = nullptr);
    ~TQuillonTranslator() override;

    QString GetLanguage() const { return FLanguage; }
    // Sets the language and re-translates every registered window in registration order.
    // Exceptions thrown by a window's Translate pass through.
    void SetLanguage(const QString &code);

    // Applies the window's section (or the "---default---" lines) and registers the window.
    // Always true; a null window does nothing.
    bool Translate(ITranslatable *window);
    void RemoveForm(ITranslatable *window);
    bool IsRegistered(const ITranslatable *window) const;

    // Reloads the language file, then gives the lines of the section, else those of
    // "---default---", else none.
    std::optional<QStringList> GetTranslateStrings(const QString &sectionName);
    void LoadLanguageFile();
    const TLanguageFileContent &LanguageFileContent() const { return FLanguageFileContent; }

    // With a folder: folder + code + ".lng". Without: that file in the first folder of FPathList
    // that has it, else the candidate in the last folder. An empty code means the current one.
    QString GetFileName(const QString &code = QString(), const QString &folder = QString()) const;
    static QString GetResourceLanguageName(const QString &code);
    QString GetResourceLanguageFileName(const QString &code = QString()) const;
    static bool IsResourceLanguageFileAvailable(const QString &code);
    // 0: a language file exists; 1: a built-in resource exists; 2: no translation.
    int GetTranslationType(const QString &code = QString()) const;
    bool IsTranslationAvailable(const QString &code) const;
    // Fills the list with the language's file lines, or the resource's when there is no file;
    // leaves it unchanged when there is neither. `source`, when given, names what was read (the
    // file's path or the resource's), empty when nothing was.
    void GetLanguageFile(const QString &code, QStringList &lines, QString *source = nullptr) const;
    // What the texts of the last load came from (a file's path or a built-in resource), so a
    // text refused later can be traced to its file; empty without a translation.
    QString LanguageSource() const { return FLanguageSource; }
    // The folder where user language files are saved: the first of FPathList.
    QString GetPathToWrite() const;

    // No installer registry here: the installer's locale is the user's locale.
    QLocale GetInstallerLocale() const { return FCurrentLocale; }
    static QString GetLanguageForLocale(const QLocale &locale, bool withCountry);
    QString GetDefaultLanguage() const { return GetLanguageForLocale(FCurrentLocale, true); }
    QString GetDefaultCountry() const;
    QString GetDefaultAvailableLanguage() const;
    static TMyLocaleInfo GetMyLocaleInfo(const QLocale &locale, bool withCountry);

    enum class LocaleItem
    {
        IsoLanguageName,
        IsoCountryName,
        NativeLanguageName,
        NativeCountryName
    };
    static QString MyGetLocaleStr(const QLocale &locale, LocaleItem item,
                                  const QString &defaultValue);

    // The user's locale at creation; replaceable so a caller can decide for another locale.
    QLocale CurrentLocale() const { return FCurrentLocale; }
    // The locale whose month and day names are those of a language file ("de-de"); the
    // system's for no translation.
    static QLocale NamesLocale(const QString &code);
    void SetCurrentLocale(const QLocale &locale) { FCurrentLocale = locale; }

    const QStringList &PathList() const { return FPathList; }
    // Puts the folder first when it is not in the list yet.
    void AddPathFirst(const QString &folder);

    // Codes are file name parts: letters, digits, "-" and "_" only.
    static bool IsValidLanguageCode(const QString &code);

signals:
    // Raised by SwitchLanguage after a change of language, so that category names, recurrence
    // rule names and combo boxes are rebuilt with the new texts. Receivers run in the order they
    // connected: the data module connects before the main window refills its combo boxes.
    void LanguageSwitched(const QString &code);

private:
    static bool readResource(const QString &code, QStringList &lines);
    static bool readFile(const QString &path, QStringList &lines);

    QString FLanguage = NoTranslationCode;
    QLocale FCurrentLocale;
    QString FAppName;
    QList<ITranslatable *> FTranslatedForms;
    TLanguageFileContent FLanguageFileContent;
    QString FLanguageSource;
    QStringList FPathList;
};

// Remembers the product name for the creation of the process-wide translator.
void SetTranslatorAppName(const QString &name);
// The process-wide translator, created on first use with the program's folder in its path list
// and the language set to GetDefaultAvailableLanguage. It lives until the program ends.
TQuillonTranslator &Translator();
// Puts the folder first in the path list of Translator() when it is not there yet.
TQuillonTranslator &TranslatorWithPath(const QString &folder);
