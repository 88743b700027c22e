/*
 * Pages through all transactions newest first, keeping those that pass the search filter. Each
 * readPage call resumes after the (tdate, tid) pair where the previous one stopped, using
 * NextPageSql and skipping rows of that last day already read. It appends up to PageSize matches
 * after scanning at most ScanBudget rows. Search resets the stop point and reads the first page;
 * fetchMore, FetchAtLeast and Research read further pages.
 */
#include "ledger/transaction_search.h"

#include "ledger/transaction_store.h"
#include "ledger/view_filter.h"
#include "shell/date_utils.h"
#include "store/sql_engine.h"

namespace {

// Newest first through the tdate index (whose entries end with the row id).
const QString FirstPageSql = QStringLiteral(
    "SELECT t.tid, t.tdate, c.name, t.notes, t.inflow, t.outflow, t.atid, t.catid, t.typeid "
    "FROM transactions t LEFT JOIN categories c ON c.catid=t.catid "
    "ORDER BY t.tdate DESC, t.tid DESC");
const QString NextPageSql = QStringLiteral(
    "SELECT t.tid, t.tdate, c.name, t.notes, t.inflow, t.outflow, t.atid, t.catid, t.typeid "
    "FROM transactions t LEFT JOIN categories c ON c.catid=t.catid "
    "WHERE t.tdate <= :last_date ORDER BY t.tdate DESC, t.tid DESC");

} // namespace

TTransactionSearchModel::TTransactionSearchModel(TSqlConnection &connection,
                                                 const TLedgerTexts &texts, QObject *parent)
    : TTransactionsModel(texts, parent)
    , m_connection(connection)
{}

void TTransactionSearchModel::Search(const QString &filter)
{
    m_filter = ViewFilter::Normalize(filter);
    m_lastDate.clear();
    m_lastTid = 0;
    // Nothing to fetch while the old rows go.
    m_atEnd = true;
    SetRows({});
    // An empty filter or a closed connection leaves the model empty and at its end.
    m_atEnd = m_filter.isEmpty() || !m_connection.IsOpen();
    if (!m_atEnd)
        readPage();
}

void TTransactionSearchModel::Research()
{
    const TTransactionRow *current = CurrentRow();
    const int tid = current ? current->tid : 0;
    // Example: with 250 rows shown, the new search reads pages until it holds at least 250
    // matches, so the row that was current is again among those read.
    const int wanted = std::max(RecordCount(), PageSize);
    Search(m_filter);
    FetchAtLeast(wanted);
    if (tid > 0)
        Locate(QStringLiteral("tid"), tid);
}

void TTransactionSearchModel::FetchAtLeast(int rows)
{
    while (!m_atEnd && RecordCount() < rows)
        readPage();
}

bool TTransactionSearchModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd && !m_reading;
}

void TTransactionSearchModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && !m_atEnd)
        readPage();
}

void TTransactionSearchModel::readPage()
{
    if (m_reading)
        return;
    if (m_atEnd || !m_connection.IsOpen()) {
        m_atEnd = true;
        return;
    }
    // Raises m_reading for the whole read and lowers it on return or on an exception, so
    // canFetchMore stays false while AppendRows notifies the views.
    struct Reading
    {
        bool &flag;
        Reading(bool &f)
            : flag(f)
        {
            flag = true;
        }
        ~Reading() { flag = false; }
    } reading{m_reading};
    const bool first = m_lastDate.isEmpty();
    TSqlStatement q(m_connection, first ? FirstPageSql : NextPageSql);
    if (!first)
        q.bind(TParam::Text(QStringLiteral("last_date"), m_lastDate));
    std::vector<TTransactionRow> found;
    int scanned = 0;
    bool more = false;
    while (q.step()) {
        const QString date = q.columnText(1);
        const qint64 tid = q.columnInt64(0);
        // Rows of the last day read that came before the stopping point are done.
        if (!first && date == m_lastDate && tid >= m_lastTid)
            continue;
        // The stop point moves on every scanned row, matching or not, so a page cut by the scan
        // budget resumes after the last row looked at.
        m_lastDate = date;
        m_lastTid = tid;
        TTransactionRow row = TTransactionStore::RowFromStatement(q);
        if (ViewFilter::TestFilter(m_filter, row.name, MoneyToDouble(row.outflow),
                                   MoneyToDouble(row.inflow), row.notes))
            found.push_back(std::move(row));
        // Either limit leaves the file possibly unfinished; only running out of rows marks the
        // end, so a full final page costs one more empty read.
        if (int(found.size()) >= PageSize || ++scanned >= ScanBudget) {
            more = true;
            break;
        }
    }
    if (!more)
        m_atEnd = true;
    AppendRows(std::move(found));
}
