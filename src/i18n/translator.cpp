/*
 * Finds language files and applies their texts to registered windows, searching the folder list
 * first and the built-in resources second. Translate registers a window, fetches its section (or
 * the default section), feeds each id and text to the window, then calls PostTranslate.
 * SetLanguage sets the layout direction and repeats this for every registered window. Each
 * GetTranslateStrings call rereads and reparses the file through LoadLanguageFile, so a changed
 * file shows on the next translation. Translator() creates one shared instance on first use,
 * searching the program folder, set to the default available language.
 */
#include "i18n/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>

#include <memory>
#include <mutex>

static void initLanguageResources()
{
    // The resources live in a static library: pull them in explicitly.
    static std::once_flag once;
    // call_once makes concurrent first uses register the resource only once.
    std::call_once(once, [] { Q_INIT_RESOURCE(languages); });
}

namespace {

// Language files are a few hundred short lines; reading stops here so that a huge or hostile
// file cannot exhaust memory on every window that is translated.
constexpr qint64 MaxLanguageFileBytes = 64 * 1024 * 1024;

const QString ResourceFolder = QStringLiteral(":/languages/");

// Returns a cleaned path with forward slashes and one trailing "/": "C:\data\.\" gives "C:/data/".
// An empty folder stays empty so callers can test it.
QString withSeparator(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

// The locale an operating system default of "C" stands for: English texts, US conventions.
QLocale effectiveLocale(const QLocale &locale)
{
    // AnyLanguage is mapped too, so both cases yield "en" and "us" codes downstream.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The plain name of a language in itself ("English", "Deutsch"), not the regional form a locale
// may carry ("American English", "Vlaams"): the name most of the language's locales use, the
// shortest of those when several are as common.
QString plainNativeLanguageName(const QLocale &locale)
{
    // Keyed by language only, so all locales of one language share one answer.
    static QHash<int, QString> cache;
    const int key = static_cast<int>(locale.language());
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QHash<QString, int> votes;
    for (const QLocale &variant :
         QLocale::matchingLocales(locale.language(), QLocale::AnyScript, QLocale::AnyTerritory))
        if (const QString name = variant.nativeLanguageName(); !name.isEmpty())
            ++votes[name];
    // The locale's own name is kept only when no variant gives a name. Ties go to the shorter
    // name: votes A=3 (7 chars) and B=3 (4 chars) pick B in either order.
    QString best = locale.nativeLanguageName();
    int most = 0;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key().size() < best.size())) {
            best = it.key();
            most = it.value();
        }
    cache.insert(key, best);
    return best;
}

} // namespace

const QStringList &BuiltInLanguageCodes()
{
    static const QStringList codes = {
        QStringLiteral("ar-sy"), QStringLiteral("da-dk"), QStringLiteral("de-de"),
        QStringLiteral("el-gr"), QStringLiteral("en"),    QStringLiteral("es"),
        QStringLiteral("et-ee"), QStringLiteral("fr-ca"), QStringLiteral("fr-fr"),
        QStringLiteral("he-il"), QStringLiteral("hr"),    QStringLiteral("hr-hr"),
        QStringLiteral("hu-hu"), QStringLiteral("id-id"), QStringLiteral("it-it"),
        QStringLiteral("lt-lt"), QStringLiteral("lv-lv"), QStringLiteral("nb-no"),
        QStringLiteral("nl"),    QStringLiteral("pl-pl"), QStringLiteral("pt"),
        QStringLiteral("pt-br"), QStringLiteral("ro-ro"), QStringLiteral("ru"),
        QStringLiteral("tr-tr"), QStringLiteral("uk"),    QStringLiteral("zh-cn"),
    };
    return codes;
}

TQuillonTranslator::TQuillonTranslator(const QString &appName, const QString &programFolder,
                                       QObject *parent)
    : QObject(parent)
    , FCurrentLocale(QLocale())
    , FAppName(appName)
{
    // The program folder is the only entry here. AddPathFirst prepends later folders, so it stays
    // last and GetFileName falls back to it.
    if (!programFolder.isEmpty())
        FPathList.append(withSeparator(programFolder));
}

