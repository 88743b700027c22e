// Reading a typed date as a whole: the locale's order, four-digit and two-digit years, and what
// is not a date.

#include "shell/date_text.h"

#include <QTest>

class TestDateText : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void twoDigitYears_data();
    void twoDigitYears();
    void formatHasFourDigitYears_data();
    void formatHasFourDigitYears();
    void wholeDates();
};

void TestDateText::read_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: not a date

    const QDate none;
    // Today is 15 December 2026 in every row.
    QTest::newRow("US whole date of another month") << "en_US"
                                                    << "11/20/2026" << QDate(2026, 11, 20);
    QTest::newRow("US leading zeros") << "en_US"
                                      << "03/05/2024" << QDate(2024, 3, 5);
    QTest::newRow("US other separators") << "en_US"
                                         << "3-5-2024" << QDate(2024, 3, 5);
    QTest::newRow("US spaces around") << "en_US"
                                      << "  3/5/2024 " << QDate(2024, 3, 5);
    QTest::newRow("US two-digit year") << "en_US"
                                       << "1/2/26" << QDate(2026, 1, 2);
    // With today in 2026, the two-digit years 76 to 99 fall in the last century, so 80 gives 1980.
    QTest::newRow("US two-digit year of the last century") << "en_US"
                                                           << "1/2/80" << QDate(1980, 1, 2);
    QTest::newRow("US no year") << "en_US"
                                << "11/20" << QDate(2026, 11, 20);
    // A lone number is a day of today's month: "4" gives 4 December 2026.
    QTest::newRow("US lone day") << "en_US"
                                 << "4" << QDate(2026, 12, 4);
    // Year-first ISO text is read even though the US order is month, day, year.
    QTest::newRow("ISO in a US locale") << "en_US"
                                        << "2026-11-20" << QDate(2026, 11, 20);
    QTest::newRow("UK day first") << "en_GB"
                                  << "20/11/2026" << QDate(2026, 11, 20);
    QTest::newRow("UK no year") << "en_GB"
                                << "5/3" << QDate(2026, 3, 5);
    QTest::newRow("German") << "de_DE"
                            << "20.11.2026" << QDate(2026, 11, 20);
    QTest::newRow("German short") << "de_DE"
                                  << "1.2.26" << QDate(2026, 2, 1);
    QTest::newRow("Chinese year first") << "zh_CN"
                                        << "2026/11/20" << QDate(2026, 11, 20);
    // In a year-first locale a leading "26" is the year.
    QTest::newRow("Chinese two-digit year first") << "zh_CN"
                                                  << "26/11/20" << QDate(2026, 11, 20);
    // Digits in the locale's own script are read like ASCII digits.
    QTest::newRow("Arabic-Indic digits")
        << "ar_SY" << QString::fromUtf8("٢٠/١١/٢٠٢٦") << QDate(2026, 11, 20);
    // Right-to-left marks beside the separators are ignored.
    QTest::newRow("Arabic with direction marks")
        << "ar_SY" << QString::fromUtf8("20\u200f/11\u200f/2026") << QDate(2026, 11, 20);
    QTest::newRow("leap day") << "en_US"
                              << "2/29/2024" << QDate(2024, 2, 29);
    // Month names replace the month number and may come before or after the day.
    QTest::newRow("C locale with a month name") << "C"
                                                << "13 Dec 2026" << QDate(2026, 12, 13);
    QTest::newRow("month name first") << "en_US"
                                      << "Nov 20, 2026" << QDate(2026, 11, 20);
    QTest::newRow("long month name, any case") << "en_US"
                                               << "november 20 26" << QDate(2026, 11, 20);
    QTest::newRow("German month with a dot") << "de_DE"
                                             << "20. Nov. 2026" << QDate(2026, 11, 20);
    QTest::newRow("German month in full") << "de_DE"
                                          << "3 März" << QDate(2026, 3, 3);
    // A weekday word next to a full date is skipped.
    QTest::newRow("a weekday beside the date") << "en_US"
                                               << "Friday, 11/20/2026" << QDate(2026, 11, 20);
    QTest::newRow("year first with a month name") << "en_US"
                                                  << "2026 Nov 20" << QDate(2026, 11, 20);

    QTest::newRow("empty") << "en_US"
                           << "" << none;
    QTest::newRow("month 13") << "en_US"
                              << "13/20/2026" << none;
    // Day 20 cannot be a month, and the reading does not fall back to day-first order.
    QTest::newRow("day first in a US locale") << "en_US"
                                              << "20/11/2026" << none;
    QTest::newRow("31 April") << "en_GB"
                              << "31/4/2026" << none;
    QTest::newRow("no leap day") << "en_US"
                                 << "2/29/2026" << none;
    // The year must have two or four digits; three or five digits are refused.
    QTest::newRow("three-digit year") << "en_US"
                                      << "1/2/202" << none;
    QTest::newRow("five-digit year") << "en_US"
                                     << "1/2/20260" << none;
    QTest::newRow("letters") << "en_US"
                             << "tomorrow" << none;
    QTest::newRow("a word that is no month") << "en_US"
                                             << "Nob 20 2026" << none;
    QTest::newRow("two months") << "en_US"
                                << "Nov Dec 2026" << none;
    // A month name together with three numbers is too many parts for a date.
    QTest::newRow("a month name and three numbers") << "en_US"
                                                    << "Nov 1/20/2026" << none;
    QTest::newRow("four numbers") << "en_US"
                                  << "1/2/3/2026" << none;
    QTest::newRow("zero day") << "en_US"
                              << "11/0/2026" << none;
    QTest::newRow("day 32") << "en_US"
                            << "32" << none;
}

