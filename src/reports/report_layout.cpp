/*
 * Lays out a template over its rows as pages of positioned bands and cells, measured in screen
 * pixels. Pagination is lazy: the first call to PageCount or Page walks all rows once with
 * fillPage in measuring mode, storing a copy of the cursor at each page start. A later Page(i)
 * copies that stored cursor and replays fillPage to build just that page. The cursor carries the
 * row, the position within the row's item sequence, the detail line count and the running sums per
 * group level, so a replay reproduces the same page. itemsOf expands each row into group footers,
 * group headers, column titles and the detail band by comparing group keys with the previous row.
 * apply then updates the sums as each item is placed.
 */
#include "reports/report_layout.h"

#include "reports/report_format.h"
#include "shell/date_utils.h"
#include "store/sql_engine.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Pixel sizes of the page title and of the small stamp and footer texts.
constexpr int TitlePixels = 19;
constexpr int SmallPixels = 11;
constexpr double Padding = 2;
// Fixed band heights in pixels. The footer height is reserved above the bottom margin on every
// page.
constexpr double HeaderHeight = 58;
constexpr double FooterHeight = 20;

struct FontCache
{
    QFont font;
    QFontMetricsF metrics;
};

const FontCache &cachedFont(int pixels, bool bold, bool italic)
{
    // Layout runs on the one GUI thread; a few sizes and styles are ever asked for.
    // Never destroyed: the fonts must not outlive the application object at exit. A node map
    // keeps the references it hands out valid.
    static auto *cache = new std::unordered_map<int, FontCache>;
    // Both style flags fit in the low two bits, so each size and style has its own key. For
    // example, 10 px bold italic gives 43 and 10 px plain gives 40.
    const int key = pixels * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
    auto it = cache->find(key);
    if (it == cache->end()) {
        const QFont f = ReportFont(pixels, bold, italic);
        // emplace inserts the font and its metrics once; later calls return the cached entry.
        it = cache->emplace(key, FontCache{f, QFontMetricsF(f)}).first;
    }
    return it->second;
}

} // namespace

QFont ReportFont(int pixels, bool bold, bool italic)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // The families are a fallback list for glyphs the first family lacks, ending with a symbol
    // font.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Symbola")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    // Unhinted metrics scale linearly, so what is measured here fits on any printer.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

TReportLayout::TReportLayout(TReportTemplate tpl, std::unique_ptr<TReportRows> rows,
                             TReportTexts texts, TReportContext context)
    : m_tpl(std::move(tpl))
    , m_rows(std::move(rows))
    , m_texts(std::move(texts))
    , m_context(std::move(context))
{
    // Column positions are computed once. The first column starts at the left margin plus the
    // detail indent, and each later column starts where the previous one ends; widths 100 and 80
    // give x0, x0+100 and x0+180 for a third column.
    double x = m_tpl.marginLeftMm * PixelsPerMm + m_tpl.detailIndent;
    for (const auto &column : m_tpl.columns) {
        m_columnX.push_back(x);
        x += column.width;
    }
}

TReportLayout::~TReportLayout() = default;

QString TReportLayout::Title() const
{
    // Row -1 means no row is current, so only text and context variables can expand.
    return expand(m_tpl.title, -1);
}

// PageCount is not const because the first call runs the full pagination.
int TReportLayout::PageCount()
{
    paginate();
    return int(m_pageStarts.size());
}

TReportPage TReportLayout::Page(int index)
{
    paginate();
    TReportPage page;
    // An index out of range yields an empty page whose number stays at its default.
    if (index < 0 || index >= int(m_pageStarts.size()))
        return page;
    Cursor cursor = m_pageStarts[size_t(index)];
    page.number = index + 1;
    page.count = int(m_pageStarts.size());
    fillPage(cursor, &page);
    return page;
}

void TReportLayout::paginate()
{
    if (m_paginated)
        return;
    Cursor cursor;
    // There are (groups+1)×columns sum slots, and the sum of level L for column c sits at
    // L*columns+c. The last level is the grand total, so 2 groups and 4 columns give 12 slots,
    // with the summary at 8..11.
    cursor.sums.assign((m_tpl.groups.size() + 1) * m_tpl.columns.size(), TMoneySum());
    while (!cursor.done) {
        // The cursor is stored before fillPage moves it on, so each entry is the state at the top
        // of its page.
        m_pageStarts.push_back(cursor);
        fillPage(cursor, nullptr);
    }
    m_paginated = true;
}

