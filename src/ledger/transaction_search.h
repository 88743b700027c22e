#pragma once

#include "ledger/transactions_model.h"

#include <QString>

class TSqlConnection;

// The transactions of every date that pass a search filter (the rules of the transaction
// list's search box), newest first. Rows are read in pages as the grid asks for them: a search
// never reads more of the budget file than the rows it shows, plus a bounded scan per page.
class TTransactionSearchModel : public TTransactionsModel
{
    Q_OBJECT

public:
    // Matches per page; rows of the file read at most per call before the page is handed out.
    static constexpr int PageSize = 100;
    static constexpr int ScanBudget = 50'000;

    TTransactionSearchModel(TSqlConnection &connection, const TLedgerTexts &texts,
                            QObject *parent = nullptr);

    // Starts a new search (trimmed and ASCII lower-cased as the search boxes store it); an empty
    // filter empties the model. Reads the first page. Engine errors are thrown.
    void Search(const QString &filter);
    QString Filter() const { return m_filter; }
    // Runs the same search again from the top (after an edit), staying on the same transaction
    // when it is still found in the pages read.
    void Research();
    // Reads until at least `rows` matches are held or the file is exhausted.
    void FetchAtLeast(int rows);
    bool AtEnd() const { return m_atEnd; }

    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    // Reads up to PageSize more matches, scanning at most ScanBudget rows; true when rows were
    // scanned.
    void readPage();

    TSqlConnection &m_connection;
    QString m_filter;
    bool m_atEnd = true;
    // A page being read: views asking for more meanwhile wait for the next call.
    bool m_reading = false;
    // Where the last read stopped: rows before (tdate, tid) in the newest-first order are next.
    QString m_lastDate;
    qint64 m_lastTid = 0;
};
