/*
 * Feeds one statement line with a boundary date or amount through the QIF, OFX or CSV reader and
 * checks the single transaction that comes back: its date as a double, its in and out amounts, its
 * issue flags and a finite balance. The private read helper builds the smallest input each reader
 * accepts and returns the reader's count. For QIF and OFX that input is a list of lines; for CSV
 * it is a file written into m_dir. oneLine_data lists the cases and oneLine compares each one.
 * QtTest calls cleanup after every data row, so FreeParsedAccounts runs between any two reads.
 */
#include "import/ofx_parser.h"
#include "import/qif_parser.h"
#include "import/utils_csv.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

#include <cmath>

// The edges of what a statement line can carry, read by each of the three readers: the first
// and last day a date can be, a time of 24:00, amounts that are no number or too large to be one.
// A line outside what the ledger can hold is still delivered, with 0 and its problem marked.
class TestReaderBoundaries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void oneLine_data();
    void oneLine();
    void unreadableBalanceKeepsBalancesNumbers();

private:
    // Returns the count the chosen reader reports for one line with this date and amount text;
    // each delivered transaction lands in h, which oneLine then inspects.
    int read(ReaderHarness &h, const QString &reader, const QString &date, const QString &amount);
    // Created with the test object and removed with it, so every CSV row writes to the same
    // edge.csv path inside it.
    QTemporaryDir m_dir;
};

namespace {

// Builds expected dates with the same DateTimeToDouble conversion that FDate is compared against.
// The time defaults to midnight, so a date-only expectation such as 2020-12-31 means 2020-12-31
// 00:00.
double at(const QDate &date, const QTime &time = QTime(0, 0))
{
    return DateTimeToDouble(QDateTime(date, time));
}

} // namespace

