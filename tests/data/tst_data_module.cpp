/*
 * Tests the Tdm data module against a real database file that is created fresh in a temporary
 * directory for each test. init opens the module with CreateIfMissing, and each test then seeds
 * rows, either through raw SQL in addTransaction or through the updatable row. The tests check the
 * module's one-value readers, the period-bound datasets, the parameter refresh, the requery and
 * the money handling. Money columns hold whole integers at four decimal places, so the tests
 * compare both the raw integer and the converted amount. The cases also cover what each call
 * returns when the connection is closed, when there are no rows, or when a name, field or password
 * is wrong.
 */
#include "data/data_module.h"
#include "ledger/business_model.h"
#include "shell/date_utils.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Turns a calendar date into the double date value that the module's date APIs take. Whole days
// are integers, so adding 0.5 gives noon, as the stamp check in
// appendAndEditThroughTheUpdatableRow shows.
double day(int y, int m, int d)
{
    return DateToDouble(QDate(y, m, d));
}

// Selects a half-open period: rows on from_date are included and rows on to_date are not. Several
// tests reuse it through the module's period helpers, which bind :from_date and :to_date.
const QString kPeriodSql = QStringLiteral(
    "select t.*, c.name from transactions t left join categories c on c.catid=t.catid where "
    "tdate >= :from_date and tdate < :to_date\r\norder by tdate");

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void notConnectedRunsNothing();
    void countAndMinimumOverNoRows();
    void getOneFieldReadsOneRow();
    void unsafeNamesAreRefused();
    void appendAndEditThroughTheUpdatableRow();
    void periodParameters();
    void fromDateWithTimeIsBoundAsItsDay();
    void refreshParameter_data();
    void refreshParameter();
    void requeryRerunsOnlyThatQuery();
    void moneyReadsExactly();
    void categorySummaryShape();
    void millionDimesSumExactly();
    void passwordFailureIsRecognised();
    void idAndDateFields();

private:
    // Inserts one row with raw SQL so that seeding does not depend on the code under test. inflow
    // and outflow are raw integer money units (10000 is 1.00), and typeid is always 1.
    void addTransaction(const QString &date, qint64 inflow, qint64 outflow, int catid,
                        const QString &notes = QString());

    // Holds the database file for one test. It is replaced in the next init, and the old directory
    // is removed when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The module under test. cleanup resets it so that its connection closes before the temporary
    // directory holding the file is removed.
    std::unique_ptr<Tdm> m_dm;
};

// Gives each test its own new database file, with no password, so that row ids start at 1 and no
// rows leak from one test into the next.
void TestDataModule::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dm = std::make_unique<Tdm>();
    m_dm->SetConnectionParameters(m_dir->filePath(QStringLiteral("budget.pnrc")), QString());
    m_dm->DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
    QVERIFY(m_dm->CheckConnection());
    // On a freshly created file, the test expects CheckDatabase to report 19 entries. The same
    // call reports none once the connection is closed or when an existing file is reopened.
    QCOMPARE(m_dm->CheckDatabase().size(), 19);
}

void TestDataModule::cleanup()
{
    m_dm.reset();
}

void TestDataModule::addTransaction(const QString &date, qint64 inflow, qint64 outflow, int catid,
                                    const QString &notes)
{
    m_dm->Connection().Execute(
        QStringLiteral("INSERT INTO transactions (tdate, inflow, outflow, catid, typeid, notes) "
                       "VALUES (:d, :i, :o, :c, 1, :n)"),
        {TParam::Text(QStringLiteral("d"), date), TParam::Integer(QStringLiteral("i"), inflow),
         TParam::Integer(QStringLiteral("o"), outflow), TParam::Integer(QStringLiteral("c"), catid),
         TParam::Text(QStringLiteral("n"), notes)});
}

