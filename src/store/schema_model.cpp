/*
 * Builds an in-memory description of a budget file's tables, their columns and their indexes, and
 * turns it into SQL text. TSchema owns its tables, each TTableStructure owns its fields and
 * indexes, and the Add methods return references to the stored objects so that callers can keep
 * filling them in. TApplicationSchema's constructor fills in the whole application schema, in the
 * order the tables are to be created. Callers then read it back by name or in that order and ask
 * each table for its CREATE TABLE and CREATE INDEX statements, in either the engine's SQL or the
 * Jet dialect.
 */
#include "store/schema_model.h"

// Only the name is changed, to lower case. Size and Decimals are stored exactly as given, so a
// string column added without a size keeps 0.
TFieldDescription::TFieldDescription(const QString &name, TColumnType fieldType, int size,
                                     int decimals)
    : Name(name.toLower())
    , FieldType(fieldType)
    , Size(size)
    , Decimals(decimals)
{}

// Maps the column kind to a type clause in the engine's SQL. Only ctString reads Size, and no case
// reads Decimals.
QString TFieldDescription::TypeClause() const
{
    switch (FieldType) {
    case TColumnType::ctUnknown:
        return QStringLiteral("TEXT(10)");
    case TColumnType::ctAutoNumber:
        // AUTOINCREMENT: ids are never reused, also after the newest row is deleted.
        return QStringLiteral("INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT");
    case TColumnType::ctLongInteger:
        return QStringLiteral("INTEGER");
    case TColumnType::ctByte:
        return QStringLiteral("TINYINT");
    case TColumnType::ctNumber:
        return QStringLiteral("FLOAT");
    case TColumnType::ctCurrency:
        return QStringLiteral("MONEY");
    case TColumnType::ctString:
        // The size becomes the declared length: Size 31 gives "TEXT(31)", and a string column left
        // at the default 0 gives "TEXT(0)".
        return QStringLiteral("TEXT(%1)").arg(Size);
    case TColumnType::ctDateTime:
        return QStringLiteral("DATETIME");
    case TColumnType::ctBlob:
        return QStringLiteral("BLOB");
    }
    // An enum value that matches no case gets the same "TEXT(10)" as ctUnknown.
    return QStringLiteral("TEXT(10)");
}

QString TFieldDescription::ColumnClause() const
{
    return Name + QLatin1Char(' ') + TypeClause();
}

// Only the auto-number column changes here. It becomes a Jet COUNTER followed by its own table
// constraint, so "tid" yields "tid COUNTER, CONSTRAINT PrimaryKey PRIMARY KEY (tid)". Every other
// column falls through to ColumnClause.
QString TFieldDescription::JetColumnClause() const
{
    if (FieldType == TColumnType::ctAutoNumber)
        return Name + QStringLiteral(" COUNTER, CONSTRAINT PrimaryKey PRIMARY KEY (") + Name +
               QLatin1Char(')');
    return ColumnClause();
}

// Both the name and the column list are lowered, so "ym,catid" reaches CREATE INDEX unchanged,
// while mixed-case input is stored in lower case.
TIndexDescription::TIndexDescription(const QString &name, const QString &definition)
    : Name(name.toLower())
    , Definition(definition.toLower())
{}

TTableStructure::TTableStructure(const QString &name)
    : Name(name.toLower())
{}

// Fields holds unique_ptrs, so the returned reference stays valid when later push_backs grow the
// vector; only the pointers move. Duplicate names are not rejected.
TFieldDescription &TTableStructure::AddField(std::unique_ptr<TFieldDescription> field)
{
    Fields.push_back(std::move(field));
    return *Fields.back();
}

TFieldDescription &TTableStructure::AddField(const QString &name, TColumnType fieldType, int size,
                                             int decimals)
{
    return AddField(std::make_unique<TFieldDescription>(name, fieldType, size, decimals));
}

TIndexDescription &TTableStructure::AddIndex(std::unique_ptr<TIndexDescription> index)
{
    Indexes.push_back(std::move(index));
    return *Indexes.back();
}

TIndexDescription &TTableStructure::AddIndex(const QString &name, const QString &definition)
{
    return AddIndex(std::make_unique<TIndexDescription>(name, definition));
}

