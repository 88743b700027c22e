/*
 * Computes the ledger's period figures: category totals for the month and the year, optionally
 * beside budgets, the transactions of one category, daily and running totals, expected scheduled
 * amounts, and monthly sums. RefreshCategories picks one of four category SQL forms, reading
 * either from transactions or from the month totals cache, with or without the budget table.
 * bindSummary and bindBudget fill their parameters from the bounds PeriodBoundsOf derives from the
 * working period. Moving the category model's current row reloads the detail model of that
 * category's transactions, except while RefreshCategories runs; it reloads the detail once at its
 * end. Money is summed through penricot_sum and penricot_net and read as TMoneySum.
 */
#include "ledger/period_totals.h"

#include "ledger/category_store.h"
#include "ledger/ledger_texts.h"
#include "ledger/query_model.h"
#include "ledger/view_filter.h"
#include "ledger/working_period.h"
#include "shell/date_utils.h"
#include "store/database.h"
#include "store/month_totals_cache.h"

#include <algorithm>

namespace {

// Totals per category of the year (from_date) with the month (from_date1..3) in its own
// columns, over transactions read through the tdate index. Money is summed and subtracted
// exactly (penricot_sum, penricot_net): a year of a budget file may exceed 64 bits. Common tables
// carry the prefix "penricot_": the engine runs no other named query code (views, triggers) of a
// file.
const QString YearTotalsCte = QStringLiteral(
    "WITH penricot_t AS (SELECT catid, "
    "sum(CASE WHEN tdate >= :from_date1 THEN 1 ELSE 0 END) AS tcount, "
    "penricot_sum(CASE WHEN tdate >= :from_date2 THEN inflow ELSE 0 END) AS inflow, "
    "penricot_sum(CASE WHEN tdate >= :from_date3 THEN outflow ELSE 0 END) AS outflow, "
    "penricot_sum(inflow) AS inflowYTD, penricot_sum(outflow) AS outflowYTD "
    "FROM transactions WHERE tdate >= :from_date AND tdate < :to_date GROUP BY catid)\r\n");

// Every category once; transactions without a category, or of a category that no longer
// exists, as rows of their own catid without a name.
const QString OrphanRows = QStringLiteral(
    "FROM penricot_t t WHERE NOT EXISTS (SELECT 1 FROM categories c WHERE c.catid=t.catid)\r\n");

// Coalesced so a category without transactions in the year shows zeros rather than nulls.
const QString Sums =
    QStringLiteral("coalesce(t.tcount, 0) AS tcount, coalesce(t.inflow, 0) AS inflow, "
                   "coalesce(t.outflow, 0) AS outflow, coalesce(t.inflowYTD, 0) AS inflowYTD, "
                   "coalesce(t.outflowYTD, 0) AS outflowYTD, ");

// The second branch must give the same columns in the same order as the first. YTDNet is in less
// out for an income category (typeid 2) and out less in otherwise; rows of a missing category are
// netted as expenses.
const QString CategoriesBody =
    QStringLiteral("SELECT c.catid, c.typeid AS ctypeid, coalesce(c.groupname, '') AS groupname, "
                   "c.name, c.backcolor, ") +
    Sums +
    QStringLiteral("CASE WHEN c.typeid=2 THEN penricot_net(t.inflowYTD, t.outflowYTD) ELSE "
                   "penricot_net(t.outflowYTD, t.inflowYTD) END AS YTDNet "
                   "FROM categories c LEFT JOIN penricot_t t ON t.catid=c.catid\r\nUNION ALL\r\n"
                   "SELECT t.catid, NULL, '', NULL, NULL, t.tcount, t.inflow, t.outflow, "
                   "t.inflowYTD, t.outflowYTD, penricot_net(t.outflowYTD, t.inflowYTD) ") +
    OrphanRows + QStringLiteral("ORDER BY 1");

const QString CategoriesSql = YearTotalsCte + CategoriesBody;

// Each budget row holds from its month to the category's next row ("nxt"). The month's budget
// is the row holding at budget_last; the year's sum weighs each row holding in budget_first ..
// budget_last by its months there (a month index is year * 12 + month).
const QString BudgetCte = QStringLiteral(
    ", penricot_r AS (SELECT b.catid, b.ym, b.amount, coalesce((SELECT min(n.ym) FROM "
    "penricot_budget n WHERE n.catid=b.catid AND n.ym>b.ym), 999999) AS nxt FROM penricot_budget b "
    "WHERE b.ym <= :budget_last)\r\n"
    ", penricot_b AS (SELECT catid, penricot_sum(CASE WHEN nxt > :budget_last2 THEN amount END) "
    "AS budget, penricot_sum(amount * ((min(nxt, :budget_next)/100)*12 + min(nxt, "
    ":budget_next2)%100 - (max(ym, :budget_first)/100)*12 - max(ym, :budget_first2)%100)) AS "
    "budgetYTD FROM penricot_r WHERE nxt > :budget_first3 GROUP BY catid)\r\n");

// The totals with the budget beside them: the month's (budget, actual, budgetleft) and the
// year's (budgetYTD, budgetleftYTD). Actual is money out less refunds for an expense, money in
// less money given back for an income. budgetbar holds no value: the grid draws it.
const QString Actual = QStringLiteral(
    "CASE WHEN c.typeid=2 THEN penricot_net(t.inflow, t.outflow) ELSE penricot_net(t.outflow, "
    "t.inflow) END");
// For the year, income categories take in less out and the others out less in, the same rule as
// YTDNet elsewhere.
const QString ActualYtd =
    QStringLiteral("CASE WHEN c.typeid=2 THEN penricot_net(t.inflowYTD, t.outflowYTD) ELSE "
                   "penricot_net(t.outflowYTD, t.inflowYTD) END");
// budgetleft is budget less actual and stays null when the category has no budget row. Rows of
// missing categories get nulls in every budget column and an expense-side actual.
const QString BudgetBody =
    QStringLiteral("SELECT c.catid, c.typeid AS ctypeid, coalesce(c.groupname, '') AS groupname, "
                   "c.name, c.backcolor, ") +
    Sums + ActualYtd + QStringLiteral(" AS YTDNet, b.budget AS budget, ") + Actual +
    QStringLiteral(
        " AS actual, CASE WHEN b.budget IS NULL THEN NULL ELSE penricot_net(b.budget, ") +
    Actual +
    QStringLiteral(") END AS budgetleft, NULL AS budgetbar, b.budgetYTD AS budgetYTD, CASE WHEN "
                   "b.budgetYTD IS NULL THEN NULL ELSE penricot_net(b.budgetYTD, ") +
    ActualYtd +
    QStringLiteral(") END AS budgetleftYTD FROM categories c LEFT JOIN penricot_t t ON "
                   "t.catid=c.catid LEFT JOIN penricot_b b ON b.catid=c.catid\r\nUNION ALL\r\n"
                   "SELECT t.catid, NULL, '', NULL, NULL, t.tcount, t.inflow, t.outflow, "
                   "t.inflowYTD, t.outflowYTD, penricot_net(t.outflowYTD, t.inflowYTD), NULL, "
                   "penricot_net(t.outflow, t.inflow), NULL, NULL, NULL, NULL ") +
    OrphanRows + QStringLiteral("ORDER BY 1");

// chopped(2) drops the closing line break, so the budget tables continue the WITH list after
// penricot_t.
const QString BudgetCategoriesSql = YearTotalsCte.chopped(2) + BudgetCte + BudgetBody;

// The same totals from the month cache: the parameters are month keys ("2024-03").
const QString CachedCte =
    QStringLiteral(
        "WITH penricot_t AS (SELECT CASE WHEN m.catid=%1 THEN NULL ELSE m.catid END AS catid, "
        "sum(CASE WHEN m.ym >= :from_date1 THEN m.tcount ELSE 0 END) AS tcount, "
        "penricot_sum(CASE WHEN m.ym >= :from_date2 THEN m.inflow ELSE 0 END) AS inflow, "
        "penricot_sum(CASE WHEN m.ym >= :from_date3 THEN m.outflow ELSE 0 END) AS outflow, "
        "penricot_sum(m.inflow) AS inflowYTD, penricot_sum(m.outflow) AS outflowYTD "
        "FROM monthtotals m WHERE m.ym >= :from_date AND m.ym < :to_date "
        "GROUP BY m.catid HAVING sum(m.tcount) > 0)\r\n")
        .arg(TMonthTotalsCache::NullCategory);
// The cached form maps NullCategory back to null so its rows group like transaction rows, and
// HAVING drops month-and-category rows the triggers left at a zero count. Month keys compare as
// text in date order, so "2024-04" < "2024-04" is false and to_date's own month is excluded.
const QString CachedCategoriesSql = CachedCte + CategoriesBody;
const QString BudgetCachedCategoriesSql = CachedCte.chopped(2) + BudgetCte + BudgetBody;

// There is no groupname column here. ORDER BY 4 sorts by backcolor, then catid, and rows of
// missing categories have a null backcolor, which SQLite sorts first.
const QString CategoriesColorSql =
    YearTotalsCte + QStringLiteral("SELECT c.catid, c.typeid AS ctypeid, c.name, c.backcolor, ") +
    Sums +
    QStringLiteral("CASE WHEN c.typeid=2 THEN penricot_net(t.inflowYTD, t.outflowYTD) ELSE "
                   "penricot_net(t.outflowYTD, t.inflowYTD) END AS YTDNet "
                   "FROM categories c LEFT JOIN penricot_t t ON t.catid=c.catid\r\nUNION ALL\r\n"
                   "SELECT t.catid, NULL, NULL, NULL, t.tcount, t.inflow, t.outflow, "
                   "t.inflowYTD, t.outflowYTD, penricot_net(t.outflowYTD, t.inflowYTD) ") +
    OrphanRows + QStringLiteral("ORDER BY 4, 1");

// The report form: kinds coded 10 income / 20 expense (2 for rows without a category) and the
// net signed the other way round.
const QString ReportSql =
    YearTotalsCte +
    QStringLiteral("SELECT c.catid, CASE WHEN c.typeid=2 THEN 10 ELSE 20 END AS ctypeid, "
                   "c.groupname, c.name, c.backcolor, ") +
    Sums +
    QStringLiteral("CASE WHEN c.typeid=2 THEN penricot_net(t.outflowYTD, t.inflowYTD) ELSE "
                   "penricot_net(t.inflowYTD, t.outflowYTD) END AS YTDNet "
                   "FROM categories c LEFT JOIN penricot_t t ON t.catid=c.catid\r\nUNION ALL\r\n"
                   "SELECT t.catid, 2, NULL, NULL, NULL, t.tcount, t.inflow, t.outflow, "
                   "t.inflowYTD, t.outflowYTD, penricot_net(t.inflowYTD, t.outflowYTD) ") +
    OrphanRows + QStringLiteral("ORDER BY 1");

// Month index year * 12 + month - 1: "2024-03-15" gives 2024 * 12 + 2 = 24290.
const QString YearMonth = QStringLiteral(
    "CAST(substr(tdate, 1, 4) AS INTEGER)*12+CAST(substr(tdate, 6, 2) AS INTEGER)-1");

// Columns read as money in every summary query.
const QStringList SummaryMoney{QStringLiteral("inflow"),    QStringLiteral("outflow"),
                               QStringLiteral("inflowYTD"), QStringLiteral("outflowYTD"),
                               QStringLiteral("YTDNet"),    QStringLiteral("budget"),
                               QStringLiteral("actual"),    QStringLiteral("budgetleft"),
                               QStringLiteral("budgetYTD"), QStringLiteral("budgetleftYTD")};

std::unique_ptr<TQuery> summaryQuery(TSqlConnection &connection, const QString &sql)
{
    auto query = std::make_unique<TQuery>(connection, sql);
    query->SetMoneyFields(SummaryMoney);
    return query;
}

// The one sum a statement gives; none is 0.
TMoneySum oneSum(TDatabase &db, const QString &sql, const TParams &params)
{
    TSqlStatement statement(db.Connection(), sql);
    statement.bindAll(params);
    return statement.step() ? statement.columnMoneySum(0) : TMoneySum();
}

double firstOfMonth(const QDate &d)
{
    return DateToDouble(QDate(d.year(), d.month(), 1));
}

} // namespace

