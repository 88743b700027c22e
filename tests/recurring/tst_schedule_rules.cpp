/*
 * Tests the schedule rules: GetNextScheduleDate stepping a date by each stored rule id, the
 * two-way mapping between a rule's position in the user's list and its stored id, and the captions
 * and grid texts TScheduleTypes builds. Most checks come in pairs: a _data method adds named rows,
 * and a test method reads one row at a time with QFETCH. Dates travel as the doubles DateToDouble
 * makes, with any time of day as a fraction, and a next date of 0 means there is none.
 */
#include "recurring/schedule_rules.h"
#include "shell/date_utils.h"

#include <QTest>

namespace {
// Builds the double form of a calendar date so the table rows stay short.
double day(int y, int m, int d)
{
    return DateToDouble(QDate(y, m, d));
}
} // namespace

class TestScheduleRules : public QObject
{
    Q_OBJECT

private slots:
    void nextDate_data();
    void nextDate();
    void everyRuleMovesForwardForFourCenturies();
    void yearlyAcrossLeapDays_data();
    void yearlyAcrossLeapDays();
    void everyRule_data();
    void everyRule();
    void positionsAndNames();
    void gridTexts();
};

// Rows hold the stored rule id, the start and the expected next date. Month-based rules clamp to
// the end of a short month and do not keep that day: monthly goes from 31 Jan 2023 to 28 Feb, but
// from 28 Feb to 28 Mar, not 31 Mar. The semi-monthly rows pin its split of the month, for example
// 1 May to 16 May, 15 Feb 2023 to 1 Mar, 16 May to 1 Jun and 20 May to 4 Jun.
void TestScheduleRules::nextDate_data()
{
    QTest::addColumn<int>("stype");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("expected");
    QTest::newRow("monthly 31 Jan 2023") << 4 << day(2023, 1, 31) << day(2023, 2, 28);
    QTest::newRow("monthly 31 Jan 2024") << 4 << day(2024, 1, 31) << day(2024, 2, 29);
    QTest::newRow("monthly 30 Apr") << 4 << day(2024, 4, 30) << day(2024, 5, 30);
    QTest::newRow("monthly does not keep month end") << 4 << day(2023, 2, 28) << day(2023, 3, 28);
    QTest::newRow("half-year from 31 Aug") << 10 << day(2023, 8, 31) << day(2024, 2, 29);
    QTest::newRow("half-year from 31 Aug, common year")
        << 10 << day(2024, 8, 31) << day(2025, 2, 28);
    QTest::newRow("two months from 15 Nov 2023") << 7 << day(2023, 11, 15) << day(2024, 1, 15);
    QTest::newRow("three months from 30 Nov") << 8 << day(2023, 11, 30) << day(2024, 2, 29);
    QTest::newRow("four months from 31 Oct") << 9 << day(2023, 10, 31) << day(2024, 2, 29);
    QTest::newRow("yearly from 29 Feb 2024") << 5 << day(2024, 2, 29) << day(2025, 2, 28);
    QTest::newRow("yearly from 15 Mar 2024") << 5 << day(2024, 3, 15) << day(2025, 3, 15);
    QTest::newRow("semi-monthly 16 Dec 2024") << 3 << day(2024, 12, 16) << day(2025, 1, 1);
    QTest::newRow("semi-monthly 31 Dec 2024") << 3 << day(2024, 12, 31) << day(2025, 1, 15);
    QTest::newRow("semi-monthly 1 May") << 3 << day(2024, 5, 1) << day(2024, 5, 16);
    QTest::newRow("semi-monthly 15 May") << 3 << day(2024, 5, 15) << day(2024, 5, 30);
    QTest::newRow("semi-monthly 16 May") << 3 << day(2024, 5, 16) << day(2024, 6, 1);
    QTest::newRow("semi-monthly 20 May") << 3 << day(2024, 5, 20) << day(2024, 6, 4);
    QTest::newRow("semi-monthly 31 May") << 3 << day(2024, 5, 31) << day(2024, 6, 15);
    QTest::newRow("semi-monthly 14 Feb") << 3 << day(2023, 2, 14) << day(2023, 2, 28);
    QTest::newRow("semi-monthly 15 Feb") << 3 << day(2023, 2, 15) << day(2023, 3, 1);
    QTest::newRow("semi-monthly 30 Jun") << 3 << day(2024, 6, 30) << day(2024, 7, 15);
    QTest::newRow("daily") << 0 << day(2024, 12, 31) << day(2025, 1, 1);
    QTest::newRow("weekly") << 1 << day(2024, 1, 1) << day(2024, 1, 8);
    QTest::newRow("bi-weekly") << 2 << day(2024, 1, 1) << day(2024, 1, 15);
    QTest::newRow("three weeks") << 12 << day(2024, 1, 1) << day(2024, 1, 22);
    QTest::newRow("four weeks") << 11 << day(2024, 1, 1) << day(2024, 1, 29);
    QTest::newRow("five weeks") << 13 << day(2024, 1, 1) << day(2024, 2, 5);
    QTest::newRow("six weeks") << 14 << day(2024, 1, 1) << day(2024, 2, 12);
    // Random (6), an unknown or negative id, and the value 1e308, which names no date, all give 0.
    QTest::newRow("random") << 6 << day(2024, 1, 1) << 0.0;
    QTest::newRow("unknown id 20") << 20 << day(2024, 1, 1) << 0.0;
    QTest::newRow("negative id") << -1 << day(2024, 1, 1) << 0.0;
    // A start at 18:00 (0.75 of a day) still yields the bare date a year on, so the time is
    // dropped, not carried forward.
    QTest::newRow("time of day ignored") << 5 << day(2024, 3, 15) + 0.75 << day(2025, 3, 15);
    QTest::newRow("no date") << 4 << 1e308 << 0.0;
}

