/*
 * Tests the checker that brings an SQLite budget file up to the application's layout. init gives
 * each test a fresh file in its own temporary directory. Most tests then build an existing layout
 * by hand with Layout, usually with one table string edited, and run TSqliteDBSchema::PerformCheck
 * against the TApplicationSchema member. They compare the recorded ExecutedStatements, the columns
 * and indexes the checker reads back, and the rows read with plain SQL. Failure tests close the
 * file and compare its raw bytes before and after to show that nothing was written.
 */
#include "store/db_schema.h"
#include "store/sql_engine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal only to
// another unreadable one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns the first column of the first row, or a null QVariant when the query yields no rows.
QVariant queryOne(TSqlConnection &c, const QString &sql)
{
    TSqlStatement s(c, sql);
    return s.step() ? s.columnValue(0) : QVariant();
}

// Flattens each row to its column texts joined by '|', writing NULL as "<null>" so a NULL stays
// distinct from empty text; a row (1, NULL) becomes "1|<null>".
QStringList rowsOf(TSqlConnection &c, const QString &sql)
{
    QStringList rows;
    TSqlStatement s(c, sql);
    while (s.step()) {
        QStringList values;
        for (int i = 0; i < s.columnCount(); ++i)
            values << (s.columnIsNull(i) ? QStringLiteral("<null>") : s.columnText(i));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Lists each index the checker reports for the table as "name:definition", where the definition is
// the comma-joined column list, e.g. "tdate:tdate,tid".
QStringList indexesOf(TSqliteDBSchema &schema, const QString &table)
{
    TIndexList list;
    schema.GetIndexNames(table, list);
    QStringList out;
    for (const auto &i : list)
        out << i->Name + QLatin1Char(':') + i->Definition;
    return out;
}

// The caller's holder owns the field descriptions, so the returned pointer is valid only while
// holder lives and until it is refilled; nullptr means no field has that exact name.
const TFieldDescription *fieldOf(TSqliteDBSchema &schema, const QString &table, const QString &name,
                                 TFieldList &holder)
{
    schema.GetFieldNames(table, holder);
    for (const auto &f : holder)
        if (f->Name == name)
            return f.get();
    return nullptr;
}

// The layout of a current budget file, built by hand so that each test can leave out or change
// one thing.
struct Layout
{
    // The current layout as CREATE statements. The tests edit a string with QString::replace,
    // which changes every occurrence, so each replaced fragment is chosen to be unique within its
    // table.
    QString categories = QStringLiteral(
        "CREATE TABLE categories (catid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "name TEXT(31),typeid TINYINT,color TEXT(31),backcolor TEXT(31),groupname TEXT(31))");
    QString schedule = QStringLiteral(
        "CREATE TABLE schedule (atid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "tnext DATETIME,tend DATETIME,stype TINYINT,inflow MONEY,outflow MONEY,catid INTEGER,"
        "typeid TINYINT,notes TEXT(200),hold TINYINT)");
    QString transactions = QStringLiteral(
        "CREATE TABLE transactions (tid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "tdate DATETIME,inflow MONEY,outflow MONEY,catid INTEGER,typeid TINYINT,atid INTEGER,"
        "notes TEXT(200),reference TEXT(63),account TEXT(24),stamp DATETIME)");
    QString catimle = QStringLiteral(
        "CREATE TABLE catimle (cilid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT,"
        "patterntype TINYINT,pattern TEXT(200),catid INTEGER,vorder INTEGER)");
    // Index 0 belongs to categories and the rest to transactions; tests remove the last entry
    // (stamp) or overwrite entry 1 (tdate) by position.
    QStringList indexes{QStringLiteral("CREATE INDEX groupname ON categories (groupname)"),
                        QStringLiteral("CREATE INDEX tdate ON transactions (tdate)"),
                        QStringLiteral("CREATE INDEX catid ON transactions (catid)"),
                        QStringLiteral("CREATE INDEX typeid ON transactions (typeid)"),
                        QStringLiteral("CREATE INDEX atid ON transactions (atid)"),
                        QStringLiteral("CREATE INDEX reference ON transactions (reference)"),
                        QStringLiteral("CREATE INDEX stamp ON transactions (stamp)")};
    // The month totals and their mark.
    QString monthTotals = QStringLiteral("CREATE TABLE monthtotals (ym TEXT(7),catid INTEGER,"
                                         "tcount INTEGER,inflow MONEY,outflow MONEY,net MONEY)");
    // Holds only the index statement, kept apart from the monthtotals table so create can run it
    // right after that table.
    QString monthTotalsIndex =
        QStringLiteral("CREATE INDEX monthtotalsym ON monthtotals (ym,catid)");
    // Has no key column, unlike the tables above, which each open with an autoincrement primary
    // key.
    QString monthTotalsMark = QStringLiteral(
        "CREATE TABLE monthtotalsmark (rowcount INTEGER,lastid INTEGER,lastseq INTEGER,"
        "laststamp DATETIME,laststamprows INTEGER,cacheversion INTEGER)");
    // The history of changes, its parts and their index.
    QString history = QStringLiteral(
        "CREATE TABLE penricot_history (hid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY "
        "AUTOINCREMENT,htime DATETIME,description TEXT(200),changecount INTEGER,kind TINYINT,"
        "undone TINYINT,changes BLOB)");
    QString historyChanges = QStringLiteral(
        "CREATE TABLE penricot_historychanges (cid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY "
        "AUTOINCREMENT,hid INTEGER,part INTEGER,data BLOB)");
    QString historyChangesIndex = QStringLiteral(
        "CREATE INDEX penricot_historychangeshid ON penricot_historychanges (hid,part)");

    // Left out by create(c, false), so a test can build a file from before budgets.
    QString budget = QStringLiteral(
        "CREATE TABLE penricot_budget (budid INTEGER CONSTRAINT PrimaryKey PRIMARY KEY "
        "AUTOINCREMENT,catid INTEGER,ym INTEGER,amount MONEY)");
    QString budgetIndex =
        QStringLiteral("CREATE INDEX penricot_budgetcat ON penricot_budget (catid,ym)");

    // withBudget false: the layout of the versions before budgets.
    void create(TSqlConnection &c, bool withBudget = true) const
    {
        // Tables and their separate indexes run first, then the indexes list, then the budget
        // pair; all of it goes through the connection directly, so none of it appears in a
        // checker's ExecutedStatements.
        for (const QString &sql :
             {categories, schedule, transactions, catimle, monthTotals, monthTotalsIndex,
              monthTotalsMark, history, historyChanges, historyChangesIndex})
            c.Execute(sql);
        for (const QString &sql : indexes)
            c.Execute(sql);
        // Runs last so that the budget table and its index can be left off as a pair.
        if (withBudget)
            for (const QString &sql : {budget, budgetIndex})
                c.Execute(sql);
    }
};

} // namespace

// Qt Test runs init before each private slot and cleanup after it; each slot pairs with its _data
// slot, when there is one, for table-driven rows.
class TestDbSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyFileReceivesTheWholeLayout();
    void missingStampColumnAndIndexAreAdded();
    void olderFileGainsTheBudgetTable();
    void textSizeIsAdjustedKeepingRowsAndIds();
    void columnInOtherLetterCaseIsLeftAlone();
    void indexWithOtherColumnsIsRecreated();
    void surplusTablesColumnsAndIndexesSurvive();
    void primaryKeyIsNeverDropped();
    void keyOverOtherColumnsReadsAsPrimaryKey();
    void refusedShorteningLeavesTheFileAsItWas();
    void failedRebuildLeavesTheFileAsItWas();
    void floatingAmountsBecomeExactMoney();
    void floatingAmountsRoundToTenThousandths_data();
    void floatingAmountsRoundToTenThousandths();
    void textThatFitsExactlySurvivesShortening_data();
    void textThatFitsExactlySurvivesShortening();
    void keyWithoutCounterGetsOne();
    void createTableFailureStopsTheCheck();
    void columnTypeFromDeclared_data();
    void columnTypeFromDeclared();

private:
    // Replaced in every init, so the previous test's directory and file are deleted when the new
    // one is assigned.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    // One connection is reused across tests: cleanup closes it and init reopens it on the new
    // file.
    TSqlConnection m_c;
    // The expected layout every PerformCheck compares against; tests read its FTables and
    // TableByName directly.
    TApplicationSchema m_schema;
};