// toDate is exclusive. For 2024-03-10 to 2024-04-01, M is 2024-03-01, E is 2024-04-01 and Y is
// 2024-01-01. M minus 365 days is 2023-03-02, so T is 2023-04-01 and T..E covers the twelve months
// ending with M's month. An invalid date gives the bounds' defaults.
TPeriodBounds PeriodBoundsOf(double fromDate, double toDate)
{
    TPeriodBounds b;
    const QDate from = DateFromDouble(DateOf(fromDate));
    const QDate lastDay = DateFromDouble(DateOf(toDate) - 1);
    if (!from.isValid() || !lastDay.isValid())
        return b;
    b.M = firstOfMonth(from);
    b.E = firstOfMonth(lastDay.addMonths(1));
    b.Y = DateToDouble(QDate(from.year(), 1, 1));
    const QDate yearBefore = DateFromDouble(b.M - 365);
    b.T = DateToDouble(QDate(yearBefore.year(), yearBefore.month(), yearBefore.daysInMonth())) + 1;
    return b;
}

TPeriodTotals::TPeriodTotals(TDatabase &db, const TWorkingPeriod &period,
                             TCategoryStore &categories, const TLedgerTexts &texts)
    : m_db(db)
    , m_period(period)
    , m_categories(categories)
    , m_texts(texts)
{
    TSqlConnection &connection = db.Connection();
    m_quCategories = std::make_unique<TQueryTableModel>(summaryQuery(connection, CategoriesSql));
    // Hides rows that fail the user's category filter; a null in or out reaches the test as no
    // value.
    m_quCategories->SetRowFilter([this](const TQueryTableModel &model, int row) {
        const QString filter = CategoryFilter ? CategoryFilter() : QString();
        const QVariant in = model.SourceValue(row, QStringLiteral("inflow"));
        const QVariant out = model.SourceValue(row, QStringLiteral("outflow"));
        return ViewFilter::TestCategoryFilter(
            filter, model.SourceValue(row, QStringLiteral("name")).toString(),
            in.isNull() ? std::nullopt : std::optional<double>(in.toDouble()),
            out.isNull() ? std::nullopt : std::optional<double>(out.toDouble()));
    });
    m_quCategories->SetDisplayText(QStringLiteral("ctypeid"), [this](const QVariant &v) {
        // Rows of missing categories have a null type and show no type name.
        return v.isNull() ? QString() : m_categories.GetCTypeIdName(v.toInt());
    });
    // The row of transactions without a category.
    m_quCategories->SetDisplayText(QStringLiteral("name"), [this](const QVariant &v) {
        return v.isNull() ? m_texts.Text(TLedgerTexts::idUnknown) : v.toString();
    });
    m_quCategories->SetDisplayText(QStringLiteral("tcount"), [](const QVariant &v) {
        // A zero count is shown blank.
        return v.toLongLong() == 0 ? QString() : QString::number(v.toLongLong());
    });
    // "+catid": a month of one category is read through the tdate index; the catid index would
    // walk every year of the category.
    m_quTransCat = std::make_unique<TQueryTableModel>(std::make_unique<TQuery>(
        connection,
        QStringLiteral("SELECT tid, tdate, notes, inflow, outflow, atid, catid, typeid, reference "
                       "FROM transactions WHERE +catid= :catid AND tdate >= :from_date AND "
                       "tdate < :to_date\r\nORDER BY tdate")));
    // The detail follows the totals row the user moves to (RefreshCategories does it once
    // itself). A failure here leaves the detail empty; the next command reports the engine's
    // message.
    QObject::connect(m_quCategories.get(), &TCursorModel::currentRowChanged, m_quCategories.get(),
                     [this] {
                         // Row changes are ignored while RefreshCategories runs, since it reloads
                         // the detail itself when it ends.
                         if (m_refreshing || !m_db.CheckConnection())
                             return;
                         try {
                             RefreshTransCat(0);
                         } catch (const TDatabaseError &) {
                             m_quTransCat->Close();
                         }
                     });
    m_quCategoriesColor = summaryQuery(connection, CategoriesColorSql);
    m_quMonthlyReport = summaryQuery(connection, ReportSql);
    // Same SQL as the monthly report; RefreshCategories binds its year start to T instead of Y,
    // which gives the last twelve months.
    m_quLast12MonthsReport = summaryQuery(connection, ReportSql);
    // Used by GetInitialRunningTotal when the month cache cannot stand in for the transactions.
    m_quInitialRunning = std::make_unique<TQuery>(
        connection,
        QStringLiteral("SELECT penricot_sum(inflow-outflow) AS amount FROM transactions "
                       "WHERE tdate < :from_date"));
    m_quInitialRunning->SetMoneyFields({QStringLiteral("amount")});
    RetranslateHeaders();
}

