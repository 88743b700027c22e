#pragma once

#include "ledger/business_model.h"

#include <QList>
#include <QString>

#include <limits>
#include <memory>

class TDatabase;
class TStoredLineLookup;

// What a statement import asks of the budget file: the patterns learned from the user's
// category choices (table catimle), transactions already stored under a bank reference, and
// stored transactions that look like a statement line without one.
//
// Without an open budget file nothing is read or written. Engine errors are thrown as
// TDatabaseError, except where noted.
class TImportStore
{
public:
    explicit TImportStore(TDatabase &db);

    // The learned patterns in the order of their vorder; texts upper-cased and trimmed.
    TCategoryImportPatterns CategoryImportPatterns;
    static constexpr int MaxPatternLength = 200;

    void LoadCategoryImportPatterns();
    // The first pattern whose text equals the first 200 characters of `text` (upper-cased and
    // trimmed), or nullptr. Only the text is compared.
    TCategoryImportPattern *FindCategoryImportPattern(int patternType, const QString &text);
    // The pattern that exists for the text, unchanged; otherwise a new one, stored.
    TCategoryImportPattern &AddCategoryImportPattern(int patternType, const QString &text,
                                                     int catid);
    // Writes the pattern's row (a new row when FId <= 0, then FId is set); vorder is kept.
    void UpdateCategoryImportPatternToDB(TCategoryImportPattern &pattern);
    // The text is learned for the category: its pattern is moved there, or made.
    void LearnImportPattern(const QString &text, int catid);
    // The category of the first pattern whose text occurs in `text`; 0 when none does.
    int SearchImportPattern(const QString &text) const;
    // Deletes the pattern's row and the pattern; true.
    bool DeleteCategoryImportPattern(int patternId);

    // The tid of a stored transaction with exactly this bank reference (trimmed); 0 when there
    // is none (or the lookup fails). With `afterTid`, only transactions stored after that one
    // count.
    int SearchTransactionReference(const QString &reference, int afterTid = 0);
    // The newest tid stored (0 for none): what a review has seen.
    int NewestTransactionId();
    // The lookups of statement lines among the transactions stored after `afterTid` and up to
    // `upToTid`.
    std::unique_ptr<TStoredLineLookup> LineLookup(int afterTid,
                                                  int upToTid = std::numeric_limits<int>::max());

private:
    TDatabase &m_db;
};

// The checks of statement lines against the stored transactions, each statement prepared once
// and run for every line. Only transactions stored after `afterTid` and up to `upToTid` count.
// Without an open budget file nothing is found. It must not outlive the budget file's
// connection.
class TStoredLineLookup
{
public:
    // References were stored cut to this many characters by earlier versions; the column is
    // still declared this wide, and the engine keeps longer texts whole.
    static constexpr int LegacyReferenceLength = 63;

    TStoredLineLookup(TDatabase &db, int afterTid, int upToTid);
    ~TStoredLineLookup();
    TStoredLineLookup(const TStoredLineLookup &) = delete;
    TStoredLineLookup &operator=(const TStoredLineLookup &) = delete;

    // The tid of a stored transaction with this reference as stored (StoredReference), 0 for
    // none. A longer reference also finds a row that an earlier version stored with it cut to
    // 63 characters, on the same day with the same amounts. A failing lookup finds none.
    int Reference(const QString &reference, double date, qint64 amountIn, qint64 amountOut);
    // How many stored transactions have this day, these amounts and these notes as stored.
    int Identical(double date, qint64 amountIn, qint64 amountOut, const QString &notes);

    // A stored transaction that looks like a line being imported.
    struct TMatch
    {
        int tid = 0;
        double date = 0;
        QString notes;
    };
    // Stored transactions with the same amounts dated within `days` days of the date, nearest
    // first (the earlier of two as near).
    QList<TMatch> SameAmount(double date, qint64 amountIn, qint64 amountOut, int days);

private:
    struct TStatements;
    TDatabase &m_db;
    int m_afterTid;
    int m_upToTid;
    std::unique_ptr<TStatements> m_statements;
};

// Upper-cased and trimmed, as patterns are compared.
QString PatternText(const QString &text);
