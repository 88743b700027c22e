#pragma once

#include "ledger/business_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDatabase;
class TLedgerTexts;

// A list of categories as combo boxes and lookups use it. Entries point at the objects owned by
// TCategoryStore (or at its two special entries); they are invalid after the next reload.
using TCategoryList = QList<TCategory *>;

// The categories of the open budget file: the stored rows and the four in-memory lists.
// List selectors: 0 all, 1 and 3 expense, 2 income; any other selector has no list.
//
// Add, update and delete throw TDatabaseError with the engine's message; every change sets
// TDatabase::Dirty. Without an open budget file nothing is read or written.
class TCategoryStore
{
public:
    TCategoryStore(TDatabase &db, const TLedgerTexts &texts);
    ~TCategoryStore();
    TCategoryStore(const TCategoryStore &) = delete;
    TCategoryStore &operator=(const TCategoryStore &) = delete;

    // Rebuilds the lists from the table; always leaves the special entries in place.
    void LoadCategories();
    // Stores a new row and the new id into c.FId; returns the id.
    int AddCategory(TCategory &c, bool reload);
    int AddCategoryInitial(TCategory &c) { return AddCategory(c, false); }
    // Rewrites the row with c.FId (an uncoloured category gets an empty backcolor), reloads.
    void UpdateCategory(const TCategory &c);
    // Deletes the row only; its transactions keep their catid.
    void DeleteCategory(int id);
    // Moves the transactions (stamped today) and recurring transactions of oldId to newId, both
    // or neither. False for oldId <= 0 or when the engine refused.
    bool ReplaceCategory(int oldId, int newId);
    // ReplaceCategory and DeleteCategory as one unit: all of it or nothing. False when
    // ReplaceCategory refuses (oldId <= 0, oldId == newId, engine error); other engine errors
    // are thrown. Reloads after a deletion.
    bool ReplaceAndDeleteCategory(int oldId, int newId);
    // Trimmed, ASCII letters compared without case.
    bool CheckCategoryNameExists(const QString &name) const;
    bool CheckExistingTransactions(int id);
    bool CheckExistingRecurringTransactions(int id);
    // Offers the default category set through the prompts; true when anything was added.
    bool CategoriesInitialSetup();

    const TCategoryList &Categories() const { return FCategories; }
    const TCategoryList &CategoriesExpense() const { return FCategoriesExpense; }
    const TCategoryList &CategoriesIncome() const { return FCategoriesIncome; }
    const QStringList &CategoryGroups() const { return FCategoryGroups; }

    const TCategoryList *GetCategoryList(int selector) const;
    int GetCategoryIndex(int selector, int id) const;
    // nullptr for a missing list or an id of 0 or less.
    TCategory *GetCategoryById(int selector, int id) const;
    int GetCategoryId(int selector, int position) const;
    QString GetCategoryNameById(int selector, int id) const;
    int GetCategoryTypeById(int selector, int id) const;
    int GetCategoryBackColor(int selector, int id) const;

    QString GetCTypeIdName(int kind) const;
    QString GetCTypeIdNameInReport(int kind) const;

    TCategory &UnknownCategory() { return FUnknownCategory; }
    TCategory &AddNewCategory() { return FAddNewCategory; }
    // Gives the special entries the current texts of "Unknown" and "Add new...".
    void ApplyTexts();

    // The budget file the categories are stored in.
    TDatabase &Database() { return m_db; }

    // Index of the last chart palette colour handed out.
    int MaxColorUsed = -1;

private:
    void addSpecialEntries();

    TDatabase &m_db;
    const TLedgerTexts &m_texts;
    std::vector<std::unique_ptr<TCategory>> m_owned;
    TCategoryList FCategories;
    TCategoryList FCategoriesExpense;
    TCategoryList FCategoriesIncome;
    QStringList FCategoryGroups;
    TCategory FUnknownCategory;
    TCategory FAddNewCategory;
};