// Once the connection is closed, every reader returns its empty form: an invalid QVariant, 0.0, 0
// or a null pointer. None of them throws, and no SQL reaches the database.
void TestDataModule::notConnectedRunsNothing()
{
    addTransaction(QStringLiteral("2024-01-01"), 10000, 0, 1);
    m_dm->DBConnectionClose();
    QVERIFY(!m_dm->CheckConnection());

    const QString sql = QStringLiteral("SELECT count(*) FROM transactions");
    QVERIFY(!m_dm->GetOne(sql).isValid());
    QCOMPARE(m_dm->GetOneDate(QStringLiteral("SELECT MAX(tdate) FROM transactions")), 0.0);
    QCOMPARE(m_dm->GetOneMoney(QStringLiteral("SELECT sum(inflow) FROM transactions")), 0);
    QVERIFY(!m_dm->GetOneField(QStringLiteral("transactions"), QStringLiteral("tid"),
                               QStringLiteral("inflow"), 1)
                 .isValid());
    QCOMPARE(m_dm->GetOneDateField(QStringLiteral("transactions"), QStringLiteral("tid"),
                                   QStringLiteral("tdate"), 1),
             0.0);
    QVERIFY(!m_dm->GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid"), 1));
    QVERIFY(!m_dm->GetTable(QStringLiteral("transactions")));
    QVERIFY(!m_dm->GetDataSetPrepare(kPeriodSql, day(2024, 1, 1), day(2024, 2, 1)));
    QVERIFY(!m_dm->CreateQuery(sql));
    QVERIFY(
        !m_dm->GetOnePrepare(kPeriodSql, QStringLiteral("tid"), day(2024, 1, 1), day(2024, 2, 1))
             .isValid());
    QCOMPARE(m_dm->GetOnePrepareDouble(kPeriodSql, QStringLiteral("inflow"), day(2024, 1, 1),
                                       day(2024, 2, 1)),
             0.0);
    // Checking the database without a connection reports nothing, instead of the 19 entries init
    // sees.
    QVERIFY(m_dm->CheckDatabase().isEmpty());
    // Even SQL that would fail is not run.
    QVERIFY(!m_dm->GetOne(QStringLiteral("SELECT * FROM no_such_table")).isValid());
    // A plain close is not a password failure, so the flag stays false.
    QVERIFY(!m_dm->IsPasswordFailed());
}

// Aggregates over no rows behave differently: count(*) yields a valid 0, while MIN yields SQL
// NULL. The module returns that NULL as an invalid QVariant, and the date reader turns it into
// 0.0.
void TestDataModule::countAndMinimumOverNoRows()
{
    const QString countSql =
        QStringLiteral("SELECT count(*) as count1 from transactions where catid=:catid");
    const TParams five{TParam::Integer(QStringLiteral("catid"), 5)};
    const QVariant none = m_dm->GetOne(countSql, QStringLiteral("count1"), five);
    QVERIFY(none.isValid());
    QCOMPARE(none.toLongLong(), 0);

    const QString minSql = QStringLiteral("SELECT MIN(tdate) FROM transactions");
    QVERIFY(m_dm->GetOne(minSql).isNull());
    QVERIFY(!m_dm->GetOne(minSql).isValid());
    QCOMPARE(m_dm->GetOneDate(minSql), 0.0);
    // A plain select that finds no row at all also reads as date 0.0.
    QCOMPARE(m_dm->GetOneDate(QStringLiteral("SELECT tdate FROM transactions")), 0.0);

    // Two rows use catid 5 and one uses catid 6, so the count is 2. The minimum date is
    // 2023-12-31, earlier than both 2024 rows, and the maximum is 2024-03-10.
    addTransaction(QStringLiteral("2024-03-10"), 0, 10000, 5);
    addTransaction(QStringLiteral("2023-12-31"), 0, 20000, 5);
    addTransaction(QStringLiteral("2024-01-01"), 0, 30000, 6);
    QCOMPARE(m_dm->GetOne(countSql, QStringLiteral("count1"), five).toLongLong(), 2);
    QCOMPARE(m_dm->GetOneDate(minSql), day(2023, 12, 31));
    QCOMPARE(m_dm->GetOneDate(QStringLiteral("SELECT MAX(tdate) as lastdate FROM transactions"),
                              QStringLiteral("lastdate")),
             day(2024, 3, 10));
    // A field the query does not have is an error, not a silent null.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, m_dm->GetOne(countSql, QStringLiteral("nope"), five));
}

void TestDataModule::getOneFieldReadsOneRow()
{
    addTransaction(QStringLiteral("2024-02-29"), 123456, 0, 3, QStringLiteral("Leap day"));
    const QString t = QStringLiteral("transactions");
    const QString id = QStringLiteral("tid");
    QVERIFY(!m_dm->GetOneField(t, id, QStringLiteral("notes"), 999).isValid());
    QCOMPARE(m_dm->GetOneDateField(t, id, QStringLiteral("tdate"), 999), 0.0);
    QCOMPARE(m_dm->GetOneField(t, id, QStringLiteral("notes"), 1).toString(),
             QStringLiteral("Leap day"));
    // A money column comes as its amount.
    QCOMPARE(m_dm->GetOneField(t, id, QStringLiteral("inflow"), 1).toDouble(), 12.3456);
    // An empty field name reads the first column, which here is tid, and the only row's tid is 1.
    QCOMPARE(m_dm->GetOneField(t, id, QString(), 1).toLongLong(), 1); // first column
    QCOMPARE(m_dm->GetOneDateField(t, id, QStringLiteral("tdate"), 1), day(2024, 2, 29));
    // stamp was never set by addTransaction, so it is NULL and reads as date 0.0.
    QCOMPARE(m_dm->GetOneDateField(t, id, QStringLiteral("stamp"), 1), 0.0);
}

// Table and column names go into the SQL text as written, so the module must throw on anything
// that is not a plain identifier. The final count shows that the table named in the injected text
// still exists and is untouched.
void TestDataModule::unsafeNamesAreRefused()
{
    addTransaction(QStringLiteral("2024-01-01"), 1, 0, 1);
    QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                             m_dm->GetOneField(QStringLiteral("transactions; DROP TABLE catimle"),
                                               QStringLiteral("tid"), QString(), 1));
    QVERIFY_THROWS_EXCEPTION(
        TDatabaseError,
        m_dm->GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid=tid OR 1"), 1));
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, m_dm->GetTable(QStringLiteral("x y")));
    QCOMPARE(m_dm->GetOne(QStringLiteral("SELECT count(*) FROM catimle")).toLongLong(), 0);
}

