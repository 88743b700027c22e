// The report as one HTML page per report page: fixed width, bands and texts placed where the
// printed page has them, no background, not centred.

#include "reports/report_export.h"

#include <QIODevice>

namespace {

// Every length is written with one decimal and a px unit, so 12.34 becomes "12.3px".
QString px(double v)
{
    return QString::number(v, 'f', 1) + QStringLiteral("px");
}

// The output is UTF-8, matching the charset declared in the page head.
void writeText(QIODevice &out, const QString &text)
{
    out.write(text.toUtf8());
}

// Positions are absolute within the page div, because the layout already gives each cell's final
// rectangle. A wrapping cell flows normally below a small top pad. A single-line cell gets a
// line-height equal to its height, which centres the text vertically. dir="auto" lets
// right-to-left text take its own direction, and the text is escaped.
QString cellHtml(const TReportCell &cell)
{
    QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;font-size:%5;")
                        .arg(px(cell.rect.left()), px(cell.rect.top()), px(cell.rect.width()),
                             px(cell.rect.height()), px(cell.pixels));
    if (cell.bold)
        style += QStringLiteral("font-weight:bold;");
    if (cell.italic)
        style += QStringLiteral("font-style:italic;");
    if (cell.right)
        style += QStringLiteral("text-align:right;");
    if (cell.wrap)
        style += QStringLiteral("white-space:normal;padding-top:2px;");
    else
        style += QStringLiteral("line-height:%1;").arg(px(cell.rect.height()));
    return QStringLiteral("<div class=\"c\" dir=\"auto\" style=\"%1\">%2</div>\n")
        .arg(style, cell.text.toHtmlEscaped());
}

} // namespace

// progress is called before each page with a zero-based index. Returning false stops the writer
// with a partial document, which ExportReport discards. Each page is built and written separately,
// so only one page's markup is held at a time.
bool WriteReportHtml(TReportLayout &layout, QIODevice &out,
                     const std::function<bool(int, int)> &progress)
{
    const int count = layout.PageCount();
    const QString title =
        layout.Context().description.isEmpty() ? layout.Title() : layout.Context().description;
    writeText(out,
              QStringLiteral(
                  "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                  "<style>\n"
                  "body { margin: 0; color: #000; font-family: Arial, 'Liberation Sans', "
                  "'DejaVu Sans', 'WenQuanYi Micro Hei', sans-serif; }\n"
                  ".page { position: relative; width: %2; height: %3; overflow: hidden; "
                  "border-bottom: 1px dashed #808080; }\n"
                  ".b { position: absolute; box-sizing: border-box; }\n"
                  ".s { background: #c0c0c0; }\n"
                  ".c { position: absolute; box-sizing: border-box; padding: 0 2px; "
                  "overflow: hidden; white-space: nowrap; }\n"
                  "@media print { .page { border: none; page-break-after: always; } }\n"
                  "</style>\n</head>\n<body>\n")
                  .arg(title.toHtmlEscaped(), px(layout.PageWidth()), px(layout.PageHeight())));
    // PageCount has already paginated, so each Page(i) call replays only that page's layout.
    for (int i = 0; i < count; ++i) {
        if (progress && !progress(i, count))
            return false;
        const TReportPage page = layout.Page(i);
        QString html = QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(page.number);
        for (const TReportBand &band : page.bands) {
            // A band gets a div only when it has something visible: shading or a rule. Plain bands
            // add nothing but their cells.
            if (band.shaded || band.ruleAbove || band.ruleBelow) {
                QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(px(band.rect.left()), px(band.rect.top()),
                                         px(band.rect.width()), px(band.rect.height()));
                if (band.ruleAbove)
                    style += QStringLiteral("border-top:1px solid #000;");
                if (band.ruleBelow)
                    style += QStringLiteral("border-bottom:1px solid #000;");
                html += QStringLiteral("<div class=\"b%1\" style=\"%2\"></div>\n")
                            .arg(band.shaded ? QStringLiteral(" s") : QString(), style);
            }
            // The swatch is a bordered box filled with the colour's name, which QColor gives in
            // #rrggbb form.
            if (band.swatch)
                html += QStringLiteral("<div class=\"b\" style=\"left:%1;top:%2;width:%3;"
                                       "height:%4;border:1px solid #000;background:%5\"></div>\n")
                            .arg(px(band.swatchRect.left()), px(band.swatchRect.top()),
                                 px(band.swatchRect.width()), px(band.swatchRect.height()),
                                 band.swatch->name());
            for (const TReportCell &cell : band.cells) {
                // Empty cells produce no div.
                if (!cell.text.isEmpty())
                    html += cellHtml(cell);
            }
        }
        html += QStringLiteral("</div>\n");
        writeText(out, html);
    }
    writeText(out, QStringLiteral("</body>\n</html>\n"));
    // Reaching this point means every page was written.
    return true;
}
