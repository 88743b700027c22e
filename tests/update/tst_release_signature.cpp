// The release script and the program agree: a version file the script signs with a key from
// outside the repository checks against that key's public half, and nothing else does.

#include "test_support.h"
#include "update/release_signature.h"
#include "update/version_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The release script in the source tree, run directly as a program.
const QString Script = QStringLiteral(PENRICOT_SOURCE_DIR "/scripts/sign_release.sh");
// The download address signed into every version file here; it uses https, which the script
// requires.
const QString Url = QStringLiteral("https://www.penricot.example/downloads/penricot-1.10.exe");

// The key path is passed in PENRICOT_RELEASE_KEY for this one run and unset afterwards, so it
// never carries over to a later run; an empty key sets the variable to an empty value.
ProcessRun sign(const QString &key, const QStringList &args)
{
    qputenv("PENRICOT_RELEASE_KEY", key.toLocal8Bit());
    const ProcessRun run = RunProcess(Script, args);
    qunsetenv("PENRICOT_RELEASE_KEY");
    return run;
}
} // namespace

class TestReleaseSignature : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptSignsWhatTheProgramChecks();
    void changedValuesFailTheCheck_data();
    void changedValuesFailTheCheck();
    void scriptRefuses_data();
    void scriptRefuses();

private:
    // Holds the generated key and the test program for the whole run; both are deleted with it.
    QTemporaryDir m_dir;
    QString m_key;
    QByteArray m_publicKey;
    QString m_program;
    // Filled by scriptSignsWhatTheProgramChecks and read by changedValuesFailTheCheck, which runs
    // after it because slots run in declaration order.
    TVersionInfo m_signed;
};

void TestReleaseSignature::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_key = m_dir.filePath(QStringLiteral("release.pem"));
    // The test key is made with openssl as an Ed25519 key in a temporary folder, outside the
    // repository.
    const ProcessRun genkey = RunProcess(
        QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                    QStringLiteral("ed25519"), QStringLiteral("-out"), m_key});
    QCOMPARE(genkey.exitCode, 0);
    // The script prints the key's public half in hex; 32 bytes is the size of an Ed25519 public
    // key.
    const ProcessRun pub = sign(m_key, {QStringLiteral("--public-key")});
    QCOMPARE(pub.exitCode, 0);
    m_publicKey = QByteArray::fromHex(pub.out.trimmed());
    QCOMPARE(m_publicKey.size(), 32);
    m_program = m_dir.filePath(QStringLiteral("penricot"));
    // A 100000-byte program file to sign; its size and hash are later checked against the script's
    // output.
    QVERIFY(WritePatternFile(m_program, 100000));
}

void TestReleaseSignature::scriptSignsWhatTheProgramChecks()
{
    // One second of slack before the run, so an issue time taken just as the script starts still
    // falls inside the range.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const ProcessRun run = sign(m_key, {m_program, QStringLiteral("1.10.0.0"), Url,
                                        QStringLiteral("Grüße: faster start, safer files")});
    QCOMPARE(run.exitCode, 0);
    const auto info = ParseVersionFile(run.out);
    QVERIFY(info);
    QCOMPARE(info->Version, QStringLiteral("1.10.0.0"));
    QCOMPARE(info->Description, QStringLiteral("Grüße: faster start, safer files"));
    QCOMPARE(info->Size, 100000);
    QCOMPARE(info->Url, Url);
    QVERIFY(info->Issued >= before && info->Issued <= QDateTime::currentDateTimeUtc());
    QFile program(m_program);
    QVERIFY(program.open(QIODevice::ReadOnly));
    QCOMPARE(info->Sha256, QCryptographicHash::hash(program.readAll(), QCryptographicHash::Sha256));
    QString reason;
    // The check against the test key's public half must pass; if it does not, the reason is
    // printed.
    QVERIFY2(VerifyRelease(*info, m_publicKey, &reason), qPrintable(reason));
    // Not with the program's own key: this test key is not the vendor's.
    QVERIFY(!VerifyRelease(*info, BuiltInReleaseKey(), &reason));
    m_signed = *info;
}

void TestReleaseSignature::changedValuesFailTheCheck_data()
{
    QTest::addColumn<QString>("field");
    for (const char *field :
         {"version", "size", "sha256", "issued", "url", "description", "signature"})
        QTest::newRow(field) << QString::fromLatin1(field);
}

// Each row changes exactly one signed field of the verified info, and every change must fail the
// check with a reason given.
void TestReleaseSignature::changedValuesFailTheCheck()
{
    QFETCH(QString, field);
    // Fails clearly when the signing test has not run first or has failed, in which case m_signed
    // would still be empty.
    QVERIFY(m_signed.Size > 0);
    TVersionInfo info = m_signed;
    if (field == QLatin1String("version"))
        info.Version = QStringLiteral("1.10.0.1");
    else if (field == QLatin1String("size"))
        info.Size += 1;
    else if (field == QLatin1String("sha256"))
        info.Sha256[0] = char(info.Sha256[0] ^ 1);
    else if (field == QLatin1String("issued"))
        info.Issued = info.Issued.addSecs(1);
    else if (field == QLatin1String("url"))
        info.Url.replace(QStringLiteral("1.10"), QStringLiteral("1.09"));
    else if (field == QLatin1String("description"))
        info.Description += QLatin1Char('!');
    else
        info.Signature[10] = char(info.Signature[10] ^ 1);
    QString reason;
    QVERIFY(!VerifyRelease(info, m_publicKey, &reason));
    QVERIFY(!reason.isEmpty());
}

void TestReleaseSignature::scriptRefuses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // "PROGRAM" and "KEY" are placeholders that scriptRefuses replaces with the test program's
    // path and the generated key.
    const QString program = QStringLiteral("PROGRAM");
    QTest::newRow("key inside the repository")
        << QStringLiteral(PENRICOT_SOURCE_DIR "/CMakeLists.txt")
        << QStringList{program, QStringLiteral("1.0"), Url, QStringLiteral("x")}
        << "inside the repository";
    QTest::newRow("no key") << QString()
                            << QStringList{program, QStringLiteral("1.0"), Url, QStringLiteral("x")}
                            << "PENRICOT_RELEASE_KEY";
    QTest::newRow("version with letters")
        << "KEY" << QStringList{program, QStringLiteral("1.0-beta"), Url, QStringLiteral("x")}
        << "version";
    QTest::newRow("no download address")
        << "KEY" << QStringList{program, QStringLiteral("1.0"), QStringLiteral("x")} << "usage";
    QTest::newRow("plain http address")
        << "KEY"
        << QStringList{program, QStringLiteral("1.0"), QStringLiteral("http://a.example/p"),
                       QStringLiteral("x")}
        << "https";
    QTest::newRow("description of two lines")
        << "KEY" << QStringList{program, QStringLiteral("1.0"), Url, QStringLiteral("a\nb")}
        << "one line";
}

void TestReleaseSignature::scriptRefuses()
{
    QFETCH(QString, key);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Other keys, the repository file and the empty one, are passed as they are.
    if (key == QLatin1String("KEY"))
        key = m_key;
    args.replaceInStrings(QStringLiteral("PROGRAM"), m_program);
    const ProcessRun run = sign(key, args);
    // Each refusal must exit with code 2, print nothing to standard output and name the problem in
    // its error text.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
}

QTEST_GUILESS_MAIN(TestReleaseSignature)
#include "tst_release_signature.moc"
