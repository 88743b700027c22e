/*
 * Keeps the recurring schedules in two forms: rows of table schedule, reached through TDatabase,
 * and an in-memory grid model built from those rows. TScheduleModel holds every loaded row in
 * m_rows and shows them through m_visible, a list of indexes into m_rows. rebuild sorts m_rows,
 * filters them into m_visible and then puts the position back on a schedule by its atid.
 * TScheduleStore reads and writes single schedules, reloads the model from the whole table, and
 * hands due occurrences to a callback as new transactions. AddScheduledTransaction stores an
 * approved occurrence and advances the schedule's next date inside one SQL transaction, with two
 * maps that stop the same occurrence from being stored twice.
 */
#include "recurring/schedule_store.h"

#include "i18n/section_texts.h"
#include "recurring/schedule_rules.h"
#include "shell/date_utils.h"
#include "shell/utils.h"
#include "store/database.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Maximum number of characters of notes written by FillScheduleDataset; longer notes are cut with
// LeftChars.
constexpr int notesSize = 200;

QString table()
{
    return QStringLiteral("schedule");
}

} // namespace

// ---------------------------------------------------------------- TScheduleModel

int TScheduleModel::ColumnOf(const QString &field)
{
    // The order of the names must match the Column enum, because the loop returns the array
    // position as the column. The match ignores case, so "TNEXT" gives colTnext (4). An unknown
    // name gives -1.
    static const char *const names[ColumnCount] = {"atid",    "typeid", "name",  "stype",
                                                   "tnext",   "tend",   "notes", "inflow",
                                                   "outflow", "catid",  "hold"};
    for (int c = 0; c < ColumnCount; ++c)
        if (field.compare(QLatin1String(names[c]), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

TScheduleModel::TScheduleModel(const TSectionTexts &texts, const TScheduleTypes &types,
                               QObject *parent)
    : TCursorModel(parent)
    , m_texts(texts)
    , m_types(types)
{}

int TScheduleModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent index has no children.
    return parent.isValid() ? 0 : RecordCount();
}

int TScheduleModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Returns the stored value, not display text. Both RawRole and the sort comparator in rebuild use
// it, so sorting works on numbers and dates rather than on formatted strings. An unknown column
// gives an invalid QVariant.
QVariant TScheduleModel::rawValue(const TScheduleRow &r, int column) const
{
    switch (column) {
    case colAtid:
        return r.atid;
    case colTypeId:
        return r.typeId;
    case colName:
        return r.name;
    case colStype:
        return r.stype;
    case colTnext:
        return r.tnext;
    case colTend:
        return r.tend;
    case colNotes:
        return r.notes;
    case colInflow:
        return r.inflow;
    case colOutflow:
        return r.outflow;
    case colCatid:
        return r.catid;
    case colHold:
        return r.hold;
    default:
        return {};
    }
}

// `index` is a shown position, mapped through m_visible by row(). A position outside the shown
// rows or an unknown field gives an invalid QVariant.
QVariant TScheduleModel::FieldValueAt(int index, const QString &field) const
{
    const TScheduleRow *r = row(index);
    const int column = ColumnOf(field);
    if (!r || column < 0)
        return {};
    // Money is kept as qint64 units in the row; callers of FieldValueAt get it converted to a
    // double.
    if (column == colInflow || column == colOutflow)
        return MoneyToDouble(rawValue(*r, column).toLongLong());
    return rawValue(*r, column);
}

QVariant TScheduleModel::data(const QModelIndex &index, int role) const
{
    // index.row() is a position among the shown rows, not an index into m_rows.
    const TScheduleRow *r = index.isValid() ? row(index.row()) : nullptr;
    if (!r)
        return {};
    if (role == RawRole)
        return rawValue(*r, index.column());
    // The two money columns are right-aligned and all other columns left-aligned.
    if (role == Qt::TextAlignmentRole)
        return index.column() == colInflow || index.column() == colOutflow
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the display role gets formatted text; any other role gets an invalid QVariant.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case colTypeId:
        // The numbered texts come from m_texts, with the given strings as the fallback.
        return TScheduleTypes::TypeColumnText(r->typeId,
                                              m_texts.Text(30037, QStringLiteral("Expense")),
                                              m_texts.Text(30036, QStringLiteral("Income")));
    case colStype:
        return m_types.ScheduleColumnText(r->atid, r->stype,
                                          m_texts.Text(30038, QStringLiteral("Type #")));
    case colTnext:
        return TScheduleTypes::NextDateColumnText(r->stype, r->tnext, r->tend);
    case colTend:
        return TScheduleTypes::EndDateColumnText(r->tend);
    case colInflow:
        return FormatAmount(MoneyToDouble(r->inflow), true);
    case colOutflow:
        return FormatAmount(MoneyToDouble(r->outflow), true);
    case colHold:
        return TScheduleTypes::HoldColumnText(r->hold);
    default:
        // Name, notes and the id columns show their raw value.
        return rawValue(*r, index.column());
    }
}

QVariant TScheduleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display are left to the base model.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return TCursorModel::headerData(section, orientation, role);
    switch (section) {
    case colTypeId:
        return m_texts.Text(30011, QStringLiteral("Type"));
    case colName:
        return m_texts.Text(30004, QStringLiteral("Category"));
    case colStype:
        return m_texts.Text(30042, QStringLiteral("Schedule"));
    case colTnext:
        return m_texts.Text(30041, QStringLiteral("Next Date"));
    case colTend:
        return m_texts.Text(30040, QStringLiteral("End Date"));
    case colNotes:
        return m_texts.Text(30005, QStringLiteral("Notes"));
    case colInflow:
        return m_texts.Text(30006, QStringLiteral("In"));
    case colOutflow:
        return m_texts.Text(30007, QStringLiteral("Out"));
    case colHold:
        return m_texts.Text(30046, QStringLiteral("Hold"));
    case colAtid:
        return QStringLiteral("atid");
    case colCatid:
        return QStringLiteral("catid");
    default:
        return {};
    }
}