double TReportLayout::contentLeft() const
{
    return m_tpl.marginLeftMm * PixelsPerMm;
}

double TReportLayout::contentRight() const
{
    return PageWidth() - m_tpl.marginRightMm * PixelsPerMm;
}

void TReportLayout::fillPage(Cursor &cursor, TReportPage *page)
{
    // In measuring mode, number is the page's 1-based index from the count of starts stored so
    // far, and count is 0 because the total is not yet known. These only change header and footer
    // text, whose heights are fixed, so measuring and replay break pages alike.
    const int number = page ? page->number : int(m_pageStarts.size());
    const int count = page ? page->count : 0;
    const double top = m_tpl.marginTopMm * PixelsPerMm;
    // Content must end above the footer, which is pinned to this line.
    const double bottom = PageHeight() - m_tpl.marginBottomMm * PixelsPerMm - FooterHeight;
    double y = top;
    // Bands are built at y=0 and shifted down here. Cell and swatch offsets are relative to the
    // band, so they move by the same y.
    auto place = [&](TReportBand band) {
        band.rect.moveTop(y);
        for (TReportCell &cell : band.cells)
            cell.rect.moveTop(cell.rect.top() + y);
        band.swatchRect.moveTop(band.swatchRect.top() + y);
        y += band.rect.height();
        if (page)
            page->bands.push_back(std::move(band));
    };
    // The page header is placed in both modes, so the measured content area matches the replayed
    // one.
    place(pageHeader(number, count));
    if (m_tpl.columnTitlesOnEveryPage)
        place(columnTitles(m_tpl.detailIndent));
    bool placedContent = false;
    while (!cursor.done) {
        // The item is copied because itemsOf rebuilds m_items when the row changes.
        const Item item = itemsOf(cursor.row)[size_t(cursor.item)];
        TReportBand band = makeBand(cursor, item);
        // A band that does not fit goes to the next page, unless the page holds nothing yet.
        if (placedContent && y + band.rect.height() > bottom)
            break;
        place(std::move(band));
        placedContent = true;
        apply(cursor, item);
        // After the last item of a row the cursor moves to the next row. The walk runs to row ==
        // Count() inclusive, a virtual row that carries the closing footers and the summary, and
        // is done only after that row.
        if (++cursor.item >= int(itemsOf(cursor.row).size())) {
            cursor.item = 0;
            if (++cursor.row > m_rows->Count())
                cursor.done = true;
        }
    }
    if (page) {
        // The footer is placed at the bottom whatever the height of the content above it.
        TReportBand footer = pageFooter(number, count);
        footer.rect.moveTop(bottom);
        for (TReportCell &cell : footer.cells)
            cell.rect.moveTop(cell.rect.top() + bottom);
        page->bands.push_back(std::move(footer));
    }
}

const std::vector<TReportLayout::Item> &TReportLayout::itemsOf(int row)
{
    // This is a single-entry cache, since fillPage asks for the same row several times per item.
    if (row == m_itemsRow)
        return m_items;
    m_itemsRow = row;
    m_items.clear();
    const int groups = int(m_tpl.groups.size());
    const int n = m_rows->Count();
    using K = TReportBand::Kind;
    // The virtual end row closes every group, innermost first, but only when there were rows. It
    // then adds the summary, or an empty summary placeholder that just lets the walk reach its
    // end.
    if (row >= n) {
        if (n > 0) {
            for (int level = groups - 1; level >= 0; --level)
                m_items.push_back({K::GroupFooter, level});
        }
        if (!m_tpl.summary.isEmpty())
            m_items.push_back({K::Summary, groups});
        if (m_items.empty()) // keeps the walk going on a report without an end
            m_items.push_back({K::Summary, groups});
        return m_items;
    }
    int changed = 0;
    // The first row has changed = 0, so every group header opens. For a later row, changed is the
    // first level whose key differs. With groups A and B, keys (x,1) followed by (x,2) give
    // changed = 1: the level-1 footer closes and the level-1 header opens. Equal keys give changed
    // = groups, so only the detail band follows.
    if (row > 0) {
        changed = groups;
        for (int level = 0; level < groups; ++level) {
            const QString &key = m_tpl.groups[size_t(level)].key;
            if (m_rows->Value(row - 1, key) != m_rows->Value(row, key)) {
                changed = level;
                break;
            }
        }
        for (int level = groups - 1; level >= changed; --level)
            m_items.push_back({K::GroupFooter, level});
    }
    for (int level = changed; level < groups; ++level) {
        m_items.push_back({K::GroupHeader, level});
        if (m_tpl.groups[size_t(level)].columnTitles)
            m_items.push_back({K::ColumnTitles, level});
    }
    m_items.push_back({K::Detail, 0});
    return m_items;
}

