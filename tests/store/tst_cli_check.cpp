// penricot-cli check, run as the user runs it: a separate process on real files.

#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = ProcessRun;

// Runs the command-line program whose path the build supplies, feeding input on its standard
// input.
Run runCli(const QStringList &args, const QByteArray &input = QByteArray())
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, input);
}

// Returns an empty array for a missing or unreadable file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCliCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newFileIsCreatedAndDescribed();
    void protectedFileNeedsItsPassword();
    void badFileIsReportedAndLeftAlone();
    void badUsage();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test, so each test gets a fresh temporary folder. A failed QVERIFY here fails
// that test.
void TestCliCheck::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCliCheck::newFileIsCreatedAndDescribed()
{
    const QString file = m_dir->filePath(QStringLiteral("home.pnrc"));
    // The file does not exist yet. check creates it and prints JSON describing it.
    const Run first = runCli({QStringLiteral("check"), file});
    QCOMPARE(first.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(first.out).object();
    QCOMPARE(json.value(QStringLiteral("file")).toString(), file);

    const QJsonArray tables = json.value(QStringLiteral("tables")).toArray();
    QStringList names;
    for (const QJsonValue &t : tables)
        names << t.toObject().value(QStringLiteral("name")).toString();
    // Tables are listed in a fixed order, as compared here.
    QCOMPARE(names, (QStringList{QStringLiteral("categories"), QStringLiteral("schedule"),
                                 QStringLiteral("transactions"), QStringLiteral("catimle"),
                                 QStringLiteral("monthtotals"), QStringLiteral("monthtotalsmark"),
                                 QStringLiteral("penricot_history"),
                                 QStringLiteral("penricot_historychanges"),
                                 QStringLiteral("penricot_budget")}));
    const QJsonObject categories = tables.at(0).toObject();
    // Column 1 of categories is name, a ctString column of size 31.
    const QJsonObject name = categories.value(QStringLiteral("columns")).toArray().at(1).toObject();
    QCOMPARE(name.value(QStringLiteral("name")).toString(), QStringLiteral("name"));
    QCOMPARE(name.value(QStringLiteral("type")).toString(), QStringLiteral("ctString"));
    QCOMPARE(name.value(QStringLiteral("size")).toInt(), 31);
    // tables.at(2) is transactions.
    const QJsonArray indexes = tables.at(2).toObject().value(QStringLiteral("indexes")).toArray();
    QCOMPARE(indexes.size(), 7); // the key and six secondary indexes
    QCOMPARE(indexes.at(1).toObject().value(QStringLiteral("columns")).toString(),
             QStringLiteral("tdate"));

    const QJsonArray statements = json.value(QStringLiteral("statements")).toArray();
    // A new file needs 19 statements, the first of which creates categories.
    QCOMPARE(statements.size(), 19);
    QVERIFY(statements.at(0).toString().startsWith(QLatin1String("CREATE TABLE categories (")));

    // The second run finds the file up to date.
    const Run second = runCli({QStringLiteral("check"), file});
    QCOMPARE(second.exitCode, 0);
    QVERIFY(QJsonDocument::fromJson(second.out)
                .object()
                .value(QStringLiteral("statements"))
                .toArray()
                .isEmpty());
}

void TestCliCheck::protectedFileNeedsItsPassword()
{
    const QString file = m_dir->filePath(QStringLiteral("locked.pnrc"));
    // Creating with --password-stdin takes the whole input line as the password, space included:
    // "s3cret pass" works later, while "s3cret" alone is rejected.
    QCOMPARE(
        runCli({QStringLiteral("check"), file, QStringLiteral("--password-stdin")}, "s3cret pass\n")
            .exitCode,
        0);
    const QByteArray bytes = fileBytes(file);

    // Without a password the run exits with 1, and its error text points to --password-stdin.
    const Run none = runCli({QStringLiteral("check"), file});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains("--password-stdin"), none.err);
    // A wrong password prints nothing on standard output and leaves the file's bytes unchanged.
    const Run wrong =
        runCli({QStringLiteral("check"), file, QStringLiteral("--password-stdin")}, "s3cret\n");
    QCOMPARE(wrong.exitCode, 1);
    QVERIFY(wrong.out.isEmpty());
    QCOMPARE(fileBytes(file), bytes);

    const Run right = runCli({QStringLiteral("check"), file, QStringLiteral("--password-stdin")},
                             "s3cret pass\n");
    QCOMPARE(right.exitCode, 0);
    // The password never appears in what the command prints.
    QVERIFY(!right.out.contains("s3cret"));
    QVERIFY(!wrong.err.contains("s3cret"));
}

void TestCliCheck::badFileIsReportedAndLeftAlone()
{
    const QString file = m_dir->filePath(QStringLiteral("statement.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Date,Amount\n2024-01-01,12.50\n");
    }
    // A CSV file is refused with exit code 1 and keeps its exact text.
    const Run run = runCli({QStringLiteral("check"), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("not a budget file"), run.err);
    QCOMPARE(fileBytes(file), QByteArray("Date,Amount\n2024-01-01,12.50\n"));
}

void TestCliCheck::badUsage()
{
    // Exit code 2 means wrong arguments: either no file or two files. The two-file case creates
    // nothing.
    QCOMPARE(runCli({QStringLiteral("check")}).exitCode, 2);
    QCOMPARE(runCli({QStringLiteral("check"), QStringLiteral("a.pnrc"), QStringLiteral("b.pnrc")})
                 .exitCode,
             2);
    QVERIFY(!QFile::exists(QStringLiteral("a.pnrc")));
}

QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_cli_check.moc"
