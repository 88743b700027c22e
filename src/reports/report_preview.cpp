#include "reports/report_preview.h"

#include "data/data_module.h"
#include "reports/report_export.h"
#include "reports/report_painter.h"
#include "reports/report_texts.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/sql_engine.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStyle>
#include <QToolBar>

namespace {

QString askExportFile(QWidget *parent, const QString &suggestedName)
{
    const QString pdf = QStringLiteral("PDF (*.pdf)");
    const QString html = QStringLiteral("HTML (*.html *.htm)");
    const QString rtf = QStringLiteral("RTF (*.rtf)");
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({pdf, html, rtf});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(GetDocumentsFolder());
    dialog.selectFile(suggestedName);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        dialog.setDefaultSuffix(filter == html  ? QStringLiteral("html")
                                : filter == rtf ? QStringLiteral("rtf")
                                                : QStringLiteral("pdf"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool ExportReportWithProgress(TReportLayout &layout, const QString &fileName, QWidget *parent)
{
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
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    bool written = false;
    try {
        written = ExportReport(layout, fileName, *format, [&progress](int page, int count) {
            progress.setMaximum(count);
            progress.setValue(page);
            return !progress.wasCanceled();
        });
    } catch (const TReportError &e) {
        QApplication::restoreOverrideCursor();
        progress.close();
        ShowMessageBox(e.message(), Mb::IconError);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return written;
}

std::unique_ptr<QPrintPreviewDialog> CreateReportPreview(TReportLayout &layout, QWidget *parent)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    const TReportTemplate &tpl = layout.Template();
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(
        QPageSize(QSizeF(tpl.pageWidthMm, tpl.pageHeightMm), QPageSize::Millimeter),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer->setDocName(layout.Context().description);
    auto dialog = std::make_unique<QPrintPreviewDialog>(printer.get(), parent);
    QPrintPreviewDialog *d = dialog.get();
    // The printer lives as long as the dialog that paints on it.
    QObject::connect(d, &QObject::destroyed, [printer] {});
    d->setWindowTitle(layout.Context().description);
    QObject::connect(d, &QPrintPreviewDialog::paintRequested, d, [&layout](QPrinter *target) {
        QPainter painter(target);
        PaintReport(layout, *target, painter);
    });
    if (QToolBar *toolBar = d->findChild<QToolBar *>()) {
        toolBar->addSeparator();
        QAction *exportAction =
            toolBar->addAction(d->style()->standardIcon(QStyle::SP_DialogSaveButton),
                               QStringLiteral("Export"));
        exportAction->setObjectName(QStringLiteral("actionExport"));
        exportAction->setToolTip(QStringLiteral("Export to PDF, HTML or RTF"));
        QObject::connect(exportAction, &QAction::triggered, d, [d, &layout] {
            const QString name = askExportFile(d, layout.Context().description);
            if (!name.isEmpty())
                ExportReportWithProgress(layout, name, d);
        });
    }
    d->resize(900, 760);
    return dialog;
}

void PrintPreviewReport(Tdm &dm, TReportKind kind, QWidget *parent, const TReportSource &source)
{
    if (!dm.CheckConnection())
        return;
    const TReportTexts texts = TReportTexts::ForLanguage(dm);
    const QLocale locale;
    const double date = source.calendarDate > 0 ? source.calendarDate : dm.FromDate;
    TReportRequest request;
    request.kind = kind;
    request.rows = source.rows;
    request.locale = locale;
    request.period =
        ReportPeriodText(texts, source.caption, source.dayMode, date, source.searchText, locale);
    request.period1 = ReportMonthText(date, locale);
    if (!source.caption.isEmpty())
        request.description = source.caption;
    std::unique_ptr<TReportLayout> layout;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        layout = MakeReport(dm, request, texts);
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
    if (!layout)
        return;
    const std::unique_ptr<QPrintPreviewDialog> dialog = CreateReportPreview(*layout, parent);
    dialog->exec();
}

void PrintPreviewReport(Tdm &dm, TReportKind kind, QWidget *parent, const QString &caption)
{
    TReportSource source;
    source.calendarDate = dm.FromDate;
    source.dayMode = dm.ToDate - dm.FromDate <= 1.0;
    source.caption = caption;
    PrintPreviewReport(dm, kind, parent, source);
}
