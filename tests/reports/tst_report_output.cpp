// Every report template rendered for a small budget and read back as text: the PDF through
// pdftotext (and as a picture through pdftoppm), the HTML and RTF as text.

#include "report_fixture.h"

#include "reports/report_painter.h"
#include "reports/report_template.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The text extracted from a rendered report, for content checks, and its raw bytes, for structure
// checks.
struct Output
{
    QString text;
    QByteArray raw;
};

// Writes the layout to <folder>/report.<suffix>, so renders of one format into one folder
// overwrite each other, and pdfPicture reads report.pdf from there. Returns an empty Output when
// ExportReport gives false or the file cannot be opened. A TReportError thrown by ExportReport
// passes through.
Output render(TReportLayout &layout, TReportFileFormat format, const QString &folder)
{
    const QString suffix = format == TReportFileFormat::Pdf    ? QStringLiteral("pdf")
                           : format == TReportFileFormat::Html ? QStringLiteral("html")
                                                               : QStringLiteral("rtf");
    const QString name = folder + QStringLiteral("/report.") + suffix;
    if (!ExportReport(layout, name, format))
        return {};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Output out;
    out.raw = file.readAll();
    // The PDF text comes from its path; the HTML and RTF text come from the bytes just read.
    out.text = format == TReportFileFormat::Pdf    ? PdfText(name)
               : format == TReportFileFormat::Html ? HtmlText(out.raw)
                                                   : RtfText(out.raw);
    return out;
}

// Pixels of the first page, as a viewer shows it.
QImage pdfPicture(const QString &pdf, int page = 1)
{
    const QString prefix = pdf + QStringLiteral(".page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
    p.waitForFinished(60000);
    return QImage(prefix + QStringLiteral(".png"));
}

// Counts pixels whose RGB equals color exactly, with alpha masked off. Antialiased edges do not
// match, so callers use floors below the full area.
int pixelsOf(const QImage &image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
    return n;
}

// The texts with runs of blanks made one blank, so cells read as words.
QString squeezed(const QString &text)
{
    // Only spaces and tabs are merged; line breaks stay as they are.
    return QString(text).replace(QRegularExpression(QStringLiteral("[ \\t]+")),
                                 QStringLiteral(" "));
}

} // namespace

// Builds each report kind through the layout engine and reads the written files back: strings,
// page structure, shading, fonts and the error paths.
class TestReportOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachTemplate_data();
    void eachTemplate();
    void shadedLinesAlternate();
    void pdfShowsShadingAndSwatches();
    void manyPagesKeepEveryRow_data();
    void manyPagesKeepEveryRow();
    void unicodeNamesUseFontsWithTheirGlyphs();
    void groupedSummaryOrder();
    void unwritableTargetLeavesNothingBehind();
    void failedWriteKeepsTheOldFile();
    void brokenTemplateIsAnError_data();
    void brokenTemplateIsAnError();
    void noBudgetFileNoReport();
};

// Runs once before every test and stops the whole case with a clear message when pdftotext cannot
// be found on the path.
void TestReportOutput::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed");
}

