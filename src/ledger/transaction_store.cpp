/*
 * Keeps the transactions of the open budget file: single and batch writes, reads into TTransaction
 * records, the working table of the working period and the per-view search filters. Every write
 * runs in one TSqlTransaction with a TMonthTotalsCache::TUpkeep. Rows are Taken from the totals
 * before they change and Put after, and Done gets the change in row count before Commit. The
 * working table is filled from a raw statement built from m_quTransactions, each row converted by
 * RowFromStatement, then sorted and positioned again.
 */
#include "ledger/transaction_store.h"

#include "ledger/category_store.h"
#include "ledger/ledger_texts.h"
#include "ledger/query_model.h"
#include "ledger/transaction_search.h"
#include "ledger/transactions_model.h"
#include "ledger/view_filter.h"
#include "ledger/working_period.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/database.h"
#include "store/month_totals_cache.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

namespace {

// Equal to TransactionEntry::NotesLength, the limit the entry check reports.
constexpr int NotesSize = 200;
constexpr int ReferenceSize = 1000;

// Half-open range: rows on from_date are included, rows on to_date are not; the column order is
// the one RowFromStatement reads.
const QString TransactionsSql = QStringLiteral(
    "SELECT t.tid, t.tdate, c.name, t.notes, t.inflow, t.outflow, t.atid, t.catid, t.typeid "
    "FROM transactions t LEFT JOIN categories c ON c.catid=t.catid "
    "WHERE t.tdate >= :from_date AND t.tdate < :to_date\r\nORDER BY t.tdate");

// Values of a current row by field name: money as ten-thousandths, dates as day numbers.
using RowReader = std::function<QVariant(const QString &field)>;

// The id and date field names come from GetIdField and GetDateField of the record; a missing or
// NULL field reads as an empty QVariant and becomes 0 or an empty string.
void fillBase(TBaseTransaction &t, const RowReader &value)
{
    t.FId = value(GetIdField(t)).toInt();
    t.FDate = value(GetDateField(t)).toDouble();
    t.FTransactionType = value(QStringLiteral("typeid")).toInt();
    t.FAmountOut = TMoney::FromUnits(value(QStringLiteral("outflow")).toLongLong());
    t.FAmountIn = TMoney::FromUnits(value(QStringLiteral("inflow")).toLongLong());
    t.FCategory = value(QStringLiteral("catid")).toInt();
    t.FNotes = value(QStringLiteral("notes")).toString();
}

RowReader readerOf(const TQuery &rows)
{
    // Captures the query by reference, so the reader may only be used while `rows` lives, as each
    // caller here does within one call.
    return [&rows](const QString &field) -> QVariant {
        if (rows.FieldIndex(field) < 0)
            return {};
        const TField f = rows.FieldByName(field);
        if (f.IsNull())
            return {};
        if (f.IsMoney())
            return f.AsMoney();
        if (field == QLatin1String("tdate") || field == QLatin1String("tnext"))
            return f.AsDateTime();
        return f.AsVariant();
    };
}

// A stored day: "YYYY-MM-DD" read directly, other forms through the general reader.
double dayOf(const QVariant &stored)
{
    // A ten-character text with dashes at positions 4 and 7 is split into year, month and day. A
    // non-digit part or an impossible day such as month 13 fails and falls through to DateFromIso,
    // and a text that reader rejects gives day 0.
    const QString text = stored.toString();
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        bool y = false, m = false, d = false;
        const QDate date(text.left(4).toInt(&y), text.mid(5, 2).toInt(&m),
                         text.mid(8, 2).toInt(&d));
        if (y && m && d && date.isValid())
            return DateToDouble(date);
    }
    double date = 0;
    return DateFromIso(text, date) ? DateOf(date) : 0;
}

