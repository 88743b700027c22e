/*
 * Reads a budget file's layout from the engine's catalogue and brings it in line with the
 * program's schema. Declared column types are mapped to TColumnType, and tables and indexes are
 * read into a TSchema. checkLayout compares that with the wanted schema, first only to learn
 * whether anything differs, then inside a write transaction to add tables, columns and indexes or
 * to rebuild a table whose column type or text size changed. Each statement run through Execute or
 * the sequence fix-up is kept in m_executed for the caller. CreateBudgetFile builds a new file
 * under a temporary name and links it into place only once it is complete.
 */
#include "store/db_schema.h"

#include "shell/safe_file.h"
#include "store/sql_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

TDeclaredType ColumnTypeFromDeclared(const QString &declType, bool autoNumber)
{
    // The AUTOINCREMENT flag wins over whatever text the column declares.
    if (autoNumber)
        return {TColumnType::ctAutoNumber, 0};
    // A base name of letters and spaces, then an optional size in parentheses; a second number is
    // matched and ignored. "VARCHAR(40)" gives VARCHAR and 40, "NUMERIC(10, 2)" gives NUMERIC and
    // 10, and "varchar" gives VARCHAR and 0. An empty type or "INT8" does not match and gets the
    // default result.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([A-Za-z][A-Za-z ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(declType);
    if (!m.hasMatch())
        return {};
    // simplified() collapses inner runs of spaces, so "double   precision" still compares equal to
    // "DOUBLE PRECISION".
    const QString base = m.captured(1).simplified().toUpper();
    const int size = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    static const QStringList texts{QStringLiteral("TEXT"),
                                   QStringLiteral("VARCHAR"),
                                   QStringLiteral("CHAR"),
                                   QStringLiteral("NVARCHAR"),
                                   QStringLiteral("NCHAR"),
                                   QStringLiteral("CHARACTER"),
                                   QStringLiteral("CHARACTER VARYING"),
                                   QStringLiteral("VARYING CHARACTER"),
                                   QStringLiteral("NATIONAL CHARACTER"),
                                   QStringLiteral("MEMO")};
    if (texts.contains(base))
        return {TColumnType::ctString, size > 0 ? size : 255};
    if (base == QLatin1String("TINYINT") || base == QLatin1String("SMALLINT") ||
        base == QLatin1String("BYTE"))
        return {TColumnType::ctByte, 0};
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") ||
        base == QLatin1String("LONG"))
        return {TColumnType::ctLongInteger, 0};
    // DECIMAL and NUMERIC are read as exact money, whatever precision they declare.
    if (base == QLatin1String("MONEY") || base == QLatin1String("CURRENCY") ||
        base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC"))
        return {TColumnType::ctCurrency, 0};
    // A floating column holds amounts, not the exact ten-thousandths of MONEY: it is not money.
    if (base == QLatin1String("FLOAT") || base == QLatin1String("REAL") ||
        base == QLatin1String("DOUBLE") || base == QLatin1String("DOUBLE PRECISION"))
        return {TColumnType::ctNumber, 0};
    if (base == QLatin1String("DATETIME") || base == QLatin1String("DATE") ||
        base == QLatin1String("TIME") || base == QLatin1String("TIMESTAMP"))
        return {TColumnType::ctDateTime, 0};
    if (base == QLatin1String("BLOB"))
        return {TColumnType::ctBlob, 0};
    // Names not listed, such as "BOOLEAN", give the default result.
    return {};
}

