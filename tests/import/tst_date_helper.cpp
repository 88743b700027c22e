/*
 * Checks how TDateHelper::ConvertDate turns date text into a double date value while updating the
 * layout in use, how months are found by name, which default layouts and separators exist, and how
 * the QIF and CSV readers start over when a later date contradicts the layout. Each data-driven
 * test pairs a _data method that fills QTest rows with a test method that fetches them.
 * initTestCase fixes an English US default locale and empties the parsed account list before any
 * test runs. Readers are observed through ReaderHarness, whose reset, item and load callbacks
 * record resets, items and load modes.
 */
#include "import/date_helper.h"
#include "import/import_parser.h"
#include "import/utils_csv.h"
#include "reader_harness.h"
#include "shell/date_utils.h"

#include <QDate>
#include <QLocale>
#include <QTest>

class TestDateHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertDate_data();
    void convertDate();
    void failureLeavesArguments();
    void locateMonth_data();
    void locateMonth();
    void formatByIndex();
    void separators();
    void readingsOfAFile_data();
    void readingsOfAFile();
    void parseStatementChoosesReader_data();
    void parseStatementChoosesReader();
};

void TestDateHelper::initTestCase()
{
    // A fixed default locale keeps the expected results from depending on the machine the tests
    // run on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Starts from an empty parsed account list, which readingsOfAFile checks again at its end.
    FreeParsedAccounts();
}

void TestDateHelper::convertDate_data()
{
    // text is the input, startLayout the layout handed in, date the expected result and layout the
    // layout ConvertDate must leave behind.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("startLayout");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("layout");

    QTest::newRow("m/d/y first") << "12/25/2020"
                                 << "m/d/y" << QDate(2020, 12, 25) << "m/d/y";
    // 25 cannot be a month under d/m/y, so another layout from the default list must be found and
    // written back as m/d/y.
    QTest::newRow("third layout tried") << "12/25/2020"
                                        << "d/m/y" << QDate(2020, 12, 25) << "m/d/y";
    QTest::newRow("unknown start layout") << "12/25/2020"
                                          << "q/q/q" << QDate(2020, 12, 25) << "m/d/y";
    QTest::newRow("dots") << "25.12.2020"
                          << "d/m/y" << QDate(2020, 12, 25) << "d/m/y";
    QTest::newRow("dashes") << "25-12-2020"
                            << "d/m/y" << QDate(2020, 12, 25) << "d/m/y";
    QTest::newRow("apostrophe year") << "1/2'98"
                                     << "m/d/y" << QDate(1998, 1, 2) << "m/d/y";
    QTest::newRow("spaced apostrophe") << "1/ 1'01"
                                       << "m/d/y" << QDate(2001, 1, 1) << "m/d/y";
    // Two-digit years 08 and 49 land in the 2000s while 50 lands in 1950, so the century switch
    // lies between 49 and 50.
    QTest::newRow("08 is 2008") << "1/2/08"
                                << "m/d/y" << QDate(2008, 1, 2) << "m/d/y";
    QTest::newRow("49 is 2049") << "1/2/49"
                                << "m/d/y" << QDate(2049, 1, 2) << "m/d/y";
    QTest::newRow("50 is 1950") << "1/2/50"
                                << "m/d/y" << QDate(1950, 1, 2) << "m/d/y";
    QTest::newRow("time cut") << "12/25/2020 10:30"
                              << "m/d/y" << QDate(2020, 12, 25) << "m/d/y";
    QTest::newRow("weekday cut") << "12/25/2020 THU"
                                 << "m/d/y" << QDate(2020, 12, 25) << "m/d/y";
    // A month name moves the layout to d/m/y even though m/d/y was handed in.
    QTest::newRow("month by name") << "31 Dec 2020"
                                   << "m/d/y" << QDate(2020, 12, 31) << "d/m/y";
    QTest::newRow("eight digits") << "20201225"
                                  << "y/m/d" << QDate(2020, 12, 25) << "y/m/d";
    // An eight-digit run is read as y/m/d whatever layout came in; "12252020" in
    // failureLeavesArguments shows that other digit orders are refused.
    QTest::newRow("eight digits from m/d/y") << "20201225"
                                             << "m/d/y" << QDate(2020, 12, 25) << "y/m/d";
    QTest::newRow("iso") << "2017-10-01"
                         << "d/m/y" << QDate(2017, 10, 1) << "y/m/d";
    QTest::newRow("quoted parts") << "\"12\"/\"25\"/2020"
                                  << "m/d/y" << QDate(2020, 12, 25) << "m/d/y";
    // Forms banks write in tables.
    QTest::newRow("iso date-time") << "2024-03-14T09:30:00"
                                   << "m/d/y" << QDate(2024, 3, 14) << "y/m/d";
    QTest::newRow("iso date-time with zone") << "2024-03-14T23:59:59+02:00"
                                             << "y/m/d" << QDate(2024, 3, 14) << "y/m/d";
    QTest::newRow("iso date-time with fraction") << "2024-03-14t09:30:00.123Z"
                                                 << "y/m/d" << QDate(2024, 3, 14) << "y/m/d";
    QTest::newRow("final dot") << "14.03.2024."
                               << "d/m/y" << QDate(2024, 3, 14) << "d/m/y";
    QTest::newRow("year first with final dots") << "2024. 03. 14."
                                                << "m/d/y" << QDate(2024, 3, 14) << "y/m/d";
    QTest::newRow("final dash") << "14-03-2024-"
                                << "d/m/y" << QDate(2024, 3, 14) << "d/m/y";
    QTest::newRow("year day month") << "2024/14/03"
                                    << "m/d/y" << QDate(2024, 3, 14) << "y/d/m";
    QTest::newRow("day year month") << "14.2024.03"
                                    << "m/d/y" << QDate(2024, 3, 14) << "d/y/m";
    // "2024/03/04" fits both y/m/d and y/d/m, so the layout handed in decides: from m/d/y the
    // result is y/m/d, while a y/d/m start is kept as it is.
    QTest::newRow("year month day wins while days fit months")
        << "2024/03/04"
        << "m/d/y" << QDate(2024, 3, 4) << "y/m/d";
    QTest::newRow("year day month kept once found") << "2024/03/04"
                                                    << "y/d/m" << QDate(2024, 4, 3) << "y/d/m";
}