// A money column holds ten-thousandths; a real number there is rounded, not scaled.
qint64 wholeTenThousandths(double value)
{
    // NaN and infinities give 0; values at or beyond about ±9.2e18 are clamped to the qint64
    // limits so llround never leaves its range. Example: 12.5 becomes 13 units, not 125000.
    if (!std::isfinite(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return std::llround(value);
}

// The stored money value as TField::AsMoney reads it.
qint64 moneyOf(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::LongLong:
        return stored.toLongLong();
    case QMetaType::Double:
        return wholeTenThousandths(stored.toDouble());
    // A text is tried as an integer first, so " 1500 " gives 1500 exactly; "1.5" fails that and
    // rounds to 2. Unreadable text and any other type give 0.
    case QMetaType::QString: {
        bool ok = false;
        const qint64 i = stored.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
        const double d = stored.toString().trimmed().toDouble(&ok);
        return ok ? wholeTenThousandths(d) : 0;
    }
    default:
        return 0;
    }
}

RowReader readerOf(const TCursorModel &rows)
{
    // Money comes through MoneyValue as ten-thousandths; wrapping it in QVariant gives both
    // branches the same return type.
    return [&rows](const QString &field) {
        if (field == QLatin1String("inflow") || field == QLatin1String("outflow"))
            return QVariant(rows.MoneyValue(field));
        return rows.FieldValue(field);
    };
}

} // namespace

QString StoredNotes(const QString &notes)
{
    return LeftChars(notes, NotesSize);
}

QString StoredReference(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed.size() <= ReferenceSize)
        return trimmed;
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex());
    // Example: SHA-256 gives a 64-character hex digest, so the kept start is 1000 - 1 - 64 = 935
    // characters, then '#' and the digest, 1000 in all. References sharing those 935 characters
    // still differ in the digest.
    return LeftChars(trimmed, ReferenceSize - 1 - digest.size()) + QLatin1Char('#') + digest;
}

TTransactionStore::TTransactionStore(TDatabase &db, const TWorkingPeriod &period,
                                     TCategoryStore &categories, const TLedgerTexts &texts)
    : m_db(db)
    , m_period(period)
    , m_categories(categories)
    , m_texts(texts)
    , m_tmTransactions(std::make_unique<TTransactionsModel>(texts))
{
    // The filter is read from Filters each time a row is tested, so SetViewFilter changes what
    // passes without replacing this function; an empty filter passes every row.
    m_tmTransactions->SetFilterFunction([this](const TTransactionRow &row) {
        const QString &filter = Filters[size_t(TViewEntity::veTransactions)];
        return filter.isEmpty() || TestFilter(filter, row.name, MoneyToDouble(row.outflow),
                                              MoneyToDouble(row.inflow), row.notes);
    });
    // Registers the working table as the transactions view's rows, so SetViewFilter switches its
    // filtering.
    m_viewTables[size_t(TViewEntity::veTransactions)] = m_tmTransactions.get();
}

bool TTransactionStore::IsConnected() const
{
    return m_db.CheckConnection();
}

TTransactionStore::~TTransactionStore() = default;

TTransactionRow TTransactionStore::RowFromStatement(const TSqlStatement &q)
{
    TTransactionRow r;
    // Columns are read by position (tid, tdate, name, notes, inflow, outflow, atid, catid,
    // typeid), the order of TransactionsSql and of the search model's SQL; ids are narrowed to
    // int.
    r.tid = int(q.columnInt64(0));
    r.tdate = dayOf(q.columnValue(1));
    r.name = q.columnText(2);
    r.notes = q.columnText(3);
    r.inflow = moneyOf(q.columnValue(4));
    r.outflow = moneyOf(q.columnValue(5));
    r.atid = int(q.columnInt64(6));
    r.catid = int(q.columnInt64(7));
    r.typeId = int(q.columnInt64(8));
    return r;
}

TTransactionSearchModel &TTransactionStore::SearchModel()
{
    // Created on the first call with the connection of that moment and kept as long as the store.
    if (!m_search)
        m_search = std::make_unique<TTransactionSearchModel>(m_db.Connection(), m_texts);
    return *m_search;
}

