#pragma once

#include "store/schema_model.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TSqlConnection;

using TFieldList = std::vector<std::unique_ptr<TFieldDescription>>;
using TIndexList = std::vector<std::unique_ptr<TIndexDescription>>;

// Compares a budget file's tables, columns and indexes with a schema and brings the file up to
// date in place. Nothing is ever removed: surplus tables, columns and indexes stay.
class TDBSchema
{
public:
    virtual ~TDBSchema() = default;

    // Runs one statement that returns no rows; the number of rows affected.
    virtual int Execute(const QString &sql) = 0;
    // The user tables of the file, in the order they were created.
    virtual void GetTableNames(QStringList &list) = 0;
    // One structure per user table, with its columns and indexes (names in lower case).
    virtual void GetTableStructures(TSchema &list) = 0;
    // Clears the list and adds the table's columns in file order; read without reading rows.
    virtual void GetFieldNames(const QString &table, TFieldList &list) = 0;
    // Clears the list and adds the table's indexes; the primary key reads as "primarykey".
    virtual void GetIndexNames(const QString &table, TIndexList &list) = 0;
    // Creates missing tables (with their indexes), adds missing columns, adjusts columns of
    // another type or text size, creates missing indexes and recreates those whose column list
    // differs. Errors of adding or adjusting a column or creating an index are thrown and stop
    // the check; what was done before stays done.
    virtual void PerformCheck(const TSchema &schema) = 0;
    virtual void AddDBField(const QString &table, const TFieldDescription &field) = 0;
    virtual void AdjustDBField(const QString &table, const TFieldDescription &field) = 0;
    virtual void AddDBIndex(const QString &table, const TIndexDescription &index,
                            bool recreate) = 0;
};

// The check for a budget file on our engine (SQLite). The connection is not owned.
class TSqliteDBSchema : public TDBSchema
{
public:
    explicit TSqliteDBSchema(TSqlConnection &connection);

    int Execute(const QString &sql) override;
    void GetTableNames(QStringList &list) override;
    void GetTableStructures(TSchema &list) override;
    void GetFieldNames(const QString &table, TFieldList &list) override;
    void GetIndexNames(const QString &table, TIndexList &list) override;
    // Refuses another program's database (VerifyBudgetFile), then brings the file up to date in
    // one engine transaction, taken only when something is to change: a failure (a full disk)
    // leaves the file exactly as it was and is thrown. A table that cannot be created is an
    // error too.
    void PerformCheck(const TSchema &schema) override;
    // Throws (Kind::Untrusted) when the file holds tables but none of the schema's: another
    // program's database, which is left as it is.
    void VerifyBudgetFile(const TSchema &schema);
    void AddDBField(const QString &table, const TFieldDescription &field) override;
    // The engine cannot alter a column, so the table is rebuilt in one transaction: every row
    // keeps its values and id, indexes are recreated and the id counter is kept, so ids are
    // never reused. Shortening a text column that holds longer texts is refused (nothing is
    // cut); a refused or failed adjustment leaves the table exactly as it was.
    void AdjustDBField(const QString &table, const TFieldDescription &field) override;
    void AddDBIndex(const QString &table, const TIndexDescription &index, bool recreate) override;

    // Creates the table and its indexes; false (the error kept in LastCreateError) when a
    // statement fails or the table has no columns.
    bool CreateTable(const TTableStructure &table);
    const QString &LastCreateError() const { return m_createError; }
    // Never drops the primary key ("primarykey").
    void DropDBIndex(const QString &table, const QString &indexName);
    void DropDBIndex(const QString &table, const TIndexDescription &index);

    // Every statement executed on the file by this checker, in order.
    const QStringList &ExecutedStatements() const { return m_executed; }

private:
    // Runs the comparison; with apply false nothing is executed and the result says whether
    // anything would be.
    bool checkLayout(const TSchema &schema, bool apply);

    TSqlConnection &FConnection;
    QStringList m_executed;
    QString m_createError;
};

// Makes a new budget file at `path` with the schema's complete layout. The file is built under
// a temporary name beside it and appears only when complete (no half-made file is ever left);
// an existing file is never replaced. `password` (empty: none) protects it. The statements
// run to build it are returned. Throws TDatabaseError.
QStringList CreateBudgetFile(const QString &path, const TSchema &schema,
                             const QString &password = QString());

// The column type and text size of a declared column type as the file holds it ("TEXT(31)",
// "MONEY", "INTEGER"). autoNumber: the column is the table's auto-incremented integer key.
struct TDeclaredType
{
    TColumnType type = TColumnType::ctUnknown;
    int size = 0;
};
TDeclaredType ColumnTypeFromDeclared(const QString &declType, bool autoNumber);

// The name of a column type as the program spells it ("ctString").
QString ColumnTypeName(TColumnType type);
