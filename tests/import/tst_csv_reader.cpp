/*
 * Tests the CSV import path from raw text to parsed transactions. Text is split into records and
 * built into a table with column names and an optional header and preamble. Columns are then
 * mapped to fields, either by preselection from the names or by a textual map spec, and imported
 * into transactions that a ReaderHarness collects. Most import cases go through the private
 * readCsv helper, which writes a file into a shared temporary directory, parses the spec and gives
 * ImportCSVFile a provider lambda that opens the table and applies the mapping. The default locale
 * is pinned to US English before any case runs, and parsed accounts are freed after each case, so
 * cases do not leak state into one another.
 */
#include "import/utils_csv.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QLocale>
#include <QSet>
#include <QTest>

// Each slot ending in _data fills a Qt Test table, and its partner slot runs once per row, reading
// the row with QFETCH or QTEST; slots without a _data partner run once.
class TestCsvReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void records_data();
    void records();
    void header_data();
    void header();
    void headerWithAnEmptyNameIsPreselected();
    void manyRepeatedNames();
    void preselection_data();
    void preselection();
    void amounts_data();
    void amounts();
    void textColumns();
    void restartOnce();
    void unreadableDateIsFlagged();
    void cancelledMappingReadsNothing();
    void importNeedsCsvExtensionAndFile();
    void stopKeepsDelivered();
    void mapSpec_data();
    void mapSpec();
    void mapSpecSwitchesAmountColumns_data();
    void mapSpecSwitchesAmountColumns();
    void tableModel();
    void separator_data();
    void separator();
    void localeFallbackSeparator_data();
    void localeFallbackSeparator();
    void preamble_data();
    void preamble();
    void flagColumn_data();
    void flagColumn();
    void flagColumnPreselected_data();
    void flagColumnPreselected();
    void currencyAmounts_data();
    void currencyAmounts();
    void recordTypes_data();
    void recordTypes();
    void dateForms_data();
    void dateForms();
    void mapSpecTextRoundTrip();

private:
    // Shared by every case: readCsv always passes the same file name, statement.csv, to writeFile,
    // while the other import cases pass their own names.
    QTemporaryDir m_dir;
    // Reads `csv` with the preselected mapping (plus `spec`) and the starting layout m/d/y.
    int readCsv(ReaderHarness &h, const QByteArray &csv, const QString &spec = QString())
    {
        // The file is written before the spec is parsed, so even an invalid spec leaves a
        // statement.csv behind.
        const QString path = writeFile(m_dir, QStringLiteral("statement.csv"), csv);
        TCSVMapSpec parsed;
        QString error;
        // A spec that fails to parse returns -1 before any import; mapSpec's invalid rows accept
        // this through count <= 0.
        if (!ParseCSVMapSpec(spec, parsed, error))
            return -1;
        // The lambda captures parsed and error by reference and is called with the file path;
        // importNeedsCsvExtensionAndFile shows it is not called for a wrong extension or a missing
        // file.
        const TCSVConfigProvider provider = [&](const QString &file) {
            // Without sep= in the spec the separator is null and a comma is used, so semicolon or
            // tab files need an explicit sep= here.
            std::shared_ptr<TCSVTable> table =
                OpenCSVTable(file, parsed.separator.isNull() ? QChar(',') : parsed.separator);
            TCSVConfig config;
            // A mapping that fails returns a default TCSVConfig; cancelledMappingReadsNothing
            // shows that such a config makes the import deliver nothing.
            if (!ApplyCSVMapSpec(parsed, *table, config, error))
                return TCSVConfig();
            // The opened table goes back to the reader inside the config, and complete is set only
            // on this successful path.
            config.CSVDataset = table;
            config.complete = true;
            return config;
        };
        // The result is the transaction count ImportCSVFile returns, which the cases compare with
        // the number of items the harness collected through its reset, item and load callbacks.
        return ImportCSVFile(path, QStringLiteral("CSV"), 0, provider, h.reset(), h.item(),
                             h.load());
    }
};

void TestCsvReader::initTestCase()
{
    // Amount and date reading follow the default locale, so US English gives decimal points and a
    // comma list separator; localeFallbackSeparator changes the locale and sets it back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestCsvReader::cleanup()
{
    // Import records parsed accounts globally, and freeing them after each case lets
    // cancelledMappingReadsNothing expect an empty list.
    FreeParsedAccounts();
}

// Each row holds the input text, the separator as a one-character string and the records the
// parser must return.
void TestCsvReader::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::newRow("plain") << "a,b\n1,2\n"
                           << "," << QList<QStringList>{{"a", "b"}, {"1", "2"}};
    // A quoted field keeps its separators, and a doubled quote inside quotes becomes one quote.
    QTest::newRow("quotes and doubled quotes") << "\"x, y\",\"say \"\"hi\"\"\"\n"
                                               << "," << QList<QStringList>{{"x, y", "say \"hi\""}};
    // A line break inside quotes stays in the field, CRLF ends a record, and a last record with no
    // line ending is still returned.
    QTest::newRow("line break in quotes")
        << "\"one\ntwo\",3\r\n4,5"
        << "," << QList<QStringList>{{"one\ntwo", "3"}, {"4", "5"}};
    // A trailing separator gives an empty last field, so "a;" plus the quoted "b;c" yields three
    // fields.
    QTest::newRow("semicolon") << "a;\"b;c\";\n"
                               << ";" << QList<QStringList>{{"a", "b;c", ""}};
    QTest::newRow("tab") << "a\tb\n"
                         << "\t" << QList<QStringList>{{"a", "b"}};
    // Blank lines, CRLF-only lines and lines holding only blanks and separators produce no record
    // at all.
    QTest::newRow("blank and separator-only lines") << "a\n\n , ,\n\r\nb"
                                                    << "," << QList<QStringList>{{"a"}, {"b"}};
    // A bare CR ends a record just as LF does.
    QTest::newRow("cr only") << "a,b\rc,d\r"
                             << "," << QList<QStringList>{{"a", "b"}, {"c", "d"}};
    // A quote that does not open a field is kept as a literal character.
    QTest::newRow("quote inside a field") << "5\" pipe,x\n"
                                          << "," << QList<QStringList>{{"5\" pipe", "x"}};
    // An unclosed quote takes in everything to the end of the text, line break included.
    QTest::newRow("unclosed quote runs to the end") << "\"abc\ndef"
                                                    << "," << QList<QStringList>{{"abc\ndef"}};
}