void TReportLayout::apply(Cursor &cursor, const Item &item)
{
    const size_t columns = m_tpl.columns.size();
    const size_t levels = m_tpl.groups.size() + 1;
    // Each summing column's value is added to every level, the grand total included.
    if (item.kind == TReportBand::Kind::Detail) {
        ++cursor.line;
        for (size_t c = 0; c < columns; ++c) {
            if (!m_tpl.columns[c].sum)
                continue;
            const TMoneySum v = columnValue(m_tpl.columns[c], cursor.row);
            for (size_t level = 0; level < levels; ++level)
                cursor.sums[level * columns + c] += v;
        }
    } else if (item.kind == TReportBand::Kind::GroupFooter) {
        // makeBand runs before apply, so the footer band has already shown the level's sums when
        // they are cleared here for the next group.
        std::fill_n(cursor.sums.begin() + qsizetype(size_t(item.level) * columns),
                    qsizetype(columns), TMoneySum());
    }
}

double TReportLayout::textHeight(const TReportCell &cell) const
{
    // A cell that does not wrap, or is empty, is one line high.
    const FontCache &f = cachedFont(cell.pixels, cell.bold, cell.italic);
    if (!cell.wrap || cell.text.isEmpty())
        return f.metrics.height();
    // The text is wrapped to the cell width less the padding, at least 1 px, inside a box tall
    // enough never to clip, so the height is the full wrapped text.
    return f.metrics
        .boundingRect(QRectF(0, 0, std::max(1.0, cell.rect.width() - 2 * Padding), 1e6),
                      Qt::TextWordWrap | Qt::AlignLeft, cell.text)
        .height();
}

TReportBand TReportLayout::makeBand(const Cursor &cursor, const Item &item)
{
    using K = TReportBand::Kind;
    const int row = cursor.row;
    switch (item.kind) {
    case K::Detail: {
        TReportBand band;
        band.kind = K::Detail;
        // cursor.line counts the detail lines already placed, so the 1st, 3rd, 5th and later lines
        // are shaded. The count runs on across groups and pages.
        band.shaded = (cursor.line + 1) % 2 == 1;
        double height = 0;
        for (size_t c = 0; c < m_tpl.columns.size(); ++c) {
            const auto &column = m_tpl.columns[c];
            TReportCell cell;
            cell.rect = QRectF(m_columnX[c], 0, column.width, 0);
            cell.text = cellText(column, row);
            cell.pixels = m_tpl.bodyPixels;
            cell.right = column.right;
            cell.wrap = column.wrap;
            height = std::max(height, textHeight(cell));
            band.cells.push_back(std::move(cell));
        }
        // All cells take the tallest cell's height plus padding, rounded up so that y stays on
        // whole pixels.
        height = std::ceil(height + 2 * Padding);
        for (TReportCell &cell : band.cells)
            cell.rect.setHeight(height);
        band.rect =
            QRectF(m_columnX.front(), 0,
                   m_columnX.back() + m_tpl.columns.back().width - m_columnX.front(), height);
        return band;
    }
    case K::GroupHeader: {
        const auto &group = m_tpl.groups[size_t(item.level)];
        TReportBand band;
        band.kind = K::GroupHeader;
        band.level = item.level;
        const double left = contentLeft() + group.indent;
        band.rect = QRectF(left, 0, contentRight() - left, 26);
        band.ruleBelow = group.rule;
        double x = left;
        if (group.colorShape) {
            // The swatch colour is read from the row's group-key value as stored colour text, and
            // the header text is moved right past the swatch.
            band.swatch = ReportFormat::PaperColor(m_rows->Value(row, group.key).toString());
            band.swatchRect = QRectF(left, 3, 95, 19);
            x += 95 + 8;
        }
        const QString text = expand(group.header, row);
        if (!text.isEmpty()) {
            TReportCell cell;
            cell.rect = QRectF(x, 0, contentRight() - x, 26);
            cell.text = text;
            cell.pixels = m_tpl.bodyPixels + 1;
            cell.bold = cell.italic = true;
            band.cells.push_back(std::move(cell));
        }
        return band;
    }
    case K::ColumnTitles:
        return columnTitles(m_tpl.detailIndent);
    case K::GroupFooter:
        return totalLine(K::GroupFooter, item.level, m_tpl.groups[size_t(item.level)].footer,
                         cursor.sums.data() + size_t(item.level) * m_tpl.columns.size(), row - 1);
    case K::Summary:
        // The summary reads the grand-total slice and has no current row.
        return totalLine(K::Summary, item.level, m_tpl.summary,
                         cursor.sums.data() + m_tpl.groups.size() * m_tpl.columns.size(), -1);
    case K::PageHeader:
    case K::PageFooter:
        break;
    }
    return TReportBand();
}

