#pragma once

#include "import/parser_commons.h"

#include <QString>
#include <QStringList>

// Reads OFX statements (SGML 1.x and XML 2.x; also QFX, QBO, OFC and ASO files) with a
// single-pass tag scanner that knows a fixed set of tags.
class TOFXParser
{
public:
    // Delivers the transactions of every statement, accounts in file order, after the whole file
    // was read, and returns how many transactions it made. Reading always ends, whatever the text.
    // Exceptions from the callbacks reach the caller after the load callback's End; then nothing
    // is delivered and the accounts made are gone.
    static int ParseStrings(const QStringList &list, const QString &filename,
                            const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ViewCallback);
    // Same over lines that view a text kept by the caller (SplitStatementLineViews).
    static int ParseStrings(const QList<QStringView> &list, const QString &filename,
                            const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ViewCallback);

    // Same over a whole text kept by the caller, split into lines as it is read.
    static int ParseText(QStringView text, const QString &filename,
                         const TLoadCallback &LoadCallback,
                         const TImportItemCallback &ViewCallback);

    // "YYYYMMDDHHMMSS.XXX[offset:name]" to a local day number; 0 when the text is no date.
    static double OFXStrToDate(const QString &text);
};
