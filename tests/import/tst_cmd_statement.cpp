// Runs penricot-cli statement on small files and reads its JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestCmdStatement : public QObject
{
    Q_OBJECT

private slots:
    void qifWithRestart();
    void ofx();
    void csvMap();
    void amountsAreExact_data();
    void amountsAreExact();
    void outputIsTheIndentedDocument();
    void formatByContent_data();
    void formatByContent();
    void unknownFileSaysWhy();
    void controlCharactersNeverLeave();
    void tooLargeIsRefused();
    void badUsage_data();
    void badUsage();
    void fileNoReaderRecognisesIsAnError();

private:
    // Holds every file the tests write; QTemporaryDir removes it and its files when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Returns the written file's path, or an empty string if it cannot be opened. Tests pass the
    // result straight to the tool.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return f.fileName();
    }
    // Runs the statement command with the C locale and the UTC time zone, so dates and numbers
    // come out the same on every machine. Stdout is parsed as one JSON object, which is empty when
    // the output is not an object. Returns -1 if the process does not finish within 30 seconds,
    // otherwise its exit code. Stderr is read only when errors is given.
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
    // The first record is read day first and has a negative T. The second has an unreadable date
    // and amount, yet it is still reported, along with one reset.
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
    // fileName holds only the base name, not the temporary directory.
    QCOMPARE(accounts[0][QStringLiteral("fileName")].toString(), QStringLiteral("a.qif"));
    const QJsonArray ts = json[QStringLiteral("transactions")].toArray();
    QCOMPARE(ts.size(), 2);
    QCOMPARE(ts[0][QStringLiteral("date")].toString(), QStringLiteral("2020-12-25T00:00:00.000"));
    // Amounts are decimal strings with two places, and the negative T -12.50 comes out as a
    // positive amountOut.
    QCOMPARE(ts[0][QStringLiteral("amountOut")].toString(), QStringLiteral("12.50"));
    QCOMPARE(ts[0][QStringLiteral("payee")].toString(), QStringLiteral("ACME"));
    QCOMPARE(ts[0][QStringLiteral("rawCategory")].toString(), QStringLiteral("Food"));
    QCOMPARE(ts[0][QStringLiteral("issues")].toArray().size(), 0);
    const QJsonArray issues = ts[1][QStringLiteral("issues")].toArray();
    QVERIFY(issues.contains(QStringLiteral("amount-unreadable")));
    QVERIFY(issues.contains(QStringLiteral("date-unreadable")));
}

void TestCmdStatement::ofx()
{
    // The payee byte 0xE9 is decoded with the windows-1252 encoding that the XML declaration
    // names. The CCSTMTRS block gives the Credit Card type, and LEDGERBAL 7 becomes the balance
    // "7.00".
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
    QCOMPARE(account[QStringLiteral("balance")].toString(), QStringLiteral("7.00"));
    const QJsonObject t = json[QStringLiteral("transactions")].toArray()[0].toObject();
    // 20201225120000[-5:EST] is noon at offset -5, which is 17:00 in UTC.
    QCOMPARE(t[QStringLiteral("date")].toString(), QStringLiteral("2020-12-25T17:00:00.000"));
    QCOMPARE(t[QStringLiteral("payee")].toString(), QStringLiteral("Caf\u00e9"));
    QCOMPARE(t[QStringLiteral("row")].toInt(), 1);
}

