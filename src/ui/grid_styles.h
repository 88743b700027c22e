#pragma once

#include <QColor>
#include <QDate>
#include <QPalette>
#include <QString>

#include <optional>

struct TScheduleRow;
struct TTransactionRow;

// How one grid cell departs from the grid's normal look. Unset colours keep the palette's.
struct TCellStyle
{
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    bool italic = false;

    bool operator==(const TCellStyle &other) const = default;
};

namespace GridColors {

// The fixed data colours (given as 0x00BBGGRR in the settings and the budget file).
inline const QColor DefaultAlternateRow = QColor(0xCC, 0xFF, 0xCC);
inline const QColor Highlight = QColor(0xFF, 0xFF, 0x00); // yellow
inline const QColor OnHold = QColor(0xFF, 0x00, 0xFF);    // fuchsia
inline const QColor DueIncome = QColor(0x00, 0xFF, 0x00); // lime
inline const QColor DueExpense = QColor(0xFF, 0xFF, 0x00);
inline const QColor Finished = QColor(0x80, 0x80, 0x80); // grey

// A stored colour value: 0x00BBGGRR, or a system colour (0xFF0000nn) taken from the palette.
QColor FromStored(int color, const QPalette &palette);
int ToStored(const QColor &color);
// The preferred text colour when it reads well on the background, else black or white,
// whichever contrasts more.
QColor ReadableOn(const QColor &background, const QColor &preferred);

} // namespace GridColors

// The transaction grid: rows made by a recurring transaction in italics; in the category column
// the rows of the category chosen in the quick entry panel stand out in yellow (yellow text when
// selected, a yellow background otherwise).
TCellStyle TransactionCellStyle(const TTransactionRow &row, int column, bool selected,
                                const QString &highlightedCategory, const QPalette &palette);

// The recurring grid: held and overdue rows in fuchsia (only the hold cell when selected),
// finished rows in grey (not when selected), amounts due in the calendar's month yellow for an
// expense and lime for income. The "Random" rule is never coloured.
TCellStyle ScheduleCellStyle(const TScheduleRow &row, int column, bool selected,
                             const QDate &monthStart, const QDate &monthEnd, double now,
                             const QPalette &palette);
