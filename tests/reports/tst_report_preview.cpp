// The report preview window and the export commands, driven offscreen as a user would.

#include "report_fixture.h"

#include "reports/csv_export_command.h"
#include "reports/form_report_preview.h"
#include "reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Runs `act` on the next modal window of type T once it is shown, for as long as the returned
// watcher lives.
template <typename T>
std::unique_ptr<QTimer> whenModal(std::function<void(T *)> act)
{
    // whenModal polls every 20 ms for the application's active modal widget and runs act once that
    // widget casts to T. The caller keeps the returned timer alive around the call that opens the
    // window. Destroying the timer ends the polling.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    QTimer *t = timer.get();
    // The timer stops before act runs. act usually closes the window, and a timer still running
    // could catch the next modal window of type T and run act a second time.
    QObject::connect(t, &QTimer::timeout, t, [t, act] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            t->stop();
            act(w);
        }
    });
    // The timer is started before the caller opens the window. The opening call blocks in that
    // window's own event loop, and the timeouts are delivered from inside it.
    timer->start();
    return timer;
}

// Types the name into the save dialog, as a user does, and presses Save.
void saveAs(QFileDialog *dialog, const QString &fileName)
{
    // The name field is found by its object name. If there is no such child, QVERIFY records a
    // failure and returns from this helper before any text is typed.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(fileName);
    // accept is virtual, so the call through the QDialog pointer still runs the file dialog's own
    // accept. That accept takes the typed name, just as pressing Save does.
    static_cast<QDialog *>(dialog)->accept();
}

// Builds a fixture with one expense category, Food, and rows expenses in March 2024, where row i
// has amount i. The day is 1 + i % 28, so i=27 gives the 28th and i=28 gives the 1st. Notes are
// padded to three digits, so i=7 gives "row007".
std::unique_ptr<BudgetFixture> manyRows(int rows)
{
    auto f = std::make_unique<BudgetFixture>();
    const int food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    // All inserts run inside one database transaction and are committed together by Commit below.
    TSqlTransaction batch(f->dm->Connection());
    for (int i = 1; i <= rows; ++i)
        f->addTransaction(day(2024, 3, 1 + i % 28), ttExpense, i, food,
                          QStringLiteral("row%1").arg(i, 3, 10, QLatin1Char('0')));
    batch.Commit();
    // Only after the commit is the shown month set to March 2024, the month every row falls in,
    // and the transaction list reloaded for the report to read.
    f->dm->UpdateMonth(day(2024, 3, 1));
    f->dm->Transactions().RefreshTransactions(0);
    return f;
}

// Returns the text of the second cell in the first band of page 0. It expects that page to have at
// least one band with two or more cells.
QString firstPeriodLine(const TReportLayout &layout)
{
    // Page is called through a const_cast because the layout arrives as const.
    const TReportPage page = const_cast<TReportLayout &>(layout).Page(0);
    return page.bands.front().cells.at(1).text;
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void navigatesAndZooms();
    void printsAPageRange();
    void exportsFromThePreview();
    void exportErrorIsShown();
    void periodLine_data();
    void periodLine();
    void nothingWithoutBudgetFile();
    void csvCommand_data();
    void csvCommand();
    void csvCommandReportsUnwritableFile();
};

