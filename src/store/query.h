#pragma once

#include "store/sql_engine.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class TQuery;

// One column of a query's current row. Reading never throws: a missing row or a NULL reads as
// null / 0 / empty text. Money columns (declared MONEY, or named by TQuery::SetMoneyFields) hold
// exact ten-thousandths; AsVariant and AsFloat give them as amounts.
class TField
{
public:
    TField(const TQuery *query, int column);

    QString Name() const;
    int Index() const { return m_column; }
    bool IsMoney() const;
    bool IsNull() const;

    // The stored value (qint64, double, QString, QByteArray or null); a money column as a
    // double amount.
    QVariant AsVariant() const;
    // A date column as a day number; 0 for NULL or a value that is not a date.
    double AsDateTime() const;
    double AsFloat() const;
    // The value as ten-thousandths of the currency: exact for integer values.
    qint64 AsMoney() const;
    // A sum of money (penricot_sum's integer or, beyond 64 bits, its blob), exact.
    TMoneySum AsMoneySum() const;
    // AsMoneySum as an amount (for a chart's scale, a filter's comparison).
    double AsCurrency() const;
    qint64 AsInteger() const;
    QString AsString() const;

    // Writing needs an updatable query in the Edit or Append state; otherwise it throws.
    void SetNull();
    void SetAsString(const QString &value);
    void SetAsInteger(qint64 value);
    // An amount: exact ten-thousandths in a money column.
    void SetAsCurrency(double amount);
    void SetAsMoney(qint64 tenThousandths);
    void SetAsFloat(double value);
    // The whole day of a day number ("YYYY-MM-DD").
    void SetAsDate(double date);
    // A day number with its time of day ("YYYY-MM-DD HH:MM:SS").
    void SetAsDateTime(double date);
    // Dispatches on the variant's type (QDate, QDateTime, double, integer, text, null).
    void SetValue(const QVariant &value);

private:
    QVariant raw() const;
    void store(const QVariant &value) const;

    const TQuery *m_query;
    int m_column;
};

// A query on the budget file connection with named parameters (":from_date"). Opening reads
// every row into memory (a static result that can be re-run with new parameter values). Made
// updatable with SetUpdateTable, it edits or appends single rows of one table.
//
// Errors of the engine are thrown as TDatabaseError; the query stays closed after a failed Open.
class TQuery
{
public:
    enum class State
    {
        Browse,
        Edit,
        Insert
    };

    struct TParameter
    {
        QString Name;
        TParamType DataType = TParamType::ptText;
        QVariant Value; // as given (a day number for dates); null until set
    };

    explicit TQuery(TSqlConnection &connection, const QString &sql = QString());

    // Closes the query and reads the parameter names from the text.
    void SetSQL(const QString &sql);
    const QString &SQL() const { return m_sql; }

    std::vector<TParameter> &Params() { return m_params; }
    const std::vector<TParameter> &Params() const { return m_params; }
    // nullptr when the text has no such parameter (names compare without regard to case).
    TParameter *FindParam(const QString &name);
    // Throws when the text has no such parameter.
    void SetParam(const QString &name, const QVariant &value, TParamType type);

    // Result columns computed by expressions (sum(inflow)) that hold ten-thousandths.
    void SetMoneyFields(const QStringList &names);

    void Open();
    void Close();
    // Runs the text again with the current parameter values and goes to the first row.
    void Requery();
    bool Active() const { return m_active; }

    int RecordCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    bool Eof() const { return m_pos >= int(m_rows.size()); }
    int RecNo() const { return m_pos; } // 0-based
    void SetRecNo(int row);
    void First() { SetRecNo(0); }
    void Next();
    void Prior();
    void Last();
    // Moves to the first row whose field equals the value (compared as stored); false and the
    // position unchanged when there is none.
    bool Locate(const QString &fieldName, const QVariant &value);

    int FieldCount() const { return int(m_columns.size()); }
    QStringList FieldNames() const;
    // -1 when absent; without regard to case.
    int FieldIndex(const QString &name) const;
    TField Field(int column) const;
    // Throws when the query has no such column.
    TField FieldByName(const QString &name) const;

    // Updates go to this table, rows found by this key column. Names are the program's own.
    void SetUpdateTable(const QString &table, const QString &keyField);
    State state() const { return m_state; }
    void Edit();
    void Append();
    // Writes the edited or appended row. After an append the key field holds the new id.
    void Post();
    // False: an appended row that is posted replaces the rows held instead of joining them, so
    // that appending many rows keeps only the last (its new id stays readable).
    bool KeepPostedRows = true;
    void Cancel();
    // Deletes the current row from the table.
    void Delete();

private:
    friend class TField;

    struct Column
    {
        QString name;
        QString declType;
        bool money = false;
    };

    const QVariant &value(int column) const;
    void setValue(int column, const QVariant &stored);
    void requireUpdatable() const;

    TSqlConnection &m_connection;
    QString m_sql;
    std::vector<TParameter> m_params;
    QSet<QString> m_moneyFields; // lower case
    std::vector<Column> m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    int m_pos = 0;
    bool m_active = false;

    QString m_updateTable;
    QString m_keyField;
    State m_state = State::Browse;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_modified;
};

// The ":name" parameters of an SQL text in order of first use, without the ':'. Quoted texts,
// quoted names and comments are skipped.
QStringList ParameterNamesOf(const QString &sql);
