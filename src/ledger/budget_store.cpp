/*
 * Keeps monthly budgets per category as change rows (category, month, amount or null) in
 * penricot_budget, where each row holds from its month until the category's next row, and compares
 * them with actual money flows. BudgetMonth encodes a month as year*100+month, so integer order is
 * calendar order. BudgetMath finds the amount in force at a month, sums it over a range and grades
 * actual against budget. TBudgetStore writes rows, reads them back ordered by month then budid,
 * and Compare joins BudgetsOf with month totals or raw transactions. Every write sets the
 * database's Dirty flag.
 */
#include "ledger/budget_store.h"

#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "shell/date_utils.h"
#include "store/database.h"
#include "store/month_totals_cache.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace BudgetMonth {

// Example: 2024-03-15 gives 202403.
int Of(const QDate &day)
{
    return day.year() * 100 + day.month();
}

QDate FirstDay(int ym)
{
    // Inverse of Of for the month's first day: 202403 gives 2024-03-01; ym must hold a month of 1
    // to 12.
    return QDate(ym / 100, ym % 100, 1);
}

int Next(int ym)
{
    // Rolls December into January of the next year: 202412 gives 202501, 202403 gives 202404.
    return ym % 100 == 12 ? (ym / 100 + 1) * 100 + 1 : ym + 1;
}

int Previous(int ym)
{
    // Rolls January back to December: 202501 gives 202412.
    return ym % 100 == 1 ? (ym / 100 - 1) * 100 + 12 : ym - 1;
}

QString Text(int ym)
{
    // Pads the year to four digits and the month to two: 202403 gives "2024-03".
    return QStringLiteral("%1-%2")
        .arg(ym / 100, 4, 10, QLatin1Char('0'))
        .arg(ym % 100, 2, 10, QLatin1Char('0'));
}

bool Read(const QString &text, int &ym)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    // Rejects years before 1900 and months such as "2024-13"; `ym` is left untouched when false is
    // returned.
    if (year < 1900 || month < 1 || month > 12)
        return false;
    ym = year * 100 + month;
    return true;
}

} // namespace BudgetMonth

namespace BudgetMath {

TLine Evaluate(const std::optional<TMoneySum> &budget, const TMoneySum &inflow,
               const TMoneySum &outflow, bool income)
{
    TLine line;
    line.Budget = budget;
    // Actual is signed by kind: income counts inflow minus outflow, expense counts outflow minus
    // inflow, so refunds lower spending.
    line.Actual = income ? inflow - outflow : outflow - inflow;
    // Without a budget only Budget and Actual are set; Left, Percent and State keep their
    // defaults.
    if (!budget)
        return line;
    line.Left = *budget - line.Actual;
    const auto units = budget->Units();
    const auto actual = line.Actual.Units();
    // With a positive budget, 150 units spent of 100 gives 150, capped at 9999, and nothing or a
    // net gain gives 0; with a zero or negative budget any positive actual shows 101.
    if (units > 0)
        line.Percent =
            actual <= 0 ? 0 : int(std::min<TMoneySum::TUnits>(actual * 100 / units, 9999));
    else
        line.Percent = actual > 0 ? 101 : 0;
    // Income is Reached once actual meets the budget; an expense is Over above it (budget 100,
    // actual 101), Near from NearPercent of it when something was spent, else Under.
    if (income)
        line.State = actual >= units ? TState::Reached : TState::Under;
    else if (actual > units)
        line.State = TState::Over;
    else if (actual * 100 >= units * NearPercent && actual > 0)
        line.State = TState::Near;
    else
        line.State = TState::Under;
    return line;
}

// `changes` must be in month order; the last change at or before `ym` wins, a null amount means no
// budget, and no change in time gives nullopt.
std::optional<TMoney> At(const std::vector<TBudgetChange> &changes, int ym)
{
    std::optional<TMoney> amount;
    for (const TBudgetChange &c : changes) {
        if (c.Month > ym)
            break;
        amount = c.Amount;
    }
    return amount;
}

std::optional<TMoneySum> Sum(const std::vector<TBudgetChange> &changes, int firstYm, int lastYm)
{
    std::optional<TMoneySum> sum;
    // Walks the changes once: each holds from its month (or firstYm) to the next change.
    std::optional<TMoney> current;
    int month = firstYm;
    const auto addUntil = [&](int end) { // months month..end-1 at `current`
        for (; month < end && month <= lastYm; month = BudgetMonth::Next(month))
            if (current)
                sum = sum.value_or(TMoneySum()) + *current;
    };
    for (const TBudgetChange &c : changes) {
        if (c.Month > lastYm)
            break;
        // A change at or before the walk's month only replaces `current`, so changes before
        // firstYm set the starting amount.
        if (c.Month > month)
            addUntil(c.Month);
        current = c.Amount;
    }
    addUntil(BudgetMonth::Next(lastYm));
    return sum;
}

} // namespace BudgetMath