void TestCmdStatement::csvMap()
{
    // The map names columns by header (When, Out, In) or by position (#2 is Who), and
    // sep=semicolon splits on ';'.
    const QString file =
        write(QStringLiteral("c.csv"), "When;Who;Out;In\n02.01.2020;Shop;12,50;\n");
    QJsonObject json;
    QCOMPARE(run({file, QStringLiteral("--csv-map"),
                  QStringLiteral("sep=semicolon,date=When,payee=#2,debit=Out,credit=In")},
                 json),
             0);
    const QJsonObject t = json[QStringLiteral("transactions")].toArray()[0].toObject();
    QCOMPARE(t[QStringLiteral("amountOut")].toString(), QStringLiteral("12.50"));
    QCOMPARE(t[QStringLiteral("transactionType")].toInt(), 1);
    QCOMPARE(t[QStringLiteral("payee")].toString(), QStringLiteral("Shop"));
    // With no date layout given, 02.01.2020 is read with its first number as the month.
    QCOMPARE(t[QStringLiteral("date")].toString(), QStringLiteral("2020-02-01T00:00:00.000"));
    QCOMPARE(json[QStringLiteral("accounts")].toArray()[0][QStringLiteral("type")].toInt(), 0);
}

void TestCmdStatement::amountsAreExact_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("name");
    // Each row lists the running balance after each transaction and its unsigned amount. For OFX
    // the balances run back from LEDGERBAL: 0.30 at the end, 0.30 + 4371.35 = 4371.65 before the
    // debit, and 4371.65 - 0.20 = 4371.45 before that.
    QTest::addColumn<QStringList>("balances");
    QTest::addColumn<QStringList>("amounts");
    // Running balances that binary floating point gets wrong (4371.650000000001,
    // 0.30000000000000004).
    QTest::newRow("ofx balances")
        << QByteArray("<OFX><STMTRS><STMTTRN><DTPOSTED>20240101<TRNAMT>0.1</STMTTRN>"
                      "<STMTTRN><DTPOSTED>20240102<TRNAMT>0.2</STMTTRN>"
                      "<STMTTRN><DTPOSTED>20240103<TRNAMT>-4371.35</STMTTRN>"
                      "<LEDGERBAL><BALAMT>0.3</LEDGERBAL></STMTRS></OFX>")
        << QStringLiteral("d.ofx") << QStringList{"4371.45", "4371.65", "0.30"}
        << QStringList{"0.10", "0.20", "4371.35"};
    // T1,234.5678 has a grouping comma and keeps all four decimals. T0.00005 comes out as 0.0001,
    // so the last balance is 1234.8678 + 0.0001 = 1234.8679.
    QTest::newRow("qif running total")
        << QByteArray("!Type:Bank\nD01/01/2024\nT0.1\n^\nD01/02/2024\nT0.2\n^\nD01/03/2024\n"
                      "T1,234.5678\n^\nD01/04/2024\nT0.00005\n^\n")
        << QStringLiteral("e.qif") << QStringList{"0.10", "0.30", "1234.8678", "1234.8679"}
        << QStringList{"0.10", "0.20", "1234.5678", "0.0001"};
    // With no balance column the balances stay 0.00. The first row has both Out 0.1 and In 0.3,
    // netted to an income of 0.20, and 995.4190396554627 comes out as 995.419.
    QTest::newRow("csv debit and credit")
        << QByteArray("Date,Out,In\n01/01/2024,0.1,0.3\n01/02/2024,,995.4190396554627\n")
        << QStringLiteral("f.csv") << QStringList{"0.00", "0.00"} << QStringList{"0.20", "995.419"};
}

void TestCmdStatement::amountsAreExact()
{
    QFETCH(QByteArray, statement);
    QFETCH(QString, name);
    QFETCH(QStringList, balances);
    QFETCH(QStringList, amounts);
    QJsonObject json;
    QStringList args{write(name, statement)};
    // CSV files need a map naming the debit and credit columns; the other formats are read without
    // options.
    if (name.endsWith(QLatin1String(".csv")))
        args << QStringLiteral("--csv-map") << QStringLiteral("debit=Out,credit=In");
    QCOMPARE(run(args, json), 0);
    QStringList gotBalances, gotAmounts;
    for (const QJsonValue &t : json[QStringLiteral("transactions")].toArray()) {
        gotBalances << t[QStringLiteral("balance")].toString();
        const QString in = t[QStringLiteral("amountIn")].toString();
        // Whichever side is not 0.00 is taken, which is why the expected amounts carry no sign.
        gotAmounts << (in != QLatin1String("0.00") ? in
                                                   : t[QStringLiteral("amountOut")].toString());
    }
    QCOMPARE(gotBalances, balances);
    QCOMPARE(gotAmounts, amounts);
}

