#pragma once

#include "shell/amount_text.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

// What the user typed into the quick entry panel or the transaction dialog, checked before
// anything is stored: every field that cannot be stored as it stands gets a problem, nothing is
// cut or rounded silently.
namespace TransactionEntry {

// The notes column holds 200 characters.
constexpr int NotesLength = 200;
// The dates the entry fields accept; a stored date outside them is shown but must be changed.
QDate FirstDate(); // 1 January 1900
QDate LastDate();  // 31 December 9998

enum class Field
{
    Date,
    Category,
    Notes,
    Amount
};

enum class Problem
{
    DateOutOfRange,
    NoCategory,
    NotesTooLong,
    AmountUnreadable,
    AmountNegative,
    AmountTooManyDecimals,
    AmountTooLarge,
    DateUnreadable // the date field's text is not a date (an invalid QDate)
};

struct Issue
{
    Field field;
    Problem problem;
};

struct Input
{
    QDate date;
    // The chosen entry's id: 0 "Unknown", above 0 a category; below 0 nothing usable chosen
    // (no selection, or the "Add new..." entry).
    int categoryId = 0;
    QString notes;
    QString amountText;
};

// The problems in the order of the fields (date, category, notes, amount); empty when the entry
// can be stored. `amount` receives the amount in ten-thousandths when it could be read.
QList<Issue> Check(const Input &input, const QLocale &locale, qint64 &amount);

Field FieldOf(Problem problem);

} // namespace TransactionEntry
