// The CSV export: quoting and the formula-safe rule as tables, both files read back through
// the program's own CSV reader.

#include "report_fixture.h"

#include "import/utils_csv.h"
#include "ledger/transactions_model.h"
#include "reports/csv_export.h"
#include "reports/report_format.h"

#include <QTemporaryDir>

#include <limits>

namespace {

// Holds the bytes as written, for checks on quoting and line ends, beside the records the
// program's CSV reader makes of them.
struct CsvFileContent
{
    QByteArray bytes;
    std::vector<QStringList> records;
};

// Returns empty content when the file cannot be opened, so a missing file shows up as a size
// mismatch rather than an exception.
CsvFileContent readCsv(const QString &name, QChar separator)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    CsvFileContent c;
    c.bytes = file.readAll();
    QByteArray body = c.bytes;
    // The three-byte marker is stripped only from the copy handed to the parser. The first header
    // field then reads "Date", while bytes still begin with the marker.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    c.records = ParseCSVRecords(QString::fromUtf8(body), separator);
    return c;
}

} // namespace

class TestCsvExport : public QObject
{
    Q_OBJECT

private slots:
    void prepareValue_data();
    void prepareValue();
    void formulaSafe_data();
    void formulaSafe();
    void transactionsRoundTrip();
    void transactionsFollowFilterAndOrder();
    void semicolonLocale();
    void streamedMonthMatchesTheWorkingTable_data();
    void streamedMonthMatchesTheWorkingTable();
    void emptyTableGivesHeaderOnly();
    void categoryTotals();
    void unwritableTarget();
    void failedWriteKeepsTheOldFile();
};

// The rows pin down the quoting rule. A comma, a double quote, CR or LF always cause quotes; a
// semicolon does so only when it is the separator. Inner quotes are doubled, so The "flat" becomes
// "The ""flat""".
void TestCsvExport::prepareValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar comma(QLatin1Char(',')), semicolon(QLatin1Char(';'));
    QTest::newRow("plain") << "Groceries" << comma << "Groceries";
    QTest::newRow("empty") << "" << comma << "";
    QTest::newRow("comma") << "Milk, bread" << comma << "\"Milk, bread\"";
    QTest::newRow("comma, semicolon separator") << "Milk, bread" << semicolon << "\"Milk, bread\"";
    QTest::newRow("quote") << "The \"flat\"" << comma << "\"The \"\"flat\"\"\"";
    QTest::newRow("line feed") << "a\nb" << comma << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb" << comma << "\"a\rb\"";
    QTest::newRow("separator") << "a;b" << semicolon << "\"a;b\"";
    // A semicolon under the comma separator stays bare.
    QTest::newRow("semicolon, comma separator") << "a;b" << comma << "a;b";
    // A single space, the form a zero amount takes, passes through unquoted.
    QTest::newRow("space for zero") << " " << comma << " ";
}

void TestCsvExport::prepareValue()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(PrepareCSVValue(text, separator), expected);
}

// A leading =, +, -, @ or tab gets an apostrophe unless the whole text reads as a number in the
// given locale. "-1,234.50" and "+12" in en_US, and "-1.234,50" in de_DE, stay as they are. "-5
// apples" and a lone "-" are prefixed.
void TestCsvExport::formulaSafe_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("formula") << "en_US"
                             << "=1+2"
                             << "'=1+2";
    QTest::newRow("plus") << "en_US"
                          << "+cmd|' /C calc'!A0"
                          << "'+cmd|' /C calc'!A0";
    QTest::newRow("minus text") << "en_US"
                                << "-5 apples"
                                << "'-5 apples";
    QTest::newRow("at") << "en_US"
                        << "@SUM(A1:A9)"
                        << "'@SUM(A1:A9)";
    QTest::newRow("tab") << "en_US"
                         << "\t=1"
                         << "'\t=1";
    QTest::newRow("minus alone") << "en_US"
                                 << "-"
                                 << "'-";
    QTest::newRow("negative amount") << "en_US"
                                     << "-1,234.50"
                                     << "-1,234.50";
    QTest::newRow("signed number") << "en_US"
                                   << "+12"
                                   << "+12";
    QTest::newRow("negative amount, German") << "de_DE"
                                             << "-1.234,50"
                                             << "-1.234,50";
    QTest::newRow("plain text") << "en_US"
                                << "Rent"
                                << "Rent";
    // Only the first character decides, so an '=' further in is left alone.
    QTest::newRow("inner equals") << "en_US"
                                  << "a=b"
                                  << "a=b";
    QTest::newRow("empty") << "en_US"
                           << ""
                           << "";
}

