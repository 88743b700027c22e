/*
 * Opens the budget-store dialogs as real widgets and drives them with simulated clicks and
 * keystrokes. The dialogs covered are backup settings, the welcome dialog in add and edit mode,
 * and the password prompts, plus their translation from a language file. Validation messages are
 * caught by a ScriptedPrompts object whose shown list records each prompt's text and flags. That
 * lets a test check that exactly one message appeared and the dialog stayed open. Budget files
 * live in a QTemporaryDir and are listed in a TBudgetFileList; the welcome dialog fills its
 * TBudgetFile entry only when proceeding passes its checks.
 */
#include "store/budget_file_list.h"
#include "store/form_backup_setup.h"
#include "store/form_db_password.h"
#include "store/form_welcome.h"
#include "test_support.h"

#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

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
    void welcomeAddDefaults();
    void welcomeEditAndRestore();
    void welcomeValidation_data();
    void welcomeValidation();
    void passwordDialogs();
    void dialogsFollowTheLanguage();
};

void TestStoreDialogs::backupSetupSaves()
{
    TfmBackupSetup dialog;
    dialog.setSettings(TBackupSettings{QStringLiteral("/data/b/"), QStringLiteral("_x"), 3});
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Backup Settings"));
    // The spin box allows 0 to 20, and Save is the default button, so Enter in a field would save.
    QCOMPARE(dialog.edHistories->maximum(), 20);
    QCOMPARE(dialog.edHistories->minimum(), 0);
    QVERIFY(dialog.btSave->isDefault());

    dialog.edLocation->clear();
    // The location is typed without a trailing slash, and settings() returns it with one added:
    // "/mnt/usb/penricot" becomes "/mnt/usb/penricot/".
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
    // Since 25 is refused, only the range is asserted, not which value the spin box kept.
    QVERIFY(s.Histories >= 0 && s.Histories <= 20);

    // With the text cleared, settings() reports 1, not the range minimum of 0.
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
    // Cancel emits rejected once and leaves the result code at Rejected.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestStoreDialogs::welcomeAddDefaults()
{
    QTemporaryDir dir;
    // The folder keeps a trailing slash because the expected location below is built by plain
    // concatenation.
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(WritePatternFile(folder + QStringLiteral("penricot.pnrc"), 10));
    TBudgetFileList files(nullptr);
    // penricot.pnrc exists and is listed as "My Finances", so the add dialog must propose the next
    // free name and alias: penricot2.pnrc and "My Finances 2".
    files.Add(folder + QStringLiteral("penricot.pnrc"), QStringLiteral("My Finances"));
    TBudgetFile entry;
    TfmWelcome dialog(files, entry, TfmWelcome::wkAdd, folder);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add New File"));
    // In add mode the exit button reads Cancel with l as its shortcut letter. Creating is
    // preselected and the backup field is hidden.
    QCOMPARE(dialog.btExit->text(), QStringLiteral("Cance&l"));
    QCOMPARE(dialog.edLocation->text(), folder + QStringLiteral("penricot2.pnrc"));
    QCOMPARE(dialog.edAlias->text(), QStringLiteral("My Finances 2"));
    QVERIFY(dialog.rbCreate->isChecked());
    QVERIFY(!dialog.edBackup->isVisible());
    QVERIFY(dialog.btProceed->isDefault());

    // The recorder is created before the click, so any message raised by Proceed is captured in
    // shown.
    ScriptedPrompts prompts;
    QTest::keyClicks(dialog.edAlias, QStringLiteral("  ")); // trimmed on proceed
    QTest::mouseClick(dialog.btProceed, Qt::LeftButton);
    // Proceeding raises no message, and the entry receives the proposed alias and file name.
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.action(), int(TfmWelcome::waCreate));
    QCOMPARE(entry.FAlias, QStringLiteral("My Finances 2"));
    QCOMPARE(entry.FFileName, folder + QStringLiteral("penricot2.pnrc"));
}