void TestCsvReader::records()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QList<QStringList>, records);
    // Every data row supplies a non-empty separator, so at(0) always has a character to read.
    const std::vector<QStringList> result = ParseCSVRecords(text, separator.at(0));
    // ParseCSVRecords returns a std::vector, which is copied into a QList so QCOMPARE can compare
    // it with the expected list.
    QCOMPARE(QList<QStringList>(result.begin(), result.end()), records);
}

// Expected column names, plus the number of data rows left after any header line.
void TestCsvReader::header_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("names") << "Date,Description,Amount\n1/2/2020,x,1\n"
                           << QStringList{"Date", "Description", "Amount"} << 1;
    // An empty header name becomes "Field" plus its 1-based position, so the empty third name
    // reads Field3.
    QTest::newRow("trailing empty name") << "Date,Amount,\n1/2/2020,1,\n"
                                         << QStringList{"Date", "Amount", "Field3"} << 1;
    // A repeated name gets a suffix with its copy number, so the second "currency" becomes
    // "currency (2)".
    QTest::newRow("repeated names") << "amount,currency,currency\n1,USD,EUR\n"
                                    << QStringList{"amount", "currency", "currency (2)"} << 1;
    // A first line holding a date and numbers is data, so every column gets a FieldN name and both
    // lines count as rows.
    QTest::newRow("data in the first line") << "18.09.2017,HOFER,33.87\n19.09.2017,LIDL,1\n"
                                            << QStringList{"Field1", "Field2", "Field3"} << 2;
    // The number 32000 alone makes the first line data.
    QTest::newRow("number in the first line") << "K,32000,EUR\n"
                                              << QStringList{"Field1", "Field2", "Field3"} << 1;
    // One empty name among five still leaves a header, and only the gap is filled, as Field2.
    QTest::newRow("empty name in the middle")
        << "Account,,Date,Payee,Amount\n1234,x,1/2/2020,SHOP,-5.00\n"
        << QStringList{"Account", "Field2", "Date", "Payee", "Amount"} << 1;
    // Two empty names out of four make the line data, so it stays as one row and all four columns
    // get Field names.
    QTest::newRow("mostly empty names are no header")
        << "Date,,,Amount\n"
        << QStringList{"Field1", "Field2", "Field3", "Field4"} << 1;
    // Names clash regardless of case. "A" clashes with "a" and becomes "A (2)". "a (2)" then
    // clashes with "A (2)" and becomes "a (2) (2)". The last "a" finds "(2)" taken and becomes "a
    // (3)". With only a header line, no rows remain.
    QTest::newRow("repeated names and a name like a copy")
        << "a,A,a (2),a\n"
        << QStringList{"a", "A (2)", "a (2) (2)", "a (3)"} << 0;
    // Empty text still gives a table, since header() dereferences it, with no columns and no rows.
    QTest::newRow("empty file") << "" << QStringList{} << 0;
    // A value in the last field alone is enough to make the first line data, so both lines are
    // rows.
    QTest::newRow("only the last field reads as a value")
        << "Groceries,Card,12.50\nRent,Transfer,-500.00\n"
        << QStringList{"Field1", "Field2", "Field3"} << 2;
}

void TestCsvReader::header()
{
    QFETCH(QString, text);
    // These cases fix the separator to a comma rather than leaving it to detection.
    const std::unique_ptr<TCSVTable> table = CSVTableFromText(text, QLatin1Char(','));
    QTEST(table->columns, "columns");
    QTEST(int(table->rows.size()), "rows");
}

void TestCsvReader::headerWithAnEmptyNameIsPreselected()
{
    // A null separator leaves the choice to detection, as in the preamble and flag cases.
    const std::unique_ptr<TCSVTable> table = CSVTableFromText(
        QStringLiteral("Account,,Date,Payee,Amount\n1234,x,1/2/2020,SHOP,-5.00\n"), QChar());
    QVERIFY(table->hasHeader);
    const TCSVConfig c = PreselectCSVColumns(*table);
    // Preselection maps around the unnamed column, so later columns keep their real indices: Date
    // at 2, Payee at 3, Amount at 4.
    QCOMPARE(c.AccountField, 0);
    QCOMPARE(c.DateField, 2);
    QCOMPARE(c.Description1Field, 3);
    QCOMPARE(c.AmountInField, 4);
    QVERIFY(!c.TwoAmountFields);
}

void TestCsvReader::manyRepeatedNames()
{
    // Every copy gets a name of its own; the naming runs in linear time (the test ends).
    QByteArray header;
    // The first name has no leading comma, so the header is exactly 20000 copies of Amount.
    for (int i = 0; i < 20000; ++i)
        header += i ? ",Amount" : "Amount";
    const std::unique_ptr<TCSVTable> table =
        CSVTableFromText(QString::fromLatin1(header + "\n"), QLatin1Char(','));
    QCOMPARE(table->columns.size(), 20000);
    // Copy numbers follow order of appearance, so the second column is "Amount (2)" and the last
    // is "Amount (20000)".
    QCOMPARE(table->columns.at(1), QStringLiteral("Amount (2)"));
    QCOMPARE(table->columns.last(), QStringLiteral("Amount (20000)"));
    // 20000 distinct values show that no generated suffix clashes with another name.
    const QSet<QString> distinct(table->columns.cbegin(), table->columns.cend());
    QCOMPARE(distinct.size(), 20000);
}