void TestReportOutput::eachTemplate_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("expected");

    // The totals worked through: In 2,506.78 = 2,500.00 + 6.78; Out 1,656.57 = 1,234.50 + 56.78 +
    // 310.00 + 42.10 + 3.20 + 9.99. The note "=1+2" appears as typed, without the CSV export's
    // apostrophe.
    const QStringList transactions{
        QStringLiteral("Transactions"),
        QStringLiteral("March, 2024"),
        QStringLiteral("Date"),
        QStringLiteral("Category"),
        QStringLiteral("Notes"),
        QStringLiteral("3/1/24"),
        QStringLiteral("Salary March"),
        QStringLiteral("2,500.00"),
        QStringLiteral("Rent, \"flat\" 3"),
        QStringLiteral("1,234.50"),
        QStringLiteral("Groceries"),
        QStringLiteral("56.78"),
        QStringLiteral("Bottle deposit"),
        QStringLiteral("6.78"),
        QStringLiteral("Train to Kyoto"),
        QStringLiteral("310.00"),
        QStringLiteral("42.10"),
        QStringLiteral("=1+2"),
        QStringLiteral("3.20"),
        QStringLiteral("TAILWORD"),
        QStringLiteral("9.99"),
        QStringLiteral("Total:"),
        QStringLiteral("2,506.78"),
        QStringLiteral("1,656.57"),
        QStringLiteral("Page 1 of 1"),
    };
    // 1,696.57 is the year-to-date outflow, 40.00 above March's 1,656.57. 810.21 = 2,506.78 -
    // 1,696.57 is the year-to-date net.
    const QStringList summary{
        QStringLiteral("Monthly Summary"),
        QStringLiteral("March, 2024"),
        QStringLiteral("Group"),
        QStringLiteral("Count"),
        QStringLiteral("YTD In"),
        QStringLiteral("YTD Out"),
        QStringLiteral("YTD Net"),
        QStringLiteral("Wages"),
        QStringLiteral("Food"),
        QStringLiteral("Rent"),
        QStringLiteral("Home"),
        QStringLiteral("Travel"),
        QStringLiteral("Total:"),
        QStringLiteral("2,506.78"),
        QStringLiteral("1,656.57"),
        QStringLiteral("1,696.57"),
        QStringLiteral("810.21"),
        QStringLiteral("Page 1 of 1"),
    };
    QStringList ytd{QStringLiteral("Monthly Summary - Categories ( Year To Date)"),
                    QStringLiteral("March, 2024"),
                    QStringLiteral("Type: Income"),
                    QStringLiteral("Type: Expense"),
                    QStringLiteral("Group: Home"),
                    QStringLiteral("Group: Travel"),
                    QStringLiteral("Group: Job"),
                    QStringLiteral("Food"),
                    QStringLiteral("1,234.50"),
                    QStringLiteral("2,506.78"),
                    QStringLiteral("1,696.57"),
                    QStringLiteral("810.21"),
                    QStringLiteral("Page 1 of 1")};
    // last12 copies ytd before the totals are appended, because the grand-total label differs in
    // case: "Grand total:" in the year-to-date report, "Grand Total:" over twelve months.
    QStringList last12 = ytd;
    last12[0] = QStringLiteral("Monthly Summary - Categories ( Last 12 Months)");
    ytd << QStringLiteral("Total by group:") << QStringLiteral("Total by type:")
        << QStringLiteral("Grand total:");
    last12 << QStringLiteral("Total by group:") << QStringLiteral("Total by type:")
           << QStringLiteral("Grand Total:");
    const QStringList colors{QStringLiteral("Monthly Summary - Categories grouped by Color"),
                             QStringLiteral("March, 2024"),
                             QStringLiteral("Wages"),
                             QStringLiteral("Food"),
                             QStringLiteral("Rent"),
                             QStringLiteral("Total by group:"),
                             QStringLiteral("Grand Total:"),
                             QStringLiteral("1,656.57"),
                             QStringLiteral("1,696.57"),
                             QStringLiteral("Page 1 of 1")};

    // Five kinds in three formats give fifteen rows, each named "<kind> <format>".
    const std::pair<const char *, TReportFileFormat> formats[] = {{"pdf", TReportFileFormat::Pdf},
                                                                  {"html", TReportFileFormat::Html},
                                                                  {"rtf", TReportFileFormat::Rtf}};
    for (const auto &[name, format] : formats) {
        QTest::addRow("transactions %s", name)
            << int(TReportKind::Transactions) << int(format) << transactions;
        QTest::addRow("summary %s", name) << int(TReportKind::Summary) << int(format) << summary;
        QTest::addRow("summary-ytd %s", name) << int(TReportKind::SummaryYTD) << int(format) << ytd;
        QTest::addRow("summary-12m %s", name)
            << int(TReportKind::Summary12Months) << int(format) << last12;
        QTest::addRow("colors %s", name) << int(TReportKind::Colors) << int(format) << colors;
    }
}

