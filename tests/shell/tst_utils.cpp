/*
 * Tests the date and money helpers and a few shell utilities: day numbers counted from 1899-12-30
 * with a time-of-day fraction, ISO text both ways, doubles rounded to ten-thousandths, amount text
 * for panels and grids, message boxes answered by ScriptedPrompts, and where data and settings
 * files go. Rows that depend on the locale set the default QLocale and restore it before checking.
 * The folder tests build a TestHome first and take the expected paths from it.
 */
#include "shell/date_utils.h"
#include "shell/utils.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <limits>

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void yearMonthKey();
    void dayNumbers_data();
    void dayNumbers();
    void isoForms();
    void money_data();
    void money();
    void amountText_data();
    void amountText();
    void messageBoxWithoutCaptionHasEmptyTitle();
    void dataFolderInDocuments();
    void dataFolderFallsBackWhenDocumentsUnusable();
    void settingsFileLocation();
};

// The key is year times 100 plus month, and the 0.75 time-of-day fraction does not move it into
// another month.
void TestUtils::yearMonthKey()
{
    QCOMPARE(YearMonthKey(QDate(2010, 12, 31)), 201012);
    QCOMPARE(YearMonthKey(DateToDouble(QDate(2010, 12, 31)) + 0.75), 201012);
    QCOMPARE(YearMonthKey(QDate(2024, 3, 1)), 202403);
}

// Day 0 is 1899-12-30, so 1900-01-01 is day 2 and earlier dates are negative.
void TestUtils::dayNumbers_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("number");
    QTest::newRow("epoch") << QDate(1899, 12, 30) << 0.0;
    QTest::newRow("1900-01-01") << QDate(1900, 1, 1) << 2.0;
    QTest::newRow("2024-02-29") << QDate(2024, 2, 29) << 45351.0;
    QTest::newRow("before epoch") << QDate(1899, 12, 29) << -1.0;
}

void TestUtils::dayNumbers()
{
    QFETCH(QDate, date);
    QFETCH(double, number);
    QCOMPARE(DateToDouble(date), number);
    // The conversion must give back the same date in both directions.
    QCOMPARE(DateFromDouble(number), date);
    // The fraction is a time of day on either side of the epoch.
    QCOMPARE(DateFromDouble(number >= 0 ? number + 0.6 : number - 0.6), date);
}

// The 14:30 time is stored as a fraction of the day, and DateOf drops it. DateFromIso takes a date
// alone or a date with time, and rejects empty text, an impossible day, another field order, hour
// 25 and junk. A day number far out of range gives empty text.
void TestUtils::isoForms()
{
    const double afternoon = DateTimeToDouble(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    QCOMPARE(DateToIso(afternoon), QStringLiteral("2024-03-05"));
    QCOMPARE(DateTimeToIso(afternoon), QStringLiteral("2024-03-05 14:30:00"));
    QCOMPARE(DateOf(afternoon), DateToDouble(QDate(2024, 3, 5)));
    double read = 0;
    QVERIFY(DateFromIso(QStringLiteral("2024-03-05 14:30:00"), read));
    QCOMPARE(read, afternoon);
    QVERIFY(DateFromIso(QStringLiteral("2024-03-05"), read));
    QCOMPARE(read, DateToDouble(QDate(2024, 3, 5)));
    for (const char *bad : {"", "2024-02-30", "05/03/2024", "2024-03-05 25:00:00", "x"})
        QVERIFY2(!DateFromIso(QLatin1String(bad), read), bad);
    QCOMPARE(DateToIso(1e300), QString());
}

// MoneyFromDouble rounds to the nearest ten-thousandth and sends halves away from zero, even when
// the binary double falls just below the half. NaN gives 0, and the infinities become the qint64
// limits.
void TestUtils::money_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("money");
    QTest::newRow("0.10") << 0.10 << qint64(1000);
    QTest::newRow("19.99, below it in binary") << 19.99 << qint64(199900);
    QTest::newRow("half, exact in binary") << 0.00005 << qint64(1);
    QTest::newRow("negative half, exact in binary") << -0.00005 << qint64(-1);
    // The binary product falls just short of the half: 1.4999999999999998 ten-thousandths.
    QTest::newRow("half, below it in binary") << 0.00015 << qint64(2);
    QTest::newRow("negative half, below it in binary") << -0.00015 << qint64(-2);
    // 1234.00175 is 12340017.5 ten-thousandths, and the half goes up to 12340018.
    QTest::newRow("half of a thousands amount") << 1234.00175 << qint64(12340018);
    QTest::newRow("half of a large amount") << 646514.47735 << qint64(6465144774);
    // -759610342.04385 is -7596103420438.5, which rounds away from zero to -7596103420439.
    QTest::newRow("negative half near the cap") << -759610342.04385 << qint64(-7596103420439);
    // 0.000149 is 1.49 ten-thousandths, which rounds to 1.
    QTest::newRow("just below half") << 0.000149 << qint64(1);
    QTest::newRow("below half") << 0.00004 << qint64(0);
    QTest::newRow("noise of a sum") << 0.1 + 0.2 << qint64(3000);
    QTest::newRow("1234.5678") << 1234.5678 << qint64(12345678);
    // 922337203685477 is past TMoney::MaxUnits, so MoneyFromDouble is not held to TMoney's cap.
    QTest::newRow("large") << 92233720368.5477 << qint64(922337203685477);
    QTest::newRow("not a number") << qQNaN() << qint64(0);
    QTest::newRow("infinite") << qInf() << std::numeric_limits<qint64>::max();
    QTest::newRow("negative infinite") << -qInf() << std::numeric_limits<qint64>::min();
}