QString ColumnTypeName(TColumnType type)
{
    switch (type) {
    case TColumnType::ctUnknown:
        return QStringLiteral("ctUnknown");
    case TColumnType::ctAutoNumber:
        return QStringLiteral("ctAutoNumber");
    case TColumnType::ctLongInteger:
        return QStringLiteral("ctLongInteger");
    case TColumnType::ctByte:
        return QStringLiteral("ctByte");
    case TColumnType::ctNumber:
        return QStringLiteral("ctNumber");
    case TColumnType::ctCurrency:
        return QStringLiteral("ctCurrency");
    case TColumnType::ctString:
        return QStringLiteral("ctString");
    case TColumnType::ctDateTime:
        return QStringLiteral("ctDateTime");
    case TColumnType::ctBlob:
        return QStringLiteral("ctBlob");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("ctUnknown");
}

namespace {

// One column as PRAGMA table_info gives it, with the file's spelling of the name.
struct FileColumn
{
    QString name;
    QString type;
    bool notNull = false;
    QVariant defaultValue; // SQL text of the default expression
    int pk = 0;            // position in the primary key, 0 = not part of it
};

std::vector<FileColumn> tableInfo(TSqlConnection &connection, const QString &table)
{
    std::vector<FileColumn> columns;
    TSqlStatement info(connection, QStringLiteral("PRAGMA table_info(") + QuoteIdentifier(table) +
                                       QLatin1Char(')'));
    while (info.step()) {
        FileColumn c;
        c.name = info.columnText(1);
        c.type = info.columnText(2);
        c.notNull = info.columnInt64(3) != 0;
        c.defaultValue = info.columnValue(4);
        c.pk = int(info.columnInt64(5));
        columns.push_back(c);
    }
    return columns;
}

QString tableSql(TSqlConnection &connection, const QString &table)
{
    // NOCASE because the engine matches names case-insensitively, while the schema's spelling may
    // differ from the file's.
    TSqlStatement sql(connection, QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                 "type='table' AND name=?1 COLLATE NOCASE"));
    sql.bindStorage(1, table);
    // Empty when the table does not exist.
    return sql.step() ? sql.columnText(0) : QString();
}

// Refused rather than cut: shortening a text column would lose what the user typed.
void refuseShortening(TSqlConnection &connection, const QString &table,
                      const TFieldDescription &field, const QString &quotedTable,
                      const QString &quotedColumn)
{
    // length() counts characters of text values. The count is taken before any change, so a
    // refusal leaves the table untouched; for example, size 40 with 3 longer texts reports 3.
    TSqlStatement longer(connection, QStringLiteral("SELECT count(*) FROM ") + quotedTable +
                                         QStringLiteral(" WHERE length(") + quotedColumn +
                                         QStringLiteral(") > ?1"));
    longer.bindStorage(1, field.Size);
    longer.step();
    const qint64 count = longer.columnInt64(0);
    if (count > 0)
        throw TDatabaseError(
            QStringLiteral("The column %1.%2 cannot be changed to %3 characters: %4 stored "
                           "text(s) are longer. The budget file was left as it was.")
                .arg(table, field.Name)
                .arg(field.Size)
                .arg(count));
}

// The SQL of the table's indexes and triggers.
QStringList dependentsOf(TSqlConnection &connection, const QString &table)
{
    QStringList dependents;
    // Indexes come before triggers, each in creation order, and are recreated in that order.
    // Automatic indexes have no SQL and are left out; the rebuilt table's own constraints make
    // them again.
    TSqlStatement sql(connection,
                      QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN "
                                     "('index','trigger') AND tbl_name=?1 COLLATE NOCASE AND "
                                     "sql IS NOT NULL ORDER BY type, rowid"));
    sql.bindStorage(1, table);
    while (sql.step())
        dependents << sql.columnText(0);
    return dependents;
}

// The table's AUTOINCREMENT counter, or an invalid value.
QVariant sequenceOf(TSqlConnection &connection, const QString &table)
{
    // sqlite_sequence exists only once some AUTOINCREMENT table was created, and reading it before
    // that would fail.
    TSqlStatement hasSequence(connection,
                              QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                             "type='table' AND name='sqlite_sequence'"));
    hasSequence.step();
    if (hasSequence.columnInt64(0) == 0)
        return QVariant();
    TSqlStatement seq(connection, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE "
                                                 "name=?1 COLLATE NOCASE"));
    seq.bindStorage(1, table);
    return seq.step() ? seq.columnValue(0) : QVariant();
}

// The column that is the table's rowid: a single INTEGER primary key column. Empty when none.
QString rowidColumn(const std::vector<FileColumn> &columns)
{
    const FileColumn *key = nullptr;
    int keyColumns = 0;
    for (const FileColumn &c : columns) {
        if (c.pk > 0) {
            ++keyColumns;
            key = &c;
        }
    }
    // Only a single key column declared exactly INTEGER is the rowid. An "INT" key or a two-column
    // key gives an empty name.
    if (keyColumns == 1 && key->type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        return key->name;
    return QString();
}

bool hasAutoIncrement(const QString &createSql)
{
    // A plain text search: the word anywhere in the CREATE statement counts.
    return createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
}

} // namespace