void TestCsvExport::formulaSafe()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FormulaSafeCSVValue(text, QLocale(locale)), expected);
}

// Zero amounts appear as a single space. The note "=1+2" reads back with its apostrophe, because
// the reader does not strip it.
void TestCsvExport::transactionsRoundTrip()
{
    ReportBudget budget;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.csv"));
    ExportTransactionsToFile(*budget.f.dm, name);
    const CsvFileContent csv = readCsv(name, QLatin1Char(','));
    QVERIFY(csv.bytes.startsWith("\xEF\xBB\xBF"));
    // Every line ends with CR LF, none with a bare LF (the long note holds no line break).
    QCOMPARE(csv.bytes.count("\r\n"), csv.bytes.count('\n'));
    // Nine line ends: the header and the fixture's eight March rows.
    QCOMPARE(csv.bytes.count("\r\n"), 9);
    const std::vector<QStringList> expected{
        {"Date", "Category", "Notes", "In", "Out"},
        {"3/1/24", "Wages", "Salary March", "2,500.00", " "},
        {"3/2/24", "Rent", "Rent, \"flat\" 3", " ", "1,234.50"},
        {"3/5/24", "Food", "Groceries", " ", "56.78"},
        {"3/6/24", "Food", "Bottle deposit", "6.78", " "},
        {"3/9/24", ReportBudget::Tokyo, "Train to Kyoto", " ", "310.00"},
        {"3/12/24", ReportBudget::Restaurant, "Dinner " + ReportBudget::Restaurant, " ", "42.10"},
        {"3/15/24", ReportBudget::Cafe, "'=1+2", " ", "3.20"},
        {"3/20/24", "",
         "A long note that runs over more than one line of the notes column so the "
         "line grows downwards to hold it all, ending with TAILWORD",
         " ", "9.99"},
    };
    // The sizes are compared first so the loop never indexes past the records read.
    QCOMPARE(csv.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(csv.records[i], expected[i]);
    // The quoted forms as written.
    QVERIFY(csv.bytes.contains("\"Rent, \"\"flat\"\" 3\""));
    // The wages line: an In amount with a grouping comma inside quotes, then the empty Out as a
    // bare space before CR LF.
    QVERIFY(csv.bytes.contains(",\"2,500.00\", \r\n"));
}

void TestCsvExport::transactionsFollowFilterAndOrder()
{
    ReportBudget budget;
    TTransactionStore &store = budget.f.dm->Transactions();
    // Sorting by outflow with true puts the largest outflow first, as the last check confirms.
    store.SortMemoryDataset(QStringLiteral("outflow"), true);
    store.SetViewFilter(TViewEntity::veTransactions, QStringLiteral("o")); // not Rent
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.csv"));
    ExportTransactionsToFile(*budget.f.dm, name);
    const CsvFileContent csv = readCsv(name, QLatin1Char(','));
    QStringList shown;
    const TTransactionsModel &grid = store.tmTransactions();
    for (int r = 0; r < grid.RecordCount(); ++r)
        shown << grid.Row(r).notes;
    QStringList written;
    // Index 0 is the header. value(2) is the notes column and gives an empty string for a short
    // record.
    for (size_t i = 1; i < csv.records.size(); ++i)
        written << csv.records[i].value(2);
    // Fewer than eight rows proves the filter removed something, so the comparison is not between
    // two full tables.
    QVERIFY(shown.size() < 8);
    QCOMPARE(written, shown);
    QCOMPARE(written.first(), QStringLiteral("Train to Kyoto")); // largest outflow shown first
}

// The German locale gives ';' as separator, dd.MM.yy dates and "1.234,50". records[2] is the rent
// row, after the header and the wages row.
void TestCsvExport::semicolonLocale()
{
    ReportBudget budget;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.csv"));
    const QLocale german(QLocale::German, QLocale::Germany);
    ExportTransactionsToFile(*budget.f.dm, name, nullptr, german);
    const CsvFileContent csv = readCsv(name, QLatin1Char(';'));
    QCOMPARE(csv.records.size(), size_t(9));
    QCOMPARE(csv.records[2],
             (QStringList{"02.03.24", "Rent", "Rent, \"flat\" 3", " ", "1.234,50"}));
    // A formatted amount holds a comma: it is written in double quotes.
    QVERIFY(csv.bytes.contains(";\"1.234,50\"\r\n"));
    QVERIFY(csv.bytes.contains("Date;Category;Notes;In;Out\r\n"));
}

void TestCsvExport::streamedMonthMatchesTheWorkingTable_data()
{
    QTest::addColumn<QLocale>("locale");
    for (const char *name : {"en_US", "de_DE", "fr_FR", "de_CH", "sv_SE", "hi_IN", "ar_EG"})
        QTest::newRow(name) << QLocale(QString::fromLatin1(name));
}

// The month written row by row with cached formats is the file the working table gives, byte for
// byte, whatever the locale's separators, digits and grouping.
void TestCsvExport::streamedMonthMatchesTheWorkingTable()
{
    QFETCH(QLocale, locale);
    ReportBudget budget;
    Tdm &dm = *budget.f.dm;
    // Amounts of every length, a negative one (another program's) and the largest there is.
    const qint64 amounts[] = {
        1, 50, 999950, 123456789012, -98765432100, std::numeric_limits<qint64>::max()};
    for (const qint64 units : amounts)
        dm.Connection().Execute(
            QStringLiteral("INSERT INTO transactions (tdate, inflow, outflow, catid, typeid, "
                           "atid, notes) VALUES ('2024-03-21', :units, 0, NULL, 2, 0, 'x')"),
            {TParam::Integer(QStringLiteral("units"), units)});
    // Reloading the working table makes the six inserted rows part of the grid export.
    dm.Transactions().RefreshTransactions(0);
    QTemporaryDir dir;
    const QString grid = dir.filePath(QStringLiteral("grid.csv"));
    const QString streamed = dir.filePath(QStringLiteral("streamed.csv"));
    // Two paths lead to one file: the grid export walks the loaded working table, and the period
    // export writes the month's rows one by one. The bytes must match exactly.
    ExportTransactionsToFile(dm, grid, nullptr, locale);
    ExportPeriodTransactionsToFile(dm, streamed, locale);
    const CsvFileContent a = readCsv(grid, ReportFormat::ListSeparator(locale));
    const CsvFileContent b = readCsv(streamed, ReportFormat::ListSeparator(locale));
    // 15 records: the header, the fixture's eight rows and the six inserted amounts.
    QCOMPARE(a.records.size(), size_t(9 + std::size(amounts)));
    QCOMPARE(b.bytes, a.bytes);
    // The In field of the last record must read exactly as ReportFormat::Amount formats the qint64
    // maximum, with zero shown as a space.
    QCOMPARE(a.records.back().value(3), ReportFormat::Amount(std::numeric_limits<qint64>::max(),
                                                             locale, ReportFormat::Zero::Space));
}

// A fixture with no transactions in March, exported under English so the separator is a comma.
void TestCsvExport::emptyTableGivesHeaderOnly()
{
    BudgetFixture f;
    f.dm->UpdateMonth(day(2024, 3, 1));
    f.dm->Transactions().RefreshTransactions(0);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.csv"));
    ExportTransactionsToFile(*f.dm, name, nullptr, QLocale(QLocale::English));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Exactly the marker and the header with its CR LF; no blank line follows.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                        "Date,Category,Notes,In,Out\r\n"));
}

