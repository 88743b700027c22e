#include "import/import_parser.h"

#include "import/ofx_parser.h"
#include "import/qif_parser.h"

namespace {

bool isOfx(const QString &extension)
{
    static const QStringList ofxFamily = {QStringLiteral("QFX"), QStringLiteral("OFX"),
                                          QStringLiteral("OFC"), QStringLiteral("QBO"),
                                          QStringLiteral("ASO")};
    return ofxFamily.contains(extension);
}

} // namespace

int ParseStatement(const QList<QStringView> &lines, const QString &fileName,
                   const QString &extension, const QString &currency, const QString &dateFormat,
                   const TImportResetCallback &ResetCallback,
                   const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    if (isOfx(extension))
        return TOFXParser::ParseStrings(lines, fileName, LoadCallback, ItemCallback);
    if (extension == QLatin1String("QIF"))
        return TQIFParser::ParseStrings(lines, fileName, LoadCallback, ItemCallback, ResetCallback,
                                        dateFormat, currency);
    return 0;
}

int ParseStatementText(QStringView text, const QString &fileName, const QString &extension,
                       const QString &currency, const QString &dateFormat,
                       const TImportResetCallback &ResetCallback,
                       const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    if (isOfx(extension))
        return TOFXParser::ParseText(text, fileName, LoadCallback, ItemCallback);
    if (extension == QLatin1String("QIF"))
        return TQIFParser::ParseText(text, fileName, LoadCallback, ItemCallback, ResetCallback,
                                     dateFormat, currency);
    return 0;
}

int ParseStatement(const QStringList &lines, const QString &fileName, const QString &extension,
                   const QString &currency, const QString &dateFormat,
                   const TImportResetCallback &ResetCallback,
                   const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    const QList<QStringView> views(lines.cbegin(), lines.cend());
    return ParseStatement(views, fileName, extension, currency, dateFormat, ResetCallback,
                          ItemCallback, LoadCallback);
}
