#pragma once

#include "ledger/business_model.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class TSettingsStore;
class TDatabase;
struct TWorkingPeriod;
class TCategoryStore;
class TCursorModel;
class TLedgerTexts;
class TQuery;
class TQueryTableModel;
class TTransactionsModel;
class TTransactionSearchModel;
class TSqlStatement;
struct TTransactionRow;

// The notes as a transaction's row keeps them: their first 200 characters.
QString StoredNotes(const QString &notes);
// The bank reference as a transaction's row keeps it: trimmed and whole up to 1000 characters;
// a longer one (no bank makes them) as its start and a digest of the whole, so that two
// references never come to read alike.
QString StoredReference(const QString &reference);

// The transactions of the open budget file and the working table tmTransactions with the
// transactions of the period (FromDate up to ToDate of the working period, exclusive).
//
// Add, update and delete throw TDatabaseError with the engine's message and set TDatabase::Dirty.
// Without an open budget file they write nothing and return 0 / false. Each write keeps the month
// totals of the database in the same engine transaction.
class TTransactionStore
{
public:
    TTransactionStore(TDatabase &db, const TWorkingPeriod &period, TCategoryStore &categories,
                      const TLedgerTexts &texts);
    // Where the current transaction of each budget file is remembered (none: not remembered).
    std::function<TSettingsStore *()> Settings;
    ~TTransactionStore();
    TTransactionStore(const TTransactionStore &) = delete;
    TTransactionStore &operator=(const TTransactionStore &) = delete;

    // A budget file is open.
    bool IsConnected() const;

    // The new tid, also stored into t.FId; 0 when not connected.
    int AddTransactionToDB(TTransaction &t);
    // Stores the records in order in one engine transaction (all or none); each gets its tid.
    // The last tid, or 0 when not connected or the list is empty.
    int AddTransactionsToDB(const QList<TTransaction *> &transactions);
    // Rewrites the row whose tid is t.FId; a missing row changes nothing.
    void UpdateTransactionInDB(TTransaction &t);
    void DeleteTransaction(int tid);
    // Both days included.
    void DeleleTransactionsInDateRange(double firstDay, double lastDay);
    int GetTransactionCount(double firstDay, double lastDay);
    // False (and t unchanged) when there is no such row.
    bool GetTransactionData(int tid, TTransaction &t);
    // The transactions from start up to end (exclusive) of one category (0: uncategorised,
    // below 0: all), open and on tid when it is above 0. nullptr when not connected.
    std::unique_ptr<TQueryTableModel> GetTransactionView(int categoryId, int tid, double endDate,
                                                         double startDate);

    // Fills a record from what the user entered; the category is the entry at the position of
    // the category list of the type.
    void AssignTransaction(TTransaction &t, int transactionType, const QString &notes,
                           TMoney amount, int categoryPosition, double date);
    // Reads the current row (of the working table when no rows are given); false past the end.
    bool FillBaseTransaction(TBaseTransaction &t, const TCursorModel &rows);
    bool FillTransaction(TTransaction &t);
    bool FillTransaction(TTransaction &t, const TCursorModel &rows);
    bool FillTransaction(TTransaction &t, const TQuery &rows);
    // Writes the record into the current row of an updatable query in Edit or Append state;
    // with refreshCategoryName a "name" field gets the category's name.
    bool FillBaseTransactionDataset(const TBaseTransaction &t, TQuery &rows,
                                    bool refreshCategoryName);
    bool FillTransactionDataset(const TTransaction &t, TQuery &rows, bool refreshCategoryName);
    void FixTransactionType(TBaseTransaction &t) const;

    // Re-files the current row of the working table (in memory and in the budget file).
    void UpdateTransactionCategory(int catid);
    void UpdateTransactionCategoryInDB(int tid, int catid);
    // Asks "Delete this record?" and deletes the current row of the working table on Yes.
    bool DeleteCurrentRecord();

    // Reloads the working table for the period; stays on tid (the current row when 0).
    void RefreshTransactions(int tid);
    void LoadTransactionsToMemoryTable(int tid);
    // Reads the period's rows one by one in the working table's unsorted order, keeping none
    // (an export of a large month).
    void ForEachPeriodRow(const std::function<void(const TTransactionRow &)> &visit);
    // Moves the working table to the first row of that day; false (position unchanged) when
    // there is none.
    bool LocateDate(double date);

    // The tid of the working table's current row, remembered per budget file.
    void SaveCurrentTransactionId();
    // Returns to the remembered transaction, else today's, else the newest of the file (the
    // callback then switches the period to its date and reloads the working table).
    void RestoreLastTransactionId(const std::function<void(double)> &dateChange);

    // Search filters, one per view (trimmed, ASCII lower-cased).
    std::array<QString, ViewEntityCount> Filters;
    // The rows each view filters; tmSchedule is registered by the recurring transactions.
    void SetViewTable(TViewEntity entity, TCursorModel *rows);
    void SetViewFilter(TViewEntity entity, const QString &text);
    static void UpdateViewFilter(TCursorModel *rows, const QString &text);
    static bool TestFilter(const QString &filter, const QString &categoryName, double outflow,
                           double inflow, const QString &notes);

    QString SortMemoryDatasetBy;
    bool SortMemoryDatasetOrder = false; // descending
    void SortMemoryDataset(const QString &field, bool descending);
    void SortMemoryDatasetLast();

    TTransactionsModel &tmTransactions() { return *m_tmTransactions; }
    // The search of every date (the transaction list's search over the whole file).
    TTransactionSearchModel &SearchModel();

    // A row of the working table from the current row of a statement whose columns are tid,
    // tdate, name, notes, inflow, outflow, atid, catid, typeid.
    static TTransactionRow RowFromStatement(const TSqlStatement &q);

    // The alias under which the last transaction is remembered; unset: the file's base name.
    std::function<QString()> BudgetFileAlias;

private:
    QString lastTransactionKey() const;

    TSettingsStore *settings() const { return Settings ? Settings() : nullptr; }
    TDatabase &m_db;
    const TWorkingPeriod &m_period;
    TCategoryStore &m_categories;
    const TLedgerTexts &m_texts;
    std::unique_ptr<TTransactionsModel> m_tmTransactions;
    std::unique_ptr<TTransactionSearchModel> m_search;
    std::unique_ptr<TQuery> m_quTransactions;
    std::array<TCursorModel *, ViewEntityCount> m_viewTables{};
};
