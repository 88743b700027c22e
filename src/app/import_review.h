#pragma once

#include "import/parsed_transaction.h"
#include "import/parser_commons.h"
#include "import/statement_format.h"
#include "import/utils_csv.h"
#include "ledger/business_model.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Tdm;
class TStoredLineLookup;

// Why a line of a statement comes unchecked into the review.
enum class TReviewReason
{
    None,
    // Duplicates: the line is stored already.
    AlreadyImported, // a stored transaction has its bank reference
    IdenticalStored, // without a reference: a stored one has its day, amounts and notes
    // Suspected duplicates: the line looks like another; it may be a purchase of its own.
    LikelyDuplicate, // a stored one has its amounts a few days apart and similar notes
    RepeatedInFile,  // the same in an earlier line of this statement
    CardPayment,     // the payment of a credit card account
    Unreadable       // the reader could not read its amount or date
};

// The line only looks like another one.
bool IsSuspectedDuplicate(TReviewReason reason);

// Texts of the reasons (section TfmImportTransactions); English until translated.
struct TReviewTexts
{
    // Also the text of an identical stored line.
    QString AlreadyImported = QStringLiteral("This transaction is already imported");
    // %s: the stored date, %s: its notes.
    QString LikelyDuplicate = QStringLiteral("Same amount on %s: %s");
    QString RepeatedInFile = QStringLiteral("Same amount earlier in this statement: %s");
    QString CardPayment = QStringLiteral("Payment of the card account");
    QString Unreadable = QStringLiteral("The amount or the date could not be read");
};

// One line of the statement under review: the transaction it would become.
struct TReviewRow
{
    std::unique_ptr<TTransaction> Transaction;
    // The statement line it was read from (its account lives as long as its lines do).
    std::unique_ptr<TParsedTransaction> Parsed;
    bool Checked = true;
    TReviewReason Reason = TReviewReason::None;
    QString ReasonText;
};

// The review of a statement before its lines become transactions: reading the file with the
// matching reader, guessing categories from the file's own category text and from learned
// patterns, spotting duplicates and suspected duplicates, learning from the user's choices and
// storing the checked lines in one engine transaction.
//
// A line is a duplicate when a stored transaction has its bank reference, or, for a line without
// one, when a stored transaction has its day, amounts and notes (as stored): each identical
// stored transaction answers one line, so a statement with two identical lines against a file
// holding one of them has one new line. A line without a reference is a suspected duplicate when
// a stored transaction or an earlier line of the statement has its amounts within DuplicateDays
// days and similar notes (SimilarNotes). Both come unchecked with their reason; "Select All"
// checks suspected lines, never duplicates.
class TImportReview
{
public:
    explicit TImportReview(Tdm &dm);
    ~TImportReview();

    // "Learn": categories the user chooses become patterns and are applied to similar lines.
    bool Learn = true;
    // 0 month first ("MM/DD/YYYY"), 1 day first; a reader that needs the other switches it.
    int DateLayoutIndex = 0;
    // Days apart that still make a line with the same amount a likely duplicate.
    int DuplicateDays = 3;
    // What the last file read was, by its extension and its text.
    StatementFormat Format = StatementFormat::Unknown;
    TReviewTexts Texts;

    // Reads the statement: the rows of its lines, or false with `error` set when the file
    // cannot be read, no reader knows it or it holds no transactions. `csvConfig` maps CSV
    // columns (the mapping dialog in the program); `progress` may stop the reading.
    bool ShowFile(const QString &fileName, const TCSVConfigProvider &csvConfig,
                  const TLoadCallback &progress, QString *error);
    void Clear();

    const std::vector<TReviewRow> &Rows() const { return m_rows; }
    int CheckedCount() const;
    void SetChecked(int row, bool checked);
    // Sets every row that is not already stored; rows found by reference keep their check.
    void SelectAll(bool checked);

    // The user chose a category for the row: checked, filed, learned and applied to the other
    // rows with the same notes or none.
    void ChooseCategory(int row, int catid);
    // The user edited the row in the transaction dialog.
    void RowEdited(int row);
    // Files uncategorised rows (and rows whose notes equal `description`) by the learned
    // patterns; `ignoreRow` is left alone. Only while Learn is on.
    void ApplyRules(int ignoreRow = -1, const QString &description = QString());

    // The command that stores the checked rows in list order: all or nothing. Under its write
    // lock the rows are checked again for duplicates among what was stored since the statement
    // was read (another import of the same statement meanwhile): such rows are unchecked, given
    // their reason and not stored. The tids stored; errors are thrown as TCommandError.
    QList<int> AddImportedTransactions();
    // The statement's file name, for the command's name ("Import 120 lines from s.ofx").
    QString StatementName;

private:
    void addParsed(std::unique_ptr<TParsedTransaction> parsed);
    void checkDuplicate(int row);
    // Marks the row a duplicate when the lookup finds its reference, or (without one) an
    // identical stored transaction that no earlier row took: `identicalLeft` counts them per
    // day, amounts and notes. References are looked up in `references`. False when it is not
    // one.
    bool storedDuplicate(TReviewRow &r, TStoredLineLookup &lookup, TStoredLineLookup &references,
                         QHash<QString, int> &identicalLeft);
    // Marks a row without a reference when a stored transaction or an earlier row looks alike.
    void suspect(int row);
    void learn(int row);

    Tdm &m_dm;
    std::vector<TReviewRow> m_rows;
    // Lines without a bank reference by their amounts in and out, for the suspected duplicates.
    QHash<QPair<qint64, qint64>, QList<int>> m_byAmount;
    // While a statement is read.
    std::unique_ptr<TStoredLineLookup> m_lookup;
    QHash<QString, int> m_identicalLeft;
    // The newest transaction stored when the statement was read.
    int m_seenTid = 0;
};

// Notes that may tell the same payment. Letter case and punctuation aside: equal notes are
// similar; otherwise both must hold the same numbers (digits and amounts tell lines apart) and
// words (two letters or more, those of `ignored` such as the file's category text left out), and
// either every word of one is in the other, or at least two thirds of all their words are shared.
// Empty notes are similar to nothing.
bool SimilarNotes(const QString &a, const QString &b, const QString &ignored = QString());
