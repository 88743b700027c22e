/*
 * Checks the in-code model of the budget file's tables. TApplicationSchema holds the tables in a
 * fixed order, each TTableStructure keeps its fields and indexes under lower-cased names, and
 * TFieldDescription turns a column type and size into an SQL column clause. The slots compare
 * table and index names, lookups, the clause for each type, and the generated CREATE TABLE and
 * CREATE INDEX text in two forms: the plain one, and the documented one with COUNTER keys. Each
 * slot builds its own schema or table, so no state is shared and the order of the slots does not
 * matter.
 */
#include "store/schema_model.h"

#include <QTest>

class TestSchemaModel : public QObject
{
    Q_OBJECT

private slots:
    void tablesInOrder();
    void namesHeldInLowerCase();
    // clauses_data and clauses form one data-driven test: Qt Test runs clauses once for each row
    // added here.
    void clauses_data();
    void clauses();
    void createStatements();
    void documentedLayout();
};

void TestSchemaModel::tablesInOrder()
{
    const TApplicationSchema schema;
    // The comparison is exact, so adding, dropping or reordering a table changes this list and
    // also the documented layout below.
    QCOMPARE(
        schema.TableNames(),
        (QStringList{QStringLiteral("categories"), QStringLiteral("schedule"),
                     QStringLiteral("transactions"), QStringLiteral("catimle"),
                     QStringLiteral("monthtotals"), QStringLiteral("monthtotalsmark"),
                     QStringLiteral("penricot_history"), QStringLiteral("penricot_historychanges"),
                     QStringLiteral("penricot_budget")}));
    // The lookup ignores case: "Transactions" finds the table stored as "transactions", and an
    // unknown name such as "nope" gives null.
    const TTableStructure *t = schema.TableByName(QStringLiteral("Transactions"));
    QVERIFY(t);
    QStringList indexes;
    // Each entry is the index name and its definition joined by a colon. Every transactions index
    // covers one column and is named after it, in declaration order.
    for (const auto &i : t->Indexes)
        indexes << i->Name + QLatin1Char(':') + i->Definition;
    QCOMPARE(indexes,
             (QStringList{QStringLiteral("tdate:tdate"), QStringLiteral("catid:catid"),
                          QStringLiteral("typeid:typeid"), QStringLiteral("atid:atid"),
                          QStringLiteral("reference:reference"), QStringLiteral("stamp:stamp")}));
    // PrimaryKey() resolves to the tid field. The schedule table declares no index, so its count
    // is zero.
    QCOMPARE(t->PrimaryKey()->Name, QStringLiteral("tid"));
    QCOMPARE(schema.TableByName(QStringLiteral("schedule"))->Indexes.size(), size_t(0));
    QVERIFY(!schema.TableByName(QStringLiteral("nope")));
}

void TestSchemaModel::namesHeldInLowerCase()
{
    // Names given in mixed case are stored lower-cased, and an index definition is lower-cased as
    // a whole, so "TDate,TId" becomes "tdate,tid".
    TTableStructure table(QStringLiteral("MyTable"));
    const TFieldDescription &f = table.AddField(QStringLiteral("TDate"), TColumnType::ctDateTime);
    const TIndexDescription &i =
        table.AddIndex(QStringLiteral("TDate"), QStringLiteral("TDate,TId"));
    QCOMPARE(table.Name, QStringLiteral("mytable"));
    QCOMPARE(f.Name, QStringLiteral("tdate"));
    QCOMPARE(i.Definition, QStringLiteral("tdate,tid"));
    // FieldByName ignores case and returns the same object that AddField handed back.
    QCOMPARE(table.FieldByName(QStringLiteral("TDATE")), &f);
}

void TestSchemaModel::clauses_data()
{
    // The type goes into a Qt Test column as an int, and clauses converts it back to TColumnType.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("clause");
    // Size only shows in text clauses: 63 gives TEXT(63), and the other types ignore the 0 they
    // are given.
    QTest::newRow("string") << int(TColumnType::ctString) << 63 << QStringLiteral("col TEXT(63)");
    QTest::newRow("autonumber")
        << int(TColumnType::ctAutoNumber) << 0
        << QStringLiteral("col INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT");
    QTest::newRow("long") << int(TColumnType::ctLongInteger) << 0 << QStringLiteral("col INTEGER");
    QTest::newRow("byte") << int(TColumnType::ctByte) << 0 << QStringLiteral("col TINYINT");
    QTest::newRow("number") << int(TColumnType::ctNumber) << 0 << QStringLiteral("col FLOAT");
    QTest::newRow("currency") << int(TColumnType::ctCurrency) << 0 << QStringLiteral("col MONEY");
    QTest::newRow("datetime") << int(TColumnType::ctDateTime) << 0
                              << QStringLiteral("col DATETIME");
    // An unknown type falls back to TEXT(10), even though its row gives size 0.
    QTest::newRow("unknown") << int(TColumnType::ctUnknown) << 0 << QStringLiteral("col TEXT(10)");
}

void TestSchemaModel::clauses()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, clause);
    // Every row uses the name "Col", which appears as "col" in the clause: the same lower-casing
    // as for tables.
    const TFieldDescription f(QStringLiteral("Col"), TColumnType(type), size);
    QCOMPARE(f.ColumnClause(), clause);
}