TPeriodTotals::~TPeriodTotals() = default;

// The header texts come from the current translation, so this runs again after the texts change.
void TPeriodTotals::RetranslateHeaders()
{
    using T = TLedgerTexts;
    const std::pair<const char *, quint16> categories[] = {
        {"ctypeid", T::idType},    {"groupname", T::idGroup},   {"name", T::idCategory},
        {"tcount", T::idCount},    {"inflow", T::idIn},         {"outflow", T::idOut},
        {"inflowYTD", T::idYtdIn}, {"outflowYTD", T::idYtdOut}, {"YTDNet", T::idYtdNet}};
    for (const auto &[field, id] : categories)
        m_quCategories->SetHeaderText(QString::fromLatin1(field), m_texts.Text(id));
    const std::pair<const char *, quint16> transCat[] = {
        {"tdate", T::idDate}, {"notes", T::idNotes}, {"inflow", T::idIn}, {"outflow", T::idOut}};
    for (const auto &[field, id] : transCat)
        m_quTransCat->SetHeaderText(QString::fromLatin1(field), m_texts.Text(id));
}

void TPeriodTotals::bindSummary(TQuery &query, double yearStart, const TPeriodBounds &b)
{
    // The choice is made by comparing SQL text, so only the two cached strings get month keys
    // ("2024-03"); every other query gets dates.
    const bool monthKeys =
        query.SQL() == CachedCategoriesSql || query.SQL() == BudgetCachedCategoriesSql;
    const auto bind = [&](const QString &name, double date) {
        if (monthKeys)
            m_db.RefreshParameter(query, name, TMonthTotalsCache::MonthKey(date),
                                  TParamType::ptText);
        else
            m_db.RefreshParameter(query, name, date, TParamType::ptDate);
    };
    // from_date starts the year sums (Y, or T for the twelve-month report). from_date1..3 are the
    // month start, so rows from M on also count in the month columns.
    bind(QStringLiteral("from_date"), yearStart);
    for (const char *name : {"from_date1", "from_date2", "from_date3"})
        bind(QString::fromLatin1(name), b.M);
    bind(QStringLiteral("to_date"), b.E);
}

