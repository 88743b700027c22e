#include "ui/main.h"

#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsPagesAndCloses();
};

void TestMainWindow::showsPagesAndCloses()
{
    TfmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Penricot"));
    QCOMPARE(window.pcMain()->count(), 4);
    QCOMPARE(window.pcMain()->tabText(1), QStringLiteral("Recurring"));
    QVERIFY(!window.menuBar()->actions().isEmpty());
    window.UpdateCaption(QStringLiteral("My Finances"));
    QCOMPARE(window.windowTitle(), QStringLiteral("My Finances - Penricot"));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
