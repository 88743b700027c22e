// Cell colours of the transaction and recurring grids, and the colours of the totals shapes.

#include "ledger/business_model.h"
#include "ledger/transactions_model.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "ui/grid_styles.h"
#include "ui/totals_panels.h"

#include <QTest>

// Lets TCellStyle be a column of the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(TCellStyle)

namespace {

// Black text on white, the light case.
QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    return p;
}

// Light text on a near-black base. The fixed yellow, lime and fuchsia cells must still get black
// text with this palette.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    return p;
}

// Builds an expected style. An empty optional means the cell keeps its default colour.
TCellStyle style(std::optional<QColor> background, std::optional<QColor> foreground,
                 bool italic = false)
{
    TCellStyle s;
    s.background = background;
    s.foreground = foreground;
    s.italic = italic;
    return s;
}

// The month the schedule rows are judged against. A row due on MonthEnd still counts as due this
// month.
const QDate MonthStart(2024, 3, 1);
const QDate MonthEnd(2024, 3, 31);
// Noon of 15 March 2024 (computed when asked: other statics may not be ready before main).
double testNow()
{
    // 0.5 is half a day in the double date form of DateToDouble.
    return DateToDouble(QDate(2024, 3, 15)) + 0.5;
}

} // namespace

// Each _data slot fills a table, and Qt Test runs the matching slot once per row.
class TestGridStyles : public QObject
{
    Q_OBJECT

private slots:
    void transactionCells_data();
    void transactionCells();
    void scheduleCells_data();
    void scheduleCells();
    void totalsColor_data();
    void totalsColor();
    void readableText_data();
    void readableText();
    void storedColours();
};