TSqliteDBSchema::TSqliteDBSchema(TSqlConnection &connection)
    : FConnection(connection)
{}

int TSqliteDBSchema::Execute(const QString &sql)
{
    // Recorded before running, so a statement that fails is listed too.
    m_executed << sql;
    return FConnection.Execute(sql);
}

void TSqliteDBSchema::GetTableNames(QStringList &list)
{
    list.clear();
    TSqlStatement tables(FConnection,
                         QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                        "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    while (tables.step())
        list << tables.columnText(0);
}

void TSqliteDBSchema::GetFieldNames(const QString &table, TFieldList &list)
{
    list.clear();
    const std::vector<FileColumn> columns = tableInfo(FConnection, table);
    const QString rowid = rowidColumn(columns);
    const bool autoIncrement = !rowid.isEmpty() && hasAutoIncrement(tableSql(FConnection, table));
    for (const FileColumn &c : columns) {
        // Only the rowid column of an AUTOINCREMENT table becomes ctAutoNumber.
        const TDeclaredType t = ColumnTypeFromDeclared(c.type, autoIncrement && c.name == rowid);
        list.push_back(std::make_unique<TFieldDescription>(c.name, t.type, t.size, 0));
    }
}

void TSqliteDBSchema::GetIndexNames(const QString &table, TIndexList &list)
{
    list.clear();
    const QString rowid = rowidColumn(tableInfo(FConnection, table));
    // A rowid key has no index of its own in the catalogue, so it is reported as "primarykey" to
    // match the schema's name.
    if (!rowid.isEmpty())
        list.push_back(std::make_unique<TIndexDescription>(QStringLiteral("primarykey"), rowid));
    // Which index stands for a PRIMARY KEY constraint over other columns ("pk" origin).
    QStringList keyIndexes;
    {
        TSqlStatement origins(FConnection, QStringLiteral("PRAGMA index_list(") +
                                               QuoteIdentifier(table) + QLatin1Char(')'));
        // Column 3 of index_list is the index's origin; the column count is tested before reading
        // it, and only "pk" marks a key constraint over other columns.
        while (origins.step())
            if (origins.columnCount() > 3 && origins.columnText(3) == QLatin1String("pk"))
                keyIndexes << origins.columnText(1);
    }
    TSqlStatement indexes(FConnection,
                          QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND "
                                         "tbl_name=?1 COLLATE NOCASE ORDER BY rowid"));
    indexes.bindStorage(1, table);
    while (indexes.step()) {
        const QString name = indexes.columnText(0);
        TSqlStatement info(FConnection, QStringLiteral("PRAGMA index_info(") +
                                            QuoteIdentifier(name) + QLatin1Char(')'));
        QStringList columns;
        while (info.step())
            columns << info.columnText(2);
        // index_info column 2 is the column name; columns are joined in index order, e.g.
        // "Date,Account", which is the form compared against the schema's Definition.
        list.push_back(std::make_unique<TIndexDescription>(
            keyIndexes.contains(name) ? QStringLiteral("primarykey") : name,
            columns.join(QLatin1Char(','))));
    }
}

void TSqliteDBSchema::GetTableStructures(TSchema &list)
{
    list.FTables.clear();
    QStringList names;
    GetTableNames(names);
    for (const QString &name : names) {
        auto table = std::make_unique<TTableStructure>(name);
        GetFieldNames(name, table->Fields);
        GetIndexNames(name, table->Indexes);
        list.AddTable(std::move(table));
    }
}

