/*
 * Builds the default category set from fixed English tables and the texts of the current language,
 * and refuses translated texts that are blank or hold control characters. Entries() lays out the
 * 42 entries once, in the order offered. EnglishText indexes the tables by the id's offset. Text
 * and AcceptText share the unusable test and fall back to English. CurrentLanguageTexts fills a
 * SectionCollector from the translator, and DefaultSet turns the entries and texts into
 * categories.
 */
#include "ledger/default_categories.h"

#include "i18n/translator.h"
#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "store/database.h"

#include <QLoggingCategory>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcLanguageTexts, "penricot.languages")

namespace DefaultCategories {

namespace {

// Control characters (NUL, line breaks, escapes ...) and nothing to show.
bool unusable(const QString &value)
{
    // A text of only whitespace counts as empty, so " " is refused just like "".
    return value.trimmed().isEmpty() || std::any_of(value.cbegin(), value.cend(), [](QChar c) {
               return c.category() == QChar::Other_Control;
           });
}

constexpr quint16 FirstExpenseId = 10102; // groups 10102..10107, names 10108..10143
constexpr quint16 LastExpenseId = 10143;
constexpr quint16 FirstIncomeId = 10152; // the group 10152, names 10153..10158
constexpr quint16 LastIncomeId = 10158;

const char *const ExpenseTexts[] = {
    // groups, 10102..10107
    "Financials", "Food", "Home", "Other", "Personal/Family", "Transportation",
    // names, 10108..10143
    "Bank Charges", "Car Finance", "Mortgage/Rent", "Cafe & Take out", "Groceries",
    "Auto & Home Insurance", "Cable", "Electric bill", "Electronics", "Furniture",
    "Garden & Summer", "Home Repairs", "Household", "Internet", "Natural Gas Bill", "Phone",
    "Water Bill", "Donations", "Miscellaneous", "Other", "Presents", "Babies Clothing", "Baby",
    "Books & Magazines", "Clothing", "Cosmetics", "Fun", "Hygiene", "Jewellery", "Medical", "Shoes",
    "Travel", "Wellness", "Bus & Train", "Car", "Car Gas"};

const char *const IncomeTexts[] = {
    // the group, 10152, and the names, 10153..10158
    "Income", "Salary", "Bonus", "Interest", "Gifts received", "Refunds", "Other income"};

// These keep each table as long as its id range (42 expense texts, 7 income texts), so the offset
// indexing in EnglishText stays inside the table.
static_assert(sizeof(ExpenseTexts) / sizeof(ExpenseTexts[0]) == LastExpenseId - FirstExpenseId + 1);
static_assert(sizeof(IncomeTexts) / sizeof(IncomeTexts[0]) == LastIncomeId - FirstIncomeId + 1);

// Collects the lines of one section as the translator applies them.
class SectionCollector final : public ITranslatable
{
public:
    void Translate(quint16 id, const QString &value) override
    {
        // A refused text is replaced by English while it is collected, so the collected texts
        // never hold an unusable value for an id of the set.
        texts.Set(id, AcceptText(id, value) ? value : EnglishText(id));
    }
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmInitialSetup"); }
    TSectionTexts texts;
};

} // namespace

const QList<Entry> &Entries()
{
    // Built on the first call and kept for the life of the program; every caller gets the same
    // list.
    static const QList<Entry> entries = [] {
        // Group id and the last name id of the group, in the order offered.
        const struct
        {
            quint16 group;
            quint16 lastName;
        } groups[] = {{10102, 10110}, {10103, 10112}, {10104, 10124},
                      {10105, 10128}, {10106, 10140}, {10107, 10143}};
        QList<Entry> list;
        // name carries on from one group to the next: the first group takes 10108..10110, the
        // second 10111..10112, and so on up to 10143. So each lastName must be larger than the one
        // before it, or that group gets no entries.
        quint16 name = 10108;
        for (const auto &g : groups)
            for (; name <= g.lastName; ++name)
                list.append(Entry{g.group, name, ctExpenseCategory});
        // One entry per income name, 10153..10158, all in group 10152: 6 entries, which with the
        // 36 expense ones make Count.
        for (quint16 income = FirstIncomeId + 1; income <= LastIncomeId; ++income)
            list.append(Entry{FirstIncomeId, income, ctIncomeCategory});
        Q_ASSERT(list.size() == Count);
        return list;
    }();
    return entries;
}

bool IsText(quint16 id)
{
    return (id >= FirstExpenseId && id <= LastExpenseId) ||
           (id >= FirstIncomeId && id <= LastIncomeId);
}

QString EnglishText(quint16 id)
{
    if (id >= FirstExpenseId && id <= LastExpenseId)
        return QString::fromUtf8(ExpenseTexts[id - FirstExpenseId]);
    if (id >= FirstIncomeId && id <= LastIncomeId)
        return QString::fromUtf8(IncomeTexts[id - FirstIncomeId]);
    return QString();
}

QString Text(const TSectionTexts &texts, quint16 id)
{
    const QString english = EnglishText(id);
    const QString text = texts.Text(id, english);
    // The check runs here as well, so texts filled without AcceptText still give visible names.
    // For an id outside the set, the stored text is returned unchecked.
    return IsText(id) && unusable(text) ? english : text;
}

bool AcceptText(quint16 id, const QString &value)
{
    if (!IsText(id) || !unusable(value))
        return true;
    // Control characters are shown as U+FFFD in the warning, so the log shows where they were
    // without writing them.
    QString shown = value;
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    qCWarning(lcLanguageTexts).noquote().nospace()
        << Translator().LanguageSource() << ": [TfmInitialSetup] " << id << ": "
        << (value.trimmed().isEmpty() ? QStringLiteral("empty category text")
                                      : QStringLiteral("control characters in \"%1\"").arg(shown))
        << "; the English text \"" << EnglishText(id) << "\" is used";
    return false;
}

TSectionTexts CurrentLanguageTexts()
{
    SectionCollector collector;
    // The collector exists only in this function, so it is removed from the translator before it
    // goes out of scope.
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
        c.FCategoryType = e.kind;
        // The default window colours mark each category as uncoloured.
        c.FColor = CategoryColors::clWindowText;
        c.FBackColor = CategoryColors::clWindow;
        set.append(c);
    }
    return set;
}

} // namespace DefaultCategories