void TestCsvReader::preselection_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<int>>(
        "expected"); // date, account, check, in, out, desc1, desc2, ref, category
    QTest::addColumn<bool>("two");
    // -1 means no column was chosen for that field.
    QTest::newRow("date description amount")
        << QStringList{"Date", "Description", "Amount"}
        << QList<int>{0, -1, -1, 2, -1, 1, -1, -1, -1} << false;
    // With both Debit and Credit present the pair is used, Credit (5) as money in and Debit (4) as
    // out, and "Card No." is taken for no field.
    QTest::newRow("credit and debit")
        << QStringList{"Transaction Date", "Card No.", "Description", "Category", "Debit", "Credit"}
        << QList<int>{0, -1, -1, 5, 4, 2, -1, -1, 3} << true;
    // The plain "Amount" at 0 is passed over for "Betrag (EUR)" at 1. Payee at 2 fills both
    // Description1 and Category, and "Account" at 6 is the account field.
    QTest::newRow("currency before amount")
        << QStringList{"Amount",    "Betrag (EUR)",  "Payee",  "Cheque No",
                       "Reference", "Description 2", "Account"}
        << QList<int>{-1, 6, 3, 1, -1, 2, 5, 4, 2} << false;
}

void TestCsvReader::preselection()
{
    QFETCH(QStringList, columns);
    QFETCH(QList<int>, expected);
    // This overload takes bare column names; other cases pass a whole table.
    const TCSVConfig c = PreselectCSVColumns(columns);
    // The order matches the comment on the expected column.
    const QList<int> got{c.DateField,         c.AccountField,   c.CheckNumField,
                         c.AmountInField,     c.AmountOutField, c.Description1Field,
                         c.Description2Field, c.ReferenceField, c.CategoryField};
    QCOMPARE(got, expected);
    QTEST(c.TwoAmountFields, "two");
}

// Expected money in, money out, transaction type and parse-issue flags for a single data row.
void TestCsvReader::amounts_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("issues");
    // One amount column. In these rows, money in goes with type 2 and every other outcome with
    // type 1.
    const QByteArray one = "Date,Amount\n1/2/2020,";
    // A negative amount is stored as a positive outflow, so -40.00 gives out 40.
    QTest::newRow("negative") << one + "-40.00\n" << 0.0 << 40.0 << 1 << 0;
    // Zero lands on neither side.
    QTest::newRow("zero") << one + "0.00\n" << 0.0 << 0.0 << 1 << 0;
    QTest::newRow("currency sign") << one + "$40.00\n" << 40.0 << 0.0 << 2 << 0;
    // The amount is quoted because its thousands comma would otherwise split the field.
    QTest::newRow("thousands") << one + "\"1,234.50\"\n" << 1234.5 << 0.0 << 2 << 0;
    // Parentheses mark a negative amount, so (12.00) gives out 12.
    QTest::newRow("parentheses") << one + "(12.00)\n" << 0.0 << 12.0 << 1 << 0;
    // Text that is not a number sets AmountUnreadable and leaves both sides at zero.
    QTest::newRow("unreadable") << one + "twelve\n"
                                << 0.0 << 0.0 << 1 << int(ParseIssue::AmountUnreadable);
    // An empty amount is not flagged as unreadable.
    QTest::newRow("empty") << one + "\n" << 0.0 << 0.0 << 1 << 0;
    // A blank as thousands grouping with a decimal comma reads "1 234,5" as 1234.5 even under the
    // US locale.
    QTest::newRow("blank grouping, one decimal") << one + "\"1 234,5\"\n"
                                                 << 1234.5 << 0.0 << 2 << 0;
    // Two amount columns, with Credit before Debit.
    const QByteArray two = "Date,Credit,Debit\n1/2/2020,";
    QTest::newRow("debit") << two + "0,25.00\n" << 0.0 << 25.0 << 1 << 0;
    QTest::newRow("credit") << two + "100,\n" << 100.0 << 0.0 << 2 << 0;
    // A debit column stays an outflow whatever its sign, so -25.00 still gives out 25.
    QTest::newRow("signed debit is still out") << two + ",-25.00\n" << 0.0 << 25.0 << 1 << 0;
    // When both columns hold values they are netted: 30 in minus 10 out gives 20 in.
    QTest::newRow("both") << two + "30,10\n" << 20.0 << 0.0 << 2 << 0;
}

void TestCsvReader::amounts()
{
    QFETCH(QByteArray, csv);
    ReaderHarness h;
    // No spec is given, so preselection picks the columns, and exactly one transaction must come
    // back.
    QCOMPARE(readCsv(h, csv), 1);
    const TParsedTransaction &t = h.at(0);
    QTEST(t.FAmountIn, "in");
    QTEST(t.FAmountOut, "out");
    QTEST(t.FTransactionType, "type");
    QTEST(t.FParseIssues, "issues");
}

void TestCsvReader::textColumns()
{
    ReaderHarness h;
    // The payee and memo carry blanks on both sides to check trimming.
    readCsv(h, "Date,Payee,Description 2,Check,Reference,Category,Amount\n"
               "01/02/2020,  ACME  , memo ,101,R-1,Food,-3\n");
    const TParsedTransaction &t = h.at(0);
    QCOMPARE(t.FPayee, QStringLiteral("ACME"));
    QCOMPARE(t.FMemo, QStringLiteral("memo"));
    QCOMPARE(t.FCheckNum, QStringLiteral("101"));
    QCOMPARE(t.FReference, QStringLiteral("R-1"));
    QCOMPARE(t.FRawCategory, QStringLiteral("Food"));
    // With no account column the transaction has account type 0 and an empty account name.
    QCOMPARE(t.GetAccountType(), 0);
    QVERIFY(t.GetAccountName().isEmpty());
    QVERIFY(t.GetFileName().endsWith(QLatin1String("statement.csv")));
    QCOMPARE(t.FRow, 0); // the CSV reader numbers nothing
}

void TestCsvReader::restartOnce()
{
    ReaderHarness h;
    // 13/01/2020 cannot be read under the starting m/d/y layout, since 13 is not a month, so the
    // reader resets and reads both rows day first.
    QCOMPARE(readCsv(h, "Date,Amount\n13/01/2020,1\n14/01/2020,2\n"), 2);
    // One reset only: the second pass must not restart again.
    QCOMPARE(h.resets, 1);
    QCOMPARE(DateFromDouble(h.at(0).FDate), QDate(2020, 1, 13));
    QCOMPARE(DateFromDouble(h.at(1).FDate), QDate(2020, 1, 14));
    QVERIFY(h.at(1).GetAccount() != nullptr); // the account stays across the restart
    QCOMPARE(h.at(0).GetAccount(), h.at(1).GetAccount());
}

