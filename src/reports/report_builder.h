#pragma once

#include "reports/report_layout.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

class Tdm;
class TCursorModel;

// The printed reports and their templates.
enum class TReportKind
{
    Transactions,    // "REP_TRANSACTIONS"
    Summary,         // "REP_CATEGORIES_SIMPLE"
    SummaryYTD,      // "REP_CATEGORIES"
    Summary12Months, // "REP_CATEGORIES_12MONTHS"
    Colors           // "REP_CATEGORIES_GROUP"
};

QString ReportTemplateName(TReportKind kind);
// The command line's names: transactions, summary, summary-ytd, summary-12m, colors.
std::optional<TReportKind> ReportKindOf(const QString &name);
// The title a command gives its report (the preview window's and the PDF's title).
QString ReportDescription(TReportKind kind, const TReportTexts &texts);

// The calendar's month as "March, 2024".
QString ReportMonthText(double date, const QLocale &locale);
// The "period" variable: the caption when one is set; else the day (day mode) or the month,
// followed by ", search for "text"" while a search text is active.
QString ReportPeriodText(const TReportTexts &texts, const QString &caption, bool dayMode,
                         double date, const QString &searchText, const QLocale &locale);

struct TReportRequest
{
    TReportKind kind = TReportKind::Transactions;
    QString period;  // the "period" variable
    QString period1; // the "period1" variable (the calendar's month)
    // The rows as a grid shows them: the transaction view's rows for a transaction report, the
    // category totals as shown for the plain summary. Null: the working table, quCategories.
    const TCursorModel *rows = nullptr;
    QString description; // empty: ReportDescription
    QLocale locale;
};

// Lays out a report over the open budget file. The grouped summaries are (re)read for the
// data module's period and sorted by their groups. Null when no budget file is open. Throws
// TReportError for a missing or broken template and the engine's errors as TDatabaseError.
std::unique_ptr<TReportLayout> MakeReport(Tdm &dm, const TReportRequest &request,
                                          const TReportTexts &texts);
