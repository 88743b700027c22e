#pragma once

#include "shell/money.h"

#include "i18n/translator.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class TAmountEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TCategoryPickBox;
class TDateEdit;
class TCategoryStore;
class TSchedule;
class TScheduleTypes;

// "Recurring Transaction": creates and edits one recurring transaction.
class TfmSchedule : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    enum Result
    {
        mrSaved = 1,
        mrCancel = 2,
        mrSaveAndProcess = 6
    };

    TfmSchedule(const TScheduleTypes &types, TCategoryStore &categories, QWidget *parent = nullptr);
    ~TfmSchedule() override;

    // Fills the dialog from the record, shows it and on "&Save" (1) or "Save && &Process" (6)
    // writes the editable fields back; 2 when cancelled. `addCategory` serves "Add new..." in
    // the category drop-down (the category editor on the store when empty); `amountNotSet` is
    // the main window's question for a zero amount, when translated.
    static int EditSchedule(TSchedule &schedule, const TScheduleTypes &types,
                            TCategoryStore &categories,
                            const std::function<int(int kind)> &addCategory = {},
                            const QString &amountNotSet = QString(), QWidget *parent = nullptr);

    void SetSchedule(const TSchedule &schedule);
    // The dialog's values into the record (AssignSchedule).
    void AssignTo(TSchedule &schedule) const;

    // The main window's "The recurring amount was not set. Continue?".
    QString AmountNotSet = QStringLiteral("The recurring amount was not set. Continue?");

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QRadioButton *rbOutFlow = nullptr;
    QRadioButton *rbInFlow = nullptr;
    TDateEdit *edDate = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QCheckBox *ckEndDate = nullptr;
    TDateEdit *edDateEnd = nullptr;
    QLabel *laNoEndDate = nullptr;
    QComboBox *cbScheduleType = nullptr;
    TCategoryPickBox *cbCategory = nullptr;
    QPlainTextEdit *edNotes = nullptr;
    TAmountEdit *edAmount = nullptr;
    // The amount typed (0 when it cannot be read).
    TMoney Amount() const;
    QCheckBox *ckScheduleHold = nullptr;
    QPushButton *btSaveAndProcess = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btCancel = nullptr;

    static constexpr int NotesSize = 198;

private:
    void save(int result);
    void updateProcessButton();
    void kindChanged();
    void ckEndDateClick(bool checked);
    void limitNotes();

    QLabel *laDate = nullptr;
    QLabel *laCategory = nullptr;
    QLabel *laAmount = nullptr;
    QLabel *laNotes = nullptr;
    QLabel *laSchedule = nullptr;
    const TScheduleTypes &m_types;
    TCategoryStore &m_categories;
    int m_kind = 1;
    int m_lastPosition[2] = {0, 0}; // expense, income
    QString m_dateUnreadable;
    QString m_dateOutOfRange;
};
