// The report as RTF: each band one table row with the cells where the printed page has them,
// pages separated by page breaks, the page headers and footers as text.

#include "reports/report_export.h"

#include "reports/report_format.h"

#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to whole twips, so a 10-pixel width becomes 150 twips and a 0.7-pixel one 11.
constexpr double TwipsPerPixel = 15.0; // 1440 twips per inch, 96 report pixels per inch

int twips(double pixels)
{
    return int(std::lround(pixels * TwipsPerPixel));
}

QByteArray escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            // Other control characters below space are dropped.
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // UTF-16 units as signed numbers, with "?" for readers without Unicode.
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return out;
}

// Entries of the RTF colour table in order: black, then the shade colour, then each swatch colour
// the first time it is asked for.
struct Palette
{
    QList<QRgb> colors{qRgb(0, 0, 0), TReportLayout::ShadeColor().rgb()};
    int indexOf(const QColor &c)
    {
        // Alpha is forced to opaque, so a colour matches its entry whatever its alpha. The table's
        // empty automatic entry comes first, which makes black index 1 and the shade colour 2, as
        // the shaded bands' \clcbpat2 expects.
        qsizetype i = colors.indexOf(c.rgb() | 0xFF000000u);
        if (i < 0) {
            colors.append(c.rgb() | 0xFF000000u);
            i = colors.size() - 1;
        }
        return int(i) + 1; // entry 0 is the automatic colour
    }
};

// One table row of a band's cells that share a top edge.
QByteArray tableRow(const TReportBand &band, const std::vector<const TReportCell *> &texts,
                    bool withSwatch, bool ruleAbove, bool ruleBelow, double height,
                    double marginLeft, Palette &palette)
{
    struct Cell
    {
        double left, right;
        const TReportCell *text;
        std::optional<QColor> fill;
    };
    std::vector<Cell> cells;
    for (const TReportCell *c : texts)
        cells.push_back({c->rect.left(), c->rect.right(), c, std::nullopt});
    if (withSwatch && band.swatch)
        cells.push_back({band.swatchRect.left(), band.swatchRect.right(), nullptr, band.swatch});
    std::sort(cells.begin(), cells.end(),
              [](const Cell &a, const Cell &b) { return a.left < b.left; });
    // Cells never overlap in a row: gaps get empty cells, overlaps are cut.
    std::vector<Cell> row;
    // Walks left to right from the band's left edge. With a band from 0 to 100 and cells 10–40 and
    // 30–60, the row becomes an empty 0–10, then 10–40, the second cell cut to 40–60, and an empty
    // 60–100. Gaps of half a pixel or less are not filled.
    double x = band.rect.left();
    for (Cell c : cells) {
        c.left = std::max(c.left, x);
        if (c.right <= c.left)
            continue;
        if (c.left > x + 0.5)
            row.push_back({x, c.left, nullptr, std::nullopt});
        row.push_back(c);
        x = c.right;
    }
    if (band.rect.right() > x + 0.5)
        row.push_back({x, band.rect.right(), nullptr, std::nullopt});
    if (row.empty())
        return QByteArray();

    // Rows at least as tall as on the page: a word processor with other font metrics may grow
    // them, never cut a long note.
    QByteArray out = "\\trowd\\trgaph30\\trleft" +
                     QByteArray::number(twips(band.rect.left() - marginLeft)) + "\\trrh" +
                     QByteArray::number(twips(height));
    // Each cell definition holds the optional top and bottom rules, then either a fully bordered
    // swatch fill from the palette or the shade colour for a shaded band, then vertical centring
    // and the right edge in twips from the left margin, the same origin \trleft uses.
    for (const Cell &c : row) {
        if (ruleAbove)
            out += "\\clbrdrt\\brdrs\\brdrw10";
        if (ruleBelow)
            out += "\\clbrdrb\\brdrs\\brdrw10";
        if (c.fill)
            out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\clcbpat" +
                   QByteArray::number(palette.indexOf(*c.fill));
        else if (band.shaded)
            out += "\\clcbpat2";
        out += "\\clvertalc\\cellx" + QByteArray::number(twips(c.right - marginLeft));
    }
    out += '\n';
    for (const Cell &c : row) {
        out += "\\pard\\intbl";
        if (c.text) {
            const TReportCell &t = *c.text;
            out += t.right ? "\\qr" : "\\ql";
            if (t.text.isRightToLeft())
                out += "\\rtlpar";
            // Font size in half-points. Report pixels are 1/96 inch, so 12 pixels make 9 points,
            // which is \fs18.
            out += "\\f0\\fs" + QByteArray::number(int(std::lround(t.pixels * 0.75 * 2)));
            if (t.bold)
                out += "\\b";
            if (t.italic)
                out += "\\i";
            out += ' ' + escaped(t.text);
            if (t.bold)
                out += "\\b0";
            if (t.italic)
                out += "\\i0";
        } else {
            // An empty cell gets a 1-point font so its paragraph does not make the row taller.
            out += "\\fs2 ";
        }
        out += "\\cell\n";
    }
    out += "\\row\n";
    return out;
}

