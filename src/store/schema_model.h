#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class TColumnType
{
    ctUnknown,
    ctAutoNumber,
    ctLongInteger,
    ctByte,
    ctNumber,
    ctCurrency,
    ctString,
    ctDateTime,
    ctBlob
};

// One column; names are held in lower case.
class TFieldDescription
{
public:
    TFieldDescription(const QString &name, TColumnType fieldType, int size = 0, int decimals = 0);

    QString Name;
    TColumnType FieldType;
    int Size;     // maximum length of a ctString column, else 0
    int Decimals; // kept for completeness; never part of the SQL

    // The type clause in the budget file engine's SQL (for example "TEXT(31)" or "MONEY").
    QString TypeClause() const;
    // Name, one blank, type clause: "reference TEXT(63)".
    QString ColumnClause() const;
    // The same in the original database dialect, where the key column is a COUNTER.
    QString JetColumnClause() const;
};

// One index; Definition is the column list between the parentheses, lower case.
class TIndexDescription
{
public:
    TIndexDescription(const QString &name, const QString &definition);

    QString Name;
    QString Definition;
};

class TTableStructure
{
public:
    TTableStructure() = default;
    explicit TTableStructure(const QString &name);

    QString Name;
    std::vector<std::unique_ptr<TFieldDescription>> Fields;
    std::vector<std::unique_ptr<TIndexDescription>> Indexes;

    TFieldDescription &AddField(std::unique_ptr<TFieldDescription> field);
    TFieldDescription &AddField(const QString &name, TColumnType fieldType, int size = 0,
                                int decimals = 0);
    TIndexDescription &AddIndex(std::unique_ptr<TIndexDescription> index);
    TIndexDescription &AddIndex(const QString &name, const QString &definition);

    // Case-insensitive lookups; nullptr when absent.
    const TFieldDescription *FieldByName(const QString &name) const;
    const TIndexDescription *IndexByName(const QString &name) const;
    // The auto-number column, or nullptr.
    const TFieldDescription *PrimaryKey() const;

    // "CREATE TABLE name (col,col,...)" in the engine's SQL.
    QString CreateTableStatement() const;
    // The same in the original dialect (the layout as documented for the format).
    QString JetCreateTableStatement() const;
    QString CreateIndexStatement(const TIndexDescription &index) const;
};

class TSchema
{
public:
    virtual ~TSchema() = default;

    std::vector<std::unique_ptr<TTableStructure>> FTables;

    TTableStructure &AddTable(std::unique_ptr<TTableStructure> table);
    const TTableStructure *TableByName(const QString &name) const;
    QStringList TableNames() const;
};

// The tables of a budget file, in the order they are created.
class TApplicationSchema : public TSchema
{
public:
    TApplicationSchema();
};