// Every row runs with today fixed at 15 December 2026, so rows without a year or month have fixed
// answers.
void TestDateText::read()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(DateText::Read(text, QLocale(locale), QDate(2026, 12, 15)), expected);
}

void TestDateText::twoDigitYears_data()
{
    // The window moves with today's year. In 2026 it runs from 1976 to 2075, so 75 gives 2075 and
    // 76 gives 1976. In 2060 it runs from 2010 to 2109, so 09 gives 2109.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("twoDigits");
    QTest::addColumn<int>("year");

    // From 50 years before today's year to 49 after.
    QTest::newRow("2026: 75 is ahead") << QDate(2026, 6, 1) << 75 << 2075;
    QTest::newRow("2026: 76 is behind") << QDate(2026, 6, 1) << 76 << 1976;
    QTest::newRow("2026: 00") << QDate(2026, 6, 1) << 0 << 2000;
    QTest::newRow("2026: 99") << QDate(2026, 6, 1) << 99 << 1999;
    QTest::newRow("2060: 10 is 2010") << QDate(2060, 1, 1) << 10 << 2010;
    QTest::newRow("2060: 09 is 2109") << QDate(2060, 1, 1) << 9 << 2109;
    QTest::newRow("2000: 50 is 1950") << QDate(2000, 1, 1) << 50 << 1950;
    QTest::newRow("2000: 49 is 2049") << QDate(2000, 1, 1) << 49 << 2049;
}

void TestDateText::twoDigitYears()
{
    QFETCH(QDate, today);
    QFETCH(int, twoDigits);
    QFETCH(int, year);
    QCOMPARE(DateText::ExpandTwoDigitYear(twoDigits, today), year);
}

void TestDateText::formatHasFourDigitYears_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("US") << "en_US"
                        << "11/20/2026";
    QTest::newRow("UK") << "en_GB"
                        << "20/11/2026";
    QTest::newRow("German") << "de_DE"
                            << "20.11.2026";
    QTest::newRow("Chinese") << "zh_CN"
                             << "2026/11/20";
}

// Format must write the year with four digits in each locale's own order and separators.
void TestDateText::formatHasFourDigitYears()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const QLocale l(locale);
    const QDate date(2026, 11, 20);
    QCOMPARE(DateText::Format(date, l), expected);
    // What is shown reads back as the same date, also in the locales with their own digits.
    for (const char *name :
         {"C", "ar_SY", "he_IL", "fa_IR", "hu_HU", "lt_LT", "ko_KR", "el_GR", "ru_RU", "zh_CN"}) {
        const QLocale other(QString::fromLatin1(name));
        const QString shown = DateText::Format(date, other);
        // The year is written with the locale's own digits. Its group separator is removed,
        // because toString(2026) may group the thousands, such as "2,026".
        QVERIFY2(shown.contains(other.toString(2026).remove(other.groupSeparator())),
                 qPrintable(shown));
        // Reading the formatted text back must give the same date, so what Format shows is
        // accepted by Read.
        QCOMPARE(DateText::Read(shown, other, QDate(2026, 12, 15)), date);
    }
    // An invalid date formats as empty text.
    QVERIFY(DateText::Format(QDate(), l).isEmpty());
}

// IsWholeDate holds only when day, month and year are all typed and form a real date. "11-20" and
// "Nov 20" lack the year, "2026-" is incomplete, and month 13 is no date.
void TestDateText::wholeDates()
{
    const QLocale us(QStringLiteral("en_US"));
    const QDate today(2026, 12, 15);
    QVERIFY(DateText::IsWholeDate(QStringLiteral("11-20-2026"), us, today));
    QVERIFY(!DateText::IsWholeDate(QStringLiteral("11-20"), us, today));
    QVERIFY(!DateText::IsWholeDate(QStringLiteral("2026-"), us, today));
    QVERIFY(!DateText::IsWholeDate(QStringLiteral("13-20-2026"), us, today));
    QVERIFY(DateText::IsWholeDate(QStringLiteral("Nov 20, 2026"), us, today));
    QVERIFY(!DateText::IsWholeDate(QStringLiteral("Nov 20"), us, today));
}

QTEST_GUILESS_MAIN(TestDateText)
#include "tst_date_text.moc"