// A band as table rows, one per line of cells (the page header has two).
QByteArray bandRows(const TReportBand &band, double marginLeft, Palette &palette)
{
    // The distinct top edges of the band's cells, in ascending order; each one gives one table
    // row.
    std::vector<double> tops;
    for (const TReportCell &c : band.cells)
        if (std::find(tops.begin(), tops.end(), c.rect.top()) == tops.end())
            tops.push_back(c.rect.top());
    std::sort(tops.begin(), tops.end());
    // A band without cells still yields one row, so its height stays on the page.
    if (tops.empty())
        tops.push_back(band.rect.top());
    QByteArray out;
    for (size_t i = 0; i < tops.size(); ++i) {
        std::vector<const TReportCell *> texts;
        for (const TReportCell &c : band.cells)
            if (c.rect.top() == tops[i])
                texts.push_back(&c);
        // The first row starts at the band's top, each row ends where the next starts, and the
        // last ends at the band's bottom: tops 100 and 118 in a band from 95 to 140 give heights
        // 23 and 22. The swatch and the rule above go only to the first row, the rule below only
        // to the last.
        const double top = i == 0 ? band.rect.top() : tops[i];
        const double bottom = i + 1 < tops.size() ? tops[i + 1] : band.rect.bottom();
        out += tableRow(band, texts, i == 0, band.ruleAbove && i == 0,
                        band.ruleBelow && i + 1 == tops.size(), bottom - top, marginLeft, palette);
    }
    return out;
}

} // namespace

// Writes the header first, then each page's bands in order. Returns false as soon as progress
// declines a page; what was written up to then stays in the device.
bool WriteReportRtf(TReportLayout &layout, QIODevice &out,
                    const std::function<bool(int, int)> &progress)
{
    const TReportTemplate &tpl = layout.Template();
    const double marginLeft = tpl.marginLeftMm * TReportLayout::PixelsPerMm;
    // Colours must be declared before the text: the swatches' colours come from the rows.
    Palette palette;
    for (const auto &group : tpl.groups) {
        if (!group.colorShape)
            continue;
        for (int r = 0; r < layout.Rows().Count(); ++r)
            palette.indexOf(ReportFormat::PaperColor(layout.Rows().Value(r, group.key).toString()));
    }
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                      "Arial;}}\n{\\colortbl;";
    for (const QRgb c : palette.colors)
        head += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                "\\blue" + QByteArray::number(qBlue(c)) + ';';
    head += "}\n";
    const QString title =
        layout.Context().description.isEmpty() ? layout.Title() : layout.Context().description;
    head += "{\\info{\\title " + escaped(title) + "}}\n";
    // Millimetres to twips: 215.9 mm gives 12240 and 10 mm gives 567.
    auto mm = [](double v) { return QByteArray::number(int(std::lround(v * 1440 / 25.4))); };
    head += "\\paperw" + mm(tpl.pageWidthMm) + "\\paperh" + mm(tpl.pageHeightMm) + "\\margl" +
            mm(tpl.marginLeftMm) + "\\margr" + mm(tpl.marginRightMm) + "\\margt" +
            mm(tpl.marginTopMm) + "\\margb" + mm(tpl.marginBottomMm) + "\\viewkind1\n";
    out.write(head);
    const int count = layout.PageCount();
    for (int i = 0; i < count; ++i) {
        if (progress && !progress(i, count))
            return false;
        const TReportPage page = layout.Page(i);
        QByteArray text;
        // Every page after the first starts with a page break in a 1-point paragraph.
        if (i > 0)
            text += "\\pard\\plain\\fs2\\page\\par\n";
        for (const TReportBand &band : page.bands)
            text += bandRows(band, marginLeft, palette);
        out.write(text);
    }
    // A closing empty paragraph, then the brace that ends the document group.
    out.write("\\pard\\plain\\fs2\\par\n}\n");
    return true;
}
