#pragma once

#include "shell/date_utils.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Exact money as text and back, in ten-thousandths, never through a double.

// MaxMoney, the largest amount a budget file takes, is in date_utils.h.

// "1234.50", "-0.05", "0.1234": "." as the point, at least two decimals and as many more (up to
// four) as the amount needs.
QString MoneyText(qint64 money);
// The same appended to UTF-8 (or Latin-1) bytes.
void AppendMoneyText(QByteArray &out, qint64 money);
// The same written to `out` (at least MoneyCharsSize bytes); the number of bytes written.
constexpr int MoneyCharsSize = 32;
int MoneyChars(qint64 money, char *out);

// Reads "[+-]digits[point digits][e[+-]digits]" with `point` as the decimal point and `group`
// (when not null) allowed between digits before the point. Rounds half away from zero to four
// decimals. False (money 0) for anything else and for amounts beyond MaxMoney.
bool ParseMoney(QStringView text, QChar point, QChar group, qint64 &money);
