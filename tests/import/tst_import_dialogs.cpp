/*
 * Exercises the CSV structure dialog TfmCSVConfig and the loading window TfmImportLoading. The
 * dialog tests cover column preselection by header names, credit and debit columns, separator
 * changes, layouts remembered in a settings file, the configuration handed over on Proceed, cancel
 * and error paths, and a full CSV import driven through the dialog. The loading tests cover the
 * delayed window, throttled progress text and stopping by Cancel or close, and a last test
 * switches languages through .lng files. CSV files are written into the shared temporary folder
 * m_dir under distinct names, and PrepareView, which returns false for an unreadable file, is
 * called before widgets are inspected.
 */
#include "i18n/translator.h"
#include "import/csv_layouts.h"
#include "import/form_csv_config.h"
#include "import/form_import_loading.h"
#include "reader_harness.h"
#include "shell/date_utils.h"
#include "shell/settings_store.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

class TestImportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void preselectsByHeader();
    void creditDebitColumns();
    void separatorChangeRebuildsSelectors();
    void rememberedLayoutOfferedAgain();
    void rememberedLayoutsAreBounded();
    void proceedHandsOverTheTable();
    void cancelGivesNothing();
    void unreadableFileShowsError();
    void readsThroughTheDialog();
    void loadingWindow();
    void dialogsFollowTheLanguage();

private:
    // Collects every item text of a selector in order, so whole selector contents can be compared
    // at once.
    static QStringList entries(const QComboBox *box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list.append(box->itemText(i));
        return list;
    }
    // A selector left without a column shows red button text, which the test reads from its
    // palette.
    static bool isRed(const QComboBox *box)
    {
        return box->palette().color(QPalette::ButtonText) == QColor(Qt::red);
    }
    // Shared by all tests and removed with the test object, so each test writes its files under
    // its own name.
    QTemporaryDir m_dir;
};

