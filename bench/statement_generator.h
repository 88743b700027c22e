#pragma once

#include <QByteArray>
#include <QString>

// Generated statements of `count` transactions, the same bytes for the same count: an OFX 1.x
// bank statement with its closing balance, a QIF bank account and a CSV with a header line.
QByteArray MakeOfxStatement(int count);
QByteArray MakeQifStatement(int count);
QByteArray MakeCsvStatement(int count);
// A camt.053 statement and an MT940 statement of one account.
QByteArray MakeCamtStatement(int count);
QByteArray MakeMt940Statement(int count);

// The statement written once per run into a temporary folder kept for the run; `extension` is
// "ofx", "qif", "csv", "xml" (camt.053) or "sta" (MT940).
QString CachedStatementFile(const QString &extension, int count);