void TestCsvReader::unreadableDateIsFlagged()
{
    ReaderHarness h;
    // A date column holding text: the date falls back to Today() and the row is flagged.
    readCsv(h, "Date,Amount\nPending,1\n");
    QCOMPARE(h.at(0).FDate, Today());
    QCOMPARE(h.at(0).FParseIssues, int(ParseIssue::DateUnreadable));

    ReaderHarness noColumn;
    // "When" is not picked as a date column, so the date stays 0.0 and the row gets the same flag.
    readCsv(noColumn, "When,Amount\n1/2/2020,1\n");
    QCOMPARE(noColumn.at(0).FDate, 0.0);
    QCOMPARE(noColumn.at(0).FParseIssues, int(ParseIssue::DateUnreadable));
}

void TestCsvReader::cancelledMappingReadsNothing()
{
    ReaderHarness h;
    const QString path = writeFile(m_dir, QStringLiteral("x.csv"), "Date,Amount\n1/2/2020,1\n");
    // Returning a default config stands for a cancelled mapping step.
    const TCSVConfigProvider cancel = [](const QString &) { return TCSVConfig(); };
    QCOMPARE(ImportCSVFile(path, QStringLiteral("CSV"), 0, cancel, h.reset(), h.item(), h.load()),
             0);
    // Nothing is loaded and no account is recorded when the mapping is cancelled.
    QVERIFY(h.loadModes.isEmpty());
    QVERIFY(ParsedAccounts().isEmpty());
}

void TestCsvReader::importNeedsCsvExtensionAndFile()
{
    int asked = 0;
    const TCSVConfigProvider provider = [&](const QString &) {
        ++asked;
        return TCSVConfig();
    };
    // A header-only file, so it exists but has no data.
    const QString path = writeFile(m_dir, QStringLiteral("y.csv"), "Date,Amount\n");
    ReaderHarness h;
    // An extension other than CSV is rejected with 0 before the provider is asked.
    QCOMPARE(ImportCSVFile(path, QStringLiteral("TXT"), 0, provider, h.reset(), h.item(), h.load()),
             0);
    // A missing file is likewise rejected without asking the provider.
    QCOMPARE(ImportCSVFile(m_dir.filePath(QStringLiteral("none.csv")), QStringLiteral("CSV"), 0,
                           provider, h.reset(), h.item(), h.load()),
             0);
    QCOMPARE(asked, 0);
}

void TestCsvReader::stopKeepsDelivered()
{
    ReaderHarness h;
    // The harness asks the reader to stop after two progress steps.
    h.stopAfterProgress = 2;
    // Rows delivered before the stop are kept and counted, here two of the three.
    QCOMPARE(readCsv(h, "Date,Amount\n1/2/2020,1\n1/3/2020,2\n1/4/2020,3\n"), 2);
    QCOMPARE(int(h.items.size()), 2);
    // The load callback's last call is still End, so a stopped import is closed off like a
    // finished one.
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestCsvReader::mapSpec_data()
{
    // Each row gives a spec, whether importing with it should succeed, and the expected in, out
    // and payee.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<QString>("payee");
    // With this header, preselection picks neither Withdrawal nor Deposit as an amount, so both
    // sides stay zero.
    QTest::newRow("preselection") << "" << true << 0.0 << 0.0 << "Deposit Mobile";
    QTest::newRow("by name") << "credit=Deposit,debit=Withdrawal" << true << 20.0 << 0.0
                             << "Deposit Mobile";
    // Column numbers after # are 1-based: #4 is Deposit and #3 is Withdrawal, and payee=none
    // leaves the payee empty.
    QTest::newRow("by number") << "credit=#4,debit=#3,payee=none" << true << 20.0 << 0.0 << "";
    // An amount named after a debit becomes the credit, so Deposit's $20.00 is money in.
    QTest::newRow("amount after debit clears nothing")
        << "debit=Withdrawal,amount=Deposit" << true << 20.0 << 0.0 << "Deposit Mobile";
    QTest::newRow("unknown key") << "colour=red" << false << 0.0 << 0.0 << "";
    QTest::newRow("unknown column") << "amount=Total" << false << 0.0 << 0.0 << "";
    // #9 is past the four columns of this file.
    QTest::newRow("column out of range") << "amount=#9" << false << 0.0 << 0.0 << "";
    QTest::newRow("no equals") << "amount" << false << 0.0 << 0.0 << "";
    // With a semicolon separator this comma file has one column, so no amount is found and the
    // payee check is skipped.
    QTest::newRow("semicolon separator") << "sep=semicolon" << true << 0.0 << 0.0 << "";
}

void TestCsvReader::mapSpec()
{
    QFETCH(QString, spec);
    QFETCH(bool, valid);
    ReaderHarness h;
    const int count = readCsv(
        h, "Date,Description,Withdrawal,Deposit\n08/17/2022,Deposit Mobile,,$20.00\n", spec);
    // An invalid spec fails either in parsing (-1) or in ApplyCSVMapSpec inside the provider (an
    // import of nothing), so only count <= 0 and an empty harness are checked.
    if (!valid) {
        QVERIFY(count <= 0);
        QVERIFY(h.items.empty());
        return;
    }
    QCOMPARE(count, 1);
    QTEST(h.at(0).FAmountIn, "in");
    QTEST(h.at(0).FAmountOut, "out");
    if (spec.startsWith(QLatin1String("sep=")))
        return; // one column: the whole line
    QTEST(h.at(0).FPayee, "payee");
}

void TestCsvReader::mapSpecSwitchesAmountColumns_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("two");
    QTest::addColumn<int>("inColumn");
    QTest::addColumn<int>("outColumn");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    // One row under every header: -40.00, 100.00, 25.00 in columns 2 to 4.
    const QByteArray pair = "Date,Net,Credit,Debit";
    const QByteArray single = "Date,Amount,In,Out";
    // Preselection takes Credit (2) as in and Debit (3) as out, netting 100 - 25 = 75 in.
    QTest::newRow("preselected pair") << pair << "" << true << 2 << 3 << 75.0 << 0.0;
    // Naming one amount column turns the pair off, and Net's -40.00 becomes 40 out.
    QTest::newRow("amount switches the pair off")
        << pair << "amount=Net" << false << 1 << -1 << 0.0 << 40.0;
    // #2 is 1-based and so points at Net, index 1.
    QTest::newRow("amount by number switches it off")
        << pair << "amount=#2" << false << 1 << -1 << 0.0 << 40.0;
    QTest::newRow("preselected amount") << single << "" << false << 1 << -1 << 0.0 << 40.0;
    QTest::newRow("credit and debit switch the amount off")
        << single << "credit=In,debit=Out" << true << 2 << 3 << 75.0 << 0.0;
    // The order of debit and credit in the spec does not matter.
    QTest::newRow("debit and credit switch the amount off")
        << single << "debit=#4,credit=#3" << true << 2 << 3 << 75.0 << 0.0;
    // A debit alone turns two-column mode on with no credit column, so only Out's 25 is read, as
    // money out.
    QTest::newRow("debit alone switches the amount off")
        << single << "debit=Out" << true << -1 << 3 << 0.0 << 25.0;
    QTest::newRow("credit alone switches the amount off")
        << single << "credit=In" << true << 2 << -1 << 100.0 << 0.0;
    QTest::newRow("amount named before debit is the credit")
        << single << "amount=In,debit=Out" << true << 2 << 3 << 75.0 << 0.0;
    QTest::newRow("amount named after debit is the credit")
        << single << "debit=Out,amount=In" << true << 2 << 3 << 75.0 << 0.0;
    // Debit is moved to Net (#2, index 1) while the preselected Credit stays: 100 in, less Net's
    // -40 read as 40 out, nets 60 in.
    QTest::newRow("debit over the preselected pair keeps its credit")
        << pair << "debit=#2" << true << 2 << 1 << 60.0 << 0.0;
    // A single amount column can be moved to another column, here In's 100.
    QTest::newRow("another amount column")
        << single << "amount=In" << false << 2 << -1 << 100.0 << 0.0;
}

