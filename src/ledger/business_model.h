#pragma once

#include "shell/money.h"
#include "store/budget_file.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Transaction types (transactions.typeid, schedule.typeid).
enum : int
{
    ttExpense = 1,
    ttIncome = 2,
    ttRefund = 3
};
// Category kinds (categories.typeid); report queries code them 10 income, 20 expense.
enum : int
{
    ctExpenseCategory = 1,
    ctIncomeCategory = 2
};
enum : int
{
    rcIncome = 10,
    rcExpense = 20
};

class TCategory
{
public:
    int FId = 0;
    QString FName;
    int FCategoryType = 0;
    int FColor = 0;
    int FBackColor = 0;
    int FBackColorDefault = 0;
    QString FGroupName;
};

class TBaseTransaction
{
public:
    TBaseTransaction();
    virtual ~TBaseTransaction();
    TBaseTransaction(const TBaseTransaction &) = delete;
    TBaseTransaction &operator=(const TBaseTransaction &) = delete;

    int FId = 0;
    double FDate = 0;
    int FTransactionType = 0;
    TMoney FAmountIn;
    TMoney FAmountOut;
    int FCategory = 0;
    QString FImportedCategory;
    QString FNotes;
};

class TTransaction : public TBaseTransaction
{
public:
    int FAutoId = 0;
    int FAutoScheduleId = 0;
    // While an occurrence waits for approval: the date it fell due on (its date may be edited).
    double FDueDate = 0;
    QString FReference;
    QString FAccountName;
    quint8 FAccountType = 0;
    int FAlreadyAdded = 0; // 0 not reviewed, 1 found in the budget file, 2 new
};

class TSchedule : public TBaseTransaction
{
public:
    double FEndDate = 0; // 0 = no end
    int FScheduleType = 0;
    bool FHold = false;

    // A recurring transaction made from a transaction: its date, type, amounts, category and
    // notes; no end, not held, rule "Random".
    void AssignFromTransaction(const TTransaction &t);
};

// "tid", or "atid" for a recurring transaction.
QString GetIdField(const TBaseTransaction &transaction);
// "tdate", or "tnext" for a recurring transaction.
QString GetDateField(const TBaseTransaction &transaction);

class TDailyTotal
{
public:
    int FDay = 0;
    TMoneySum FIncome;
    TMoneySum FExpense;
    TMoneySum FRefund;
};

class TDailyTotals
{
public:
    TDailyTotal &Add(int day);
    // The first item of that day in insertion order, or nullptr.
    TDailyTotal *GetTotal(int day);
    const TDailyTotal *GetTotal(int day) const;
    TMoneySum GetTotalIncome(int day) const;
    TMoneySum GetTotalExpense(int day) const;
    TMoneySum GetTotalRefund(int day) const;
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TDailyTotal &operator[](int index) const { return m_items.at(size_t(index)); }

private:
    std::vector<TDailyTotal> m_items;
};

class TCategoryImportPattern
{
public:
    int FId = 0;
    quint8 FPatternType = 1; // 0 learned from the user's choice during an import
    QString FPattern;
    int FCategory = 0;
    int FOrder = 0;
};

class TCategoryImportPatterns
{
public:
    TCategoryImportPattern &Add();
    TCategoryImportPattern &Insert(int index);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TCategoryImportPattern &operator[](int index) { return m_items.at(size_t(index)); }
    const TCategoryImportPattern &operator[](int index) const { return m_items.at(size_t(index)); }

private:
    std::vector<TCategoryImportPattern> m_items;
};

enum class TViewEntity
{
    veTransactions,
    veCategories,
    veTransCat,
    veSchedule,
    veTransactionsView
};
constexpr int ViewEntityCount = 5;

// Schedule processing callbacks. An occurrence handed to the item callback is the callback's.
using TScheduleItemCallback = std::function<void(std::unique_ptr<TTransaction> T)>;
using TProcessScheduleProc =
    std::function<int(const TScheduleItemCallback &ViewCallback, int atid)>;
using TAddTransactionProc = std::function<int(TTransaction &T)>;

// The kind (1 expense, 2 income) of a category, or nothing when there is no such category.
using CategoryKindLookup = std::function<std::optional<int>(int categoryId)>;

// Repairs a record's type when it is not 1, 2 or 3 (from its category's kind and the sign of
// the amounts), then nets both amounts into one. A record with a valid type is left alone.
void RepairTransactionType(TBaseTransaction &t, const CategoryKindLookup &categoryKind);