// A column outside the enum is ignored and the previous sort stays. The column and order are
// stored, so every later rebuild, including one from setRows, applies them again.
void TScheduleModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn = column;
    sortOrder = order;
    // The atid is copied before rebuild because rebuild reorders m_rows in place, which would
    // leave `current` pointing at a different schedule.
    const TScheduleRow *current = CurrentRow();
    rebuild(current ? current->atid : 0);
}

void TScheduleModel::SetFiltered(bool on)
{
    // The current schedule is read before the flag changes, because rebuild changes the mapping
    // from position to row.
    const TScheduleRow *current = CurrentRow();
    m_filtered = on;
    rebuild(current ? current->atid : 0);
}

void TScheduleModel::SetFilterFunction(std::function<bool(const TScheduleRow &)> accepts)
{
    // Does not rebuild by itself; the new function takes effect at the next rebuild (SetFiltered,
    // sort or setRows).
    m_accepts = std::move(accepts);
}

void TScheduleModel::setRows(std::vector<TScheduleRow> rows, int atid)
{
    // The model takes over the vector; the saved sort and filter are then applied in rebuild.
    m_rows = std::move(rows);
    rebuild(atid);
}

void TScheduleModel::rebuild(int keepAtid)
{
    beginResetModel();
    // A sortColumn of -1 leaves m_rows in the order they were loaded.
    if (sortColumn >= 0) {
        const int column = sortColumn;
        const bool ascending = sortOrder == Qt::AscendingOrder;
        // The sort reorders m_rows itself, so allRows() also comes back in sort order. stable_sort
        // keeps equal values in their previous order.
        std::stable_sort(
            m_rows.begin(), m_rows.end(), [&](const TScheduleRow &a, const TScheduleRow &b) {
                const auto c = CompareCellValues(rawValue(a, column), rawValue(b, column));
                // Descending tests for Greater rather than negating Less. Equal or unordered pairs
                // therefore count as not less in both directions, as a strict ordering needs.
                return ascending ? c == QPartialOrdering::Less : c == QPartialOrdering::Greater;
            });
    }
    m_visible.clear();
    // With filtering off, or with no filter function set, every row is shown.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_filtered || !m_accepts || m_accepts(m_rows[i]))
            m_visible.push_back(int(i));
    endResetModel();
    m_recNo = -1; // make the move below report the position
    // A keepAtid of 0 means there is no target. A schedule that is gone or filtered out also sends
    // the position to row 0.
    const int at = keepAtid ? rowOf(keepAtid) : -1;
    SetRecNo(at >= 0 ? at : 0);
}

