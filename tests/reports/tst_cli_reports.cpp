// penricot-cli report and export, run as a script runs them: a separate process on a real file.

#include "report_fixture.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// The result of one CLI run. exitCode stays -1 when the process could not start or did not exit
// normally. Both output streams are decoded as UTF-8 so the checks can match text such as the
// cafe's name.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Without a display and without a platform named: the command must find its own way.
Run runCli(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the platform variable and both display variables puts the child where a script on a
    // machine without a display would be. The run must still write PDF, HTML and RTF from there.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // LC_ALL and LANG are pinned to en_US UTF-8, so the expected "March, 2024", "1,234.50" and
    // "3/15/24" do not depend on the host's locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    p.setProcessEnvironment(env);
    // PENRICOT_CLI is a string-literal macro naming the executable to launch.
    p.start(QStringLiteral(PENRICOT_CLI), args);
    // A program that fails to start yields the default Run, and its -1 exit code fails every
    // exit-code check below.
    if (!p.waitForStarted())
        return {};
    // Standard input is closed at once, so a command that reads it meets end of input instead of
    // stalling until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // A crash is mapped to -1, so it can never pass as exit code 0, 1 or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// Each slot launches the command-line program on the fixture's budget file. It then checks the
// exit code, the messages and what the program left in a fresh output folder.
class TestCliReports : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before, and cleanup after, every test function and every data row. Each
    // row therefore gets its own budget and an empty output folder.
    void init();
    void cleanup();
    void reportOfEachKind_data();
    void reportOfEachKind();
    void exportTables_data();
    void exportTables();
    void badUsage_data();
    void badUsage();
    void unwritableOutput_data();
    void unwritableOutput();
    void missingBudgetFile();

private:
    // Rebuilt by init; its home folder holds the budget file handed to the program.
    std::unique_ptr<ReportBudget> budget;
    // Fresh for each row; badUsage and unwritableOutput require it to stay empty.
    std::unique_ptr<QTemporaryDir> out;
    // Path of budget.pnrc, substituted for the "FILE" placeholder in the argument tables.
    QString file;
};

void TestCliReports::init()
{
    budget = std::make_unique<ReportBudget>();
    file = budget->f.home.file(QStringLiteral("budget.pnrc"));
    out = std::make_unique<QTemporaryDir>();
}

void TestCliReports::cleanup()
{
    budget.reset();
    out.reset();
}

// Each row names a report kind, the output suffix that picks its format, the report's title and
// one string from its body. The titles are matched exactly, spaces inside the brackets included.
void TestCliReports::reportOfEachKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::newRow("transactions pdf") << "transactions"
                                      << "pdf"
                                      << "Transactions"
                                      << "Salary March";
    QTest::newRow("summary pdf") << "summary"
                                 << "pdf"
                                 << "Monthly Summary"
                                 << "810.21";
    QTest::newRow("summary-ytd pdf") << "summary-ytd"
                                     << "pdf"
                                     << "Monthly Summary - Categories ( Year To Date)"
                                     << "Type: Expense";
    QTest::newRow("summary-12m html") << "summary-12m"
                                      << "html"
                                      << "Monthly Summary - Categories ( Last 12 Months)"
                                      << "Grand Total:";
    QTest::newRow("colors rtf") << "colors"
                                << "rtf"
                                << "Monthly Summary - Categories grouped by Color"
                                << "Total by group:";
}

void TestCliReports::reportOfEachKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, title);
    QFETCH(QString, line);
    // Every row writes march.<suffix>. The folder is new for each row, so no earlier row's file
    // can satisfy the checks.
    const QString target = out->filePath(QStringLiteral("march.") + suffix);
    const Run run = runCli({QStringLiteral("report"), file, QStringLiteral("--kind"), kind,
                            QStringLiteral("--month"), QStringLiteral("2024-03"),
                            QStringLiteral("--out"), target});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The program reports the page count on standard output, and the fixture's March fits on one
    // page for every kind.
    QVERIFY(run.out.contains(QStringLiteral("1 page")));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // The PDF is read through its path; HTML and RTF are read from the bytes already loaded.
    const QString text = suffix == QLatin1String("pdf")    ? PdfText(target)
                         : suffix == QLatin1String("html") ? HtmlText(raw)
                                                           : RtfText(raw);
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("March, 2024")), qPrintable(text));
    QVERIFY2(text.contains(line), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
}

// The expected header starts with the three-byte marker the export writes first and ends in CR LF.
// The cafe row shows a note starting with '=' written with a leading apostrophe, and an empty
// amount written as one space.
void TestCliReports::exportTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("transactions") << "transactions"
                                  << QByteArray("\xEF\xBB\xBF"
                                                "Date,Category,Notes,In,Out\r\n")
                                  << QByteArray("3/15/24,Café ☕🎉,'=1+2, ,3.20\r\n");
    // Rent is an expense, yet its YTD_Net is written as the unsigned 1,234.50. Each amount holding
    // a grouping comma is double-quoted.
    QTest::newRow("categories")
        << "categories"
        << QByteArray("\xEF\xBB\xBFYear/Month,Category,Group,Type,Count,In,Out,YTD_In,YTD_Out,"
                      "YTD_Net\r\n")
        << QByteArray("2024/03,Rent,Home,1,1, ,\"1,234.50\", ,\"1,234.50\",\"1,234.50\"\r\n");
}

