// What a statement is, by its extension and its text.
#include "import/import_parser.h"
#include "import/statement_format.h"
#include "import/statement_text.h"
#include "reader_harness.h"

#include <QtTest>

class TestStatementFormat : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void detect_data();
    void detect();
    void readsByContent_data();
    void readsByContent();
    void unknownMessageNamesTheFile();
};

namespace {

const QByteArray ofxSgml = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1>"
                           "<STMTTRNRS><STMTRS><CURDEF>USD<BANKTRANLIST>\n<STMTTRN><TRNTYPE>DEBIT"
                           "<DTPOSTED>20240314<TRNAMT>-12.50<FITID>A1<NAME>GROCER\n</STMTTRN>"
                           "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
const QByteArray ofxXml = "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n"
                          "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>EUR</CURDEF>"
                          "<BANKTRANLIST><STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20240315"
                          "</DTPOSTED><TRNAMT>40.00</TRNAMT><FITID>B2</FITID><NAME>REFUND</NAME>"
                          "</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
const QByteArray qif = "!Type:Bank\nD03/14/2024\nT-7.25\nPBAKERY\n^\n";
const QByteArray csv = "Date;Payee;Amount\n14.03.2024;GROCER;-12,50\n15.03.2024;REFUND;40,00\n";

} // namespace

void TestStatementFormat::cleanup()
{
    FreeParsedAccounts();
}

void TestStatementFormat::detect_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    const int ofx = int(StatementFormat::OFX), qifF = int(StatementFormat::QIF),
              csvF = int(StatementFormat::CSV), unknown = int(StatementFormat::Unknown);
    QTest::newRow("ofx as ofx") << "OFX" << ofxSgml << ofx;
    QTest::newRow("ofx sgml as xml") << "XML" << ofxSgml << ofx;
    QTest::newRow("ofx sgml as txt") << "TXT" << ofxSgml << ofx;
    QTest::newRow("ofx xml as sgml") << "SGML" << ofxXml << ofx;
    QTest::newRow("ofx without extension") << "" << ofxXml << ofx;
    QTest::newRow("ofx named csv") << "CSV" << ofxSgml << ofx;
    QTest::newRow("qif as txt") << "TXT" << qif << qifF;
    QTest::newRow("qif named ofx") << "OFX" << qif << qifF;
    QTest::newRow("csv as xls") << "XLS" << csv << csvF;
    QTest::newRow("csv as ssv") << "SSV" << csv << csvF;
    QTest::newRow("csv as txt") << "TXT" << csv << csvF;
    QTest::newRow("tab separated as tsv") << "TSV" << QByteArray("a\tb\n1\t2\n3\t4\n") << csvF;
    QTest::newRow("broken ofx keeps its extension") << "QFX" << QByteArray("<GARBAGE>") << ofx;
    QTest::newRow("empty qif keeps its extension") << "QIF" << QByteArray() << qifF;
    QTest::newRow("prose as txt") << "TXT" << QByteArray("This is not a statement.\n") << unknown;
    QTest::newRow("markup that is no ofx")
        << "XML" << QByteArray("<?xml version=\"1.0\"?>\n<note>\n<to>a,b</to>\n</note>\n")
        << unknown;
}

void TestStatementFormat::detect()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, bytes);
    const QString text = DecodeStatementText(bytes);
    QFETCH(int, format);
    QCOMPARE(int(DetectStatementFormat(extension, text)), format);
    QCOMPARE(int(DetectStatementFormat(extension, SplitStatementLineViews(text))),
             int(DetectStatementFormat(extension, text)));
}

void TestStatementFormat::readsByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("out");
    QTest::addColumn<double>("in");
    QTest::newRow("ofx saved as xml") << "statement.xml" << ofxSgml << 12.5 << 0.0;
    QTest::newRow("ofx saved as txt") << "statement.txt" << ofxXml << 0.0 << 40.0;
    QTest::newRow("qif saved as dat") << "statement.dat" << qif << 7.25 << 0.0;
}

void TestStatementFormat::readsByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, bytes);
    const QString text = ReadStatementText(path);
    ReaderHarness h;
    const int count =
        ParseStatement(SplitStatementLineViews(text), path, QFileInfo(path).suffix().toUpper(),
                       QString(), QStringLiteral("m/d/y"), h.reset(), h.item(), h.load());
    QCOMPARE(count, 1);
    QTEST(h.at(0).FAmountOut, "out");
    QTEST(h.at(0).FAmountIn, "in");
}

void TestStatementFormat::unknownMessageNamesTheFile()
{
    const QString message = UnknownStatementMessage(QStringLiteral("/tmp/x/notes.txt"));
    QVERIFY(message.startsWith(QStringLiteral("notes.txt ")));
    QVERIFY(message.contains(QStringLiteral("OFX")));
    QVERIFY(!message.contains(QStringLiteral("/tmp/x")));
}

QTEST_GUILESS_MAIN(TestStatementFormat)
#include "tst_statement_format.moc"