void TSqliteDBSchema::VerifyBudgetFile(const TSchema &schema)
{
    const QString shown = QDir::toNativeSeparators(FConnection.fileName());
    // refuse always throws, so the code after each call runs only when the test passed.
    const auto refuse = [&](const QString &why) {
        throw TDatabaseError(QStringLiteral("The file \"%1\" is not a Penricot budget file: %2; "
                                            "it was left unchanged.")
                                 .arg(shown, why),
                             TDatabaseError::Kind::Untrusted);
    };
    // Budget files carry our application id (files of earlier versions none); another
    // program's mark means another program's file, empty or not.
    {
        TSqlStatement id(FConnection, QStringLiteral("PRAGMA application_id"));
        // A missing row reads as 0, treated like an earlier version's unmarked file.
        const qint64 applicationId = id.step() ? id.columnInt64(0) : 0;
        if (applicationId != 0 && applicationId != BudgetFileApplicationId)
            refuse(QStringLiteral("it is marked as a database of another program"));
    }
    QStringList names;
    GetTableNames(names);
    if (names.isEmpty())
        return; // a new, empty file
    bool ours = false;
    // A single matching table name makes the file ours, but every matching table must still carry
    // its key column.
    for (const auto &table : schema.FTables) {
        if (!names.contains(table->Name, Qt::CaseInsensitive))
            continue;
        ours = true;
        // A table of a budget file's name without the key every budget file's table has
        // from its first version is another program's table of the same name.
        const TFieldDescription *key = table->PrimaryKey();
        // Schema tables without a primary key skip the column test.
        if (!key)
            continue;
        TFieldList fields;
        GetFieldNames(table->Name, fields);
        const bool hasKey = std::any_of(fields.begin(), fields.end(), [&](const auto &f) {
            return f->Name.compare(key->Name, Qt::CaseInsensitive) == 0;
        });
        if (!hasKey)
            refuse(QStringLiteral("its table \"%1\" has no column \"%2\"")
                       .arg(table->Name, key->Name));
    }
    // A file with tables, none of them a schema table, is refused; a file with no tables at all
    // returned above.
    if (!ours)
        refuse(QStringLiteral("it is a database of another program (it holds tables, none of "
                              "them a budget file's)"));
}

void TSqliteDBSchema::PerformCheck(const TSchema &schema)
{
    // Verification comes first, so nothing is ever written into another program's file.
    VerifyBudgetFile(schema);
    // The first pass only reads and takes no lock; an up-to-date file returns here without a write
    // transaction.
    if (!checkLayout(schema, false))
        return;
    // The write lock first, then the layout read again: another process may have upgraded
    // the file meanwhile.
    TSqlTransaction transaction(FConnection);
    // The second pass repeats the comparison and applies it; its result is not needed.
    checkLayout(schema, true);
    transaction.Commit();
}

bool TSqliteDBSchema::checkLayout(const TSchema &schema, bool apply)
{
    TSchema file;
    GetTableStructures(file);
    bool needed = false;
    for (const auto &table : schema.FTables) {
        // Only what the schema lists is compared; extra tables, columns or indexes in the file are
        // left alone.
        const TTableStructure *found = file.TableByName(table->Name);
        if (!found) {
            needed = true;
            if (apply && !CreateTable(*table))
                throw TDatabaseError(QStringLiteral("The table %1 cannot be created: %2")
                                         .arg(table->Name, m_createError));
            continue;
        }
        for (const auto &field : table->Fields) {
            const TFieldDescription *existing = found->FieldByName(field->Name);
            if (!existing) {
                needed = true;
                if (apply)
                    AddDBField(table->Name, *field);
            } else if (existing->FieldType != field->FieldType ||
                       (field->FieldType == TColumnType::ctString &&
                        existing->Size != field->Size)) {
                needed = true;
                if (apply)
                    AdjustDBField(table->Name, *field);
            }
        }
        for (const auto &index : table->Indexes) {
            const TIndexDescription *existing = found->IndexByName(index->Name);
            // An index is made again when it is missing or its column list differs, e.g. "Date"
            // against "Date,Account"; recreate tells AddDBIndex to drop the old one first.
            if (!existing || existing->Definition != index->Definition) {
                needed = true;
                if (apply)
                    AddDBIndex(table->Name, *index, existing != nullptr);
            }
        }
    }
    return needed;
}

bool TSqliteDBSchema::CreateTable(const TTableStructure &table)
{
    m_createError.clear();
    // A table without fields would make invalid SQL, so it is refused with a reason instead.
    if (table.Fields.empty()) {
        m_createError = QStringLiteral("it has no columns");
        return false;
    }
    try {
        Execute(table.CreateTableStatement());
        // Each index is created right after its table; any failure is returned as false with the
        // engine's message in m_createError.
        for (const auto &index : table.Indexes)
            Execute(table.CreateIndexStatement(*index));
    } catch (const TDatabaseError &error) {
        m_createError = error.message();
        return false;
    }
    return true;
}

