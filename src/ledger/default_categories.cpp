#include "ledger/default_categories.h"

#include "i18n/translator.h"
#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "store/database.h"

#include <optional>

namespace DefaultCategories {

namespace {

const char *const EnglishTexts[] = {
    // groups, 10102..10107
    "Financials", "Food", "Home", "Other", "Personal/Family", "Transportation",
    // names, 10108..10143
    "Bank Charges", "Car Finance", "Mortgage/Rent", "Cafe & Take out", "Groceries",
    "Auto & Home Insurance", "Cable", "Electric bill", "Electronics", "Furniture",
    "Garden & Summer", "Home Repairs", "Household", "Internet", "Natural Gas Bill", "Phone",
    "Water Bill", "Donations", "Miscellaneous", "Other", "Presents", "Babies Clothing", "Baby",
    "Books & Magazines", "Clothing", "Cosmetics", "Fun", "Hygiene", "Jewellery", "Medical", "Shoes",
    "Travel", "Wellness", "Bus & Train", "Car", "Car Gas"};

static_assert(sizeof(EnglishTexts) / sizeof(EnglishTexts[0]) == LastTextId - FirstTextId + 1);

// Collects the lines of one section as the translator applies them.
class SectionCollector final : public ITranslatable
{
public:
    void Translate(quint16 id, const QString &value) override { texts.Set(id, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmInitialSetup"); }
    TSectionTexts texts;
};

} // namespace

const QList<Entry> &Entries()
{
    static const QList<Entry> entries = [] {
        // Group id and the last name id of the group, in the order offered.
        const struct
        {
            quint16 group;
            quint16 lastName;
        } groups[] = {{10102, 10110}, {10103, 10112}, {10104, 10124},
                      {10105, 10128}, {10106, 10140}, {10107, 10143}};
        QList<Entry> list;
        quint16 name = 10108;
        for (const auto &g : groups)
            for (; name <= g.lastName; ++name)
                list.append(Entry{g.group, name});
        return list;
    }();
    return entries;
}

QString EnglishText(quint16 id)
{
    if (id < FirstTextId || id > LastTextId)
        return QString();
    return QString::fromUtf8(EnglishTexts[id - FirstTextId]);
}

QString Text(const TSectionTexts &texts, quint16 id)
{
    return texts.Text(id, EnglishText(id));
}

TSectionTexts CurrentLanguageTexts()
{
    SectionCollector collector;
    Translator().Translate(&collector);
    Translator().RemoveForm(&collector);
    return collector.texts;
}

QList<TCategory> DefaultSet(const TSectionTexts &texts)
{
    QList<TCategory> set;
    for (const Entry &e : Entries()) {
        TCategory c;
        c.FName = Text(texts, e.nameId);
        c.FGroupName = Text(texts, e.groupId);
        c.FCategoryType = ctExpenseCategory;
        c.FColor = CategoryColors::clWindowText;
        c.FBackColor = CategoryColors::clWindow;
        set.append(c);
    }
    return set;
}

} // namespace DefaultCategories
