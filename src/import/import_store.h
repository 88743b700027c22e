#pragma once

#include "ledger/business_model.h"

#include <QList>
#include <QString>

class TDatabase;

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

    // The tid of a stored transaction with this bank reference; 0 when there is none (or the
    // lookup fails). The reference goes to the engine as a bound value. With `afterTid`, only
    // transactions stored after that one count.
    int SearchTransactionReference(const QString &reference, int afterTid = 0);

    // A stored transaction that looks like a line being imported.
    struct TStoredMatch
    {
        int tid = 0;
        double date = 0;
        QString notes;
    };
    // Stored transactions of the same kind (money in or out) and the same amount dated within
    // `days` days of the date, nearest first; with `afterTid`, only those stored after it.
    QList<TStoredMatch> FindSimilarTransactions(double date, qint64 amountIn, qint64 amountOut,
                                                int days, int afterTid = 0);
    // The newest tid stored (0 for none): what a review has seen.
    int NewestTransactionId();

private:
    TDatabase &m_db;
};

// Upper-cased and trimmed, as patterns are compared.
QString PatternText(const QString &text);
