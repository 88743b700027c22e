/*
 * Drives the self-translation dialog end to end against a temporary home whose data folder holds a
 * user-written German language file. init writes that file, points the process-wide translator at
 * the data folder and resets it to the no-translation code. cleanup resets the language again
 * before dropping the scripted prompts and the home, so each test starts untranslated. The tests
 * load lines into the dialog's grid, edit cells and save through btSaveClick, with prompt answers
 * queued in ScriptedPrompts. They then check the written file, the prompts shown and, after
 * SwitchLanguage, the texts of a dialog opened afterwards.
 */
#include "i18n/form_self_translate.h"
#include "i18n/language_menu.h"
#include "i18n/translator.h"
#include "shell/settings_store.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

class TestSelfTranslate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newTranslationFromGermanSavedSwitchedAndReopened();
    void englishStartsANewTranslation();
    void unwritableFolderAsksAgain();

private:
    // Returns the grid row whose line starts with name followed by '=', or -1 if there is none.
    // Empty lines are skipped without being counted, because the result is used directly as a grid
    // row. For example, lines {"[S]", "", "32007=Laden"} give row 1 for "32007".
    int rowOf(const TfmSelfTranslate &dialog, const QString &name) const;

    std::unique_ptr<TestHome> home;
    std::unique_ptr<ScriptedPrompts> prompts;
    // File names are appended to it directly, so it is expected to end in a separator.
    QString dataFolder;
};

void TestSelfTranslate::init()
{
    home = std::make_unique<TestHome>();
    prompts = std::make_unique<ScriptedPrompts>();
    dataFolder = home->file(QStringLiteral("data/"));
    QDir().mkpath(dataFolder);
    // A user's German translation of the dialog's own texts.
    QFile german(dataFolder + QStringLiteral("de-de.lng"));
    QVERIFY(german.open(QIODevice::WriteOnly));
    german.write("\xEF\xBB\xBF[TfmSelfTranslate]\n"
                 "32001=\xC3\x9C"
                 "bersetzen Sie selbst!\n"
                 "32007=Laden\n"
                 "32010=Speichern\n");
    german.close();
    // Registers the data folder with the process-wide translator so the German file can be found.
    // The language is then reset so the dialog opens untranslated.
    TranslatorWithPath(dataFolder);
    Translator().SetLanguage(NoTranslationCode);
}

void TestSelfTranslate::cleanup()
{
    // Translator() is shared by the whole process, so a language one test switched to, such as
    // sv-se, would otherwise carry into the next test.
    Translator().SetLanguage(NoTranslationCode);
    prompts.reset();
    home.reset();
}

int TestSelfTranslate::rowOf(const TfmSelfTranslate &dialog, const QString &name) const
{
    const QStringList lines = dialog.GridLines();
    int row = 0;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(name + QLatin1Char('=')))
            return row;
        ++row;
    }
    return -1;
}