void TestCsvReader::mapSpecSwitchesAmountColumns()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, spec);
    const QByteArray csv = header + "\n1/5/2024,-40.00,100.00,25.00\n";
    TCSVMapSpec parsed;
    QString error;
    // The config is checked directly before the full import.
    QVERIFY(ParseCSVMapSpec(spec, parsed, error));
    const auto table = CSVTableFromText(QString::fromLatin1(csv), QLatin1Char(','));
    TCSVConfig config;
    QVERIFY2(ApplyCSVMapSpec(parsed, *table, config, error), qPrintable(error));
    QTEST(config.TwoAmountFields, "two");
    QTEST(config.AmountInField, "inColumn");
    // The out column is checked only in two-column mode.
    if (config.TwoAmountFields)
        QTEST(config.AmountOutField, "outColumn");

    ReaderHarness h;
    // The same spec through readCsv must then give the expected amounts.
    QCOMPARE(readCsv(h, csv, spec), 1);
    QTEST(h.at(0).FAmountIn, "in");
    QTEST(h.at(0).FAmountOut, "out");
}

void TestCsvReader::tableModel()
{
    auto table = std::shared_ptr<TCSVTable>(
        CSVTableFromText(QStringLiteral("A,B\n1,2\n3\n"), QLatin1Char(',')));
    TCSVTableModel model;
    // The tester is attached before setTable, so the reset that setTable causes is checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setTable(table);
    // The header line is not counted as a row.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("3"));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QString()); // a short row
    // A null table empties the model.
    model.setTable(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void TestCsvReader::separator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    // Each row holds the text and the separator detection must find, or an empty string when none.
    QTest::newRow("comma") << "Date,Payee,Amount\n1/2/2020,A,1.00\n"
                           << ",";
    QTest::newRow("semicolon with decimal commas")
        << "Datum;Text;Betrag\n18.09.2017;HOFER;33,87\n19.09.2017;EVN, Strom;14,00\n"
        << ";";
    // Tab wins even though doubled tabs leave empty fields.
    QTest::newRow("tab") << "18.09.2017\tHOFER\t\t33,87\n19.09.2017\tLIDL\t\t1,00\n"
                         << "\t";
    QTest::newRow("pipe") << "K|32000|EUR\n| POS|20190311|-89.30|\n| POS|20190311|-9.30|\n"
                          << "|";
    // Semicolons inside quotes are not counted, so the comma is found.
    QTest::newRow("quoted separators do not count") << "\"a;b\",\"c;d\",x\n\"e;f\",\"g;h\",y\n"
                                                    << ",";
    // Preamble lines with another field count do not stop the comma from being found.
    QTest::newRow("preamble lines")
        << "Account details for:,666\nAvailable Balance,\"6,666.66\"\n\n"
           "Date,Value,Description,Out,In\n1/2/2020,1/2/2020,A,1,\n"
        << ",";
    // Text with no separator gives a null QChar, compared here as an empty string.
    QTest::newRow("no separator") << "just words\nmore words\n"
                                  << "";
}

void TestCsvReader::localeFallbackSeparator_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("separator");
    // A decimal point locale yields a comma list separator, and both decimal comma locales yield a
    // semicolon.
    QTest::newRow("decimal point") << QLocale(QLocale::English, QLocale::UnitedStates) << ",";
    QTest::newRow("decimal comma, German") << QLocale(QLocale::German, QLocale::Germany) << ";";
    QTest::newRow("decimal comma, French") << QLocale(QLocale::French, QLocale::France) << ";";
}

void TestCsvReader::localeFallbackSeparator()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, separator);
    // The locale is changed for this row only.
    QLocale::setDefault(locale);
    QCOMPARE(QString(LocaleListSeparator()), separator);
    // Most lines show no separator: the language's list separator splits the table.
    const std::unique_ptr<TCSVTable> table =
        CSVTableFromText(QStringLiteral("Datum;Betrag\nx\ny\n"), QChar());
    // The locale is restored before any comparison, since a failing QCOMPARE returns from the slot
    // and would leave later cases in the wrong locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under a semicolon list separator the first column is "Datum"; under a comma the whole line
    // stays one column.
    QCOMPARE(table->columns.first(), separator == QLatin1String(";")
                                         ? QStringLiteral("Datum")
                                         : QStringLiteral("Datum;Betrag"));
}