void TestStoreDialogs::welcomeEditAndRestore()
{
    QTemporaryDir dir;
    const QString budget = dir.filePath(QStringLiteral("home.pnrc"));
    const QString copy = dir.filePath(QStringLiteral("copy.pnrc"));
    QVERIFY(WritePatternFile(copy, 10));
    TBudgetFileList files(nullptr);
    // Add returns the list's own entry, which the edit dialog changes in place; home.pnrc itself
    // is never created on disk.
    TBudgetFile *entry = files.Add(budget, QStringLiteral("Home"));
    TfmWelcome dialog(files, *entry, TfmWelcome::wkEdit, dir.path());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Existing File"));
    QCOMPARE(dialog.edAlias->text(), QStringLiteral("Home"));
    QVERIFY(dialog.rbExisting->isChecked());
    // Choosing restore shows the backup field and switches the action to waRestore.
    dialog.rbRestore->click();
    QVERIFY(dialog.edBackup->isVisible());
    QCOMPARE(dialog.action(), int(TfmWelcome::waRestore));

    ScriptedPrompts prompts;
    QTest::mouseClick(dialog.btProceed, Qt::LeftButton); // no backup chosen yet
    // An empty backup path gives exactly one message saying the file does not exist.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.at(0).text, QStringLiteral("This file name does not exist."));
    QTest::keyClicks(dialog.edBackup, copy);
    QTest::mouseClick(dialog.btProceed, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Once an existing copy is typed, the dialog accepts and reports that path as the backup.
    QCOMPARE(dialog.backupPath(), copy);
}

void TestStoreDialogs::welcomeValidation_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("file");
    // The action number is cast to TfmWelcome::Action. In these rows 1 goes with creating a new
    // file and 2 with using an existing one.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    // "taken.pnrc" exists and is listed as "Taken"; "free.pnrc" exists unlisted.
    QTest::newRow("alias first") << "Taken"
                                 << "taken.pnrc" << 1
                                 << "This alias is already used for another file.";
    // In "alias first" both the alias and the file clash, and only the alias message appears. This
    // row shows the alias check is case-sensitive: "taken" passes it, and the file check then
    // fails.
    QTest::newRow("alias other case is fine, file used")
        << "taken"
        << "taken.pnrc" << 1 << "This file name is already used for another file.";
    QTest::newRow("create over existing file")
        << "New"
        << "free.pnrc" << 1 << "This file name already exists.";
    QTest::newRow("create in missing folder")
        << "New"
        << "nowhere/x.pnrc" << 1 << "Directory does not exist.";
    QTest::newRow("use missing file") << "New"
                                      << "missing.pnrc" << 2 << "This file name does not exist.";
    QTest::newRow("use existing passes") << "New"
                                         << "free.pnrc" << 2 << "";
    // Surrounding spaces are accepted here; the entry must receive the alias trimmed to "New".
    QTest::newRow("create passes") << " New "
                                   << "new.pnrc" << 1 << "";
}

void TestStoreDialogs::welcomeValidation()
{
    QFETCH(QString, alias);
    QFETCH(QString, file);
    QFETCH(int, action);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(WritePatternFile(dir.filePath(QStringLiteral("taken.pnrc")), 10));
    QVERIFY(WritePatternFile(dir.filePath(QStringLiteral("free.pnrc")), 10));
    TBudgetFileList files(nullptr);
    files.Add(dir.filePath(QStringLiteral("taken.pnrc")), QStringLiteral("Taken"));
    TBudgetFile entry;
    TfmWelcome dialog(files, entry, TfmWelcome::wkAdd, dir.path() + QLatin1Char('/'));
    dialog.show();
    // Only the Proceed click is simulated; the action and both fields are set directly.
    dialog.setAction(TfmWelcome::Action(action));
    dialog.edAlias->setText(alias);
    dialog.edLocation->setText(dir.filePath(file));
    ScriptedPrompts prompts;
    QTest::mouseClick(dialog.btProceed, Qt::LeftButton);
    // An empty expected message means the row must pass: no prompt, an accepted dialog and the
    // alias stored trimmed.
    if (message.isEmpty()) {
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(entry.FAlias, alias.trimmed());
    } else {
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.at(0).text, message);
        // Each refusal is a single information box with only an Ok button, and the dialog stays
        // open for correction.
        QCOMPARE(prompts.shown.at(0).flags, Mb::Ok | Mb::IconInformation);
        QVERIFY(dialog.isVisible());
        QVERIFY(entry.FFileName.isEmpty()); // nothing written before the checks pass
    }
}