// QCOMPARE on doubles is exact here, so the result must be the whole-day value with no leftover
// fraction.
void TestScheduleRules::nextDate()
{
    QFETCH(int, stype);
    QFETCH(double, from);
    QFETCH(double, expected);
    QCOMPARE(ScheduleRules::GetNextScheduleDate(stype, from), expected);
}

// Steps every rule id from 0 to 14 through each day from 1 Jan 1900 up to 1 Jan 2300, which is
// 146,097 days per rule and about two million calls in all. Each start is at noon. The next date
// must come after that day, be a whole day, lie at most 366 days ahead and be a valid QDate.
// Yearly needs the 366, because 15 Mar 2023 to 15 Mar 2024 crosses a leap day. QFAIL stops at the
// first miss and names the rule and both dates.
void TestScheduleRules::everyRuleMovesForwardForFourCenturies()
{
    const double first = day(1900, 1, 1);
    const double last = day(2300, 1, 1);
    for (int stype = 0; stype <= 14; ++stype) {
        // Random has no next date and returns 0, which would fail the forward check.
        if (stype == ScheduleRules::RandomId)
            continue;
        for (double d = first; d < last; d += 1) {
            const double next = ScheduleRules::GetNextScheduleDate(stype, d + 0.5);
            if (!(next > d && next == DateOf(next) && next - d <= 366 &&
                  DateFromDouble(next).isValid()))
                QFAIL(qPrintable(QStringLiteral("rule %1 from %2 gave %3")
                                     .arg(stype)
                                     .arg(DateToIso(d), DateToIso(next))));
        }
    }
}

// Once 29 Feb 2024 is clamped to 28 Feb 2025, every later step stays on 28 Feb, even in the leap
// year 2028. The 2096 row does the same through 2100, which has no 29 Feb.
void TestScheduleRules::yearlyAcrossLeapDays_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QList<QDate>>("following");
    QTest::newRow("15 March across 29 February")
        << QDate(2023, 3, 15) << QList<QDate>{{2024, 3, 15}, {2025, 3, 15}, {2026, 3, 15}};
    QTest::newRow("29 February in the following years")
        << QDate(2024, 2, 29)
        << QList<QDate>{{2025, 2, 28}, {2026, 2, 28}, {2027, 2, 28}, {2028, 2, 28}, {2029, 2, 28}};
    QTest::newRow("28 February before a leap day")
        << QDate(2023, 2, 28) << QList<QDate>{{2024, 2, 28}, {2025, 2, 28}};
    QTest::newRow("1 March after a leap day")
        << QDate(2027, 3, 1) << QList<QDate>{{2028, 3, 1}, {2029, 3, 1}};
    QTest::newRow("31 December of the year before a leap year")
        << QDate(2023, 12, 31) << QList<QDate>{{2024, 12, 31}, {2025, 12, 31}};
    QTest::newRow("2000 has a 29 February")
        << QDate(1999, 3, 15) << QList<QDate>{{2000, 3, 15}, {2001, 3, 15}};
    QTest::newRow("2100 has none")
        << QDate(2096, 2, 29)
        << QList<QDate>{{2097, 2, 28}, {2098, 2, 28}, {2099, 2, 28}, {2100, 2, 28}, {2101, 2, 28}};
}