void TestSchemaModel::createStatements()
{
    const TApplicationSchema schema;
    const TTableStructure *categories = schema.TableByName(QStringLiteral("categories"));
    // In the plain form the autonumber key is declared inline on its column, and fields are joined
    // by commas without spaces. The string widths (31 here) come from the schema.
    QCOMPARE(categories->CreateTableStatement(),
             QStringLiteral("CREATE TABLE categories (catid INTEGER CONSTRAINT PrimaryKey PRIMARY "
                            "KEY AUTOINCREMENT,name TEXT(31),typeid TINYINT,color TEXT(31),"
                            "backcolor TEXT(31),groupname TEXT(31))"));
    // Indexes.front() is the first index declared for categories, groupname. Its statement names
    // the table and puts the definition in parentheses.
    QCOMPARE(categories->CreateIndexStatement(*categories->Indexes.front()),
             QStringLiteral("CREATE INDEX groupname ON categories (groupname)"));
}

// The layout as it is documented for the file format, statement by statement.
void TestSchemaModel::documentedLayout()
{
    const TApplicationSchema schema;
    QStringList statements;
    // Statements are collected table by table in FTables order, each CREATE TABLE followed by that
    // table's indexes, so the expected list interleaves them the same way.
    for (const auto &table : schema.FTables) {
        statements << table->JetCreateTableStatement();
        for (const auto &index : table->Indexes)
            statements << table->CreateIndexStatement(*index);
    }
    // In the documented form an autonumber column becomes COUNTER with a separate PRIMARY KEY
    // constraint. monthtotals and monthtotalsmark have no such column and carry no constraint, and
    // multi-column definitions such as (ym,catid) keep their column order.
    const QStringList expected{
        QStringLiteral("CREATE TABLE categories (catid COUNTER, CONSTRAINT PrimaryKey PRIMARY KEY "
                       "(catid),name TEXT(31),typeid TINYINT,color TEXT(31),backcolor TEXT(31),"
                       "groupname TEXT(31))"),
        QStringLiteral("CREATE INDEX groupname ON categories (groupname)"),
        QStringLiteral("CREATE TABLE schedule (atid COUNTER, CONSTRAINT PrimaryKey PRIMARY KEY "
                       "(atid),tnext DATETIME,tend DATETIME,stype TINYINT,inflow MONEY,outflow "
                       "MONEY,catid INTEGER,typeid TINYINT,notes TEXT(200),hold TINYINT)"),
        QStringLiteral("CREATE TABLE transactions (tid COUNTER, CONSTRAINT PrimaryKey PRIMARY KEY "
                       "(tid),tdate DATETIME,inflow MONEY,outflow MONEY,catid INTEGER,typeid "
                       "TINYINT,atid INTEGER,notes TEXT(200),reference TEXT(63),account TEXT(24),"
                       "stamp DATETIME)"),
        QStringLiteral("CREATE INDEX tdate ON transactions (tdate)"),
        QStringLiteral("CREATE INDEX catid ON transactions (catid)"),
        QStringLiteral("CREATE INDEX typeid ON transactions (typeid)"),
        QStringLiteral("CREATE INDEX atid ON transactions (atid)"),
        QStringLiteral("CREATE INDEX reference ON transactions (reference)"),
        QStringLiteral("CREATE INDEX stamp ON transactions (stamp)"),
        QStringLiteral("CREATE TABLE catimle (cilid COUNTER, CONSTRAINT PrimaryKey PRIMARY KEY "
                       "(cilid),patterntype TINYINT,pattern TEXT(200),catid INTEGER,vorder "
                       "INTEGER)"),
        QStringLiteral("CREATE TABLE monthtotals (ym TEXT(7),catid INTEGER,tcount INTEGER,inflow "
                       "MONEY,outflow MONEY,net MONEY)"),
        QStringLiteral("CREATE INDEX monthtotalsym ON monthtotals (ym,catid)"),
        QStringLiteral("CREATE TABLE monthtotalsmark (rowcount INTEGER,lastid INTEGER,lastseq "
                       "INTEGER,laststamp DATETIME,laststamprows INTEGER,cacheversion INTEGER)"),
        QStringLiteral("CREATE TABLE penricot_history (hid COUNTER, CONSTRAINT PrimaryKey PRIMARY "
                       "KEY (hid),htime DATETIME,description TEXT(200),changecount INTEGER,kind "
                       "TINYINT,undone TINYINT,changes BLOB)"),
        QStringLiteral("CREATE TABLE penricot_historychanges (cid COUNTER, CONSTRAINT PrimaryKey "
                       "PRIMARY KEY (cid),hid INTEGER,part INTEGER,data BLOB)"),
        QStringLiteral("CREATE INDEX penricot_historychangeshid ON penricot_historychanges "
                       "(hid,part)"),
        QStringLiteral("CREATE TABLE penricot_budget (budid COUNTER, CONSTRAINT PrimaryKey "
                       "PRIMARY KEY (budid),catid INTEGER,ym INTEGER,amount MONEY)"),
        QStringLiteral("CREATE INDEX penricot_budgetcat ON penricot_budget (catid,ym)"),
    };
    QCOMPARE(statements, expected);
}

QTEST_GUILESS_MAIN(TestSchemaModel)
#include "tst_schema_model.moc"