void TestDbSchema::init()
{
    // A QTemporaryDir creates a unique directory and removes it with its contents when destroyed.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("budget.pnrc"));
    // CreateIfMissing makes an empty database file, which is the starting point for tests that
    // build no layout.
    m_c.Open(m_file, QString(), TSqlConnection::OpenMode::CreateIfMissing);
}

// Closes only the connection; the file stays until the next init replaces m_dir or the test object
// is destroyed.
void TestDbSchema::cleanup()
{
    m_c.Close();
}

// On an empty file the check must create everything and record each statement in order.
void TestDbSchema::emptyFileReceivesTheWholeLayout()
{
    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);

    const Layout expected;
    // The expected order is each table followed by its own indexes: categories with groupname,
    // then schedule with none, then transactions with the six remaining indexes, and so on to the
    // budget pair.
    QStringList statements{expected.categories, expected.indexes[0], expected.schedule,
                           expected.transactions};
    statements << expected.indexes.mid(1) << expected.catimle << expected.monthTotals
               << expected.monthTotalsIndex << expected.monthTotalsMark << expected.history
               << expected.historyChanges << expected.historyChangesIndex << expected.budget
               << expected.budgetIndex;
    // Compares the exact SQL text, so any change in the statements the schema generates fails this
    // test even when the resulting file is equivalent.
    QCOMPARE(checker.ExecutedStatements(), statements);

    // The table names are expected in creation order.
    QStringList tables;
    checker.GetTableNames(tables);
    QCOMPARE(tables, (QStringList{QStringLiteral("categories"), QStringLiteral("schedule"),
                                  QStringLiteral("transactions"), QStringLiteral("catimle"),
                                  QStringLiteral("monthtotals"), QStringLiteral("monthtotalsmark"),
                                  QStringLiteral("penricot_history"),
                                  QStringLiteral("penricot_historychanges"),
                                  QStringLiteral("penricot_budget")}));
    // The primary key reads as the lowercase name "primarykey" with its column, even though the
    // statement declared "CONSTRAINT PrimaryKey".
    QCOMPARE(indexesOf(checker, QStringLiteral("transactions")),
             (QStringList{QStringLiteral("primarykey:tid"), QStringLiteral("tdate:tdate"),
                          QStringLiteral("catid:catid"), QStringLiteral("typeid:typeid"),
                          QStringLiteral("atid:atid"), QStringLiteral("reference:reference"),
                          QStringLiteral("stamp:stamp")}));
    QCOMPARE(
        indexesOf(checker, QStringLiteral("categories")),
        (QStringList{QStringLiteral("primarykey:catid"), QStringLiteral("groupname:groupname")}));

    // Read back, every column has the type and size it was created with.
    TSchema file;
    // Reading the structure back must give the same field type and size as declared, so "TEXT(31)"
    // must parse back to a string of size 31 and "MONEY" to currency.
    checker.GetTableStructures(file);
    for (const auto &table : m_schema.FTables) {
        const TTableStructure *read = file.TableByName(table->Name);
        QVERIFY(read);
        QCOMPARE(read->Fields.size(), table->Fields.size());
        for (size_t i = 0; i < table->Fields.size(); ++i) {
            QCOMPARE(read->Fields[i]->Name, table->Fields[i]->Name);
            QCOMPARE(read->Fields[i]->FieldType, table->Fields[i]->FieldType);
            QCOMPARE(read->Fields[i]->Size, table->Fields[i]->Size);
        }
    }

    // A second check finds nothing to do.
    TSqliteDBSchema again(m_c);
    // An empty list proves the check is idempotent: what it creates, it reads back as already
    // correct.
    again.PerformCheck(m_schema);
    QVERIFY(again.ExecutedStatements().isEmpty());
}