QStringList CreateBudgetFile(const QString &path, const TSchema &schema, const QString &password)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The symlink test is needed because exists() follows links and reports false for a dangling
    // one.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw TDatabaseError(QStringLiteral("The file \"%1\" already exists.").arg(shown));
    QString work;
    {
        // Only a free name is taken from here; the engine makes the file itself.
        QTemporaryFile name(path + QStringLiteral(".XXXXXX.part"));
        if (!name.open())
            throw TDatabaseError(QStringLiteral("The budget file \"%1\" cannot be created: %2")
                                     .arg(shown, name.errorString()));
        // The QTemporaryFile is destroyed at the end of this block and deletes its own file,
        // leaving the name free for the engine.
        work = name.fileName();
    }
    // The journal is removed too, since the engine may leave one beside the work file.
    const auto removeWork = [&work] {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
    };
    try {
        TSqlConnection connection;
        connection.Open(work, password, TSqlConnection::OpenMode::CreateIfMissing);
        TSqliteDBSchema checker(connection);
        // On the new, empty file the verification passes and every table and index of the schema
        // is created.
        checker.PerformCheck(schema);
        const QStringList executed = checker.ExecutedStatements();
        // Closed before syncing, so everything the engine wrote is on disk first.
        connection.Close();
        QString error;
        if (!SafeFile::SyncFile(work, &error))
            throw TDatabaseError(error);
        // link() never replaces: a file that appeared meanwhile stays as it is.
        if (::link(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0)
            throw TDatabaseError(SafeFile::ErrnoText(errno));
        // After the link the work name is only a second name for the same file; removing it leaves
        // the file at path.
        removeWork();
        // Syncing the folder makes the new directory entry durable.
        SafeFile::SyncFolderOf(path);
        return executed;
    } catch (const TDatabaseError &error) {
        removeWork();
        // The kind and the engine code are kept, so callers can still tell one failure from
        // another.
        throw TDatabaseError(QStringLiteral("The budget file \"%1\" cannot be created: %2")
                                 .arg(shown, error.message()),
                             error.kind(), error.engineCode());
    }
}

void TSqliteDBSchema::AddDBField(const QString &table, const TFieldDescription &field)
{
    // ADD COLUMN keeps the rows, and the new column takes its default in each.
    Execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
            field.ColumnClause());
}

void TSqliteDBSchema::AddDBIndex(const QString &table, const TIndexDescription &index,
                                 bool recreate)
{
    if (recreate) {
        try {
            DropDBIndex(table, index.Name);
        } catch (const TDatabaseError &) {
            // The index is created again below either way.
        }
    }
    Execute(TTableStructure(table).CreateIndexStatement(index));
}

void TSqliteDBSchema::DropDBIndex(const QString &table, const QString &indexName)
{
    Q_UNUSED(table); // index names are unique per file in this engine
    // "primarykey" stands for the rowid key or a key constraint, which is not an index that can be
    // dropped by name.
    if (indexName == QLatin1String("primarykey"))
        return;
    Execute(QStringLiteral("DROP INDEX ") + indexName);
}

void TSqliteDBSchema::DropDBIndex(const QString &table, const TIndexDescription &index)
{
    DropDBIndex(table, index.Name);
}