void TestReportOutput::eachTemplate()
{
    QFETCH(int, kind);
    QFETCH(int, format);
    QFETCH(QStringList, expected);
    ReportBudget budget;
    const auto layout = budget.layout(TReportKind(kind));
    QVERIFY(layout);
    QTemporaryDir dir;
    const Output out = render(*layout, TReportFileFormat(format), dir.path());
    // Empty text means render returned an empty Output or the extractor found nothing.
    QVERIFY2(!out.text.isEmpty(), "the output reads as text");
    const QString text = squeezed(out.text);
    for (const QString &e : expected)
        QVERIFY2(text.contains(e),
                 qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(e, text)));
    // Whole files a viewer or word processor opens: the RTF's groups all closed.
    switch (TReportFileFormat(format)) {
    case TReportFileFormat::Pdf:
        // trimmed() lets trailing whitespace follow the PDF's end marker and the closing html tag.
        QVERIFY(out.raw.startsWith("%PDF-") && out.raw.trimmed().endsWith("%%EOF"));
        break;
    case TReportFileFormat::Html:
        QVERIFY(out.raw.startsWith("<!DOCTYPE html>") && out.raw.trimmed().endsWith("</html>"));
        break;
    case TReportFileFormat::Rtf: {
        QVERIFY(out.raw.startsWith("{\\rtf1"));
        // A backslash skips the next byte, so escaped braces in text do not count. depth must end
        // at 0, and lowest staying 0 means no '}' ever closed more than had been opened. For
        // "{\rtf1 {\b x}}", depth goes 1, 2, 1, 0.
        int depth = 0, lowest = 0;
        for (qsizetype i = 0; i < out.raw.size(); ++i) {
            if (out.raw[i] == '\\')
                ++i; // an escaped character or the first letter of a control word
            else if (out.raw[i] == '{')
                ++depth;
            else if (out.raw[i] == '}')
                lowest = std::min(lowest, --depth);
        }
        QCOMPARE(depth, 0);
        QCOMPARE(lowest, 0);
        QVERIFY(out.raw.trimmed().endsWith('}'));
        break;
    }
    }
    // Nothing of April, and a month's report says nothing of another page.
    QVERIFY(!text.contains(QStringLiteral("April food")));
    QVERIFY(!text.contains(QStringLiteral("77.00")));
    QVERIFY(!text.contains(QStringLiteral("Page 2")));
}

void TestReportOutput::shadedLinesAlternate()
{
    ReportBudget budget;
    const auto layout = budget.layout(TReportKind::Transactions);
    // Page 0 of the fixture's transactions report holds all eight detail rows.
    const TReportPage page = layout->Page(0);
    QList<bool> shading;
    for (const TReportBand &band : page.bands)
        if (band.kind == TReportBand::Kind::Detail)
            shading << band.shaded;
    // Shading alternates, starting with the first row shaded, so four of the eight rows are
    // shaded.
    QCOMPARE(shading, (QList<bool>{true, false, true, false, true, false, true, false}));

    QTemporaryDir dir;
    const Output html = render(*layout, TReportFileFormat::Html, dir.path());
    // In HTML a shaded row carries the class "b s", and four must appear.
    QCOMPARE(html.raw.count("class=\"b s\""), 4);
    const Output rtf = render(*layout, TReportFileFormat::Rtf, dir.path());
    int shadedRows = 0;
    for (const QByteArray &row : rtf.raw.split('\n'))
        shadedRows += row.startsWith("\\trowd") && row.contains("\\clcbpat2") ? 1 : 0;
    QCOMPARE(shadedRows, 4);
}

void TestReportOutput::pdfShowsShadingAndSwatches()
{
    ReportBudget budget;
    QTemporaryDir dir;
    const auto transactions = budget.layout(TReportKind::Transactions);
    // The render writes report.pdf, which pdfPicture then rasterises.
    QVERIFY(render(*transactions, TReportFileFormat::Pdf, dir.path()).raw.startsWith("%PDF"));
    const QImage lines = pdfPicture(dir.filePath(QStringLiteral("report.pdf")));
    QVERIFY(!lines.isNull());
    // Four silver lines of about 738 x 18 report pixels at 50 dpi.
    QVERIFY2(pixelsOf(lines, qRgb(0xC0, 0xC0, 0xC0)) > 4 * 300 * 7,
             qPrintable(QString::number(pixelsOf(lines, qRgb(0xC0, 0xC0, 0xC0)))));

    const auto colors = budget.layout(TReportKind::Colors);
    // This render overwrites report.pdf with the colours report before it is rasterised.
    render(*colors, TReportFileFormat::Pdf, dir.path());
    const QImage swatches = pdfPicture(dir.filePath(QStringLiteral("report.pdf")));
    // The red and the blue group each show a swatch of their colour (95 x 19 pixels).
    QVERIFY(pixelsOf(swatches, qRgb(255, 0, 0)) > 200);
    QVERIFY(pixelsOf(swatches, qRgb(0, 0, 255)) > 200);
}

void TestReportOutput::manyPagesKeepEveryRow_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("pdf") << int(TReportFileFormat::Pdf);
    QTest::newRow("html") << int(TReportFileFormat::Html);
    QTest::newRow("rtf") << int(TReportFileFormat::Rtf);
}

