/*
 * Produces synthetic bank statements in five formats, each fixed by the transaction count alone,
 * and caches them as files. CachedStatementFile picks the maker by extension and writes its bytes
 * once into a temporary folder that lasts the run. It then returns that path for later calls with
 * the same extension and count. Each maker repeats one entry per index and varies dates, amounts,
 * payee numbers and references by the index modulo small constants, so dates stay valid and every
 * reference differs.
 */
#include "statement_generator.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <stdexcept>

QByteArray MakeOfxStatement(int count)
{
    QByteArray text = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n<"
                      "BANKMSGSRSV1>\n<STMTTRNRS>\n"
                      "<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>121000248\n<ACCTID>"
                      "123456789\n<ACCTTYPE>CHECKING\n"
                      "</BANKACCTFROM>\n<BANKTRANLIST>\n";
    for (int i = 0; i < count; ++i) {
        text += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20200";
        // The posted month is 1 + i % 9, always on the 15th; the amount is the negative of i %
        // 1000 plus .25, so i = 10 gives -10.25.
        text += QByteArray::number(1 + i % 9) + "15120000.000[-5:EST]\n<TRNAMT>-" +
                QByteArray::number(i % 1000) + ".25\n";
        // FITID 1000000 + i gives each entry its own id, while payee names repeat every 97
        // entries.
        text += "<FITID>" + QByteArray::number(1000000 + i) + "\n<NAME>GROCERY STORE &amp; MORE " +
                QByteArray::number(i % 97);
        text += "\n<MEMO>POS PURCHASE CARD 1234\n</STMTTRN>\n";
    }
    text += "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>1234.56\n<DTASOF>20201231\n</LEDGERBAL>\n</"
            "STMTRS>\n</STMTTRNRS>\n"
            "</BANKMSGSRSV1>\n</OFX>\n";
    return text;
}

QByteArray MakeQifStatement(int count)
{
    QByteArray text = "!Type:Bank\n";
    for (int i = 0; i < count; ++i) {
        // Month 1 + i % 12 and day 1 + i % 28 keep every date valid in any month.
        text +=
            "D" + QByteArray::number(1 + i % 12) + "/" + QByteArray::number(1 + i % 28) + "/2020\n";
        text += "T-" + QByteArray::number(i % 1000) + ".25\nPGROCERY STORE " +
                QByteArray::number(i % 97);
        // N carries i as the check number, and ^ closes each QIF record.
        text += "\nMPOS PURCHASE CARD 1234\nLGroceries\nN" + QByteArray::number(i) + "\n^\n";
    }
    return text;
}

QByteArray MakeCsvStatement(int count)
{
    QByteArray text = "Date,Description,Amount,Reference,Category\n";
    for (int i = 0; i < count; ++i) {
        text += QByteArray::number(1 + i % 12) + "/" + QByteArray::number(1 + i % 28) + "/2020,";
        // The description is quoted because it contains the comma separator; the Reference column
        // then carries 1000000 + i.
        text += "\"GROCERY STORE, " + QByteArray::number(i % 97) + "\",-" +
                QByteArray::number(i % 1000) + ".25,";
        text += QByteArray::number(1000000 + i) + ",Groceries\n";
    }
    return text;
}

QByteArray MakeCamtStatement(int count)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:"
                      "iso:20022:tech:xsd:camt.053.001.08\">\n<BkToCstmrStmt>\n<GrpHdr><MsgId>M1"
                      "</MsgId><CreDtTm>2020-12-31T06:00:00</CreDtTm></GrpHdr>\n<Stmt><Id>S1</Id>"
                      "<Acct><Id><IBAN>DE89370400440532013000</IBAN></Id><Ccy>EUR</Ccy></Acct>\n"
                      "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1234.56"
                      "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2020-12-31</Dt></Dt></Bal>\n";
    for (int i = 0; i < count; ++i) {
        text += "<Ntry><Amt Ccy=\"EUR\">" + QByteArray::number(i % 1000) +
                ".25</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts><BookgDt><Dt>2020-";
        // Months 10 to 12 and days 10 to 27 always have two digits, so no zero padding is needed.
        text += QByteArray::number(10 + i % 3) + "-" + QByteArray::number(10 + i % 18) +
                "</Dt></BookgDt><AcctSvcrRef>" + QByteArray::number(1000000 + i) +
                "</AcctSvcrRef><BkTxCd/>";
        text += "<NtryDtls><TxDtls><RltdPties><Cdtr><Pty><Nm>GROCERY STORE " +
                QByteArray::number(i % 97) +
                "</Nm></Pty></Cdtr></RltdPties><RmtInf><Ustrd>POS PURCHASE CARD 1234</Ustrd>"
                "</RmtInf></TxDtls></NtryDtls></Ntry>\n";
    }
    text += "</Stmt>\n</BkToCstmrStmt>\n</Document>\n";
    return text;
}

QByteArray MakeMt940Statement(int count)
{
    QByteArray text = ":20:STMT\r\n:25:10020030/1234567\r\n:28C:1/1\r\n:60F:C201001EUR0,00\r\n";
    for (int i = 0; i < count; ++i) {
        // The :61: date is year 20, month 10 + i % 3 and day 10 + i % 18; D marks a debit and the
        // comma is the decimal mark, so i = 1 gives 201111D1,25.
        text += ":61:20" + QByteArray::number(10 + i % 3) + QByteArray::number(10 + i % 18) + "D" +
                QByteArray::number(i % 1000) + ",25NMSCNONREF//" + QByteArray::number(1000000 + i) +
                "\r\n";
        text += ":86:GROCERY STORE " + QByteArray::number(i % 97) + " POS PURCHASE CARD 1234\r\n";
    }
    text += ":62F:C201231EUR1234,56\r\n-\r\n";
    return text;
}

QString CachedStatementFile(const QString &extension, int count)
{
    static QTemporaryDir folder;
    static std::map<QString, QString> made;
    const QString name = QStringLiteral("statement-%1.%2").arg(count).arg(extension);
    const auto found = made.find(name);
    if (found != made.end())
        return found->second;
    // Any extension other than the four named ones falls through to CSV.
    const QByteArray bytes = extension == QLatin1String("ofx")   ? MakeOfxStatement(count)
                             : extension == QLatin1String("qif") ? MakeQifStatement(count)
                             : extension == QLatin1String("xml") ? MakeCamtStatement(count)
                             : extension == QLatin1String("sta") ? MakeMt940Statement(count)
                                                                 : MakeCsvStatement(count);
    const QString file = folder.filePath(name);
    QFile out(file);
    // A failed open or short write throws instead of caching a path to an incomplete file.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the generated statement");
    made[name] = file;
    return file;
}
