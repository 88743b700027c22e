#pragma once

#include "reports/report_error.h"

#include <QLocale>
#include <QString>

class Tdm;
class TCursorModel;

// CSV files of the open budget file for spreadsheet programs: UTF-8 with a byte-order mark
// (which spreadsheet programs read as UTF-8), lines ended by CR LF, fields separated by the
// locale's list separator (";" where the decimal separator is ",", else ","), a header line of
// column titles, amounts with group separators and two decimals (a single space for zero).
//
// Files are written beside the target and renamed over it when complete: a failure leaves the
// target as it was. Failures throw TReportError with a message for the user.

// Quotes a field: double quotes doubled, and the whole value enclosed in double quotes when it
// holds a line feed, a carriage return, a double quote, a comma or the separator.
QString PrepareCSVValue(const QString &text, QChar separator = QLatin1Char(','));
// A text a spreadsheet would run as a formula (starting with "=", "+", "-", "@", a tab or a
// carriage return) gets a leading apostrophe, unless it is a plain number of the locale.
QString FormulaSafeCSVValue(const QString &text, const QLocale &locale);

// The working transactions as the grid shows them (filter and order): Date, Category, Notes,
// In, Out. `rows` null: the working table tmTransactions.
void ExportTransactionsToFile(Tdm &dm, const QString &fileName, const TCursorModel *rows = nullptr,
                              const QLocale &locale = QLocale());
// The working period's transactions in the working table's unsorted order (by date), read and
// written row by row: a month of any size takes little memory.
void ExportPeriodTransactionsToFile(Tdm &dm, const QString &fileName,
                                    const QLocale &locale = QLocale());
// The category totals of the period (every row of quCategories, in its order, the search
// filter not applied): Year/Month (of `date`), Category, Group, Type, Count, In, Out, YTD_In,
// YTD_Out, YTD_Net.
void ExportCategoriesSummaryToFile(Tdm &dm, const QString &fileName, double date,
                                   const QLocale &locale = QLocale());

// The budget table of a year: Category, Group, Type, the budget of each month of the year
// ("2024-01" ...; empty where there is none) and the year's total; every category, expenses
// first, each kind in name order.
void ExportBudgetToFile(Tdm &dm, const QString &fileName, int year,
                        const QLocale &locale = QLocale());