TQuillonTranslator::~TQuillonTranslator() = default;

Qt::LayoutDirection LayoutDirectionOf(const QString &code)
{
    // The code's dashes become underscores, the separator QLocale's names use, and the resulting
    // locale's text direction decides.
    if (code.isEmpty() || code == NoTranslationCode)
        return Qt::LeftToRight;
    QString name = code;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QLocale(name).textDirection();
}

QLocale TQuillonTranslator::NamesLocale(const QString &code)
{
    if (code.isEmpty() || code == NoTranslationCode)
        return QLocale();
    QString name = code;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QLocale locale(name);
    // A name QLocale does not recognise gives the C locale, which is replaced by the system
    // default.
    return locale.language() == QLocale::C ? QLocale() : locale;
}

void TQuillonTranslator::SetLanguage(const QString &code)
{
    FLanguage = code;
    // Arabic and Hebrew lay every window out from the right.
    QGuiApplication::setLayoutDirection(LayoutDirectionOf(code));
    // A window may unregister another while it is translated: walk a copy and skip the gone.
    const QList<ITranslatable *> windows = FTranslatedForms;
    for (ITranslatable *window : windows) {
        if (FTranslatedForms.contains(window))
            Translate(window);
    }
}

bool TQuillonTranslator::Translate(ITranslatable *window)
{
    // A null window is accepted and ignored; the result is true in every case.
    if (window == nullptr)
        return true;
    // Registered first, so a window whose Translate throws still follows later switches.
    if (!FTranslatedForms.contains(window))
        FTranslatedForms.append(window);
    const std::optional<QStringList> lines = GetTranslateStrings(window->GetTranslateSectionName());
    // When the file has neither the window's section nor a default section, the window keeps its
    // current texts but PostTranslate still runs. This includes a language with no file, which
    // yields no sections.
    if (lines) {
        quint16 id = 0;
        QString text;
        for (const QString &line : *lines) {
            // Every line is passed on, including those parsed to id 0 and those without "=" (empty
            // text).
            ParseLanguageLine(line, id, text);
            window->Translate(id, text);
        }
    }
    window->PostTranslate();
    return true;
}

void TQuillonTranslator::RemoveForm(ITranslatable *window)
{
    FTranslatedForms.removeAll(window);
}

bool TQuillonTranslator::IsRegistered(const ITranslatable *window) const
{
    // const_cast only serves the pointer comparison in contains.
    return FTranslatedForms.contains(const_cast<ITranslatable *>(window));
}

std::optional<QStringList> TQuillonTranslator::GetTranslateStrings(const QString &sectionName)
{
    // The file is reread on each call, so switching language with N windows registered reads it N
    // times.
    LoadLanguageFile();
    if (const QStringList *lines = FLanguageFileContent.Section(sectionName))
        return *lines;
    // The default section holds the lines before the first header, so a file without headers
    // serves every window.
    if (const QStringList *lines = FLanguageFileContent.Section(DefaultSectionName))
        return *lines;
    return std::nullopt;
}

void TQuillonTranslator::LoadLanguageFile()
{
    FLanguageFileContent.Clear();
    QStringList lines;
    // FLanguageSource records the path the lines came from, or stays empty when nothing was read.
    GetLanguageFile(FLanguage, lines, &FLanguageSource);
    FLanguageFileContent.Parse(lines);
}

QString TQuillonTranslator::GetFileName(const QString &code, const QString &folder) const
{
    // An empty code means the current language. With a folder given, the path there is returned
    // even if no file exists. Otherwise the first folder holding the file wins; with none, the
    // last folder (the program folder) is used, and the result is empty when there are no folders.
    const QString name = (code.isEmpty() ? FLanguage : code) + QStringLiteral(".lng");
    if (!folder.isEmpty())
        return withSeparator(folder) + name;
    for (const QString &candidate : FPathList) {
        if (QFileInfo(candidate + name).isFile())
            return candidate + name;
    }
    return FPathList.isEmpty() ? QString() : FPathList.constLast() + name;
}

