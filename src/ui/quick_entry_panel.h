#pragma once

#include "i18n/translator.h"
#include "ui/entry_messages.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QGridLayout;
class QRadioButton;
class Tdm;
class TAmountEdit;
class TCategoryComboBox;
class TDateEdit;
class TNotesEdit;
class TTransaction;

// The side bar's "Add Transaction" page (tsAddTransaction): expense, income or refund, date,
// category, notes and amount; "Add Transaction" or Enter stores the transaction and clears the
// amount and the notes for the next one. Its texts are the main window's (section TfmMain).
class TQuickEntryPanel : public QWidget, public ITranslatable
{
    Q_OBJECT

public:
    explicit TQuickEntryPanel(Tdm &dm, QWidget *parent = nullptr);
    ~TQuickEntryPanel() override;

    // 2 "Income", 3 "Refund", otherwise 1.
    int SelectedTransactionType() const;
    // The calendar's date (a calendar click).
    void SetDate(const QDate &date);
    // Checks the type's button and shows its category list.
    void SetTransactionType(int type);
    // Chooses a category when it is in the list shown (the grids keep the panel in step).
    bool SelectCategory(int id);

    // Stores what the panel holds. Problems are shown next to their fields and nothing is
    // stored; a zero amount is asked about first. The new tid, or 0. Engine errors are thrown.
    int AddTransaction();
    // The button and Enter: AddTransaction with an engine error shown in a message box.
    int btAddTransactionClick();

    // Refills the category list after the categories changed (or the language), keeping the
    // chosen category, or choosing newId when it is 1 or more.
    void RefreshCategories(int newId = 0);

    // Runs before adding; false stops the add (the window's "ensure a budget file is open").
    std::function<bool()> EnsureBudgetFileOpen;
    // Called with the stored record after every add (ChangeViewForTransaction, mask 61).
    std::function<void(const TTransaction &)> OnTransactionAdded;
    // The category editor for "Add new..." (kind 1 expense, 2 income); the new id or 0.
    void SetAddCategoryHook(std::function<int(int kind)> hook);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmMain"); }

    QRadioButton *rbOutFlow = nullptr;
    QRadioButton *rbInFlow = nullptr;
    QRadioButton *rbRefund = nullptr;
    TDateEdit *edDate = nullptr;
    TCategoryComboBox *cbCategory = nullptr;
    TNotesEdit *edNotes = nullptr;
    TAmountEdit *edAmount = nullptr;
    QPushButton *btAddTransaction = nullptr;
    TFieldMessage *laDateMessage = nullptr;
    TFieldMessage *laCategoryMessage = nullptr;
    TFieldMessage *laNotesMessage = nullptr;
    TFieldMessage *laAmountMessage = nullptr;

signals:
    // The category chosen by the user; the transaction grid highlights its rows.
    void categoryChosen(const QString &name);
    // A category was added from the list (the window refreshes the other lists, mask 4).
    void categoryAdded(int id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rbOutFlowClick(QRadioButton *button);
    // The three kinds in one row when they fit the panel's width, else Refund below Expense.
    void arrangeTypes();
    void clearMessages();
    void categoryAddedFromList(int id);

    Tdm &m_dm;
    QGridLayout *m_types = nullptr;
    bool m_typesInOneRow = true;
    QLabel *laDate = nullptr;
    QLabel *laCategory = nullptr;
    QLabel *laNotes = nullptr;
    QLabel *laAmount = nullptr;
    TEntryMessages m_messages;
    QString m_zeroAmountQuestion;
    QString m_categoryCaption;
};

// The side bar's "Add Recurring" page (tsAddSchedule): what recurring transactions are for and
// the button that opens the editor of a new one. Texts of section TfmMain.
class TAddRecurringPanel : public QWidget, public ITranslatable
{
    Q_OBJECT

public:
    explicit TAddRecurringPanel(QWidget *parent = nullptr);
    ~TAddRecurringPanel() override;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmMain"); }

    QLabel *laExplanation = nullptr;
    QPushButton *btAddRecurring = nullptr;

signals:
    void addRecurringClicked();
};