// A file that lacks only the stamp column and its index should get an ALTER and a CREATE INDEX
// rather than a rebuild.
void TestDbSchema::missingStampColumnAndIndexAreAdded()
{
    Layout layout;
    // Removing ",stamp DATETIME" together with the last indexes entry leaves a file one step older
    // than current.
    layout.transactions.replace(QLatin1String(",stamp DATETIME"), QString());
    layout.indexes.removeLast();
    layout.create(m_c);
    // inflow is stored as the integer 15000; the existing row must come through unchanged.
    m_c.Execute(QStringLiteral("INSERT INTO transactions (tdate, inflow) VALUES ('2024-01-02', "
                               "15000)"));

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    // Exactly two statements, so no other table or index is touched.
    QCOMPARE(checker.ExecutedStatements(),
             (QStringList{QStringLiteral("ALTER TABLE transactions ADD COLUMN stamp DATETIME"),
                          QStringLiteral("CREATE INDEX stamp ON transactions (stamp)")}));
    // ADD COLUMN leaves the existing row with a NULL stamp, and tid 1 is kept.
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT tid, tdate, inflow, stamp FROM transactions")),
             QStringList{QStringLiteral("1|2024-01-02|15000|<null>")});
}

// A file built without the budget pair gets exactly those two statements, taken verbatim from
// Layout.
void TestDbSchema::olderFileGainsTheBudgetTable()
{
    const Layout layout;
    layout.create(m_c, false);
    m_c.Execute(QStringLiteral("INSERT INTO categories (name, typeid) VALUES ('Food', 1)"));

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    // Compares against the Layout strings themselves, so the checker must emit the budget SQL word
    // for word as written here.
    QCOMPARE(checker.ExecutedStatements(), (QStringList{layout.budget, layout.budgetIndex}));
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT catid, name FROM categories")),
             QStringList{QStringLiteral("1|Food")});
}