int TTransactionStore::AddTransactionToDB(TTransaction &t)
{
    if (!m_db.CheckConnection())
        return 0;
    TSqlTransaction transaction(m_db.Connection());
    TMonthTotalsCache::TUpkeep upkeep(m_db.MonthTotals());
    // A row set for tid 0 is used only to append to; the engine assigns the new tid, which is read
    // back after Post.
    const auto row = m_db.GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid"), 0);
    row->Append();
    FillTransactionDataset(t, *row, false);
    row->Post();
    const int tid = int(row->FieldByName(QStringLiteral("tid")).AsInteger());
    // The new row enters the month totals and the row count rises by one inside the same engine
    // transaction; an exception before Commit skips the commit.
    upkeep.Put(QStringLiteral("tid=:tid"), {TParam::Integer(QStringLiteral("tid"), tid)});
    upkeep.Done(1);
    transaction.Commit();
    t.FId = tid;
    m_db.Dirty = true;
    return t.FId;
}

int TTransactionStore::AddTransactionsToDB(const QList<TTransaction *> &transactions)
{
    if (!m_db.CheckConnection() || transactions.isEmpty())
        return 0;
    TSqlTransaction transaction(m_db.Connection());
    TMonthTotalsCache::TUpkeep upkeep(m_db.MonthTotals());
    const auto row = m_db.GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid"), 0);
    row->KeepPostedRows = false; // thousands of rows: only the new id of each is read
    // The first new tid marks where the range of rows added to the totals starts.
    qint64 first = 0;
    for (TTransaction *t : transactions) {
        row->Append();
        FillTransactionDataset(*t, *row, false);
        row->Post();
        t->FId = int(row->FieldByName(QStringLiteral("tid")).AsInteger());
        if (first == 0)
            first = t->FId;
    }
    // The new rows are the ones from the first new id on: the write lock is held.
    upkeep.Put(QStringLiteral("tid>=:first"), {TParam::Integer(QStringLiteral("first"), first)});
    upkeep.Done(int(transactions.size()));
    transaction.Commit();
    m_db.Dirty = true;
    // The list is not empty here, so the last record always exists.
    return transactions.last()->FId;
}

void TTransactionStore::UpdateTransactionInDB(TTransaction &t)
{
    if (!m_db.CheckConnection() || t.FId <= 0)
        return;
    TSqlTransaction transaction(m_db.Connection());
    TMonthTotalsCache::TUpkeep upkeep(m_db.MonthTotals());
    const auto row =
        m_db.GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid"), t.FId);
    // No such row: returns before any write, with the engine transaction never committed.
    if (row->IsEmpty())
        return;
    const TParams byId{TParam::Integer(QStringLiteral("tid"), t.FId)};
    // The old values leave the totals before Edit and the new ones enter after Post, so a changed
    // date, amount or category moves the sums; Done(0) as the row count stays.
    upkeep.Take(QStringLiteral("tid=:tid"), byId);
    row->Edit();
    FillTransactionDataset(t, *row, false);
    row->Post();
    upkeep.Put(QStringLiteral("tid=:tid"), byId);
    upkeep.Done(0);
    transaction.Commit();
    m_db.Dirty = true;
}

void TTransactionStore::DeleteTransaction(int tid)
{
    if (!m_db.CheckConnection())
        return;
    TSqlTransaction transaction(m_db.Connection());
    TMonthTotalsCache::TUpkeep upkeep(m_db.MonthTotals());
    const TParams byId{TParam::Integer(QStringLiteral("tid"), tid)};
    // Taken before the DELETE while the row can still be read; `deleted` is 0 for an unknown tid,
    // so the count changes only by rows actually removed.
    upkeep.Take(QStringLiteral("tid=:tid"), byId);
    const int deleted =
        m_db.Connection().Execute(QStringLiteral("DELETE FROM transactions WHERE tid=:tid"), byId);
    upkeep.Done(-deleted);
    transaction.Commit();
    m_db.Dirty = true;
}