QString TQuillonTranslator::GetResourceLanguageName(const QString &code)
{
    // "pt-br" gives "PT_BR"; only the first dash is replaced, so "a-b-c" gives "A_B-C".
    QString name = code.toUpper();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        name[dash] = QLatin1Char('_');
    return name;
}

QString TQuillonTranslator::GetResourceLanguageFileName(const QString &code) const
{
    return QStringLiteral("LNG_") + GetResourceLanguageName(code.isEmpty() ? FLanguage : code);
}

bool TQuillonTranslator::IsResourceLanguageFileAvailable(const QString &code)
{
    // Checked first, so a code with "/" or "." never forms a resource path.
    if (!IsValidLanguageCode(code))
        return false;
    initLanguageResources();
    return QFileInfo(ResourceFolder + QStringLiteral("LNG_") + GetResourceLanguageName(code))
        .isFile();
}

int TQuillonTranslator::GetTranslationType(const QString &code) const
{
    // The result is 0 for a file in a search folder, 1 for a built-in resource, and 2 for none. A
    // folder file wins over a resource of the same code.
    const QString wanted = code.isEmpty() ? FLanguage : code;
    // "default" means no translation even if a file of that name lies around; a code that is
    // not a plain name (a setting edited by hand, "../x") never reaches the file system.
    if (!IsValidLanguageCode(wanted) || wanted == NoTranslationCode)
        return 2;
    if (QFileInfo(GetFileName(wanted)).isFile())
        return 0;
    if (IsResourceLanguageFileAvailable(wanted))
        return 1;
    return 2;
}

bool TQuillonTranslator::IsTranslationAvailable(const QString &code) const
{
    return GetTranslationType(code) != 2;
}

void TQuillonTranslator::GetLanguageFile(const QString &code, QStringList &lines,
                                         QString *source) const
{
    QString read;
    const auto fromResource = [&] {
        if (readResource(code, lines))
            read = ResourceFolder + GetResourceLanguageFileName(code);
    };
    // When nothing is read, lines keep what the caller passed in.
    switch (GetTranslationType(code)) {
    case 0:
        // A file that exists but cannot be read leaves the built-in translation in charge.
        if (readFile(GetFileName(code), lines))
            read = GetFileName(code);
        else
            fromResource();
        break;
    case 1:
        fromResource();
        break;
    default:
        break;
    }
    if (source)
        *source = read;
}

QString TQuillonTranslator::GetPathToWrite() const
{
    // Returns the first folder, which is the one most recently added by AddPathFirst (the data
    // folder after ChooseInterfaceLanguage).
    return FPathList.isEmpty() ? QString() : FPathList.constFirst();
}

QString TQuillonTranslator::GetLanguageForLocale(const QLocale &locale, bool withCountry)
{
    const TMyLocaleInfo info = GetMyLocaleInfo(locale, withCountry);
    return info.CountryLanguage;
}

QString TQuillonTranslator::GetDefaultCountry() const
{
    return MyGetLocaleStr(FCurrentLocale, LocaleItem::IsoCountryName, QString());
}

QString TQuillonTranslator::GetDefaultAvailableLanguage() const
{
    // Each locale is tried with its country and then without. With only built-in files, pt_BR
    // gives "pt-br", and pt_PT gives "pt" after "pt-pt" fails.
    for (const QLocale &locale : {GetInstallerLocale(), FCurrentLocale}) {
        for (const bool withCountry : {true, false}) {
            const QString code = GetLanguageForLocale(locale, withCountry);
            if (IsTranslationAvailable(code))
                return code;
        }
    }
    return NoTranslationCode;
}

