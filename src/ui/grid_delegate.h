#pragma once

#include "ui/grid_styles.h"

#include <QHash>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

// A category's colours as a swatch: fill and outline.
struct TSwatch
{
    QColor fill;
    QColor outline;
};

// Draws the cells of a data grid: the per-cell style of its page, readable text on the
// alternate row colour, and the category swatch at the right end of the category column.
class TGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using StyleFunction = std::function<TCellStyle(const QModelIndex &, bool selected)>;
    using SwatchFunction = std::function<std::optional<TSwatch>(const QModelIndex &)>;

    explicit TGridDelegate(QObject *parent = nullptr);

    StyleFunction cellStyle;
    // Asked only for the swatch column.
    SwatchFunction swatch;
    int swatchColumn = -1;
    // Text alignment per model column.
    QHash<int, Qt::Alignment> alignments;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Side of the swatch square in a cell of that size.
    static int SwatchSide(const QRect &cell);
    // Paints the rounded swatch square at the right end of the cell.
    static void PaintSwatch(QPainter *painter, const QRect &cell, const TSwatch &swatch);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