void TestReportOutput::manyPagesKeepEveryRow()
{
    QFETCH(int, format);
    BudgetFixture f;
    // The process default locale becomes en_US, and request.locale = QLocale() below takes it up
    // for amounts, dates and page labels.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    const int rows = 150;
    {
        TSqlTransaction batch(f.dm->Connection());
        for (int i = 1; i <= rows; ++i)
            f.addTransaction(day(2024, 3, 1 + i % 28), ttExpense, i, food,
                             QStringLiteral("row%1").arg(i, 3, 10, QLatin1Char('0')));
        batch.Commit();
    }
    f.dm->UpdateMonth(day(2024, 3, 1));
    f.dm->Transactions().RefreshTransactions(0);
    // Only period and locale are set; the other fields keep TReportRequest's defaults.
    TReportRequest request;
    request.period = QStringLiteral("March, 2024");
    request.locale = QLocale();
    const auto layout = MakeReport(*f.dm, request, TReportTexts());
    const int pages = layout->PageCount();
    // At least three pages means a first page, a middle page and a last page are all exercised.
    QVERIFY(pages >= 3);
    QTemporaryDir dir;
    const QString text = squeezed(render(*layout, TReportFileFormat(format), dir.path()).text);
    // Each name must appear exactly once, so no row is lost or repeated at a page break.
    for (int i = 1; i <= rows; ++i)
        QVERIFY2(text.count(QStringLiteral("row%1").arg(i, 3, 10, QLatin1Char('0'))) == 1,
                 qPrintable(QString::number(i)));
    for (int p = 1; p <= pages; ++p)
        QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages)));
    // The page header and the column titles on every page, the total once at the end.
    QCOMPARE(text.count(QStringLiteral("March, 2024")), pages);
    QCOMPARE(text.count(QStringLiteral("Notes")), pages);
    QCOMPARE(text.count(QStringLiteral("Total:")), 1);
    QVERIFY(text.contains(QStringLiteral("11,325.00"))); // 1 + 2 + ... + 150
}

