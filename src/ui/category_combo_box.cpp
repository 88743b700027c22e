/*
 * Provides a category combo box whose entries come from one of the category store's lists, with a
 * rounded colour swatch drawn at the right of popup items and of the closed field when a category
 * has non-default colours. An entry with a negative id is listed only when an add hook is set;
 * activating it runs the hook, and the box then selects the new category or returns to the last
 * real selection. The box refills itself when the store reports a reload, but a reload that
 * arrives while the hook runs is put off until the hook returns. Refills block signals and emit
 * currentIndexChanged themselves only when the index really moved.
 */
#include "ui/category_combo_box.h"

#include "ledger/category_colors.h"
#include "ledger/category_store.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

namespace {

QColor storedColor(int color, const QPalette &palette)
{
    // Colours are stored as ints; a value with its top byte fully set names a palette role by its
    // low byte, any other is read with red in the low byte, then green, then blue.
    const quint32 value = quint32(color);
    if ((value & 0xFF000000u) == 0xFF000000u) {
        switch (value & 0xFFu) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        case 15:
            return palette.color(QPalette::Button);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool hasSwatch(const QVariant &back, const QVariant &text)
{
    // Entries without colour data (ids of 0 or less get none in Fill) never show a swatch, and
    // neither does the default window/window-text pair.
    if (!back.isValid() || !text.isValid())
        return false;
    return back.toInt() != CategoryColors::clWindow || text.toInt() != CategoryColors::clWindowText;
}

// The list's items with the swatch at their right end.
class SwatchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant back = index.data(TCategoryComboBox::BackColorRole);
        const QVariant text = index.data(TCategoryComboBox::TextColorRole);
        if (hasSwatch(back, text))
            DrawCategorySwatch(*painter, option.rect, back.toInt(), text.toInt(), option.palette);
    }
};

} // namespace

void DrawCategorySwatch(QPainter &painter, const QRect &rect, int backColor, int textColor,
                        const QPalette &palette)
{
    // A square one pixel inside the rect's right and top edges: a 20 by 200 rect gives side 18 and
    // radius 6 clamped to 4; a rect 2 pixels or less in either direction draws nothing.
    const int side = std::min(rect.height() - 2, rect.width() - 2);
    if (side <= 0)
        return;
    const int radius = std::clamp(side / 3, 1, 4);
    const QRect square(rect.right() - side - 1, rect.top() + 1, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(storedColor(textColor, palette));
    painter.setBrush(storedColor(backColor, palette));
    painter.drawRoundedRect(square, radius, radius);
    painter.restore();
}

TCategoryComboBox::TCategoryComboBox(TCategoryStore &categories, QWidget *parent)
    : QComboBox(parent)
    , m_categories(categories)
{
    setMaxVisibleItems(12);
    setItemDelegate(new SwatchDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
    connect(this, &QComboBox::activated, this, &TCategoryComboBox::itemActivated);
    connect(&categories.Notifier(), &TCategoryListNotifier::reloaded, this,
            &TCategoryComboBox::categoriesReloaded);
    // Remembers the last index holding a category with an id of 0 or more, so a cancelled add can
    // return to it; changes made under a signal blocker do not reach this.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && itemData(index, CategoryIdRole).toInt() >= 0)
            m_lastReal = index;
    });
}

void TCategoryComboBox::SetAddCategoryHook(std::function<int(int kind)> hook)
{
    m_addCategory = std::move(hook);
    // Refills because Fill lists the negative-id add entry only while a hook is set; the current
    // category stays selected, else position 0.
    ResetCategoryCombo(m_listType, 0, 0);
}