// Shortening name from TEXT(50) to TEXT(31) needs a rebuild of categories; rows, ids, indexes and
// the autoincrement counter must all survive it.
void TestDbSchema::textSizeIsAdjustedKeepingRowsAndIds()
{
    Layout layout;
    layout.categories.replace(QLatin1String("name TEXT(31)"), QLatin1String("name TEXT(50)"));
    layout.create(m_c);
    // Inserts ids 1 to 5; deleting 3 and 5 then leaves gaps, and the highest id used (5) is no
    // longer present.
    for (const char *name : {"Food", "Rent", "Gone", "Salary", "Newest, deleted"})
        m_c.Execute(QStringLiteral("INSERT INTO categories (name, typeid, groupname) VALUES (:n, "
                                   "1, 'Home')"),
                    {TParam::Text(QStringLiteral("n"), QString::fromUtf8(name))});
    m_c.Execute(QStringLiteral("DELETE FROM categories WHERE catid IN (3, 5)"));
    // Taken with SELECT *, so column order and values must match exactly after the rebuild.
    const QStringList before =
        rowsOf(m_c, QStringLiteral("SELECT * FROM categories ORDER BY catid"));

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    QVERIFY(!checker.ExecutedStatements().isEmpty());

    TFieldList fields;
    const TFieldDescription *name =
        fieldOf(checker, QStringLiteral("categories"), QStringLiteral("name"), fields);
    QVERIFY(name);
    QCOMPARE(name->FieldType, TColumnType::ctString);
    // 31 comes from the application schema, not from the file's 50.
    QCOMPARE(name->Size, 31);
    // The first column must still be a counter after the rebuild, not a plain integer key.
    QCOMPARE(fields.front()->FieldType, TColumnType::ctAutoNumber);
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT * FROM categories ORDER BY catid")), before);
    QCOMPARE(
        indexesOf(checker, QStringLiteral("categories")),
        (QStringList{QStringLiteral("primarykey:catid"), QStringLiteral("groupname:groupname")}));
    // The counter survives the rebuild: the id of the deleted newest row is not given again.
    m_c.Execute(QStringLiteral("INSERT INTO categories (name) VALUES ('Next')"));
    // The counter remembered 5 even after row 5 was deleted, so the next id is 6, not 5 or 3.
    QCOMPARE(m_c.LastInsertId(), 6);

    TSqliteDBSchema again(m_c);
    again.PerformCheck(m_schema);
    QVERIFY(again.ExecutedStatements().isEmpty());
}

// Column names match without regard to letter case, so a column named TDate is not re-added,
// renamed or rebuilt.
void TestDbSchema::columnInOtherLetterCaseIsLeftAlone()
{
    Layout layout;
    layout.transactions.replace(QLatin1String("tdate DATETIME"), QLatin1String("TDate DATETIME"));
    // The index must name TDate too, so that it reads as a match for "tdate" in the same
    // case-insensitive way.
    layout.indexes[1] = QStringLiteral("CREATE INDEX tdate ON transactions (TDate)");
    layout.create(m_c);

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    QVERIFY2(checker.ExecutedStatements().isEmpty(),
             qPrintable(checker.ExecutedStatements().join(QLatin1Char('\n'))));
    // table_info returns one row per column in table order; the second step lands on the second
    // column, and column 1 of that row is the name.
    TSqlStatement info(m_c, QStringLiteral("PRAGMA table_info(transactions)"));
    QVERIFY(info.step() && info.step());
    QCOMPARE(info.columnText(1), QStringLiteral("TDate"));
}

// An index with the expected name but a different column list is dropped and created again rather
// than kept.
void TestDbSchema::indexWithOtherColumnsIsRecreated()
{
    Layout layout;
    layout.indexes[1] = QStringLiteral("CREATE INDEX tdate ON transactions (tdate, tid)");
    layout.create(m_c);

    TSqliteDBSchema checker(m_c);
    // Checked before the check runs, to show that the index was read as "tdate,tid" and so really
    // differs.
    QVERIFY(indexesOf(checker, QStringLiteral("transactions"))
                .contains(QStringLiteral("tdate:tdate,tid")));
    checker.PerformCheck(m_schema);
    QCOMPARE(checker.ExecutedStatements(),
             (QStringList{QStringLiteral("DROP INDEX tdate"),
                          QStringLiteral("CREATE INDEX tdate ON transactions (tdate)")}));
    QVERIFY(
        indexesOf(checker, QStringLiteral("transactions")).contains(QStringLiteral("tdate:tdate")));
}

