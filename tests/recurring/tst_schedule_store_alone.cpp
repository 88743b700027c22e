// The schedule store on a budget file of its own: a database object, the texts and the rule
// names are all it needs.
#include "i18n/section_texts.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "store/database.h"
#include "test_support.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

class TestScheduleStoreAlone : public QObject
{
    Q_OBJECT

private slots:
    void storesOnItsOwnDatabase();
};

// Builds the store from a bare TDatabase on a new file in a temporary directory, texts with 30011
// set to "Art", and the loaded rule names. Adding sets Dirty, which was false before, and stores
// 1234.5 as 12345000. A column header reading "Art" shows that the columns take their titles from
// these texts. Once the connection is closed, adding returns 0.
void TestScheduleStoreAlone::storesOnItsOwnDatabase()
{
    QTemporaryDir dir;
    TDatabase db;
    db.SetConnectionParameters(dir.filePath(QStringLiteral("alone.pnrc")), QString());
    db.DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
    // The schedule table exists after this call, and the add below relies on it.
    db.CheckDatabase();
    TSectionTexts texts;
    texts.Set(30011, QStringLiteral("Art"));
    TScheduleTypes types;
    types.LoadScheduleTypes();
    TScheduleStore store(db, texts, types);

    TSchedule s;
    s.FDate = DateToDouble(QDate(2024, 3, 15));
    s.FScheduleType = 1;
    s.FTransactionType = ttIncome;
    s.FAmountIn = money("1234.5");
    s.FNotes = QStringLiteral("salary");
    QVERIFY(!db.Dirty);
    const int atid = store.AddScheduleToDB(s);
    QVERIFY(atid > 0);
    QVERIFY(db.Dirty);
    QCOMPARE(db.GetOneMoney(QStringLiteral("SELECT inflow FROM schedule WHERE atid=:a"), {},
                            {TParam::Integer(QStringLiteral("a"), atid)}),
             qint64(12345000));

    store.LoadrecurringToMemoryTable(0);
    TScheduleModel &model = store.tmSchedule();
    QCOMPARE(model.rowCount(), 1);
    // Index of the column whose header reads "Art", or -1 when there is none.
    const int typeColumn = [&] {
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.headerData(c, Qt::Horizontal).toString() == QStringLiteral("Art"))
                return c;
        return -1;
    }();
    QVERIFY2(typeColumn >= 0, "the store's texts name the columns");

    store.DeleteSchedule(atid);
    QCOMPARE(db.GetOne(QStringLiteral("SELECT COUNT(*) FROM schedule")).toInt(), 0);
    db.DBConnectionClose();
    QCOMPARE(store.AddScheduleToDB(s), 0);
}

QTEST_GUILESS_MAIN(TestScheduleStoreAlone)
#include "tst_schedule_store_alone.moc"
