#pragma once

#include "i18n/translator.h"
#include "ledger/category_store.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include "shell/money.h"

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TColorSwatch;
class TAmountEdit;
class QDateEdit;

// The monthly budget the category dialog shows and edits: none when Amount is empty; From is
// the first day of the month it holds from. Changed tells whether the user changed either.
struct TCategoryBudget
{
    std::optional<TMoney> Amount;
    QDate From;
    bool Changed = false;
};

// "Add a new category" / "Edit category": name, kind, group and background colour of one
// category.
class TfmCategory : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    enum Result
    {
        mrSaved = 1,
        mrCancel = 2,
        mrSaveAndAddMore = 6
    };

    // `existing`: the names a new name must not repeat (case-insensitive, as the locale
    // compares); `groups`: the group names offered.
    TfmCategory(const TCategory &category, const TCategoryList &existing, const QStringList &groups,
                bool isNew, QWidget *parent = nullptr);
    ~TfmCategory() override;

    // Shows the dialog; on Save (1) or "Save && Add more" (6) the record receives the name, group,
    // kind and colours. 2 when closed.
    // With `budget`, the monthly budget field starts from it and it receives what was entered.
    static int GetCategory(TCategory &category, const TCategoryList &existing,
                           const QStringList &groups, bool isNew, QWidget *parent = nullptr,
                           TCategoryBudget *budget = nullptr);
    // The budget field: amount (empty: none) and the month it holds from.
    void SetBudget(const TCategoryBudget &budget);
    TCategoryBudget Budget() const;

    // Checks the name (trailing spaces and control characters removed): not empty, and when it
    // was changed not the name of another category. False after showing why.
    bool Validate();
    // Writes the dialog's values into the record.
    void AssignTo(TCategory &category) const;

    // The 27 palette colours in swatch order (0x04BBGGRR).
    static QList<int> PaletteColors();
    // The colour dialog's custom colours from the existing categories' background colours.
    static QList<int> CustomColors(const TCategoryList &categories);

    int BackColor() const { return m_fill; }
    void SetBackColor(int color);
    // The palette swatch selected, or -1.
    int SelectedSwatch() const;
    void SelectSwatch(int index);
    // Opens the colour dialog on the current fill (what clicking the swatch does).
    void shColorClick();

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QRadioButton *rbOutFlow = nullptr;
    QRadioButton *rbInFlow = nullptr;
    QLineEdit *edName = nullptr;
    QComboBox *edGroupName = nullptr;
    QCheckBox *ckColor = nullptr;
    QAbstractButton *shColor = nullptr; // the colour swatch; a click opens the colour dialog
    TAmountEdit *edBudget = nullptr;
    QDateEdit *edBudgetFrom = nullptr;
    QPushButton *btSaveAndAddAnother = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
    QList<QAbstractButton *> paletteSwatches;

private:
    void save(int result);
    void ckColorToggled(bool checked);
    void paletteClicked(int index);
    void updateSwatch();

    QLabel *laName = nullptr;
    QLabel *laGroup = nullptr;
    QLabel *laKind = nullptr;
    QLabel *laBudget = nullptr;
    QLabel *laBudgetFrom = nullptr;
    TCategoryBudget m_budget;
    QButtonGroup *m_palette = nullptr;
    TColorSwatch *m_swatch = nullptr;
    QString m_checkedName;
    QString m_textNameEmpty;
    QString m_textNameExists;
    QString m_originalName;
    QStringList m_existing;
    QList<int> m_customColors;
    int m_fill = 0;
    int m_outline = 0;
    bool m_isNew = true;
    bool m_updating = false;
};