void TestReportOutput::unicodeNamesUseFontsWithTheirGlyphs()
{
    ReportBudget budget;
    const auto layout = budget.layout(TReportKind::Transactions);
    QTemporaryDir dir;
    const Output pdf = render(*layout, TReportFileFormat::Pdf, dir.path());
    QVERIFY(pdf.text.contains(ReportBudget::Tokyo));
    QVERIFY(pdf.text.contains(QStringLiteral("Café")));
    // The Arabic name is drawn right to left in its joined forms: the extractor reads it as a
    // right-to-left run (U+202B) of the name's letters in their order.
    const QString plain = pdf.text.normalized(QString::NormalizationForm_KC);
    QVERIFY2(plain.contains(QChar(0x202B) + ReportBudget::Restaurant), qPrintable(plain));
    QProcess fonts;
    // pdffonts lists the fonts embedded in the PDF; the checks below look for family names in its
    // output.
    fonts.start(QStringLiteral("pdffonts"), {dir.filePath(QStringLiteral("report.pdf"))});
    QVERIFY(fonts.waitForFinished(60000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    // Latin text in Arial's metric twin; Chinese, Arabic and the emoji from fonts that have them.
    QVERIFY2(list.contains(QStringLiteral("LiberationSans")), qPrintable(list));
    QVERIFY2(list.contains(QStringLiteral("WenQuanYi")), qPrintable(list));
    QVERIFY2(list.contains(QStringLiteral("DejaVuSans")), qPrintable(list));
    QVERIFY2(list.contains(QStringLiteral("Symbola")), qPrintable(list));
    // The HTML and RTF keep the names as they are, the RTF's right-to-left name marked so.
    const Output html = render(*layout, TReportFileFormat::Html, dir.path());
    QVERIFY(html.text.contains(ReportBudget::Restaurant));
    QVERIFY(html.text.contains(ReportBudget::Cafe));
    const Output rtf = render(*layout, TReportFileFormat::Rtf, dir.path());
    QVERIFY(rtf.text.contains(ReportBudget::Restaurant));
    QVERIFY(rtf.text.contains(ReportBudget::Cafe));
    // \rtlpar is the RTF control word for a right-to-left paragraph.
    QVERIFY(rtf.raw.contains("\\rtlpar"));
}

void TestReportOutput::groupedSummaryOrder()
{
    ReportBudget budget;
    const auto layout = budget.layout(TReportKind::SummaryYTD);
    QStringList headers;
    // Collects the first cell of every group-header band on every page, in page order.
    for (int p = 0; p < layout->PageCount(); ++p)
        for (const TReportBand &band : layout->Page(p).bands)
            if (band.kind == TReportBand::Kind::GroupHeader && !band.cells.empty())
                headers << band.cells.front().text;
    // Uncategorised first (no kind), then income, then expense; groups by name within each,
    // the empty group name a group of its own.
    QCOMPARE(headers,
             (QStringList{QStringLiteral("Type: "), QStringLiteral("Group: "),
                          QStringLiteral("Type: Income"), QStringLiteral("Group: Job"),
                          QStringLiteral("Type: Expense"), QStringLiteral("Group: "),
                          QStringLiteral("Group: Home"), QStringLiteral("Group: Travel")}));
}

void TestReportOutput::unwritableTargetLeavesNothingBehind()
{
    ReportBudget budget;
    const auto layout = budget.layout(TReportKind::Summary);
    QTemporaryDir dir;
    // The target sits in a folder named "missing" that is never created.
    const QString target = dir.filePath(QStringLiteral("missing/report.pdf"));
    try {
        ExportReport(*layout, target, TReportFileFormat::Pdf);
        QFAIL("an export into a missing folder succeeded");
    } catch (const TReportError &e) {
        // The message must name the path, shown by the folder's name appearing in it.
        QVERIFY(e.message().contains(QStringLiteral("missing")));
    }
    QVERIFY(!QFile::exists(target));
}

void TestReportOutput::failedWriteKeepsTheOldFile()
{
    // 400 rows of notes make the HTML far larger than the 20,000-byte limit, so the write fails
    // part-way. The file at the target and the folder listing must be unchanged afterwards.
    BudgetFixture f;
    const int food = f.addCategory(QStringLiteral("Food"), ctExpenseCategory);
    {
        TSqlTransaction batch(f.dm->Connection());
        for (int i = 1; i <= 400; ++i)
            f.addTransaction(day(2024, 3, 1 + i % 28), ttExpense, i, food,
                             QStringLiteral("a line of notes number %1").arg(i));
        batch.Commit();
    }
    f.dm->UpdateMonth(day(2024, 3, 1));
    f.dm->Transactions().RefreshTransactions(0);
    const auto layout = MakeReport(*f.dm, TReportRequest(), TReportTexts());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.html"));
    // The old file's bytes are read into before, so the checks do not rest on the pattern's exact
    // form.
    QVERIFY(WritePatternFile(target, 100, 'x'));
    QFile old(target);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    {
        FileSizeLimit limit(20000); // the disk fills up half-way
        QVERIFY_THROWS_EXCEPTION(TReportError,
                                 ExportReport(*layout, target, TReportFileFormat::Html));
    }
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    old.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.html")});

    // A small report that fails only when its last buffer is written out.
    ReportBudget small;
    const auto summary = small.layout(TReportKind::Summary);
    // Each format runs in turn under a 16-byte limit, with a new limit object for every pass of
    // the loop.
    for (const TReportFileFormat format :
         {TReportFileFormat::Pdf, TReportFileFormat::Html, TReportFileFormat::Rtf}) {
        FileSizeLimit limit(16);
        QVERIFY_THROWS_EXCEPTION(TReportError, ExportReport(*summary, target, format));
    }
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.html")});
}

// Each row fails a different template check: syntax, no columns, a column without a width, an
// unknown format name, a group without a key.
void TestReportOutput::brokenTemplateIsAnError_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not json") << QByteArray("{ columns: ");
    QTest::newRow("no columns") << QByteArray("{\"title\": \"x\"}");
    QTest::newRow("column without width") << QByteArray("{\"columns\": [{\"value\": \"name\"}]}");
    QTest::newRow("unknown format")
        << QByteArray("{\"columns\": [{\"value\": \"name\", \"width\": 9, \"format\": \"x\"}]}");
    QTest::newRow("group without key")
        << QByteArray("{\"columns\": [{\"value\": \"name\", \"width\": 9}], \"groups\": [{}]}");
}

void TestReportOutput::brokenTemplateIsAnError()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(TReportError, ParseReportTemplate(text, QStringLiteral("T")));
    // Loading an unknown template name must throw too; this line is the same in every row.
    QVERIFY_THROWS_EXCEPTION(TReportError, LoadReportTemplate(QStringLiteral("REP_NONE")));
}

void TestReportOutput::noBudgetFileNoReport()
{
    // A data module with a settings store but no budget file open.
    Tdm dm(std::make_unique<TSettingsStore>(QString()));
    // With no budget open, MakeReport gives null rather than throwing.
    QVERIFY(MakeReport(dm, TReportRequest(), TReportTexts()) == nullptr);
}

QTEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
