/*
 * Out-of-line parts of the ledger's record types. A schedule can copy the fields of a transaction.
 * Daily totals and import patterns are plain vectors with lookup by day and edits by clamped or
 * checked index. RepairTransactionType rewrites a record whose type is not 1, 2 or 3 from its
 * category's kind and the sign of its amounts. GetIdField and GetDateField pick column names by
 * the record's dynamic type.
 */
#include "ledger/business_model.h"

#include <algorithm>

TBaseTransaction::TBaseTransaction() = default;
TBaseTransaction::~TBaseTransaction() = default;

// FId and FImportedCategory are not copied, so the schedule keeps its own id; the end date, hold
// flag and schedule type are reset rather than taken from the transaction.
void TSchedule::AssignFromTransaction(const TTransaction &t)
{
    FDate = t.FDate;
    FTransactionType = t.FTransactionType;
    FAmountIn = t.FAmountIn;
    FAmountOut = t.FAmountOut;
    FCategory = t.FCategory;
    FNotes = t.FNotes;
    FEndDate = 0;
    FHold = false;
    FScheduleType = 6;
}

// Adds without checking for an existing item of that day, so GetTotal finds only the first of
// duplicates. The returned reference is into the vector and no longer valid after the next Add.
TDailyTotal &TDailyTotals::Add(int day)
{
    TDailyTotal item;
    item.FDay = day;
    m_items.push_back(item);
    return m_items.back();
}

// Linear search in insertion order; the first item whose FDay matches wins.
TDailyTotal *TDailyTotals::GetTotal(int day)
{
    for (TDailyTotal &item : m_items)
        if (item.FDay == day)
            return &item;
    return nullptr;
}

const TDailyTotal *TDailyTotals::GetTotal(int day) const
{
    for (const TDailyTotal &item : m_items)
        if (item.FDay == day)
            return &item;
    return nullptr;
}

TMoneySum TDailyTotals::GetTotalIncome(int day) const
{
    // A day with no item reads as an empty sum rather than failing.
    const TDailyTotal *item = GetTotal(day);
    return item ? item->FIncome : TMoneySum();
}

TMoneySum TDailyTotals::GetTotalExpense(int day) const
{
    const TDailyTotal *item = GetTotal(day);
    return item ? item->FExpense : TMoneySum();
}

TMoneySum TDailyTotals::GetTotalRefund(int day) const
{
    const TDailyTotal *item = GetTotal(day);
    return item ? item->FRefund : TMoneySum();
}

TCategoryImportPattern &TCategoryImportPatterns::Add()
{
    m_items.emplace_back();
    return m_items.back();
}

// Out-of-range indexes are clamped, not rejected: -3 inserts at the front, and Count() + 5 appends
// at the end.
TCategoryImportPattern &TCategoryImportPatterns::Insert(int index)
{
    index = std::clamp(index, 0, Count());
    return *m_items.emplace(m_items.begin() + index);
}

void TCategoryImportPatterns::Delete(int index)
{
    // An index outside 0..Count()-1 is ignored silently.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void RepairTransactionType(TBaseTransaction &t, const CategoryKindLookup &categoryKind)
{
    if (t.FTransactionType == ttExpense || t.FTransactionType == ttIncome ||
        t.FTransactionType == ttRefund)
        return;
    // Net sign decides the direction: in 30, out 10 gives net 20, read as money coming in.
    const TMoney net = t.FAmountIn - t.FAmountOut;
    // Without a lookup function, every record is treated as having no category.
    std::optional<int> kind = categoryKind ? categoryKind(t.FCategory) : std::nullopt;
    // A stored kind other than expense or income says nothing; treat it as no category.
    if (kind && *kind != ctExpenseCategory && *kind != ctIncomeCategory)
        kind.reset();
    // The category's kind becomes the type, except that money coming in on an expense category is
    // a refund. For example, type 0, expense category, in 30, out 10 becomes a refund.
    if (kind) {
        t.FTransactionType = *kind;
        if (net > TMoney() && *kind == ctExpenseCategory)
            t.FTransactionType = ttRefund;
    } else {
        // With no usable kind, only a positive net gives income; net 0 counts as an expense.
        t.FTransactionType = net > TMoney() ? ttIncome : ttExpense;
    }
    // Both amounts set are netted onto the side the type implies: the refund above ends as in 20,
    // out 0.
    if (!t.FAmountIn.IsZero() && !t.FAmountOut.IsZero()) {
        if (t.FTransactionType == ttIncome || t.FTransactionType == ttRefund) {
            t.FAmountIn = t.FAmountIn - t.FAmountOut;
            t.FAmountOut = TMoney();
        } else {
            t.FAmountOut = t.FAmountOut - t.FAmountIn;
            t.FAmountIn = TMoney();
        }
    }
}

QString GetIdField(const TBaseTransaction &transaction)
{
    // Decided by the runtime type, so a TSchedule passed through a TBaseTransaction reference
    // still gets "atid".
    return dynamic_cast<const TSchedule *>(&transaction) ? QStringLiteral("atid")
                                                         : QStringLiteral("tid");
}

QString GetDateField(const TBaseTransaction &transaction)
{
    return dynamic_cast<const TSchedule *>(&transaction) ? QStringLiteral("tnext")
                                                         : QStringLiteral("tdate");
}
