#pragma once

#include <QComboBox>

#include <functional>

class QPainter;
class QPalette;
class TCategoryStore;

// The category drop-down of the quick entry panel and the transaction dialog: "Unknown" first,
// the categories of one list by name with their colour swatch, and "Add new..." last while an
// add-category hook is set. The list shown is the list type (1 expense, 2 income; 3 counts as 1).
// Items carry category ids; the positions match the category store's list of that type.
class TCategoryComboBox : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int CategoryIdRole = Qt::UserRole;
    static constexpr int BackColorRole = Qt::UserRole + 1;
    static constexpr int TextColorRole = Qt::UserRole + 2;

    explicit TCategoryComboBox(TCategoryStore &categories, QWidget *parent = nullptr);

    // The list shown (the design's tag of the combo box).
    int ListType() const { return m_listType; }
    // Fills the box with a list; nothing is selected afterwards.
    void Fill(int listType);
    // Refills with a list keeping the chosen category (or choosing newId when it is 1 or more);
    // when nothing could be kept, chooses defaultPosition (0 when beyond the list), none when
    // defaultPosition is negative.
    void ResetCategoryCombo(int listType, int defaultPosition, int newId);

    // The chosen entry's id: 0 "Unknown", a category id, -1 for no choice or "Add new...".
    int SelectedCategoryId() const;
    bool SelectCategoryId(int id);
    // The category store's list position of the chosen entry (-1 for none).
    int SelectedPosition() const { return currentIndex(); }

    // Opens the category editor for a new category of a kind (1 expense, 2 income) and returns
    // its id, or 0 when the user cancelled. While it is unset "Add new..." is not offered.
    void SetAddCategoryHook(std::function<int(int kind)> hook);
    bool HasAddCategoryHook() const { return bool(m_addCategory); }

    // The selection before the list was last opened, given back when adding is cancelled.
    int lastFirstItemIndex = 0;

    void showPopup() override;

signals:
    // A category was added from the box; the box shows its list again with the new category
    // chosen when it belongs to that list.
    void categoryAdded(int id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void itemActivated(int index);
    // The categories were read again: the same list, the same category chosen when it is still
    // there ("Unknown" when it is gone), none when none was chosen.
    void categoriesReloaded();

    TCategoryStore &m_categories;
    int m_listType = 1;
    std::function<int(int)> m_addCategory;
    // The last real entry chosen, given back when adding a category is cancelled.
    int m_lastReal = -1;
    // While "Add new..." runs the editor; a reload then waits for its outcome.
    bool m_adding = false;
    bool m_reloadedWhileAdding = false;
};

// Draws a category's swatch at the right end of a rectangle: a rounded square filled with the
// background colour and outlined with the text colour. Colours are the stored 0x00BBGGRR values
// (system colours from the palette). Nothing is drawn for an uncoloured category.
void DrawCategorySwatch(QPainter &painter, const QRect &rect, int backColor, int textColor,
                        const QPalette &palette);
