/*
 * Serves statement imports from the budget file. It keeps a list in memory of the category
 * patterns from table catimle, in step with their rows, and looks up bank references and
 * look-alike transactions in table transactions. LoadCategoryImportPatterns must run before Find,
 * Search or Learn can see the stored patterns. Add and Learn write through
 * UpdateCategoryImportPatternToDB and undo their change to the list when that write throws.
 * TStoredLineLookup prepares its statements once and binds them again for each line; a guard
 * resets each statement on every way out.
 */
#include "import/import_store.h"

#include "ledger/transaction_store.h"
#include "shell/date_utils.h"
#include "shell/utils.h"
#include "store/database.h"
#include "store/sql_engine.h"

#include <cmath>

// Both stored patterns and searched texts pass through this, so " acme " and "ACME" compare equal.
QString PatternText(const QString &text)
{
    return text.trimmed().toUpper();
}

TImportStore::TImportStore(TDatabase &db)
    : m_db(db)
{}

void TImportStore::LoadCategoryImportPatterns()
{
    // The list is cleared before the connection check, so without an open file it ends empty
    // rather than keeping older patterns.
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
    // Since the type is ignored, a text added under one type is found under any other.
    Q_UNUSED(patternType); // only the text tells patterns apart
    // The text is cut to 200 characters before it is normalised, as Add stores it, so two texts
    // that share their first 200 characters find the same pattern.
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
    // An existing pattern comes back with its old category; `catid` is not applied to it, while
    // LearnImportPattern moves it.
    if (TCategoryImportPattern *found = FindCategoryImportPattern(patternType, text))
        return *found;
    TCategoryImportPattern &p = CategoryImportPatterns.Add();
    p.FPatternType = quint8(patternType);
    // The row gets the text in its own case and spacing; only the copy in the list is normalised,
    // at 201.
    p.FPattern = text.left(MaxPatternLength);
    p.FCategory = catid;
    try {
        UpdateCategoryImportPatternToDB(p);
    } catch (...) {
        // The new entry is the last one in the list, so removing it keeps the list equal to the
        // table before the error goes on to the caller.
        CategoryImportPatterns.Delete(CategoryImportPatterns.Count() - 1);
        throw;
    }
    // Normalising after the write keeps the row's text as given, while later comparisons use the
    // upper-cased, trimmed form. Without an open file nothing was written, and the pattern exists
    // only in the list.
    p.FPattern = PatternText(p.FPattern);
    return p;
}

void TImportStore::UpdateCategoryImportPatternToDB(TCategoryImportPattern &pattern)
{
    if (!m_db.CheckConnection())
        return;
    auto row = m_db.GetOneForUpdate(QStringLiteral("catimle"), QStringLiteral("cilid"),
                                    pattern.FId > 0 ? pattern.FId : 0);
    // A pattern with no id, or one whose row is no longer there, is appended as a new row.
    if (pattern.FId > 0 && !row->IsEmpty())
        row->Edit();
    else
        row->Append();
    row->FieldByName(QStringLiteral("patterntype")).SetAsInteger(pattern.FPatternType);
    // Patterns in the list are already normalised, so editing one writes back its upper-cased,
    // trimmed text.
    row->FieldByName(QStringLiteral("pattern"))
        .SetAsString(pattern.FPattern.left(MaxPatternLength));
    row->FieldByName(QStringLiteral("catid")).SetAsInteger(pattern.FCategory);
    row->Post();
    // The id the engine gave the new row is read back after Post, so that later updates edit the
    // row instead of adding another.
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
            // The old category is restored so that the list still matches the unchanged row.
            found->FCategory = old;
            throw;
        }
        return;
    }
    AddCategoryImportPattern(0, text, catid);
}

int TImportStore::SearchImportPattern(const QString &text) const
{
    // The whole text is normalised, without the 200-character cut, and a pattern matches when it
    // occurs anywhere in it. For example, with the pattern "ACME", the text "card payment acme 12"
    // becomes "CARD PAYMENT ACME 12" and gets that pattern's category. When several patterns
    // match, the earliest in the list wins: vorder, then cilid, as loaded, with added patterns at
    // the end.
    const QString wanted = PatternText(text);
    for (int i = 0; i < CategoryImportPatterns.Count(); ++i) {
        const TCategoryImportPattern &p = CategoryImportPatterns[i];
        // Empty patterns are skipped: every text contains the empty string, so one such pattern
        // would claim every text.
        if (!p.FPattern.isEmpty() && wanted.contains(p.FPattern))
            return p.FCategory;
    }
    return 0;
}

