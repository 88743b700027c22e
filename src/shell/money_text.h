#pragma once

#include "shell/date_utils.h"
#include "shell/money.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Exact money as text and back, in ten-thousandths, never through a double.

// Text is read by MoneyGrammar (money.h); TMoney::MaxUnits is the largest amount kept.

// "1234.50", "-0.05", "0.1234": "." as the point, at least two decimals and as many more (up to
// four) as the amount needs.
QString MoneyText(qint64 money);
// The same of a sum, exact also beyond 64 bits.
QString MoneyText(TMoneySum money);
// The same appended to UTF-8 (or Latin-1) bytes.
void AppendMoneyText(QByteArray &out, qint64 money);
// The same written to `out` (at least MoneyCharsSize bytes); the number of bytes written.
constexpr int MoneyCharsSize = 32;
int MoneyChars(qint64 money, char *out);