// GetOneForUpdate with id 0 matches no row, but it still knows the table's columns. This lets
// Append build a new row from nothing.
void TestDataModule::appendAndEditThroughTheUpdatableRow()
{
    auto row = m_dm->GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid"), 0);
    QVERIFY(row);
    QVERIFY(row->IsEmpty());
    QVERIFY(row->FieldIndex(QStringLiteral("stamp")) >= 0); // columns known without rows
    row->Append();
    // The tdate value includes a time of 18:00, but the column stores only the day, as the
    // concatenated check below shows ("2024-04-01").
    row->FieldByName(QStringLiteral("tdate")).SetAsDate(day(2024, 4, 1) + 0.75);
    row->FieldByName(QStringLiteral("outflow")).SetAsCurrency(19.99);
    row->FieldByName(QStringLiteral("notes")).SetAsString(QStringLiteral("Dinner \"out\"; 'tip'"));
    row->FieldByName(QStringLiteral("stamp")).SetAsDateTime(day(2024, 4, 1) + 0.5);
    row->FieldByName(QStringLiteral("typeid")).SetAsInteger(1);
    // Post writes the row and then fills in the generated tid. The first row in a fresh file gets
    // 1.
    row->Post();
    const qint64 first = row->FieldByName(QStringLiteral("tid")).AsInteger();
    QCOMPARE(first, 1);
    QCOMPARE(row->FieldByName(QStringLiteral("outflow")).AsFloat(), 19.99);

    const QString t = QStringLiteral("transactions");
    const QString id = QStringLiteral("tid");
    // This reads the stored text directly: 19.99 is kept as 199900 units, and stamp 0.5 of a day
    // is kept as 12:00:00.
    QCOMPARE(m_dm->GetOne(QStringLiteral("SELECT tdate || '/' || outflow || '/' || stamp FROM "
                                         "transactions"))
                 .toString(),
             QStringLiteral("2024-04-01/199900/2024-04-01 12:00:00"));
    // Quotes and a semicolon in the notes come back unchanged, which shows the value was bound as
    // a parameter and not spliced into the SQL.
    QCOMPARE(m_dm->GetOneField(t, id, QStringLiteral("notes"), first).toString(),
             QStringLiteral("Dinner \"out\"; 'tip'"));

    // Edit changes only what was set.
    auto edit = m_dm->GetOneForUpdate(t, id, first);
    // Looking up an existing id gives exactly one row to edit.
    QCOMPARE(edit->RecordCount(), 1);
    edit->Edit();
    edit->FieldByName(QStringLiteral("outflow")).SetAsCurrency(25);
    // Posting after Edit changes outflow to 25 (250000 units) and clears catid. The notes check
    // below confirms that untouched columns keep their values.
    edit->FieldByName(QStringLiteral("catid")).SetNull();
    edit->Post();
    QCOMPARE(m_dm->GetOneMoney(QStringLiteral("SELECT outflow FROM transactions")), 250000);
    QCOMPARE(m_dm->GetOneField(t, id, QStringLiteral("notes"), first).toString(),
             QStringLiteral("Dinner \"out\"; 'tip'"));

    // A deleted newest row's id is never given again.
    edit->Delete();
    // The row is gone, yet the next Append below is given tid 2, not 1, so ids of deleted rows are
    // not reused.
    QCOMPARE(m_dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toLongLong(), 0);
    auto next = m_dm->GetOneForUpdate(t, id, 0);
    next->Append();
    next->Post();
    QCOMPARE(next->FieldByName(QStringLiteral("tid")).AsInteger(), 2);

    // Writing outside Edit/Append is refused.
    auto browse = m_dm->GetOneForUpdate(t, id, 2);
    // A row that was only browsed (no Edit or Append) throws on any setter, even a setter given an
    // empty value.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                             browse->FieldByName(QStringLiteral("notes")).SetAsString(QString()));
}

