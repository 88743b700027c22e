/*
 * Holds the lines of one imported bank statement for review before they are stored. ShowFile reads
 * the file, detects its format and parses it. Each parsed line passes through addParsed, which
 * maps it to a transaction, matches the file's category text to an existing category, and runs
 * checkDuplicate to uncheck lines already stored or repeated in the file. m_byAmount indexes rows
 * by their inflow and outflow, and it is cleared together with m_rows whenever the parser starts
 * over. ApplyRules and learn act only when Learn is set.
 */
#include "ui/import_review.h"

#include "data/data_module.h"
#include "import/date_helper.h"
#include "import/import_parser.h"
#include "import/statement_text.h"
#include "ledger/category_store.h"
#include "ledger/import_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

QSet<QString> wordsOf(const QString &text)
{
    // Any run of non-letters separates words, so digits and punctuation never count; single
    // letters are dropped too.
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}]+"));
    QSet<QString> words;
    for (const QString &word : text.toUpper().split(separators, Qt::SkipEmptyParts)) {
        if (word.size() > 1)
            words.insert(word);
    }
    return words;
}

qint64 moneyOf(double amount)
{
    // Amounts become whole numbers at four decimal places, so 12.345 becomes 123450 and rounding
    // noise cannot split equal amounts.
    return qint64(std::llround(amount * 10000));
}

QString formatted(QString pattern, const QStringList &values)
{
    for (const QString &value : values)
        pattern.replace(pattern.indexOf(QStringLiteral("%s")), 2, value);
    return pattern;
}

} // namespace

bool SimilarNotes(const QString &a, const QString &b)
{
    const QString x = a.simplified().toUpper();
    const QString y = b.simplified().toUpper();
    // An empty side counts as similar, as does either text containing the other once spacing and
    // case are evened out.
    if (x.isEmpty() || y.isEmpty() || x == y || x.contains(y) || y.contains(x))
        return true;
    const QSet<QString> wx = wordsOf(x);
    const QSet<QString> wy = wordsOf(y);
    if (wx.isEmpty() || wy.isEmpty())
        return false;
    const qsizetype common = QSet<QString>(wx).intersect(wy).size();
    // Two texts count as similar when the shared words reach about half of the shorter set, or two
    // thirds of all distinct words. Example: CITY MARKET 12 and CITY MARKET NORTH give {CITY,
    // MARKET} and {CITY, MARKET, NORTH}; two words are shared, and 2*2 >= 2+1 holds.
    return common * 2 >= std::min(wx.size(), wy.size()) + 1 || common * 3 >= (wx | wy).size() * 2;
}

TImportReview::TImportReview(Tdm &dm)
    : m_dm(dm)
{
    m_dm.Imports().LoadCategoryImportPatterns();
}

TImportReview::~TImportReview()
{
    Clear();
}

void TImportReview::Clear()
{
    m_rows.clear();
    m_byAmount.clear();
    // The accounts of the statement go with its lines.
    FreeParsedAccounts();
}

bool TImportReview::ShowFile(const QString &fileName, const TCSVConfigProvider &csvConfig,
                             const TLoadCallback &progress, QString *error)
{
    // Each file starts from an empty review, so a failed read leaves nothing from the previous
    // one.
    Clear();
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable()) {
        if (error)
            *error = QStringLiteral("%1 cannot be read.").arg(fileName);
        return false;
    }
    const QString extension = info.suffix().toUpper();
    const auto item = [this](std::unique_ptr<TParsedTransaction> parsed) {
        addParsed(std::move(parsed));
    };
    const auto reset = [this] {
        // The reader starts again with the other date layout.
        DateLayoutIndex = DateLayoutIndex == 0 ? 1 : 0;
        // Rows read so far under the other layout are dropped along with their amount index, whose
        // row numbers would otherwise point at rows that are gone.
        m_rows.clear();
        m_byAmount.clear();
    };
    // The lines view the text, which stays alive for the whole reading.
    QString text;
    try {
        text = ReadStatementText(fileName);
    } catch (const std::exception &e) {
        if (error)
            *error =
                QStringLiteral("%1 cannot be read: %2").arg(fileName, QString::fromUtf8(e.what()));
        return false;
    }
    Format = DetectStatementFormat(extension, text);
    if (Format == StatementFormat::Unknown) {
        if (error)
            *error = UnknownStatementMessage(fileName);
        return false;
    }
    if (Format == StatementFormat::CSV) {
        text.clear(); // the mapping opens the file as a table
        ImportCSVFile(fileName, StatementFormatExtension(Format), DateLayoutIndex, csvConfig, reset,
                      item, progress);
    } else {
        const QList<QStringView> lines = SplitStatementLineViews(text);
        ParseStatement(lines, fileName, StatementFormatExtension(Format), QString(),
                       TDateHelper::GetDateFormatByIndex(DateLayoutIndex), reset, item, progress);
    }
    if (m_rows.empty()) {
        if (error)
            *error = QStringLiteral("%1 holds no transactions that Penricot can read.")
                         .arg(info.fileName());
        return false;
    }
    // Patterns are applied only after all lines are in, so every row is checked against them.
    ApplyRules();
    return true;
}

