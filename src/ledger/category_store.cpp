/*
 * Loads the categories table into owned TCategory objects and keeps four views of them: all
 * categories, expense, income, and the distinct group names, each sorted by name without regard to
 * case. The expense and income lists also hold two entries owned by the store itself, "Unknown"
 * (id 0) at the front and "Add new..." (id -1) at the end. Calls that change the table write
 * through the database, set Dirty and mostly reload. A reload frees every category object, so
 * pointers obtained before it no longer hold. Lookups take a selector naming the list, and ids of
 * 0 or below are never found by id.
 */
#include "ledger/category_store.h"

#include "ledger/category_colors.h"
#include "ledger/ledger_texts.h"
#include "ledger/view_filter.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/database.h"
#include "store/month_totals_cache.h"

#include <QCollator>
#include <QLoggingCategory>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcCategories, "penricot.categories")

namespace {

// Limit passed with name and group name to LeftChars, and the length kept of the stored background
// colour text.
constexpr int NameSize = 31;

// A stored colour text that does not read keeps the default (no colour); loading goes on.
void readColor(const TQuery &table, const char *column, int id, int &color)
{
    // Blank text keeps the default set before the call without a warning; only unreadable text is
    // logged, cut to 40 characters.
    const QString text = table.FieldByName(QLatin1String(column)).AsString();
    if (!text.trimmed().isEmpty() && !CategoryColors::StringToColor(text, color))
        qCWarning(lcCategories).nospace()
            << "category " << id << ": " << column << " " << text.left(40)
            << " cannot be read; shown without colour";
}

void sortByName(TCategoryList &list, const QCollator &collator)
{
    // Stable, so categories with equal names stay in catid order, the order the query reads them
    // in.
    std::stable_sort(list.begin(), list.end(), [&](const TCategory *a, const TCategory *b) {
        return collator.compare(a->FName, b->FName) < 0;
    });
}

QCollator caseInsensitiveCollator()
{
    QCollator collator;
    // Uses QCollator's default locale, so the order follows the user's language rules, not code
    // points.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

TCategoryStore::TCategoryStore(TDatabase &db, const TLedgerTexts &texts)
    : m_db(db)
    , m_texts(texts)
{
    // Ids 0 and -1 keep these entries out of GetCategoryById, which rejects ids of 0 or below.
    FUnknownCategory.FId = 0;
    FAddNewCategory.FId = -1;
    // Both entries exist before any load, so a store that never loads still offers them.
    ApplyTexts();
    addSpecialEntries();
}

TCategoryStore::~TCategoryStore() = default;

void TCategoryStore::ApplyTexts()
{
    // The lists hold pointers to these members, so new texts show up without a reload.
    FUnknownCategory.FName = m_texts.Text(TLedgerTexts::idUnknown);
    FAddNewCategory.FName = m_texts.Text(TLedgerTexts::idAddNew);
}

void TCategoryStore::addSpecialEntries()
{
    // Only the expense and income lists get the entries; FCategories never holds them.
    FCategoriesExpense.insert(0, &FUnknownCategory);
    FCategoriesIncome.insert(0, &FUnknownCategory);
    FCategoriesExpense.append(&FAddNewCategory);
    FCategoriesIncome.append(&FAddNewCategory);
}

void TCategoryStore::LoadCategories()
{
    FCategories.clear();
    FCategoriesExpense.clear();
    FCategoriesIncome.clear();
    FCategoryGroups.clear();
    // Clearing m_owned destroys every category, so all pointers handed out before this line
    // dangle.
    m_owned.clear();

    // The special entries go in whatever happens while reading.
    struct Finish
    {
        TCategoryStore *store;
        // The destructor runs after the sorting below and also on the early return or an
        // exception, so the specials always end up first and last, outside the sort.
        ~Finish() { store->addSpecialEntries(); }
    } finish{this};

    if (!m_db.CheckConnection())
        return;
    const auto table = m_db.CreateQuery(QStringLiteral("SELECT * FROM categories ORDER BY catid"));
    table->Open();
    for (table->First(); !table->Eof(); table->Next()) {
        auto c = std::make_unique<TCategory>();
        c->FId = int(table->FieldByName(QStringLiteral("catid")).AsInteger());
        c->FName = table->FieldByName(QStringLiteral("name")).AsString();
        c->FCategoryType = int(table->FieldByName(QStringLiteral("typeid")).AsInteger());
        c->FColor = CategoryColors::clWindowText;
        readColor(*table, "color", c->FId, c->FColor);
        c->FBackColor = CategoryColors::clWindow;
        readColor(*table, "backcolor", c->FId, c->FBackColor);
        c->FBackColorDefault = CategoryColors::clWindow;
        c->FGroupName =
            ViewFilter::TrimSpaces(table->FieldByName(QStringLiteral("groupname")).AsString());
        // Groups are deduplicated without regard to case; the first spelling met, in catid order,
        // is kept.
        if (!c->FGroupName.isEmpty() &&
            !FCategoryGroups.contains(c->FGroupName, Qt::CaseInsensitive))
            FCategoryGroups.append(c->FGroupName);
        TCategory *p = c.get();
        m_owned.push_back(std::move(c));
        FCategories.append(p);
        (p->FCategoryType == ctIncomeCategory ? FCategoriesIncome : FCategoriesExpense).append(p);
    }
    const QCollator collator = caseInsensitiveCollator();
    sortByName(FCategories, collator);
    sortByName(FCategoriesExpense, collator);
    sortByName(FCategoriesIncome, collator);
    std::stable_sort(
        FCategoryGroups.begin(), FCategoryGroups.end(),
        [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

int TCategoryStore::AddCategory(TCategory &c, bool reload)
{
    const auto row = m_db.GetOneForUpdate(QStringLiteral("categories"), QStringLiteral("catid"), 0);
    // No row set to append to: 0 tells the caller nothing was added and the id is left alone.
    if (!row)
        return 0;
    row->Append();
    row->FieldByName(QStringLiteral("name")).SetAsString(LeftChars(c.FName, NameSize));
    row->FieldByName(QStringLiteral("typeid")).SetAsInteger(c.FCategoryType);
    row->FieldByName(QStringLiteral("backcolor"))
        .SetAsString(CategoryColors::ColorToString(c.FBackColor).left(NameSize));
    row->FieldByName(QStringLiteral("groupname")).SetAsString(LeftChars(c.FGroupName, NameSize));
    row->Post();
    m_db.Dirty = true;
    // The id is read back from the row after Post and also written into the caller's object.
    c.FId = int(row->FieldByName(QStringLiteral("catid")).AsInteger());
    // Passing false lets a caller add several categories and reload once.
    if (reload)
        LoadCategories();
    return c.FId;
}

void TCategoryStore::UpdateCategory(const TCategory &c)
{
    if (!m_db.CheckConnection())
        return;
    {
        // The inner block ends the row's query before LoadCategories reads the table again.
        const auto row =
            m_db.GetOneForUpdate(QStringLiteral("categories"), QStringLiteral("catid"), c.FId);
        // A category missing from the table writes nothing, but the store is still reloaded.
        if (!row->IsEmpty()) {
            row->Edit();
            row->FieldByName(QStringLiteral("name")).SetAsString(LeftChars(c.FName, NameSize));
            row->FieldByName(QStringLiteral("groupname"))
                .SetAsString(LeftChars(c.FGroupName, NameSize));
            row->FieldByName(QStringLiteral("typeid")).SetAsInteger(c.FCategoryType);
            row->FieldByName(QStringLiteral("backcolor"))
                .SetAsString(c.FBackColor == CategoryColors::clWindow
                                 ? QString()
                                 : CategoryColors::ColorToString(c.FBackColor).left(NameSize));
            row->Post();
            m_db.Dirty = true;
        }
    }
    LoadCategories();
}

void TCategoryStore::DeleteCategory(int id)
{
    if (!m_db.CheckConnection())
        return;
    // Only the category row goes; rows that use the id are not changed here.
    m_db.Connection().Execute(QStringLiteral("DELETE FROM categories WHERE catid=:catid"),
                              {TParam::Integer(QStringLiteral("catid"), id)});
    m_db.Dirty = true;
    LoadCategories();
}

bool TCategoryStore::ReplaceCategory(int oldId, int newId)
{
    // Rows of "Unknown" (id 0) cannot be moved.
    if (oldId <= 0 || !m_db.CheckConnection())
        return false;
    try {
        // Both tables or neither: a half-moved category would leave recurring transactions
        // pointing at a category about to be deleted.
        TSqlTransaction transaction(m_db.Connection());
        TMonthTotalsCache::TUpkeep upkeep(m_db.MonthTotals());
        // The moved rows keep their months and amounts: their totals move to the new category.
        std::vector<TMonthTotalsCache::TGroup> moved = upkeep.Take(
            QStringLiteral("catid=:old_id"), {TParam::Integer(QStringLiteral("old_id"), oldId)});
        for (TMonthTotalsCache::TGroup &g : moved)
            g.catid = newId;
        m_db.Connection().Execute(
            QStringLiteral(
                "UPDATE transactions SET catid=:new_id, stamp=:stamp WHERE catid=:old_id"),
            {TParam::Integer(QStringLiteral("new_id"), newId),
             TParam::DateTime(QStringLiteral("stamp"), Today()),
             TParam::Integer(QStringLiteral("old_id"), oldId)});
        // The cached totals taken for the old category are added back under the new one after the
        // move.
        upkeep.Apply(moved, 1);
        upkeep.Done(0);
        // Recurring transactions are moved without a stamp and without touching the cached totals.
        m_db.Connection().Execute(
            QStringLiteral("UPDATE schedule SET catid=:new_id WHERE catid=:old_id"),
            {TParam::Integer(QStringLiteral("new_id"), newId),
             TParam::Integer(QStringLiteral("old_id"), oldId)});
        transaction.Commit();
    } catch (const TDatabaseError &) {
        // Dirty stays unset when nothing was committed.
        return false;
    }
    m_db.Dirty = true;
    return true;
}

bool TCategoryStore::ReplaceAndDeleteCategory(int oldId, int newId)
{
    // Equal ids are refused because the deletion below would remove the category the rows were
    // just moved to.
    if (oldId <= 0 || oldId == newId || !m_db.CheckConnection())
        return false;
    {
        // The moves and the deletion in one unit: a failure leaves the category and every row
        // that used it as they were.
        TSqlTransaction transaction(m_db.Connection());
        if (!ReplaceCategory(oldId, newId))
            return false;
        m_db.Connection().Execute(QStringLiteral("DELETE FROM categories WHERE catid=:catid"),
                                  {TParam::Integer(QStringLiteral("catid"), oldId)});
        transaction.Commit();
    }
    m_db.Dirty = true;
    // Reloaded only after the commit, so the lists never show a state that was rolled back.
    LoadCategories();
    return true;
}

bool TCategoryStore::CheckCategoryNameExists(const QString &name) const
{
    // Both sides go through the same TrimSpaces and UpperAscii. Only loaded categories are
    // compared, not "Unknown" or "Add new...".
    const QString wanted = ViewFilter::UpperAscii(ViewFilter::TrimSpaces(name));
    return std::any_of(FCategories.begin(), FCategories.end(), [&](const TCategory *c) {
        return ViewFilter::UpperAscii(ViewFilter::TrimSpaces(c->FName)) == wanted;
    });
}

bool TCategoryStore::CheckExistingTransactions(int id)
{
    // True when at least one transaction uses the id.
    return m_db.GetOne(
                   QStringLiteral("SELECT count(*) AS count1 FROM transactions WHERE catid=:catid"),
                   QString(), {TParam::Integer(QStringLiteral("catid"), id)})
               .toLongLong() > 0;
}

bool TCategoryStore::CheckExistingRecurringTransactions(int id)
{
    return m_db.GetOne(QStringLiteral("SELECT count(*) AS count1 FROM schedule WHERE catid=:catid"),
                       QString(), {TParam::Integer(QStringLiteral("catid"), id)})
               .toLongLong() > 0;
}

bool TCategoryStore::CategoriesInitialSetup()
{
    if (!m_db.CheckConnection())
        return false;
    // Every category the user adds goes into one unit, begun at the first one so that the file
    // is not locked while the dialog merely shows; an error rolls all of them back.
    std::optional<TSqlTransaction> transaction;
    const bool added = Prompts()->GetInitialCategories(
        [this](const QString &name) { return CheckCategoryNameExists(name); },
        [this, &transaction](TCategory &c) {
            if (!transaction)
                transaction.emplace(m_db.Connection());
            return AddCategoryInitial(c);
        });
    // Nothing is committed when no category was added, because the unit is begun only at the first
    // add.
    if (transaction)
        transaction->Commit();
    // Also reloaded when the dialog reports nothing added but an add already ran inside the unit.
    if (added || transaction)
        LoadCategories();
    return added;
}

const TCategoryList *TCategoryStore::GetCategoryList(int selector) const
{
    // 0 is the list without special entries; 1 and 3 both give the expense list; any other
    // selector gives nullptr.
    switch (selector) {
    case 0:
        return &FCategories;
    case 1:
    case 3:
        return &FCategoriesExpense;
    case 2:
        return &FCategoriesIncome;
    default:
        return nullptr;
    }
}

int TCategoryStore::GetCategoryIndex(int selector, int id) const
{
    const TCategoryList *list = GetCategoryList(selector);
    if (!list)
        return -1;
    // Positions count "Unknown" for selectors 1 to 3, so the first real category there is at 1.
    for (qsizetype i = 0; i < list->size(); ++i)
        if (list->at(i)->FId == id)
            return int(i);
    return -1;
}

TCategory *TCategoryStore::GetCategoryById(int selector, int id) const
{
    // Ids 0 and -1 are never looked up, so the special entries are not returned.
    if (id <= 0)
        return nullptr;
    const TCategoryList *list = GetCategoryList(selector);
    if (!list)
        return nullptr;
    for (TCategory *c : *list)
        if (c->FId == id)
            return c;
    return nullptr;
}

int TCategoryStore::GetCategoryId(int selector, int position) const
{
    const TCategoryList *list = GetCategoryList(selector);
    // An out-of-range position reads as 0, the same id as "Unknown".
    if (!list || position < 0 || position >= list->size())
        return 0;
    return list->at(position)->FId;
}

QString TCategoryStore::GetCategoryNameById(int selector, int id) const
{
    const TCategory *c = GetCategoryById(selector, id);
    return c ? c->FName : QString();
}

int TCategoryStore::GetCategoryTypeById(int selector, int id) const
{
    const TCategory *c = GetCategoryById(selector, id);
    return c ? c->FCategoryType : 0;
}

int TCategoryStore::GetCategoryBackColor(int selector, int id) const
{
    const TCategory *c = GetCategoryById(selector, id);
    // A category not found reads as having no background colour.
    return c ? c->FBackColor : CategoryColors::clWindow;
}

QString TCategoryStore::GetCTypeIdName(int kind) const
{
    switch (kind) {
    case ctExpenseCategory:
        return m_texts.Text(TLedgerTexts::idExpense);
    case ctIncomeCategory:
        return m_texts.Text(TLedgerTexts::idIncome);
    default:
        return QString();
    }
}

// Report queries code kinds as 10 income and 20 expense, not the 1 and 2 used in the categories
// table.
QString TCategoryStore::GetCTypeIdNameInReport(int kind) const
{
    switch (kind) {
    case rcIncome:
        return m_texts.Text(TLedgerTexts::idIncome);
    case rcExpense:
        return m_texts.Text(TLedgerTexts::idExpense);
    default:
        return QString();
    }
}