// Each occurrence follows from the one before, as processing the due occurrences steps them.
void TestScheduleRules::yearlyAcrossLeapDays()
{
    QFETCH(QDate, first);
    QFETCH(QList<QDate>, following);
    // Stored id of the yearly rule, the same id used in nextDate_data.
    constexpr int yearly = 5;
    double d = DateToDouble(first);
    for (const QDate &expected : following) {
        d = ScheduleRules::GetNextScheduleDate(yearly, d);
        QCOMPARE(DateFromDouble(d), expected);
    }
}

// In leap 2024, monthly takes 31 Jan to 29 Feb, while two, three, four and six months land on 31
// Mar, 30 Apr, 31 May and 31 Jul. The Random row expects a null QDate.
void TestScheduleRules::everyRule_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("stype");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QDate>("next"); // after 31 January 2024
    // The list as the user is offered it: position, stored id (part of the file format), caption.
    QTest::newRow("Random") << 0 << 6 << "Random" << QDate();
    QTest::newRow("Daily") << 1 << 0 << "Daily" << QDate(2024, 2, 1);
    QTest::newRow("Weekly") << 2 << 1 << "Weekly" << QDate(2024, 2, 7);
    QTest::newRow("Bi-Weekly") << 3 << 2 << "Bi-Weekly" << QDate(2024, 2, 14);
    QTest::newRow("Semi-Monthly") << 4 << 3 << "Semi-Monthly" << QDate(2024, 2, 15);
    QTest::newRow("Every three weeks") << 5 << 12 << "Every three weeks" << QDate(2024, 2, 21);
    QTest::newRow("Every four weeks") << 6 << 11 << "Every four weeks" << QDate(2024, 2, 28);
    QTest::newRow("Monthly") << 7 << 4 << "Monthly" << QDate(2024, 2, 29);
    QTest::newRow("Every five weeks") << 8 << 13 << "Every five weeks" << QDate(2024, 3, 6);
    QTest::newRow("Every six weeks") << 9 << 14 << "Every six weeks" << QDate(2024, 3, 13);
    QTest::newRow("Yearly") << 10 << 5 << "Yearly" << QDate(2025, 1, 31);
    QTest::newRow("Every two months") << 11 << 7 << "Every two months" << QDate(2024, 3, 31);
    QTest::newRow("Every three months") << 12 << 8 << "Every three months" << QDate(2024, 4, 30);
    QTest::newRow("Every four months") << 13 << 9 << "Every four months" << QDate(2024, 5, 31);
    QTest::newRow("Every half-year") << 14 << 10 << "Every half-year" << QDate(2024, 7, 31);
}

// Checks the position-id mapping both ways, and the caption by position, by id and through
// ScheduleColumnText. The second load uses a translator that returns the text id itself, so each
// caption must read FirstNameTextId plus its position. This means the captions take consecutive
// text ids in list order, not in stored-id order.
void TestScheduleRules::everyRule()
{
    QFETCH(int, position);
    QFETCH(int, stype);
    QFETCH(QString, caption);
    QFETCH(QDate, next);
    QCOMPARE(ScheduleRules::GetScheduleIdByIndex(position), stype);
    QCOMPARE(ScheduleRules::GetScheduleIndexById(stype), position);

    TScheduleTypes types;
    types.LoadScheduleTypes();
    QCOMPARE(types.GetScheduleNameByIndex(position), caption);
    QCOMPARE(types.GetScheduleNameById(stype), caption);
    QCOMPARE(types.ScheduleColumnText(1, stype, QStringLiteral("Type #")), caption);
    // In another language the caption is the text of its position's id.
    types.LoadScheduleTypes([](int id, const QString &) { return QString::number(id); });
    QCOMPARE(types.GetScheduleNameById(stype),
             QString::number(ScheduleRules::FirstNameTextId + position));

    const double result = ScheduleRules::GetNextScheduleDate(stype, day(2024, 1, 31));
    // A 0 result becomes a null QDate, so the Random row compares equal.
    QCOMPARE(result == 0 ? QDate() : DateFromDouble(result), next);
}