// PrepareDataSet returns true only when a bound value actually changes. Calling it again with
// equal bounds returns false, so the caller can skip the requery.
void TestDataModule::periodParameters()
{
    addTransaction(QStringLiteral("2024-02-29"), 0, 100, 1); // before
    addTransaction(QStringLiteral("2024-03-01"), 0, 200, 1);
    addTransaction(QStringLiteral("2024-03-31"), 0, 300, 1);
    addTransaction(QStringLiteral("2024-04-01"), 0, 400, 1); // the to date itself is excluded

    auto q = m_dm->CreateQuery(kPeriodSql);
    QVERIFY(q);
    QVERIFY(m_dm->PrepareDataSet(*q, day(2024, 3, 1), day(2024, 4, 1)));
    QVERIFY(!m_dm->PrepareDataSet(*q, day(2024, 3, 1), day(2024, 4, 1)));
    // Only one bound changing is a change too.
    QVERIFY(m_dm->PrepareDataSet(*q, day(2024, 3, 1), day(2024, 4, 2)));
    // Going back to the earlier bounds counts as a change again, because the last bound values
    // were the ones from the line before.
    QVERIFY(m_dm->PrepareDataSet(*q, day(2024, 3, 1), day(2024, 4, 1)));
    q->Open();
    // From 2024-03-01 up to but not including 2024-04-01, only the rows on 03-01 (200) and 03-31
    // (300) qualify, in date order.
    QCOMPARE(q->RecordCount(), 2);
    QCOMPARE(q->FieldByName(QStringLiteral("outflow")).AsMoney(), 200);
    q->Next();
    QCOMPARE(q->FieldByName(QStringLiteral("tdate")).AsDateTime(), day(2024, 3, 31));
    q->Next();
    QVERIFY(q->Eof());

    // February of 2024 holds only the 02-29 row.
    const auto prepared = m_dm->GetDataSetPrepare(kPeriodSql, day(2024, 2, 1), day(2024, 3, 1));
    QCOMPARE(prepared->RecordCount(), 1);
    const QString sumSql = QStringLiteral("SELECT sum(outflow) AS amount FROM transactions "
                                          "WHERE tdate >= :from_date and tdate < :to_date");
    // All four rows fall in 2024: 100+200+300+400 = 1000 raw units.
    QCOMPARE(m_dm->GetOnePrepareMoney(sumSql, QStringLiteral("amount"), day(2024, 1, 1),
                                      day(2025, 1, 1)),
             1000);
    // March holds 200+300 = 500. The plain GetOnePrepare returns the raw integer, not the money
    // amount.
    QCOMPARE(m_dm->GetOnePrepare(sumSql, QStringLiteral("amount"), day(2024, 3, 1), day(2024, 4, 1))
                 .toLongLong(),
             500);
    // The double reader converts units, so April's single row of 400 units reads as 0.04.
    QCOMPARE(m_dm->GetOnePrepareDouble(
                 QStringLiteral("SELECT outflow FROM transactions WHERE tdate >= :from_date "
                                "and tdate < :to_date"),
                 QStringLiteral("outflow"), day(2024, 4, 1), day(2024, 5, 1)),
             0.04);
    // No rows in 2025 make the sum NULL, which reads as 0.0.
    QCOMPARE(m_dm->GetOnePrepareDouble(sumSql, QStringLiteral("amount"), day(2025, 1, 1),
                                       day(2026, 1, 1)),
             0.0);
}