void TestCsvReader::separator()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    // DetectCSVSeparator returns a null QChar when it finds no separator.
    const QChar found = DetectCSVSeparator(text);
    QCOMPARE(found.isNull() ? QString() : QString(found), separator);
}

void TestCsvReader::preamble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("columns");
    // The number of records before the header line.
    QTest::addColumn<int>("preamble");
    QTest::addColumn<int>("rows");
    // Two account lines come before the header, and the blank line after the header is not a row.
    QTest::newRow("account and balances")
        << "Account name: ,MyAccount_****01233,,,,\nAccount balance: ,63.86,,,,\n"
           "Date,Transactions,Debits,Credits,Balance\n\n04 Nov 2009,Direct Debit,18.75,,902.74\n"
           "05 Nov 2009,Salary,,100.00,1002.74\n"
        << QStringList{"Date", "Transactions", "Debits", "Credits", "Balance"} << 2 << 2;
    // The ",,,,," line is separator-only and makes no record, so of the four lines above the
    // header three count as preamble.
    QTest::newRow("title and period as wide as the table")
        << "Bank code : 1001,Agency : 1000,From : 01/04/2020,To : 02/04/2020,,\n"
           "Account Number : 0808,Account Name : Owner,: EUR,,,\n,,,,,\n"
           "Balance at end of period,,,,\"+31070,11\",\n"
           "Date,Operation Number,Label,Debit,Credit,Detail\n"
           "01/04/20,OP 1,LABEL 1,\"-50,00\",,DETAILS 1\n01/04/20,OP 2,LABEL 2,,\"10,00\",X\n"
        << QStringList{"Date", "Operation Number", "Label", "Debit", "Credit", "Detail"} << 3 << 2;
    // A one-field title line is dropped as preamble.
    QTest::newRow("short title line")
        << "Transaction History\nDate,Description,Amount\n1/2/2020,A,1\n1/3/2020,B,2\n"
        << QStringList{"Date", "Description", "Amount"} << 1 << 2;
    // No header anywhere: nothing is dropped, the first line is a row.
    QTest::newRow("no header keeps every line")
        << "K,32000,EUR\n,POS 1,20190311,-89.30,x\n,POS 2,20190311,-9.30,y\n"
        << QStringList{"Field1", "Field2", "Field3", "Field4", "Field5"} << 0 << 3;
    QTest::newRow("header first") << "Date,Description,Amount\n1/2/2020,A,1\n"
                                  << QStringList{"Date", "Description", "Amount"} << 0 << 1;
}

void TestCsvReader::preamble()
{
    QFETCH(QString, text);
    // A null separator, so detection chooses it before the header is sought.
    const std::unique_ptr<TCSVTable> table = CSVTableFromText(text, QChar());
    QTEST(table->columns, "columns");
    QTEST(table->preambleRecords, "preamble");
    QTEST(int(table->rows.size()), "rows");
}

// A Sign column holding a debit or credit word decides the direction of an unsigned amount.
void TestCsvReader::flagColumn_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("issues");
    // Each debit word must give 12.50 out with no issue.
    const char *debits[] = {"D", "DR",   "Dr",        "DB",       "Debit",   "debet",
                            "S", "Soll", "Débit",     "Af",       "Cargo",   "Addebito",
                            "O", "-",    "Belastung", "Veloitus", "Terhelés"};
    for (const char *d : debits)
        QTest::newRow(qPrintable(QStringLiteral("debit %1").arg(QString::fromUtf8(d))))
            << QString::fromUtf8(d) << "12.50" << 0.0 << 12.5 << 0;
    const char *credits[] = {"C", "CR",    "Cr",         "K",       "Kredit",  "Credit",
                             "H", "Haben", "Crédit",     "Bij",     "Abono",   "Accredito",
                             "I", "+",     "Gutschrift", "Hyvitys", "Jóváírás"};
    for (const char *c : credits)
        QTest::newRow(qPrintable(QStringLiteral("credit %1").arg(QString::fromUtf8(c))))
            << QString::fromUtf8(c) << "12.50" << 12.5 << 0.0 << 0;
    // The flag overrides the amount's own sign, in both directions.
    QTest::newRow("debit over a plus sign") << "D"
                                            << "+12.50" << 0.0 << 12.5 << 0;
    QTest::newRow("credit over a minus sign") << "C"
                                              << "-12.50" << 12.5 << 0.0 << 0;
    // A flag that says neither leaves the direction unknown: no amount is guessed.
    QTest::newRow("unknown flag is unreadable")
        << "X"
        << "-12.50" << 0.0 << 0.0 << int(ParseIssue::AmountUnreadable);
    // An empty flag leaves the amount's sign to decide, so 12.50 is money in.
    QTest::newRow("empty flag keeps the sign") << ""
                                               << "12.50" << 12.5 << 0.0 << 0;
}

void TestCsvReader::flagColumn()
{
    QFETCH(QString, flag);
    QFETCH(QString, amount);
    ReaderHarness h;
    const QByteArray csv =
        "Date;Payee;Amount;Sign\n01/02/2020;SHOP;" + amount.toUtf8() + ";" + flag.toUtf8() + "\n";
    // The spec chooses the semicolon, the Amount column and Sign as the flag column.
    QCOMPARE(readCsv(h, csv, QStringLiteral("sep=;,amount=Amount,flag=Sign")), 1);
    QTEST(h.at(0).FAmountIn, "in");
    QTEST(h.at(0).FAmountOut, "out");
    QTEST(h.at(0).FParseIssues, "issues");
}

