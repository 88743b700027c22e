#include "import/utils_csv.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QLocale>
#include <QTest>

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

private:
    QTemporaryDir m_dir;
    // Reads `csv` with the preselected mapping (plus `spec`) and the starting layout m/d/y.
    int readCsv(ReaderHarness &h, const QByteArray &csv, const QString &spec = QString())
    {
        const QString path = writeFile(m_dir, QStringLiteral("statement.csv"), csv);
        TCSVMapSpec parsed;
        QString error;
        if (!ParseCSVMapSpec(spec, parsed, error))
            return -1;
        const TCSVConfigProvider provider = [&](const QString &file) {
            std::shared_ptr<TCSVTable> table =
                OpenCSVTable(file, parsed.separator.isNull() ? QChar(',') : parsed.separator);
            TCSVConfig config;
            if (!ApplyCSVMapSpec(parsed, *table, config, error))
                return TCSVConfig();
            config.CSVDataset = table;
            config.complete = true;
            return config;
        };
        return ImportCSVFile(path, QStringLiteral("CSV"), 0, provider, h.reset(), h.item(),
                             h.load());
    }
};

void TestCsvReader::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestCsvReader::cleanup()
{
    FreeParsedAccounts();
}

void TestCsvReader::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::newRow("plain") << "a,b\n1,2\n"
                           << "," << QList<QStringList>{{"a", "b"}, {"1", "2"}};
    QTest::newRow("quotes and doubled quotes") << "\"x, y\",\"say \"\"hi\"\"\"\n"
                                               << "," << QList<QStringList>{{"x, y", "say \"hi\""}};
    QTest::newRow("line break in quotes")
        << "\"one\ntwo\",3\r\n4,5"
        << "," << QList<QStringList>{{"one\ntwo", "3"}, {"4", "5"}};
    QTest::newRow("semicolon") << "a;\"b;c\";\n"
                               << ";" << QList<QStringList>{{"a", "b;c", ""}};
    QTest::newRow("tab") << "a\tb\n"
                         << "\t" << QList<QStringList>{{"a", "b"}};
    QTest::newRow("blank and separator-only lines") << "a\n\n , ,\n\r\nb"
                                                    << "," << QList<QStringList>{{"a"}, {"b"}};
    QTest::newRow("cr only") << "a,b\rc,d\r"
                             << "," << QList<QStringList>{{"a", "b"}, {"c", "d"}};
    QTest::newRow("quote inside a field") << "5\" pipe,x\n"
                                          << "," << QList<QStringList>{{"5\" pipe", "x"}};
    QTest::newRow("unclosed quote runs to the end") << "\"abc\ndef"
                                                    << "," << QList<QStringList>{{"abc\ndef"}};
}

void TestCsvReader::records()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QList<QStringList>, records);
    const std::vector<QStringList> result = ParseCSVRecords(text, separator.at(0));
    QCOMPARE(QList<QStringList>(result.begin(), result.end()), records);
}

void TestCsvReader::header_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("names") << "Date,Description,Amount\n1/2/2020,x,1\n"
                           << QStringList{"Date", "Description", "Amount"} << 1;
    QTest::newRow("trailing empty name") << "Date,Amount,\n1/2/2020,1,\n"
                                         << QStringList{"Date", "Amount", "Field3"} << 1;
    QTest::newRow("repeated names") << "amount,currency,currency\n1,USD,EUR\n"
                                    << QStringList{"amount", "currency", "currency (2)"} << 1;
    QTest::newRow("data in the first line") << "18.09.2017,HOFER,33.87\n19.09.2017,LIDL,1\n"
                                            << QStringList{"Field1", "Field2", "Field3"} << 2;
    QTest::newRow("number in the first line") << "K,32000,EUR\n"
                                              << QStringList{"Field1", "Field2", "Field3"} << 1;
    QTest::newRow("empty name in the middle") << "Date,,Amount\n"
                                              << QStringList{"Field1", "Field2", "Field3"} << 1;
    QTest::newRow("empty file") << "" << QStringList{} << 0;
}

void TestCsvReader::header()
{
    QFETCH(QString, text);
    const std::unique_ptr<TCSVTable> table = CSVTableFromText(text, QLatin1Char(','));
    QTEST(table->columns, "columns");
    QTEST(int(table->rows.size()), "rows");
}

void TestCsvReader::preselection_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<int>>(
        "expected"); // date, account, check, in, out, desc1, desc2, ref, category
    QTest::addColumn<bool>("two");
    QTest::newRow("date description amount")
        << QStringList{"Date", "Description", "Amount"}
        << QList<int>{0, -1, -1, 2, -1, 1, -1, -1, -1} << false;
    QTest::newRow("credit and debit")
        << QStringList{"Transaction Date", "Card No.", "Description", "Category", "Debit", "Credit"}
        << QList<int>{0, -1, -1, 5, 4, 2, -1, -1, 3} << true;
    QTest::newRow("currency before amount")
        << QStringList{"Amount",    "Betrag (EUR)",  "Payee",  "Cheque No",
                       "Reference", "Description 2", "Account"}
        << QList<int>{-1, 6, 3, 1, -1, 2, 5, 4, 2} << false;
}

