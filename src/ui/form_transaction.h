#pragma once

#include "i18n/translator.h"
#include "ui/entry_messages.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class Tdm;
class TAmountEdit;
class TCategoryComboBox;
class TDateEdit;
class TNotesEdit;
class TTransaction;

// "Transaction": a new transaction or an existing one in a modal dialog, with the fields of the
// quick entry panel. Nothing is stored here; the caller stores the record.
class TfmTransaction : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    // addCategory: the category editor for "Add new..." (none: the entry is not offered).
    TfmTransaction(Tdm &dm, QWidget *parent = nullptr,
                   const std::function<int(int kind)> &addCategory = {});
    ~TfmTransaction() override;

    // Shows the record in the dialog, lets the user change it and, on "Save", fills the record
    // from the dialog. True when the user saved.
    static bool EditTransaction(Tdm &dm, TTransaction &transaction, QWidget *parent = nullptr,
                                const std::function<int(int kind)> &addCategory = {});

    // Shows a record (its date, type, category, amount and notes).
    void Load(TTransaction &transaction);
    // Checks the fields, asks about a zero amount and closes with OK when the entry can be
    // stored; otherwise shows what is wrong next to the fields. True when it closed.
    bool btSaveClick();
    // Fills the record from the dialog (after OK).
    void Store(TTransaction &transaction) const;
    // 2 "Income", 3 "Refund", otherwise 1.
    int getTransactionType() const;
    // Checks the button (or runs its handler when it is already checked).
    void rbClicked(QRadioButton *button);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmTransaction"); }

    QRadioButton *rbOutFlow = nullptr;
    QRadioButton *rbInFlow = nullptr;
    QRadioButton *rbRefund = nullptr;
    TDateEdit *edDate = nullptr;
    TCategoryComboBox *cbCategory = nullptr;
    TNotesEdit *edNotes = nullptr;
    TAmountEdit *edAmount = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btCancel = nullptr;
    TFieldMessage *laDateMessage = nullptr;
    TFieldMessage *laCategoryMessage = nullptr;
    TFieldMessage *laNotesMessage = nullptr;
    TFieldMessage *laAmountMessage = nullptr;

    // The position chosen in each list (1 expense, 2 income, 3 unused) and the list last shown.
    std::array<int, 4> lastItemIndex{};
    int lastItemType = 0;

private:
    void rbOutFlowClick(QRadioButton *button);
    void clearMessages();

    Tdm &m_dm;
    QLabel *laDate = nullptr;
    QLabel *laCategory = nullptr;
    QLabel *laNotes = nullptr;
    QLabel *laAmount = nullptr;
    TEntryMessages m_messages;
    QString m_zeroAmountQuestion;
    qint64 m_amount = 0;
};