const TScheduleRow *TScheduleModel::row(int index) const
{
    // The pointer is into m_rows. A later sort or setRows can make it point at another schedule or
    // at nothing, so callers keep the atid rather than the pointer.
    return index >= 0 && index < int(m_visible.size()) ? &m_rows[size_t(m_visible[size_t(index)])]
                                                       : nullptr;
}

int TScheduleModel::rowOf(int atid) const
{
    // Linear search over the shown rows only; a schedule that is filtered out gives -1.
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_rows[size_t(m_visible[i])].atid == atid)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------- TScheduleStore

TScheduleStore::TScheduleStore(TDatabase &db, const TSectionTexts &texts,
                               const TScheduleTypes &types)
    : m_db(db)
    , m_model(std::make_unique<TScheduleModel>(texts, types))
{}

TScheduleStore::~TScheduleStore() = default;

void TScheduleStore::repair(TBaseTransaction &record) const
{
    RepairTransactionType(record, categoryKind);
}

int TScheduleStore::AddScheduleToDB(TSchedule &schedule)
{
    // Asks for the row with atid 0 only to get a writable query on the table; Append then adds the
    // new row to it. With no query the method returns 0 and FId stays unchanged.
    auto row = m_db.GetOneForUpdate(table(), QStringLiteral("atid"), 0);
    if (!row)
        return 0;
    row->Append();
    FillScheduleDataset(schedule, *row);
    row->Post();
    // The atid is read back after Post, so it is the key the table gave the new row.
    schedule.FId = int(row->FieldByName(QStringLiteral("atid")).AsInteger());
    // Marks the database as changed.
    m_db.Dirty = true;
    return schedule.FId;
}

void TScheduleStore::UpdateScheduleInDB(const TSchedule &schedule)
{
    // An FId of 0 or less means the schedule was never stored, so there is nothing to update.
    if (schedule.FId <= 0)
        return;
    auto row = m_db.GetOneForUpdate(table(), QStringLiteral("atid"), schedule.FId);
    if (!row || row->IsEmpty())
        return;
    row->Edit();
    FillScheduleDataset(schedule, *row);
    row->Post();
    m_db.Dirty = true;
}

void TScheduleStore::DeleteSchedule(int atid)
{
    if (!m_db.CheckConnection())
        return;
    // Deletes by key with no check that the row existed; Dirty is set either way.
    m_db.Connection().Execute(QStringLiteral("DELETE FROM schedule WHERE atid=:atid"),
                              {TParam::Integer(QStringLiteral("atid"), atid)});
    m_db.Dirty = true;
}