void TestSelfTranslate::newTranslationFromGermanSavedSwitchedAndReopened()
{
    QString saved;
    {
        TfmSelfTranslate dialog;
        // Create-new mode shows the "based on" choice, from which a new language takes its
        // starting lines.
        dialog.SetCreateNew(true);
        QVERIFY(dialog.laBasedOn->isVisibleTo(&dialog));
        QVERIFY(dialog.SelectExistingLanguage(QStringLiteral("de-de")));
        QVERIFY(dialog.SelectNewLanguage(QStringLiteral("sv-se")));
        QTest::mouseClick(dialog.btLoad, Qt::LeftButton);
        // No Swedish file yet: the German lines, with German in both columns.
        const int load = rowOf(dialog, QStringLiteral("32007"));
        QVERIFY(load >= 0);
        QCOMPARE(dialog.listTranslation->item(load, 0)->text(), QStringLiteral("Laden"));
        QCOMPARE(dialog.listTranslation->item(load, 1)->text(), QStringLiteral("Laden"));
        // The section header cannot be edited.
        QCOMPARE(dialog.listTranslation->item(0, 0)->text(), QStringLiteral("[TfmSelfTranslate]"));
        QVERIFY(!(dialog.listTranslation->item(0, 1)->flags() & Qt::ItemIsEditable));

        dialog.listTranslation->item(load, 1)->setText(QStringLiteral("Laden (sv)"));
        QVERIFY(dialog.Dirty());
        // An edit survives a change of the lists; only "Load" throws it away.
        QVERIFY(dialog.SelectNewLanguage(QStringLiteral("sv-fi")) ||
                dialog.SelectNewLanguage(QStringLiteral("fr")));
        QCOMPARE(dialog.listTranslation->item(load, 1)->text(), QStringLiteral("Laden (sv)"));
        // Back to sv-se, so the save writes sv-se.lng rather than a file for the language picked
        // just above.
        QVERIFY(dialog.SelectNewLanguage(QStringLiteral("sv-se")));

        // Exactly one queued answer, because the mail question is the only prompt expected. The
        // count is checked after the dialog is gone.
        prompts->answers = {Id::No}; // do not mail it
        // btSaveClick returns true on a successful write and accepts the dialog. SavedFileName is
        // read here because the dialog is destroyed at the end of this block.
        QVERIFY(dialog.btSaveClick());
        saved = dialog.SavedFileName();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // The new file lands in the data folder registered in init.
    QCOMPARE(saved, dataFolder + QStringLiteral("sv-se.lng"));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The saved file keeps the leading bytes and section line of the German source and uses \n
    // line ends. It holds the edited text, and unedited lines are copied from the base language.
    QVERIFY(content.startsWith("\xEF\xBB\xBF[TfmSelfTranslate]\n"));
    QVERIFY(content.contains("\n32007=Laden (sv)\n"));
    QVERIFY(content.contains("\n32010=Speichern\n"));
    QCOMPARE(prompts->shown.size(), 1); // the question whether to send it

    // The program switches to the saved language; its texts reach the windows.
    TSettingsStore settings(home->file(QStringLiteral("penricot.ini")));
    // Returns true because sv-se differs from the active no-translation code. Windows created
    // afterwards pick up the Swedish texts.
    QVERIFY(SwitchLanguage(Translator(), settings, QStringLiteral("sv-se")));
    {
        TfmSelfTranslate reopened;
        QCOMPARE(reopened.btLoad->text(), QStringLiteral("Laden (sv)"));
        // The title is still German because the Swedish file was built from the German one and its
        // title line was never edited.
        QCOMPARE(reopened.windowTitle(), QStringLiteral("\u00DCbersetzen Sie selbst!"));
        // Edit mode hides the "based on" choice and preselects the active language.
        reopened.SetCreateNew(false);
        QVERIFY(!reopened.laBasedOn->isVisibleTo(&reopened));
        QCOMPARE(reopened.SelectedLanguage(), QStringLiteral("sv-se"));
        // Loading the existing sv-se file shows the saved edit in the translation column.
        QTest::mouseClick(reopened.btLoad, Qt::LeftButton);
        QCOMPARE(
            reopened.listTranslation->item(rowOf(reopened, QStringLiteral("32007")), 1)->text(),
            QStringLiteral("Laden (sv)"));
    }
}

void TestSelfTranslate::englishStartsANewTranslation()
{
    TfmSelfTranslate dialog;
    QVERIFY(dialog.rbCreateNewTranslation->isChecked());
    QVERIFY(dialog.SelectNewLanguage(QStringLiteral("fr")));
    // With no French file yet, both columns show the English text, as the following checks expect.
    QVERIFY(dialog.SelectExistingLanguage(QStringLiteral("en")));
    QTest::mouseClick(dialog.btLoad, Qt::LeftButton);
    const int row = rowOf(dialog, QStringLiteral("32010"));
    QVERIFY(row >= 0);
    QCOMPARE(dialog.listTranslation->item(row, 0)->text(), QStringLiteral("&Save"));
    QCOMPARE(dialog.listTranslation->item(row, 1)->text(), QStringLiteral("&Save"));
    // Every id of the English file is offered.
    QVERIFY(dialog.listTranslation->rowCount() > 200);
    // PENRICOT_SCREENSHOTS=folder keeps a picture of the dialog to look at.
    if (const QString shots = qEnvironmentVariable("PENRICOT_SCREENSHOTS"); !shots.isEmpty()) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The picture is written to the named folder as self_translate.png. The return value of
        // save is not checked, so a failed save does not fail the test.
        dialog.grab().save(shots + QStringLiteral("/self_translate.png"));
    }
}

void TestSelfTranslate::unwritableFolderAsksAgain()
{
    TfmSelfTranslate dialog;
    QVERIFY(dialog.SelectNewLanguage(QStringLiteral("fr")));
    QVERIFY(dialog.SelectExistingLanguage(QStringLiteral("en")));
    // Loads the English lines before the blocking folder exists, so only the save runs into it.
    dialog.btLoadClick();
    // A folder in the way of the file: the write fails and the user is told.
    QVERIFY(QDir().mkpath(dataFolder + QStringLiteral("fr.lng")));
    // The zero-delay timer fires inside the event loop of the modal save dialog that btSaveClick
    // opens after the message. Closing the active modal widget cancels that dialog.
    QTimer::singleShot(0, [] {
        // The save dialog that follows: cancelled by the user.
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    // A cancelled retry makes btSaveClick return false.
    QVERIFY(!dialog.btSaveClick());
    QVERIFY(!prompts->shown.isEmpty());
    QCOMPARE(prompts->shown.first().text,
             QStringLiteral("Could not save the language file. Please select another location"));
    // The blocking folder is left in place and is not replaced by a file.
    QVERIFY(QFileInfo(dataFolder + QStringLiteral("fr.lng")).isDir());
}

QTEST_MAIN(TestSelfTranslate)
#include "tst_self_translate.moc"