TMyLocaleInfo TQuillonTranslator::GetMyLocaleInfo(const QLocale &locale, bool withCountry)
{
    TMyLocaleInfo info;
    // The ISO codes are lower case, so en_US gives Language "en", Country "us" and CountryLanguage
    // "en-us".
    info.Language = MyGetLocaleStr(locale, LocaleItem::IsoLanguageName, QString());
    info.Country = MyGetLocaleStr(locale, LocaleItem::IsoCountryName, QString());
    const QString nativeLanguage =
        MyGetLocaleStr(locale, LocaleItem::NativeLanguageName, info.Language);
    if (withCountry) {
        const QString nativeCountry =
            MyGetLocaleStr(locale, LocaleItem::NativeCountryName, info.Country);
        info.CountryLanguage = info.Language + QLatin1Char('-') + info.Country;
        info.Caption =
            QStringLiteral("%1 - %2 ( %3 )").arg(info.Language, nativeLanguage, nativeCountry);
    } else {
        info.CountryLanguage = info.Language;
        info.Caption = QStringLiteral("%1 - %2").arg(info.Language, nativeLanguage);
    }
    return info;
}

QString TQuillonTranslator::MyGetLocaleStr(const QLocale &locale, LocaleItem item,
                                           const QString &defaultValue)
{
    const QLocale effective = effectiveLocale(locale);
    QString value;
    switch (item) {
    case LocaleItem::IsoLanguageName:
        value = QLocale::languageToCode(effective.language()).toLower();
        break;
    case LocaleItem::IsoCountryName:
        // AnyTerritory gives an empty value, so the caller's default applies.
        if (effective.territory() != QLocale::AnyTerritory)
            value = QLocale::territoryToCode(effective.territory()).toLower();
        break;
    case LocaleItem::NativeLanguageName:
        value = plainNativeLanguageName(effective);
        break;
    case LocaleItem::NativeCountryName:
        value = effective.nativeTerritoryName();
        break;
    }
    // An empty lookup returns the default, so a missing native language name shows the ISO code.
    return value.isEmpty() ? defaultValue : value;
}

void TQuillonTranslator::AddPathFirst(const QString &folder)
{
    const QString clean = withSeparator(folder);
    // A folder already listed keeps its place; the program folder passed again stays last.
    if (!clean.isEmpty() && !FPathList.contains(clean))
        FPathList.prepend(clean);
}

bool TQuillonTranslator::IsValidLanguageCode(const QString &code)
{
    // Allows only 1 to 64 ASCII letters, digits, "-" and "_". No "." or "/" can reach a file name
    // built by GetFileName.
    if (code.isEmpty() || code.size() > 64)
        return false;
    for (const QChar c : code) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!plain)
            return false;
    }
    return true;
}

bool TQuillonTranslator::readResource(const QString &code, QStringList &lines)
{
    initLanguageResources();
    QFile file(ResourceFolder + QStringLiteral("LNG_") + GetResourceLanguageName(code));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Resource files are read whole, unlike readFile's capped read.
    lines = SplitLanguageFileLines(file.readAll());
    return true;
}

bool TQuillonTranslator::readFile(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A larger file is cut at MaxLanguageFileBytes, so its last line may be partial.
    lines = SplitLanguageFileLines(file.read(MaxLanguageFileBytes));
    return true;
}

namespace {
QString &rememberedAppName()
{
    // Only the first Translator() call reads this, so SetTranslatorAppName must come before it to
    // have any effect.
    static QString name = QStringLiteral("Penricot");
    return name;
}
} // namespace

void SetTranslatorAppName(const QString &name)
{
    rememberedAppName() = name;
}

TQuillonTranslator &Translator()
{
    // The function-local static is created once, on the first call. Its SetLanguage call
    // translates nothing yet because no window is registered.
    static const std::unique_ptr<TQuillonTranslator> translator = [] {
        auto created = std::make_unique<TQuillonTranslator>(rememberedAppName(),
                                                            QCoreApplication::applicationDirPath());
        created->SetLanguage(created->GetDefaultAvailableLanguage());
        return created;
    }();
    return *translator;
}

TQuillonTranslator &TranslatorWithPath(const QString &folder)
{
    TQuillonTranslator &translator = Translator();
    // Each call puts the given folder first, unless it is already listed.
    translator.AddPathFirst(folder);
    return translator;
}