void TImportReview::addParsed(std::unique_ptr<TParsedTransaction> parsed)
{
    auto t = std::make_unique<TTransaction>();
    t->FDate = parsed->FDate;
    t->FTransactionType = parsed->FTransactionType;
    t->FAmountIn = parsed->FAmountIn;
    t->FAmountOut = parsed->FAmountOut;
    t->FImportedCategory = parsed->FRawCategory;
    t->FNotes = parsed->GetNotes();
    t->FReference = parsed->FReference;
    t->FAccountName = parsed->GetAccountName();
    t->FAccountType = quint8(parsed->GetAccountType());
    // Lines the parser flagged with any issue skip the duplicate checks and are unchecked below.
    const bool unreadable = parsed->FParseIssues != ParseIssue::None;
    // FindOrAddCategory: the file's own category text names one of ours; none is created.
    const QString wanted = t->FImportedCategory.trimmed().toUpper();
    if (!wanted.isEmpty()) {
        for (const TCategory *c : m_dm.Categories().Categories()) {
            // Names are compared trimmed and ignoring case, and only categories with a positive id
            // qualify; the first match wins.
            if (c->FId > 0 && c->FName.trimmed().toUpper() == wanted) {
                t->FCategory = c->FId;
                t->FNotes = parsed->GetNotesWithoutCategory();
                break;
            }
        }
    }
    t->FParsedTransaction = std::move(parsed);
    TReviewRow added;
    added.Transaction = std::move(t);
    m_rows.push_back(std::move(added));
    const int row = int(m_rows.size() - 1);
    if (unreadable) {
        m_rows.back().Checked = false;
        m_rows.back().Reason = TReviewReason::Unreadable;
        m_rows.back().ReasonText = Texts.Unreadable;
        m_rows.back().Transaction->FAlreadyAdded = 2;
        return;
    }
    checkDuplicate(row);
}

void TImportReview::checkDuplicate(int row)
{
    TReviewRow &r = m_rows.at(size_t(row));
    TTransaction &t = *r.Transaction;
    // A line with a reference is judged only by whether that reference is already stored; it is
    // never compared with other lines.
    if (!t.FReference.trimmed().isEmpty()) {
        const bool stored = m_dm.Imports().SearchTransactionReference(t.FReference) > 0;
        r.Checked = !stored;
        t.FAlreadyAdded = stored ? 1 : 2;
        if (stored) {
            r.Reason = TReviewReason::AlreadyImported;
            r.ReasonText = Texts.AlreadyImported;
        }
    } else {
        t.FAlreadyAdded = 2;
        const qint64 in = moneyOf(t.FAmountIn);
        const qint64 out = moneyOf(t.FAmountOut);
        // Lines without a reference: a stored transaction or an earlier line that looks the same.
        for (const auto &match :
             m_dm.Imports().FindSimilarTransactions(t.FDate, in, out, DuplicateDays)) {
            // The first stored match whose notes are similar marks the row, and the rest are not
            // looked at.
            if (!SimilarNotes(match.notes, t.FNotes))
                continue;
            r.Checked = false;
            r.Reason = TReviewReason::LikelyDuplicate;
            r.ReasonText = formatted(
                Texts.LikelyDuplicate,
                {QLocale().toString(DateFromDouble(DateOf(match.date)), QLocale::ShortFormat),
                 match.notes});
            break;
        }
        // Earlier lines of the statement with the same amounts, found by their amounts.
        QList<int> &sameAmounts = m_byAmount[{in, out}];
        if (r.Reason == TReviewReason::None) {
            for (const int i : std::as_const(sameAmounts)) {
                const TTransaction &earlier = *m_rows.at(size_t(i)).Transaction;
                // If DuplicateDays were 3, equal-amount lines with similar notes three days apart
                // would mark the later one, while lines four days apart would not.
                if (std::abs(DateOf(earlier.FDate) - DateOf(t.FDate)) <= DuplicateDays &&
                    SimilarNotes(earlier.FNotes, t.FNotes)) {
                    r.Checked = false;
                    r.Reason = TReviewReason::RepeatedInFile;
                    r.ReasonText = formatted(Texts.RepeatedInFile, {earlier.FNotes});
                    break;
                }
            }
        }
        // The row joins the bucket even when it is marked, so a third copy still finds the first
        // two.
        sameAmounts.append(row);
    }
    // A card account's payment moves money between the user's own accounts.
    if (r.Checked && t.FAccountType == 2 &&
        t.FNotes.toUpper().contains(QStringLiteral("PAYMENT"))) {
        // This is reached last and only for rows still checked, so an earlier reason is never
        // overwritten.
        r.Checked = false;
        r.Reason = TReviewReason::CardPayment;
        r.ReasonText = Texts.CardPayment;
    }
}