bool TScheduleStore::FillSchedule(TSchedule &schedule, const TQuery &rows) const
{
    // False at the end of the query or when it is empty; `schedule` is left untouched.
    if (rows.Eof() || rows.IsEmpty())
        return false;
    schedule.FId = int(rows.FieldByName(QStringLiteral("atid")).AsInteger());
    schedule.FDate = DateOf(rows.FieldByName(QStringLiteral("tnext")).AsDateTime());
    schedule.FTransactionType = int(rows.FieldByName(QStringLiteral("typeid")).AsInteger());
    schedule.FAmountOut = TMoney::FromUnits(rows.FieldByName(QStringLiteral("outflow")).AsMoney());
    schedule.FAmountIn = TMoney::FromUnits(rows.FieldByName(QStringLiteral("inflow")).AsMoney());
    schedule.FCategory = int(rows.FieldByName(QStringLiteral("catid")).AsInteger());
    schedule.FNotes = rows.FieldByName(QStringLiteral("notes")).AsString();
    // Runs once the fields shared with TBaseTransaction (type, amounts, category) are filled; the
    // schedule-only fields follow.
    repair(schedule);
    schedule.FScheduleType = int(rows.FieldByName(QStringLiteral("stype")).AsInteger());
    // Any hold value above 0 counts as held.
    schedule.FHold = rows.FieldByName(QStringLiteral("hold")).AsInteger() > 0;
    schedule.FEndDate = DateOf(rows.FieldByName(QStringLiteral("tend")).AsDateTime());
    return true;
}

bool TScheduleStore::FillSchedule(TSchedule &schedule, int modelRow) const
{
    // modelRow is a shown position, not an atid.
    const TScheduleRow *r = m_model->row(modelRow);
    if (!r)
        return false;
    schedule.FId = r->atid;
    // These are the dates as normalized by LoadrecurringToMemoryTable: a missing next date already
    // became today, and Random schedules have no end date. They can therefore differ from what the
    // query overload reads.
    schedule.FDate = r->tnext;
    schedule.FTransactionType = r->typeId;
    schedule.FAmountIn = TMoney::FromUnits(r->inflow);
    schedule.FAmountOut = TMoney::FromUnits(r->outflow);
    schedule.FCategory = r->catid;
    schedule.FNotes = r->notes;
    repair(schedule);
    schedule.FScheduleType = r->stype;
    schedule.FHold = r->hold > 0;
    schedule.FEndDate = r->tend;
    return true;
}

bool TScheduleStore::FillScheduleDataset(const TSchedule &schedule, TQuery &rows) const
{
    // Every schedule column except atid is written; the key stays as the row has it.
    rows.FieldByName(QStringLiteral("tnext")).SetAsDate(DateOf(schedule.FDate));
    rows.FieldByName(QStringLiteral("inflow")).SetAsMoney(schedule.FAmountIn.Units());
    rows.FieldByName(QStringLiteral("outflow")).SetAsMoney(schedule.FAmountOut.Units());
    rows.FieldByName(QStringLiteral("catid")).SetAsInteger(schedule.FCategory);
    rows.FieldByName(QStringLiteral("notes")).SetAsString(LeftChars(schedule.FNotes, notesSize));
    rows.FieldByName(QStringLiteral("typeid")).SetAsInteger(schedule.FTransactionType);
    rows.FieldByName(QStringLiteral("stype")).SetAsInteger(schedule.FScheduleType);
    rows.FieldByName(QStringLiteral("hold")).SetAsInteger(schedule.FHold ? 1 : 0);
    // An end date of 0 means none and is stored as NULL.
    if (schedule.FEndDate != 0)
        rows.FieldByName(QStringLiteral("tend")).SetAsDate(DateOf(schedule.FEndDate));
    else
        rows.FieldByName(QStringLiteral("tend")).SetNull();
    return true;
}

void TScheduleStore::FillScheduleFromTransaction(const TTransaction &transaction,
                                                 TSchedule &schedule)
{
    schedule.AssignFromTransaction(transaction);
}

void TScheduleStore::FillTransactionFromSchedule(const TSchedule &schedule,
                                                 TTransaction &transaction)
{
    // FAutoId ties the transaction back to its schedule. The due date and the schedule rule are
    // not set here.
    transaction.FDate = schedule.FDate;
    transaction.FAmountIn = schedule.FAmountIn;
    transaction.FAmountOut = schedule.FAmountOut;
    transaction.FCategory = schedule.FCategory;
    transaction.FTransactionType = schedule.FTransactionType;
    transaction.FNotes = schedule.FNotes;
    transaction.FAutoId = schedule.FId;
}