void TestStoreDialogs::passwordDialogs()
{
    TfmDBPassword ask;
    ask.show();
    QCOMPARE(ask.windowTitle(), QStringLiteral("Database is protected"));
    // The password field hides what is typed.
    QCOMPARE(ask.edPassword->echoMode(), QLineEdit::Password);
    QTest::keyClicks(ask.edPassword, QStringLiteral("s3cret"));
    QTest::mouseClick(ask.btOk, Qt::LeftButton);
    QCOMPARE(ask.result(), int(QDialog::Accepted));

    TfmSetDBPassword set;
    set.show();
    QCOMPARE(set.windowTitle(), QStringLiteral("Set Password"));
    ScriptedPrompts prompts;
    QTest::keyClicks(set.edPassword, QStringLiteral("one"));
    QTest::keyClicks(set.edConfirm, QStringLiteral("two"));
    QTest::mouseClick(set.btSet, Qt::LeftButton);
    // Mismatched entries give one message and keep the dialog open. Once the confirmation is
    // corrected, Set accepts without a second message, so the count stays at one.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.at(0).text,
             QStringLiteral("Passwords in both text boxes should match."));
    QVERIFY(set.isVisible());
    set.edConfirm->setText(QStringLiteral("one"));
    QTest::mouseClick(set.btSet, Qt::LeftButton);
    QCOMPARE(set.result(), int(QDialog::Accepted));
    QCOMPARE(prompts.shown.size(), 1);

    TfmSetDBPassword empty; // both empty: removes the protection, accepted
    empty.show();
    QTest::mouseClick(empty.btSet, Qt::LeftButton);
    QCOMPARE(empty.result(), int(QDialog::Accepted));
}

void TestStoreDialogs::dialogsFollowTheLanguage()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("xx.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A minimal language file with one section per form class, numbered entries and CRLF line
    // ends.
    file.write("[TfmWelcome]\r\n26002=Datei bearbeiten\r\n[TfmBackupSetup]\r\n12005=Sichern\r\n");
    file.close();
    // The folder is added as a search path and language "xx", matching the file name, is chosen
    // before the forms are built, so they show translated text from construction on.
    Translator().AddPathFirst(dir.path());
    Translator().SetLanguage(QStringLiteral("xx"));
    TBudgetFileList files(nullptr);
    TBudgetFile entry;
    {
        TfmWelcome welcome(files, entry, TfmWelcome::wkEdit, dir.path());
        QCOMPARE(welcome.windowTitle(), QStringLiteral("Datei bearbeiten"));
        QCOMPARE(welcome.btProceed->text(), QStringLiteral("&Proceed")); // not translated: built in
        TfmBackupSetup backup;
        QCOMPARE(backup.btSave->text(), QStringLiteral("Sichern"));
        // The live backup form is registered with the translator.
        QVERIFY(Translator().IsRegistered(&backup));
        // The language is reset while both forms inside the block still exist.
        Translator().SetLanguage(NoTranslationCode);
    }
    TfmBackupSetup after;
    // A form built after the reset shows its built-in caption again, so the test language does not
    // stay in effect.
    QCOMPARE(after.btSave->text(), QStringLiteral("&Save"));
}

// QTEST_MAIN creates a full application, which these widget tests need.
QTEST_MAIN(TestStoreDialogs)
#include "tst_store_dialogs.moc"
