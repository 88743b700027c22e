#pragma once

#include <QString>
#include <QStringList>

#include "reports/report_error.h"

#include <vector>

// A report template: the page, the columns of a data line, the groups and the totals. Lengths
// are in report pixels (1/96 inch) unless named in millimetres. Texts hold "[name]" variables:
// report texts, the data columns of the current row, and the variables the caller supplies.
struct TReportTemplate
{
    enum class Format
    {
        Text,
        Date,   // a day number in the locale's short date format
        Amount, // ten-thousandths: group separators, two decimals
        Count   // group separators, no decimals
    };

    struct Column
    {
        QString title;
        // A field, or fields joined by "-" (their difference).
        QStringList plus, minus;
        double width = 0;
        Format format = Format::Text;
        bool right = false;
        bool wrap = false; // the cell grows downwards for long text
        bool sum = false;  // totalled in group footers and the report summary
    };

    struct Group
    {
        QString key;    // the column whose change starts a new group
        QString header; // the group header's text (bold italic)
        double indent = 0;
        bool rule = false;         // a rule under the header
        bool columnTitles = false; // the column titles follow the header
        bool colorShape = false;   // a swatch of the key's colour in the header
        QString footer;            // the group footer's label
    };

    QString name;
    double pageWidthMm = 215.9;
    double pageHeightMm = 279.4;
    double marginLeftMm = 10, marginTopMm = 10, marginRightMm = 10, marginBottomMm = 10;
    QString title;
    QString period;
    std::vector<Column> columns;
    double detailIndent = 0;
    int bodyPixels = 12;
    std::vector<Group> groups;
    // Column titles below the page header on every page (else they belong to a group header).
    bool columnTitlesOnEveryPage = false;
    QString summary; // the label of the report's total line; empty: none
};

// Reads the template resource ":/reports/<name>.json". Throws TReportError when it is missing
// or not a template.
TReportTemplate LoadReportTemplate(const QString &name);
// Reads a template from its text; `name` only names it in errors.
TReportTemplate ParseReportTemplate(const QByteArray &text, const QString &name);