void TestReaderBoundaries::initTestCase()
{
    // Fixes the default QLocale once, before any row runs, so anything read through it sees US
    // English whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestReaderBoundaries::cleanup()
{
    FreeParsedAccounts();
}

int TestReaderBoundaries::read(ReaderHarness &h, const QString &reader, const QString &date,
                               const QString &amount)
{
    // A minimal bank record: D carries the date, T the amount and P a payee, and ^ closes it. The
    // m/d/y pattern matches the rows' 12/31/2020 form.
    if (reader == QLatin1String("QIF")) {
        const QStringList lines{QStringLiteral("!Type:Bank"), QLatin1Char('D') + date,
                                QLatin1Char('T') + amount, QStringLiteral("PEdge"),
                                QStringLiteral("^")};
        return TQIFParser::ParseStrings(lines, QStringLiteral("edge.qif"), h.load(), h.item(),
                                        h.reset(), QStringLiteral("m/d/y"), QString());
    }
    // A header line, a blank line, then one STMTTRN with the date in DTPOSTED and the amount in
    // TRNAMT. This reader is given no reset callback and no date pattern.
    if (reader == QLatin1String("OFX")) {
        const QStringList lines{
            QStringLiteral("OFXHEADER:100"),
            QString(),
            QStringLiteral("<OFX>"),
            QStringLiteral("<STMTRS><CURDEF>USD<BANKTRANLIST><STMTTRN><TRNTYPE>OTHER"),
            QStringLiteral("<DTPOSTED>") + date,
            QStringLiteral("<TRNAMT>") + amount,
            QStringLiteral("<FITID>1<NAME>Edge</STMTTRN></BANKTRANLIST></STMTRS></OFX>")};
        return TOFXParser::ParseStrings(lines, QStringLiteral("edge.ofx"), h.load(), h.item());
    }
    // The amount goes into a quoted CSV field with any quote doubled, so text such as
    // -$999,999,999.9999 stays one field although it contains commas.
    QString quoted = amount;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QString path = writeFile(m_dir, QStringLiteral("edge.csv"),
                                   (QStringLiteral("Date,Description,Amount\n") + date +
                                    QStringLiteral(",Edge,\"") + quoted + QStringLiteral("\"\n"))
                                       .toUtf8());
    // Names the three columns by their headers, opens the path it is handed with ',' as separator,
    // and marks the configuration complete.
    const TCSVConfigProvider mapping = [](const QString &file) {
        TCSVConfig config = PreselectCSVColumns({"Date", "Description", "Amount"});
        config.CSVDataset = OpenCSVTable(file, QLatin1Char(','));
        config.complete = true;
        return config;
    };
    // Returns the CSV reader's count just like the other two branches, so oneLine can expect 1
    // whichever reader a row names.
    return ImportCSVFile(path, QStringLiteral("CSV"), 0, mapping, h.reset(), h.item(), h.load());
}

void TestReaderBoundaries::oneLine_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("expectedDate");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("issues");

    // 9999-12-31 is the last day a date can be; 2020-12-31 at midnight is the date every ordinary
    // row expects.
    const double lastDay = at(QDate(9999, 12, 31));
    const double newYearsEve = at(QDate(2020, 12, 31));
    // The issue values are kept as int so they compare directly with FParseIssues.
    const int none = ParseIssue::None;
    const int badAmount = ParseIssue::AmountUnreadable;
    const int badDate = ParseIssue::DateUnreadable;

    // QIF and CSV share one set of rows, since both take m/d/y dates with an optional time and
    // amounts with a $ sign and group commas.
    for (const char *reader : {"QIF", "CSV"}) {
        // Names the row after its reader and fills the reader column; the caller then streams the
        // remaining six columns in declaration order.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s %s", reader, name) << QString::fromLatin1(reader);
        };
        row("last day") << "12/31/9999"
                        << "-12.50" << lastDay << 0.0 << 12.5 << none;
        // A year below 100 takes the century of a two-digit year, also when written with four
        // digits.
        row("year 0001") << "1/1/0001"
                         << "1" << at(QDate(2001, 1, 1)) << 1.0 << 0.0 << none;
        // A time of 24:00 keeps the line on the 31st at midnight instead of rolling it over to 1
        // January, and it raises no issue.
        row("time of 24:00") << "12/31/2020 24:00"
                             << "2" << newYearsEve << 2.0 << 0.0 << none;
        // An unreadable amount leaves both in and out at 0 and sets AmountUnreadable, while the
        // date is still read.
        row("NaN") << "12/31/2020"
                   << "NaN" << newYearsEve << 0.0 << 0.0 << badAmount;
        row("negative NaN") << "12/31/2020"
                            << "-nan" << newYearsEve << 0.0 << 0.0 << badAmount;
        row("infinite") << "12/31/2020"
                        << "-inf" << newYearsEve << 0.0 << 0.0 << badAmount;
        // Twenty digits before the point are more than the ledger can hold, so this finite text is
        // treated like NaN.
        row("huge negative") << "12/31/2020"
                             << "-99999999999999999999.99" << newYearsEve << 0.0 << 0.0
                             << badAmount;
        // -1e308 is a valid double but far too large, so it is refused the same way.
        row("huge negative with exponent") << "12/31/2020"
                                           << "-1e308" << newYearsEve << 0.0 << 0.0 << badAmount;
        // Nine nines with four decimals is the largest amount that still reads. The minus sends it
        // to out as 999999999.9999, and the $ sign and group commas are dropped.
        row("largest negative") << "12/31/2020"
                                << "-$999,999,999.9999" << newYearsEve << 0.0 << 999999999.9999
                                << none;
    }

    // The OFX rows get their own helper because their dates are written YYYYMMDD, with an optional
    // HHMMSS.XXX time and a [offset:zone] suffix.
    const auto ofx = [&](const char *name) -> QTestData & {
        return QTest::addRow("OFX %s", name) << QStringLiteral("OFX");
    };
    ofx("last day") << "99991231"
                    << "-12.50" << lastDay << 0.0 << 12.5 << none;
    // Milliseconds are kept: .999 still lands on 9999-12-31, at 23:59:59.999.
    ofx("last moment") << "99991231235959.999"
                       << "1" << at(QDate(9999, 12, 31), QTime(23, 59, 59, 999)) << 1.0 << 0.0
                       << none;
    // Turning a -12 offset into the ledger's time adds twelve hours, which carries 23:59:59 on
    // 9999-12-31 into year 10000. The date becomes 0 with DateUnreadable, while the amount 1 still
    // goes to in.
    ofx("zone moves past the last day") << "99991231235959[-12:X]"
                                        << "1" << 0.0 << 1.0 << 0.0 << badDate;
    ofx("first day") << "00010101"
                     << "1" << at(QDate(1, 1, 1)) << 1.0 << 0.0 << none;
    // Likewise, +14 takes fourteen hours off 0001-01-01 00:00, landing before the first day.
    ofx("zone moves before the first day") << "00010101000000[+14:X]"
                                           << "1" << 0.0 << 1.0 << 0.0 << badDate;
    // Unlike QIF and CSV, OFX refuses 24:00, with or without a zone: the date becomes 0 and
    // DateUnreadable is set.
    ofx("time of 24:00") << "20201231240000"
                         << "1" << 0.0 << 1.0 << 0.0 << badDate;
    ofx("time of 24:00 with zone") << "20201231240000[0:GMT]"
                                   << "1" << 0.0 << 1.0 << 0.0 << badDate;
    ofx("NaN") << "20201231"
               << "NaN" << newYearsEve << 0.0 << 0.0 << badAmount;
    ofx("negative NaN") << "20201231"
                        << "-nan" << newYearsEve << 0.0 << 0.0 << badAmount;
    ofx("infinite") << "20201231"
                    << "-inf" << newYearsEve << 0.0 << 0.0 << badAmount;
    ofx("huge negative") << "20201231"
                         << "-99999999999999999999.99" << newYearsEve << 0.0 << 0.0 << badAmount;
    ofx("huge negative with exponent") << "20201231"
                                       << "-1e308" << newYearsEve << 0.0 << 0.0 << badAmount;
    // Same bound as the QIF and CSV row, written here without a $ sign or group commas.
    ofx("largest negative") << "20201231"
                            << "-999999999.9999" << newYearsEve << 0.0 << 999999999.9999 << none;
}