TBudgetStore::TBudgetStore(TDatabase &db, TCategoryStore &categories)
    : m_db(db)
    , m_categories(categories)
{}

namespace {

// A null amount is stored as a real row, meaning no budget from that month on.
TParam amountParam(const std::optional<TMoney> &amount)
{
    return amount ? TParam::Integer(QStringLiteral("amount"), amount->Units())
                  : TParam::Null(QStringLiteral("amount"));
}

// Null and out-of-range stored values both read as no budget.
std::optional<TMoney> amountOf(const TSqlStatement &s, int column)
{
    if (s.columnIsNull(column))
        return std::nullopt;
    const qint64 units = s.columnInt64(column);
    // A file changed elsewhere may hold anything: an amount beyond the cap is no budget.
    if (!TMoney::Fits(units))
        return std::nullopt;
    return TMoney::FromUnits(units);
}

} // namespace

std::vector<const TCategory *> TBudgetStore::CategoriesInOrder() const
{
    std::vector<const TCategory *> list(m_categories.Categories().begin(),
                                        m_categories.Categories().end());
    // Expense and other non-income categories come first, then income, each by locale-aware name;
    // the stable sort keeps store order for equal names.
    std::stable_sort(list.begin(), list.end(), [](const TCategory *a, const TCategory *b) {
        const bool aIncome = a->FCategoryType == ctIncomeCategory;
        const bool bIncome = b->FCategoryType == ctIncomeCategory;
        if (aIncome != bIncome)
            return bIncome;
        return QString::localeAwareCompare(a->FName, b->FName) < 0;
    });
    return list;
}

std::optional<TMoney> TBudgetStore::storedAt(int catid, int ym)
{
    // budid DESC makes the latest row of a month win, matching the month-then-budid order At
    // walks. A missing row and a null row both give nullopt.
    TSqlStatement s(m_db.Connection(),
                    QStringLiteral("SELECT amount FROM penricot_budget WHERE catid=:catid AND "
                                   "ym<=:ym ORDER BY ym DESC, budid DESC LIMIT 1"));
    s.bind(TParam::Integer(QStringLiteral("catid"), catid));
    s.bind(TParam::Integer(QStringLiteral("ym"), ym));
    return s.step() ? amountOf(s, 0) : std::nullopt;
}

void TBudgetStore::SetBudget(int catid, int ym, const std::optional<TMoney> &amount)
{
    TSqlConnection &c = m_db.Connection();
    const TParams key{TParam::Integer(QStringLiteral("catid"), catid),
                      TParam::Integer(QStringLiteral("ym"), ym)};
    // Delete then insert keeps one row per category and month; storing nullopt inserts a null row,
    // which ends an earlier budget instead of reverting to it.
    c.Execute(QStringLiteral("DELETE FROM penricot_budget WHERE catid=:catid AND ym=:ym"), key);
    TParams row = key;
    row.push_back(amountParam(amount));
    c.Execute(QStringLiteral("INSERT INTO penricot_budget (catid, ym, amount) VALUES (:catid, "
                             ":ym, :amount)"),
              row);
    m_db.Dirty = true;
}