// Summary rows for March 2024: one per category, plus one for transactions without a category.
void TestCsvExport::categoryTotals()
{
    ReportBudget budget;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("c.csv"));
    ExportCategoriesSummaryToFile(*budget.f.dm, name, day(2024, 3, 1));
    const CsvFileContent csv = readCsv(name, QLatin1Char(','));
    QCOMPARE(csv.records.front(), (QStringList{"Year/Month", "Category", "Group", "Type", "Count",
                                               "In", "Out", "YTD_In", "YTD_Out", "YTD_Net"}));
    // Every category once, and the transactions without a category as a row of their own.
    QCOMPARE(csv.records.size(), size_t(1 + 6 + 1));
    // Returns the first record whose second field equals the name, or an empty list when none
    // does.
    auto rowOf = [&](const QString &category) {
        for (const QStringList &r : csv.records)
            if (r.value(1) == category)
                return r;
        return QStringList();
    };
    // Food worked through: this month has 6.78 in and 56.78 out over 2 transactions. YTD_Out of
    // 96.78 includes 40.00 from earlier months. YTD_Net is 90.00 = 96.78 - 6.78, written unsigned.
    QCOMPARE(rowOf(QStringLiteral("Food")),
             (QStringList{"2024/03", "Food", "Home", "1", "2", "6.78", "56.78", "6.78", "96.78",
                          "90.00"}));
    // Wages is type 2 with no outflow, so Out and YTD_Out hold the space of a zero and YTD_Net is
    // 2,500.00.
    QCOMPARE(rowOf(QStringLiteral("Wages")),
             (QStringList{"2024/03", "Wages", "Job", "2", "1", "2,500.00", " ", "2,500.00", " ",
                          "2,500.00"}));
    // The row without a category leaves category, group and type empty. rowOf(QString()) finds it
    // because the header's second field is "Category", not empty.
    QCOMPARE(rowOf(QString()),
             (QStringList{"2024/03", "", "", "", "1", " ", "9.99", " ", "9.99", "9.99"}));
}

