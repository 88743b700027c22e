/*
 * Turns ledger and recurring-schedule rows into per-cell styles, and converts colours between the
 * stored 0x00BBGGRR integers and QColor. Each style function starts from an empty TCellStyle and
 * sets only what its rules call for, so anything left unset keeps the palette's look. Any text
 * colour set over a coloured background goes through ReadableOn.
 */
#include "ui/grid_styles.h"

#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/transactions_model.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"

#include <algorithm>
#include <cmath>

namespace GridColors {

QColor FromStored(int color, const QPalette &palette)
{
    const quint32 value = quint32(color);
    // A value whose top byte is all ones is a system colour: its low byte picks a palette role,
    // and any unlisted byte falls back to the text colour. Otherwise the low three bytes are red,
    // green and blue from the lowest up, so 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        switch (value & 0xFFu) {
        case 5: // window
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 13: // highlight
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        default:
            return palette.color(QPalette::Text);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

int ToStored(const QColor &color)
{
    // Alpha is dropped and the top byte stays zero, so a colour stored from here never reads back
    // as a system colour.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

namespace {
double luminance(const QColor &c)
{
    // Linearises one sRGB channel before weighting, so the result runs from 0 for black to 1 for
    // white.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 for equal colours to 21 for black on white; the added 0.05 keeps it
    // finite against black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

QColor ReadableOn(const QColor &background, const QColor &preferred)
{
    if (contrast(background, preferred) >= 4.5)
        return preferred;
    // Example: on yellow (luminance about 0.93), black gives (0.93+0.05)/0.05, about 19.6, and
    // white gives about 1.07, so black is chosen; a tie also goes to black.
    return contrast(background, Qt::black) >= contrast(background, Qt::white) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

} // namespace GridColors

TCellStyle TransactionCellStyle(const TTransactionRow &row, int column, bool selected,
                                const QString &highlightedCategory, const QPalette &palette)
{
    TCellStyle style;
    style.italic = row.atid > 0;
    if (column == TTransactionsModel::colName && !highlightedCategory.isEmpty() &&
        row.name == highlightedCategory) {
        if (selected) {
            style.foreground = GridColors::Highlight;
        } else {
            style.background = GridColors::Highlight;
            style.foreground =
                GridColors::ReadableOn(GridColors::Highlight, palette.color(QPalette::Text));
        }
    }
    return style;
}

TCellStyle ScheduleCellStyle(const TScheduleRow &row, int column, bool selected,
                             const QDate &monthStart, const QDate &monthEnd, double now,
                             const QPalette &palette)
{
    TCellStyle style;
    if (row.stype == ScheduleRules::RandomId)
        return style;
    // A row counts as finished once its end date is set and the next due date lies past it.
    const bool finished = row.tend != 0 && row.tend < row.tnext;
    const QColor text = palette.color(QPalette::Text);
    if (row.hold > 0 && row.tnext < now && !finished &&
        (!selected || column == TScheduleModel::colHold)) {
        style.background = GridColors::OnHold;
        style.foreground = GridColors::ReadableOn(GridColors::OnHold, text);
    }
    if (finished && !selected)
        style.foreground = GridColors::Finished;
    // This runs after the hold check, so on an amount cell the due colours replace the fuchsia.
    if (!finished &&
        (column == TScheduleModel::colInflow || column == TScheduleModel::colOutflow)) {
        const qint64 amount = column == TScheduleModel::colInflow ? row.inflow : row.outflow;
        const QDate next = DateFromDouble(DateOf(row.tnext));
        if (amount != 0 && next.isValid() && next >= monthStart && next <= monthEnd) {
            const QColor due =
                row.typeId == ttExpense ? GridColors::DueExpense : GridColors::DueIncome;
            style.background = due;
            style.foreground = GridColors::ReadableOn(due, text);
        }
    }
    return style;
}
