/*
 * Builds the language menu and applies language choices. BuildLanguageMenuItems turns system
 * locales into captioned entries for which the translator has a translation, with availability
 * cached per code. SwitchLanguage applies a menu choice, stores it and raises the translator's
 * signal. ChooseInterfaceLanguage picks the start-up language once the data folder is known,
 * weighing the stored setting against the translator's automatic choice.
 */
#include "i18n/language_menu.h"

#include "i18n/translator.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QList<QLocale> SystemLocales()
{
    QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Drops the C locale, whose language is QLocale::C.
    locales.removeIf([](const QLocale &locale) { return locale.language() == QLocale::C; });
    return locales;
}

QList<TLanguageMenuItem> BuildLanguageMenuItems(const TQuillonTranslator &translator,
                                                const QList<QLocale> &locales)
{
    // Hundreds of locales share a few codes: ask the file system once per code.
    QHash<QString, bool> available;
    const auto isAvailable = [&](const QString &code) {
        auto it = available.constFind(code);
        if (it == available.constEnd())
            it = available.insert(code, translator.IsTranslationAvailable(code));
        return *it;
    };

    QList<TLanguageMenuItem> items;
    QSet<QString> captions;
    const QString current = translator.GetLanguage();
    for (const QLocale &locale : locales) {
        // The country form is tried first. For es_MX, "es-mx" is tried, and when it is unavailable
        // the plain "es" with its shorter caption is used.
        TMyLocaleInfo info = TQuillonTranslator::GetMyLocaleInfo(locale, true);
        if (!isAvailable(info.CountryLanguage))
            info = TQuillonTranslator::GetMyLocaleInfo(locale, false);
        if (!isAvailable(info.CountryLanguage))
            continue;
        const QString key = info.Caption.toCaseFolded();
        // Later locales that yield the same caption are skipped, so many locales that all fall
        // back to "es" produce one item.
        if (captions.contains(key))
            continue;
        captions.insert(key);
        items.append(
            TLanguageMenuItem{info.Caption, info.CountryLanguage,
                              info.CountryLanguage.compare(current, Qt::CaseInsensitive) == 0});
    }
    // Each caption starts with its language code, so items end up ordered by code first.
    std::stable_sort(items.begin(), items.end(),
                     [](const TLanguageMenuItem &a, const TLanguageMenuItem &b) {
                         return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
                     });
    return items;
}

bool SwitchLanguage(TQuillonTranslator &translator, TSettingsStore &storage, const QString &code)
{
    if (code.isEmpty() || code == translator.GetLanguage() ||
        !TQuillonTranslator::IsValidLanguageCode(code))
        return false;
    // SetLanguage retranslates every registered window before the setting is written and the
    // signal raised.
    translator.SetLanguage(code);
    storage.WriteString(Ini::Language, code);
    emit translator.LanguageSwitched(code);
    return true;
}

void ChooseInterfaceLanguage(TQuillonTranslator &translator, const TSettingsStore &storage,
                             const QString &dataFolder)
{
    // Prepended, so a file in the data folder is found before one of the same name in the program
    // folder.
    translator.AddPathFirst(dataFolder);
    // The automatic choice was made before the data folder was searched: a language file of the
    // user's own there (de-de.lng for a German locale) must be able to win it.
    QString automatic = translator.GetLanguage();
    const QString withUserFiles = translator.GetDefaultAvailableLanguage();
    // A NoTranslationCode result is ignored, so finding no file at all never replaces a working
    // automatic choice.
    if (withUserFiles != automatic && withUserFiles != NoTranslationCode)
        automatic = withUserFiles;
    QString stored = storage.ReadString(Ini::Language, automatic);
    // A stored code without a translation (a file removed, a setting edited by hand) gives way to
    // the automatic choice.
    if (!translator.IsTranslationAvailable(stored))
        stored = automatic;
    if (stored == translator.GetLanguage())
        return;
    // Catches whatever a window throws while it is retranslated and retries with the default
    // available language.
    try {
        translator.SetLanguage(stored);
    } catch (...) {
        translator.SetLanguage(translator.GetDefaultAvailableLanguage());
    }
}
