#pragma once

#include "ledger/category_store.h"

#include <QComboBox>
#include <QStyledItemDelegate>

#include <functional>

class QPainter;

// Colours of categories on screen and the swatch drawn beside a category's name.
namespace CategorySwatch {
// System colours (0xFF0000nn) through the application's palette; others as 0x00BBGGRR.
QColor ToQColor(int color);
// 0x00BBGGRR of an RGB colour (top byte 0, as the colour dialog gives it).
int FromQColor(const QColor &color);
// True when the category has a text colour or a background colour of its own.
bool HasSwatch(const TCategory &category);
// The rounded square at the right end of an item: side = the smaller of height - 2 and
// width - 2, corner radius a third of it within 1..4.
void Paint(QPainter &painter, const QRect &item, const TCategory &category);
} // namespace CategorySwatch

// A drop-down of one category list ("Unknown" first, "Add new..." last) that draws each real
// category with its swatch. Choosing "Add new..." runs AddCategory for the list's kind; when it
// gives a new id the list is refilled and the new category selected, otherwise the previous
// selection returns.
class TCategoryPickBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TCategoryPickBox(TCategoryStore &categories, QWidget *parent = nullptr);

    // Fills the box with list `selector` of the store (1 expense, 2 income)
    // and selects position `position` (-1: none).
    void SetList(int selector, int position);
    int Selector() const { return m_selector; }
    // The id at the current position (0 for "Unknown" or none).
    int CategoryId() const;
    // Selects the entry with that id; false (and nothing selected) when it is not listed.
    bool SelectId(int id);

    // The window's add action for a kind; the new id or -1. Without one "Add new..." adds
    // nothing.
    std::function<int(int kind)> AddCategory;
    // The drop-down opens this many times as wide as the box.
    double PopupWidthFactor = 1.0;

    void showPopup() override;

signals:
    // A category was added through "Add new..." (every other category box should refill).
    void categoryAdded(int id);

private:
    void activatedAt(int index);
    // The categories were read again: the same list, keeping the chosen category ("Unknown"
    // when it is gone), none when none was chosen.
    void categoriesReloaded();

    TCategoryStore &m_categories;
    int m_selector = 1;
    int m_previous = 0;
    // While "Add new..." runs the editor; a reload then waits for its outcome.
    bool m_adding = false;
    bool m_reloadedWhileAdding = false;
};

// Draws the name of a category list entry and, for a coloured category, its swatch. The id is
// read from Qt::UserRole.
class TCategoryItemDelegate : public QStyledItemDelegate
{
public:
    TCategoryItemDelegate(const TCategoryStore &categories, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    const TCategoryStore &m_categories;
};
