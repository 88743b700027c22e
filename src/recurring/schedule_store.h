#pragma once

#include "ledger/business_model.h"
#include "ledger/cursor_model.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class TQuery;
class TDatabase;
class TScheduleTypes;
class TSectionTexts;

// One row of the recurring working table.
struct TScheduleRow
{
    int atid = 0;
    int typeId = 0;
    QString name; // category name, empty when unknown
    int stype = 0;
    double tnext = 0;
    double tend = 0; // 0: none (and always none for Random)
    QString notes;
    qint64 inflow = 0; // ten-thousandths
    qint64 outflow = 0;
    int catid = 0;
    int hold = 0;
};

// The recurring transactions as the grid shows them: the stored rows with their category names,
// in the user's sort, through the view's search filter. The position (RecNo) is the grid's.
class TScheduleModel : public TCursorModel
{
    Q_OBJECT

public:
    enum Column
    {
        colAtid,
        colTypeId,
        colName,
        colStype,
        colTnext,
        colTend,
        colNotes,
        colInflow,
        colOutflow,
        colCatid,
        colHold,
        ColumnCount
    };
    // The raw value of a cell (qint64 money, double dates, ints) for sorting and reading.
    static constexpr int RawRole = Qt::UserRole;
    // The field names, in column order.
    static int ColumnOf(const QString &field);

    TScheduleModel(const TSectionTexts &texts, const TScheduleTypes &types,
                   QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int RecordCount() const override { return int(m_visible.size()); }
    QVariant FieldValueAt(int row, const QString &field) const override;
    bool Filtered() const override { return m_filtered; }
    // Switching on or off runs the filter anew; the position stays on the same schedule when it
    // is still shown.
    void SetFiltered(bool on) override;
    void SetFilterFunction(std::function<bool(const TScheduleRow &)> accepts);

    // Replaces every row (filter and sort applied); the position goes to `atid`, else the first.
    void setRows(std::vector<TScheduleRow> rows, int atid);
    // A shown row; nullptr outside the rows.
    const TScheduleRow *row(int index) const;
    const TScheduleRow *CurrentRow() const { return row(RecNo()); }
    // Every stored row, shown or not.
    const std::vector<TScheduleRow> &allRows() const { return m_rows; }
    // The shown row of a schedule, or -1.
    int rowOf(int atid) const;

    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

private:
    void rebuild(int keepAtid);
    QVariant rawValue(const TScheduleRow &row, int column) const;

    const TSectionTexts &m_texts;
    const TScheduleTypes &m_types;
    std::vector<TScheduleRow> m_rows;
    std::vector<int> m_visible;
    std::function<bool(const TScheduleRow &)> m_accepts;
    bool m_filtered = false;
};

// Recurring transactions: storing them, the working table, and turning due occurrences into
// transactions.
class TScheduleStore
{
public:
    TScheduleStore(TDatabase &db, const TSectionTexts &texts, const TScheduleTypes &types);
    ~TScheduleStore();

    // Category facts the store needs from the categories (kind for the type repair, name for
    // the grid). Without them no repair by category happens and names stay empty.
    CategoryKindLookup categoryKind;
    std::function<QString(int catid)> categoryName;

    // New atid (also put in FId); 0 when not connected.
    int AddScheduleToDB(TSchedule &schedule);
    // Rewrites the row of FId; nothing when FId <= 0 or the row is gone.
    void UpdateScheduleInDB(const TSchedule &schedule);
    // Transactions made from the schedule keep their atid.
    void DeleteSchedule(int atid);

    // Reads the current row of `rows` (a query over table schedule); false at the end.
    bool FillSchedule(TSchedule &schedule, const TQuery &rows) const;
    // Reads a row of the working table.
    bool FillSchedule(TSchedule &schedule, int modelRow) const;
    // Writes the record into the current (edited or appended) row.
    bool FillScheduleDataset(const TSchedule &schedule, TQuery &rows) const;
    static void FillScheduleFromTransaction(const TTransaction &transaction, TSchedule &schedule);
    static void FillTransactionFromSchedule(const TSchedule &schedule, TTransaction &transaction);
    // Editor input into a record; `categoryId` is the category chosen, `schedulePosition` the
    // list position of the rule.
    static void AssignSchedule(TSchedule &schedule, int transactionType, bool hold,
                               const QString &notes, TMoney amount, int categoryId,
                               int schedulePosition, double endDate, double startDate);

    TScheduleModel &tmSchedule() { return *m_model; }
    // Rebuilds the working table; keeps the current row (atid 0) or moves to `atid`.
    void LoadrecurringToMemoryTable(int atid);
    void RefreshRecurring(int atid = 0);

    // Hands every due occurrence of schedule `atid` (0: of all) to `callback`, oldest first;
    // stores nothing. The number handed over.
    int TryProcessSchedule(int atid, const TScheduleItemCallback &callback, double today = 0);
    // The occurrences of the schedule in the current row of `rows` due up to `today` (at most
    // 1000); with tryOnly they go to the callback.
    int ProcessScheduleItem(TQuery &rows, int atid, const TScheduleItemCallback &callback,
                            bool tryOnly, double today = 0);
    // Stores an approved occurrence with `add` and moves the schedule's next date past it
    // (never backwards), both in one engine transaction. An occurrence whose due date the
    // schedule's next date has already passed (stored by another approver) is not added. The
    // new tid, or 0 or less when nothing was added.
    int AddScheduledTransaction(TTransaction &transaction, const TAddTransactionProc &add);
    // Held schedules that are due (for the page caption).
    int getDueScheduleCount(double now = 0) const;
    int getScheduleCount() const;

    // Sort of the working table by field name (kept across reloads); empty: stored order.
    QString SortMemoryDatasetRecurringBy;
    bool SortMemoryDatasetRecurringOrder = false; // descending
    void SortMemoryDatasetRecurring(const QString &field, bool descending);

    static constexpr int MaxOccurrences = 1000;

private:
    void repair(TBaseTransaction &record) const;

    TDatabase &m_db;
    std::unique_ptr<TScheduleModel> m_model;
    // The next date this store last gave each schedule by approving an occurrence.
    std::map<int, double> m_movedTo;
    QElapsedTimer m_eventsShown; // when a collection last let the window paint
    // The transaction this store made of each occurrence (rule, due date): one offered twice,
    // by a list that was open meanwhile, is not stored again while that transaction exists.
    std::map<std::pair<int, double>, int> m_stored;
};
