/*
 * Builds category entries for menus. MenuText escapes names, and CategoryGlyph draws a rounded
 * square in a category's stored colours. FillCategoryMenu clears the menu and adds one action per
 * real category of a store list, each calling `chosen` with its id, then an optional add-new
 * action after a separator.
 */
#include "ui/category_menu.h"

#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ui/grid_styles.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

QString MenuText(const QString &name)
{
    // Doubling each ampersand makes the menu show it instead of marking a shortcut, e.g. "R&D"
    // becomes "R&&D".
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QIcon CategoryGlyph(const TCategory &category)
{
    // Window text on window background means the category has no colours of its own, so the glyph
    // is a null icon.
    if (category.FColor == CategoryColors::clWindowText &&
        category.FBackColor == CategoryColors::clWindow)
        return {};
    const QPalette palette = QApplication::palette();
    QIcon icon;
    // Both sizes go into one icon; scale keeps the outline, inset and corners proportional, e.g.
    // side 32 gives scale 2, a 2-pixel pen, a 30-pixel square and 8-pixel corners.
    for (const int side : {16, 32}) {
        QPixmap glyph(side, side);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const qreal scale = side / 16.0;
        painter.setPen(QPen(GridColors::FromStored(category.FColor, palette), scale));
        painter.setBrush(GridColors::FromStored(category.FBackColor, palette));
        painter.drawRoundedRect(QRectF(0.5 * scale, 0.5 * scale, side - scale, side - scale),
                                4 * scale, 4 * scale);
        icon.addPixmap(glyph);
    }
    return icon;
}

void FillCategoryMenu(QMenu *menu, const TCategoryStore &categories, int listType, int leaveOut,
                      const std::function<void(int catid)> &chosen, const QString &addNewText,
                      const std::function<void(int listType)> &addNew)
{
    menu->clear();
    // A refund list shows the expense list (1).
    const TCategoryList *list = categories.GetCategoryList(listType == ttRefund ? 1 : listType);
    int added = 0;
    if (list) {
        for (const TCategory *category : *list) {
            // Null entries, ids of 0 or below and the left-out id are skipped; `added` counts only
            // entries shown.
            if (!category || category->FId <= 0 || category->FId == leaveOut)
                continue;
            QAction *item = menu->addAction(CategoryGlyph(*category), MenuText(category->FName));
            item->setData(category->FId);
            const int id = category->FId;
            QObject::connect(item, &QAction::triggered, menu, [chosen, id] { chosen(id); });
            ++added;
        }
    }
    if (addNew) {
        // The separator comes only after real entries, so an empty list does not start with one.
        if (added > 0)
            menu->addSeparator();
        QAction *item = menu->addAction(addNewText);
        // The add-new action carries the list type, not a category id.
        item->setData(listType);
        QObject::connect(item, &QAction::triggered, menu, [addNew, listType] { addNew(listType); });
    }
}