// Columns, indexes and tables the application does not know about must survive a rebuild of a
// known table.
void TestDbSchema::surplusTablesColumnsAndIndexesSurvive()
{
    Layout layout;
    // notes at 100 forces the rebuild, and memo carries a NOT NULL DEFAULT constraint that the
    // rebuilt table must copy.
    layout.transactions.replace(QLatin1String("notes TEXT(200)"),
                                QLatin1String("notes TEXT(100),memo TEXT(80) NOT NULL DEFAULT ''"));
    layout.create(m_c);
    // A surplus index over the surplus column and a known one; it must be created again on the
    // rebuilt table.
    m_c.Execute(QStringLiteral("CREATE INDEX by_memo ON transactions (memo, tdate)"));
    // The quoted name with a space checks that unknown tables are left alone whatever their name.
    m_c.Execute(QStringLiteral("CREATE TABLE \"my extras\" (k INTEGER, v TEXT)"));
    m_c.Execute(QStringLiteral("INSERT INTO \"my extras\" VALUES (1, 'kept')"));
    m_c.Execute(QStringLiteral("INSERT INTO transactions (tdate, notes, memo) VALUES "
                               "('2024-05-01', 'n', 'my memo')"));

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema); // notes grows to 200 by a rebuild of transactions

    TFieldList fields;
    const TFieldDescription *notes =
        fieldOf(checker, QStringLiteral("transactions"), QStringLiteral("notes"), fields);
    QVERIFY(notes);
    // Grows from 100 to 200; growing cannot cut text, so no length check can refuse it.
    QCOMPARE(notes->Size, 200);
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT tid, notes, memo FROM transactions")),
             QStringList{QStringLiteral("1|n|my memo")});
    QVERIFY(indexesOf(checker, QStringLiteral("transactions"))
                .contains(QStringLiteral("by_memo:memo,tdate")));
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT * FROM \"my extras\"")),
             QStringList{QStringLiteral("1|kept")});
    // The surplus column keeps its constraint.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                             m_c.Execute(QStringLiteral("INSERT INTO transactions (memo) VALUES "
                                                        "(NULL)")));
}

// DropDBIndex must refuse the primary key whatever its letter case, without recording a statement.
void TestDbSchema::primaryKeyIsNeverDropped()
{
    Layout().create(m_c);
    TSqliteDBSchema checker(m_c);
    // Neither call records a statement, showing the name is matched case-insensitively.
    checker.DropDBIndex(QStringLiteral("transactions"), QStringLiteral("primarykey"));
    checker.DropDBIndex(QStringLiteral("transactions"),
                        TIndexDescription(QStringLiteral("PrimaryKey"), QStringLiteral("tid")));
    QVERIFY(checker.ExecutedStatements().isEmpty());

    // Recreating it (a schema that listed it with another definition) never drops the key.
    try {
        // The third argument asks to recreate the index; it may fail, which the test ignores, but
        // it must never emit DROP INDEX primarykey.
        checker.AddDBIndex(QStringLiteral("transactions"),
                           TIndexDescription(QStringLiteral("primarykey"), QStringLiteral("tdate")),
                           true);
    } catch (const TDatabaseError &) {
    }
    QVERIFY(!checker.ExecutedStatements().contains(QStringLiteral("DROP INDEX primarykey")));
    TFieldList fields;
    checker.GetFieldNames(QStringLiteral("transactions"), fields);
    // The counter column is still the autonumber key, so the key was not lost.
    QCOMPARE(fields.front()->FieldType, TColumnType::ctAutoNumber);
    QVERIFY(indexesOf(checker, QStringLiteral("transactions"))
                .contains(QStringLiteral("primarykey:tid")));
}

// A composite PRIMARY KEY on a rowid table still reads as "primarykey", while SQLite's index for
// the UNIQUE column keeps its internal name.
void TestDbSchema::keyOverOtherColumnsReadsAsPrimaryKey()
{
    m_c.Execute(QStringLiteral("CREATE TABLE pairs (code TEXT UNIQUE, a INTEGER, b INTEGER, "
                               "PRIMARY KEY (b, a))"));
    m_c.Execute(QStringLiteral("CREATE INDEX by_code ON pairs (code)"));
    TSqliteDBSchema checker(m_c);
    // Order follows the table's index list: the UNIQUE index first, then the key as b,a in
    // declared order, then the explicit index.
    QCOMPARE(indexesOf(checker, QStringLiteral("pairs")),
             (QStringList{QStringLiteral("sqlite_autoindex_pairs_1:code"),
                          QStringLiteral("primarykey:b,a"), QStringLiteral("by_code:code")}));
    TFieldList fields;
    checker.GetFieldNames(QStringLiteral("pairs"), fields);
    // Column a is INTEGER, but it is not a sole INTEGER PRIMARY KEY, so it reads as a plain long
    // integer.
    QCOMPARE(fields.at(1)->FieldType, TColumnType::ctLongInteger); // not a counter
}