bool TPeriodTotals::HasBudgetTable()
{
    return m_db.GetOne(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                      "name='penricot_budget'"))
               .toLongLong() > 0;
}

void TPeriodTotals::bindBudget(TQuery &query, const TPeriodBounds &b)
{
    // Months as the budget table keys them (year * 100 + month).
    const QDate month = DateFromDouble(b.M);
    // For M in March 2024 this binds last 202403, first 202401 and next 202404. A budget row at
    // 202402 of 100 with no later row gives budget 100 and budgetYTD 100 * 2, for February and
    // March. December moves next to 202501 of the following year rather than 202413, which keeps
    // BudgetCte's month arithmetic right.
    const int last = month.year() * 100 + month.month();
    const int first = month.year() * 100 + 1;
    const int next = month.month() == 12 ? (month.year() + 1) * 100 + 1 : last + 1;
    // Each parameter name occurs once in the SQL, so a value used in several places is bound under
    // several names.
    const std::pair<const char *, int> values[] = {
        {"budget_last", last},   {"budget_last2", last},  {"budget_next", next},
        {"budget_next2", next},  {"budget_first", first}, {"budget_first2", first},
        {"budget_first3", first}};
    for (const auto &[name, value] : values)
        m_db.RefreshParameter(query, QString::fromLatin1(name), value, TParamType::ptInteger);
}

