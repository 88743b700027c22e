#pragma once

#include "i18n/section_texts.h"
#include "ledger/business_model.h"

#include <QList>
#include <QString>

class TCategoryStore;

// The predefined category set offered to a budget file without categories: translatable names
// and groups (section TfmInitialSetup), expense categories and then income ones, in the order
// offered.
namespace DefaultCategories {

struct Entry
{
    quint16 groupId;
    quint16 nameId;
    int kind; // ctExpenseCategory or ctIncomeCategory
};

// Expense groups 10102..10107 and names 10108..10143; the income group 10152 and its names
// 10153..10158.
constexpr int Count = 42;

const QList<Entry> &Entries();
// True for the id of a group or a name of the set.
bool IsText(quint16 id);
// The English text of a group or name id; empty for other ids.
QString EnglishText(quint16 id);
// The text of `id` in `texts`, else the English one (also where `texts` holds an unusable one).
QString Text(const TSectionTexts &texts, quint16 id);
// False for a group or name of the set that a language gives empty or with control characters
// (a NUL byte among them): such a text would make a category nobody can see or type. A refused
// text is logged with the language file and the id; the English text stays. True for every
// other id and text.
bool AcceptText(quint16 id, const QString &value);

// The texts of section TfmInitialSetup in the translator's current language.
TSectionTexts CurrentLanguageTexts();

// Every entry of the default set as an uncoloured category of the entry's kind, named in `texts`
// (English where they have no text). Storing them is the command's work.
QList<TCategory> DefaultSet(const TSectionTexts &texts);

} // namespace DefaultCategories
