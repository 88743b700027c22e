#include "store/form_backup_setup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

class TestStoreDialogs : public QObject
{
    Q_OBJECT

private slots:
    void backupSetupSaves();
    void backupSetupCancels();
};

void TestStoreDialogs::backupSetupSaves()
{
    TfmBackupSetup dialog;
    dialog.setSettings(TBackupSettings{QStringLiteral("/data/b/"), QStringLiteral("_x"), 3});
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Backup Settings"));
    QCOMPARE(dialog.edHistories->maximum(), 20);
    QCOMPARE(dialog.edHistories->minimum(), 0);
    QVERIFY(dialog.btSave->isDefault());

    dialog.edLocation->clear();
    QTest::keyClicks(dialog.edLocation, QStringLiteral("/mnt/usb/penricot"));
    dialog.edSuffix->clear();
    QTest::keyClicks(dialog.edSuffix, QStringLiteral("_copy"));
    dialog.edHistories->selectAll();
    QTest::keyClicks(dialog.edHistories, QStringLiteral("25")); // beyond the range: refused
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(dialog.btSave, Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    const TBackupSettings s = dialog.settings();
    QCOMPARE(s.Location, QStringLiteral("/mnt/usb/penricot/"));
    QCOMPARE(s.Suffix, QStringLiteral("_copy"));
    QVERIFY(s.Histories >= 0 && s.Histories <= 20);

    dialog.edHistories->selectAll();
    QTest::keyClick(dialog.edHistories, Qt::Key_Delete);
    QCOMPARE(dialog.settings().Histories, 1); // not a number
}

void TestStoreDialogs::backupSetupCancels()
{
    TfmBackupSetup dialog;
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestStoreDialogs)
#include "tst_store_dialogs.moc"