// A catid below 0 keeps the current category selected; 0 or more selects that category once the
// rows are read.
void TPeriodTotals::RefreshCategories(int catid)
{
    if (!m_db.CheckConnection())
        return;
    const TPeriodBounds b = PeriodBoundsOf(m_period.FromDate, m_period.ToDate);
    TQueryTableModel &view = *m_quCategories;
    // Restores the flag on any exit, including when an engine error is thrown.
    struct Refreshing
    {
        bool &flag;
        bool before;
        ~Refreshing() { flag = before; }
    } refreshing{m_refreshing, m_refreshing};
    m_refreshing = true;
    // The month cache stands in for the transactions unless the file has dates it cannot key.
    // A file that could not be upgraded (opened for reading only) may have no budget table.
    const bool cached = m_db.MonthTotals().Ensure();
    const bool budgets = HasBudgetTable();
    const QString &sql = budgets ? (cached ? BudgetCachedCategoriesSql : BudgetCategoriesSql)
                                 : (cached ? CachedCategoriesSql : CategoriesSql);
    if (view.Query().SQL() != sql) {
        // The current category is read before Close so it can be found again after the reopen.
        if (view.Active() && catid < 0)
            catid = view.FieldValue(QStringLiteral("catid")).toInt();
        view.Close();
        view.Query().SetSQL(sql);
    }
    bindSummary(view.Query(), b.Y, b);
    if (budgets)
        bindBudget(view.Query(), b);
    // The colour, monthly and twelve-month queries are bound but not opened here.
    bindSummary(*m_quCategoriesColor, b.Y, b);
    bindSummary(*m_quMonthlyReport, b.Y, b);
    bindSummary(*m_quLast12MonthsReport, b.T, b);

    const bool filtered = view.Filtered();
    if (view.Active() && catid < 0)
        catid = view.FieldValue(QStringLiteral("catid")).toInt();
    // The filter is off while the rows are read and on again afterwards, so it runs once.
    view.SetFiltered(false);
    view.Open();
    if (filtered)
        view.SetFiltered(true);
    LocateCategory(catid);
    // The flag is restored before the one explicit detail reload, so the row changes caused by
    // Open and LocateCategory reloaded nothing.
    m_refreshing = refreshing.before;
    RefreshTransCat(0);
}

