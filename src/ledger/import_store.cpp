/*
 * Keeps the category import patterns of the catimle table as an in-memory list and answers the
 * lookups an import makes. LoadCategoryImportPatterns fills the list, so finds and searches see
 * stored patterns only after it has run. Adding and learning each write one row through
 * UpdateCategoryImportPatternToDB, and they undo their change to the list when that write throws.
 * The reference and similar-transaction lookups read the transactions table directly and keep no
 * state.
 */
#include "ledger/import_store.h"

#include "shell/date_utils.h"
#include "store/database.h"

#include <cmath>

// Normal form used on both sides of every comparison: " Shop 12 " becomes "SHOP 12".
QString PatternText(const QString &text)
{
    return text.trimmed().toUpper();
}

TImportStore::TImportStore(TDatabase &db)
    : m_db(db)
{}

void TImportStore::LoadCategoryImportPatterns()
{
    // The list is emptied before the connection check, so without a connection it stays empty.
    CategoryImportPatterns.Clear();
    if (!m_db.CheckConnection())
        return;
    // Equal vorder values come back in the order they were stored.
    const auto rows =
        m_db.CreateQuery(QStringLiteral("SELECT * FROM catimle ORDER BY vorder, cilid"));
    rows->Open();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TCategoryImportPattern &p = CategoryImportPatterns.Add();
        p.FId = int(rows->FieldByName(QStringLiteral("cilid")).AsInteger());
        p.FPatternType = quint8(rows->FieldByName(QStringLiteral("patterntype")).AsInteger());
        p.FPattern = PatternText(rows->FieldByName(QStringLiteral("pattern")).AsString());
        p.FCategory = int(rows->FieldByName(QStringLiteral("catid")).AsInteger());
        p.FOrder = int(rows->FieldByName(QStringLiteral("vorder")).AsInteger());
    }
}

TCategoryImportPattern *TImportStore::FindCategoryImportPattern(int patternType,
                                                                const QString &text)
{
    Q_UNUSED(patternType); // only the text tells patterns apart
    // Cut to MaxPatternLength before normalizing, as patterns are stored cut to that length.
    const QString wanted = PatternText(text.left(MaxPatternLength));
    for (int i = 0; i < CategoryImportPatterns.Count(); ++i) {
        if (CategoryImportPatterns[i].FPattern == wanted)
            return &CategoryImportPatterns[i];
    }
    return nullptr;
}

TCategoryImportPattern &TImportStore::AddCategoryImportPattern(int patternType, const QString &text,
                                                               int catid)
{
    // An existing pattern is returned as it is; catid is not applied to it, since
    // LearnImportPattern does that.
    if (TCategoryImportPattern *found = FindCategoryImportPattern(patternType, text))
        return *found;
    TCategoryImportPattern &p = CategoryImportPatterns.Add();
    p.FPatternType = quint8(patternType);
    // Kept in the caller's case until the row is written, so the table holds the text as given and
    // only the in-memory copy is normalized afterwards.
    p.FPattern = text.left(MaxPatternLength);
    p.FCategory = catid;
    try {
        UpdateCategoryImportPatternToDB(p);
    } catch (...) {
        // The new entry is the last one; removing it keeps the list in step with the table before
        // the error goes on.
        CategoryImportPatterns.Delete(CategoryImportPatterns.Count() - 1);
        throw;
    }
    p.FPattern = PatternText(p.FPattern);
    return p;
}

void TImportStore::UpdateCategoryImportPatternToDB(TCategoryImportPattern &pattern)
{
    if (!m_db.CheckConnection())
        return;
    // A pattern without a positive id asks for row 0. Edit is used only when a positive id still
    // has its row; every other case appends a new row.
    auto row = m_db.GetOneForUpdate(QStringLiteral("catimle"), QStringLiteral("cilid"),
                                    pattern.FId > 0 ? pattern.FId : 0);
    if (pattern.FId > 0 && !row->IsEmpty())
        row->Edit();
    else
        row->Append();
    row->FieldByName(QStringLiteral("patterntype")).SetAsInteger(pattern.FPatternType);
    row->FieldByName(QStringLiteral("pattern"))
        .SetAsString(pattern.FPattern.left(MaxPatternLength));
    row->FieldByName(QStringLiteral("catid")).SetAsInteger(pattern.FCategory);
    row->Post();
    // A new row's id is read back after Post, so the next update of this pattern edits that row
    // instead of appending again.
    if (pattern.FId <= 0)
        pattern.FId = int(row->FieldByName(QStringLiteral("cilid")).AsInteger());
    m_db.Dirty = true;
}