// Both bounds are cut down to their day before binding. A from time of 14:30 becomes the start of
// 03-05, and the to value of 03-06 plus 0.9 becomes 03-06, so only the 03-05 row is selected.
void TestDataModule::fromDateWithTimeIsBoundAsItsDay()
{
    addTransaction(QStringLiteral("2010-03-05"), 0, 100, 1);
    addTransaction(QStringLiteral("2010-03-06"), 0, 100, 1);
    const double at1430 = day(2010, 3, 5) + 14.5 / 24;
    auto q = m_dm->GetDataSetPrepare(kPeriodSql, at1430, day(2010, 3, 6) + 0.9);
    QCOMPARE(q->FindParam(QStringLiteral("from_date"))->Value.toDouble(), day(2010, 3, 5));
    QCOMPARE(q->FindParam(QStringLiteral("to_date"))->Value.toDouble(), day(2010, 3, 6));
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName(QStringLiteral("tdate")).AsString(), QStringLiteral("2010-03-05"));
    // The same day at another time is no change.
    QVERIFY(!m_dm->PrepareDataSet(*q, day(2010, 3, 5) + 0.1, day(2010, 3, 6)));
}

// Each row gives the parameter name, the value to set, the type, whether RefreshParameter should
// report a change, and the value expected afterwards. An invalid stored value means no parameter
// should be found.
void TestDataModule::refreshParameter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("no such parameter")
        << "nope" << QVariant(qint64(1)) << int(TParamType::ptInteger) << false << QVariant();
    QTest::newRow("first value") << "catid" << QVariant(qint64(5)) << int(TParamType::ptInteger)
                                 << true << QVariant(qint64(5));
    QTest::newRow("parameter names ignore case")
        << "CatId" << QVariant(qint64(5)) << int(TParamType::ptInteger) << true
        << QVariant(qint64(5));
    // A value that cannot be read as a date is stored as date 0.0. It still counts as a change,
    // because the parameter had no value before.
    QTest::newRow("value that is no date becomes date 0")
        << "from_date" << QVariant(QStringLiteral("not a date")) << int(TParamType::ptDate) << true
        << QVariant(0.0);
}

