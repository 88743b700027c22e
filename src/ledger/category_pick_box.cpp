/*
 * Puts category colours on screen. CategorySwatch maps stored colour values to QColor (system
 * colours through the application palette) and back, and draws the small rounded square for a
 * coloured category. The item delegate draws each entry normally, looks up its category by the id
 * in Qt::UserRole, and adds the swatch. TCategoryPickBox fills itself from one list of the
 * category store. It remembers the last real selection in m_previous, turns a choice of the last
 * "Add new..." entry into a call to AddCategory, and refills itself when the store reloads. While
 * AddCategory runs, a reload only sets a flag and is replayed afterwards.
 */
#include "ledger/category_pick_box.h"

#include "ledger/category_colors.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <exception>

namespace CategorySwatch {

QColor ToQColor(int color)
{
    const quint32 value = quint32(color);
    // A top byte of FF marks a system colour; its low byte picks the palette role, and unlisted
    // ones fall back to the window colour.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFFu) {
        case 5: // clWindow
            return palette.color(QPalette::Base);
        case 8: // clWindowText
            return palette.color(QPalette::Text);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Button);
        case 18:
            return palette.color(QPalette::ButtonText);
        case 17:
            return palette.color(QPalette::PlaceholderText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // The top byte of other values marks a colour space (4: the RGB colour itself).
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

int FromQColor(const QColor &color)
{
    // toRgb converts colours given in other specs first; the result has top byte 0, the inverse of
    // ToQColor for non-system values.
    const QColor rgb = color.toRgb();
    return int(quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16);
}

bool HasSwatch(const TCategory &category)
{
    // FId > 0 leaves out the store's "Unknown" (id 0) and "Add new..." (id -1) entries even when
    // they carry colours.
    return category.FId > 0 && (category.FColor != CategoryColors::clWindowText ||
                                category.FBackColor != CategoryColors::clWindow);
}

void Paint(QPainter &painter, const QRect &item, const TCategory &category)
{
    // Item 20 high and 100 wide gives side 18, radius 18 / 3 = 6 clamped to 4, and a square at top
    // + 1, flush with the right edge.
    const int side = std::min(item.height() - 2, item.width() - 2);
    if (side <= 0)
        return;
    const int radius = std::clamp(side / 3, 1, 4);
    const QRect square(item.right() - side, item.top() + (item.height() - side) / 2, side, side);
    // save/restore keep the antialiasing, pen and brush from leaking into whatever the caller
    // draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ToQColor(category.FColor), 1));
    painter.setBrush(ToQColor(category.FBackColor));
    // The half-pixel inset puts the 1-px antialiased outline on pixel centres, so it stays inside
    // the square.
    painter.drawRoundedRect(QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

} // namespace CategorySwatch

TCategoryItemDelegate::TCategoryItemDelegate(const TCategoryStore &categories, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_categories(categories)
{}

void TCategoryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // Text and selection are drawn first so the swatch lies on top of them.
    QStyledItemDelegate::paint(painter, option, index);
    // Selector 0 searches the list of all categories; ids 0 and -1 return nullptr, so special
    // entries get no swatch.
    const TCategory *c = m_categories.GetCategoryById(0, index.data(Qt::UserRole).toInt());
    if (c && CategorySwatch::HasSwatch(*c))
        CategorySwatch::Paint(*painter, option.rect.adjusted(0, 0, -2, 0), *c);
}

TCategoryPickBox::TCategoryPickBox(TCategoryStore &categories, QWidget *parent)
    : QComboBox(parent)
    , m_categories(categories)
{
    // The delegate is parented to the box, which owns it.
    setItemDelegate(new TCategoryItemDelegate(categories, this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    connect(this, &QComboBox::activated, this, &TCategoryPickBox::activatedAt);
    connect(&categories.Notifier(), &TCategoryListNotifier::reloaded, this,
            &TCategoryPickBox::categoriesReloaded);
    // Selecting the last entry does not move m_previous, so after "Add new..." it still holds the
    // prior choice.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < count() - 1)
            m_previous = index;
    });
}

void TCategoryPickBox::SetList(int selector, int position)
{
    m_selector = selector;
    // Signals are blocked while refilling, so the lambda above does not run; m_previous is set by
    // hand below.
    const QSignalBlocker blocker(this);
    clear();
    if (const TCategoryList *list = m_categories.GetCategoryList(selector))
        for (const TCategory *c : *list)
            addItem(c->FName, c->FId);
    // The last entry cannot be selected from here; a position at or past it selects nothing.
    setCurrentIndex(position < count() - 1 ? position : -1);
    // With nothing selected the fallback is position 0, the first entry.
    m_previous = std::max(0, currentIndex());
}

int TCategoryPickBox::CategoryId() const
{
    // "Unknown" (0), "Add new..." (-1) and no selection (invalid data reads 0) all map to 0.
    const int id = currentData().toInt();
    return id > 0 ? id : 0;
}

bool TCategoryPickBox::SelectId(int id)
{
    // The store's index works as a box index because SetList adds the list's entries in the
    // store's order.
    const int at = m_categories.GetCategoryIndex(m_selector, id);
    setCurrentIndex(at >= 0 && at < count() - 1 ? at : -1);
    return currentIndex() >= 0;
}

void TCategoryPickBox::showPopup()
{
    // Set on each opening so a changed box width or factor takes effect.
    view()->setMinimumWidth(int(width() * PopupWidthFactor));
    QComboBox::showPopup();
}

void TCategoryPickBox::activatedAt(int index)
{
    // Only the last entry with data -1 starts an add; other activations are left to the
    // index-change handling.
    if (index != count() - 1 || itemData(index).toInt() != -1)
        return;
    // Selector 2 is the income list; 1, 3 and anything else add an expense category.
    const int kind = m_selector == 2 ? 2 : 1;
    int id = -1;
    // AddCategory may reload the store and emit reloaded; m_adding makes categoriesReloaded defer
    // until the result is known.
    m_adding = true;
    m_reloadedWhileAdding = false;
    try {
        // Runs inside the event loop: an engine error is shown here, never thrown through it.
        id = AddCategory ? AddCategory(kind) : -1;
    } catch (const std::exception &error) {
        ShowMessageBox(QString::fromUtf8(error.what()), Mb::Ok | Mb::IconError);
    }
    m_adding = false;
    if (id > 0) {
        // Refilled before selecting, because the new id is listed only after the store reloaded.
        SetList(m_selector, 0);
        SelectId(id);
        emit categoryAdded(id);
    } else {
        // The previous choice returns first, so a deferred reload below keeps that category rather
        // than "Add new...".
        setCurrentIndex(m_previous);
        if (m_reloadedWhileAdding)
            categoriesReloaded();
    }
}

void TCategoryPickBox::categoriesReloaded()
{
    if (m_adding) {
        m_reloadedWhileAdding = true;
        return;
    }
    // Nothing selected stays nothing selected after the refill.
    if (currentIndex() < 0) {
        SetList(m_selector, -1);
        return;
    }
    int id = currentData().toInt();
    // "Add new..." chosen: the category chosen before it.
    if (id < 0)
        id = itemData(m_previous).toInt();
    SetList(m_selector, -1);
    // A category no longer listed falls back to position 0, the first entry.
    if (!SelectId(id))
        setCurrentIndex(0);
}