void TImportStore::LearnImportPattern(const QString &text, int catid)
{
    if (TCategoryImportPattern *found = FindCategoryImportPattern(0, text)) {
        const int old = found->FCategory;
        found->FCategory = catid;
        try {
            UpdateCategoryImportPatternToDB(*found);
        } catch (...) {
            // The old category is put back so memory and table still agree when the write throws.
            found->FCategory = old;
            throw;
        }
        return;
    }
    AddCategoryImportPattern(0, text, catid);
}

int TImportStore::SearchImportPattern(const QString &text) const
{
    // A pattern matches when it occurs anywhere in the normalized text: "SHOP" matches "Grocery
    // shop 12". The first match in list order wins, and empty patterns are skipped because every
    // text contains them; 0 means no match.
    const QString wanted = PatternText(text);
    for (int i = 0; i < CategoryImportPatterns.Count(); ++i) {
        const TCategoryImportPattern &p = CategoryImportPatterns[i];
        if (!p.FPattern.isEmpty() && wanted.contains(p.FPattern))
            return p.FCategory;
    }
    return 0;
}

bool TImportStore::DeleteCategoryImportPattern(int patternId)
{
    // Ids of 0 or less are never deleted from the table. The first list entry with that id is
    // removed either way.
    if (patternId > 0 && m_db.CheckConnection()) {
        m_db.Connection().Execute(QStringLiteral("DELETE FROM catimle WHERE cilid=:id"),
                                  {TParam::Integer(QStringLiteral("id"), patternId)});
        m_db.Dirty = true;
    }
    for (int i = 0; i < CategoryImportPatterns.Count(); ++i) {
        if (CategoryImportPatterns[i].FId == patternId) {
            CategoryImportPatterns.Delete(i);
            break;
        }
    }
    return true;
}

int TImportStore::SearchTransactionReference(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    // Blank references give 0 without a lookup, as do engine exceptions below.
    if (trimmed.isEmpty() || !m_db.CheckConnection())
        return 0;
    try {
        return m_db
            .GetOne(QStringLiteral("SELECT tid FROM transactions WHERE reference=:ref"), QString(),
                    {TParam::Text(QStringLiteral("ref"), trimmed)})
            .toInt();
    } catch (const std::exception &) {
        return 0;
    }
}

QList<TImportStore::TStoredMatch>
TImportStore::FindSimilarTransactions(double date, qint64 amountIn, qint64 amountOut, int days)
{
    QList<TStoredMatch> matches;
    if (!m_db.CheckConnection())
        return matches;
    const double day = DateOf(date);
    // Through the tdate index: a few days of rows, then the amount.
    const auto rows = m_db.CreateQuery(
        QStringLiteral("SELECT tid, tdate, notes FROM transactions WHERE tdate >= :from_date AND "
                       "tdate < :to_date AND inflow = :inflow AND outflow = :outflow"));
    // The window spans days on either side of the date's day. With days 3 and day D, rows from D-3
    // up to but not including D+4 are read.
    m_db.PrepareDataSet(*rows, day - days, day + days + 1);
    rows->SetParam(QStringLiteral("inflow"), MoneyToDouble(amountIn), TParamType::ptMoney);
    rows->SetParam(QStringLiteral("outflow"), MoneyToDouble(amountOut), TParamType::ptMoney);
    rows->Open();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TStoredMatch m;
        m.tid = int(rows->FieldByName(QStringLiteral("tid")).AsInteger());
        m.date = rows->FieldByName(QStringLiteral("tdate")).AsDateTime();
        m.notes = rows->FieldByName(QStringLiteral("notes")).AsString();
        matches.append(m);
    }
    // Nearest date first. The sort is stable, so rows equally far from the day keep the query's
    // order; for day 10, rows of days 8 and 11 come out as 11, then 8.
    std::stable_sort(matches.begin(), matches.end(),
                     [day](const TStoredMatch &a, const TStoredMatch &b) {
                         return std::abs(a.date - day) < std::abs(b.date - day);
                     });
    return matches;
}
