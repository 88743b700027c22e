#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The kinds of statement files the readers know.
enum class StatementFormat
{
    Unknown,
    OFX,
    QIF,
    CSV,
    CAMT053, // ISO 20022 bank-to-customer statement
    MT940    // SWIFT customer statement
};

// Decides how to read a statement from its extension (in capitals, without the point) and its
// text. Banks save OFX as ".xml" or ".txt" and CSV as ".xls" or ".txt", so what the text shows
// wins over the extension: OFX markup, a QIF "!Type:"/"!Account"/"!Option" line, or lines that
// split into the same number of fields at one separator; an ISO 20022 "BkToCstmrStmt" message;
// SWIFT ":20:" and ":25:" fields. Where the text shows nothing clear, an extension of the OFX
// family, "QIF", "CSV", "CAMT", "STA"/"MT940"/"940" decides; otherwise the format is Unknown.
StatementFormat DetectStatementFormat(const QString &extension, QStringView text);
// Same over the statement's lines.
StatementFormat DetectStatementFormat(const QString &extension, const QList<QStringView> &lines);

// The extension a reader takes for `format` ("OFX", "QIF", "CSV", "CAMT", "STA"; empty for
// Unknown).
QString StatementFormatExtension(StatementFormat format);

// The message for a file no reader recognises.
QString UnknownStatementMessage(const QString &fileName);