// The engine cannot change a column's type in place, so the whole table is copied into a new one
// with the wanted type.
void TSqliteDBSchema::AdjustDBField(const QString &table, const TFieldDescription &field)
{
    const std::vector<FileColumn> columns = tableInfo(FConnection, table);
    const FileColumn *target = nullptr;
    // Matched case-insensitively; the file's own spelling is used in the SQL below.
    for (const FileColumn &c : columns)
        if (c.name.compare(field.Name, Qt::CaseInsensitive) == 0)
            target = &c;
    if (!target)
        throw TDatabaseError(
            QStringLiteral("The table %1 has no column %2 to adjust.").arg(table, field.Name));

    const QString quotedTable = QuoteIdentifier(table);
    const QString quotedColumn = QuoteIdentifier(target->name);
    if (field.FieldType == TColumnType::ctString)
        refuseShortening(FConnection, table, field, quotedTable, quotedColumn);

    const QString createSql = tableSql(FConnection, table);
    const QString rowid = rowidColumn(columns);
    const bool autoIncrement = !rowid.isEmpty() && hasAutoIncrement(createSql);
    // The old type decides whether the copy must convert floating amounts into exact
    // ten-thousandths.
    const TDeclaredType oldType =
        ColumnTypeFromDeclared(target->type, autoIncrement && target->name == rowid);

    QStringList clauses;
    QStringList names;
    QStringList sources;
    QStringList keyColumns;
    std::vector<const FileColumn *> byKey;
    // names and sources are filled in the same order, so the INSERT below copies column by column;
    // only the target column gets the new type.
    for (const FileColumn &c : columns) {
        const QString name = QuoteIdentifier(c.name);
        names << name;
        // For example, 12.3456 in a floating column becomes round(123456.0), stored as 123456.
        if (&c == target) {
            clauses << name + QLatin1Char(' ') + field.TypeClause();
            // Amounts of a floating column become exact ten-thousandths.
            if (field.FieldType == TColumnType::ctCurrency && oldType.type == TColumnType::ctNumber)
                sources << QStringLiteral("CAST(round(%1*10000) AS INTEGER)").arg(name);
            else
                sources << name;
            continue;
        }
        sources << name;
        // The rowid column is written out with its key, so it stays the rowid in the copy and
        // keeps AUTOINCREMENT. Other columns keep their declared type, NOT NULL and DEFAULT.
        if (c.name == rowid) {
            clauses << name + QStringLiteral(" INTEGER CONSTRAINT PrimaryKey PRIMARY KEY") +
                           (autoIncrement ? QStringLiteral(" AUTOINCREMENT") : QString());
            continue;
        }
        QString clause = name;
        if (!c.type.isEmpty())
            clause += QLatin1Char(' ') + c.type;
        if (c.notNull)
            clause += QStringLiteral(" NOT NULL");
        if (c.defaultValue.isValid())
            clause += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
        clauses << clause;
        if (c.pk > 0)
            byKey.push_back(&c);
    }
    // A key over several columns is kept as a table constraint, sorted by key position, e.g. pk 2
    // then 1 gives (first, second). It is not added when the changed column becomes ctAutoNumber.
    if (rowid.isEmpty() && !byKey.empty() && field.FieldType != TColumnType::ctAutoNumber) {
        std::sort(byKey.begin(), byKey.end(),
                  [](const FileColumn *a, const FileColumn *b) { return a->pk < b->pk; });
        for (const FileColumn *c : byKey)
            keyColumns << QuoteIdentifier(c->name);
        clauses << QStringLiteral("PRIMARY KEY (") + keyColumns.join(QLatin1Char(',')) +
                       QLatin1Char(')');
    }

    // Indexes and triggers of the table are dropped with it and made again from their SQL.
    const QStringList dependents = dependentsOf(FConnection, table);
    // Read before the drop, which deletes the table's counter row.
    const QVariant sequence = sequenceOf(FConnection, table);

    const QString work = QuoteIdentifier(QStringLiteral("penricot_rebuild_") + table);
    // All the steps of the rebuild run under one TSqlTransaction, which is committed only after
    // the last one.
    TSqlTransaction transaction(FConnection);
    Execute(QStringLiteral("CREATE TABLE ") + work + QStringLiteral(" (") +
            clauses.join(QLatin1Char(',')) + QLatin1Char(')'));
    Execute(QStringLiteral("INSERT INTO ") + work + QStringLiteral(" (") +
            names.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") +
            sources.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + quotedTable);
    Execute(QStringLiteral("DROP TABLE ") + quotedTable);
    // The copy takes the old name only after the old table is gone, since two tables cannot share
    // a name.
    Execute(QStringLiteral("ALTER TABLE ") + work + QStringLiteral(" RENAME TO ") + quotedTable);
    for (const QString &sql : dependents)
        Execute(sql);
    // Only tables that count with AUTOINCREMENT, or become ctAutoNumber, and had a counter get it
    // back.
    if (sequence.isValid() && (autoIncrement || field.FieldType == TColumnType::ctAutoNumber)) {
        // The copy restarts the counter at the highest id left; keep the old one so that ids of
        // deleted rows are not given out again.
        const auto run = [&](const QString &sql) {
            m_executed << sql;
            TSqlStatement statement(FConnection, sql);
            statement.bindStorage(1, sequence);
            statement.bindStorage(2, table);
            return statement.execute();
        };
        // The statements bind values, so they bypass Execute but are still added to m_executed. An
        // UPDATE that changes no row means the counter row is missing, and it is inserted instead.
        if (run(QStringLiteral("UPDATE sqlite_sequence SET seq=?1 WHERE name=?2 COLLATE NOCASE")) ==
            0)
            run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?2, ?1)"));
    }
    transaction.Commit();
}