void TestCmdStatement::outputIsTheIndentedDocument()
{
    // Written record by record, the output is still exactly the indented document of its values.
    const QString file =
        write(QStringLiteral("g.qif"), "!Type:Bank\nD01/01/2024\nT-1\nP\"Quote\" \\ tab\there\n"
                                       "M\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80\n^\n");
    // Started directly rather than through run(), so the raw stdout bytes can be compared.
    QProcess p;
    p.start(QStringLiteral(PENRICOT_CLI_PATH), {QStringLiteral("statement"), file});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput();
    const QJsonDocument parsed = QJsonDocument::fromJson(out);
    QVERIFY(parsed.isObject());
    // The raw bytes must equal Qt's indented rendering of the parsed document. QJsonObject sorts
    // its keys, so the tool must write its keys in that order, with the same spacing and escaping.
    QCOMPARE(out, parsed.toJson(QJsonDocument::Indented));
    const QJsonObject t = parsed[QStringLiteral("transactions")][0].toObject();
    // The tab of the file is a blank in the line (no control character leaves a reader).
    QCOMPARE(t[QStringLiteral("payee")].toString(), QStringLiteral("\"Quote\" \\ tab here"));
    // The UTF-8 bytes of the memo must come through as the same accented letters and emoji.
    QCOMPARE(t[QStringLiteral("memo")].toString(), QStringLiteral("\u00e9t\u00e9 \U0001F600"));
}

void TestCmdStatement::formatByContent_data()
{
    // Each file's extension does not match its contents, so the reader has to be chosen from the
    // bytes. amount is the expected amountIn minus amountOut of the first transaction.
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
    {
        // QStringEncoder writes no byte-order mark unless asked to, so UTF-16 must be recognised
        // from the bytes alone.
        QStringEncoder encoder(QStringConverter::Utf16LE);
        QTest::newRow("csv in utf-16 without a byte-order mark")
            << "export.csv"
            << QByteArray(encoder.encode(
                   QStringLiteral("Date\tPayee\tAmount\r\n01/02/2020\tShop\t-7.25\r\n")))
            << -7.25;
    }
    QTest::newRow("camt.053 saved as xml")
        << "statement.xml"
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:"
               "camt.053.001.02\"><BkToCstmrStmt><Stmt><Acct><Id><IBAN>DE89370400440532013000"
               "</IBAN></Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">8.40</Amt><CdtDbtInd>"
               "DBIT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2024-03-14</Dt></BookgDt></Ntry>"
               "</Stmt></BkToCstmrStmt></Document>\n")
        << -8.4;
    // The :61: line with D8,40 is a debit of 8.40, written with a decimal comma.
    QTest::newRow("mt940 saved as sta")
        << "statement.sta"
        << QByteArray(":20:X\r\n:25:1/2\r\n:28C:1\r\n:60F:C240313EUR0,\r\n"
                      ":61:2403140314D8,40NMSCNONREF\r\n:86:Shop\r\n:62F:D240314EUR8,40\r\n-\r\n")
        << -8.4;
    // The line Account;123 comes before the real header, and the amounts carry a currency suffix
    // and a decimal comma. Only the first row, -12,50 EUR, is checked.
    QTest::newRow("csv saved as xls with a preamble and a semicolon")
        << "bank.xls"
        << QByteArray("Account;123\nDate;Description;Amount\n01/02/2020;Shop;-12,50 EUR\n"
                      "01/03/2020;Pay;100,00 EUR\n")
        << -12.5;
}