void TPeriodTotals::LocateCategory(int catid)
{
    // A negative catid leaves the position where Open left it.
    if (catid < 0)
        return;
    try {
        m_quCategories->Locate(QStringLiteral("catid"), qint64(catid));
    } catch (const std::exception &) {
        // A view that cannot be positioned stays where it is.
    }
}

// Loads the transactions of the current totals row's category within the month M..E. A positive
// tid then moves to that transaction.
void TPeriodTotals::RefreshTransCat(int tid)
{
    if (!m_db.CheckConnection())
        return;
    const TPeriodBounds b = PeriodBoundsOf(m_period.FromDate, m_period.ToDate);
    TQuery &query = m_quTransCat->Query();
    m_db.RefreshParameter(query, QStringLiteral("catid"),
                          m_quCategories->FieldValue(QStringLiteral("catid")).toLongLong(),
                          TParamType::ptInteger);
    m_db.RefreshParameter(query, QStringLiteral("from_date"), b.M, TParamType::ptDate);
    m_db.RefreshParameter(query, QStringLiteral("to_date"), b.E, TParamType::ptDate);
    m_quTransCat->Open();
    if (tid > 0)
        m_quTransCat->Locate(QStringLiteral("tid"), qint64(tid));
}

void TPeriodTotals::RefreshActualTotals()
{
    if (!m_db.CheckConnection())
        return;
    // The totals are reset only once connected; without a connection the old values stay.
    TotalIn = TotalOut = NetIncome = RunningTotal = TMoneySum();
    DailyTotals.Clear();
    const TPeriodBounds b = PeriodBoundsOf(m_period.FromDate, m_period.ToDate);

    // Grouped by day and category, so each category's type is looked up once per group rather than
    // once per transaction.
    TSqlStatement days(m_db.Connection(),
                       QStringLiteral("SELECT tdate, catid, penricot_sum(inflow) AS inflow, "
                                      "penricot_sum(outflow) AS outflow FROM transactions WHERE "
                                      "tdate >= :from_date AND tdate < :to_date GROUP BY tdate, "
                                      "catid"));
    days.bind(TParam::Date(QStringLiteral("from_date"), b.M));
    days.bind(TParam::Date(QStringLiteral("to_date"), b.E));
    TMoneySum totalIn;
    TMoneySum totalOut;
    // Per day of month, exact: income, expense, refund.
    struct DaySums
    {
        TMoneySum income, expense, refund;
    };
    std::vector<std::pair<int, DaySums>> perDay;
    while (days.step()) {
        const QString date = days.columnText(0);
        // Day of month from the ISO date text: "2024-03-15" gives 15.
        const int day = date.mid(8, 2).toInt();
        const int catid = int(days.columnInt64(1));
        const TMoneySum in = days.columnMoneySum(2);
        const TMoneySum out = days.columnMoneySum(3);
        // Entries are kept in order of first appearance, one per day of month.
        auto it = std::find_if(perDay.begin(), perDay.end(),
                               [day](const auto &p) { return p.first == day; });
        if (it == perDay.end()) {
            perDay.push_back({day, DaySums{}});
            it = perDay.end() - 1;
        }
        // An income category's inflow is income. Any other row's outflow is expense and its inflow
        // a refund. Every amount still goes into TotalIn and TotalOut.
        if (m_categories.GetCategoryTypeById(0, catid) == ctIncomeCategory) {
            it->second.income += in;
        } else {
            it->second.expense += out;
            it->second.refund += in;
        }
        totalIn += in;
        totalOut += out;
    }
    for (const auto &[day, sums] : perDay) {
        TDailyTotal &d = DailyTotals.Add(day);
        d.FIncome = sums.income;
        d.FExpense = sums.expense;
        d.FRefund = sums.refund;
    }
    TotalIn = totalIn;
    TotalOut = totalOut;
    NetIncome = totalIn - totalOut;
    // Running total up to the period's end. E is the first of the next month, so ym < "2024-04"
    // takes every month through March.
    if (m_db.MonthTotals().Ensure())
        RunningTotal = oneSum(
            m_db, QStringLiteral("SELECT penricot_sum(net) FROM monthtotals WHERE ym < :to_month"),
            {TParam::Text(QStringLiteral("to_month"), TMonthTotalsCache::MonthKey(b.E))});
    else
        RunningTotal =
            oneSum(m_db,
                   QStringLiteral("SELECT penricot_sum(inflow-outflow) FROM transactions "
                                  "WHERE tdate < :to_date"),
                   {TParam::Date(QStringLiteral("to_date"), b.E)});
}

void TPeriodTotals::RefreshExpectedTotals()
{
    // Expected amounts for the month that holds FromDate.
    GetExpectedTotals(ExpectedIn, ExpectedOut, m_period.FromDate);
}

