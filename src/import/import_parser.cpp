/*
 * Hands a bank statement to the reader for its detected format, and returns 0 for any other
 * format. It takes one of three inputs: a list of line views, the whole text, or a list of owned
 * strings. Each entry point asks DetectStatementFormat for the format, using the extension and the
 * input, then passes the callbacks straight to the matching reader. Only the QIF reader also gets
 * the reset callback, the date format and the currency.
 */
#include "import/import_parser.h"

#include "import/camt_parser.h"
#include "import/mt940_parser.h"
#include "import/ofx_parser.h"
#include "import/qif_parser.h"
#include "import/statement_format.h"

int ParseStatement(const QList<QStringView> &lines, const QString &fileName,
                   const QString &extension, const QString &currency, const QString &dateFormat,
                   const TImportResetCallback &ResetCallback,
                   const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    switch (DetectStatementFormat(extension, lines)) {
    case StatementFormat::OFX:
        return TOFXParser::ParseStrings(lines, fileName, LoadCallback, ItemCallback);
    case StatementFormat::QIF:
        return TQIFParser::ParseStrings(lines, fileName, LoadCallback, ItemCallback, ResetCallback,
                                        dateFormat, currency);
    case StatementFormat::CAMT053:
        return TCAMTParser::ParseLines(lines, fileName, LoadCallback, ItemCallback);
    case StatementFormat::MT940:
        return TMT940Parser::ParseLines(lines, fileName, LoadCallback, ItemCallback);
    // CSV and unrecognised input leave the switch without calling any reader, so no callback runs
    // and the caller gets 0 transactions.
    case StatementFormat::CSV:
    case StatementFormat::Unknown:
        break;
    }
    return 0;
}

int ParseStatementText(QStringView text, const QString &fileName, const QString &extension,
                       const QString &currency, const QString &dateFormat,
                       const TImportResetCallback &ResetCallback,
                       const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    // Detection looks at the text itself rather than a list of lines, so the chosen reader can
    // split the text as it goes.
    switch (DetectStatementFormat(extension, text)) {
    case StatementFormat::OFX:
        return TOFXParser::ParseText(text, fileName, LoadCallback, ItemCallback);
    case StatementFormat::QIF:
        return TQIFParser::ParseText(text, fileName, LoadCallback, ItemCallback, ResetCallback,
                                     dateFormat, currency);
    case StatementFormat::CAMT053:
        return TCAMTParser::ParseText(text, fileName, LoadCallback, ItemCallback);
    case StatementFormat::MT940:
        return TMT940Parser::ParseText(text, fileName, LoadCallback, ItemCallback);
    case StatementFormat::CSV:
    case StatementFormat::Unknown:
        break;
    }
    return 0;
}

int ParseStatement(const QStringList &lines, const QString &fileName, const QString &extension,
                   const QString &currency, const QString &dateFormat,
                   const TImportResetCallback &ResetCallback,
                   const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    // Each view points into a string of `lines`, which outlives this call, so no line text is
    // copied and the views stay valid until the reader returns.
    const QList<QStringView> views(lines.cbegin(), lines.cend());
    return ParseStatement(views, fileName, extension, currency, dateFormat, ResetCallback,
                          ItemCallback, LoadCallback);
}