TReportBand TReportLayout::totalLine(TReportBand::Kind kind, int level, const QString &label,
                                     const TMoneySum *sums, int row) const
{
    TReportBand band;
    band.kind = kind;
    band.level = level;
    band.ruleAbove = true;
    const double height =
        std::ceil(cachedFont(m_tpl.bodyPixels, true, false).metrics.height() + 2 * Padding + 2);
    band.rect = QRectF(m_columnX.front(), 0,
                       m_columnX.back() + m_tpl.columns.back().width - m_columnX.front(), height);
    size_t firstSum = 0;
    // The caption spans from the first column to the first summing column. With no summing column
    // it spans the whole band.
    while (firstSum < m_tpl.columns.size() && !m_tpl.columns[firstSum].sum)
        ++firstSum;
    TReportCell caption;
    const double labelRight =
        firstSum < m_tpl.columns.size() ? m_columnX[firstSum] : band.rect.right();
    // A label wider than the text columns still shows whole: the first sum is right-aligned.
    caption.rect = QRectF(m_columnX.front(), 2, labelRight - m_columnX.front(), height - 2);
    caption.text = expand(label, row);
    caption.pixels = m_tpl.bodyPixels;
    caption.bold = true;
    band.cells.push_back(std::move(caption));
    for (size_t c = firstSum; c < m_tpl.columns.size(); ++c) {
        const auto &column = m_tpl.columns[c];
        if (!column.sum)
            continue;
        TReportCell cell;
        cell.rect = QRectF(m_columnX[c], 2, column.width, height - 2);
        cell.text = sumText(column, sums[c]);
        cell.pixels = m_tpl.bodyPixels;
        cell.bold = true;
        cell.right = true;
        band.cells.push_back(std::move(cell));
    }
    return band;
}

TReportBand TReportLayout::pageHeader(int number, int count) const
{
    Q_UNUSED(number)
    Q_UNUSED(count)
    TReportBand band;
    band.kind = TReportBand::Kind::PageHeader;
    const double left = contentLeft();
    const double width = contentRight() - left;
    band.rect = QRectF(left, 0, width, HeaderHeight);
    const double stampWidth = 150;
    TReportCell title;
    title.rect = QRectF(left, 0, width - stampWidth, 28);
    title.text = Title();
    title.pixels = TitlePixels;
    title.bold = title.italic = true;
    band.cells.push_back(std::move(title));
    TReportCell period;
    period.rect = QRectF(left, 28, width - stampWidth, 22);
    period.text = expand(m_tpl.period, -1);
    period.pixels = m_tpl.bodyPixels + 1;
    band.cells.push_back(std::move(period));
    // Two lines: the title with the printing date, the period with the time.
    TReportCell date;
    date.rect = QRectF(left + width - stampWidth, 0, stampWidth, 28);
    // The date and time stamp come from the context's printed value, so every page shows the same
    // moment.
    date.text = m_context.locale.toString(m_context.printed.date(), QLocale::ShortFormat);
    date.pixels = SmallPixels;
    date.right = true;
    band.cells.push_back(date);
    TReportCell time = date;
    time.rect = QRectF(left + width - stampWidth, 28, stampWidth, 22);
    time.text = m_context.locale.toString(m_context.printed.time(), QLocale::ShortFormat);
    band.cells.push_back(std::move(time));
    return band;
}