// Stored names are already lower case, so "CatID" finds "catid". With duplicate names, the first
// one added wins. The same holds for IndexByName and TableByName.
const TFieldDescription *TTableStructure::FieldByName(const QString &name) const
{
    for (const auto &f : Fields)
        if (f->Name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

const TIndexDescription *TTableStructure::IndexByName(const QString &name) const
{
    for (const auto &i : Indexes)
        if (i->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

// Returns the first ctAutoNumber field. Tables without one, such as "monthtotals" and
// "monthtotalsmark", give nullptr.
const TFieldDescription *TTableStructure::PrimaryKey() const
{
    for (const auto &f : Fields)
        if (f->FieldType == TColumnType::ctAutoNumber)
            return f.get();
    return nullptr;
}

// Columns appear in the order they were added and are joined by a bare comma. For example, the
// tail of "catimle" reads "...,catid INTEGER,vorder INTEGER)". A table with no fields gives
// "CREATE TABLE name ()".
QString TTableStructure::CreateTableStatement() const
{
    QStringList columns;
    for (const auto &f : Fields)
        columns << f->ColumnClause();
    return QStringLiteral("CREATE TABLE ") + Name + QStringLiteral(" (") +
           columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Built like CreateTableStatement, except that the auto-number column's clause also carries the
// table constraint. That constraint therefore sits in the column list at that column's position.
QString TTableStructure::JetCreateTableStatement() const
{
    QStringList columns;
    for (const auto &f : Fields)
        columns << f->JetColumnClause();
    return QStringLiteral("CREATE TABLE ") + Name + QStringLiteral(" (") +
           columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Produces a plain, non-unique index on this table, for example "CREATE INDEX monthtotalsym ON
// monthtotals (ym,catid)". The index passed in does not have to belong to Indexes.
QString TTableStructure::CreateIndexStatement(const TIndexDescription &index) const
{
    return QStringLiteral("CREATE INDEX ") + index.Name + QStringLiteral(" ON ") + Name +
           QStringLiteral(" (") + index.Definition + QLatin1Char(')');
}

// The schema takes ownership, and the returned reference stays valid for the schema's lifetime, as
// with AddField.
TTableStructure &TSchema::AddTable(std::unique_ptr<TTableStructure> table)
{
    FTables.push_back(std::move(table));
    return *FTables.back();
}

const TTableStructure *TSchema::TableByName(const QString &name) const
{
    for (const auto &t : FTables)
        if (t->Name.compare(name, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

// The names come out in insertion order, which is the creation order set by TApplicationSchema's
// constructor.
QStringList TSchema::TableNames() const
{
    QStringList names;
    for (const auto &t : FTables)
        names << t->Name;
    return names;
}

// Tables are added in the order categories, schedule, transactions, catimle, monthtotals,
// monthtotalsmark, penricot_history, penricot_historychanges, penricot_budget. "using enum" lets
// the column kinds be written without the TColumnType prefix.
TApplicationSchema::TApplicationSchema()
{
    using enum TColumnType;

    auto &categories = AddTable(std::make_unique<TTableStructure>(QStringLiteral("categories")));
    categories.AddField(QStringLiteral("catid"), ctAutoNumber);
    categories.AddField(QStringLiteral("name"), ctString, 31);
    categories.AddField(QStringLiteral("typeid"), ctByte);
    categories.AddField(QStringLiteral("color"), ctString, 31);
    categories.AddField(QStringLiteral("backcolor"), ctString, 31);
    categories.AddField(QStringLiteral("groupname"), ctString, 31);
    categories.AddIndex(QStringLiteral("groupname"), QStringLiteral("groupname"));

    auto &schedule = AddTable(std::make_unique<TTableStructure>(QStringLiteral("schedule")));
    schedule.AddField(QStringLiteral("atid"), ctAutoNumber);
    schedule.AddField(QStringLiteral("tnext"), ctDateTime);
    schedule.AddField(QStringLiteral("tend"), ctDateTime);
    schedule.AddField(QStringLiteral("stype"), ctByte);
    schedule.AddField(QStringLiteral("inflow"), ctCurrency);
    schedule.AddField(QStringLiteral("outflow"), ctCurrency);
    schedule.AddField(QStringLiteral("catid"), ctLongInteger);
    schedule.AddField(QStringLiteral("typeid"), ctByte);
    schedule.AddField(QStringLiteral("notes"), ctString, 200);
    schedule.AddField(QStringLiteral("hold"), ctByte);

    auto &transactions =
        AddTable(std::make_unique<TTableStructure>(QStringLiteral("transactions")));
    transactions.AddField(QStringLiteral("tid"), ctAutoNumber);
    transactions.AddField(QStringLiteral("tdate"), ctDateTime);
    transactions.AddField(QStringLiteral("inflow"), ctCurrency);
    transactions.AddField(QStringLiteral("outflow"), ctCurrency);
    transactions.AddField(QStringLiteral("catid"), ctLongInteger);
    transactions.AddField(QStringLiteral("typeid"), ctByte);
    transactions.AddField(QStringLiteral("atid"), ctLongInteger);
    transactions.AddField(QStringLiteral("notes"), ctString, 200);
    transactions.AddField(QStringLiteral("reference"), ctString, 63);
    transactions.AddField(QStringLiteral("account"), ctString, 24);
    transactions.AddField(QStringLiteral("stamp"), ctDateTime);
    // Each of these indexes covers one column and takes that column's name, giving for example
    // "CREATE INDEX tdate ON transactions (tdate)".
    for (const char *index : {"tdate", "catid", "typeid", "atid", "reference", "stamp"})
        transactions.AddIndex(QLatin1String(index), QLatin1String(index));

    auto &catimle = AddTable(std::make_unique<TTableStructure>(QStringLiteral("catimle")));
    catimle.AddField(QStringLiteral("cilid"), ctAutoNumber);
    catimle.AddField(QStringLiteral("patterntype"), ctByte);
    catimle.AddField(QStringLiteral("pattern"), ctString, 200);
    catimle.AddField(QStringLiteral("catid"), ctLongInteger);
    catimle.AddField(QStringLiteral("vorder"), ctLongInteger);

    // Totals per month and category, kept with every write of transactions so that opening a
    // file never reads them all; and the mark that tells whether they still match the rows.
    auto &monthTotals = AddTable(std::make_unique<TTableStructure>(QStringLiteral("monthtotals")));
    // A string column of at most 7 characters. It is a different type from the integer "ym" in
    // penricot_budget.
    monthTotals.AddField(QStringLiteral("ym"), ctString, 7);
    monthTotals.AddField(QStringLiteral("catid"), ctLongInteger);
    monthTotals.AddField(QStringLiteral("tcount"), ctLongInteger);
    monthTotals.AddField(QStringLiteral("inflow"), ctCurrency);
    monthTotals.AddField(QStringLiteral("outflow"), ctCurrency);
    monthTotals.AddField(QStringLiteral("net"), ctCurrency);
    // Lookups by ym alone, or by ym and catid together, can use this composite index.
    monthTotals.AddIndex(QStringLiteral("monthtotalsym"), QStringLiteral("ym,catid"));

    // This table has no auto-number column, so PrimaryKey returns nullptr for it and it has no key
    // clause in either dialect.
    auto &mark = AddTable(std::make_unique<TTableStructure>(QStringLiteral("monthtotalsmark")));
    mark.AddField(QStringLiteral("rowcount"), ctLongInteger);
    mark.AddField(QStringLiteral("lastid"), ctLongInteger);
    mark.AddField(QStringLiteral("lastseq"), ctLongInteger);
    mark.AddField(QStringLiteral("laststamp"), ctDateTime);
    mark.AddField(QStringLiteral("laststamprows"), ctLongInteger);
    mark.AddField(QStringLiteral("cacheversion"), ctLongInteger);

    // The history of changes, with the rows each one wrote (in parts), so that they can be
    // undone and redone. A version that does not know these tables leaves them alone.
    auto &history = AddTable(std::make_unique<TTableStructure>(QStringLiteral("penricot_history")));
    history.AddField(QStringLiteral("hid"), ctAutoNumber);
    history.AddField(QStringLiteral("htime"), ctDateTime);
    history.AddField(QStringLiteral("description"), ctString, 200);
    history.AddField(QStringLiteral("changecount"), ctLongInteger);
    history.AddField(QStringLiteral("kind"), ctByte);
    history.AddField(QStringLiteral("undone"), ctByte);
    // The recorded rows when they fit one value (last, so that listing never reads them).
    history.AddField(QStringLiteral("changes"), ctBlob);

    auto &changes =
        AddTable(std::make_unique<TTableStructure>(QStringLiteral("penricot_historychanges")));
    changes.AddField(QStringLiteral("cid"), ctAutoNumber);
    changes.AddField(QStringLiteral("hid"), ctLongInteger);
    changes.AddField(QStringLiteral("part"), ctLongInteger);
    changes.AddField(QStringLiteral("data"), ctBlob);
    // Ordering by hid and then part keeps a history entry's parts together and in sequence.
    changes.AddIndex(QStringLiteral("penricot_historychangeshid"), QStringLiteral("hid,part"));
    // Planned amounts per category: each row holds from its month (year * 100 + month) until
    // the category's next row; a null amount ends the budget. The prefix lets a version that
    // does not know the table open the file and leave it alone.
    auto &budget = AddTable(std::make_unique<TTableStructure>(QStringLiteral("penricot_budget")));
    budget.AddField(QStringLiteral("budid"), ctAutoNumber);
    budget.AddField(QStringLiteral("catid"), ctLongInteger);
    // Stored as an integer: for example, March 2024 is 2024 * 100 + 3 = 202403, so these values
    // sort in calendar order.
    budget.AddField(QStringLiteral("ym"), ctLongInteger);
    budget.AddField(QStringLiteral("amount"), ctCurrency);
    budget.AddIndex(QStringLiteral("penricot_budgetcat"), QStringLiteral("catid,ym"));
}
