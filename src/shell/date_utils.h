#pragma once

#include "shell/money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QtGlobal>

// Dates in records are day numbers: days since 30 December 1899, the fraction the time of day.
// Money in records is TMoney (money.h): exact ten-thousandths, as the budget file keeps them.

double DateToDouble(const QDate &date);
double DateTimeToDouble(const QDateTime &dateTime);
// An invalid QDate for values outside the years 1..9999 or not finite.
QDate DateFromDouble(double date);
QDateTime DateTimeFromDouble(double date);
// The whole day of a day number (the time of day cut off).
double DateOf(double date);
double Today();
double Now();

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS", the budget file's text forms.
QString DateToIso(double date);
QString DateTimeToIso(double date);
// Reads either form (a "T" separator is accepted too); false for anything else.
bool DateFromIso(const QString &text, double &date);

// The days a user can enter: each lies in a month the program can show (the day after the
// month must be a date too), and every one is a positive day number.
QDate MinUsableDate();
QDate MaxUsableDate();
// Strictly "YYYY-MM-DD" (nothing before or after) of a usable day; false otherwise.
bool UsableDateFromIso(const QString &text, QDate &date);

// Ten-thousandths, rounded half away from zero; saturates at the qint64 range.
qint64 MoneyFromDouble(double amount);
double MoneyToDouble(qint64 money);

// Amounts as grids and panels show them: group separators, two decimals (rounded half away
// from zero), "-" for negatives. Grids show zero as blank. FormatUnits takes any sum of
// ten-thousandths, also beyond one amount's cap.
QString FormatUnits(qint64 money, bool zeroAsBlank = false);
QString FormatUnits(TMoneySum money, bool zeroAsBlank = false);
// The one form of a sum with two decimals, which FormatUnits and the reports share: rounded half
// away from zero (RoundedCents), the locale's digits, point and groups, "-" for negatives and
// never "-0.00"; exact at any size.
QString FormatSum(TMoneySum money, const QLocale &locale);
QString FormatAmount(TMoney amount, bool zeroAsBlank = false);
QString FormatAmount(TMoneySum amount, bool zeroAsBlank = false);
QString FormatAmount(double amount, bool zeroAsBlank = false);
