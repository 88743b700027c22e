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

// A share drawn as a bar across a cell, with its text over it.
struct TCellBar
{
    double share = 0; // 0..1 of the cell's width; more is drawn full
    QColor color;
    QString text;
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
    // Asked only for the bar column; none draws the cell as usual.
    std::function<std::optional<TCellBar>(const QModelIndex &)> bar;
    int barColumn = -1;
    // Text alignment per model column.
    QHash<int, Qt::Alignment> alignments;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Side of the swatch square in a cell of that size.
    static int SwatchSide(const QRect &cell);
    // Paints the rounded swatch square at the right end of the cell.
    static void PaintSwatch(QPainter *painter, const QRect &cell, const TSwatch &swatch);
    // Paints the bar inside the cell: a faint track, the share in its colour, the text centred.
    static void PaintBar(QPainter *painter, const QStyleOptionViewItem &option,
                         const TCellBar &bar);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