void TestImportDialogs::initTestCase()
{
    // A fixed default locale keeps the expected texts from depending on the machine the tests run
    // on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestImportDialogs::cleanup()
{
    // Runs after each test so accounts parsed by one import do not reach the next test.
    FreeParsedAccounts();
}

void TestImportDialogs::preselectsByHeader()
{
    const QString path =
        writeFile(m_dir, QStringLiteral("a.csv"), "Date,Description,Amount\n1/2/2020,x,1\n");
    TfmCSVConfig dialog(path);
    QVERIFY(dialog.PrepareView());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Define CSV Structure"));
    QCOMPARE(dialog.cbFieldSeparator->currentText(), QStringLiteral(","));
    // Each selector lists "Do not use" first, then the header names in file order, so selector
    // index minus one is the column.
    QCOMPARE(entries(dialog.cbDate), (QStringList{"Do not use", "Date", "Description", "Amount"}));
    QCOMPARE(dialog.cbDate->currentText(), QStringLiteral("Date"));
    QCOMPARE(dialog.cbDescription1->currentText(), QStringLiteral("Description"));
    QCOMPARE(dialog.cbAmountIn->currentText(), QStringLiteral("Amount"));
    // Selectors whose field has no matching header stay on "Do not use" and are shown red.
    for (QComboBox *box : {dialog.cbAccountNumber, dialog.cbCheckNumber, dialog.cbDescription2,
                           dialog.cbReference, dialog.cbCategory, dialog.cbAmountOut}) {
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(isRed(box));
    }
    QVERIFY(!isRed(dialog.cbDate));
    QVERIFY(!dialog.ckTwoAmounts->isChecked());
    QCOMPARE(dialog.laAmountIn->text(), QStringLiteral("Amount:"));
    // isVisibleTo is used because the dialog is never shown, so isVisible would be false for every
    // widget.
    QVERIFY(!dialog.cbAmountOut->isVisibleTo(&dialog));
    // The table view holds only the data row; the header line is not counted.
    QCOMPARE(dialog.grCSV->model()->rowCount(), 1);

    // Choosing a column takes the red away.
    dialog.cbReference->setCurrentIndex(2);
    QVERIFY(!isRed(dialog.cbReference));
}

void TestImportDialogs::creditDebitColumns()
{
    // Credit and Debit headers switch on two amount mode and fill both amount selectors.
    const QString path =
        writeFile(m_dir, QStringLiteral("b.csv"), "Date,Credit,Debit\n1/2/2020,0,25.00\n");
    TfmCSVConfig dialog(path);
    QVERIFY(dialog.PrepareView());
    QVERIFY(dialog.ckTwoAmounts->isChecked());
    QCOMPARE(dialog.cbAmountIn->currentText(), QStringLiteral("Credit"));
    QCOMPARE(dialog.cbAmountOut->currentText(), QStringLiteral("Debit"));
    QCOMPARE(dialog.laAmountIn->text(), QStringLiteral("Credit (In)"));
    QVERIFY(dialog.cbAmountOut->isVisibleTo(&dialog));
    QCOMPARE(dialog.laAmountOut->text(), QStringLiteral("Debit (Out):"));
    // Unchecking goes back to a single amount label and hides the out column.
    dialog.ckTwoAmounts->click();
    QCOMPARE(dialog.laAmountIn->text(), QStringLiteral("Amount:"));
    QVERIFY(!dialog.laAmountOut->isVisibleTo(&dialog));
}

void TestImportDialogs::separatorChangeRebuildsSelectors()
{
    const QString path = writeFile(m_dir, QStringLiteral("c.csv"), "Date;Amount\n1/2/2020;1\n");
    TfmCSVConfig dialog(path);
    QVERIFY(dialog.PrepareView());
    // The separator the lines show is chosen at first.
    QCOMPARE(dialog.cbFieldSeparator->currentText(), QStringLiteral(";"));
    QCOMPARE(dialog.cbAmountIn->currentText(), QStringLiteral("Amount"));
    // With a comma, the semicolon line is one column, so the selectors offer the whole header
    // "Date;Amount".
    dialog.cbFieldSeparator->setCurrentIndex(
        dialog.cbFieldSeparator->findText(QStringLiteral(",")));
    QCOMPARE(entries(dialog.cbAmountIn), (QStringList{"Do not use", "Date;Amount"}));
    dialog.cbFieldSeparator->setCurrentIndex(
        dialog.cbFieldSeparator->findText(QStringLiteral(";")));
    // Going back to ";" rebuilds every selector and preselects Date and Amount again.
    for (QComboBox *box :
         {dialog.cbDate, dialog.cbAmountIn, dialog.cbCategory, dialog.cbFlag, dialog.cbType})
        QCOMPARE(entries(box), (QStringList{"Do not use", "Date", "Amount"}));
    QCOMPARE(dialog.cbDate->currentText(), QStringLiteral("Date"));
    QCOMPARE(dialog.cbAmountIn->currentText(), QStringLiteral("Amount"));
    QCOMPARE(dialog.grCSV->model()->columnCount(), 2);
    // The "[Tab]" entry stands for the tab character the reader uses.
    dialog.cbFieldSeparator->setCurrentIndex(
        dialog.cbFieldSeparator->findText(QStringLiteral("[Tab]")));
    QCOMPARE(dialog.GetFieldSeparator(), QChar('\t'));
}

void TestImportDialogs::rememberedLayoutOfferedAgain()
{
    // Layouts are remembered in this settings file, so the later dialogs find what the first one
    // stored.
    TSettingsStore settings(m_dir.filePath(QStringLiteral("layouts.ini")));
    const QByteArray header = "Buchungstag;Text;Betrag;Soll/Haben;Art\n";
    {
        const QString first =
            writeFile(m_dir, QStringLiteral("march.csv"), header + "01.03.2024;Shop;5,00;S;B\n");
        TfmCSVConfig dialog(first, nullptr, &settings);
        QVERIFY(dialog.PrepareView());
        // A new header has no remembered layout, yet Soll/Haben is preselected as the flag column
        // by its name.
        QVERIFY(!dialog.LayoutRemembered);
        QCOMPARE(dialog.cbFlag->currentText(), QStringLiteral("Soll/Haben"));
        // Indices count from "Do not use": 1 is Buchungstag, 2 Text, 3 Betrag and 5 Art.
        dialog.cbDate->setCurrentIndex(1);
        dialog.cbDescription1->setCurrentIndex(2);
        dialog.cbAmountIn->setCurrentIndex(3);
        dialog.cbType->setCurrentIndex(5);
        QTest::mouseClick(dialog.btProceed, Qt::LeftButton);
        QVERIFY(dialog.Result().complete);
    }
    // Next month's file: same header, other rows, the file name says nothing.
    const QString second = writeFile(m_dir, QStringLiteral("april.txt"),
                                     header + "02.04.2024;Salary;900,00;H;B\n"
                                              "30.04.2024;;895,00;H;Saldo\n");
    TfmCSVConfig again(second, nullptr, &settings);
    QVERIFY(again.PrepareView());
    // The same header under another file name and extension is enough to bring the layout back,
    // including Art as the type, which name preselection does not choose.
    QVERIFY(again.LayoutRemembered);
    QCOMPARE(again.cbFieldSeparator->currentText(), QStringLiteral(";"));
    QCOMPARE(again.cbDate->currentText(), QStringLiteral("Buchungstag"));
    QCOMPARE(again.cbDescription1->currentText(), QStringLiteral("Text"));
    QCOMPARE(again.cbAmountIn->currentText(), QStringLiteral("Betrag"));
    QCOMPARE(again.cbFlag->currentText(), QStringLiteral("Soll/Haben"));
    QCOMPARE(again.cbType->currentText(), QStringLiteral("Art"));
    QTest::mouseClick(again.btProceed, Qt::LeftButton);
    ReaderHarness h;
    const TCSVConfig config = again.Result();
    // Of the two rows, only one becomes an item, with "900,00" read as 900.
    QCOMPARE(ReadCSVStatement(
                 second, QStringLiteral("d/m/y"), [&](const QString &) { return config; },
                 h.reset(), h.item(), h.load()),
             1);
    QCOMPARE(h.at(0).FAmountIn, 900.0);

    // Another header is not taken for it.
    const QString other = writeFile(m_dir, QStringLiteral("other.csv"),
                                    "Date;Text;Amount;Soll/Haben;Art\n03/01/2024;x;1;S;B\n");
    // A different header line gets no remembered layout, so the type selector stays on "Do not
    // use".
    TfmCSVConfig unrelated(other, nullptr, &settings);
    QVERIFY(unrelated.PrepareView());
    QVERIFY(!unrelated.LayoutRemembered);
    QCOMPARE(unrelated.cbType->currentIndex(), 0);
}

void TestImportDialogs::rememberedLayoutsAreBounded()
{
    TSettingsStore settings(m_dir.filePath(QStringLiteral("bounded.ini")));
    // Stores five more layouts than CSVLayoutLimit allows; the oldest, k0, must be gone and the
    // newest found.
    for (int i = 0; i < CSVLayoutLimit + 5; ++i)
        RememberCSVLayout(&settings, QStringLiteral("k%1").arg(i), QStringLiteral("date=#1"));
    QCOMPARE(FindCSVLayout(&settings, QStringLiteral("k0")), QString());
    QCOMPARE(FindCSVLayout(&settings, QStringLiteral("k%1").arg(CSVLayoutLimit + 4)),
             QStringLiteral("date=#1"));
    // Layouts are kept as one string list under Import\CSVLayouts, never longer than the limit.
    QCOMPARE(settings.ReadStringList(QStringLiteral("Import\\CSVLayouts")).size(), CSVLayoutLimit);
    // Remembering a layout again moves it to the front and keeps one entry.
    RememberCSVLayout(&settings, QStringLiteral("k10"), QStringLiteral("date=#2"));
    const QStringList items = settings.ReadStringList(QStringLiteral("Import\\CSVLayouts"));
    // Entries have the form "key mapping".
    QCOMPARE(items.first(), QStringLiteral("k10 date=#2"));
    QCOMPARE(items.filter(QStringLiteral("k10 ")).size(), 1);

    // A damaged entry is no mapping: the dialog preselects by the names.
    const QString path =
        writeFile(m_dir, QStringLiteral("damaged.csv"), "Date,Description,Amount\n1/2/2020,x,1\n");
    const std::unique_ptr<TCSVTable> table = OpenCSVTable(path);
    // The stored mapping names column 99 of a three-column file, so the dialog must ignore it and
    // fall back to the header names.
    RememberCSVLayout(&settings, CSVLayoutKey(*table), QStringLiteral("amount=#99"));
    TfmCSVConfig dialog(path, nullptr, &settings);
    QVERIFY(dialog.PrepareView());
    QVERIFY(!dialog.LayoutRemembered);
    QCOMPARE(dialog.cbAmountIn->currentText(), QStringLiteral("Amount"));
}

void TestImportDialogs::proceedHandsOverTheTable()
{
    const QString path =
        writeFile(m_dir, QStringLiteral("d.csv"), "Date,Payee,Amount,Ref\n1/2/2020,x,1,r\n");
    TfmCSVConfig dialog(path);
    QVERIFY(dialog.PrepareView());
    // Reference index 4 is Ref, column 3; Category index 0 is "Do not use", which becomes -1 in
    // the result.
    dialog.cbReference->setCurrentIndex(4);
    dialog.cbCategory->setCurrentIndex(0);
    QTest::mouseClick(dialog.btProceed, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const TCSVConfig config = dialog.Result();
    QVERIFY(config.complete);
    QCOMPARE(config.DateField, 0);
    QCOMPARE(config.Description1Field, 1);
    QCOMPARE(config.AmountInField, 2);
    QCOMPARE(config.ReferenceField, 3);
    QCOMPARE(config.CategoryField, -1);
    QVERIFY(!config.TwoAmountFields);
    // Proceed moves the opened table from the dialog into the configuration, leaving the dialog
    // without one.
    QVERIFY(config.CSVDataset != nullptr);
    QVERIFY(dialog.CSVDataset == nullptr);
}

void TestImportDialogs::cancelGivesNothing()
{
    // A header without rows is enough for PrepareView to succeed.
    const QString path = writeFile(m_dir, QStringLiteral("e.csv"), "Date,Amount\n");
    TfmCSVConfig dialog(path);
    QVERIFY(dialog.PrepareView());
    QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.Result().complete);
    // GetCSVConfig on a file that does not exist gives an incomplete configuration.
    QVERIFY(!TfmCSVConfig::GetCSVConfig(m_dir.filePath(QStringLiteral("missing.csv"))).complete);
}

void TestImportDialogs::unreadableFileShowsError()
{
    // ScriptedPrompts records the messages the dialog shows, so the test can check them without
    // any window appearing.
    ScriptedPrompts prompts;
    TfmCSVConfig dialog(m_dir.path()); // a folder is no file
    QVERIFY(!dialog.PrepareView());
    QCOMPARE(prompts.shown.size(), 1);
    // Exactly one message appears, with the error icon and a text.
    QCOMPARE(prompts.shown.first().flags & Mb::IconMask, int(Mb::IconError));
    QVERIFY(!prompts.shown.first().text.isEmpty());
}

void TestImportDialogs::readsThroughTheDialog()
{
    // The dates only fit d/m/y, "$40.00" carries a currency sign and "1,234.50" is quoted because
    // it holds the separator.
    const QString path = writeFile(m_dir, QStringLiteral("f.csv"),
                                   "Date,Description,Amount\n13/01/2020,Shop,$40.00\n"
                                   "14/01/2020,Pay,\"1,234.50\"\n");
    // The provider clicks Proceed without changing anything, so only the dialog's preselection
    // drives the import.
    const TCSVConfigProvider provider = [](const QString &file) {
        TfmCSVConfig dialog(file);
        if (!dialog.PrepareView())
            return TCSVConfig();
        QTest::mouseClick(dialog.btProceed, Qt::LeftButton);
        return dialog.Result();
    };
    ReaderHarness h;
    QCOMPARE(ImportCSVFile(path, QStringLiteral("CSV"), 0, provider, h.reset(), h.item(), h.load()),
             2);
    // One reset is expected, as day 13 does not fit the starting layout.
    QCOMPARE(h.resets, 1);
    QCOMPARE(h.at(0).FAmountIn, 40.0);
    QCOMPARE(h.at(0).FPayee, QStringLiteral("Shop"));
    QCOMPARE(h.at(1).FAmountIn, 1234.5);
    QCOMPARE(DateFromDouble(h.at(1).FDate), QDate(2020, 1, 14));
}

void TestImportDialogs::loadingWindow()
{
    // In this test the first argument is 0 to begin, 1 for progress and 2 to finish, and the
    // second is the count loaded.
    QVERIFY(TfmImportLoading::Loading(0, 0));
    QVERIFY(TfmImportLoading::Current() == nullptr);
    // No window appears before half a second has passed since the start.
    QVERIFY(TfmImportLoading::Loading(1, 5));
    QVERIFY(TfmImportLoading::Current() == nullptr); // not before half a second
    QTest::qWait(600);
    // After the wait the window appears and shows the current count.
    QVERIFY(TfmImportLoading::Loading(1, 7));
    TfmImportLoading *window = TfmImportLoading::Current();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Loading the file..."));
    QCOMPARE(window->Label1->text(), QStringLiteral("Loaded so far: 7"));
    QVERIFY(TfmImportLoading::Loading(1, 8));
    QCOMPARE(window->Label1->text(), QStringLiteral("Loaded so far: 7")); // at most every 500 ms
    QCOMPARE(window->Button1->text(), QStringLiteral("&Cancel"));
    // Cancel makes the next progress call return false, and the finishing call removes the window.
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QVERIFY(!TfmImportLoading::Loading(1, 9));
    QVERIFY(TfmImportLoading::Loading(2, 9));
    QVERIFY(TfmImportLoading::Current() == nullptr);

    // Closing the window stops the reading as well.
    TfmImportLoading::Loading(0, 0);
    QTest::qWait(600);
    TfmImportLoading::Loading(1, 1);
    // close must succeed, and closing counts as cancelling for the next progress call.
    QVERIFY(TfmImportLoading::Current()->close());
    QVERIFY(!TfmImportLoading::Loading(1, 2));
    // Finishing the reading removes the window before the next test.
    TfmImportLoading::Loading(2, 2);
}

void TestImportDialogs::dialogsFollowTheLanguage()
{
    QTemporaryDir dir;
    // Each .lng file has a section per window class and numbered lines for its texts, with CRLF
    // line ends.
    auto writeLanguage = [&](const char *code, const char *lines) {
        QFile file(dir.filePath(QString::fromLatin1(code) + QStringLiteral(".lng")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines);
    };
    writeLanguage("xx", "[TfmCSVConfig]\r\n16001=CSV-Aufbau\r\n16006=Betrag:\r\n"
                        "16010=Nicht verwenden\r\n[TfmImportLoading]\r\n"
                        "20001=Datei wird geladen...\r\n20002=Bisher geladen:\r\n");
    writeLanguage("yy", "[TfmCSVConfig]\r\n16010=Ne pas utiliser\r\n[TfmImportLoading]\r\n"
                        "20002=Lu jusqu'ici :\r\n");
    // AddPathFirst puts the folder ahead of other language paths, so these files are found first.
    Translator().AddPathFirst(dir.path());
    Translator().SetLanguage(QStringLiteral("xx"));
    {
        const QString path = writeFile(m_dir, QStringLiteral("language.csv"),
                                       "Date,Description,Amount\n1/2/2020,x,1\n");
        TfmCSVConfig dialog(path);
        QVERIFY(Translator().IsRegistered(&dialog));
        QVERIFY(dialog.PrepareView());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("CSV-Aufbau"));
        QCOMPARE(dialog.btProceed->text(), QStringLiteral("&Proceed")); // no line: built in
        QCOMPARE(dialog.cbReference->itemText(0), QStringLiteral("Nicht verwenden"));
        QCOMPARE(dialog.laAmountIn->text(), QStringLiteral("Betrag:"));
        dialog.ckTwoAmounts->setChecked(true);
        QCOMPARE(dialog.laAmountIn->text(), QStringLiteral("Credit (In)")); // has no id
        dialog.ckTwoAmounts->setChecked(false);
        QCOMPARE(dialog.laAmountIn->text(), QStringLiteral("Betrag:"));

        TfmImportLoading loading;
        QVERIFY(Translator().IsRegistered(&loading));
        QCOMPARE(loading.windowTitle(), QStringLiteral("Datei wird geladen..."));
        QCOMPARE(loading.Button1->text(), QStringLiteral("&Cancel"));
        // The progress label is the translated prefix, a space and the count.
        loading.ShowProgress(12);
        QCOMPARE(loading.Label1->text(), QStringLiteral("Bisher geladen: 12"));

        // A change of language reaches open windows, the filled selectors and the count too.
        Translator().SetLanguage(QStringLiteral("yy"));
        // Changing the language refills the "Do not use" entries without losing the selected
        // column, and updates the shown count.
        for (QComboBox *box : {dialog.cbDate, dialog.cbReference, dialog.cbAmountOut})
            QCOMPARE(box->itemText(0), QStringLiteral("Ne pas utiliser"));
        QCOMPARE(dialog.cbDate->currentText(), QStringLiteral("Date"));
        QCOMPARE(loading.Label1->text(), QStringLiteral("Lu jusqu'ici : 12"));
        // Switching translation off again lets later tests and the next checks see the built-in
        // texts.
        Translator().SetLanguage(NoTranslationCode);
    }
    // New windows after the switch show built-in texts; without PrepareView only the title is
    // checked.
    TfmCSVConfig after(QStringLiteral("none.csv"));
    QCOMPARE(after.windowTitle(), QStringLiteral("Define CSV Structure"));
    TfmImportLoading loadingAfter;
    // Before any progress the label is the bare prefix with no count.
    QCOMPARE(loadingAfter.Label1->text(), QStringLiteral("Loaded so far:"));
}

QTEST_MAIN(TestImportDialogs)
#include "tst_import_dialogs.moc"
