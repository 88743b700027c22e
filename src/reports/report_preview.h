#pragma once

#include "reports/report_builder.h"

#include <QString>

#include <memory>

class QWidget;
class Tdm;
class TCursorModel;
class TReportLayout;
class TfmReportPreview;

// What the main window knows when it prints: the calendar's state, the Transactions page's
// search text and, for the transaction view, its rows and caption.
struct TReportSource
{
    double calendarDate = 0; // the calendar's date; 0: the data module's FromDate
    bool dayMode = false;
    // The Transactions page's search box text, empty while it shows its placeholder.
    QString searchText;
    // ReportCaption: the transaction view's caption while it prints; it is the "period" line.
    QString caption;
    // The transaction view's rows; null: the working table (transactions) or quCategories.
    const TCursorModel *rows = nullptr;
};

// TfmMain.PrintPreviewReport: lays the report out over the open budget file and shows it in
// the preview (modal), from which the user prints or exports it. Nothing happens without an
// open budget file. Errors (a missing template, the engine's messages) are shown in a message
// box and never leave the data sets changed.
void PrintPreviewReport(Tdm &dm, TReportKind kind, QWidget *parent, const TReportSource &source);
// The same with the period taken from the data module (a single-day period prints as a day).
void PrintPreviewReport(Tdm &dm, TReportKind kind, QWidget *parent,
                        const QString &caption = QString());

// The preview window of a laid-out report (TfmReportPreview). The layout must outlive it.
std::unique_ptr<TfmReportPreview> CreateReportPreview(TReportLayout &layout, QWidget *parent);

// Exports with a progress window that can cancel; errors are shown in a message box. True when
// the file was written.
bool ExportReportWithProgress(TReportLayout &layout, const QString &fileName, QWidget *parent);