// Both exporters must throw TReportError for a path inside a missing folder, and neither may
// create the file.
void TestCsvExport::unwritableTarget()
{
    ReportBudget budget;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("missing/t.csv"));
    QVERIFY_THROWS_EXCEPTION(TReportError, ExportTransactionsToFile(*budget.f.dm, name));
    QVERIFY_THROWS_EXCEPTION(TReportError,
                             ExportCategoriesSummaryToFile(*budget.f.dm, name, day(2024, 3, 1)));
    QVERIFY(!QFile::exists(name));
}

// 500 rows make the transactions export larger than 4096 bytes, so the limit is met part-way
// through the write. The 64-byte file already at the target must survive untouched.
void TestCsvExport::failedWriteKeepsTheOldFile()
{
    BudgetFixture f;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    {
        TSqlTransaction batch(f.dm->Connection());
        // Dates spread over days 1 to 28: i % 28 runs from 0 to 27, so i = 28 lands on day 1 and i
        // = 27 on day 28. The amount is i, and all rows are committed in one SQL transaction.
        for (int i = 1; i <= 500; ++i)
            f.addTransaction(day(2024, 3, 1 + i % 28), ttExpense, i, food,
                             QStringLiteral("notes of line %1").arg(i));
        batch.Commit();
    }
    f.dm->UpdateMonth(day(2024, 3, 1));
    f.dm->Transactions().RefreshTransactions(0);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.csv"));
    // The old content is read back into before, so the checks do not rest on the pattern's exact
    // form.
    QVERIFY(WritePatternFile(name, 64, 'k'));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        FileSizeLimit limit(4096);
        // The braces end the FileSizeLimit object before the file is read back.
        QVERIFY_THROWS_EXCEPTION(TReportError, ExportTransactionsToFile(*f.dm, name));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    // Only t.csv remains, so no temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.csv")});

    // A small file whose only write is the last one, when the file is complete.
    {
        // 16 bytes is below even the small categories summary's size.
        FileSizeLimit limit(16);
        // Either the writer or the engine's own temporary files meet the limit first.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 ExportCategoriesSummaryToFile(*f.dm, name, day(2024, 3, 1)));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.csv")});
}

QTEST_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
