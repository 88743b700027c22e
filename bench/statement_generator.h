#pragma once

#include <QByteArray>
#include <QString>

// Generated statements of `count` transactions, the same bytes for the same count: an OFX 1.x
// bank statement with its closing balance, a QIF bank account and a CSV with a header line.
QByteArray MakeOfxStatement(int count);
QByteArray MakeQifStatement(int count);
QByteArray MakeCsvStatement(int count);

// The statement written once per run into a temporary folder kept for the run; `extension` is
// "ofx", "qif" or "csv".
QString CachedStatementFile(const QString &extension, int count);