void TestCsvReader::preselection()
{
    QFETCH(QStringList, columns);
    QFETCH(QList<int>, expected);
    const TCSVConfig c = PreselectCSVColumns(columns);
    const QList<int> got{c.DateField,         c.AccountField,   c.CheckNumField,
                         c.AmountInField,     c.AmountOutField, c.Description1Field,
                         c.Description2Field, c.ReferenceField, c.CategoryField};
    QCOMPARE(got, expected);
    QTEST(c.TwoAmountFields, "two");
}

void TestCsvReader::amounts_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("issues");
    const QByteArray one = "Date,Amount\n1/2/2020,";
    QTest::newRow("negative") << one + "-40.00\n" << 0.0 << 40.0 << 1 << 0;
    QTest::newRow("zero") << one + "0.00\n" << 0.0 << 0.0 << 1 << 0;
    QTest::newRow("currency sign") << one + "$40.00\n" << 40.0 << 0.0 << 2 << 0;
    QTest::newRow("thousands") << one + "\"1,234.50\"\n" << 1234.5 << 0.0 << 2 << 0;
    QTest::newRow("parentheses") << one + "(12.00)\n" << 0.0 << 12.0 << 1 << 0;
    QTest::newRow("unreadable") << one + "twelve\n"
                                << 0.0 << 0.0 << 1 << int(ParseIssue::AmountUnreadable);
    QTest::newRow("empty") << one + "\n" << 0.0 << 0.0 << 1 << 0;
    const QByteArray two = "Date,Credit,Debit\n1/2/2020,";
    QTest::newRow("debit") << two + "0,25.00\n" << 0.0 << 25.0 << 1 << 0;
    QTest::newRow("credit") << two + "100,\n" << 100.0 << 0.0 << 2 << 0;
    QTest::newRow("signed debit is still out") << two + ",-25.00\n" << 0.0 << 25.0 << 1 << 0;
    QTest::newRow("both") << two + "30,10\n" << 20.0 << 0.0 << 2 << 0;
}

void TestCsvReader::amounts()
{
    QFETCH(QByteArray, csv);
    ReaderHarness h;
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
    readCsv(h, "Date,Payee,Description 2,Check,Reference,Category,Amount\n"
               "01/02/2020,  ACME  , memo ,101,R-1,Food,-3\n");
    const TParsedTransaction &t = h.at(0);
    QCOMPARE(t.FPayee, QStringLiteral("ACME"));
    QCOMPARE(t.FMemo, QStringLiteral("memo"));
    QCOMPARE(t.FCheckNum, QStringLiteral("101"));
    QCOMPARE(t.FReference, QStringLiteral("R-1"));
    QCOMPARE(t.FRawCategory, QStringLiteral("Food"));
    QCOMPARE(t.GetAccountType(), 0);
    QVERIFY(t.GetAccountName().isEmpty());
    QVERIFY(t.GetFileName().endsWith(QLatin1String("statement.csv")));
    QCOMPARE(t.FRow, 0); // the CSV reader numbers nothing
}

void TestCsvReader::restartOnce()
{
    ReaderHarness h;
    QCOMPARE(readCsv(h, "Date,Amount\n13/01/2020,1\n14/01/2020,2\n"), 2);
    QCOMPARE(h.resets, 1);
    QCOMPARE(DateFromDouble(h.at(0).FDate), QDate(2020, 1, 13));
    QCOMPARE(DateFromDouble(h.at(1).FDate), QDate(2020, 1, 14));
    QVERIFY(h.at(1).GetAccount() != nullptr); // the account stays across the restart
    QCOMPARE(h.at(0).GetAccount(), h.at(1).GetAccount());
}

void TestCsvReader::unreadableDateIsFlagged()
{
    ReaderHarness h;
    readCsv(h, "Date,Amount\nPending,1\n");
    QCOMPARE(h.at(0).FDate, Today());
    QCOMPARE(h.at(0).FParseIssues, int(ParseIssue::DateUnreadable));

    ReaderHarness noColumn;
    readCsv(noColumn, "When,Amount\n1/2/2020,1\n");
    QCOMPARE(noColumn.at(0).FDate, 0.0);
    QCOMPARE(noColumn.at(0).FParseIssues, int(ParseIssue::DateUnreadable));
}

