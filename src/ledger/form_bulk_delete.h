#pragma once

#include "i18n/translator.h"

#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;
class TPeriodTotals;
class TTransactionStore;

// "Delete Transactions": the range of days whose transactions are deleted.
class TfmBulkDelete : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmBulkDelete(QWidget *parent = nullptr);
    ~TfmBulkDelete() override;

    // Shows the dialog starting at the earliest transaction date (today when below 1) up to
    // 31 December of that year; true and the two days when the user pressed "Delete".
    static bool GetBulkDeleteRange(double earliestDate, double &fromDate, double &toDate,
                                   QWidget *parent = nullptr);

    void SetEarliestDate(double earliestDate);
    double FromDate() const;
    double ToDate() const;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QDateEdit *dtFrom = nullptr;
    QDateEdit *dtTo = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btCancel = nullptr;

private:
    QLabel *laSelect = nullptr;
    QLabel *laFrom = nullptr;
    QLabel *laTo = nullptr;
};

// The main window's texts the command shows; English until the caller gives translated ones.
struct TBulkDeleteTexts
{
    QString NoTransactions = QStringLiteral("No transactions found between %s and %s.");
    QString ConfirmDelete = QStringLiteral("Delete %d transactions between %s and %s?");
    QString AskBackup = QStringLiteral("Do the backup before deleting transactions?");
};

// The "Delete Transactions" command: asks for the range (askRange, normally the dialog), counts,
// confirms, offers the backup (Yes runs `backup`; when it reports failure nothing is deleted)
// and deletes through `deleteRange` (the command that deletes the days from the first to the
// last). True when transactions were deleted and the views must be refreshed. Errors are thrown.
using TAskRange = std::function<bool(double earliestDate, double &fromDate, double &toDate)>;
using TDeleteRange = std::function<void(double firstDay, double lastDay)>;
bool RunBulkDelete(TTransactionStore &transactions, TPeriodTotals &totals,
                   const std::function<bool()> &backup, const TDeleteRange &deleteRange,
                   const TBulkDeleteTexts &texts = TBulkDeleteTexts(),
                   const TAskRange &askRange = TAskRange(), QWidget *parent = nullptr);
