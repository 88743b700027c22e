#pragma once

#include "shell/money.h"

#include "reports/report_rows.h"
#include "reports/report_template.h"
#include "reports/report_texts.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The fonts of the printed reports: Arial's metric twin first, then fonts that carry CJK,
// Arabic and emoji glyphs. Sizes in report pixels (1/96 inch).
QFont ReportFont(int pixels, bool bold = false, bool italic = false);

// One text of a band, in page coordinates (report pixels).
struct TReportCell
{
    QRectF rect;
    QString text;
    int pixels = 12;
    bool bold = false;
    bool italic = false;
    bool right = false;
    bool wrap = false;
};

// One horizontal strip of a page: a header, a data line, a total line.
struct TReportBand
{
    enum class Kind
    {
        PageHeader,
        ColumnTitles,
        GroupHeader,
        Detail,
        GroupFooter,
        Summary,
        PageFooter
    };
    Kind kind = Kind::Detail;
    int level = 0;
    QRectF rect;
    bool shaded = false;    // silver behind the line
    bool ruleAbove = false; // rules span the band's width
    bool ruleBelow = false;
    std::optional<QColor> swatch; // the group's colour
    QRectF swatchRect;
    std::vector<TReportCell> cells;
};

struct TReportPage
{
    int number = 0; // 1-based
    int count = 0;
    std::vector<TReportBand> bands;
};

// What the report shows besides its template and rows.
struct TReportContext
{
    QString description; // the report's title for the preview window and the PDF's title
    QHash<QString, QString> variables; // "period", "period1"
    // The name of a kind of category for "[ctypeidname]" (the report codes 10 and 20).
    std::function<QString(int ctypeid)> kindName;
    QLocale locale;
    QDateTime printed = QDateTime::currentDateTime();
};

// The band renderer: lays a template's bands out on pages over the rows. The first call of
// PageCount walks every row once to find where the pages break (keeping only a small position
// per page); Page builds one page on demand, so output is produced a page at a time.
class TReportLayout
{
public:
    static constexpr double PixelsPerMm = 96.0 / 25.4;
    static QColor ShadeColor() { return QColor(0xC0, 0xC0, 0xC0); }

    TReportLayout(TReportTemplate tpl, std::unique_ptr<TReportRows> rows, TReportTexts texts,
                  TReportContext context);
    ~TReportLayout();
    TReportLayout(const TReportLayout &) = delete;
    TReportLayout &operator=(const TReportLayout &) = delete;

    const TReportTemplate &Template() const { return m_tpl; }
    const TReportContext &Context() const { return m_context; }
    const TReportRows &Rows() const { return *m_rows; }
    double PageWidth() const { return m_tpl.pageWidthMm * PixelsPerMm; }
    double PageHeight() const { return m_tpl.pageHeightMm * PixelsPerMm; }
    // The template's title with its variables.
    QString Title() const;

    int PageCount();
    // 0-based; an index outside the pages gives an empty page.
    TReportPage Page(int index);

private:
    struct Item
    {
        TReportBand::Kind kind;
        int level;
    };
    struct Cursor
    {
        int row = 0;
        int item = 0;
        int line = 0;
        std::vector<TMoneySum> sums; // (groups + 1) x columns; the last block is the report's
        bool done = false;
    };

    void paginate();
    // Lays out one page from the cursor and moves it past the page.
    void fillPage(Cursor &cursor, TReportPage *page);
    const std::vector<Item> &itemsOf(int row);
    TReportBand makeBand(const Cursor &cursor, const Item &item);
    void apply(Cursor &cursor, const Item &item);
    double contentLeft() const;
    double contentRight() const;
    QString expand(const QString &text, int row) const;
    QString cellText(const TReportTemplate::Column &column, int row) const;
    // Exact: a column's sum over a year of rows may pass 64 bits. Counts are sums too.
    TMoneySum columnValue(const TReportTemplate::Column &column, int row) const;
    QString sumText(const TReportTemplate::Column &column, TMoneySum value) const;
    TReportBand pageHeader(int number, int count) const;
    TReportBand columnTitles(double indent) const;
    TReportBand pageFooter(int number, int count) const;
    TReportBand totalLine(TReportBand::Kind kind, int level, const QString &label,
                          const TMoneySum *sums, int row) const;
    double textHeight(const TReportCell &cell) const;

    TReportTemplate m_tpl;
    std::unique_ptr<TReportRows> m_rows;
    TReportTexts m_texts;
    TReportContext m_context;
    std::vector<Cursor> m_pageStarts;
    bool m_paginated = false;
    int m_itemsRow = -1;
    std::vector<Item> m_items;
    std::vector<double> m_columnX; // left edge of each column (detail indent included)
};