void TestCsvReader::flagColumnPreselected_data()
{
    QTest::addColumn<QString>("text");
    // Expected flag column and amount column, where -1 for the amount skips that check.
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("amount");
    QTest::newRow("values of both kinds, no header")
        << "18.09.2017;HOFER;33,87;O\n19.09.2017;SALARY;900,00;I\n"
        << 3 << -1;
    // A column named Debit/Credit is a flag even when all its values say Debit.
    QTest::newRow("named debit/credit column")
        << "Date,Amount,Debit/Credit\n1/2/2020,5.00,Debit\n1/3/2020,7.00,Debit\n"
        << 2 << 1;
    QTest::newRow("soll/haben") << "Buchungstag;Amount;S/H\n01.02.2020;5,00;S\n02.02.2020;7,00;H\n"
                                << 2 << 1;
    // Af Bij is taken as the flag, and the amount is not checked.
    QTest::newRow("af bij") << "Datum,Bedrag,Af Bij\n20200102,5.00,Af\n20200103,7.00,Bij\n"
                            << 2 << -1;
    // The indicator column is no debit amount column, though its name says "Debit".
    QTest::newRow("debit/credit indicator is no debit column")
        << "Date,Debit/Credit,Amount\n1/2/2020,Debit,5.00\n1/3/2020,Credit,7.00\n"
        << 1 << 2;
    // A Debit column next to S/H is read as the single amount, with S/H as its flag.
    QTest::newRow("sign column and only a debit column")
        << "Date;Debit;S/H\n01.02.2020;5,00;S\n02.02.2020;7,00;H\n"
        << 2 << 1;
    // A status column of "C" alone is no flag: nothing says debit or credit.
    QTest::newRow("cleared column is no flag")
        << "Date,Amount,Status\n1/2/2020,-5.00,C\n1/3/2020,7.00,C\n"
        << -1 << 1;
}

void TestCsvReader::flagColumnPreselected()
{
    QFETCH(QString, text);
    const std::unique_ptr<TCSVTable> table = CSVTableFromText(text, QChar());
    const TCSVConfig config = PreselectCSVColumns(*table);
    QTEST(config.FlagField, "flag");
    QFETCH(int, amount);
    // For rows with an amount index, the amount must be that one column, not a pair.
    if (amount >= 0) {
        QCOMPARE(config.AmountInField, amount);
        QVERIFY(!config.TwoAmountFields);
    }
}

void TestCsvReader::currencyAmounts_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("value");
    // Each amount has a currency sign, code, abbreviation, direction mark or suffix that must be
    // stripped to give the signed value.
    QTest::newRow("symbol before") << "£67.40" << 67.4;
    QTest::newRow("symbol before minus") << "-£67.40" << -67.4;
    QTest::newRow("code before") << "EUR -12,50" << -12.5;
    QTest::newRow("code after") << "-12,50 EUR" << -12.5;
    QTest::newRow("code after, no blank") << "1.234,56CZK" << 1234.56;
    QTest::newRow("symbol after") << "1 234,56 zł" << 1234.56;
    QTest::newRow("euro after") << "-5,00 €" << -5.0;
    QTest::newRow("yen before") << "¥1,200" << 1200.0;
    QTest::newRow("rupee sign") << "₹ 2,500.00" << 2500.0;
    QTest::newRow("right-to-left marks") << "\u200F-120.50\u200F \u20AA" << -120.5;
    QTest::newRow("isolates around the number") << "\u2067-7.25\u2069 SAR" << -7.25;
    // A trailing minus makes the value negative.
    QTest::newRow("minus after") << "12,50-" << -12.5;
    QTest::newRow("minus after, code after that") << "12,50- EUR" << -12.5;
    // A DR suffix makes the amount negative and CR keeps it positive.
    QTest::newRow("dr after") << "45.00 DR" << -45.0;
    QTest::newRow("cr after") << "45.00 CR" << 45.0;
    QTest::newRow("unicode minus") << "\u22123.10 USD" << -3.1;
    QTest::newRow("non-breaking thousands") << "1\u00A0234,50 €" << 1234.5;
    QTest::newRow("rupees abbreviated") << "Rs.1234.50" << 1234.5;
    QTest::newRow("nuevo sol abbreviated") << "S/.12.50" << 12.5;
    QTest::newRow("lev abbreviated") << "лв.12.50" << 12.5;
    QTest::newRow("lev abbreviated after") << "-12,50 лв." << -12.5;
    QTest::newRow("dinar abbreviated with a direction mark") << "د.ا.\u200F 4.750" << 4.75;
    QTest::newRow("rupees abbreviated, debit") << "Rs. 1,234.50 Dr" << -1234.5;
}

void TestCsvReader::currencyAmounts()
{
    QFETCH(QString, amount);
    QFETCH(double, value);
    double read = 0;
    // The parser is checked on its own first, then through a whole import.
    QVERIFY(TryParseCSVAmount(amount, read));
    QCOMPARE(read, value);
    ReaderHarness h;
    // A tab separator is used because many of these amounts contain commas and blanks.
    QCOMPARE(readCsv(h, "Date\tAmount\n01/02/2020\t" + amount.toUtf8() + "\n",
                     QStringLiteral("sep=tab")),
             1);
    QCOMPARE(h.at(0).FParseIssues, 0);
    // In minus out rebuilds the signed value, so -67.4 must come back as 0 in and 67.4 out.
    QCOMPARE(h.at(0).FAmountIn - h.at(0).FAmountOut, value);
}