void TestDateHelper::convertDate()
{
    QFETCH(QString, text);
    QFETCH(QString, startLayout);
    QFETCH(QDate, date);
    // ConvertDate writes both result and layout through its arguments, so layout starts as a copy
    // of the row's start layout.
    double result = 0;
    QString layout = startLayout;
    QVERIFY(TDateHelper::ConvertDate(text, result, layout));
    QCOMPARE(DateFromDouble(result), date);
    // QTEST compares the layout left behind with the row's "layout" column.
    QTEST(layout, "layout");
}

void TestDateHelper::failureLeavesArguments()
{
    // Covers empty text, words, wrong part counts, impossible days and months, a lone time and
    // out-of-range numbers.
    const QStringList bad = {
        QStringLiteral("12252020"), QStringLiteral("31/02/2020"), QString(),
        QStringLiteral("1//2020"),  QStringLiteral("Pending"),    QStringLiteral("1/2/3/4"),
        QStringLiteral("14/24/03"), QStringLiteral("24/14/03"),   QStringLiteral("T12:00"),
        QStringLiteral("1/2/"),     QStringLiteral("0/0/0"),      QStringLiteral("99999/1/1"),
        QStringLiteral("-1/2/2020")};
    for (const QString &text : bad) {
        // 42 and "d/m/y" are sentinels: after a failed conversion both must come back unchanged,
        // so a caller keeps its previous date and layout.
        double date = 42;
        QString layout = QStringLiteral("d/m/y");
        // QVERIFY2 prints the text that unexpectedly converted.
        QVERIFY2(!TDateHelper::ConvertDate(text, date, layout), qPrintable(text));
        QCOMPARE(date, 42.0);
        QCOMPARE(layout, QStringLiteral("d/m/y"));
    }
}