void TCategoryComboBox::Fill(int listType)
{
    m_listType = listType;
    const QSignalBlocker blocker(this);
    clear();
    // List type 3 shows list 1's entries, but m_listType keeps 3, so an add from it creates kind
    // 1.
    const TCategoryList *list = m_categories.GetCategoryList(listType == 3 ? 1 : listType);
    if (!list)
        return;
    for (const TCategory *c : *list) {
        // "Add new..." keeps its place at the end so positions stay the store's positions.
        if (c->FId < 0 && !m_addCategory)
            continue;
        addItem(c->FName, c->FId);
        if (c->FId > 0) {
            setItemData(count() - 1, c->FBackColor, BackColorRole);
            setItemData(count() - 1, c->FColor, TextColorRole);
        }
    }
    // Fill leaves nothing selected; callers choose the selection afterwards.
    setCurrentIndex(-1);
    m_lastReal = -1;
}

void TCategoryComboBox::ResetCategoryCombo(int listType, int defaultPosition, int newId)
{
    int keep = newId;
    // A positive newId wins over the current selection; a selected add entry yields a negative id
    // and so keeps nothing.
    if (keep <= 0 && currentIndex() >= 0)
        keep = SelectedCategoryId();
    const int before = currentIndex();
    {
        const QSignalBlocker blocker(this);
        Fill(listType);
        if (keep > 0)
            SelectCategoryId(keep);
        if (currentIndex() < 0 && defaultPosition >= 0 && count() > 0)
            setCurrentIndex(defaultPosition < count() ? defaultPosition : 0);
        if (currentIndex() >= 0 && SelectedCategoryId() >= 0)
            m_lastReal = currentIndex();
    }
    // Signals were blocked during the refill, so the change is announced here, once, by index
    // only.
    if (currentIndex() != before)
        emit currentIndexChanged(currentIndex());
    update();
}

int TCategoryComboBox::SelectedCategoryId() const
{
    if (currentIndex() < 0)
        return -1;
    return itemData(currentIndex(), CategoryIdRole).toInt();
}

bool TCategoryComboBox::SelectCategoryId(int id)
{
    const int index = findData(id, CategoryIdRole);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void TCategoryComboBox::showPopup()
{
    lastFirstItemIndex = currentIndex();
    // The popup is at least one and a half times the field's width: 200 pixels give 300.
    view()->setMinimumWidth(width() * 15 / 10);
    QComboBox::showPopup();
}

void TCategoryComboBox::itemActivated(int index)
{
    // Only the add entry (negative id) with a hook set starts an add; real categories are ignored
    // here.
    if (index < 0 || itemData(index, CategoryIdRole).toInt() >= 0 || !m_addCategory)
        return;
    const int kind = m_listType == 2 ? 2 : 1;
    const int before = m_lastReal;
    int id = 0;
    {
        struct Adding
        {
            TCategoryComboBox *box;
            // Clears the flag even when the hook throws, so later reloads are not put off forever.
            ~Adding() { box->m_adding = false; }
        } adding{this};
        m_adding = true;
        m_reloadedWhileAdding = false;
        id = m_addCategory(kind);
    }
    if (id <= 0) {
        // On cancel the box goes back to the last real category, or to no selection when that
        // index is no longer valid.
        setCurrentIndex(before >= 0 && before < count() ? before : -1);
        if (m_reloadedWhileAdding)
            categoriesReloaded();
        return;
    }
    // The old position is only the fallback; the new id is selected when it is listed.
    ResetCategoryCombo(m_listType, before, id);
    emit categoryAdded(id);
}

void TCategoryComboBox::categoriesReloaded()
{
    // The hook's editor may reload the store; refilling now would change the items under the
    // running add.
    if (m_adding) {
        m_reloadedWhileAdding = true;
        return;
    }
    // A box with a selection falls back to position 0 when its category is gone; an empty box
    // stays empty.
    ResetCategoryCombo(m_listType, currentIndex() >= 0 ? 0 : -1, 0);
}

void TCategoryComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    const int index = currentIndex();
    if (index < 0)
        return;
    const QVariant back = itemData(index, BackColorRole);
    const QVariant text = itemData(index, TextColorRole);
    if (!hasSwatch(back, text))
        return;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    QPainter painter(this);
    // Inset 2 pixels at top, bottom and right so the swatch sits inside the edit field's frame.
    DrawCategorySwatch(painter, field.adjusted(0, 2, -2, -2), back.toInt(), text.toInt(),
                       palette());
}