int TImportReview::CheckedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const TReviewRow &r) { return r.Checked; }));
}

void TImportReview::SetChecked(int row, bool checked)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows.at(size_t(row)).Checked = checked;
}

void TImportReview::SelectAll(bool checked)
{
    for (TReviewRow &r : m_rows) {
        // Only rows whose FAlreadyAdded is 2 change; rows found by a stored reference keep their
        // state.
        if (r.Transaction->FAlreadyAdded == 2)
            r.Checked = checked;
    }
}

void TImportReview::learn(int row)
{
    const TTransaction &t = *m_rows.at(size_t(row)).Transaction;
    // With learning on, the row's notes are stored as a pattern for its category; blank notes
    // teach nothing.
    if (Learn && !t.FNotes.trimmed().isEmpty())
        m_dm.Imports().LearnImportPattern(t.FNotes, t.FCategory);
}

void TImportReview::ChooseCategory(int row, int catid)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    TReviewRow &r = m_rows.at(size_t(row));
    // Choosing a category also checks the row, even one marked as a duplicate.
    r.Checked = true;
    r.Transaction->FCategory = catid;
    m_dm.Transactions().FixTransactionType(*r.Transaction);
    learn(row);
    // The row itself is skipped; the new pattern then reaches other rows with the same notes and
    // rows still without a category.
    ApplyRules(row, r.Transaction->FNotes);
}

void TImportReview::RowEdited(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    learn(row);
    ApplyRules(row, m_rows.at(size_t(row)).Transaction->FNotes);
}

void TImportReview::ApplyRules(int ignoreRow, const QString &description)
{
    if (!Learn)
        return;
    const QString wanted = description.trimmed().toUpper();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (i == ignoreRow)
            continue;
        TTransaction &t = *m_rows.at(size_t(i)).Transaction;
        // A row that already has a category is revisited only when its notes equal the
        // description.
        if (t.FCategory > 0 && t.FNotes.trimmed().toUpper() != wanted)
            continue;
        const int found = m_dm.Imports().SearchImportPattern(t.FNotes);
        if (found <= 0 && t.FCategory > 0)
            continue; // a category of the file's own is kept when no pattern says otherwise
        // Otherwise the found value becomes the category, including when nothing matched and the
        // row had no category.
        t.FCategory = found;
        t.FTransactionType = 0;
        m_dm.Transactions().FixTransactionType(t);
    }
}

QList<int> TImportReview::AddImportedTransactions()
{
    QList<int> stored;
    // Without a connection nothing is stored, and the returned list is empty.
    if (!m_dm.CheckConnection())
        return stored;
    QList<TTransaction *> checked;
    for (TReviewRow &r : m_rows) {
        if (r.Checked)
            checked.append(r.Transaction.get());
    }
    // One engine transaction: a failure half-way stores nothing.
    m_dm.Transactions().AddTransactionsToDB(checked);
    // The ids are read from the rows after the store call.
    for (const TTransaction *t : std::as_const(checked))
        stored.append(t->FId);
    return stored;
}