void TTransactionStore::DeleleTransactionsInDateRange(double firstDay, double lastDay)
{
    if (!m_db.CheckConnection())
        return;
    const QString range = QStringLiteral("tdate>=:first_day AND tdate<:after_last");
    // after_last is the day after lastDay, so the half-open condition includes both days; the same
    // range string drives the totals and the DELETE so both cover the same rows.
    const TParams days{TParam::Date(QStringLiteral("first_day"), DateOf(firstDay)),
                       TParam::Date(QStringLiteral("after_last"), DateOf(lastDay) + 1)};
    TSqlTransaction transaction(m_db.Connection());
    TMonthTotalsCache::TUpkeep upkeep(m_db.MonthTotals());
    upkeep.Take(range, days);
    const int deleted =
        m_db.Connection().Execute(QStringLiteral("DELETE FROM transactions WHERE ") + range, days);
    upkeep.Done(-deleted);
    transaction.Commit();
    m_db.Dirty = true;
}

int TTransactionStore::GetTransactionCount(double firstDay, double lastDay)
{
    // Same half-open range as the range delete, so both days are counted.
    return m_db
        .GetOne(
            QStringLiteral(
                "SELECT count(*) FROM transactions WHERE tdate>=:first_day AND tdate<:after_last"),
            QString(),
            {TParam::Date(QStringLiteral("first_day"), DateOf(firstDay)),
             TParam::Date(QStringLiteral("after_last"), DateOf(lastDay) + 1)})
        .toInt();
}

bool TTransactionStore::GetTransactionData(int tid, TTransaction &t)
{
    if (!m_db.CheckConnection())
        return false;
    const auto row =
        m_db.GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid"), tid);
    // A null or empty row set returns false before t is touched.
    if (!row || row->IsEmpty())
        return false;
    return FillTransaction(t, *row);
}

std::unique_ptr<TQueryTableModel>
TTransactionStore::GetTransactionView(int categoryId, int tid, double endDate, double startDate)
{
    auto query = m_db.CreateQuery();
    if (!query)
        return nullptr;
    QString categoryPart;
    // 0 matches rows whose catid is 0 or NULL, a positive id that category, and a negative one
    // adds no condition; :catid is bound only when the SQL names it.
    if (categoryId == 0)
        categoryPart = QStringLiteral(" AND (t.catid=0 OR t.catid IS NULL)");
    else if (categoryId > 0)
        categoryPart = QStringLiteral(" AND t.catid=:catid");
    query->SetSQL(QStringLiteral("SELECT t.*, c.name FROM transactions t LEFT JOIN categories c "
                                 "ON c.catid=t.catid WHERE t.tdate>=:from_date AND "
                                 "t.tdate<:to_date") +
                  categoryPart + QStringLiteral(" ORDER BY t.tdate"));
    query->SetParam(QStringLiteral("from_date"), DateOf(startDate), TParamType::ptDate);
    query->SetParam(QStringLiteral("to_date"), DateOf(endDate), TParamType::ptDate);
    if (categoryId > 0)
        query->SetParam(QStringLiteral("catid"), categoryId, TParamType::ptInteger);
    auto view = std::make_unique<TQueryTableModel>(std::move(query));
    view->Open();
    if (tid > 0)
        view->Locate(QStringLiteral("tid"), tid);
    return view;
}

void TTransactionStore::AssignTransaction(TTransaction &t, int transactionType,
                                          const QString &notes, TMoney amount, int categoryPosition,
                                          double date)
{
    t.FDate = date;
    t.FTransactionType = transactionType;
    t.FNotes = notes;
    t.FCategory = m_categories.GetCategoryId(transactionType, categoryPosition);
    // Both sides are cleared first so the record holds the amount on one side only: income and
    // refund in inflow, every other type in outflow.
    t.FAmountIn = TMoney();
    t.FAmountOut = TMoney();
    if (transactionType == ttIncome || transactionType == ttRefund)
        t.FAmountIn = amount;
    else
        t.FAmountOut = amount;
}

bool TTransactionStore::FillBaseTransaction(TBaseTransaction &t, const TCursorModel &rows)
{
    if (rows.Eof())
        return false;
    fillBase(t, readerOf(rows));
    // The type read from the row is checked against its category's type before returning.
    FixTransactionType(t);
    return true;
}