void TestCsvReader::cancelledMappingReadsNothing()
{
    ReaderHarness h;
    const QString path = writeFile(m_dir, QStringLiteral("x.csv"), "Date,Amount\n1/2/2020,1\n");
    const TCSVConfigProvider cancel = [](const QString &) { return TCSVConfig(); };
    QCOMPARE(ImportCSVFile(path, QStringLiteral("CSV"), 0, cancel, h.reset(), h.item(), h.load()),
             0);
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
    const QString path = writeFile(m_dir, QStringLiteral("y.csv"), "Date,Amount\n");
    ReaderHarness h;
    QCOMPARE(ImportCSVFile(path, QStringLiteral("TXT"), 0, provider, h.reset(), h.item(), h.load()),
             0);
    QCOMPARE(ImportCSVFile(m_dir.filePath(QStringLiteral("none.csv")), QStringLiteral("CSV"), 0,
                           provider, h.reset(), h.item(), h.load()),
             0);
    QCOMPARE(asked, 0);
}

void TestCsvReader::stopKeepsDelivered()
{
    ReaderHarness h;
    h.stopAfterProgress = 2;
    QCOMPARE(readCsv(h, "Date,Amount\n1/2/2020,1\n1/3/2020,2\n1/4/2020,3\n"), 2);
    QCOMPARE(int(h.items.size()), 2);
    QCOMPARE(h.loadModes.last(), int(LoadMode::End));
}

void TestCsvReader::mapSpec_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<QString>("payee");
    QTest::newRow("preselection") << "" << true << 0.0 << 0.0 << "Deposit Mobile";
    QTest::newRow("by name") << "credit=Deposit,debit=Withdrawal" << true << 20.0 << 0.0
                             << "Deposit Mobile";
    QTest::newRow("by number") << "credit=#4,debit=#3,payee=none" << true << 20.0 << 0.0 << "";
    QTest::newRow("amount after debit clears nothing")
        << "debit=Withdrawal,amount=Deposit" << true << 20.0 << 0.0 << "Deposit Mobile";
    QTest::newRow("unknown key") << "colour=red" << false << 0.0 << 0.0 << "";
    QTest::newRow("unknown column") << "amount=Total" << false << 0.0 << 0.0 << "";
    QTest::newRow("column out of range") << "amount=#9" << false << 0.0 << 0.0 << "";
    QTest::newRow("no equals") << "amount" << false << 0.0 << 0.0 << "";
    QTest::newRow("semicolon separator") << "sep=semicolon" << true << 0.0 << 0.0 << "";
}

void TestCsvReader::mapSpec()
{
    QFETCH(QString, spec);
    QFETCH(bool, valid);
    ReaderHarness h;
    const int count = readCsv(
        h, "Date,Description,Withdrawal,Deposit\n08/17/2022,Deposit Mobile,,$20.00\n", spec);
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
    QTest::newRow("preselected pair") << pair << "" << true << 2 << 3 << 75.0 << 0.0;
    QTest::newRow("amount switches the pair off")
        << pair << "amount=Net" << false << 1 << -1 << 0.0 << 40.0;
    QTest::newRow("amount by number switches it off")
        << pair << "amount=#2" << false << 1 << -1 << 0.0 << 40.0;
    QTest::newRow("preselected amount") << single << "" << false << 1 << -1 << 0.0 << 40.0;
    QTest::newRow("credit and debit switch the amount off")
        << single << "credit=In,debit=Out" << true << 2 << 3 << 75.0 << 0.0;
    QTest::newRow("debit and credit switch the amount off")
        << single << "debit=#4,credit=#3" << true << 2 << 3 << 75.0 << 0.0;
    QTest::newRow("debit alone switches the amount off")
        << single << "debit=Out" << true << -1 << 3 << 0.0 << 25.0;
    QTest::newRow("credit alone switches the amount off")
        << single << "credit=In" << true << 2 << -1 << 100.0 << 0.0;
    QTest::newRow("amount named before debit is the credit")
        << single << "amount=In,debit=Out" << true << 2 << 3 << 75.0 << 0.0;
    QTest::newRow("amount named after debit is the credit")
        << single << "debit=Out,amount=In" << true << 2 << 3 << 75.0 << 0.0;
    QTest::newRow("debit over the preselected pair keeps its credit")
        << pair << "debit=#2" << true << 2 << 1 << 60.0 << 0.0;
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
    QVERIFY(ParseCSVMapSpec(spec, parsed, error));
    const auto table = CSVTableFromText(QString::fromLatin1(csv), QLatin1Char(','));
    TCSVConfig config;
    QVERIFY2(ApplyCSVMapSpec(parsed, *table, config, error), qPrintable(error));
    QTEST(config.TwoAmountFields, "two");
    QTEST(config.AmountInField, "inColumn");
    if (config.TwoAmountFields)
        QTEST(config.AmountOutField, "outColumn");

    ReaderHarness h;
    QCOMPARE(readCsv(h, csv, spec), 1);
    QTEST(h.at(0).FAmountIn, "in");
    QTEST(h.at(0).FAmountOut, "out");
}

void TestCsvReader::tableModel()
{
    auto table = std::shared_ptr<TCSVTable>(
        CSVTableFromText(QStringLiteral("A,B\n1,2\n3\n"), QLatin1Char(',')));
    TCSVTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setTable(table);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("3"));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QString()); // a short row
    model.setTable(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