void TestDataModule::refreshParameter()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(bool, changed);
    QFETCH(QVariant, stored);

    auto q = m_dm->CreateQuery(QStringLiteral(
        "select * from transactions where catid= :catid and tdate >= :from_date and tdate < "
        ":to_date\r\norder by tdate"));
    // RefreshParameter reports true only when it found the parameter and stored a different value.
    // An unknown name leaves the query unchanged and returns false.
    QCOMPARE(m_dm->RefreshParameter(*q, name, value, TParamType(type)), changed);
    const TQuery::TParameter *p = q->FindParam(name);
    if (!stored.isValid()) {
        QVERIFY(!p);
        return;
    }
    QVERIFY(p);
    QCOMPARE(p->Value, stored);
    QCOMPARE(int(p->DataType), type);
    // Setting the same value again changes nothing.
    QVERIFY(!m_dm->RefreshParameter(*q, name, p->Value, TParamType(type)));
    q->Open(); // and the query runs with what was set
    QVERIFY(q->Active());
}

// Two datasets built from the same SQL are independent. RequeryDataset reruns only the one it is
// given, so b keeps its old single row.
void TestDataModule::requeryRerunsOnlyThatQuery()
{
    addTransaction(QStringLiteral("2024-03-02"), 0, 100, 1);
    auto a = m_dm->GetDataSetPrepare(kPeriodSql, day(2024, 3, 1), day(2024, 4, 1));
    auto b = m_dm->GetDataSetPrepare(kPeriodSql, day(2024, 3, 1), day(2024, 4, 1));
    QCOMPARE(a->RecordCount(), 1);
    addTransaction(QStringLiteral("2024-03-03"), 0, 100, 1);
    m_dm->RequeryDataset(*a);
    QCOMPARE(a->RecordCount(), 2);
    QCOMPARE(b->RecordCount(), 1);
    // A new period takes effect on the next requery.
    QVERIFY(m_dm->PrepareDataSet(*a, day(2024, 3, 3), day(2024, 4, 1)));
    m_dm->RequeryDataset(*a);
    QCOMPARE(a->RecordCount(), 1);
    // After the connection closed, requery is a quiet no-op and the rows stay readable.
    m_dm->DBConnectionClose();
    m_dm->RequeryDataset(*b);
    QCOMPARE(b->RecordCount(), 1);
}

// Money values should survive without floating-point drift. 0.1 is stored as 1000 units, and
// -1234567.8912 as -12345678912.
void TestDataModule::moneyReadsExactly()
{
    auto row = m_dm->GetOneForUpdate(QStringLiteral("transactions"), QStringLiteral("tid"), 0);
    row->Append();
    row->FieldByName(QStringLiteral("inflow")).SetAsCurrency(0.1);
    row->FieldByName(QStringLiteral("outflow")).SetAsCurrency(-1234567.8912);
    row->Post();
    auto q = m_dm->CreateQuery(QStringLiteral(
        "SELECT inflow, outflow, inflow + outflow AS net, 0.0 AS \"nothing\" FROM transactions"));
    // Names passed to SetMoneyFields are matched without regard to case, so "NET" marks the
    // computed net column as money. The net is then 1000 - 12345678912 = -12345677912 units, or
    // -1234567.7912.
    q->SetMoneyFields({QStringLiteral("NET")});
    q->Open();
    const TField in = q->FieldByName(QStringLiteral("inflow"));
    QVERIFY(in.IsMoney());
    QCOMPARE(in.AsMoney(), 1000);
    QCOMPARE(in.AsVariant(), QVariant(0.1));
    QCOMPARE(q->FieldByName(QStringLiteral("outflow")).AsMoney(), -12345678912);
    QCOMPARE(q->FieldByName(QStringLiteral("net")).AsMoney(), -12345677912);
    QCOMPARE(q->FieldByName(QStringLiteral("net")).AsFloat(), -1234567.7912);
    // A column that is not a table money column and is not named in SetMoneyFields stays a plain
    // number.
    QVERIFY(!q->FieldByName(QStringLiteral("nothing")).IsMoney());
    QCOMPARE(q->FieldByName(QStringLiteral("nothing")).AsFloat(), 0.0);
}