// Shortening must be refused when a stored text is longer than the new size, and nothing may be
// written.
void TestDbSchema::refusedShorteningLeavesTheFileAsItWas()
{
    Layout layout;
    layout.categories.replace(QLatin1String("name TEXT(31)"), QLatin1String("name TEXT(50)"));
    layout.create(m_c);
    // 34 exceeds 31, so cutting to the new size would lose text.
    const QString longName = QStringLiteral("Household repairs and garden tools"); // 34 characters
    m_c.Execute(QStringLiteral("INSERT INTO categories (name) VALUES (:n)"),
                {TParam::Text(QStringLiteral("n"), longName)});
    // Closing first flushes the file so its bytes can be taken as the baseline.
    m_c.Close();
    const QByteArray before = fileBytes(m_file);
    // Reopened without CreateIfMissing, since the file exists.
    m_c.Open(m_file, QString());

    TSqliteDBSchema checker(m_c);
    try {
        checker.PerformCheck(m_schema);
        QFAIL("a longer text was cut");
    } catch (const TDatabaseError &e) {
        // The message must name the table.column and the target size, so a user can see which
        // value is too long.
        QVERIFY2(e.message().contains(QLatin1String("categories.name")), e.what());
        QVERIFY2(e.message().contains(QLatin1String("31")), e.what());
    }
    QVERIFY(checker.ExecutedStatements().isEmpty());
    QCOMPARE(queryOne(m_c, QStringLiteral("SELECT name FROM categories")).toString(), longName);
    m_c.Close();
    // Comparing raw bytes after closing proves the refused check left no change, not even an empty
    // transaction's trace.
    QCOMPARE(fileBytes(m_file), before);
}

// A rebuild that fails halfway must roll back completely, leaving no temporary table and no byte
// changed.
void TestDbSchema::failedRebuildLeavesTheFileAsItWas()
{
    Layout().create(m_c);
    // Two equal values cannot become the table's key: the copy fails after the new table exists.
    m_c.Execute(QStringLiteral("CREATE TABLE extra (a INTEGER, b TEXT(10))"));
    // Two rows with a = 1; making a the autonumber key needs unique values, so the copy into the
    // new table fails.
    m_c.Execute(QStringLiteral("INSERT INTO extra VALUES (1, 'x')"));
    m_c.Execute(QStringLiteral("INSERT INTO extra VALUES (1, 'y')"));
    m_c.Close();
    const QByteArray before = fileBytes(m_file);
    m_c.Open(m_file, QString());

    TSqliteDBSchema checker(m_c);
    // AdjustDBField on its own triggers the rebuild, so the failure comes straight from the copy
    // step.
    QVERIFY_THROWS_EXCEPTION(
        TDatabaseError,
        checker.AdjustDBField(QStringLiteral("extra"),
                              TFieldDescription(QStringLiteral("a"), TColumnType::ctAutoNumber)));
    // At least two statements were recorded before the failure, so the test really covers a
    // rollback after the new table was made.
    QVERIFY(checker.ExecutedStatements().size() >= 2); // the rebuild had started
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT * FROM extra ORDER BY b")),
             (QStringList{QStringLiteral("1|x"), QStringLiteral("1|y")}));
    // No table whose name starts with the rebuild prefix may remain in sqlite_master.
    QCOMPARE(queryOne(m_c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE "
                                          "'penricot_rebuild%'"))
                 .toLongLong(),
             0);
    m_c.Close();
    // Byte equality after close proves the whole rebuild was undone.
    QCOMPARE(fileBytes(m_file), before);
}

// A FLOAT amount column becomes MONEY, and its values are scaled by 10000 into integers.
void TestDbSchema::floatingAmountsBecomeExactMoney()
{
    Layout layout;
    layout.schedule.replace(QLatin1String("inflow MONEY"), QLatin1String("inflow FLOAT"));
    layout.create(m_c);
    // 12.5 stored in the FLOAT column becomes 12.5 × 10000 = 125000; 300 in the already-MONEY
    // outflow stays 300, since only converted columns are scaled.
    m_c.Execute(QStringLiteral("INSERT INTO schedule (inflow, outflow) VALUES (12.5, 300)"));

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    // typeof shows the stored class, so "integer" proves the value is no longer a real.
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT typeof(inflow), inflow, outflow FROM schedule")),
             QStringList{QStringLiteral("integer|125000|300")});
}

// Each row pairs a double stored as a real with the money integer it must become: the value times
// 10000, rounded to the nearest unit.
void TestDbSchema::floatingAmountsRoundToTenThousandths_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<qint64>("money");
    // None of these is exact in binary; most lie just below their decimal.
    QTest::newRow("19.99") << 19.99 << qint64(199900);
    QTest::newRow("-19.99") << -19.99 << qint64(-199900);
    QTest::newRow("0.07") << 0.07 << qint64(700);
    QTest::newRow("1.15") << 1.15 << qint64(11500);
    QTest::newRow("8.2") << 8.2 << qint64(82000);
    QTest::newRow("1234.5678") << 1234.5678 << qint64(12345678);
    // The smallest nonzero money unit, kept with its sign as -1.
    QTest::newRow("-0.0001") << -0.0001 << qint64(-1);
    // 0.1 + 0.2 gives 0.30000000000000004, which scales to 3000.0000000000005 and rounds to 3000.
    QTest::newRow("sum with noise") << 0.1 + 0.2 << qint64(3000);
    // The fifth decimal is cut by rounding: 12345678.9 rounds to 12345679.
    QTest::newRow("more decimals than kept") << 1234.56789 << qint64(12345679);
    QTest::newRow("large") << 99999999.99 << qint64(999999999900);
}