void TBudgetStore::SetMonthBudget(int catid, int ym, const std::optional<TMoney> &amount)
{
    // Confines a change to `ym`: when the next month has no row of its own, the amount that held
    // there before is written to it. Example: 100 since January, 80 set for March gives March 80
    // and April 100. Both reads must come before SetBudget, which would change what storedAt sees
    // for the next month.
    const int next = BudgetMonth::Next(ym);
    TSqlStatement own(m_db.Connection(),
                      QStringLiteral("SELECT count(*) FROM penricot_budget WHERE catid=:catid "
                                     "AND ym=:ym"));
    own.bind(TParam::Integer(QStringLiteral("catid"), catid));
    own.bind(TParam::Integer(QStringLiteral("ym"), next));
    own.step();
    const bool nextHasOwn = own.columnInt64(0) > 0;
    const std::optional<TMoney> after = storedAt(catid, next);
    SetBudget(catid, ym, amount);
    if (!nextHasOwn && after != amount)
        SetBudget(catid, next, after);
}

void TBudgetStore::DeleteCategoryBudgets(int catid)
{
    m_db.Connection().Execute(QStringLiteral("DELETE FROM penricot_budget WHERE catid=:catid"),
                              {TParam::Integer(QStringLiteral("catid"), catid)});
    m_db.Dirty = true;
}

// lastYm 0 means no upper month; each category's list comes in month order, ready for At and Sum.
QHash<int, std::vector<TBudgetChange>> TBudgetStore::Changes(int lastYm)
{
    QHash<int, std::vector<TBudgetChange>> changes;
    TSqlStatement s(m_db.Connection(),
                    QStringLiteral("SELECT catid, ym, amount FROM penricot_budget WHERE "
                                   "(:last=0 OR ym<=:last) ORDER BY catid, ym, budid"));
    s.bind(TParam::Integer(QStringLiteral("last"), lastYm));
    while (s.step())
        changes[int(s.columnInt64(0))].push_back({int(s.columnInt64(1)), amountOf(s, 2)});
    return changes;
}

std::vector<TBudgetChange> TBudgetStore::ChangesOf(int catid)
{
    std::vector<TBudgetChange> changes;
    TSqlStatement s(m_db.Connection(),
                    QStringLiteral("SELECT ym, amount FROM penricot_budget WHERE catid=:catid "
                                   "ORDER BY ym, budid"));
    s.bind(TParam::Integer(QStringLiteral("catid"), catid));
    while (s.step())
        changes.push_back({int(s.columnInt64(0)), amountOf(s, 1)});
    return changes;
}

// Month is the amount in force at lastYm, Range the sum over the range; categories with neither
// are left out.
QHash<int, TBudgetStore::TPeriodBudget> TBudgetStore::BudgetsOf(int firstYm, int lastYm)
{
    QHash<int, TPeriodBudget> result;
    if (!m_db.CheckConnection())
        return result;
    // The change that holds when the range begins, then the range's own changes: a month
    // costs one row per category, not its whole history.
    QHash<int, std::vector<TBudgetChange>> changes;
    {
        // Relies on SQLite taking the bare amount from the row holding max(ym); that amount is
        // dated firstYm and pushed before the range's rows, so each list stays in month order.
        TSqlStatement before(m_db.Connection(),
                             QStringLiteral("SELECT catid, amount, max(ym) FROM penricot_budget "
                                            "WHERE ym<:first GROUP BY catid"));
        before.bind(TParam::Integer(QStringLiteral("first"), firstYm));
        while (before.step())
            changes[int(before.columnInt64(0))].push_back({firstYm, amountOf(before, 1)});
    }
    TSqlStatement in(m_db.Connection(),
                     QStringLiteral("SELECT catid, ym, amount FROM penricot_budget WHERE "
                                    "ym>=:first AND ym<=:last ORDER BY catid, ym, budid"));
    in.bind(TParam::Integer(QStringLiteral("first"), firstYm));
    in.bind(TParam::Integer(QStringLiteral("last"), lastYm));
    while (in.step())
        changes[int(in.columnInt64(0))].push_back({int(in.columnInt64(1)), amountOf(in, 2)});
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        TPeriodBudget b{BudgetMath::At(it.value(), lastYm),
                        BudgetMath::Sum(it.value(), firstYm, lastYm)};
        if (b.Month || b.Range)
            result.insert(it.key(), b);
    }
    return result;
}

