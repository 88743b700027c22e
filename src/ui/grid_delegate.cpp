/*
 * Paints the cells of a data grid with optional extras supplied as callbacks. cellStyle can set a
 * cell's font, background and text colour; swatch can put a coloured square at the right of one
 * column; bar can draw a proportional bar in another column. initStyleOption applies column
 * alignment, keeps text readable on alternate rows, then applies cellStyle. paint draws a bar, a
 * swatch or the default cell. sizeHint widens swatch cells by the square and a gap.
 */
#include "ui/grid_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

#include <algorithm>

TGridDelegate::TGridDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

int TGridDelegate::SwatchSide(const QRect &cell)
{
    // The side keeps 1 px free on each edge and is limited by the smaller dimension: a 100×20 cell
    // gives 18, and it is never negative.
    return std::max(0, std::min(cell.height() - 2, cell.width() - 2));
}

void TGridDelegate::PaintSwatch(QPainter *painter, const QRect &cell, const TSwatch &swatch)
{
    const int s = SwatchSide(cell);
    if (s <= 2)
        return;
    // The corner radius is a third of the side, kept within 1 to 4: a side of 18 gives 6, clamped
    // to 4.
    const int radius = std::clamp(s / 3, 1, 4);
    // The half-pixel offset puts the 1 px outline on pixel centres so its edges stay sharp; the
    // square sits against the right edge.
    const QRectF square(cell.right() - s - 1 + 0.5, cell.top() + 1 + 0.5, s - 1, s - 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(swatch.outline, 1));
    painter->setBrush(swatch.fill);
    painter->drawRoundedRect(square, radius, radius);
    painter->restore();
}

void TGridDelegate::PaintBar(QPainter *painter, const QStyleOptionViewItem &option,
                             const TCellBar &bar)
{
    // The bar track is inset 3.5 px on all sides; a track under 4 px either way is not drawn.
    const QRectF track = QRectF(option.rect).adjusted(3.5, 3.5, -3.5, -3.5);
    if (track.width() < 4 || track.height() < 4)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor trackColor = option.palette.color(QPalette::Text);
    // The track is the text colour at 12% opacity, so it shows on light and dark bases alike.
    trackColor.setAlphaF(0.12f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(trackColor);
    painter->drawRoundedRect(track, 3, 3);
    // The share is clamped to 0..1; a share of 0.25 on a 100 px track fills 25 px.
    const double share = std::clamp(bar.share, 0.0, 1.0);
    if (share > 0) {
        QRectF filled = track;
        // The bar grows from the side the text begins on.
        if (option.direction == Qt::RightToLeft)
            filled.setLeft(track.right() - track.width() * share);
        else
            filled.setWidth(track.width() * share);
        painter->setBrush(bar.color);
        painter->drawRoundedRect(filled, 3, 3);
    }
    if (!bar.text.isEmpty()) {
        // Dark text on the light bar colours, in light and dark themes alike.
        painter->setPen(GridColors::ReadableOn(bar.color, QColor(0x20, 0x20, 0x20)));
        // Below half full, the centred text lies mostly on the track, so the ordinary text colour
        // is used instead.
        if (share < 0.5)
            painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(track, Qt::AlignCenter, bar.text);
    }
    painter->restore();
}

void TGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base options come first, and the overrides below change them.
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    const auto align = alignments.constFind(index.column());
    if (align != alignments.constEnd())
        option->displayAlignment = *align;
    // The alternate row colour is the user's; the text must stay readable on it in any theme.
    if (!selected && (option->features & QStyleOptionViewItem::Alternate)) {
        const QColor row = option->palette.color(QPalette::AlternateBase);
        option->palette.setColor(
            QPalette::Text, GridColors::ReadableOn(row, option->palette.color(QPalette::Text)));
    }
    if (!cellStyle)
        return;
    const TCellStyle style = cellStyle(index, selected);
    if (style.italic)
        option->font.setItalic(true);
    if (style.background) {
        option->backgroundBrush = *style.background;
        // A data colour shows through the selection (the rest of the row stays highlighted).
        option->state &= ~QStyle::State_Selected;
    }
    if (style.foreground) {
        option->palette.setColor(QPalette::Text, *style.foreground);
        // HighlightedText is set too, so the data colour also holds for the text of a selected
        // cell.
        option->palette.setColor(QPalette::HighlightedText, *style.foreground);
    } else if (style.background) {
        option->palette.setColor(
            QPalette::Text,
            GridColors::ReadableOn(*style.background, option->palette.color(QPalette::Text)));
    }
}

void TGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    if (index.column() == barColumn && bar) {
        // When bar returns nothing for a cell, the cell is painted the swatch or default way
        // below.
        if (const std::optional<TCellBar> shownBar = bar(index)) {
            QStyleOptionViewItem full(option);
            initStyleOption(&full, index);
            full.text.clear();
            const QWidget *widget = option.widget;
            QStyle *style = widget ? widget->style() : QApplication::style();
            // The style draws the cell's background, selection and focus without text; the bar
            // then brings its own text.
            style->drawControl(QStyle::CE_ItemViewItem, &full, painter, widget);
            PaintBar(painter, full, *shownBar);
            return;
        }
    }
    std::optional<TSwatch> shown;
    if (index.column() == swatchColumn && swatch)
        shown = swatch(index);
    if (!shown) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The text keeps clear of the swatch.
    QStyleOptionViewItem textOption(option);
    // The text area ends before the swatch and a 2 px gap.
    textOption.rect.setRight(option.rect.right() - SwatchSide(option.rect) - 2);
    QStyleOptionViewItem full(option);
    initStyleOption(&full, index);
    // The cell background and selection over the whole cell, then the text, then the swatch.
    full.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &full, painter, widget);
    QStyleOptionViewItem text(textOption);
    initStyleOption(&text, index);
    // The second pass draws only the text, with no background or focus frame, over what the first
    // pass drew.
    text.backgroundBrush = Qt::NoBrush;
    text.state &= ~QStyle::State_HasFocus;
    // Selection is already painted under the text.
    if (text.state & QStyle::State_Selected)
        text.palette.setColor(QPalette::Highlight, Qt::transparent);
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
    PaintSwatch(painter, option.rect, *shown);
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == swatchColumn && swatch && swatch(index))
        size.rwidth() += SwatchSide(QRect(0, 0, size.width() + 64, size.height())) + 4;
    return size;
}