void TestReaderBoundaries::oneLine()
{
    QFETCH(QString, reader);
    QFETCH(QString, date);
    QFETCH(QString, amount);
    QFETCH(double, expectedDate);
    QFETCH(int, issues);
    ReaderHarness h;
    // Even a row with an unreadable date or amount must give exactly one line: it is delivered
    // with 0 and a flag, not dropped.
    QCOMPARE(read(h, reader, date, amount), 1);
    QCOMPARE(int(h.items.size()), 1);
    const TParsedTransaction &t = h.at(0);
    // Dates match within 1e-9 instead of exactly; on failure the date that was read is printed as
    // ISO text.
    QVERIFY2(qAbs(t.FDate - expectedDate) < 1e-9, qPrintable(DateTimeToIso(t.FDate)));
    QTEST(t.FAmountIn, "in");
    QTEST(t.FAmountOut, "out");
    // The flags must match exactly, so a badDate row also proves that no amount flag was set.
    QCOMPARE(t.FParseIssues, issues);
    // The balance stays a finite number even when the amount text was NaN or infinite.
    QVERIFY(std::isfinite(t.FBalance));
    // Only QIF pins the balance down; for OFX and CSV it only has to be finite.
    if (reader == QLatin1String("QIF"))
        QCOMPARE(t.FBalance, t.GetAmount()); // counted from 0
}

// A closing balance that is no number leaves the running balances counted from 0.
void TestReaderBoundaries::unreadableBalanceKeepsBalancesNumbers()
{
    // Four closing balances that each fail to read in a different way: no number, infinite, too
    // large with an exponent and too large without one.
    for (const char *balance : {"NaN", "-inf", "-1e308", "-99999999999999999999.99"}) {
        ReaderHarness h;
        // Two lines of -10.00 and -5.00, then a LEDGERBAL after the list whose BALAMT is the
        // unreadable value.
        const QStringList lines{
            QStringLiteral("<OFX><STMTRS><BANKTRANLIST>"),
            QStringLiteral("<STMTTRN><DTPOSTED>20201230<TRNAMT>-10.00<FITID>1</STMTTRN>"),
            QStringLiteral("<STMTTRN><DTPOSTED>20201231<TRNAMT>-5.00<FITID>2</STMTTRN>"),
            QStringLiteral("</BANKTRANLIST><LEDGERBAL><BALAMT>") + QLatin1String(balance),
            QStringLiteral("<DTASOF>20201231</LEDGERBAL></STMTRS></OFX>")};
        QCOMPARE(TOFXParser::ParseStrings(lines, QStringLiteral("b.ofx"), h.load(), h.item()), 2);
        // Counting back from 0: the last line holds 0, and the line before it holds 0 - (-5.00) =
        // 5.00.
        QCOMPARE(h.at(1).FBalance, 0.0);
        QCOMPARE(h.at(0).FBalance, 5.0);
        // The account's own balance stays at 0 instead of taking the unreadable value.
        QCOMPARE(h.at(0).FAccount->FBalance, 0.0);
    }
}

// The GUI-less form creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestReaderBoundaries)
#include "tst_reader_boundaries.moc"