// On a fresh file, the three categories inserted below are the only rows, so the summary is
// expected to have exactly these three rows.
void TestDataModule::categorySummaryShape()
{
    // The shape of the per-category summaries: a union of transaction totals and every
    // category, grouped again, with period parameters set through the helpers.
    TSqlConnection &c = m_dm->Connection();
    c.Execute(QStringLiteral("INSERT INTO categories (name, typeid, groupname) VALUES "
                             "('Food', 1, 'Home')"));
    c.Execute(QStringLiteral("INSERT INTO categories (name, typeid) VALUES ('Salary', 2)"));
    c.Execute(QStringLiteral("INSERT INTO categories (name, typeid) VALUES ('Unused', 1)"));
    addTransaction(QStringLiteral("2024-01-10"), 0, 1500000, 1); // 150 out, earlier month
    addTransaction(QStringLiteral("2024-03-05"), 0, 500000, 1);  // 50 out
    addTransaction(QStringLiteral("2024-03-06"), 200000, 0, 1);  // 20 refunded
    addTransaction(QStringLiteral("2024-03-07"), 5000000, 0, 2); // 500 in
    addTransaction(QStringLiteral("2023-12-31"), 0, 9990000, 1); // last year

    auto q = m_dm->CreateQuery(QStringLiteral(
        "select a.catid, last(a.ctypeid) as ctypeid, last(iif(a.groupname is null, '', "
        "a.groupname)) as groupname, last(a.name) as name, sum(a.tcount) as tcount, "
        "sum(a.inflow) as inflow, sum(a.outflow) as outflow, sum(a.inflowYTD) as inflowYTD, "
        "sum(a.outflowYTD) as outflowYTD, sum(iif(a.ctypeid=2, 1, -1)*(a.inflowYTD-a.outflowYTD)) "
        "as YTDNet from (\r\nSELECT t.catid, last(c.typeid) as ctypeid, last(c.groupname) as "
        "groupname, last(c.name) as name, sum(iif(t.tdate>=:from_date1, 1, 0)) as tcount, "
        "sum(iif(t.tdate>=:from_date2, t.inflow, 0)) AS inflow, sum(iif(t.tdate>=:from_date3, "
        "t.outflow, 0)) as outflow, sum(t.inflow) AS inflowYTD, sum(t.outflow) as outflowYTD "
        "FROM transactions t left join categories c on c.catid=t.catid where t.tdate >= "
        ":from_date and t.tdate < :to_date group by t.catid\r\nunion all\r\nselect catid, "
        "typeid as ctypeid, groupname, name, 0 as tcount, 0 as inflow, 0 as outflow, 0 as "
        "inflowYTD, 0 as outflowYTD from categories\r\n) as a\r\ngroup by a.catid"));
    q->SetMoneyFields({QStringLiteral("inflow"), QStringLiteral("outflow"),
                       QStringLiteral("inflowYTD"), QStringLiteral("outflowYTD"),
                       QStringLiteral("YTDNet")});
    // The outer period (all of Q1 2024) drives the YTD sums. The three extra from_date parameters,
    // set to 03-01, select the month's counts and flows.
    m_dm->PrepareDataSet(*q, day(2024, 1, 1), day(2024, 4, 1));
    for (const char *name : {"from_date1", "from_date2", "from_date3"})
        m_dm->RefreshParameter(*q, QLatin1String(name), day(2024, 3, 1), TParamType::ptDate);
    q->Open();

    QStringList rows;
    // With the numbers seeded above, Food has two March rows (tcount 2), 20 in and 50 out. Its YTD
    // outflow is 150+50 = 200, because the 2023 row falls outside the period. Because Food's
    // typeid is not 2, its YTDNet is -1*(20-200) = 180. Salary has typeid 2, so its YTDNet is
    // +1*(500-0) = 500. Unused appears only through the union branch, with all values at 0.
    for (q->First(); !q->Eof(); q->Next())
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(q->FieldByName(QStringLiteral("name")).AsString(),
                         q->FieldByName(QStringLiteral("groupname")).AsString())
                    .arg(q->FieldByName(QStringLiteral("tcount")).AsInteger())
                    .arg(q->FieldByName(QStringLiteral("inflow")).AsFloat())
                    .arg(q->FieldByName(QStringLiteral("outflow")).AsFloat())
                    .arg(q->FieldByName(QStringLiteral("outflowYTD")).AsFloat())
                    .arg(q->FieldByName(QStringLiteral("YTDNet")).AsFloat());
    QCOMPARE(rows, (QStringList{QStringLiteral("Food|Home|2|20|50|200|180"),
                                QStringLiteral("Salary||1|500|0|0|500"),
                                QStringLiteral("Unused||0|0|0|0|0")}));
}