TReportBand TReportLayout::columnTitles(double indent) const
{
    Q_UNUSED(indent)
    TReportBand band;
    band.kind = TReportBand::Kind::ColumnTitles;
    band.ruleBelow = true;
    const double height = 22;
    band.rect = QRectF(m_columnX.front(), 0,
                       m_columnX.back() + m_tpl.columns.back().width - m_columnX.front(), height);
    for (size_t c = 0; c < m_tpl.columns.size(); ++c) {
        TReportCell cell;
        cell.rect = QRectF(m_columnX[c], 0, m_tpl.columns[c].width, height);
        cell.text = expand(m_tpl.columns[c].title, -1);
        cell.pixels = m_tpl.bodyPixels;
        cell.bold = true;
        cell.right = m_tpl.columns[c].right;
        band.cells.push_back(std::move(cell));
    }
    return band;
}

TReportBand TReportLayout::pageFooter(int number, int count) const
{
    TReportBand band;
    band.kind = TReportBand::Kind::PageFooter;
    const double left = contentLeft();
    band.rect = QRectF(left, 0, contentRight() - left, FooterHeight);
    TReportCell cell;
    cell.rect = QRectF(left, 2, contentRight() - left, FooterHeight - 2);
    // The page number and total are joined with two translated words, giving for example "Page 3
    // of 12" in English.
    cell.text = QStringLiteral("%1 %2 %3 %4")
                    .arg(m_texts.Variable(QStringLiteral("PageN")))
                    .arg(number)
                    .arg(m_texts.Variable(QStringLiteral("of")))
                    .arg(count);
    cell.pixels = SmallPixels;
    cell.right = true;
    band.cells.push_back(std::move(cell));
    return band;
}

QString TReportLayout::expand(const QString &text, int row) const
{
    // Text without '[' is returned as it is, with no regular-expression work.
    if (!text.contains(QLatin1Char('[')))
        return text;
    // A name runs from '[' to the next ']'. "[a] and [b]" gives two matches, and a '[' with no
    // closing bracket stays literal.
    static const QRegularExpression variable(QStringLiteral("\\[([^\\]]+)\\]"));
    QString result;
    qsizetype last = 0;
    for (auto it = variable.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString name = m.captured(1);
        // Names are looked up in this order: text variables, context variables, [ctypeidname],
        // then the row's field. Only a null value means not found, so an empty string stops the
        // search.
        QString value = m_texts.Variable(name);
        if (value.isNull())
            value = m_context.variables.value(name);
        if (value.isNull() && name == QLatin1String("ctypeidname") && row >= 0) {
            const int kind = int(m_rows->Value(row, QStringLiteral("ctypeid")).toLongLong());
            value = QStringLiteral("%1: %2").arg(m_texts.Text(TReportTexts::idType),
                                                 m_context.kindName ? m_context.kindName(kind)
                                                                    : QString());
        }
        // An unknown name with no current row expands to nothing.
        if (value.isNull() && row >= 0)
            value = m_rows->Value(row, name).toString();
        result += value;
    }
    result += text.mid(last);
    return result;
}

TMoneySum TReportLayout::columnValue(const TReportTemplate::Column &column, int row) const
{
    // The column's value is its plus fields added minus its minus fields subtracted, read as
    // stored money.
    TMoneySum value;
    for (const QString &field : column.plus)
        value += MoneySumOfStorage(m_rows->Value(row, field));
    for (const QString &field : column.minus)
        value -= MoneySumOfStorage(m_rows->Value(row, field));
    return value;
}

QString TReportLayout::cellText(const TReportTemplate::Column &column, int row) const
{
    using F = TReportTemplate::Format;
    switch (column.format) {
    case F::Text:
        // Text and Date columns read only their first plus field.
        return m_rows->Value(row, column.plus.front()).toString();
    case F::Date: {
        const QVariant v = m_rows->Value(row, column.plus.front());
        return v.isNull()
                   ? QString()
                   : m_context.locale.toString(DateFromDouble(v.toDouble()), QLocale::ShortFormat);
    }
    case F::Amount:
        return ReportFormat::Amount(columnValue(column, row), m_context.locale,
                                    ReportFormat::Zero::Blank);
    case F::Count:
        // A count is the summed value's raw units, formatted with group separators and no
        // decimals.
        return ReportFormat::Count(columnValue(column, row).Units64(), m_context.locale,
                                   ReportFormat::Zero::Blank);
    }
    return QString();
}

QString TReportLayout::sumText(const TReportTemplate::Column &column, TMoneySum value) const
{
    // Totals use the Shown policy, so a zero total prints as zero where a detail cell would be
    // blank.
    if (column.format == TReportTemplate::Format::Count)
        return ReportFormat::Count(value.Units64(), m_context.locale);
    return ReportFormat::Amount(value, m_context.locale);
}