// Fixes the default locale to US English, so that expected texts such as "3/15/24" and "Page 2 of"
// match on any machine.
void TestReportPreview::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// 150 rows make at least three pages. The preview starts on page 0 with Prior disabled, and the
// keys and actions then move through the pages.
void TestReportPreview::navigatesAndZooms()
{
    const auto f = manyRows(150);
    const auto layout = MakeReport(*f->dm, TReportRequest(), TReportTexts());
    const auto preview = CreateReportPreview(*layout, nullptr);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
    const int pages = preview->PageCount();
    QVERIFY(pages >= 3);
    QCOMPARE(preview->CurrentPage(), 0);
    // At the start the page image is the layout's page width times the zoom factor, rounded.
    QCOMPARE(preview->PageImage().width(), qRound(layout->PageWidth() * preview->Zoom()));
    QVERIFY(!preview->actionPrior->isEnabled());

    // The steps run in order: PageDown goes 0→1, Last goes to pages-1 and disables Next, PageUp
    // goes to pages-2, and Ctrl+Home goes back to 0.
    QTest::keyClick(preview.get(), Qt::Key_PageDown);
    QCOMPARE(preview->CurrentPage(), 1);
    preview->actionLast->trigger();
    QCOMPARE(preview->CurrentPage(), pages - 1);
    QVERIFY(!preview->actionNext->isEnabled());
    QTest::keyClick(preview.get(), Qt::Key_PageUp);
    QCOMPARE(preview->CurrentPage(), pages - 2);
    QTest::keyClick(preview.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(preview->CurrentPage(), 0);
    // The spin box counts pages from 1 and the preview from 0, so value 3 shows page index 2.
    preview->findChild<QSpinBox *>(QStringLiteral("edPage"))->setValue(3);
    QCOMPARE(preview->CurrentPage(), 2);

    const int width = preview->PageImage().width();
    preview->actionZoomIn->trigger();
    QVERIFY(preview->PageImage().width() > width);
    // After Fit Page the whole page image fits inside the height of the saPage widget.
    preview->actionFitPage->trigger();
    QVERIFY(preview->PageImage().height() <=
            preview->findChild<QWidget *>(QStringLiteral("saPage"))->height());
    // The page shown is the report's page: silver lines on white.
    int silver = 0;
    // The test samples the middle column of pixels and counts those with gray level exactly 0xC0.
    // More than ten such pixels means the preview shows the report's drawing and not a blank
    // image.
    const QImage image = preview->PageImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        silver += qGray(image.pixel(image.width() / 2, y)) == 0xC0 ? 1 : 0;
    QVERIFY(silver > 10);
}

// The printer's from/to numbers count from 1. Printing pages 2 to 3 must put only their footers in
// the PDF. QVERIFY2 prints the whole extracted text when the first check fails.
void TestReportPreview::printsAPageRange()
{
    const auto f = manyRows(150);
    const auto layout = MakeReport(*f->dm, TReportRequest(), TReportTexts());
    TfmReportPreview preview(*layout);
    QTemporaryDir dir;
    QPrinter &printer = preview.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    QVERIFY(preview.PrintTo(printer));
    const QString text = PdfText(dir.filePath(QStringLiteral("printed.pdf")));
    const int pages = preview.PageCount();
    QVERIFY2(text.contains(QStringLiteral("Page 2 of %1").arg(pages)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Page 3 of %1").arg(pages)));
    QVERIFY(!text.contains(QStringLiteral("Page 1 of")));
    QVERIFY(!text.contains(QStringLiteral("Page 4 of")));
}

// Exporting from the preview: the watcher picks the RTF filter in the save dialog and types a name
// with no extension.
void TestReportPreview::exportsFromThePreview()
{
    ReportBudget budget;
    const auto layout = budget.layout(TReportKind::SummaryYTD);
    TfmReportPreview preview(*layout);
    preview.show();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("summary"));
    const auto driver = whenModal<QFileDialog>([target](QFileDialog *dialog) {
        dialog->selectNameFilter(QStringLiteral("RTF (*.rtf)"));
        // filterSelected is emitted by hand, the way a user's choice would emit it, so code
        // connected to that signal sees the RTF choice.
        emit dialog->filterSelected(QStringLiteral("RTF (*.rtf)"));
        saveAs(dialog, target);
    });
    preview.actionExport->trigger();
    // The export is expected to add ".rtf" to the name typed without an extension.
    QFile file(target + QStringLiteral(".rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = RtfText(file.readAll());
    QVERIFY(text.contains(QStringLiteral("Type: Income")));
    QVERIFY(text.contains(QStringLiteral("Grand total:")));
}

// The target lies in a subdirectory that is never created, so writing it fails.
void TestReportPreview::exportErrorIsShown()
{
    ReportBudget budget;
    ScriptedPrompts prompts;
    const auto layout = budget.layout(TReportKind::Summary);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("missing/summary.pdf"));
    // ExportReportWithProgress returns false, shows exactly one prompt with the error icon, and
    // leaves no file behind.
    QVERIFY(!ExportReportWithProgress(*layout, target, nullptr));
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.shown.front().text.contains(QStringLiteral("cannot be written")));
    // Masking with IconMask compares only the icon part of the prompt's flags.
    QCOMPARE(prompts.shown.front().flags & Mb::IconMask, int(Mb::IconError));
    QVERIFY(!QFile::exists(target));
}

// The expected first period line of the Transactions report. Month mode gives "March, 2024", and a
// search text is appended to it. Day mode gives the short US date of calendarDate. A non-empty
// caption replaces the line, even when there is a search.
void TestReportPreview::periodLine_data()
{
    QTest::addColumn<bool>("dayMode");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    QTest::newRow("month") << false << ""
                           << ""
                           << "March, 2024";
    QTest::newRow("month with search") << false << "rent"
                                       << ""
                                       << "March, 2024, search for \"rent\"";
    QTest::newRow("day") << true << ""
                         << ""
                         << "3/15/24";
    QTest::newRow("transaction view caption") << false << "rent"
                                              << "Food: 3/1/24 - 3/31/24"
                                              << "Food: 3/1/24 - 3/31/24";
}

void TestReportPreview::periodLine()
{
    QFETCH(bool, dayMode);
    QFETCH(QString, search);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    ReportBudget budget;
    TReportSource source;
    source.calendarDate = day(2024, 3, 15);
    source.dayMode = dayMode;
    source.searchText = search;
    source.caption = caption;
    QString shown, title;
    // The watcher reads the line and the title and then rejects the dialog, which lets
    // PrintPreviewReport return. The captures by reference are safe because the locals outlive
    // that blocking call.
    const auto driver = whenModal<TfmReportPreview>([&](TfmReportPreview *preview) {
        shown = firstPeriodLine(preview->Layout());
        title = preview->windowTitle();
        preview->reject();
    });
    PrintPreviewReport(*budget.f.dm, TReportKind::Transactions, nullptr, source);
    QCOMPARE(shown, expected);
    // With no caption, the window title falls back to "Transactions".
    QCOMPARE(title, caption.isEmpty() ? QStringLiteral("Transactions") : caption);
}

void TestReportPreview::nothingWithoutBudgetFile()
{
    ScriptedPrompts prompts;
    // With this data module, neither the preview nor the CSV export may open any dialog or show
    // any prompt.
    Tdm dm(std::make_unique<TSettingsStore>(QString()));
    bool opened = false;
    const auto driver = whenModal<QDialog>([&](QDialog *d) {
        opened = true;
        d->reject();
    });
    PrintPreviewReport(dm, TReportKind::Summary, nullptr);
    QVERIFY(!ExportToCSV(dm, nullptr, false));
    // Waiting 100 ms gives the 20 ms watcher several timeouts to catch a dialog before opened is
    // checked.
    QTest::qWait(100);
    QVERIFY(!opened);
    QVERIFY(prompts.shown.isEmpty());
}

// categoriesFirst decides which export is offered first, and pickOther switches to the second
// filter. So "categories chosen" reaches the categories file from the transactions-first order.
// The transactions header is compared as a whole line ending in CRLF; for categories, only its
// start is compared.
void TestReportPreview::csvCommand_data()
{
    QTest::addColumn<bool>("categoriesFirst");
    QTest::addColumn<bool>("pickOther");
    QTest::addColumn<QByteArray>("header");
    const QByteArray transactions("\xEF\xBB\xBF"
                                  "Date,Category,Notes,In,Out\r\n");
    const QByteArray categories("\xEF\xBB\xBFYear/Month,Category,");
    QTest::newRow("transactions offered first") << false << false << transactions;
    QTest::newRow("categories offered first") << true << false << categories;
    QTest::newRow("categories chosen") << false << true << categories;
}

void TestReportPreview::csvCommand()
{
    QFETCH(bool, categoriesFirst);
    QFETCH(bool, pickOther);
    QFETCH(QByteArray, header);
    ReportBudget budget;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("march"));
    QString suggested;
    // suggested keeps the file name the dialog first proposes, before the typed name replaces it.
    const auto driver = whenModal<QFileDialog>([&](QFileDialog *dialog) {
        suggested = dialog->selectedFiles().value(0);
        if (pickOther) {
            // The second offered filter is the other export kind. The data rows pick it only when
            // transactions are offered first.
            const QString other = dialog->nameFilters().at(1);
            dialog->selectNameFilter(other);
            emit dialog->filterSelected(other);
        }
        saveAs(dialog, target);
    });
    QVERIFY(ExportToCSV(*budget.f.dm, nullptr, categoriesFirst));
    // The proposed name carries the report kind and the month 2024-03 of the budget's current
    // month.
    QVERIFY2(suggested.endsWith(categoriesFirst
                                    ? QStringLiteral("Monthly Summary - Categories 2024-03.csv")
                                    : QStringLiteral("Transactions 2024-03.csv")),
             qPrintable(suggested));
    // The export is expected to add ".csv" to the name typed without an extension.
    QFile file(target + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(header));
}

// The size limit is scoped so that it ends before the checks. The failed write must leave no file
// at the target and nothing else in the directory.
void TestReportPreview::csvCommandReportsUnwritableFile()
{
    ReportBudget budget;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("march.csv"));
    const auto driver =
        whenModal<QFileDialog>([&](QFileDialog *dialog) { saveAs(dialog, target); });
    // written starts as true, so the check below can only pass if ExportToCSV itself returned
    // false.
    bool written = true;
    {
        FileSizeLimit limit(16); // the disk is full after the header's first bytes
        written = ExportToCSV(*budget.f.dm, nullptr, false);
    }
    QVERIFY(!written);
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.shown.front().text.contains(QStringLiteral("cannot be written")));
    QCOMPARE(prompts.shown.front().flags & Mb::IconMask, int(Mb::IconError));
    QVERIFY(!QFile::exists(target));
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