// One million inserts of 0.10 stay exact because each one binds 1000 integer units. The sum is
// therefore 1,000,000,000 units, which is 100000.0 exactly.
void TestDataModule::millionDimesSumExactly()
{
    constexpr int rows = 1'000'000;
    TSqlConnection &c = m_dm->Connection();
    {
        // A single transaction keeps the million inserts to one commit.
        TSqlTransaction tx(c);
        TSqlStatement insert(c, QStringLiteral("INSERT INTO transactions (tdate, inflow, typeid) "
                                               "VALUES ('2024-06-01', :inflow, 2)"));
        insert.bind(TParam::Money(QStringLiteral("inflow"), 0.10));
        for (int i = 0; i < rows; ++i)
            insert.execute(); // the binding stays for every row
        tx.Commit();
    }
    const qint64 total = m_dm->GetOneMoney(
        QStringLiteral("SELECT sum(inflow) AS total FROM transactions"), QStringLiteral("total"));
    QCOMPARE(total, qint64(1'000'000'000));
    QCOMPARE(MoneyToDouble(total), 100000.0);
    // FormatAmount is expected to match the current locale's two-decimal formatting of the same
    // amount.
    QCOMPARE(FormatAmount(MoneyToDouble(total)), QLocale().toString(100000.0, 'f', 2));
    QCOMPARE(m_dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions")).toLongLong(), rows);
}

// A file created with a password must refuse both a wrong password and an empty one. Each refusal
// sets IsPasswordFailed and leaves the module disconnected.
void TestDataModule::passwordFailureIsRecognised()
{
    const QString file = m_dir->filePath(QStringLiteral("locked.pnrc"));
    Tdm dm;
    dm.SetConnectionParameters(file, QStringLiteral("pa55"));
    dm.DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
    dm.CheckDatabase();
    dm.DBConnectionClose();

    for (const QString &password : {QStringLiteral("wrong"), QString()}) {
        dm.SetConnectionParameters(file, password);
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, dm.DBConnectionOpen());
        QVERIFY(dm.IsPasswordFailed());
        QVERIFY(!dm.CheckConnection());
    }
    // A missing file is another failure.
    dm.SetConnectionParameters(m_dir->filePath(QStringLiteral("missing.pnrc")), QString());
    // The default open mode does not create a missing file. Opening one throws, but the failure is
    // not a password failure, so the flag is cleared.
    QVERIFY_THROWS_EXCEPTION(TDatabaseError, dm.DBConnectionOpen());
    QVERIFY(!dm.IsPasswordFailed());

    dm.SetConnectionParameters(file, QStringLiteral("pa55"));
    dm.DBConnectionOpen();
    QVERIFY(!dm.IsPasswordFailed());
    // Reopening with the right password clears the flag. CheckDatabase now reports nothing, unlike
    // the first creation in init.
    QVERIFY(dm.CheckDatabase().isEmpty());
}

// Default-constructed ledger objects are enough to pick the id and date column names that the
// generic table lookups use.
void TestDataModule::idAndDateFields()
{
    const TTransaction transaction;
    const TSchedule schedule;
    QCOMPARE(GetIdField(transaction), QStringLiteral("tid"));
    QCOMPARE(GetDateField(transaction), QStringLiteral("tdate"));
    QCOMPARE(GetIdField(schedule), QStringLiteral("atid"));
    QCOMPARE(GetDateField(schedule), QStringLiteral("tnext"));
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_data_module.moc"