void TestDateHelper::locateMonth_data()
{
    // LocateMonth gives 1 to 12, or 0 when nothing matches; "J" gives 1 although June and July
    // also contain it, and a piece inside a name such as "ugu" still finds August.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("month");
    QTest::newRow("short") << "DEC" << 12;
    QTest::newRow("long") << "december" << 12;
    QTest::newRow("one letter") << "J" << 1;
    QTest::newRow("inside a name") << "ugu" << 8;
    QTest::newRow("none") << "XYZ" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("digits") << "13" << 0;
}

void TestDateHelper::locateMonth()
{
    QFETCH(QString, text);
    QTEST(TDateHelper::LocateMonth(text), "month");
}

void TestDateHelper::formatByIndex()
{
    // The five default layouts come in this order, which is the order index lookups use.
    QCOMPARE(TDateHelper::GetDefaultDateFormats(),
             (QStringList{QStringLiteral("m/d/y"), QStringLiteral("d/m/y"), QStringLiteral("y/m/d"),
                          QStringLiteral("y/d/m"), QStringLiteral("d/y/m")}));
    // A negative index gives the first layout and an index past the end gives an empty string.
    QCOMPARE(TDateHelper::GetDateFormatByIndex(-5), QStringLiteral("m/d/y"));
    QCOMPARE(TDateHelper::GetDateFormatByIndex(1), QStringLiteral("d/m/y"));
    QCOMPARE(TDateHelper::GetDateFormatByIndex(5), QString());
    // A caller's own list replaces the defaults for the lookup.
    const QStringList own = {QStringLiteral("y/d/m")};
    QCOMPARE(TDateHelper::GetDateFormatByIndex(0, own), QStringLiteral("y/d/m"));
}

void TestDateHelper::separators()
{
    // Each of the four separators must appear exactly once in the list.
    const QStringList &list = TDateHelper::GetDateSeparators();
    for (const char *s : {"/", "-", ".", "'"})
        QCOMPARE(list.count(QLatin1String(s)), 1);
}

// The same dates through the QIF and the CSV reader: how often each reads the file.
void TestDateHelper::readingsOfAFile_data()
{
    // resets counts how often a reader started over from the first item after changing its layout.
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<int>("resets");
    QTest::addColumn<QList<QDate>>("expected");

    // m/d/y fits both dates, so no reset happens.
    QTest::newRow("one reading") << QStringList{"12/25/2020", "01/02/2021"} << 0
                                 << QList<QDate>{QDate(2020, 12, 25), QDate(2021, 1, 2)};
    // 25 cannot be a month, so the reader resets once to d/m/y and then reads 01/02/2021 as 1
    // February.
    QTest::newRow("two readings") << QStringList{"25/12/2020", "01/02/2021"} << 1
                                  << QList<QDate>{QDate(2020, 12, 25), QDate(2021, 2, 1)};
    // The first line changes the layout once and "2020/25/12" forces y/d/m, a second reset; under
    // y/d/m the first and last lines become 2 and 3 January.
    QTest::newRow("year day month from the data")
        << QStringList{"2021/02/01", "2020/25/12", "2021/03/01"} << 2
        << QList<QDate>{QDate(2021, 1, 2), QDate(2020, 12, 25), QDate(2021, 1, 3)};
    // m/d/y -> d/m/y -> y/m/d -> m/d/y: the third change is accepted as it stands.
    QTest::newRow("three readings")
        << QStringList{"25/12/2020", "2020/12/26", "12/27/2020", "01/02/2021"} << 2
        << QList<QDate>{QDate(2020, 12, 25), QDate(2020, 12, 26), QDate(2020, 12, 27),
                        QDate(2021, 1, 2)};
}

