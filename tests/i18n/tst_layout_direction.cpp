/*
 * Checks, for each language code in the table, that switching a translator to that language sets
 * the application-wide layout direction. Arabic and Hebrew go right to left; the other rows,
 * including the no-translation code, go left to right.
 */
#include "i18n/translator.h"

#include <QGuiApplication>
#include <QTest>

// The whole interface follows the direction of the language it is in.
class TestLayoutDirection : public QObject
{
    Q_OBJECT

private slots:
    void followsTheLanguage_data();
    void followsTheLanguage();
};

void TestLayoutDirection::followsTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("Arabic") << QStringLiteral("ar-sy") << Qt::RightToLeft;
    QTest::newRow("Hebrew") << QStringLiteral("he-il") << Qt::RightToLeft;
    QTest::newRow("German") << QStringLiteral("de-de") << Qt::LeftToRight;
    QTest::newRow("Chinese") << QStringLiteral("zh-cn") << Qt::LeftToRight;
    QTest::newRow("Russian") << QStringLiteral("ru") << Qt::LeftToRight;
    QTest::newRow("no translation") << NoTranslationCode << Qt::LeftToRight;
}

void TestLayoutDirection::followsTheLanguage()
{
    QFETCH(QString, code);
    QFETCH(Qt::LayoutDirection, direction);
    // LayoutDirectionOf answers from the code alone, before any translator exists. The rest of the
    // row checks that SetLanguage applies that same answer to the application.
    QCOMPARE(LayoutDirectionOf(code), direction);
    TQuillonTranslator translator(QStringLiteral("Penricot"), QDir::tempPath());
    // From the other direction, so a switch that does nothing fails.
    QGuiApplication::setLayoutDirection(direction == Qt::LeftToRight ? Qt::RightToLeft
                                                                     : Qt::LeftToRight);
    translator.SetLanguage(code);
    QCOMPARE(QGuiApplication::layoutDirection(), direction);
}

QTEST_MAIN(TestLayoutDirection)
#include "tst_layout_direction.moc"