// One row per category with a budget or flows: expense categories by name, then income, then flows
// under ids missing from the category list, in ascending id order and unnamed.
std::vector<TBudgetStore::TRow> TBudgetStore::Compare(int firstYm, int lastYm)
{
    std::vector<TRow> rows;
    if (!m_db.CheckConnection())
        return rows;
    const QHash<int, TPeriodBudget> budgets = BudgetsOf(firstYm, lastYm);
    struct Flow
    {
        TMoneySum in, out;
    };
    QHash<qint64, Flow> flows;
    const QDate from = BudgetMonth::FirstDay(firstYm);
    // The range is half-open: it ends before the first day of the month after lastYm.
    const QDate to = BudgetMonth::FirstDay(BudgetMonth::Next(lastYm));
    // With the month totals cache, its null-category key becomes 0 to match the fallback's
    // coalesce, and groups with no transactions are dropped.
    if (m_db.MonthTotals().Ensure()) {
        TSqlStatement s(m_db.Connection(),
                        QStringLiteral("SELECT catid, penricot_sum(inflow), penricot_sum(outflow) "
                                       "FROM monthtotals WHERE ym>=:from AND ym<:to GROUP BY "
                                       "catid HAVING sum(tcount)>0"));
        s.bind(
            TParam::Text(QStringLiteral("from"), TMonthTotalsCache::MonthKey(DateToDouble(from))));
        s.bind(TParam::Text(QStringLiteral("to"), TMonthTotalsCache::MonthKey(DateToDouble(to))));
        while (s.step()) {
            qint64 catid = s.columnInt64(0);
            if (catid == TMonthTotalsCache::NullCategory)
                catid = 0;
            Flow &f = flows[catid];
            f.in += s.columnMoneySum(1);
            f.out += s.columnMoneySum(2);
        }
    } else {
        TSqlStatement s(m_db.Connection(),
                        QStringLiteral("SELECT coalesce(catid, 0), penricot_sum(inflow), "
                                       "penricot_sum(outflow) FROM transactions WHERE "
                                       "tdate>=:from AND tdate<:to GROUP BY 1"));
        s.bind(TParam::Date(QStringLiteral("from"), DateToDouble(from)));
        s.bind(TParam::Date(QStringLiteral("to"), DateToDouble(to)));
        while (s.step()) {
            Flow &f = flows[s.columnInt64(0)];
            f.in += s.columnMoneySum(1);
            f.out += s.columnMoneySum(2);
        }
    }
    const auto add = [&](const TCategory *c, qint64 catid) {
        // Rows without a category never get a budget.
        const auto b = c ? budgets.constFind(c->FId) : budgets.constEnd();
        const auto f = flows.constFind(catid);
        if (b == budgets.constEnd() && f == flows.constEnd())
            return;
        TRow row;
        row.CatId = int(catid);
        if (c) {
            row.Name = c->FName;
            row.Group = c->FGroupName;
            // Every non-income type counts as expense for evaluation.
            row.Kind = c->FCategoryType == ctIncomeCategory ? ctIncomeCategory : ctExpenseCategory;
        }
        if (f != flows.constEnd()) {
            row.Inflow = f->in;
            row.Outflow = f->out;
        }
        const std::optional<TMoneySum> budget =
            b != budgets.constEnd() ? b->Range : std::optional<TMoneySum>();
        row.Line =
            BudgetMath::Evaluate(budget, row.Inflow, row.Outflow, row.Kind == ctIncomeCategory);
        rows.push_back(row);
    };
    QSet<qint64> named;
    for (const int kind : {int(ctExpenseCategory), int(ctIncomeCategory)}) {
        std::vector<const TCategory *> list;
        for (const TCategory *c : m_categories.Categories())
            if ((c->FCategoryType == ctIncomeCategory) == (kind == ctIncomeCategory))
                list.push_back(c);
        std::stable_sort(list.begin(), list.end(), [](const TCategory *a, const TCategory *b) {
            return QString::localeAwareCompare(a->FName, b->FName) < 0;
        });
        for (const TCategory *c : list) {
            named.insert(c->FId);
            add(c, c->FId);
        }
    }
    // Includes id 0, the flows with no category.
    std::vector<qint64> others;
    for (auto it = flows.cbegin(); it != flows.cend(); ++it)
        if (!named.contains(it.key()))
            others.push_back(it.key());
    std::sort(others.begin(), others.end());
    for (const qint64 catid : others)
        add(nullptr, catid);
    return rows;
}