void TestGridStyles::transactionCells_data()
{
    QTest::addColumn<int>("atid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<TCellStyle>("expected");
    const int name = TTransactionsModel::colName;
    const int notes = TTransactionsModel::colNotes;
    const QColor yellow(255, 255, 0);
    // Each row gives atid, the category name, the column, whether the row is selected, the
    // highlighted category and the expected style.
    QTest::newRow("plain") << 0 << "Food" << name << false << "" << TCellStyle();
    // atid 4 here and atid 2 below both give italics in any column, while 0 gives none.
    QTest::newRow("made by a recurring transaction: italics")
        << 4 << "Food" << notes << false << "" << style({}, {}, true);
    QTest::newRow("highlighted category: yellow background")
        << 0 << "Food" << name << false << "Food" << style(yellow, QColor(Qt::black));
    // When the row is selected no background is set, and the yellow moves to the text instead.
    QTest::newRow("highlighted category, selected: yellow text")
        << 0 << "Food" << name << true << "Food" << style({}, yellow);
    // The highlight colour applies to the name column only.
    QTest::newRow("highlight only in the category column")
        << 0 << "Food" << notes << false << "Food" << TCellStyle();
    QTest::newRow("another category") << 0 << "Rent" << name << false << "Food" << TCellStyle();
    QTest::newRow("recurring and highlighted")
        << 2 << "Food" << name << false << "Food" << style(yellow, QColor(Qt::black), true);
}

void TestGridStyles::transactionCells()
{
    QFETCH(int, atid);
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(bool, selected);
    QFETCH(QString, highlighted);
    QFETCH(TCellStyle, expected);
    TTransactionRow row;
    row.atid = atid;
    row.name = name;
    // Black text on yellow also in a dark theme.
    for (const QPalette &palette : {lightPalette(), darkPalette()})
        QCOMPARE(TransactionCellStyle(row, column, selected, highlighted, palette), expected);
}

void TestGridStyles::scheduleCells_data()
{
    QTest::addColumn<int>("hold");
    QTest::addColumn<int>("stype");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<TCellStyle>("expected");
    const int hold = TScheduleModel::colHold;
    const int notes = TScheduleModel::colNotes;
    const int out = TScheduleModel::colOutflow;
    const int in = TScheduleModel::colInflow;
    const QColor fuchsia(255, 0, 255), yellow(255, 255, 0), lime(0, 255, 0), grey(128, 128, 128);
    const QColor black(Qt::black);
    // past lies before March, due inside it, and later after it.
    const QDate past(2024, 2, 10), due(2024, 3, 20), later(2024, 5, 1);
    QTest::newRow("ordinary, next month")
        << 0 << 7 << 1 << later << QDate() << out << false << TCellStyle();
    // Held, with a next date already gone: fuchsia with black text.
    QTest::newRow("held and overdue: fuchsia")
        << 1 << 7 << 1 << past << QDate() << notes << false << style(fuchsia, black);
    // When selected, only the hold column keeps the fuchsia.
    QTest::newRow("held and overdue, selected: only the hold cell")
        << 1 << 7 << 1 << past << QDate() << notes << true << TCellStyle();
    QTest::newRow("held and overdue, selected hold cell")
        << 1 << 7 << 1 << past << QDate() << hold << true << style(fuchsia, black);
    QTest::newRow("held, not yet due")
        << 1 << 7 << 1 << later << QDate() << notes << false << TCellStyle();
    // In both finished rows the next date comes after the end date, and the text turns grey.
    QTest::newRow("finished: grey")
        << 0 << 7 << 1 << later << QDate(2024, 4, 1) << notes << false << style({}, grey);
    QTest::newRow("finished, selected")
        << 0 << 7 << 1 << later << QDate(2024, 4, 1) << notes << true << TCellStyle();
    // The grey text wins over the fuchsia that holding would give.
    QTest::newRow("held and finished: grey only")
        << 1 << 7 << 1 << past << QDate(2024, 1, 1) << notes << false << style({}, grey);
    QTest::newRow("expense due this month: yellow")
        << 0 << 7 << 1 << due << QDate() << out << false << style(yellow, black);
    // The due colour stays when selected, unlike the held and finished colours.
    QTest::newRow("expense due this month, selected: still yellow")
        << 0 << 7 << 1 << due << QDate() << out << true << style(yellow, black);
    QTest::newRow("income due this month: lime")
        << 0 << 7 << 2 << due << QDate() << in << false << style(lime, black);
    // An expense puts its amount in outflow, so the inflow cell stays plain.
    QTest::newRow("no amount in that column")
        << 0 << 7 << 1 << due << QDate() << in << false << TCellStyle();
    QTest::newRow("due on the last day of the month")
        << 0 << 7 << 1 << MonthEnd << QDate() << out << false << style(yellow, black);
    QTest::newRow("Random is never coloured")
        << 1 << 6 << 1 << past << QDate() << out << false << TCellStyle();
}

void TestGridStyles::scheduleCells()
{
    QFETCH(int, hold);
    QFETCH(int, stype);
    QFETCH(int, typeId);
    QFETCH(QDate, next);
    QFETCH(QDate, end);
    QFETCH(int, column);
    QFETCH(bool, selected);
    QFETCH(TCellStyle, expected);
    TScheduleRow row;
    row.hold = hold;
    row.stype = stype;
    row.typeId = typeId;
    row.tnext = DateToDouble(next);
    // 0 stands for no end date.
    row.tend = end.isValid() ? DateToDouble(end) : 0;
    (typeId == ttExpense ? row.outflow : row.inflow) = 150000;
    for (const QPalette &palette : {lightPalette(), darkPalette()}) {
        const TCellStyle actual =
            ScheduleCellStyle(row, column, selected, MonthStart, MonthEnd, testNow(), palette);
        // Fields are compared one by one, so a failure names the part that differs.
        QCOMPARE(actual.background, expected.background);
        QCOMPARE(actual.foreground, expected.foreground);
        QCOMPARE(actual.italic, expected.italic);
    }
}

void TestGridStyles::totalsColor_data()
{
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("expense");
    QTest::addColumn<QColor>("expected");
    // Blue is 104 in every row. Green stays 255 while income is not below expenses, and red stays
    // 255 while it is not above. The other channel is 102 when one side is zero and 210 in the
    // close cases.
    QTest::newRow("income above expenses") << 1000.0 << 900.0 << QColor(210, 255, 104);
    QTest::newRow("income only") << 1000.0 << 0.0 << QColor(102, 255, 104);
    QTest::newRow("expenses only") << 0.0 << 900.0 << QColor(255, 102, 104);
    QTest::newRow("nothing") << 0.0 << 0.0 << QColor(255, 255, 104);
    QTest::newRow("equal") << 500.0 << 500.0 << QColor(255, 255, 104);
    QTest::newRow("expenses a little above") << 900.0 << 1000.0 << QColor(255, 210, 104);
    // Any amount below zero already gives the full red of expenses only.
    QTest::newRow("negative balance") << -0.01 << 0.0 << QColor(255, 102, 104);
    QTest::newRow("positive balance") << 0.01 << 0.0 << QColor(102, 255, 104);
}

void TestGridStyles::totalsColor()
{
    QFETCH(double, income);
    QFETCH(double, expense);
    QFETCH(QColor, expected);
    QCOMPARE(TotalsColor(income, expense), expected);
}

void TestGridStyles::readableText_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("preferred");
    QTest::addColumn<QColor>("expected");
    // The preferred colour is kept when it reads on the background. Otherwise it is replaced by
    // black or white.
    QTest::newRow("dark text on light green")
        << QColor(0xCC, 0xFF, 0xCC) << QColor(Qt::black) << QColor(Qt::black);
    QTest::newRow("light text on light green")
        << QColor(0xCC, 0xFF, 0xCC) << QColor(230, 230, 230) << QColor(Qt::black);
    QTest::newRow("light text on dark grey")
        << QColor(40, 40, 40) << QColor(230, 230, 230) << QColor(230, 230, 230);
    // Dark text on navy is replaced by white.
    QTest::newRow("dark text on navy")
        << QColor(0, 0, 128) << QColor(20, 20, 20) << QColor(Qt::white);
}

void TestGridStyles::readableText()
{
    QFETCH(QColor, background);
    QFETCH(QColor, preferred);
    QFETCH(QColor, expected);
    QCOMPARE(GridColors::ReadableOn(background, preferred), expected);
}

void TestGridStyles::storedColours()
{
    const QPalette palette = darkPalette();
    // 0x00BBGGRR
    QCOMPARE(GridColors::FromStored(0xCCFFCC, palette), QColor(0xCC, 0xFF, 0xCC));
    // Pure red is stored with its byte lowest, as 0x0000FF, and converts back the same way.
    QCOMPARE(GridColors::FromStored(0x0000FF, palette), QColor(255, 0, 0));
    QCOMPARE(GridColors::ToStored(QColor(255, 0, 0)), 0x0000FF);
    // System colours follow the palette.
    QCOMPARE(GridColors::FromStored(int(0xFF000005u), palette), palette.color(QPalette::Base));
    QCOMPARE(GridColors::FromStored(int(0xFF000008u), palette), palette.color(QPalette::Text));
}

QTEST_MAIN(TestGridStyles)
#include "tst_grid_styles.moc"
