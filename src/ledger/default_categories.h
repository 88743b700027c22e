#pragma once

#include "i18n/section_texts.h"
#include "ledger/business_model.h"

#include <QList>
#include <QString>

class TCategoryStore;

// The predefined category set offered to a budget file without categories: translatable names
// and groups (section TfmInitialSetup), all of them expense categories, in the order offered.
namespace DefaultCategories {

struct Entry
{
    quint16 groupId;
    quint16 nameId;
};

constexpr quint16 FirstTextId = 10102; // groups 10102..10107, names 10108..10143
constexpr quint16 LastTextId = 10143;
constexpr int Count = 36;

const QList<Entry> &Entries();
// The English text of a group or name id; empty for other ids.
QString EnglishText(quint16 id);
// The text of `id` in `texts`, else the English one.
QString Text(const TSectionTexts &texts, quint16 id);

// The texts of section TfmInitialSetup in the translator's current language.
TSectionTexts CurrentLanguageTexts();

// Every entry of the default set as an uncoloured expense category, named in `texts` (English
// where they have no text). Storing them is the command's work.
QList<TCategory> DefaultSet(const TSectionTexts &texts);

} // namespace DefaultCategories
