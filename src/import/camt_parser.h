#pragma once

#include "import/parser_commons.h"

#include <QList>
#include <QString>
#include <QStringView>

// Reads ISO 20022 bank-to-customer statements (camt.053, versions 001.02 to 001.08): every
// statement of the file, one account per account and currency, one line per entry, or per
// transaction of a batch entry that details its transactions.
class TCAMTParser
{
public:
    // Delivers the lines after the whole file was read and returns how many it made. Reading
    // always ends, whatever the text.
    static int ParseText(QStringView text, const QString &fileName,
                         const TLoadCallback &LoadCallback,
                         const TImportItemCallback &ItemCallback);
    // Same over lines that view a text kept by the caller.
    static int ParseLines(const QList<QStringView> &lines, const QString &fileName,
                          const TLoadCallback &LoadCallback,
                          const TImportItemCallback &ItemCallback);
};

// Reads an amount as ISO 20022 and SWIFT messages write it: digits with "." (XML) or "," (SWIFT)
// as the decimal mark and no grouping. False for anything else.
bool ReadMessageAmount(QStringView text, qint64 &units);
