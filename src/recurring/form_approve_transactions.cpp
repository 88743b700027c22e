/*
 * Shows the occurrences of scheduled transactions in a checkable, sortable list and hands back the
 * checked ones for approval. Fill runs the collect callback, which passes each occurrence to
 * TryScheduleCallback. That call keeps the transaction in m_occurrences and builds a row that
 * stores only the occurrence's index. Proceed maps checked rows back through that index and gives
 * the transactions to an add or approve callback. ShowForApprove calls these in order: Fill, then
 * exec, then Proceed, and returns 0 when nothing was collected or the dialog was cancelled.
 */
#include "recurring/form_approve_transactions.h"

#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"

#include <QCheckBox>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

enum TextId : int
{
    // The ids follow each other from 11001, so a text id minus idCaption indexes englishTexts. For
    // example, 11007 gives index 6, "Category", which is column colCategory.
    idCaption = 11001,
    idProceed,
    idCancel,
    idSelectAll,
    idFirstColumn,
};

const char *const englishTexts[] = {"Approve Scheduled Transactions",
                                    "&Proceed",
                                    "&Cancel",
                                    "Select &All",
                                    "Schedule",
                                    "Date",
                                    "Category",
                                    "In",
                                    "Out",
                                    "Notes"};

enum Column
{
    colSchedule,
    colDate,
    colCategory,
    colIn,
    colOut,
    colNotes,
    ColumnCount
};

// The data role that stores, on the schedule column, the row's index into m_occurrences.
constexpr int OccurrenceRole = Qt::UserRole;

// Sorted by the column's text; rows of equal text keep the order they were collected in. The
// collation key of the text is made once per row and column, not at every comparison.
class OccurrenceItem : public QTreeWidgetItem
{
public:
    explicit OccurrenceItem(int order)
        : m_order(order)
    {}
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // With no tree widget yet, the comparison falls back to column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const auto &that = static_cast<const OccurrenceItem &>(other);
        const int c = key(column).compare(that.key(column));
        if (c != 0)
            return c < 0;
        // When the texts are equal, the collection order decides, so rows with the same text keep
        // the order in which they arrived.
        return m_order < that.m_order;
    }

private:
    const QCollatorSortKey &key(int column) const
    {
        const QString shown = text(column);
        // The cached key is rebuilt when the column or the shown text changes, for example after
        // showRow rewrites an edited row. Otherwise one key serves every comparison.
        if (!m_key || column != m_keyColumn || shown != m_keyText) {
            // One collator per thread, using the default locale, shared by all items.
            static thread_local const QCollator collator;
            m_key.emplace(collator.sortKey(shown));
            m_keyColumn = column;
            m_keyText = shown;
        }
        return *m_key;
    }

    int m_order;
    mutable std::optional<QCollatorSortKey> m_key;
    mutable int m_keyColumn = -1;
    mutable QString m_keyText;
};

} // namespace

TfmApproveTransactions::TfmApproveTransactions(TScheduleStore &schedules,
                                               const TScheduleTypes &types, QWidget *parent)
    : QDialog(parent)
    , m_schedules(schedules)
    , m_types(types)
{
    setObjectName(QStringLiteral("fmApproveTransactions"));
    lvApprove = new QTreeWidget(this);
    lvApprove->setColumnCount(ColumnCount);
    lvApprove->setRootIsDecorated(false);
    lvApprove->setAlternatingRowColors(true);
    QPalette palette = lvApprove->palette();
    palette.setColor(QPalette::AlternateBase, QColor(0xCC, 0xFF, 0xCC));
    lvApprove->setPalette(palette);
    lvApprove->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvApprove->setSortingEnabled(true);
    // Starts sorted on the schedule name in ascending order.
    lvApprove->sortByColumn(colSchedule, Qt::AscendingOrder);
    lvApprove->header()->setStretchLastSection(true);
    ckSelectAll = new QCheckBox(this);
    btProceed = new QPushButton(this);
    btProceed->setDefault(true);
    btCancel = new QPushButton(this);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ckSelectAll);
    bottom->addStretch();
    bottom->addWidget(btProceed);
    bottom->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvApprove, 1);
    layout->addLayout(bottom);
    resize(720, 360);

    // Sets every caption and column title first from the built-in English texts, before the
    // translator is applied to the form.
    for (int id = idCaption; id < idFirstColumn + int(ColumnCount); ++id)
        Translate(quint16(id), QString::fromUtf8(englishTexts[id - idCaption]));
    Translator().Translate(this);

    // Checking or clearing the box sets every row to the same state.
    connect(ckSelectAll, &QCheckBox::toggled, this, [this](bool checked) {
        for (int i = 0; i < lvApprove->topLevelItemCount(); ++i)
            lvApprove->topLevelItem(i)->setCheckState(colSchedule,
                                                      checked ? Qt::Checked : Qt::Unchecked);
    });
    connect(lvApprove, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { lvApproveDblClick(item); });
    connect(btProceed, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmApproveTransactions::~TfmApproveTransactions()
{
    Translator().RemoveForm(this);
}

QString TfmApproveTransactions::GetTranslateSectionName() const
{
    return QStringLiteral("TfmApproveTransactions");
}

void TfmApproveTransactions::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idProceed:
        btProceed->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    case idSelectAll:
        ckSelectAll->setText(value);
        break;
    default:
        if (id >= idFirstColumn && id < idFirstColumn + int(ColumnCount)) {
            QTreeWidgetItem *header = lvApprove->headerItem();
            header->setText(id - idFirstColumn, value);
            // The amount columns are right-aligned in the header to match their cells.
            if (id - idFirstColumn == colIn || id - idFirstColumn == colOut)
                header->setTextAlignment(id - idFirstColumn, Qt::AlignRight | Qt::AlignVCenter);
        }
        break;
    }
}