void TestDateHelper::readingsOfAFile()
{
    QFETCH(QStringList, dates);
    QFETCH(int, resets);
    QFETCH(QList<QDate>, expected);

    // Builds the same dates as a QIF bank list, where D holds the date, T the amount and ^ ends
    // each record, and as a CSV table with an amount of 1 per row.
    QByteArray qif = "!Type:Bank\n";
    QByteArray csv = "Date,Amount\n";
    for (const QString &d : dates) {
        qif += "D" + d.toUtf8() + "\nT1\n^\n";
        csv += d.toUtf8() + ",1\n";
    }
    QTemporaryDir dir;
    // The CSV reader opens its file by path, so the table is written into the temporary folder,
    // while ParseStatement takes the QIF lines directly.
    const QString csvPath = writeFile(dir, QStringLiteral("dates.csv"), csv);

    ReaderHarness q;
    // The QIF reader starts from m/d/y, like the CSV reader is expected to.
    const int count = ParseStatement(QString::fromUtf8(qif).split(QLatin1Char('\n')),
                                     QStringLiteral("dates.qif"), QStringLiteral("QIF"), QString(),
                                     QStringLiteral("m/d/y"), q.reset(), q.item(), q.load());
    ReaderHarness c;
    // The provider gives a finished configuration without a dialog: columns preselected from the
    // header names, the table opened with a comma separator, and complete set so the reader goes
    // ahead.
    const TCSVConfigProvider provider = [](const QString &path) {
        TCSVConfig config =
            PreselectCSVColumns(QStringList{QStringLiteral("Date"), QStringLiteral("Amount")});
        config.CSVDataset = OpenCSVTable(path, QLatin1Char(','));
        config.complete = true;
        return config;
    };
    ImportCSVFile(csvPath, QStringLiteral("CSV"), 0, provider, c.reset(), c.item(), c.load());

    // Both readers must agree on resets and dates, report no parse issues, and give load modes
    // that begin with Start and contain exactly one End, at the end.
    for (ReaderHarness *h : {&q, &c}) {
        QCOMPARE(h->resets, resets);
        QCOMPARE(int(h->items.size()), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(DateFromDouble(h->at(size_t(i)).FDate), expected.at(i));
            QCOMPARE(h->at(size_t(i)).FParseIssues, 0);
        }
        QCOMPARE(h->loadModes.first(), int(LoadMode::Start));
        QCOMPARE(h->loadModes.last(), int(LoadMode::End));
        QCOMPARE(h->loadModes.count(int(LoadMode::End)), 1);
    }
    QCOMPARE(count, expected.size());
    // After both harnesses drop their items, the parsed account list is expected to be empty
    // again.
    q.items.clear();
    c.items.clear();
    QVERIFY(ParsedAccounts().isEmpty());
}

void TestDateHelper::parseStatementChoosesReader_data()
{
    // count is the number of items the statement must give.
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("count");
    QTest::newRow("QIF") << "QIF" << 1;
    for (const char *ext : {"OFX", "QFX", "OFC", "QBO", "ASO"})
        QTest::newRow(ext) << ext << 1;
    // The text shows OFX or QIF whatever the extension says.
    QTest::newRow("lower case, content decides") << "ofx" << 1;
    // OFX text under the extension CSV still yields one item, because the content picks the
    // reader.
    QTest::newRow("OFX named CSV") << "CSV" << 1;
    QTest::newRow("TXT") << "TXT" << 1;
    QTest::newRow("QIF named TXT") << "QIF-TXT" << 1;
}

void TestDateHelper::parseStatementChoosesReader()
{
    QFETCH(QString, extension);
    // Rows starting with "QIF" get a QIF bank record; all others get OFX markup holding one
    // transaction.
    const QStringList lines =
        extension.startsWith(QLatin1String("QIF"))
            ? QStringList{"!Type:Bank", "D1/2/2020", "T5", "^"}
            : QStringList{"<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>",
                          "<BANKTRANLIST><STMTTRN><TRNAMT>5<FITID>1</STMTTRN>",
                          "</BANKTRANLIST></STMTRS>"};
    // The "QIF-TXT" row only chooses QIF lines; the extension actually passed is TXT.
    if (extension == QLatin1String("QIF-TXT"))
        extension = QStringLiteral("TXT");
    ReaderHarness h;
    // The item's file name must be the last part of this path, "file.x".
    const int count =
        ParseStatement(lines, QStringLiteral("/some/where/file.x"), extension, QString(),
                       QStringLiteral("m/d/y"), h.reset(), h.item(), h.load());
    QTEST(count, "count");
    QCOMPARE(int(h.items.size()), count);
    // A statement that yields nothing must also make no load calls at all.
    if (count == 0)
        QVERIFY(h.loadModes.isEmpty());
    else
        QCOMPARE(h.at(0).GetFileName(), QStringLiteral("file.x"));
}

QTEST_GUILESS_MAIN(TestDateHelper)
#include "tst_date_helper.moc"