bool TTransactionStore::FillTransaction(TTransaction &t)
{
    return FillTransaction(t, *m_tmTransactions);
}

bool TTransactionStore::FillTransaction(TTransaction &t, const TCursorModel &rows)
{
    if (!FillBaseTransaction(t, rows))
        return false;
    t.FAutoId = rows.FieldValue(QStringLiteral("atid")).toInt();
    t.FReference = rows.FieldValue(QStringLiteral("reference")).toString();
    return true;
}

bool TTransactionStore::FillTransaction(TTransaction &t, const TQuery &rows)
{
    // An inactive query or one past its last row returns false with t untouched.
    if (!rows.Active() || rows.Eof())
        return false;
    const RowReader value = readerOf(rows);
    fillBase(t, value);
    FixTransactionType(t);
    t.FAutoId = value(QStringLiteral("atid")).toInt();
    t.FReference = value(QStringLiteral("reference")).toString();
    return true;
}

bool TTransactionStore::FillBaseTransactionDataset(const TBaseTransaction &t, TQuery &rows,
                                                   bool refreshCategoryName)
{
    if (!rows.Active())
        return false;
    // The row must already be in Edit or Append state; money is written as whole ten-thousandths
    // and notes are cut by StoredNotes.
    rows.FieldByName(GetDateField(t)).SetAsDate(DateOf(t.FDate));
    rows.FieldByName(QStringLiteral("inflow")).SetAsMoney(t.FAmountIn.Units());
    rows.FieldByName(QStringLiteral("outflow")).SetAsMoney(t.FAmountOut.Units());
    rows.FieldByName(QStringLiteral("catid")).SetAsInteger(t.FCategory);
    rows.FieldByName(QStringLiteral("notes")).SetAsString(StoredNotes(t.FNotes));
    rows.FieldByName(QStringLiteral("typeid")).SetAsInteger(t.FTransactionType);
    // Set only when asked for and present, so queries without the category join are left alone.
    if (refreshCategoryName && rows.FieldIndex(QStringLiteral("name")) >= 0)
        rows.FieldByName(QStringLiteral("name"))
            .SetAsString(m_categories.GetCategoryNameById(0, t.FCategory));
    return true;
}

bool TTransactionStore::FillTransactionDataset(const TTransaction &t, TQuery &rows,
                                               bool refreshCategoryName)
{
    if (!FillBaseTransactionDataset(t, rows, refreshCategoryName))
        return false;
    rows.FieldByName(QStringLiteral("atid")).SetAsInteger(t.FAutoId);
    rows.FieldByName(QStringLiteral("reference")).SetAsString(StoredReference(t.FReference));
    // Every full write stamps the row with the current time.
    rows.FieldByName(QStringLiteral("stamp")).SetAsDateTime(Now());
    return true;
}

void TTransactionStore::FixTransactionType(TBaseTransaction &t) const
{
    // The lookup gives the category's type, or nullopt when the id names no known category.
    RepairTransactionType(t, [this](int categoryId) -> std::optional<int> {
        const TCategory *c = m_categories.GetCategoryById(0, categoryId);
        if (!c)
            return std::nullopt;
        return c->FCategoryType;
    });
}

void TTransactionStore::UpdateTransactionCategoryInDB(int tid, int catid)
{
    if (!m_db.CheckConnection())
        return;
    TSqlTransaction transaction(m_db.Connection());
    TMonthTotalsCache::TUpkeep upkeep(m_db.MonthTotals());
    const TParams byId{TParam::Integer(QStringLiteral("tid"), tid)};
    // Same Take, write, Put, Done(0) order as UpdateTransactionInDB; the stamp is refreshed along
    // with the category.
    upkeep.Take(QStringLiteral("tid=:tid"), byId);
    m_db.Connection().Execute(
        QStringLiteral("UPDATE transactions SET catid=:catid, stamp=:stamp WHERE tid=:tid"),
        {TParam::Integer(QStringLiteral("catid"), catid),
         TParam::DateTime(QStringLiteral("stamp"), Now()),
         TParam::Integer(QStringLiteral("tid"), tid)});
    upkeep.Put(QStringLiteral("tid=:tid"), byId);
    upkeep.Done(0);
    transaction.Commit();
    m_db.Dirty = true;
}

