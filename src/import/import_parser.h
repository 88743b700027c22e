#pragma once

#include "import/parser_commons.h"

#include <QString>
#include <QStringList>

// Chooses the reader by the extension (in capitals, without the point) and the lines
// (DetectStatementFormat): OFX, QIF, CAMT.053 and MT940 go to their readers; anything else reads
// nothing and calls no callback. Returns the number of transactions the reader produced. CSV files
// take their own way (ImportCSVFile), since they need a column mapping first.
int ParseStatement(const QStringList &lines, const QString &fileName, const QString &extension,
                   const QString &currency, const QString &dateFormat,
                   const TImportResetCallback &ResetCallback,
                   const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback);
// Same over lines that view a text kept by the caller (SplitStatementLineViews), which spares a
// copy of every line.
// Same over the whole text kept by the caller, split into lines as the reader goes: no list of
// every line is made.
int ParseStatementText(QStringView text, const QString &fileName, const QString &extension,
                       const QString &currency, const QString &dateFormat,
                       const TImportResetCallback &ResetCallback,
                       const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback);
int ParseStatement(const QList<QStringView> &lines, const QString &fileName,
                   const QString &extension, const QString &currency, const QString &dateFormat,
                   const TImportResetCallback &ResetCallback,
                   const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback);