void TestCsvReader::recordTypes_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("payees");
    // Each row gives the payees kept when Kind is the type column, and the count read without one.
    QTest::addColumn<int>("rows"); // read without a type column
    // Opening, turnover and closing rows are dropped, and only the Booking rows stay.
    QTest::newRow("balances and turnovers")
        << QByteArray("Kind;Date;Payee;Amount\nOpening balance;01.02.2020;;100,00\n"
                      "Booking;02.02.2020;SHOP;-5,00\nBooking;03.02.2020;SALARY;900,00\n"
                      "Turnover;;;895,00\nClosing balance;03.02.2020;;995,00\n")
        << QStringList{"SHOP", "SALARY"} << 5;
    QTest::newRow("saldo and umsatzsumme")
        << QByteArray("Kind;Date;Payee;Amount\nUmsatz;02.02.2020;SHOP;-5,00\n"
                      "Saldo;03.02.2020;;995,00\nUmsatzsumme;;;-5,00\n")
        << QStringList{"SHOP"} << 3;
    // A K row with no readable date is dropped.
    QTest::newRow("account record of another type without a date")
        << QByteArray("Kind;Date;Payee;Amount\nK;32000;244081;EUR\nT;02.02.2020;SHOP;-5,00\n"
                      "T;03.02.2020;BAKERY;-2,00\n")
        << QStringList{"SHOP", "BAKERY"} << 3;
    // A NOTE row with a date but an unreadable amount is dropped.
    QTest::newRow("row of another type with a date and no amount")
        << QByteArray("Kind;Date;Payee;Amount\nT;02.02.2020;SHOP;-5,00\n"
                      "T;03.02.2020;BAKERY;-2,00\nNOTE;03.02.2020;Card renewed;n/a\n")
        << QStringList{"SHOP", "BAKERY"} << 3;
    // A readable row of a rarer kind is still a transaction, and so is a balance transfer.
    QTest::newRow("other kinds of transactions stay")
        << QByteArray("Kind;Date;Payee;Amount\nCARD;02.02.2020;SHOP;-5,00\n"
                      "CARD;03.02.2020;BAKERY;-2,00\nATM;04.02.2020;CASH;-50,00\n"
                      "Balance transfer;05.02.2020;OTHER CARD;200,00\n")
        << QStringList{"SHOP", "BAKERY", "CASH", "OTHER CARD"} << 4;
}

void TestCsvReader::recordTypes()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, payees);
    ReaderHarness h;
    // The count must match the payees kept, in file order.
    QCOMPARE(readCsv(h, csv, QStringLiteral("sep=;,type=Kind,payee=Payee,amount=Amount")),
             int(payees.size()));
    QStringList got;
    for (const auto &t : h.items)
        got.append(t->FPayee);
    QCOMPARE(got, payees);
    // Without a type column every row is read.
    ReaderHarness all;
    // Without type= the same file yields every row, balances included.
    QTEST(readCsv(all, csv, QStringLiteral("sep=;,payee=Payee,amount=Amount")), "rows");
}

void TestCsvReader::dateForms_data()
{
    QTest::addColumn<QByteArray>("dates");
    QTest::addColumn<QList<QDate>>("expected");
    // ISO date-times, with or without a trailing Z, keep only the date.
    QTest::newRow("iso date-times") << QByteArray("2024-03-14T09:30:00\n2024-03-15T18:02:11Z\n")
                                    << QList<QDate>{QDate(2024, 3, 14), QDate(2024, 3, 15)};
    // A dot after the year is accepted.
    QTest::newRow("final dots") << QByteArray("14.03.2024.\n15.03.2024.\n")
                                << QList<QDate>{QDate(2024, 3, 14), QDate(2024, 3, 15)};
    // 14 in the middle cannot be a month, so both rows are read as year/day/month, and 2024/01/03
    // becomes 1 March.
    QTest::newRow("year day month") << QByteArray("2024/01/03\n2024/14/03\n")
                                    << QList<QDate>{QDate(2024, 3, 1), QDate(2024, 3, 14)};
    // Here 14 first cannot be a month either, so day.year.month is used.
    QTest::newRow("day year month") << QByteArray("01.2024.03\n14.2024.03\n")
                                    << QList<QDate>{QDate(2024, 3, 1), QDate(2024, 3, 14)};
}

void TestCsvReader::dateForms()
{
    QFETCH(QByteArray, dates);
    QFETCH(QList<QDate>, expected);
    QByteArray csv = "Date;Amount\n";
    // The final newline leaves an empty piece, which is skipped.
    for (const QByteArray &d : dates.split('\n')) {
        if (!d.isEmpty())
            csv += d + ";1\n";
    }
    ReaderHarness h;
    // sep=; is needed because readCsv would otherwise use a comma.
    QCOMPARE(readCsv(h, csv, QStringLiteral("sep=;")), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(DateFromDouble(h.at(size_t(i)).FDate), expected.at(i));
        // Zero issues means the layout was found without a flagged date.
        QCOMPARE(h.at(size_t(i)).FParseIssues, 0);
    }
}

void TestCsvReader::mapSpecTextRoundTrip()
{
    const std::unique_ptr<TCSVTable> table = CSVTableFromText(
        QStringLiteral("Kind;Date;Payee;Memo;In;Out;Sign;Ref\nB;1.2.2020;A;M;1;;D;R\n"), QChar());
    TCSVConfig config;
    // Fields left unset keep their defaults, which the expected list shows as -1 for account,
    // check number and category.
    config.DateField = 1;
    config.Description1Field = 2;
    config.Description2Field = 3;
    config.TwoAmountFields = true;
    config.AmountInField = 4;
    config.AmountOutField = 5;
    config.FlagField = 6;
    config.ReferenceField = 7;
    config.TypeField = 0;
    // The config is written out as spec text, using ';' as the separator.
    const QString text = CSVMapSpecText(config, QLatin1Char(';'));
    // The semicolon is written as a word, not as the character.
    QVERIFY(text.startsWith(QStringLiteral("sep=semicolon,")));
    TCSVMapSpec spec;
    QString error;
    QVERIFY2(ParseCSVMapSpec(text, spec, error), qPrintable(error));
    QCOMPARE(spec.separator, QLatin1Char(';'));
    TCSVConfig back;
    QVERIFY2(ApplyCSVMapSpec(spec, *table, back, error), qPrintable(error));
    // The order matches the got list below, ending with flag and type.
    const QList<int> want{1, -1, -1, 4, 5, 2, 3, 7, -1, 6, 0};
    const QList<int> got{back.DateField,         back.AccountField,   back.CheckNumField,
                         back.AmountInField,     back.AmountOutField, back.Description1Field,
                         back.Description2Field, back.ReferenceField, back.CategoryField,
                         back.FlagField,         back.TypeField};
    QCOMPARE(got, want);
    QVERIFY(back.TwoAmountFields);
}

// A core application runs the tests without a display; the moc include provides the meta-object
// code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
