// Files protected by earlier builds (SQLCipher 3) are converted once when opened, by the
// sqlcipher program (installed by the set-up), and the original is kept beside the file.

#include "store/sql_engine.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

namespace {

const char Old[] = "old secret";

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// differs from any non-empty content.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the built command line with the given stdin and a 60000 ms limit. Callers check exitCode,
// out and err of the ProcessRun.
ProcessRun cli(const QStringList &args, const QByteArray &input = QByteArray())
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, input, 60000);
}

// Totals for March 2024, the month of the single expense added in init, with the password read
// from stdin.
QStringList totalsOf(const QString &file)
{
    return {QStringLiteral("totals"), file, QStringLiteral("--month"), QStringLiteral("2024-03"),
            QStringLiteral("--password-stdin")};
}

} // namespace

// Qt Test calls init before each of the three slots, so each slot starts from a fresh home and a
// freshly made old-format file.
class TestLegacyFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void convertedOnceKeepingTheOriginal();
    void wrongPasswordLeavesItAlone();
    void withoutTheProgramSaysWhatToInstall();

private:
    std::unique_ptr<TestHome> home;
    QString file;
    // The file's bytes right after init made it. The tests compare this with what is left on disk
    // or kept as the backup copy.
    QByteArray original;
};

// A budget file with one expense of 42.10, written in the earlier format by the old program.
void TestLegacyFile::init()
{
    // Without the sqlcipher program no old-format file can be made, so every test is skipped
    // rather than failed.
    const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (sqlcipher.isEmpty())
        QSKIP("the sqlcipher program is not installed (scripts/dev.sh installs it)");
    home = std::make_unique<TestHome>();
    const QString plain = home->file(QStringLiteral("plain.pnrc"));
    file = home->file(QStringLiteral("old.pnrc"));
    // The check command on a new path gives an unprotected budget file, which add then fills with
    // one expense.
    QCOMPARE(cli({QStringLiteral("check"), plain}).exitCode, 0);
    QCOMPARE(
        cli({QStringLiteral("add"), plain, QStringLiteral("--date"), QStringLiteral("2024-03-05"),
             QStringLiteral("--type"), QStringLiteral("expense"), QStringLiteral("--amount"),
             QStringLiteral("42.10"), QStringLiteral("--notes"), QStringLiteral("Lisbon")})
            .exitCode,
        0);
    // The script attaches a new database at `file` under the old password and copies the plain
    // file into it with sqlcipher_export. It also sets application_id to 1349415523, which equals
    // the 0x506e7263 checked after conversion.
    const QByteArray script = "ATTACH DATABASE '" + QFile::encodeName(file) + "' AS old KEY '" +
                              Old +
                              "';\nSELECT sqlcipher_export('old');\n"
                              "PRAGMA old.application_id = 1349415523;\n"
                              "DETACH DATABASE old;\n";
    const ProcessRun made = RunProcess(sqlcipher, {QStringLiteral("-batch"), plain}, script);
    QVERIFY2(made.exitCode == 0, made.err.constData());
    original = fileBytes(file);
    // These guards show the made file is neither plain SQLite nor sealed and hides the note, so a
    // later "converted" message reflects a real conversion.
    QVERIFY(original.size() >= 1024);
    QVERIFY(!TSqlConnection::HasPlainHeader(file));
    QVERIFY(!TSqlConnection::IsSealed(file));
    QVERIFY(!original.contains("Lisbon"));
}

void TestLegacyFile::convertedOnceKeepingTheOriginal()
{
    // The first opening converts the file. The totals still find 42.10, the file is now sealed
    // with no note in clear, and the .sqlcipher copy holds exactly the bytes init made.
    const ProcessRun run = cli(totalsOf(file), QByteArray(Old) + '\n');
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("converted"), run.err.constData());
    QVERIFY2(run.out.contains("42.10"), run.out.constData());
    QVERIFY(TSqlConnection::IsSealed(file));
    QVERIFY(!fileBytes(file).contains("Lisbon"));
    QCOMPARE(fileBytes(file + QStringLiteral(".sqlcipher")), original);

    // Once: the next opening reads the new file as it is.
    const ProcessRun again = cli(totalsOf(file), QByteArray(Old) + '\n');
    QVERIFY2(again.exitCode == 0, again.err.constData());
    // The second opening gives no "converted" message and keeps no further backup copy beside the
    // first.
    QVERIFY(!again.err.contains("converted"));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".sqlcipher.2")));
    // Opening directly with the library shows that the application id survives conversion and that
    // the integrity check reports nothing.
    TSqlConnection c;
    c.Open(file, QString::fromUtf8(Old));
    TSqlStatement id(c, QStringLiteral("PRAGMA application_id"));
    QVERIFY(id.step());
    QCOMPARE(id.columnInt64(0), 0x506e7263);
    QVERIFY(c.CheckIntegrity(true).isEmpty());
}

void TestLegacyFile::wrongPasswordLeavesItAlone()
{
    // A wrong password and an empty line must both exit with 1 and give the same message.
    for (const QByteArray &typed : {QByteArray("not it\n"), QByteArray("\n")}) {
        const ProcessRun run = cli(totalsOf(file), typed);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("wrong or missing"), run.err.constData());
    }
    // After the failed openings the old file is byte for byte as made, and no backup copy exists.
    QCOMPARE(fileBytes(file), original);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".sqlcipher")));
}

void TestLegacyFile::withoutTheProgramSaysWhatToInstall()
{
    const QByteArray path = qgetenv("PATH");
    // PATH is narrowed to the test home, which holds no sqlcipher, so looking up the program
    // fails. The command line is still named by PENRICOT_CLI.
    qputenv("PATH", QFile::encodeName(home->path()));
    const ProcessRun run =
        RunProcess(QStringLiteral(PENRICOT_CLI), totalsOf(file), QByteArray(Old) + '\n', 60000);
    // PATH is restored before the checks, because a failing QCOMPARE returns from the slot and
    // would otherwise leave PATH narrowed.
    qputenv("PATH", path);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("Debian package sqlcipher"), run.err.constData());
    // When the program is missing, the file is left untouched.
    QCOMPARE(fileBytes(file), original);
}

QTEST_GUILESS_MAIN(TestLegacyFile)
#include "tst_legacy_file.moc"