// The positions 99 and -1 fall back to id 6, Random, the same as position 0. Every position below
// Count survives the round trip to an id and back, while id 15, past the last rule, has no
// position and gives -1.
void TestScheduleRules::positionsAndNames()
{
    QCOMPARE(ScheduleRules::GetScheduleIdByIndex(0), 6);
    QCOMPARE(ScheduleRules::GetScheduleIdByIndex(99), 6);
    QCOMPARE(ScheduleRules::GetScheduleIdByIndex(-1), 6);
    QCOMPARE(ScheduleRules::GetScheduleIdByIndex(7), 4);
    for (int index = 0; index < ScheduleRules::Count; ++index)
        QCOMPARE(ScheduleRules::GetScheduleIndexById(ScheduleRules::GetScheduleIdByIndex(index)),
                 index);
    QCOMPARE(ScheduleRules::GetScheduleIndexById(15), -1);

    TScheduleTypes types;
    // The translator swaps only text 30028, which the test expects to name id 4, Monthly. Every
    // other caption keeps the English text it is passed.
    types.LoadScheduleTypes([](int id, const QString &english) {
        return id == 30028 ? QStringLiteral("Monatlich") : english;
    });
    QCOMPARE(types.names().size(), 15);
    QCOMPARE(types.GetScheduleNameById(4), QStringLiteral("Monatlich"));
    QCOMPARE(types.GetScheduleNameById(6), QStringLiteral("Random"));
    QCOMPARE(types.GetScheduleNameByIndex(14), QStringLiteral("Every half-year"));
    // An index past the 15 names gives an empty string, and an unknown id gets "#" and its number.
    QCOMPARE(types.GetScheduleNameByIndex(15), QString());
    QCOMPARE(types.GetScheduleNameById(20), QStringLiteral("#20"));
}

// ScheduleColumnText puts the given prefix before an unknown id and shows nothing when the first
// argument is 0, a row not stored yet. NextDateColumnText is empty for Random and when the end, 9
// Mar, falls before the next date, 10 Mar. An end equal to the next date, or an end of 0, still
// shows it. Hold shows a check mark for 1 and nothing for 0. TypeColumnText gives the first text
// for 1 and nothing for 3.
void TestScheduleRules::gridTexts()
{
    TScheduleTypes types;
    types.LoadScheduleTypes();
    const QString prefix = QStringLiteral("Type #");
    QCOMPARE(types.ScheduleColumnText(5, 20, prefix), QStringLiteral("Type #20"));
    QCOMPARE(types.ScheduleColumnText(5, 0, prefix), QStringLiteral("Daily"));
    QCOMPARE(types.ScheduleColumnText(0, 0, prefix), QString()); // not stored yet
    const double next = day(2024, 3, 10);
    QCOMPARE(TScheduleTypes::NextDateColumnText(6, next, 0), QString());
    QCOMPARE(TScheduleTypes::NextDateColumnText(4, next, day(2024, 3, 9)), QString());
    QVERIFY(!TScheduleTypes::NextDateColumnText(4, next, day(2024, 3, 10)).isEmpty());
    QVERIFY(!TScheduleTypes::NextDateColumnText(4, next, 0).isEmpty());
    QCOMPARE(TScheduleTypes::EndDateColumnText(0), QString());
    QCOMPARE(TScheduleTypes::HoldColumnText(1), QStringLiteral("✓"));
    QCOMPARE(TScheduleTypes::HoldColumnText(0), QString());
    QCOMPARE(TScheduleTypes::TypeColumnText(1, QStringLiteral("E"), QStringLiteral("I")),
             QStringLiteral("E"));
    QCOMPARE(TScheduleTypes::TypeColumnText(3, QStringLiteral("E"), QStringLiteral("I")),
             QString());
}

// Runs the slots under a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestScheduleRules)
#include "tst_schedule_rules.moc"