void TTransactionStore::UpdateTransactionCategory(int catid)
{
    if (!m_db.CheckConnection() || !m_tmTransactions->Active())
        return;
    const TTransactionRow *row = m_tmTransactions->CurrentRow();
    if (!row || row->tid <= 0)
        return;
    const int tid = row->tid;
    // The database first: a refused update leaves the grid showing what is stored.
    UpdateTransactionCategoryInDB(tid, catid);
    m_tmTransactions->SetCurrentCategory(catid, m_categories.GetCategoryNameById(0, catid));
}

bool TTransactionStore::DeleteCurrentRecord()
{
    const TTransactionRow *row = m_tmTransactions->CurrentRow();
    if (!row || !m_db.CheckConnection())
        return false;
    // Nothing is deleted unless the answer is Yes; the database row goes before the grid's, so a
    // throwing delete leaves the grid row in place.
    if (Prompts()->ShowMessageBox(m_texts.Text(TLedgerTexts::idDeleteRecord),
                                  Mb::YesNo | Mb::IconQuestion, QString()) != Id::Yes)
        return false;
    DeleteTransaction(row->tid);
    m_tmTransactions->DeleteCurrentRow();
    return true;
}

void TTransactionStore::RefreshTransactions(int tid)
{
    if (!m_db.CheckConnection())
        return;
    // The query is created once, while its period parameters are prepared on every refresh, so a
    // changed working period is picked up.
    if (!m_quTransactions)
        m_quTransactions = m_db.CreateQuery(TransactionsSql);
    m_db.PrepareDataSet(*m_quTransactions, m_period.FromDate, m_period.ToDate);
    LoadTransactionsToMemoryTable(tid);
}

void TTransactionStore::LoadTransactionsToMemoryTable(int tid)
{
    // Only a query created here is prepared here; an existing one keeps the parameters of its last
    // preparation.
    if (!m_quTransactions) {
        m_quTransactions = m_db.CreateQuery(TransactionsSql);
        if (!m_quTransactions)
            return;
        m_db.PrepareDataSet(*m_quTransactions, m_period.FromDate, m_period.ToDate);
    }
    TTransactionsModel &table = *m_tmTransactions;
    // tid 0 means stay on the current row, read before the rows are replaced.
    if (tid == 0 && table.Active()) {
        const TTransactionRow *current = table.CurrentRow();
        tid = current ? current->tid : 0;
    }
    std::vector<TTransactionRow> rows;
    try {
        // Read straight from the engine: the working table is rebuilt on every refresh and a
        // month of a large file has thousands of rows.
        TSqlStatement q(m_db.Connection(), m_quTransactions->SQL());
        // The prepared query supplies the SQL and its bound values to the statement.
        for (const TQuery::TParameter &p : m_quTransactions->Params())
            q.bind(TParam{p.Name, p.DataType, p.Value});
        while (q.step())
            rows.push_back(RowFromStatement(q));
    } catch (...) {
        // The working table stays open (empty) whatever the engine said.
        table.SetRows({});
        throw;
    }
    table.SetRows(std::move(rows));
    // Rows arrive in date order, so the last chosen sort is applied again before the remembered
    // transaction is located.
    SortMemoryDatasetLast();
    if (tid > 0)
        table.Locate(QStringLiteral("tid"), tid);
}

void TTransactionStore::ForEachPeriodRow(const std::function<void(const TTransactionRow &)> &visit)
{
    if (!m_db.CheckConnection())
        return;
    // Binds the period directly, so rows come in date order whatever sort the working table has.
    TSqlStatement q(m_db.Connection(), TransactionsSql);
    q.bind(TParam::Date(QStringLiteral("from_date"), DateOf(m_period.FromDate)));
    q.bind(TParam::Date(QStringLiteral("to_date"), DateOf(m_period.ToDate)));
    while (q.step())
        visit(RowFromStatement(q));
}