TTransaction *TfmApproveTransactions::occurrence(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const int index = item->data(colSchedule, OccurrenceRole).toInt();
    // A missing item or an index outside m_occurrences gives nullptr.
    return index >= 0 && index < int(m_occurrences.size()) ? m_occurrences[size_t(index)].get()
                                                           : nullptr;
}

void TfmApproveTransactions::showRow(QTreeWidgetItem *item, const TTransaction &t)
{
    item->setText(colSchedule, m_types.GetScheduleNameById(t.FAutoScheduleId));
    item->setText(colDate, QLocale().toString(DateFromDouble(t.FDate), QLocale::ShortFormat));
    const auto &name = m_schedules.categoryName;
    // Without a category name callback the category cell stays empty.
    item->setText(colCategory, name ? name(t.FCategory) : QString());
    item->setText(colIn, FormatAmount(t.FAmountIn, true));
    item->setText(colOut, FormatAmount(t.FAmountOut, true));
    item->setText(colNotes, t.FNotes);
    item->setTextAlignment(colIn, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(colOut, Qt::AlignRight | Qt::AlignVCenter);
}

QTreeWidgetItem *TfmApproveTransactions::TryScheduleCallback(std::unique_ptr<TTransaction> t)
{
    // The index is taken before the push, so it equals the transaction's position in
    // m_occurrences. The same number serves as the tie-break order.
    const int index = int(m_occurrences.size());
    auto *item = new OccurrenceItem(index);
    item->setData(colSchedule, OccurrenceRole, index);
    // New rows start checked, so by default every collected occurrence is approved.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(colSchedule, Qt::Checked);
    showRow(item, *t);
    // m_occurrences owns the transaction; the row keeps only the index.
    m_occurrences.push_back(std::move(t));
    return item;
}

int TfmApproveTransactions::Fill(int atid, const TProcessScheduleProc &collect)
{
    // The rows go in all at once with sorting off and are sorted once: a sorted list would
    // place every row as it arrives.
    lvApprove->setSortingEnabled(false);
    lvApprove->clear();
    // Clearing both together keeps the stored row indexes valid for the new list.
    m_occurrences.clear();
    QList<QTreeWidgetItem *> items;
    if (collect)
        collect(
            [this, &items](std::unique_ptr<TTransaction> t) {
                items.append(TryScheduleCallback(std::move(t)));
            },
            atid);
    lvApprove->addTopLevelItems(items);
    // A missing sort column falls back to column 0; setting the indicator before turning sorting
    // back on makes the list sort once, in the current order.
    const int column = lvApprove->sortColumn() < 0 ? 0 : lvApprove->sortColumn();
    const Qt::SortOrder order = lvApprove->header()->sortIndicatorOrder();
    lvApprove->header()->setSortIndicator(column, order);
    lvApprove->setSortingEnabled(true);
    // Every row starts checked: the box says so without touching each row again.
    const QSignalBlocker quiet(ckSelectAll);
    ckSelectAll->setChecked(true);
    return lvApprove->topLevelItemCount();
}

int TfmApproveTransactions::Proceed(const TAddTransactionProc &add)
{
    // Adds the checked occurrences one by one and returns the last positive id that the add
    // callback gave, or 0 when none was positive or there is no callback.
    return Proceed([&add](const QList<TTransaction *> &occurrences) {
        int last = 0;
        for (TTransaction *t : occurrences) {
            const int tid = add ? add(*t) : 0;
            if (tid > 0)
                last = tid;
        }
        return last;
    });
}

int TfmApproveTransactions::Proceed(const TApproveOccurrencesProc &approve)
{
    QList<TTransaction *> checked;
    // Walks the rows in their displayed, sorted order, so the callback receives the transactions
    // in that order.
    for (int i = 0; i < lvApprove->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvApprove->topLevelItem(i);
        if (item->checkState(colSchedule) != Qt::Checked)
            continue;
        if (TTransaction *t = occurrence(item))
            checked.append(t);
    }
    return checked.isEmpty() || !approve ? 0 : approve(checked);
}

void TfmApproveTransactions::lvApproveDblClick(QTreeWidgetItem *item)
{
    TTransaction *t = occurrence(item);
    // The row is redrawn only when the edit callback reports a change; the new text also renews
    // the row's sort key at the next comparison.
    if (t && EditTransaction && EditTransaction(*t))
        showRow(item, *t);
}

int TfmApproveTransactions::ShowForApprove(TScheduleStore &schedules, const TScheduleTypes &types,
                                           int atid, const TAddTransactionProc &add,
                                           const TProcessScheduleProc &collect, QWidget *parent,
                                           std::function<bool(TTransaction &)> edit)
{
    TfmApproveTransactions dialog(schedules, types, parent);
    dialog.EditTransaction = std::move(edit);
    // With no occurrences the dialog is never shown.
    if (dialog.Fill(atid, collect) == 0)
        return 0;
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.Proceed(add);
}

int TfmApproveTransactions::ShowForApprove(TScheduleStore &schedules, const TScheduleTypes &types,
                                           int atid, const TApproveOccurrencesProc &approve,
                                           const TProcessScheduleProc &collect, QWidget *parent,
                                           std::function<bool(TTransaction &)> edit)
{
    TfmApproveTransactions dialog(schedules, types, parent);
    dialog.EditTransaction = std::move(edit);
    if (dialog.Fill(atid, collect) == 0)
        return 0;
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.Proceed(approve);
}