// Each row is stored in two differently declared floating columns, FLOAT and DOUBLE, and both must
// convert alike.
void TestDbSchema::floatingAmountsRoundToTenThousandths()
{
    QFETCH(double, stored);
    QFETCH(qint64, money);
    Layout layout;
    // Only this one fragment in transactions is changed; outflow there stays MONEY and receives
    // the integer 0.
    layout.transactions.replace(QLatin1String("inflow MONEY"), QLatin1String("inflow FLOAT"));
    layout.schedule.replace(QLatin1String("outflow MONEY"), QLatin1String("outflow DOUBLE"));
    layout.create(m_c);
    // ?1 is bound once per statement, so the same stored double reaches both tables.
    for (const char *sql : {"INSERT INTO transactions (inflow, outflow) VALUES (?1, 0)",
                            "INSERT INTO schedule (inflow, outflow) VALUES (0, ?1)"}) {
        TSqlStatement insert(m_c, QString::fromLatin1(sql));
        // Binds the double as a real so it is stored as a floating value, which is the state the
        // conversion has to handle.
        insert.bindStorage(1, stored);
        insert.execute();
    }
    const auto amounts = [&] {
        return rowsOf(m_c,
                      QStringLiteral("SELECT typeof(inflow), inflow FROM transactions "
                                     "UNION ALL SELECT typeof(outflow), outflow FROM schedule"));
    };
    // For the row 19.99 this is "integer|199900".
    const QString expected = QStringLiteral("integer|") + QString::number(money);

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    QCOMPARE(amounts(), (QStringList{expected, expected}));

    // Converted once: the next opening finds money and leaves it alone.
    m_c.Close();
    m_c.Open(m_file, QString());
    TSqliteDBSchema again(m_c);
    again.PerformCheck(m_schema);
    // Now MONEY, the columns are not scaled again; a second pass would multiply by 10000 once
    // more.
    QVERIFY(again.ExecutedStatements().isEmpty());
    QCOMPARE(amounts(), (QStringList{expected, expected}));
}

// Both strings are exactly 31 characters long; the second has letters that take two bytes in
// UTF-8.
void TestDbSchema::textThatFitsExactlySurvivesShortening_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("31 letters") << QStringLiteral("Household repairs and garden to");
    // Its UTF-8 form exceeds 31 bytes, so the length check must count characters, not bytes, or it
    // would refuse this text.
    QTest::newRow("31 characters, some of two bytes")
        << QStringLiteral("Überweisungen für Gärten & Höfe");
}

void TestDbSchema::textThatFitsExactlySurvivesShortening()
{
    QFETCH(QString, text);
    // Guards the data itself: every character here is one UTF-16 unit, so size() is the character
    // count.
    QCOMPARE(text.size(), 31);
    Layout layout;
    layout.categories.replace(QLatin1String("name TEXT(31)"), QLatin1String("name TEXT(50)"));
    layout.create(m_c);
    m_c.Execute(QStringLiteral("INSERT INTO categories (name) VALUES (:n)"),
                {TParam::Text(QStringLiteral("n"), text)});

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    TFieldList fields;
    const TFieldDescription *name =
        fieldOf(checker, QStringLiteral("categories"), QStringLiteral("name"), fields);
    QVERIFY(name);
    QCOMPARE(name->Size, 31);
    QCOMPARE(queryOne(m_c, QStringLiteral("SELECT name FROM categories")).toString(), text);
}

