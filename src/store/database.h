#pragma once

#include "store/query.h"
#include "store/schema_model.h"
#include "store/sql_engine.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TMonthTotalsCache;

// Where the budget file is and its password. The password opens the file and is never logged,
// shown or written anywhere.
struct TConnectionParameters
{
    QString FileName;
    QString Password;
};

// The one connection to the open budget file and the query helpers over it. The stores receive
// the database they work on; the data module is one.
//
// Helpers test the connection first: while no budget file is open they run no SQL and return
// their empty result (null, 0, nullptr, false). SQL errors are thrown as TDatabaseError with the
// engine's message.
class TDatabase
{
public:
    TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;
    virtual ~TDatabase();

    // The layout every budget file is checked against.
    const TApplicationSchema Schema;
    // Set by every operation that writes to the budget file; read by the backup on exit.
    bool Dirty = false;

    // --- connection
    TSqlConnection &Connection() { return dbConnection; }
    void SetConnectionParameters(const QString &fileName, const QString &password);
    const TConnectionParameters &ConnectionParameters() const { return FConnectionParameters; }
    // Opens the file of the connection parameters; throws TDatabaseError (see IsPasswordFailed).
    // A file this program did not close last gets the engine's quick check first; one that
    // fails is opened for reading only and CheckFailure() says why.
    void DBConnectionOpen(TSqlConnection::OpenMode mode = TSqlConnection::OpenMode::OpenExisting);
    bool CheckConnection() const { return dbConnection.IsOpen(); }
    // Closes the file; a file open for writing that passed its check is remembered as closed
    // cleanly (FileCheck).
    void DBConnectionClose();
    // Another process replaced the open file (Kind::Replaced): opens the file now at the path
    // with the same password and brings its layout up to date. Throws TDatabaseError when it
    // cannot be opened (a new password) or is damaged; the connection is then closed.
    void ReopenReplacedFile();
    // Why the open file failed its check before use (a message for the user); empty when it
    // passed or was not checked.
    const QString &CheckFailure() const { return FCheckFailure; }
    // Where the original of a file protected by an earlier build was kept when the last opening
    // converted it (LegacyFile); empty otherwise.
    const QString &ConvertedOriginal() const { return FConvertedOriginal; }
    // For a sealed file recorded as closed cleanly: a problem (for the user) when its pages are
    // not the ones recorded then (some put back from an older copy of the file, pages cut off
    // or added); empty otherwise, and for plain files and files not closed cleanly.
    QString OlderPagesProblem();
    // The last opening failed because the password was wrong or missing.
    bool IsPasswordFailed() const;

    // Brings the open file's layout up to date with Schema; the statements it executed (empty
    // when not connected). Errors of adding or adjusting a column are thrown.
    QStringList CheckDatabase();
    // Throws (Kind::Untrusted) when the open file is not a budget file (another program's
    // database); reads only.
    void VerifyBudgetFile();
    // The month totals kept in the open file, which every store that writes transactions keeps
    // in the same engine transaction and the period totals read.
    TMonthTotalsCache &MonthTotals() { return *FMonthTotals; }

    // --- single values
    // The named field of the first row (the first column when no name); null when there is no
    // row. Money columns come as amounts.
    QVariant GetOne(const QString &sql, const QString &fieldName = QString(),
                    const TParams &params = {});
    // The same read as a day number; 0 when there is no row or the value is null.
    double GetOneDate(const QString &sql, const QString &fieldName = QString(),
                      const TParams &params = {});
    // The field of the row of table whose idColumn is id.
    QVariant GetOneField(const QString &table, const QString &idColumn, const QString &fieldName,
                         qint64 id);
    double GetOneDateField(const QString &table, const QString &idColumn, const QString &fieldName,
                           qint64 id);
    // An exact sum or amount in ten-thousandths (0 when there is no row or it is null).
    qint64 GetOneMoney(const QString &sql, const QString &fieldName = QString(),
                       const TParams &params = {});

    // --- queries (the caller owns what is returned; nullptr when not connected)
    // A query on this connection, not yet open (prepared queries of the stores).
    std::unique_ptr<TQuery> CreateQuery(const QString &sql = QString());
    // The row of table whose idColumn is id, ready to Edit; with id 0 an empty result to Append
    // to. Post() then gives the new id in the id field.
    std::unique_ptr<TQuery> GetOneForUpdate(const QString &table, const QString &idColumn,
                                            qint64 id);
    // The whole table.
    std::unique_ptr<TQuery> GetTable(const QString &table);
    // The query with its period parameters set (PrepareDataSet) and open.
    std::unique_ptr<TQuery> GetDataSetPrepare(const QString &sql, double fromDate, double toDate);
    QVariant GetOnePrepare(const QString &sql, const QString &fieldName, double fromDate,
                           double toDate);
    // The field read as a double (a money column as an amount); 0 when there is no row.
    double GetOnePrepareDouble(const QString &sql, const QString &fieldName, double fromDate,
                               double toDate);
    // The field read as exact ten-thousandths; 0 when there is no row.
    qint64 GetOnePrepareMoney(const QString &sql, const QString &fieldName, double fromDate,
                              double toDate);

    // Sets "from_date" and "to_date" to the whole days of the dates; true when either changed,
    // so that an open query must be re-run.
    bool PrepareDataSet(TQuery &query, double fromDate, double toDate);
    // Sets a parameter only when its value or type changes; false when the query has no such
    // parameter or nothing changed. A value that cannot be taken as the type becomes the date
    // 0 (and true is returned).
    bool RefreshParameter(TQuery &query, const QString &name, const QVariant &value,
                          TParamType dataType);
    // Runs an open query again with its current parameters; other queries are left alone.
    void RequeryDataset(TQuery &query);

private:
    // Throws (Kind::Untrusted) when the open file holds tables or indexes not in Schema.
    void refuseForeignObjects();
    bool IsLaterVersionTable(const QString &table) const;
    std::unique_ptr<TQuery> openQuery(const QString &sql, const TParams &params);
    std::unique_ptr<TQuery> openRow(const QString &table, const QString &idColumn, qint64 id);

    TSqlConnection dbConnection;
    std::unique_ptr<TMonthTotalsCache> FMonthTotals;
    TConnectionParameters FConnectionParameters;
    QString FCheckFailure;
    QString FConvertedOriginal;
};
