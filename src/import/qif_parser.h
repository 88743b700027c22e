#pragma once

#include "import/parser_commons.h"

#include <QString>
#include <QStringList>

// Reads Quicken Interchange Format lines into parsed accounts and transactions.
class TQIFParser
{
public:
    // One QIF line: its letter, and for "M" and "!" lines the part before ":" as SubTag.
    struct TagValue
    {
        QString Tag;
        QString SubTag;
        QString Value;
        QString FullValue;
    };
    static TagValue SplitLine(const QString &line);

    // Delivers every finished record at once to `ViewCallback` and returns how many it delivered.
    // `aDateFormat` is the layout to try first; a change of layout restarts the reading (at most
    // twice) after `ResetCallback`. Accounts get the file name without its folder and `aCurrency`.
    // Exceptions from the callbacks reach the caller after the load callback's End.
    static int ParseStrings(const QStringList &list, const QString &filename,
                            const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ViewCallback,
                            const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                            const QString &aCurrency);
    // Same over lines that view a text kept by the caller (SplitStatementLineViews).
    static int ParseStrings(const QList<QStringView> &list, const QString &filename,
                            const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ViewCallback,
                            const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                            const QString &aCurrency);
    // Same over a whole text kept by the caller, split into lines as it is read.
    static int ParseText(QStringView text, const QString &filename,
                         const TLoadCallback &LoadCallback, const TImportItemCallback &ViewCallback,
                         const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                         const QString &aCurrency);
};
