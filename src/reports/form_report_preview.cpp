/*
 * Shows a laid-out report page by page in a dialog and prints or exports it. The constructor
 * builds the toolbar and a printer whose page matches the report template, then render() paints
 * the current page into an image at the current zoom. SetPage and SetZoom clamp their input and
 * re-render, and render also updates the page box and enables the navigation and zoom actions.
 * Printing goes through PrintTo, which paints the chosen range with PaintReport under a
 * cancellable progress dialog; exporting hands the chosen file to ExportReportWithProgress.
 */
#include "reports/form_report_preview.h"

#include "reports/report_layout.h"
#include "reports/report_painter.h"
#include "reports/report_preview.h"
#include "shell/utils.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Zoom limits shared by SetZoom and the enabling of the zoom actions.
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 4.0;
constexpr int PageMargin = 24; // grey around the page

} // namespace

TfmReportPreview::TfmReportPreview(TReportLayout &layout, QWidget *parent)
    : QDialog(parent)
    , m_layout(layout)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("fmReportPreview"));
    setWindowTitle(layout.Context().description);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    const TReportTemplate &tpl = layout.Template();
    // The report places everything itself, margins included.
    m_printer->setFullPage(true);
    // The page size is the template's, in millimetres, with zero margins; together with
    // setFullPage the report can use the whole sheet.
    m_printer->setPageLayout(
        QPageLayout(QPageSize(QSizeF(tpl.pageWidthMm, tpl.pageHeightMm), QPageSize::Millimeter),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    m_printer->setDocName(layout.Context().description);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("tbPreview"));
    QStyle *s = style();
    // Adds an action with its shortcut and a tooltip naming the shortcut when there is one, e.g.
    // "Print... (Ctrl+P)" on a platform that writes it so.
    auto add = [&](const QString &text, const QIcon &icon, const QKeySequence &key,
                   const std::function<void()> &slot) {
        QAction *a = toolBar->addAction(icon, text);
        a->setShortcut(key);
        a->setToolTip(key.isEmpty() ? text
                                    : QStringLiteral("%1 (%2)").arg(
                                          text, key.toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The desktop's icons where it has them; the commands also show their names.
    actionPrint =
        add(QStringLiteral("Print..."), QIcon::fromTheme(QStringLiteral("document-print")),
            QKeySequence::Print, [this] { print(); });
    actionPageSetup = add(QStringLiteral("Page Setup..."),
                          QIcon::fromTheme(QStringLiteral("document-page-setup")), QKeySequence(),
                          [this] { pageSetup(); });
    actionExport = add(QStringLiteral("Export..."),
                       QIcon::fromTheme(QStringLiteral("document-save-as"),
                                        s->standardIcon(QStyle::SP_DialogSaveButton)),
                       QKeySequence::Save, [this] { exportReport(); });
    // Only the three file commands show their text beside the icon.
    for (QAction *a : {actionPrint, actionPageSetup, actionExport})
        if (auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addSeparator();
    actionZoomIn = toolBar->addAction(QStringLiteral("Zoom In"));
    // Ctrl+= is a second zoom-in shortcut beside the platform's own key.
    actionZoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // Each step multiplies or divides by 1.25, e.g. 1.0 to 1.25 to 1.5625, clamped to the zoom
    // limits.
    connect(actionZoomIn, &QAction::triggered, this, [this] { SetZoom(m_zoom * 1.25); });
    actionZoomOut = toolBar->addAction(QStringLiteral("Zoom Out"));
    actionZoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(actionZoomOut, &QAction::triggered, this, [this] { SetZoom(m_zoom / 1.25); });
    actionFitWidth = toolBar->addAction(QStringLiteral("Page Width"));
    connect(actionFitWidth, &QAction::triggered, this, &TfmReportPreview::FitWidth);
    actionFitPage = toolBar->addAction(QStringLiteral("Whole Page"));
    connect(actionFitPage, &QAction::triggered, this, &TfmReportPreview::FitPage);
    toolBar->addSeparator();
    actionFirst = add(QStringLiteral("First Page"), s->standardIcon(QStyle::SP_MediaSkipBackward),
                      QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { SetPage(0); });
    actionPrior =
        add(QStringLiteral("Previous Page"), s->standardIcon(QStyle::SP_MediaSeekBackward),
            QKeySequence(Qt::Key_PageUp), [this] { SetPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("edPage"));
    // The range is at least 1 so a report with no pages still has a valid box.
    m_pageBox->setRange(1, std::max(1, layout.PageCount()));
    // Without keyboard tracking the page changes on Enter or focus loss, not at each typed digit.
    m_pageBox->setKeyboardTracking(false);
    toolBar->addWidget(m_pageBox);
    m_countLabel = new QLabel(QStringLiteral(" / %1 ").arg(layout.PageCount()), this);
    toolBar->addWidget(m_countLabel);
    actionNext = add(QStringLiteral("Next Page"), s->standardIcon(QStyle::SP_MediaSeekForward),
                     QKeySequence(Qt::Key_PageDown), [this] { SetPage(m_page + 1); });
    actionLast = add(QStringLiteral("Last Page"), s->standardIcon(QStyle::SP_MediaSkipForward),
                     QKeySequence(Qt::CTRL | Qt::Key_End), [this] { SetPage(PageCount() - 1); });
    // The box is one-based and pages are zero-based.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { SetPage(value - 1); });

    m_view = new QLabel(this);
    m_view->setObjectName(QStringLiteral("laPage"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("saPage"));
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(toolBar);
    box->addWidget(m_scroll, 1);

    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // Wide enough for one page, its grey margins and some room, but never wider than the screen;
    // e.g. a 600-pixel page on a large screen gives 688.
    resize(std::min(int(layout.PageWidth()) + 2 * PageMargin + 40, screen.width() - 40),
           std::min(screen.height() - 60, 1000));
    render();
}

TfmReportPreview::~TfmReportPreview() = default;

int TfmReportPreview::PageCount() const
{
    return m_layout.PageCount();
}

void TfmReportPreview::SetPage(int index)
{
    // E.g. -1 becomes 0 and a number past the end becomes the last page; with no pages the result
    // is 0.
    index = std::clamp(index, 0, std::max(0, PageCount() - 1));
    // Re-rendering is skipped only when the page is unchanged and an image already exists.
    if (index == m_page && !m_image.isNull())
        return;
    m_page = index;
    render();
    // A new page starts scrolled to its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TfmReportPreview::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    // Tiny differences are ignored, so a fit that lands on the current zoom does not repaint.
    if (std::abs(zoom - m_zoom) < 1e-6)
        return;
    m_zoom = zoom;
    render();
}

void TfmReportPreview::FitWidth()
{
    // E.g. a viewport 848 pixels wide less 24 on each side leaves 800; a page 800 wide gives zoom
    // 1.0.
    SetZoom((m_scroll->viewport()->width() - 2.0 * PageMargin) / m_layout.PageWidth());
}

void TfmReportPreview::FitPage()
{
    // The smaller of the width and height ratios, so the whole page fits in both directions.
    SetZoom(std::min((m_scroll->viewport()->width() - 2.0 * PageMargin) / m_layout.PageWidth(),
                     (m_scroll->viewport()->height() - 2.0 * PageMargin) / m_layout.PageHeight()));
}

void TfmReportPreview::render()
{
    const qreal ratio = devicePixelRatioF();
    // The image is in device pixels: at ratio 2 and zoom 1 a 600 by 800 page gives 1200 by 1600,
    // and setting the ratio on the image shows it at 600 by 800.
    const QSize size(int(std::lround(m_layout.PageWidth() * m_zoom * ratio)),
                     int(std::lround(m_layout.PageHeight() * m_zoom * ratio)));
    m_image = QImage(size, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::white);
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(m_zoom, m_zoom);
        PaintReportPage(painter, m_layout.Page(m_page));
    }
    m_view->setPixmap(QPixmap::fromImage(m_image));
    // The label is kept at least as large as the page plus its margins, so the scroll area scrolls
    // instead of shrinking it.
    m_view->setMinimumSize(size / ratio + QSize(2 * PageMargin, 2 * PageMargin));
    // Signals are blocked so setting the box does not call SetPage back.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page + 1);
    actionFirst->setEnabled(m_page > 0);
    actionPrior->setEnabled(m_page > 0);
    actionNext->setEnabled(m_page + 1 < PageCount());
    actionLast->setEnabled(m_page + 1 < PageCount());
    actionZoomIn->setEnabled(m_zoom < MaxZoom);
    actionZoomOut->setEnabled(m_zoom > MinZoom);
}

bool TfmReportPreview::PrintTo(QPrinter &printer)
{
    // All pages by default, with -1 as the last index; a range from 2 to 5 gives first 1 and last
    // 4, and Current Page gives just the page on screen.
    int first = 0, last = -1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    QProgressDialog progress(this);
    progress.setWindowTitle(windowTitle());
    // The progress dialog appears only if painting takes longer than 500 ms.
    progress.setMinimumDuration(500);
    // Without auto reset the dialog does not reset itself when the value reaches the maximum.
    progress.setAutoReset(false);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The callback updates maximum and value for each page and returns false once the user
    // cancels.
    const bool completed = PaintReport(
        m_layout, printer, painter,
        [&progress](int page, int count) {
            progress.setMaximum(count);
            progress.setValue(page);
            return !progress.wasCanceled();
        },
        first, last);
    // An incomplete job is aborted.
    if (!completed)
        printer.abort();
    painter.end();
    return completed;
}

void TfmReportPreview::print()
{
    QPrintDialog dialog(m_printer.get(), this);
    // The dialog offers the current page as a choice and pages 1 to PageCount.
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialog.setMinMax(1, PageCount());
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(*m_printer);
}

void TfmReportPreview::pageSetup()
{
    // Settings chosen here stay on the shared printer for the next print.
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void TfmReportPreview::exportReport()
{
    const QString pdf = QStringLiteral("PDF (*.pdf)");
    const QString html = QStringLiteral("HTML (*.html *.htm)");
    const QString rtf = QStringLiteral("RTF (*.rtf)");
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("reportExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({pdf, html, rtf});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(GetDocumentsFolder());
    // The report's description is the suggested file name.
    dialog.selectFile(m_layout.Context().description);
    // The default suffix follows the file type, so a bare name gets the matching extension.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        dialog.setDefaultSuffix(filter == html  ? QStringLiteral("html")
                                : filter == rtf ? QStringLiteral("rtf")
                                                : QStringLiteral("pdf"));
    });
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ExportReportWithProgress(m_layout, dialog.selectedFiles().constFirst(), this);
}