bool TPeriodTotals::GetExpectedTotals(TMoneySum &expectedIn, TMoneySum &expectedOut, double date)
{
    if (!m_db.CheckConnection())
        return true;
    expectedIn = expectedOut = TMoneySum();
    // The window is the whole calendar month of date, both ends included.
    const QDate day = DateFromDouble(DateOf(date));
    if (!day.isValid())
        return true;
    const double first = firstOfMonth(day);
    const double last = DateToDouble(QDate(day.year(), day.month(), day.daysInMonth()));
    TMoneySum in;
    TMoneySum out;
    const auto schedule = m_db.GetTable(QStringLiteral("schedule"));
    for (schedule->First(); !schedule->Eof(); schedule->Next()) {
        const int type = int(schedule->FieldByName(QStringLiteral("stype")).AsInteger());
        // A tend of 0 means the schedule has no end.
        double d = DateOf(schedule->FieldByName(QStringLiteral("tnext")).AsDateTime());
        const double end = DateOf(schedule->FieldByName(QStringLiteral("tend")).AsDateTime());
        const TMoneySum rowIn =
            TMoneySum::FromUnits(schedule->FieldByName(QStringLiteral("inflow")).AsMoney());
        const TMoneySum rowOut =
            TMoneySum::FromUnits(schedule->FieldByName(QStringLiteral("outflow")).AsMoney());
        // Walks each schedule from tnext through the month, counting occurrences from first on.
        // Take a monthly row with tnext 2024-02-15 and the month March 2024. Feb 15 falls before
        // the month and is not counted, Mar 15 is counted, and Apr 15 is past last and ends the
        // walk.
        while (d <= last) {
            const std::optional<double> next =
                NextScheduleDate ? NextScheduleDate(type, d) : std::nullopt;
            if (!next || (end != 0 && d > end))
                break;
            if (d >= first) {
                in += rowIn;
                out += rowOut;
            }
            // A next date not after d would never end the walk, so it stops there, as it does at
            // the end date.
            if (*next <= d || (end != 0 && d >= end))
                break;
            d = *next;
        }
    }
    expectedIn = in;
    expectedOut = out;
    return true;
}

TMoneySum TPeriodTotals::GetInitialRunningTotal(double date)
{
    if (!m_db.CheckConnection())
        return {};
    const double day = DateOf(date);
    const QDate when = DateFromDouble(day);
    if (when.isValid() && m_db.MonthTotals().Ensure()) {
        // The months before from the totals, the days of the date's own month from its rows.
        const double monthStart = firstOfMonth(when);
        // For 2024-03-10 this adds the months before "2024-03" to the rows of 2024-03-01 through
        // 2024-03-09.
        const TMoneySum before = oneSum(
            m_db, QStringLiteral("SELECT penricot_sum(net) FROM monthtotals WHERE ym < :month"),
            {TParam::Text(QStringLiteral("month"), TMonthTotalsCache::MonthKey(monthStart))});
        const TMoneySum days =
            oneSum(m_db,
                   QStringLiteral("SELECT penricot_sum(inflow-outflow) FROM transactions WHERE "
                                  "tdate >= :month_start AND tdate < :from_date"),
                   {TParam::Date(QStringLiteral("month_start"), monthStart),
                    TParam::Date(QStringLiteral("from_date"), day)});
        return before + days;
    }
    TQuery &query = *m_quInitialRunning;
    m_db.RefreshParameter(query, QStringLiteral("from_date"), day, TParamType::ptDate);
    query.Open();
    // An empty result gives 0.
    const TMoneySum amount = query.IsEmpty() ? TMoneySum() : query.Field(0).AsMoneySum();
    query.Close();
    return amount;
}

