#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class TSettingsStore;
class TQuillonTranslator;

// One entry of the main window's language menu.
struct TLanguageMenuItem
{
    QString Caption; // as GetMyLocaleInfo forms it, "de - Deutsch ( Deutschland )"
    QString Code;    // the language code, shown as the item's hint
    bool Checked = false;
};

// Every locale the system knows, without the "C" locale.
QList<QLocale> SystemLocales();

// The language items for the given locales: one per locale with a translation (with its country
// when that has one, otherwise without), no two with the same caption (case-insensitive), sorted
// by caption (case-insensitive), the current language checked.
QList<TLanguageMenuItem> BuildLanguageMenuItems(const TQuillonTranslator &translator,
                                                const QList<QLocale> &locales = SystemLocales());

// Switches to the chosen language: nothing when the code is empty, the current one or not a
// language code; otherwise sets it, stores it as "language" and raises LanguageSwitched so that
// categories, rule names and combo boxes are rebuilt. True when the language changed.
bool SwitchLanguage(TQuillonTranslator &translator, TSettingsStore &storage, const QString &code);

// The language at start-up: the translator's automatic choice unless the stored "language" has
// a translation and differs; the data folder becomes the first folder searched. A failing
// switch falls back to the translator's default available language.
void ChooseInterfaceLanguage(TQuillonTranslator &translator, const TSettingsStore &storage,
                             const QString &dataFolder);