bool TImportStore::DeleteCategoryImportPattern(int patternId)
{
    // The row is deleted only for a positive id with an open file.
    if (patternId > 0 && m_db.CheckConnection()) {
        m_db.Connection().Execute(QStringLiteral("DELETE FROM catimle WHERE cilid=:id"),
                                  {TParam::Integer(QStringLiteral("id"), patternId)});
        m_db.Dirty = true;
    }
    // The list is searched whatever happened at 254, and only the first entry with this id is
    // removed.
    for (int i = 0; i < CategoryImportPatterns.Count(); ++i) {
        if (CategoryImportPatterns[i].FId == patternId) {
            CategoryImportPatterns.Delete(i);
            break;
        }
    }
    // The result is true in every case, whether or not anything was deleted.
    return true;
}

int TImportStore::SearchTransactionReference(const QString &reference, int afterTid)
{
    // A reference whose stored form is empty is not searched for.
    const QString stored = StoredReference(reference);
    if (stored.isEmpty() || !m_db.CheckConnection())
        return 0;
    try {
        return m_db
            .GetOne(
                QStringLiteral("SELECT tid FROM transactions WHERE reference=:ref AND tid>:after"),
                QString(),
                {TParam::Text(QStringLiteral("ref"), stored),
                 TParam::Integer(QStringLiteral("after"), afterTid)})
            .toInt();
    } catch (const std::exception &) {
        return 0;
    }
}

std::unique_ptr<TStoredLineLookup> TImportStore::LineLookup(int afterTid, int upToTid)
{
    return std::make_unique<TStoredLineLookup>(m_db, afterTid, upToTid);
}

int TImportStore::NewestTransactionId()
{
    if (!m_db.CheckConnection())
        return 0;
    return m_db.GetOne(QStringLiteral("SELECT max(tid) FROM transactions")).toInt();
}

struct TStoredLineLookup::TStatements
{
    // All three statements are prepared once per lookup object and then bound again for each
    // statement line.
    explicit TStatements(TSqlConnection &c)
        : reference(c, QStringLiteral("SELECT tid FROM transactions WHERE reference = :ref AND "
                                      "tid > :after AND tid <= :upto LIMIT 1"))
        , identical(
              c, QStringLiteral("SELECT count(*) FROM transactions WHERE tdate >= :from_date AND "
                                "tdate < :to_date AND inflow = :inflow AND outflow = :outflow AND "
                                "ifnull(notes, '') = :notes AND +tid > :after AND +tid <= :upto"))
        , sameAmount(c, QStringLiteral(
                            "SELECT tid, tdate, notes FROM transactions WHERE tdate >= :from_date "
                            "AND tdate < :to_date AND inflow = :inflow AND outflow = :outflow AND "
                            "+tid > :after AND +tid <= :upto"))
    {}
    TSqlStatement reference;
    // Through the tdate index ("+tid": a range of ids would walk the whole table): a few days
    // of rows, then the rest.
    TSqlStatement identical;
    TSqlStatement sameAmount;
    // Made when a reference longer than the old width first comes.
    std::unique_ptr<TSqlStatement> cutReference;
};

namespace {

// Binds the day range, the amounts and the tid bound shared by the statements.
void bindLine(TSqlStatement &s, double from, double to, qint64 amountIn, qint64 amountOut,
              int afterTid, int upToTid)
{
    // The range includes `from` and excludes `to`, so day and day + 1 cover one day. The amounts
    // are bound as money values converted from integer units.
    s.bind(TParam::Date(QStringLiteral("from_date"), from));
    s.bind(TParam::Date(QStringLiteral("to_date"), to));
    s.bind(TParam::Money(QStringLiteral("inflow"), MoneyToDouble(amountIn)));
    s.bind(TParam::Money(QStringLiteral("outflow"), MoneyToDouble(amountOut)));
    s.bind(TParam::Integer(QStringLiteral("after"), afterTid));
    s.bind(TParam::Integer(QStringLiteral("upto"), upToTid));
}

// Leaves the statement reset, so that no read stays open between lines.
struct TResetAfter
{
    TSqlStatement &s;
    // The reset runs on early returns and when step throws, so no statement is left mid-read.
    ~TResetAfter() { s.reset(); }
};

} // namespace

TStoredLineLookup::TStoredLineLookup(TDatabase &db, int afterTid, int upToTid)
    : m_db(db)
    , m_afterTid(afterTid)
    , m_upToTid(upToTid)
{
    // Without a connection m_statements stays null, and every lookup then finds nothing.
    if (m_db.CheckConnection())
        m_statements = std::make_unique<TStatements>(m_db.Connection());
}