bool TTransactionStore::LocateDate(double date)
{
    if (!m_db.CheckConnection())
        return false;
    const double day = DateOf(date);
    TTransactionsModel &table = *m_tmTransactions;
    // Linear scan in the table's current (possibly sorted) order; the first row whose day equals
    // the wanted day becomes current.
    for (int row = 0; row < table.RecordCount(); ++row) {
        if (DateOf(table.Row(row).tdate) == day) {
            table.SetRecNo(row);
            return true;
        }
    }
    return false;
}

QString TTransactionStore::lastTransactionKey() const
{
    // The callback's alias when set and non-empty, otherwise the budget file's name without its
    // last extension.
    QString alias = BudgetFileAlias ? BudgetFileAlias() : QString();
    if (alias.isEmpty())
        alias = QFileInfo(m_db.Connection().fileName()).completeBaseName();
    // A backslash would make the alias a section path of the settings file.
    alias.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return alias + QStringLiteral("_LastTransaction");
}

void TTransactionStore::SaveCurrentTransactionId()
{
    if (!m_db.CheckConnection() || !settings() || !m_tmTransactions->Active())
        return;
    const TTransactionRow *row = m_tmTransactions->CurrentRow();
    if (!row || row->tid <= 0)
        return;
    settings()->WriteInteger(lastTransactionKey(), row->tid);
}

void TTransactionStore::RestoreLastTransactionId(const std::function<void(double)> &dateChange)
{
    TTransactionsModel &table = *m_tmTransactions;
    if (!table.Active())
        return;
    // Tried in order: the remembered tid, a row of today, then the newest date in the file.
    const int tid = settings() ? settings()->ReadInteger(lastTransactionKey(), 0) : 0;
    if (tid > 0 && table.Locate(QStringLiteral("tid"), tid))
        return;
    if (LocateDate(Today()))
        return;
    // Moved past the end first, so when none of the fallbacks finds a row, no row is current.
    table.MovePastEnd();
    const double last =
        DateOf(m_db.GetOneDate(QStringLiteral("SELECT MAX(tdate) AS lastdate FROM transactions")));
    // The callback runs before LocateDate, so the table it reloads for that date is the one
    // searched.
    if (last > 0) {
        if (dateChange)
            dateChange(last);
        LocateDate(last);
    }
}

void TTransactionStore::SetViewTable(TViewEntity entity, TCursorModel *rows)
{
    m_viewTables[size_t(entity)] = rows;
}

void TTransactionStore::SetViewFilter(TViewEntity entity, const QString &text)
{
    Filters[size_t(entity)] = ViewFilter::Normalize(text);
    // The filter is always stored; for veTransactionsView no rows are refiltered here.
    if (entity != TViewEntity::veTransactionsView)
        UpdateViewFilter(m_viewTables[size_t(entity)], Filters[size_t(entity)]);
}

void TTransactionStore::UpdateViewFilter(TCursorModel *rows, const QString &text)
{
    if (!rows)
        return;
    // Only switches filtering on for a non-empty text; which rows pass is up to the rows' filter
    // function, for the working table the one set in the constructor.
    rows->SetFiltered(!text.isEmpty());
}

bool TTransactionStore::TestFilter(const QString &filter, const QString &categoryName,
                                   double outflow, double inflow, const QString &notes)
{
    return ViewFilter::TestFilter(filter, categoryName, outflow, inflow, notes);
}

void TTransactionStore::SortMemoryDataset(const QString &field, bool descending)
{
    // Remembered even when empty, so SortMemoryDatasetLast repeats the choice after each reload;
    // an empty field leaves the rows in load order.
    SortMemoryDatasetBy = field;
    SortMemoryDatasetOrder = descending;
    if (!field.isEmpty())
        m_tmTransactions->Sort(field, descending);
}

void TTransactionStore::SortMemoryDatasetLast()
{
    SortMemoryDataset(SortMemoryDatasetBy, SortMemoryDatasetOrder);
}
