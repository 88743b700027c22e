#pragma once

#include "import/parser_commons.h"

#include <QList>
#include <QString>
#include <QStringView>

// Reads SWIFT MT940 customer statements (also as banks export them, without the message blocks
// around them): every statement of the file, one account per account and currency, a line per
// ":61:" with its ":86:" details as the notes.
class TMT940Parser
{
public:
    // Delivers the lines after the whole file was read and returns how many it made.
    static int ParseText(QStringView text, const QString &fileName,
                         const TLoadCallback &LoadCallback,
                         const TImportItemCallback &ItemCallback);
    static int ParseLines(const QList<QStringView> &lines, const QString &fileName,
                          const TLoadCallback &LoadCallback,
                          const TImportItemCallback &ItemCallback);
};