// Sums each month from from's month up to, but not including, to's month: 2024-01-15 to 2024-04-02
// gives January to March. Months without transactions are left out rather than given as zeros. On
// both paths ym is the month index year * 12 + month - 1, and a catid below 0 means every
// category.
std::vector<TPeriodTotals::TMonthSums> TPeriodTotals::MonthlySums(const QDate &from,
                                                                  const QDate &to, qint64 catid)
{
    std::vector<TMonthSums> result;
    if (!m_db.CheckConnection() || !from.isValid() || !to.isValid())
        return result;
    const double fromDay = firstOfMonth(from);
    const double toDay = firstOfMonth(to);
    const QString category = catid >= 0 ? QStringLiteral(" AND catid = :catid") : QString();
    std::unique_ptr<TQuery> query;
    // The cached path turns the key "2024-03" into the same month index that YearMonth gives for a
    // date.
    if (m_db.MonthTotals().Ensure()) {
        query = m_db.CreateQuery(
            QStringLiteral(
                "SELECT CAST(substr(ym, 1, 4) AS INTEGER)*12+CAST(substr(ym, 6, 2) AS "
                "INTEGER)-1 AS ym, penricot_sum(inflow) AS inflow, penricot_sum(outflow) AS "
                "outflow "
                "FROM monthtotals WHERE ym >= :from_month AND ym < :to_month") +
            category + QStringLiteral(" GROUP BY 1 ORDER BY 1"));
        m_db.RefreshParameter(*query, QStringLiteral("from_month"),
                              TMonthTotalsCache::MonthKey(fromDay), TParamType::ptText);
        m_db.RefreshParameter(*query, QStringLiteral("to_month"),
                              TMonthTotalsCache::MonthKey(toDay), TParamType::ptText);
    } else {
        query = m_db.CreateQuery(
            QStringLiteral("SELECT ") + YearMonth +
            QStringLiteral(" AS ym, penricot_sum(inflow) AS inflow, penricot_sum(outflow) "
                           "AS outflow FROM transactions WHERE tdate >= "
                           ":from_date AND tdate < :to_date") +
            category + QStringLiteral(" GROUP BY ym ORDER BY ym"));
        m_db.PrepareDataSet(*query, fromDay, toDay);
    }
    if (catid >= 0)
        m_db.RefreshParameter(*query, QStringLiteral("catid"), catid, TParamType::ptInteger);
    query->SetMoneyFields({QStringLiteral("inflow"), QStringLiteral("outflow")});
    query->Open();
    for (query->First(); !query->Eof(); query->Next())
        result.push_back({int(query->FieldByName(QStringLiteral("ym")).AsInteger()),
                          query->FieldByName(QStringLiteral("inflow")).AsMoneySum(),
                          query->FieldByName(QStringLiteral("outflow")).AsMoneySum()});
    return result;
}

double TPeriodTotals::GetEarliestDate()
{
    try {
        // The earliest transaction date; an engine exception gives today.
        return m_db.GetOneDate(QStringLiteral("SELECT MIN(tdate) FROM transactions"));
    } catch (const std::exception &) {
        return Today();
    }
}

std::unique_ptr<TQuery> TPeriodTotals::ExpensesPieChart(bool byGroup, double fromDate,
                                                        double toDate)
{
    // Covers transactions whose own typeid is not 2, with expense as in less out, so money spent
    // comes out negative. byGroup groups by the category's group, putting transactions of no
    // category or a missing one in one null group.
    const QString sql =
        byGroup
            ? QStringLiteral("SELECT c.groupname, penricot_sum(t.inflow-t.outflow) AS expense FROM "
                             "transactions t LEFT JOIN categories c ON c.catid=t.catid WHERE "
                             "t.typeid<>2 AND t.tdate >= :from_date AND t.tdate < :to_date "
                             "GROUP BY c.groupname")
            : QStringLiteral("SELECT t.catid, penricot_sum(t.inflow-t.outflow) AS expense FROM "
                             "transactions t WHERE t.typeid<>2 AND t.tdate >= :from_date AND "
                             "t.tdate < :to_date GROUP BY t.catid");
    auto query = m_db.CreateQuery(sql);
    // A query that could not be created gives null.
    if (!query)
        return nullptr;
    query->SetMoneyFields({QStringLiteral("expense")});
    m_db.PrepareDataSet(*query, fromDate, toDate);
    query->Open();
    return query;
}

void TPeriodTotals::GetIncomeAndExpense(double fromDate, double toDate, TMoneySum &income,
                                        TMoneySum &expense)
{
    income = expense = TMoneySum();
    // Split by the transaction's typeid, not the category's. Both sums are in less out, so 50 paid
    // out counts as -50 expense.
    auto query = m_db.CreateQuery(QStringLiteral(
        "SELECT penricot_sum(CASE WHEN typeid=2 THEN inflow-outflow ELSE 0 END) AS income, "
        "penricot_sum(CASE WHEN typeid=2 THEN 0 ELSE inflow-outflow END) AS expense FROM "
        "transactions t WHERE tdate >= :from_date AND tdate < :to_date"));
    if (!query)
        return;
    query->SetMoneyFields({QStringLiteral("income"), QStringLiteral("expense")});
    m_db.PrepareDataSet(*query, fromDate, toDate);
    query->Open();
    if (query->IsEmpty())
        return;
    income = query->FieldByName(QStringLiteral("income")).AsMoneySum();
    expense = query->FieldByName(QStringLiteral("expense")).AsMoneySum();
}