void TestCliReports::exportTables()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, line);
    const QString target = out->filePath(QStringLiteral("march.csv"));
    const Run run = runCli({QStringLiteral("export"), file, QStringLiteral("--table"), table,
                            QStringLiteral("--month"), QStringLiteral("2024-03"),
                            QStringLiteral("--out"), target});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    QVERIFY2(csv.startsWith(header), csv.constData());
    QVERIFY2(csv.contains(line), csv.constData());
    // No text of another month may reach an export limited to 2024-03.
    QVERIFY(!csv.contains("April"));
}

// Each row breaks one rule of the command line. "FILE" and names starting with "x." are
// placeholders that badUsage turns into real paths.
void TestCliReports::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    const QString m = QStringLiteral("--month");
    const QString k = QStringLiteral("--kind");
    const QString o = QStringLiteral("--out");
    const QString t = QStringLiteral("--table");
    QTest::newRow("report without kind") << QStringList{"report", "FILE", m, "2024-03", o, "x.pdf"};
    QTest::newRow("report of unknown kind")
        << QStringList{"report", "FILE", k, "weekly", m, "2024-03", o, "x.pdf"};
    QTest::newRow("report without month")
        << QStringList{"report", "FILE", k, "summary", o, "x.pdf"};
    QTest::newRow("report with a bad month")
        << QStringList{"report", "FILE", k, "summary", m, "2024-13", o, "x.pdf"};
    // No row passes a format option, so the .txt suffix of --out is what must be rejected.
    QTest::newRow("report to an unknown format")
        << QStringList{"report", "FILE", k, "summary", m, "2024-03", o, "x.txt"};
    QTest::newRow("report without out")
        << QStringList{"report", "FILE", k, "summary", m, "2024-03"};
    QTest::newRow("report of two files")
        << QStringList{"report", "FILE", "FILE", k, "summary", m, "2024-03", o, "x.pdf"};
    QTest::newRow("export of an unknown table")
        << QStringList{"export", "FILE", t, "schedule", m, "2024-03", o, "x.csv"};
    QTest::newRow("export without month")
        << QStringList{"export", "FILE", t, "categories", o, "x.csv"};
    QTest::newRow("export without out")
        << QStringList{"export", "FILE", t, "categories", m, "2024-03"};
}

void TestCliReports::badUsage()
{
    QFETCH(QStringList, args);
    // replaceInStrings works on substrings, so "FILE" is swapped wherever it appears.
    args.replaceInStrings(QStringLiteral("FILE"), file);
    // The anchored pattern moves only arguments starting with "x." into the output folder. "x.pdf"
    // becomes <out>/x.pdf, while "--out" and the month stay as they are.
    args.replaceInStrings(QRegularExpression(QStringLiteral("^x\\.")),
                          out->filePath(QStringLiteral("x.")));
    const Run run = runCli(args);
    // Usage errors exit with 2, kept apart from the 1 of a failure while running.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(QStringLiteral("usage:")));
    // An empty folder shows the arguments are rejected before anything is written.
    QVERIFY(QDir(out->path()).isEmpty());
}

void TestCliReports::unwritableOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("report") << QStringList{"report",  "FILE",    "--kind", "transactions",
                                           "--month", "2024-03", "--out",  "OUT.pdf"};
    QTest::newRow("export") << QStringList{"export",  "FILE",    "--table", "transactions",
                                           "--month", "2024-03", "--out",   "OUT.csv"};
}

void TestCliReports::unwritableOutput()
{
    QFETCH(QStringList, args);
    args.replaceInStrings(QStringLiteral("FILE"), file);
    // "OUT" becomes <out>/missing/march, inside a folder that does not exist, so "OUT.pdf" names
    // <out>/missing/march.pdf.
    args.replaceInStrings(QStringLiteral("OUT"), out->filePath(QStringLiteral("missing/march")));
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("cannot be written")), qPrintable(run.err));
    // The folder stays empty: the missing subfolder is not created and no partial file is left
    // beside it.
    QVERIFY(QDir(out->path()).isEmpty());
}

void TestCliReports::missingBudgetFile()
{
    // The budget path points into the empty output folder, so no such file exists.
    const Run run = runCli({QStringLiteral("report"), out->filePath(QStringLiteral("none.pnrc")),
                            QStringLiteral("--kind"), QStringLiteral("summary"),
                            QStringLiteral("--month"), QStringLiteral("2024-03"),
                            QStringLiteral("--out"), out->filePath(QStringLiteral("x.pdf"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains(QStringLiteral("does not exist")));
    QVERIFY(!QFile::exists(out->filePath(QStringLiteral("x.pdf"))));
}

QTEST_MAIN(TestCliReports)
#include "tst_cli_reports.moc"
