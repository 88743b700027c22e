/*
 * Shows and exports reports for the main window. PrintPreviewReport checks the connection and
 * fills a TReportRequest from the source's date, day mode, search text and caption. It asks
 * MakeReport for a layout and runs its pagination under a wait cursor, and report or database
 * errors go to a message box. The layout then backs a modal preview dialog that keeps a reference
 * to it. ExportReportWithProgress picks the format from the file name and feeds ExportReport's
 * per-page progress into a dialog that can cancel.
 */
#include "reports/report_preview.h"

#include "data/data_module.h"
#include "reports/form_report_preview.h"
#include "reports/report_export.h"
#include "reports/report_texts.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/sql_engine.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

bool ExportReportWithProgress(TReportLayout &layout, const QString &fileName, QWidget *parent)
{
    // The format comes from the file name alone; any other name stops before anything is written.
    const std::optional<TReportFileFormat> format = ReportFileFormatOf(fileName);
    if (!format) {
        ShowMessageBox(QStringLiteral("Reports are exported as PDF (.pdf), HTML (.html) or RTF "
                                      "(.rtf) files."),
                       Mb::IconError);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QProgressDialog progress(parent);
    progress.setWindowTitle(layout.Context().description);
    progress.setLabelText(QDir::toNativeSeparators(fileName));
    // The window shows only if the export lasts longer than half a second.
    progress.setMinimumDuration(500);
    // With auto-reset off, reaching the maximum leaves the dialog as it is instead of resetting
    // it.
    progress.setAutoReset(false);
    bool written = false;
    try {
        // The maximum is set again on each call, and a cancel returns false so that ExportReport
        // stops.
        written = ExportReport(layout, fileName, *format, [&progress](int page, int count) {
            progress.setMaximum(count);
            progress.setValue(page);
            return !progress.wasCanceled();
        });
    } catch (const TReportError &e) {
        // The wait cursor is restored and the progress window closed before the message box
        // appears, so neither stays over it.
        QApplication::restoreOverrideCursor();
        progress.close();
        ShowMessageBox(e.message(), Mb::IconError);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return written;
}

std::unique_ptr<TfmReportPreview> CreateReportPreview(TReportLayout &layout, QWidget *parent)
{
    return std::make_unique<TfmReportPreview>(layout, parent);
}

void PrintPreviewReport(Tdm &dm, TReportKind kind, QWidget *parent, const TReportSource &source)
{
    if (!dm.CheckConnection())
        return;
    const TReportTexts texts = TReportTexts::ForLanguage(dm);
    const QLocale locale;
    // A calendar date of 0 or less falls back to the data module's FromDate.
    const double date = source.calendarDate > 0 ? source.calendarDate : dm.FromDate;
    TReportRequest request;
    request.kind = kind;
    request.rows = source.rows;
    request.locale = locale;
    // period and period1 supply the context's "period" and "period1" variables.
    request.period =
        ReportPeriodText(texts, source.caption, source.dayMode, date, source.searchText, locale);
    request.period1 = ReportMonthText(date, locale);
    // With an empty caption the request keeps its own description.
    if (!source.caption.isEmpty())
        request.description = source.caption;
    std::unique_ptr<TReportLayout> layout;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        layout = MakeReport(dm, request, texts);
        // PageCount runs the pass over every row here, inside the try, so errors raised while
        // paginating are caught and shown before any dialog opens.
        if (layout)
            layout->PageCount();
        QApplication::restoreOverrideCursor();
    } catch (const TReportError &e) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(e.message(), Mb::IconError);
        return;
    } catch (const TDatabaseError &e) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(e.message(), Mb::IconError);
        return;
    }
    // MakeReport may give no layout without throwing; then nothing is shown.
    if (!layout)
        return;
    const std::unique_ptr<TfmReportPreview> dialog = CreateReportPreview(*layout, parent);
    // The dialog is declared after the layout, so it is destroyed first and the layout outlives
    // it.
    dialog->exec();
}

void PrintPreviewReport(Tdm &dm, TReportKind kind, QWidget *parent, const QString &caption)
{
    TReportSource source;
    source.calendarDate = dm.FromDate;
    // A span of at most one day is day mode: FromDate 45000 and ToDate 45001 differ by 1.0.
    source.dayMode = dm.ToDate - dm.FromDate <= 1.0;
    source.caption = caption;
    PrintPreviewReport(dm, kind, parent, source);
}