// An INTEGER PRIMARY KEY without AUTOINCREMENT is rebuilt into a counter whose next value
// continues past the largest id present.
void TestDbSchema::keyWithoutCounterGetsOne()
{
    Layout layout;
    layout.catimle.replace(QLatin1String("CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT"),
                           QLatin1String("PRIMARY KEY"));
    layout.create(m_c);
    // Ids 1 to 3; deleting 3 leaves a plain rowid key that would reuse it.
    for (int i = 0; i < 3; ++i)
        m_c.Execute(QStringLiteral("INSERT INTO catimle (pattern) VALUES ('p')"));
    // Removes the highest row, so a plain key would give 3 again.
    m_c.Execute(QStringLiteral("DELETE FROM catimle WHERE cilid = 3"));

    TSqliteDBSchema checker(m_c);
    checker.PerformCheck(m_schema);
    TFieldList fields;
    checker.GetFieldNames(QStringLiteral("catimle"), fields);
    QCOMPARE(fields.front()->FieldType, TColumnType::ctAutoNumber);
    QCOMPARE(rowsOf(m_c, QStringLiteral("SELECT cilid FROM catimle")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The new counter starts at the largest present id (2), so 'q' gets 3; after 3 is deleted the
    // counter still gives 4 to 'r', which a plain key would not.
    m_c.Execute(QStringLiteral("INSERT INTO catimle (pattern) VALUES ('q')"));
    m_c.Execute(QStringLiteral("DELETE FROM catimle WHERE cilid = 3"));
    m_c.Execute(QStringLiteral("INSERT INTO catimle (pattern) VALUES ('r')"));
    QCOMPARE(m_c.LastInsertId(), 4);
}

// A failing CREATE TABLE must be reported and must end the whole check without leaving other
// tables behind.
void TestDbSchema::createTableFailureStopsTheCheck()
{
    // A view holds the name of the first table: creating that table fails.
    m_c.Execute(QStringLiteral("CREATE VIEW categories AS SELECT 1 AS x"));
    // This checker is used only to call CreateTable by hand on the name the view already holds.
    TSqliteDBSchema checker(m_c);
    // The first table in the schema is blocked by the view, so CreateTable returns false and keeps
    // the engine's message.
    QVERIFY(!checker.CreateTable(*m_schema.TableByName(QStringLiteral("categories"))));
    QVERIFY(checker.LastCreateError().contains(QLatin1String("already exists")));
    // A structure with no fields cannot be created either; across the two failures only one
    // statement is recorded.
    QVERIFY(!checker.CreateTable(TTableStructure(QStringLiteral("nothing"))));
    QCOMPARE(checker.ExecutedStatements().size(), 1);

    // The whole upgrade is one transaction: the error is reported and no other table is made.
    TSqliteDBSchema full(m_c);
    // PerformCheck turns the failure into TDatabaseError, and the transaction is rolled back.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, full.PerformCheck(m_schema));
    QStringList tables;
    full.GetTableNames(tables);
    // The view is not listed as a table, and every table created before the failure was rolled
    // back, so the list is empty.
    QVERIFY(tables.isEmpty());
}

// Maps a declared SQL type text, plus whether the column is the counter key, to a column type and
// size.
void TestDbSchema::columnTypeFromDeclared_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<bool>("autoNumber");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    using enum TColumnType;
    // The same "INTEGER" text is a counter only when autoNumber is set; otherwise it is a long
    // integer.
    QTest::newRow("key") << "INTEGER" << true << int(ctAutoNumber) << 0;
    QTest::newRow("text(31)") << "TEXT(31)" << false << int(ctString) << 31;
    QTest::newRow("varchar spaced") << "varchar ( 63 )" << false << int(ctString) << 63;
    // A text type with no size in parentheses gets the default size 255.
    QTest::newRow("text without size") << "TEXT" << false << int(ctString) << 255;
    QTest::newRow("tinyint") << "TINYINT" << false << int(ctByte) << 0;
    // smallint maps to the byte type just as tinyint does, and case does not matter.
    QTest::newRow("smallint") << "smallint" << false << int(ctByte) << 0;
    QTest::newRow("integer") << "INTEGER" << false << int(ctLongInteger) << 0;
    QTest::newRow("money") << "MONEY" << false << int(ctCurrency) << 0;
    // A DECIMAL with precision and scale reads as currency, with no size.
    QTest::newRow("decimal(19,4)") << "DECIMAL(19,4)" << false << int(ctCurrency) << 0;
    QTest::newRow("float") << "FLOAT" << false << int(ctNumber) << 0;
    QTest::newRow("datetime") << "DATETIME" << false << int(ctDateTime) << 0;
    QTest::newRow("date") << "date" << false << int(ctDateTime) << 0;
    // An empty declaration, which SQLite allows, gives the unknown type.
    QTest::newRow("no type") << "" << false << int(ctUnknown) << 0;
    QTest::newRow("blob") << "BLOB" << false << int(ctBlob) << 0;
}

void TestDbSchema::columnTypeFromDeclared()
{
    QFETCH(QString, declared);
    QFETCH(bool, autoNumber);
    QFETCH(int, type);
    QFETCH(int, size);
    // The enums are compared as int, since the data table stores them that way.
    const TDeclaredType t = ColumnTypeFromDeclared(declared, autoNumber);
    QCOMPARE(int(t.type), type);
    QCOMPARE(t.size, size);
}

// Runs without a GUI application object, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestDbSchema)
#include "tst_db_schema.moc"
