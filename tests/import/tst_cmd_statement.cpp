// Runs penricot-cli statement on small files and reads its JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCmdStatement : public QObject
{
    Q_OBJECT

private slots:
    void qifWithRestart();
    void ofx();
    void csvMap();
    void formatByContent_data();
    void formatByContent();
    void unknownFileSaysWhy();
    void badUsage_data();
    void badUsage();

private:
    QTemporaryDir m_dir;
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return f.fileName();
    }
    static int run(const QStringList &args, QJsonObject &json, QString *errors = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PENRICOT_CLI_PATH), QStringList{QStringLiteral("statement")} + args);
        if (!p.waitForFinished(30000))
            return -1;
        json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        if (errors)
            *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
};

void TestCmdStatement::qifWithRestart()
{
    const QString file =
        write(QStringLiteral("a.qif"),
              "!Type:Bank\nD25/12/2020\nT-12.50\nPACME\nLFood\n^\nDnever\nTx\n^\n");
    QJsonObject json;
    QCOMPARE(run({file}, json), 0);
    QCOMPARE(json[QStringLiteral("resets")].toInt(), 1);
    QCOMPARE(json[QStringLiteral("result")].toInt(), 2);
    const QJsonArray accounts = json[QStringLiteral("accounts")].toArray();
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts[0][QStringLiteral("rawType")].toString(), QStringLiteral("Bank"));
    QCOMPARE(accounts[0][QStringLiteral("type")].toInt(), 1);
    QCOMPARE(accounts[0][QStringLiteral("fileName")].toString(), QStringLiteral("a.qif"));
    const QJsonArray ts = json[QStringLiteral("transactions")].toArray();
    QCOMPARE(ts.size(), 2);
    QCOMPARE(ts[0][QStringLiteral("date")].toString(), QStringLiteral("2020-12-25T00:00:00.000"));
    QCOMPARE(ts[0][QStringLiteral("amountOut")].toDouble(), 12.5);
    QCOMPARE(ts[0][QStringLiteral("payee")].toString(), QStringLiteral("ACME"));
    QCOMPARE(ts[0][QStringLiteral("rawCategory")].toString(), QStringLiteral("Food"));
    QCOMPARE(ts[0][QStringLiteral("issues")].toArray().size(), 0);
    const QJsonArray issues = ts[1][QStringLiteral("issues")].toArray();
    QVERIFY(issues.contains(QStringLiteral("amount-unreadable")));
    QVERIFY(issues.contains(QStringLiteral("date-unreadable")));
}

void TestCmdStatement::ofx()
{
    const QString file =
        write(QStringLiteral("b.QFX"),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?><OFX><CCSTMTRS><CURDEF>EUR"
              "<STMTTRN><DTPOSTED>20201225120000[-5:EST]<TRNAMT>-3<NAME>Caf\xE9"
              "</STMTTRN><LEDGERBAL><BALAMT>7</LEDGERBAL></CCSTMTRS></OFX>");
    QJsonObject json;
    QCOMPARE(run({file, QStringLiteral("--date-layout"), QStringLiteral("d/m/y")}, json), 0);
    const QJsonObject account = json[QStringLiteral("accounts")].toArray()[0].toObject();
    QCOMPARE(account[QStringLiteral("rawType")].toString(), QStringLiteral("Credit Card"));
    QCOMPARE(account[QStringLiteral("currency")].toString(), QStringLiteral("EUR"));
    QCOMPARE(account[QStringLiteral("balance")].toDouble(), 7.0);
    const QJsonObject t = json[QStringLiteral("transactions")].toArray()[0].toObject();
    QCOMPARE(t[QStringLiteral("date")].toString(), QStringLiteral("2020-12-25T17:00:00.000"));
    QCOMPARE(t[QStringLiteral("payee")].toString(), QStringLiteral("Caf\u00e9"));
    QCOMPARE(t[QStringLiteral("row")].toInt(), 1);
}

void TestCmdStatement::csvMap()
{
    const QString file =
        write(QStringLiteral("c.csv"), "When;Who;Out;In\n02.01.2020;Shop;12,50;\n");
    QJsonObject json;
    QCOMPARE(run({file, QStringLiteral("--csv-map"),
                  QStringLiteral("sep=semicolon,date=When,payee=#2,debit=Out,credit=In")},
                 json),
             0);
    const QJsonObject t = json[QStringLiteral("transactions")].toArray()[0].toObject();
    QCOMPARE(t[QStringLiteral("amountOut")].toDouble(), 12.5);
    QCOMPARE(t[QStringLiteral("transactionType")].toInt(), 1);
    QCOMPARE(t[QStringLiteral("payee")].toString(), QStringLiteral("Shop"));
    QCOMPARE(t[QStringLiteral("date")].toString(), QStringLiteral("2020-02-01T00:00:00.000"));
    QCOMPARE(json[QStringLiteral("accounts")].toArray()[0][QStringLiteral("type")].toInt(), 0);
}

void TestCmdStatement::formatByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("amount");
    QTest::newRow("ofx saved as xml")
        << "bank.xml"
        << QByteArray("OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20200102<TRNAMT>-8.00"
                      "<FITID>1</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
                      "</OFX>\n")
        << -8.0;
    QTest::newRow("qif saved as txt")
        << "bank.txt" << QByteArray("!Type:Bank\nD1/2/2020\nT-3\n^\n") << -3.0;
    QTest::newRow("csv saved as xls with a preamble and a semicolon")
        << "bank.xls"
        << QByteArray("Account;123\nDate;Description;Amount\n01/02/2020;Shop;-12,50 EUR\n"
                      "01/03/2020;Pay;100,00 EUR\n")
        << -12.5;
}

void TestCmdStatement::formatByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QJsonObject json;
    QCOMPARE(run({write(name, bytes)}, json), 0);
    const QJsonObject t = json[QStringLiteral("transactions")].toArray()[0].toObject();
    QFETCH(double, amount);
    QCOMPARE(t[QStringLiteral("amountIn")].toDouble() - t[QStringLiteral("amountOut")].toDouble(),
             amount);
    QCOMPARE(t[QStringLiteral("issues")].toArray().size(), 0);
}

void TestCmdStatement::unknownFileSaysWhy()
{
    QJsonObject json;
    QString errors;
    QCOMPARE(run({write(QStringLiteral("letter.txt"), "Dear bank, thank you.\n")}, json, &errors),
             1);
    QVERIFY(json.isEmpty());
    QVERIFY2(errors.contains(QStringLiteral("letter.txt is not a statement Penricot can read")),
             qPrintable(errors));
}

void TestCmdStatement::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("no file") << QStringList{} << 2;
    QTest::newRow("bad layout") << QStringList{"x.qif", "--date-layout", "y/m/d"} << 2;
    QTest::newRow("bad map") << QStringList{"x.csv", "--csv-map", "colour=red"} << 2;
    QTest::newRow("missing file") << QStringList{"/no/such/file.ofx"} << 1;
}

void TestCmdStatement::badUsage()
{
    QFETCH(QStringList, args);
    QJsonObject json;
    QTEST(run(args, json), "code");
    QVERIFY(json.isEmpty());
}

QTEST_GUILESS_MAIN(TestCmdStatement)
#include "tst_cmd_statement.moc"