void TestCmdStatement::tooLargeIsRefused()
{
    // A statement of a terabyte (sparse: it takes no room on the disk) fits in no memory here.
    QFile file(m_dir.filePath(QStringLiteral("huge.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Date,Payee,Amount\n01/02/2020,SHOP,-1.00\n");
    // resize extends the file to 2^40 bytes without writing them. The tool must refuse the file
    // with exit code 1, a message on stderr and nothing on stdout.
    QVERIFY(file.resize(qint64(1) << 40));
    file.close();
    QJsonObject json;
    QString errors;
    QCOMPARE(run({file.fileName()}, json, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("too large to read")), qPrintable(errors));
    QVERIFY(json.isEmpty());
}

void TestCmdStatement::controlCharactersNeverLeave()
{
    // NUL bytes and terminal escapes in a field of the file are not in what the reader gives.
    const QString file =
        write(QStringLiteral("nul.csv"), QByteArray("Date,Payee,Memo,Amount\n01/02/2020,SH\0OP,"
                                                    "\x1B[31mred\x1B[0m\x07,-1.00\n",
                                                    60));
    QJsonObject json;
    QCOMPARE(run({file, QStringLiteral("--csv-map"), QStringLiteral("memo=Memo")}, json), 0);
    const QJsonObject t = json[QStringLiteral("transactions")].toArray()[0].toObject();
    QCOMPARE(t[QStringLiteral("payee")].toString(), QStringLiteral("SHOP"));
    // Only the control bytes, ESC and BEL, are removed. The printable parts of the escape
    // sequences stay in the memo, and the NUL is dropped from SHOP.
    QCOMPARE(t[QStringLiteral("memo")].toString(), QStringLiteral("[31mred[0m"));
    QCOMPARE(t[QStringLiteral("amountOut")].toString(), QStringLiteral("1.00"));
}

void TestCmdStatement::formatByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QJsonObject json;
    QCOMPARE(run({write(name, bytes)}, json), 0);
    const QJsonObject t = json[QStringLiteral("transactions")].toArray()[0].toObject();
    QFETCH(double, amount);
    // Amounts are exact decimal texts.
    QCOMPARE(t[QStringLiteral("amountIn")].toString().toDouble() -
                 t[QStringLiteral("amountOut")].toString().toDouble(),
             amount);
    // None of these files may raise an issue, even though each was named for another format.
    QCOMPARE(t[QStringLiteral("issues")].toArray().size(), 0);
}

void TestCmdStatement::unknownFileSaysWhy()
{
    QJsonObject json;
    QString errors;
    // A text file that no reader recognises exits with 1, and the message quotes the file name.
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
    // Exit code 2 marks a usage error: no file, the refused layout y/m/d, or the unknown map key
    // colour. A file that does not exist exits with 1, like other reading failures.
    QTest::newRow("no file") << QStringList{} << 2;
    QTest::newRow("bad layout") << QStringList{"x.qif", "--date-layout", "y/m/d"} << 2;
    QTest::newRow("bad map") << QStringList{"x.csv", "--csv-map", "colour=red"} << 2;
    QTest::newRow("missing file") << QStringList{"/no/such/file.ofx"} << 1;
}

void TestCmdStatement::badUsage()
{
    QFETCH(QStringList, args);
    QJsonObject json;
    // QTEST compares the exit code with the row's code column, and stdout must stay empty in every
    // case.
    QTEST(run(args, json), "code");
    QVERIFY(json.isEmpty());
}

void TestCmdStatement::fileNoReaderRecognisesIsAnError()
{
    QTemporaryDir dir;
    // The bytes begin like a PDF. The check runs on the raw process output rather than through
    // run(), so stdout must be empty byte for byte.
    QFile pdf(dir.filePath(QStringLiteral("bank.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n");
    pdf.close();
    QProcess p;
    p.start(QStringLiteral(PENRICOT_CLI_PATH), {QStringLiteral("statement"), pdf.fileName()});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QVERIFY(p.readAllStandardError().contains("is not a statement Penricot can read"));
}

QTEST_GUILESS_MAIN(TestCmdStatement)
#include "tst_cmd_statement.moc"
