#pragma once

#include <QDialog>
#include <QImage>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class TReportLayout;

// The preview of a printed report: one page at a time, laid out when it is shown, so a report
// of thousands of pages opens on its first page at once. Offers print, page set-up, zoom,
// navigation (PageUp/PageDown, Ctrl+Home/End) and export to PDF, HTML or RTF. The layout must
// outlive the window.
class TfmReportPreview : public QDialog
{
    Q_OBJECT

public:
    TfmReportPreview(TReportLayout &layout, QWidget *parent = nullptr);
    ~TfmReportPreview() override;

    const TReportLayout &Layout() const { return m_layout; }
    int PageCount() const;
    int CurrentPage() const { return m_page; } // 0-based
    void SetPage(int index);
    // 1.0 shows the page at its printed size on a 96 dpi screen.
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    void FitWidth();
    void FitPage();
    // The current page as shown.
    const QImage &PageImage() const { return m_image; }
    QPrinter &Printer() { return *m_printer; }
    // Prints the printer's page range (all pages when none is chosen) with a progress window;
    // false when cancelled.
    bool PrintTo(QPrinter &printer);

    QAction *actionPrint = nullptr;
    QAction *actionPageSetup = nullptr;
    QAction *actionExport = nullptr;
    QAction *actionZoomIn = nullptr;
    QAction *actionZoomOut = nullptr;
    QAction *actionFitWidth = nullptr;
    QAction *actionFitPage = nullptr;
    QAction *actionFirst = nullptr;
    QAction *actionPrior = nullptr;
    QAction *actionNext = nullptr;
    QAction *actionLast = nullptr;

private:
    void render();
    void print();
    void pageSetup();
    void exportReport();

    TReportLayout &m_layout;
    std::unique_ptr<QPrinter> m_printer;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_countLabel = nullptr;
    QImage m_image;
    int m_page = 0;
    double m_zoom = 1.0;
};