void TScheduleStore::AssignSchedule(TSchedule &schedule, int transactionType, bool hold,
                                    const QString &notes, TMoney amount, int categoryId,
                                    int schedulePosition, double endDate, double startDate)
{
    schedule.FDate = startDate;
    schedule.FEndDate = endDate;
    schedule.FTransactionType = transactionType;
    schedule.FNotes = notes;
    schedule.FHold = hold;
    // The editor passes a list position, which ScheduleRules maps to the stored rule id.
    schedule.FScheduleType = ScheduleRules::GetScheduleIdByIndex(schedulePosition);
    schedule.FCategory = categoryId;
    // Both amounts are cleared first and only one side gets the amount: income and refund go to
    // inflow, and every other type goes to outflow.
    schedule.FAmountIn = TMoney();
    schedule.FAmountOut = TMoney();
    if (transactionType == ttIncome || transactionType == ttRefund)
        schedule.FAmountIn = amount;
    else
        schedule.FAmountOut = amount;
}

void TScheduleStore::LoadrecurringToMemoryTable(int atid)
{
    if (!m_db.CheckConnection())
        return;
    // Reads the whole table; the model is replaced only if the read succeeds.
    auto rows = m_db.GetTable(table());
    if (!rows)
        return;
    // An atid of 0 means stay on the schedule now current; if there is none, the model falls back
    // to the first row.
    int keep = atid;
    if (keep == 0)
        if (const TScheduleRow *current = m_model->CurrentRow())
            keep = current->atid;
    std::vector<TScheduleRow> loaded;
    loaded.reserve(size_t(rows->RecordCount()));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TScheduleRow r;
        r.atid = int(rows->FieldByName(QStringLiteral("atid")).AsInteger());
        r.stype = int(rows->FieldByName(QStringLiteral("stype")).AsInteger());
        const double next = rows->FieldByName(QStringLiteral("tnext")).AsDateTime();
        // A missing or zero next date is shown as today.
        r.tnext = next > 0 ? DateOf(next) : Today();
        const double end = rows->FieldByName(QStringLiteral("tend")).AsDateTime();
        // A Random schedule never gets an end date, and a stored value of 0 or less also becomes 0
        // (none).
        r.tend = end > 0 && r.stype != ScheduleRules::RandomId ? DateOf(end) : 0;
        r.inflow = rows->FieldByName(QStringLiteral("inflow")).AsMoney();
        r.outflow = rows->FieldByName(QStringLiteral("outflow")).AsMoney();
        r.catid = int(rows->FieldByName(QStringLiteral("catid")).AsInteger());
        r.typeId = int(rows->FieldByName(QStringLiteral("typeid")).AsInteger());
        r.notes = rows->FieldByName(QStringLiteral("notes")).AsString();
        r.hold = int(rows->FieldByName(QStringLiteral("hold")).AsInteger());
        // Without the categoryName lookup, names stay empty.
        r.name = categoryName ? categoryName(r.catid) : QString();
        loaded.push_back(std::move(r));
    }
    // setRows applies the model's saved sort and filter again and moves to `keep`.
    m_model->setRows(std::move(loaded), keep);
}

