#pragma once

#include "i18n/translator.h"
#include "ledger/business_model.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TScheduleStore;
class TScheduleTypes;

// Stores the given occurrences, in that order, as one change; the last tid added, or 0.
using TApproveOccurrencesProc = std::function<int(const QList<TTransaction *> &occurrences)>;

// "Approve Scheduled Transactions": the due occurrences of recurring transactions, each with a
// check box; the checked ones are stored on "Proceed".
class TfmApproveTransactions : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    TfmApproveTransactions(TScheduleStore &schedules, const TScheduleTypes &types,
                           QWidget *parent = nullptr);
    ~TfmApproveTransactions() override;

    // Collects the occurrences due for schedule `atid` (0: all) and, when there are any, lets
    // the user approve them. The tid of the last transaction added, or 0. `edit` opens an
    // occurrence for editing on a double-click.
    static int ShowForApprove(TScheduleStore &schedules, const TScheduleTypes &types, int atid,
                              const TAddTransactionProc &add, const TProcessScheduleProc &collect,
                              QWidget *parent = nullptr,
                              std::function<bool(TTransaction &)> edit = {});
    static int ShowForApprove(TScheduleStore &schedules, const TScheduleTypes &types, int atid,
                              const TApproveOccurrencesProc &approve,
                              const TProcessScheduleProc &collect, QWidget *parent = nullptr,
                              std::function<bool(TTransaction &)> edit = {});

    // Fills the list from the collect procedure; the number of rows.
    int Fill(int atid, const TProcessScheduleProc &collect);
    // Adds the checked rows in list order; the last tid added, or 0.
    int Proceed(const TAddTransactionProc &add);
    // Hands the checked rows, in list order, to `approve` at once; what it returns.
    int Proceed(const TApproveOccurrencesProc &approve);
    // Opens an occurrence for editing; true when it was changed. Without it a double-click
    // does nothing.
    std::function<bool(TTransaction &)> EditTransaction;

    // The occurrence shown in a row.
    TTransaction *occurrence(const QTreeWidgetItem *item) const;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QTreeWidget *lvApprove = nullptr;
    QCheckBox *ckSelectAll = nullptr;
    QPushButton *btProceed = nullptr;
    QPushButton *btCancel = nullptr;

private:
    QTreeWidgetItem *TryScheduleCallback(std::unique_ptr<TTransaction> t);
    void showRow(QTreeWidgetItem *item, const TTransaction &t);
    void lvApproveDblClick(QTreeWidgetItem *item);

    TScheduleStore &m_schedules;
    const TScheduleTypes &m_types;
    std::vector<std::unique_ptr<TTransaction>> m_occurrences;
};
