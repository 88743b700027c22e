#pragma once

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

// Why a line of a statement comes unchecked into the review.
enum class TReviewReason
{
    None,
    AlreadyImported, // a stored transaction has its bank reference
    LikelyDuplicate, // same amount a few days apart with similar notes, already stored
    RepeatedInFile,  // the same in an earlier line of this statement
    CardPayment,     // the payment of a credit card account
    Unreadable       // the reader could not read its amount or date
};

// Texts of the reasons (section TfmImportTransactions); English until translated.
struct TReviewTexts
{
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
    bool Checked = true;
    TReviewReason Reason = TReviewReason::None;
    QString ReasonText;
};

// The review of a statement before its lines become transactions: reading the file with the
// matching reader, guessing categories from the file's own category text and from learned
// patterns, spotting lines already stored (by bank reference, or by amount, date and notes when
// the line has no reference), learning from the user's choices and storing the checked lines in
// one engine transaction.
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

    // Stores the checked rows in list order in one engine transaction; all or nothing. The tids
    // stored.
    QList<int> AddImportedTransactions();

private:
    void addParsed(std::unique_ptr<TParsedTransaction> parsed);
    void checkDuplicate(int row);
    void learn(int row);

    Tdm &m_dm;
    std::vector<TReviewRow> m_rows;
    // Lines without a bank reference by their amounts in and out, for the duplicate check.
    QHash<QPair<qint64, qint64>, QList<int>> m_byAmount;
};

// Notes that tell the same payment: equal, one within the other, or sharing most of their words
// (letter case, digits and punctuation set aside). Empty notes say nothing against it.
bool SimilarNotes(const QString &a, const QString &b);