void TestUtils::money()
{
    QFETCH(double, amount);
    QFETCH(qint64, money);
    QCOMPARE(MoneyFromDouble(amount), money);
}

// FormatAmount rounds to cents, halves away from zero, and uses the default locale's separators.
// The panel form shows zero as 0.00, while the grid form (second argument true) leaves it blank.
// Anything that rounds to zero cents shows with no minus sign.
void TestUtils::amountText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("grid");
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("grouped") << en << 1234.5 << "1,234.50"
                             << "1,234.50";
    QTest::newRow("negative keeps its sign") << en << -1234.5 << "-1,234.50"
                                             << "-1,234.50";
    QTest::newRow("negative cents") << en << -0.07 << "-0.07"
                                    << "-0.07";
    QTest::newRow("zero") << en << 0.0 << "0.00"
                          << "";
    QTest::newRow("negative zero") << en << -0.0 << "0.00"
                                   << "";
    QTest::newRow("rounds to zero from below") << en << -0.0049 << "0.00"
                                               << "";
    QTest::newRow("a ten-thousandth below zero") << en << -0.0001 << "0.00"
                                                 << "";
    QTest::newRow("a ten-thousandth above zero") << en << 0.0001 << "0.00"
                                                 << "";
    QTest::newRow("half a cent") << en << 0.005 << "0.01"
                                 << "0.01";
    QTest::newRow("half a cent below zero") << en << -0.005 << "-0.01"
                                            << "-0.01";
    // Stored exactly as ten-thousandths, below the half as doubles.
    QTest::newRow("1.005") << en << 1.005 << "1.01"
                           << "1.01";
    QTest::newRow("-2.675") << en << -2.675 << "-2.68"
                            << "-2.68";
    QTest::newRow("leftover rounds up") << en << 0.9999 << "1.00"
                                        << "1.00";
    QTest::newRow("19.99") << en << 19.99 << "19.99"
                           << "19.99";
    // .9999 rounds up to a whole unit, so the cap shows as 1,000,000,000.00.
    QTest::newRow("the cap") << en << 999999999.9999 << "1,000,000,000.00"
                             << "1,000,000,000.00";
    // -999999999.9949 is 99.49 cents below -999999999, so it rounds toward zero to .99.
    QTest::newRow("below the negative cap") << en << -999999999.9949 << "-999,999,999.99"
                                            << "-999,999,999.99";
    QTest::newRow("German") << de << -1234.5 << "-1.234,50"
                            << "-1.234,50";
    QTest::newRow("German, rounds to zero") << de << -0.004 << "0,00"
                                            << "";
}

// The default locale is restored before QTEST, because a failing QTEST returns at once and would
// leave it changed.
void TestUtils::amountText()
{
    QFETCH(QLocale, locale);
    QFETCH(double, amount);
    const QLocale before;
    QLocale::setDefault(locale);
    const QString panel = FormatAmount(amount);
    const QString grid = FormatAmount(amount, true);
    QLocale::setDefault(before);
    QTEST(panel, "panel");
    QTEST(grid, "grid");
}

// Only one answer is scripted. The second box, with no answer left, gets No, and both boxes are
// recorded with their captions and flags.
void TestUtils::messageBoxWithoutCaptionHasEmptyTitle()
{
    ScriptedPrompts prompts;
    prompts.answers.push_back(Id::Yes);
    QCOMPARE(ShowMessageBox(QStringLiteral("Delete?"), Mb::YesNo | Mb::IconQuestion), int(Id::Yes));
    QCOMPARE(ShowMessageBox(QStringLiteral("Again?"), Mb::YesNo | Mb::IconQuestion), int(Id::No));
    QCOMPARE(prompts.shown.size(), 2);
    QCOMPARE(prompts.shown.at(0).caption, QString());
    QCOMPARE(prompts.shown.at(0).flags, Mb::YesNo | Mb::IconQuestion);
}

// The data folder is made under the test home's Documents folder, ends with a slash, and exists
// after the call.
void TestUtils::dataFolderInDocuments()
{
    TestHome home;
    const QString folder = GetDataFolder(GetProductName(), QStringLiteral("Select"));
    QCOMPARE(folder, home.file(QStringLiteral("Documents/Penricot/")));
    QVERIFY(QDir(folder).exists());
    QVERIFY(GetDocumentsFolder().endsWith(QLatin1Char('/')));
    QVERIFY(GetTempFolder().endsWith(QLatin1Char('/')));
}

void TestUtils::dataFolderFallsBackWhenDocumentsUnusable()
{
    TestHome home;
    // A plain file where the Documents folder should be: no folder can be made inside it.
    QFile blocker(home.file(QStringLiteral("Documents")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedPrompts prompts;
    // The process id keeps the folder name unique, so a folder left by another run cannot match.
    const QString name =
        QStringLiteral("PenricotTestData%1").arg(QCoreApplication::applicationPid());
    const QString folder = GetDataFolder(name, QStringLiteral("Select"));
    const QString besideProgram =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name) + '/';
    if (QDir(besideProgram).exists()) {
        QCOMPARE(folder, besideProgram);
        // The folder made beside the program is removed so that later runs start without it.
        QDir(besideProgram).removeRecursively();
    } else {
        // The program's folder was not writable either: the browse dialog was offered and
        // cancelled, so the last candidate stands.
        QCOMPARE(folder, besideProgram);
    }
}

// The settings file path is built under the test home's .config folder.
void TestUtils::settingsFileLocation()
{
    TestHome home;
    QCOMPARE(GetSettingsFileName(), home.file(QStringLiteral(".config/penricot/penricot.ini")));
}

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