void TScheduleStore::SortMemoryDatasetRecurring(const QString &field, bool descending)
{
    // An unknown field is ignored and the saved sort fields stay unchanged.
    const int column = TScheduleModel::ColumnOf(field);
    if (column < 0)
        return;
    SortMemoryDatasetRecurringBy = field;
    SortMemoryDatasetRecurringOrder = descending;
    m_model->sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The argument is not used: the reload always keeps the current row.
void TScheduleStore::RefreshRecurring(int)
{
    if (m_db.CheckConnection())
        LoadrecurringToMemoryTable(0);
}

int TScheduleStore::ProcessScheduleItem(TQuery &rows, int atid,
                                        const TScheduleItemCallback &callback, bool tryOnly,
                                        double today)
{
    // When the cursor already sits on this atid there is no Locate, so a caller looping over
    // `rows` keeps its place.
    const bool current = !rows.Eof() && !rows.IsEmpty() &&
                         rows.FieldByName(QStringLiteral("atid")).AsInteger() == atid;
    if (!current && !rows.Locate(QStringLiteral("atid"), qint64(atid)))
        return 0;
    const int stype = int(rows.FieldByName(QStringLiteral("stype")).AsInteger());
    // Random and held schedules produce no occurrences.
    if (stype == ScheduleRules::RandomId ||
        rows.FieldByName(QStringLiteral("hold")).AsInteger() > 0)
        return 0;
    if (today <= 0)
        today = Today();
    // `today` goes through DateOf like the stored dates, so the comparisons below are between
    // values of the same kind.
    today = DateOf(today);
    double d = DateOf(rows.FieldByName(QStringLiteral("tnext")).AsDateTime());
    const double z = DateOf(rows.FieldByName(QStringLiteral("tend")).AsDateTime());
    int count = 0;
    // Walks the occurrences from the stored next date. It stops when the date is missing, after
    // today, after a set end date (z of 0 means none), or after MaxOccurrences. Example with a
    // monthly rule whose next date is two months before today: the dates are today-2mo, today-1mo
    // and today, then today+1mo ends the loop, so 3 are counted.
    for (int i = 0; i < MaxOccurrences; ++i) {
        if (d <= 0 || d > today || (z != 0 && d > z))
            break;
        // The following date is worked out before the handover, so a rule that gives no next date
        // stops before the current occurrence is handed on or counted.
        const double n = ScheduleRules::GetNextScheduleDate(stype, d);
        if (n <= 0)
            break;
        // Without tryOnly or without a callback the occurrences are only counted.
        if (tryOnly && callback) {
            auto t = std::make_unique<TTransaction>();
            t->FAmountIn = TMoney::FromUnits(rows.FieldByName(QStringLiteral("inflow")).AsMoney());
            t->FAmountOut =
                TMoney::FromUnits(rows.FieldByName(QStringLiteral("outflow")).AsMoney());
            t->FCategory = int(rows.FieldByName(QStringLiteral("catid")).AsInteger());
            t->FDate = d;
            t->FTransactionType = int(rows.FieldByName(QStringLiteral("typeid")).AsInteger());
            t->FNotes = rows.FieldByName(QStringLiteral("notes")).AsString();
            // FAutoId, FAutoScheduleId and FDueDate let AddScheduledTransaction find the schedule,
            // work out its next date and check the due date against the stored one.
            t->FAutoId = atid;
            t->FAutoScheduleId = stype;
            t->FDueDate = d;
            repair(*t);
            callback(std::move(t));
        }
        // A long collection keeps the window painted a few times a second, not at every row.
        if (!m_eventsShown.isValid() || m_eventsShown.elapsed() >= 200) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_eventsShown.start();
        }
        ++count;
        // A rule that gives back the same date would repeat it until the cap; one count is taken
        // and the loop stops.
        if (n == d)
            break;
        d = n;
    }
    return count;
}

// A positive atid handles that schedule alone; 0 or less walks every row and adds up the counts.
int TScheduleStore::TryProcessSchedule(int atid, const TScheduleItemCallback &callback,
                                       double today)
{
    if (!m_db.CheckConnection())
        return 0;
    auto rows = m_db.GetTable(table());
    if (!rows)
        return 0;
    if (atid > 0) {
        // An atid that is not in the table gives 0.
        if (!rows->Locate(QStringLiteral("atid"), qint64(atid)))
            return 0;
        return ProcessScheduleItem(*rows, atid, callback, true, today);
    }
    int total = 0;
    // Each call finds the cursor already on its own atid, so this loop does not have to position
    // it.
    for (rows->First(); !rows->Eof(); rows->Next())
        total +=
            ProcessScheduleItem(*rows, int(rows->FieldByName(QStringLiteral("atid")).AsInteger()),
                                callback, true, today);
    return total;
}