TStoredLineLookup::~TStoredLineLookup() = default;

int TStoredLineLookup::Reference(const QString &reference, double date, qint64 amountIn,
                                 qint64 amountOut)
{
    const QString stored = StoredReference(reference);
    if (stored.isEmpty() || !m_statements || !m_db.CheckConnection())
        return 0;
    try {
        TSqlStatement &whole = m_statements->reference;
        {
            // The inner block resets the exact-reference statement before the cut lookup runs.
            const TResetAfter done{whole};
            whole.bind(TParam::Text(QStringLiteral("ref"), stored));
            whole.bind(TParam::Integer(QStringLiteral("after"), m_afterTid));
            whole.bind(TParam::Integer(QStringLiteral("upto"), m_upToTid));
            if (whole.step())
                return int(whole.columnInt64(0));
        }
        const QString trimmed = reference.trimmed();
        // A reference of up to 63 characters was never cut, so its exact search at 368 was the
        // only one needed. A 70-character reference that was not found whole is looked for by its
        // first 63 characters instead.
        if (trimmed.size() <= LegacyReferenceLength)
            return 0;
        // Earlier versions cut it: the cut text alone could be another reference's start, so
        // the day and the amounts must agree too.
        if (!m_statements->cutReference)
            m_statements->cutReference = std::make_unique<TSqlStatement>(
                m_db.Connection(),
                QStringLiteral(
                    "SELECT tid FROM transactions WHERE reference = :ref AND "
                    "tdate >= :from_date AND tdate < :to_date AND inflow = :inflow "
                    "AND outflow = :outflow AND +tid > :after AND +tid <= :upto LIMIT 1"));
        TSqlStatement &cut = *m_statements->cutReference;
        const TResetAfter done{cut};
        const double day = DateOf(date);
        // The cut is taken from the trimmed reference as given, and the day and amounts are bound
        // alongside it.
        cut.bind(TParam::Text(QStringLiteral("ref"), LeftChars(trimmed, LegacyReferenceLength)));
        bindLine(cut, day, day + 1, amountIn, amountOut, m_afterTid, m_upToTid);
        return cut.step() ? int(cut.columnInt64(0)) : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

int TStoredLineLookup::Identical(double date, qint64 amountIn, qint64 amountOut,
                                 const QString &notes)
{
    if (!m_statements || !m_db.CheckConnection())
        return 0;
    TSqlStatement &s = m_statements->identical;
    const TResetAfter done{s};
    const double day = DateOf(date);
    bindLine(s, day, day + 1, amountIn, amountOut, m_afterTid, m_upToTid);
    // The query compares the notes with ifnull(notes, ''), so empty notes match rows whose notes
    // are NULL.
    s.bind(TParam::Text(QStringLiteral("notes"), notes));
    return s.step() ? int(s.columnInt64(0)) : 0;
}

QList<TStoredLineLookup::TMatch> TStoredLineLookup::SameAmount(double date, qint64 amountIn,
                                                               qint64 amountOut, int days)
{
    QList<TMatch> matches;
    if (!m_statements || !m_db.CheckConnection())
        return matches;
    TSqlStatement &s = m_statements->sameAmount;
    {
        const TResetAfter done{s};
        const double day = DateOf(date);
        // The window runs from `days` days before to `days` days after, both included. For
        // example, days = 3 around day D binds D-3 and D+4, covering seven days.
        bindLine(s, day - days, day + days + 1, amountIn, amountOut, m_afterTid, m_upToTid);
        while (s.step()) {
            TMatch m;
            m.tid = int(s.columnInt64(0));
            double stored = 0;
            // A tdate that cannot be read gets date 0, which sorts by its distance from the line's
            // day.
            m.date = DateFromIso(s.columnText(1), stored) ? DateOf(stored) : 0;
            m.notes = s.columnText(2);
            matches.append(m);
        }
    }
    const double day = DateOf(date);
    // For example, with the day 100 and matches dated 102, 98 and 101, the order is 101, 98, 102:
    // 98 and 102 are equally near, and the earlier date goes first. stable_sort keeps the query's
    // order among matches with the same date.
    std::stable_sort(matches.begin(), matches.end(), [day](const TMatch &a, const TMatch &b) {
        const double x = std::abs(a.date - day);
        const double y = std::abs(b.date - day);
        return x < y || (x == y && a.date < b.date);
    });
    return matches;
}
