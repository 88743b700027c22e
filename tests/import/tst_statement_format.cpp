// What a statement is, by its extension and its text.
#include "import/import_parser.h"
#include "import/statement_format.h"
#include "import/statement_text.h"
#include "reader_harness.h"

#include <QtTest>

// Checks DetectStatementFormat on an extension plus decoded text, ParseStatement on files saved
// under suffixes that don't match their content, and the message for a file of no known format.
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

// OFX 1.x: a colon header, a blank line, then SGML whose fields inside STMTTRN have no closing
// tags. It holds one debit of -12.50.
const QByteArray ofxSgml = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1>"
                           "<STMTTRNRS><STMTRS><CURDEF>USD<BANKTRANLIST>\n<STMTTRN><TRNTYPE>DEBIT"
                           "<DTPOSTED>20240314<TRNAMT>-12.50<FITID>A1<NAME>GROCER\n</STMTTRN>"
                           "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
// OFX 2.x: an XML declaration plus an OFX processing instruction, every tag closed, and one credit
// of 40.00.
const QByteArray ofxXml = "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n"
                          "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>EUR</CURDEF>"
                          "<BANKTRANLIST><STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20240315"
                          "</DTPOSTED><TRNAMT>40.00</TRNAMT><FITID>B2</FITID><NAME>REFUND</NAME>"
                          "</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
// One QIF bank record of -7.25, which reads as 7.25 out.
const QByteArray qif = "!Type:Bank\nD03/14/2024\nT-7.25\nPBAKERY\n^\n";
// Semicolons separate the fields and commas mark decimals, so the comma cannot be the separator
// here.
const QByteArray csv = "Date;Payee;Amount\n14.03.2024;GROCER;-12,50\n15.03.2024;REFUND;40,00\n";
// camt.053 is named only in the xmlns. The amount is unsigned; DBIT makes it a debit, expected as
// 12.50 out.
const QByteArray camt =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:"
    "camt.053.001.02\">\n<BkToCstmrStmt><GrpHdr><MsgId>1</MsgId></GrpHdr><Stmt><Id>1</Id>"
    "<Acct><Id><IBAN>DE89370400440532013000</IBAN></Id></Acct><Ntry><Amt Ccy=\"EUR\">12.50</Amt>"
    "<CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2024-03-14</Dt></BookgDt></Ntry>"
    "</Stmt></BkToCstmrStmt></Document>\n";
// The message element with a prefix, the namespace on a line further down.
const QByteArray camtPrefixed = "<?xml version=\"1.0\"?>\n<c:Document\n "
                                "xmlns:c=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\">"
                                "\n<c:BkToCstmrStmt>\n</c:BkToCstmrStmt></c:Document>\n";
// MT940 tags with CRLF line ends. The :61: line carries C40,00, a credit expected as 40.00 in.
const QByteArray mt940 = ":20:STMT\r\n:25:12345678/0001234567\r\n:28C:1/1\r\n"
                         ":60F:C240313EUR100,00\r\n:61:2403140314C40,00NTRFNONREF\r\n"
                         ":86:REFUND\r\n:62F:C240314EUR140,00\r\n-\r\n";