int TScheduleStore::AddScheduledTransaction(TTransaction &transaction,
                                            const TAddTransactionProc &add)
{
    // Nothing happens without a connection or without an `add` procedure; the result is 0.
    if (!m_db.CheckConnection() || !add)
        return 0;
    // The occurrence and its rule's next date are stored together or not at all. The write
    // lock is taken first and the next date read again under it: when someone else (another
    // window, a scheduled command) moved it past this occurrence meanwhile, they stored or
    // dropped it, and it is not stored twice. Our own moves do not count: approving an earlier
    // occurrence after a later one still adds it.
    TSqlTransaction work(m_db.Connection());
    // The due date is FDueDate when it is set. Otherwise it is FDate, the date the transaction
    // will carry.
    const double due = DateOf(transaction.FDueDate > 0 ? transaction.FDueDate : transaction.FDate);
    const double stored = DateOf(m_db.GetOneDateField(
        table(), QStringLiteral("atid"), QStringLiteral("tnext"), transaction.FAutoId));
    const auto own = m_movedTo.find(transaction.FAutoId);
    // Skips an occurrence whose due date the stored next date has already passed, unless this
    // store set that date itself. Example: a schedule with occurrences d1 < d2 whose next date is
    // d3. Approving d2 moves the next date to d3 and records m_movedTo = d3. Approving d1
    // afterwards finds stored = d3 > d1, but own equals d3, so d1 is still added.
    if (stored > due && (own == m_movedTo.end() || own->second != stored))
        return 0;
    // The same (schedule, due date) stored earlier by this store is skipped only while its
    // transaction row still exists. If that transaction was deleted, the occurrence can be stored
    // again.
    if (const auto made = m_stored.find({transaction.FAutoId, due});
        made != m_stored.end() &&
        m_db.GetOne(QStringLiteral("SELECT 1 FROM transactions WHERE tid=:tid"), QString(),
                    {TParam::Integer(QStringLiteral("tid"), made->second)})
            .isValid())
        return 0;
    // A result of 0 or less is returned as it is, without committing.
    const int tid = add(transaction);
    if (tid <= 0)
        return tid;
    // The next date is worked out from the transaction's own date, using the rule id that
    // ProcessScheduleItem put in FAutoScheduleId.
    const double next =
        ScheduleRules::GetNextScheduleDate(transaction.FAutoScheduleId, transaction.FDate);
    bool moved = false;
    if (next > 0) {
        // The condition tnext<:next means the next date only ever moves forward. `moved` is true
        // only when a row actually changed.
        moved = m_db.Connection().Execute(
                    QStringLiteral("UPDATE schedule SET tnext=:next WHERE atid=:atid AND "
                                   "tnext<:next"),
                    {TParam::Date(QStringLiteral("next"), next),
                     TParam::Integer(QStringLiteral("atid"), transaction.FAutoId)}) > 0;
    }
    work.Commit();
    // Both maps are updated only after the commit. m_movedTo records only moves made by this call.
    m_stored[{transaction.FAutoId, due}] = tid;
    if (moved)
        m_movedTo[transaction.FAutoId] = DateOf(next);
    m_db.Dirty = true;
    return tid;
}

// Counts from the model's loaded rows, including filtered-out ones, rather than from the table;
// the connection is only checked. A `now` of 0 or less means the current time.
int TScheduleStore::getDueScheduleCount(double now) const
{
    if (!m_db.CheckConnection())
        return 0;
    if (now <= 0)
        now = Now();
    int count = 0;
    for (const TScheduleRow &r : m_model->allRows())
        if (r.hold > 0 && r.tnext < now && (r.tend == 0 || r.tend >= r.tnext) &&
            r.stype != ScheduleRules::RandomId)
            ++count;
    return count;
}

int TScheduleStore::getScheduleCount() const
{
    // This is the shown count, so the filter applies.
    return m_model->RecordCount();
}
