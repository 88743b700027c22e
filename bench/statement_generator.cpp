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
        text += QByteArray::number(1 + i % 9) + "15120000.000[-5:EST]\n<TRNAMT>-" +
                QByteArray::number(i % 1000) + ".25\n";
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
        text +=
            "D" + QByteArray::number(1 + i % 12) + "/" + QByteArray::number(1 + i % 28) + "/2020\n";
        text += "T-" + QByteArray::number(i % 1000) + ".25\nPGROCERY STORE " +
                QByteArray::number(i % 97);
        text += "\nMPOS PURCHASE CARD 1234\nLGroceries\nN" + QByteArray::number(i) + "\n^\n";
    }
    return text;
}

QByteArray MakeCsvStatement(int count)
{
    QByteArray text = "Date,Description,Amount,Reference,Category\n";
    for (int i = 0; i < count; ++i) {
        text += QByteArray::number(1 + i % 12) + "/" + QByteArray::number(1 + i % 28) + "/2020,";
        text += "\"GROCERY STORE, " + QByteArray::number(i % 97) + "\",-" +
                QByteArray::number(i % 1000) + ".25,";
        text += QByteArray::number(1000000 + i) + ",Groceries\n";
    }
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
    const QByteArray bytes = extension == QLatin1String("ofx")   ? MakeOfxStatement(count)
                             : extension == QLatin1String("qif") ? MakeQifStatement(count)
                                                                 : MakeCsvStatement(count);
    const QString file = folder.filePath(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the generated statement");
    made[name] = file;
    return file;
}
