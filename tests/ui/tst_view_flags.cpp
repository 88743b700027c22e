// The refresh pass: which views each mask refreshes on which page, and what stays out of date.

#include "ui/view_flags.h"

#include <QStringList>
#include <QTest>

#include <stdexcept>

namespace {

// Each view callback appends its own name to called, so a test can compare which views were
// refreshed, and in what order, as one space-separated string. The lambdas capture this, so the
// Recorder must outlive the Views it hands out.
struct Recorder
{
    QStringList called;
    TViewFlags::Views views()
    {
        TViewFlags::Views v;
        v.actualTotals = [this] { called << QStringLiteral("actual"); };
        v.transactions = [this] { called << QStringLiteral("transactions"); };
        v.recurring = [this] { called << QStringLiteral("recurring"); };
        v.expectedTotals = [this] { called << QStringLiteral("expected"); };
        v.categories = [this] { called << QStringLiteral("categories"); };
        v.overview = [this] { called << QStringLiteral("overview"); };
        return v;
    }
};

} // namespace

class TestViewFlags : public QObject
{
    Q_OBJECT

private slots:
    void refreshPass_data();
    void refreshPass();
    void hiddenPageRefreshedWhenShown();
    void failedRefreshStaysDirty();
};

void TestViewFlags::refreshPass_data()
{
    // mask is marked before the pass and page is the page shown. force is passed to Refresh,
    // called is the expected call order, and left is what Flags() must return afterwards.
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("called");
    QTest::addColumn<int>("left");

    // Forcing on page 0 calls five views and leaves 8|16|32 = 56 set; the overview is not called
    // even when forced.
    QTest::newRow("start-up, forced")
        << 63 << 0 << true << "actual transactions recurring expected categories" << (8 | 16 | 32);
    QTest::newRow("month change on Transactions")
        << 63 << 0 << false << "actual transactions recurring expected" << (4 | 8 | 16 | 32);
    // Unforced, the full mask of 63 on page 1 calls only actual, recurring and expected, and
    // leaves 1|4|8|16|32 = 61 set.
    QTest::newRow("month change on Recurring")
        << 63 << 1 << false << "actual recurring expected" << (1 | 4 | 8 | 16 | 32);
    QTest::newRow("month change on Categories")
        << 63 << 2 << false << "actual recurring expected categories" << (1 | 8 | 16 | 32);
    QTest::newRow("month change on Overview")
        << 63 << 3 << false << "actual recurring expected overview" << (1 | 4 | 16 | 32);
    QTest::newRow("transaction added or edited")
        << 61 << 0 << false << "actual transactions expected" << (4 | 8 | 16 | 32);
    QTest::newRow("category of the current row")
        << 62 << 0 << false << "actual recurring expected" << (4 | 8 | 16 | 32);
    QTest::newRow("recurring added or edited") << 34 << 1 << false << "recurring expected" << 32;
    // A mask of 4 on page 0 calls nothing and stays marked; the same mask on page 2 calls
    // categories and clears it.
    QTest::newRow("category added, elsewhere") << 4 << 0 << false << "" << 4;
    QTest::newRow("category added, on Categories") << 4 << 2 << false << "categories" << 0;
    QTest::newRow("recurring deleted") << 2 << 1 << false << "recurring" << 0;
    QTest::newRow("day mode toggled") << 1 << 0 << false << "transactions" << 0;
    QTest::newRow("overview is never forced") << 8 << 0 << true << "" << 8;
}

void TestViewFlags::refreshPass()
{
    QFETCH(int, mask);
    QFETCH(int, page);
    QFETCH(bool, force);
    QFETCH(QString, called);
    QFETCH(int, left);
    TViewFlags flags;
    Recorder recorder;
    flags.Mark(mask);
    // The page number from the row is cast to TMainPage.
    flags.Refresh(TMainPage(page), force, recorder.views());
    QCOMPARE(recorder.called.join(QLatin1Char(' ')), called);
    QCOMPARE(flags.Flags(), left);
}

void TestViewFlags::hiddenPageRefreshedWhenShown()
{
    TViewFlags flags;
    Recorder recorder;
    flags.Mark(ViewMask::Everything);
    // Refreshing on Transactions leaves the Categories and Overview views marked.
    flags.Refresh(TMainPage::Transactions, false, recorder.views());
    QVERIFY(flags.IsDirty(ViewFlag::Categories));
    QVERIFY(flags.IsDirty(ViewFlag::Overview));
    recorder.called.clear();
    // Showing the Categories page: its view is brought up to date, the totals recomputed.
    flags.Refresh(TMainPage::Categories, false, recorder.views());
    QCOMPARE(recorder.called.join(QLatin1Char(' ')), QStringLiteral("actual expected categories"));
    QVERIFY(!flags.IsDirty(ViewFlag::Categories));
    recorder.called.clear();
    flags.Refresh(TMainPage::Overview, false, recorder.views());
    QCOMPARE(recorder.called.join(QLatin1Char(' ')), QStringLiteral("actual expected overview"));
    // After both pages have been shown, only the two totals flags remain set.
    QCOMPARE(flags.Flags(), ViewFlag::ActualTotals | ViewFlag::ScheduleTotals);
}

void TestViewFlags::failedRefreshStaysDirty()
{
    TViewFlags flags;
    Recorder recorder;
    TViewFlags::Views views = recorder.views();
    // The transactions callback throws, and the exception leaves Refresh.
    views.transactions = [] { throw std::runtime_error("disk gone"); };
    flags.Mark(ViewFlag::Transactions | ViewFlag::Recurring);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             flags.Refresh(TMainPage::Transactions, false, views));
    // called is not cleared before the next pass, and that pass records exactly "transactions
    // recurring". So the failing pass recorded nothing: transactions is refreshed before
    // recurring, the throw ended the pass, and its flag stays set.
    QVERIFY(flags.IsDirty(ViewFlag::Transactions));
    // The next pass tries again.
    flags.Refresh(TMainPage::Transactions, false, recorder.views());
    QCOMPARE(recorder.called.join(QLatin1Char(' ')), QStringLiteral("transactions recurring"));
    // Once both views refresh without error, no flags are left.
    QCOMPARE(flags.Flags(), 0);
}

// No widgets are needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestViewFlags)
#include "tst_view_flags.moc"
