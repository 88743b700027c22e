/*
 * Paints laid-out report pages with QPainter. PaintReport gets the page count from the layout and
 * clamps the requested range. It scales the painter from report pixels (96 per inch) to the
 * device's logical DPI, then builds each page with TReportLayout::Page and hands it to
 * PaintReportPage. PaintReportPage draws each band's shading, swatch and rules first and its cells
 * last, through paintCell, which takes fonts and metrics from a cache that lives for the whole
 * process.
 */
#include "reports/report_painter.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <unordered_map>

namespace {

// Inset in report pixels on the left and right of every cell, and at the top of wrapped cells
// only.
constexpr double Padding = 2;

struct CachedFont
{
    QFont font;
    QFontMetricsF metrics;
};

// A report uses a handful of fonts; they are made once (painting runs on the GUI thread).
const CachedFont &fontOf(int pixels, bool bold, bool italic)
{
    // Never destroyed: the fonts must not outlive the application object at exit. A node map
    // keeps the references it hands out valid.
    static auto *cache = new std::unordered_map<int, CachedFont>;
    // Style takes the low two bits, so each non-negative size and style gets its own key: 12 px
    // bold, not italic gives 12*4 + 2 = 50.
    const int key = pixels * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
    auto it = cache->find(key);
    if (it == cache->end()) {
        const QFont font = ReportFont(pixels, bold, italic);
        it = cache->emplace(key, CachedFont{font, QFontMetricsF(font)}).first;
    }
    return it->second;
}

void paintCell(QPainter &painter, const TReportCell &cell)
{
    if (cell.text.isEmpty())
        return;
    const CachedFont &font = fontOf(cell.pixels, cell.bold, cell.italic);
    painter.setFont(font.font);
    // Unwrapped text is centred vertically in the full height, so only wrapped text gets top
    // padding; the bottom is never inset.
    const QRectF inner = cell.rect.adjusted(Padding, cell.wrap ? Padding : 0, -Padding, 0);
    QTextOption option;
    // Right-to-left names read right to left; the column keeps its own alignment.
    option.setTextDirection(cell.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute keeps left and right literal under a right-to-left direction, so a
    // right-to-left name in a left column still sits at the left edge.
    option.setAlignment((cell.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                        (cell.wrap ? Qt::AlignTop : Qt::AlignVCenter));
    if (cell.wrap) {
        option.setWrapMode(QTextOption::WordWrap);
        painter.drawText(inner, cell.text, option);
        return;
    }
    option.setWrapMode(QTextOption::NoWrap);
    // Text wider than the inner rectangle is cut with a trailing ellipsis, so it never runs into
    // the next column.
    const QString text = font.metrics.horizontalAdvance(cell.text) <= inner.width()
                             ? cell.text
                             : font.metrics.elidedText(cell.text, Qt::ElideRight, inner.width());
    painter.drawText(inner, text, option);
}

} // namespace

void PaintReportPage(QPainter &painter, const TReportPage &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TReportBand &band : page.bands) {
        if (band.shaded)
            painter.fillRect(band.rect, TReportLayout::ShadeColor());
        if (band.swatch) {
            painter.setPen(QPen(Qt::black, 0.5));
            painter.setBrush(*band.swatch);
            painter.drawRect(band.swatchRect);
            painter.setBrush(Qt::NoBrush);
        }
        // Rules get a 1-pixel pen after the swatch's half-pixel border.
        painter.setPen(QPen(Qt::black, 1));
        if (band.ruleAbove)
            painter.drawLine(band.rect.topLeft(), band.rect.topRight());
        if (band.ruleBelow)
            painter.drawLine(band.rect.bottomLeft(), band.rect.bottomRight());
        // Cells come after the fill and the rules, so text lies on top of the shading.
        painter.setPen(Qt::black);
        for (const TReportCell &cell : band.cells)
            paintCell(painter, cell);
    }
    painter.restore();
}

bool PaintReport(TReportLayout &layout, QPagedPaintDevice &device, QPainter &painter,
                 const std::function<bool(int page, int count)> &progress, int first, int last)
{
    const int count = layout.PageCount();
    // With no pages, first becomes 0 and last becomes -1, so the loop does not run and the call
    // returns true.
    first = std::clamp(first, 0, std::max(0, count - 1));
    // For example, with 5 pages, first 7 and last -1 both become 4, so one page is painted.
    last = last < 0 ? count - 1 : std::min(last, count - 1);
    painter.save();
    // A 1200 dpi device gives a scale of 12.5.
    painter.scale(device.logicalDpiX() / 96.0, device.logicalDpiY() / 96.0);
    bool completed = true;
    for (int i = first; i <= last; ++i) {
        // Progress is asked before each page with its 0-based index, so a stop skips that page
        // while earlier pages stay painted.
        if (progress && !progress(i, count)) {
            completed = false;
            break;
        }
        // The device already holds a page when painting starts, so a new page is added only
        // between pages.
        if (i > first)
            device.newPage();
        // Page lays out only this page, so at most one page is held at a time.
        PaintReportPage(painter, layout.Page(i));
    }
    painter.restore();
    return completed;
}