// The same MT940 lines wrapped in the block envelope, with the statement inside block 4.
const QByteArray mt940Envelope = "{1:F01BANKDEFFAXXX0000000000}{2:O940}{4:\r\n" + mt940 + "}";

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
              csvF = int(StatementFormat::CSV), unknown = int(StatementFormat::Unknown),
              camtF = int(StatementFormat::CAMT053), swift = int(StatementFormat::MT940);
    // Recognisable text wins over the extension: OFX named XML, TXT, SGML, CSV or nothing at all
    // is still OFX.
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
    // Tabs are recognised as a separator too, alongside the semicolons of csv.
    QTest::newRow("tab separated as tsv") << "TSV" << QByteArray("a\tb\n1\t2\n3\t4\n") << csvF;
    // When the text fits no format, a known extension decides: QFX counts as OFX, an empty QIF
    // stays QIF, and an empty STA is MT940.
    QTest::newRow("broken ofx keeps its extension") << "QFX" << QByteArray("<GARBAGE>") << ofx;
    QTest::newRow("empty qif keeps its extension") << "QIF" << QByteArray() << qifF;
    // TXT names no format, so prose that fits none is Unknown.
    QTest::newRow("prose as txt") << "TXT" << QByteArray("This is not a statement.\n") << unknown;
    QTest::newRow("camt as xml") << "XML" << camt << camtF;
    QTest::newRow("camt with a prefix as txt") << "TXT" << camtPrefixed << camtF;
    QTest::newRow("camt named ofx") << "OFX" << camt << camtF;
    QTest::newRow("mt940 as sta") << "STA" << mt940 << swift;
    QTest::newRow("mt940 as txt") << "TXT" << mt940 << swift;
    QTest::newRow("mt940 in its envelope as 940") << "940" << mt940Envelope << swift;
    QTest::newRow("mt940 named csv") << "CSV" << mt940 << swift;
    QTest::newRow("empty sta keeps its extension") << "STA" << QByteArray() << swift;
    // XML that is neither OFX nor camt is Unknown, not CSV, even though a field contains a comma.
    QTest::newRow("markup that is no ofx")
        << "XML" << QByteArray("<?xml version=\"1.0\"?>\n<note>\n<to>a,b</to>\n</note>\n")
        << unknown;
}

void TestStatementFormat::detect()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, bytes);
    // Detection runs on decoded text, the same form the readers receive.
    const QString text = DecodeStatementText(bytes);
    QFETCH(int, format);
    QCOMPARE(int(DetectStatementFormat(extension, text)), format);
    // The overload taking split line views must give the same answer as the one taking the whole
    // text.
    QCOMPARE(int(DetectStatementFormat(extension, SplitStatementLineViews(text))),
             int(DetectStatementFormat(extension, text)));
}

void TestStatementFormat::readsByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("out");
    QTest::addColumn<double>("in");
    // Each file is saved under a suffix that names another format or none; the expected out or in
    // amount shows which reader took it.
    QTest::newRow("ofx saved as xml") << "statement.xml" << ofxSgml << 12.5 << 0.0;
    QTest::newRow("ofx saved as txt") << "statement.txt" << ofxXml << 0.0 << 40.0;
    QTest::newRow("qif saved as dat") << "statement.dat" << qif << 7.25 << 0.0;
    QTest::newRow("camt saved as xml") << "camt053.xml" << camt << 12.5 << 0.0;
    QTest::newRow("mt940 saved as txt") << "statement.txt" << mt940 << 0.0 << 40.0;
    QTest::newRow("mt940 in its envelope as mt940")
        << "statement.mt940" << mt940Envelope << 0.0 << 40.0;
}

void TestStatementFormat::readsByContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, bytes);
    // The upper-cased suffix (XML, TXT, DAT or MT940) is passed as the extension, so only the
    // content can pick the right reader.
    const QString text = ReadStatementText(path);
    ReaderHarness h;
    const int count =
        ParseStatement(SplitStatementLineViews(text), path, QFileInfo(path).suffix().toUpper(),
                       QString(), QStringLiteral("m/d/y"), h.reset(), h.item(), h.load());
    // Every sample holds exactly one transaction.
    QCOMPARE(count, 1);
    QTEST(h.at(0).FAmountOut, "out");
    QTEST(h.at(0).FAmountIn, "in");
}

void TestStatementFormat::unknownMessageNamesTheFile()
{
    // Given a path with directories, the message starts with the bare file name, mentions OFX, and
    // leaves the directories out.
    const QString message = UnknownStatementMessage(QStringLiteral("/tmp/x/notes.txt"));
    QVERIFY(message.startsWith(QStringLiteral("notes.txt ")));
    QVERIFY(message.contains(QStringLiteral("OFX")));
    QVERIFY(!message.contains(QStringLiteral("/tmp/x")));
}

QTEST_GUILESS_MAIN(TestStatementFormat)
#include "tst_statement_format.moc"
