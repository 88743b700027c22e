/*
 * Turns a bank statement into review rows, each pairing a parsed line with the transaction it
 * would become, and marks rows that repeat stored or earlier lines. ShowFile reads and detects the
 * file and holds a lookup of stored lines only while it reads. It feeds each parsed line through
 * addParsed, which maps the fields, matches the file's category text and then calls
 * checkDuplicate. Rows are only appended, because m_byAmount holds their indices. ChooseCategory
 * and RowEdited learn a rule and re-apply patterns. AddImportedTransactions checks the checked
 * rows again, inside Run, against lines stored since the reading, then stores the rest together.
 */
#include "app/import_review.h"

#include "app/command.h"
#include "app/import_commands.h"
#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "import/date_helper.h"
#include "import/import_parser.h"
#include "import/import_store.h"
#include "import/statement_text.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <cmath>

namespace {

// What notes say, for telling lines apart: their words and their numbers.
struct TNoteTerms
{
    QSet<QString> words;
    QStringList numbers;
};

// Splits text into letter runs and digit groups. Commas become dots, single letters and ignored
// words are dropped, and numbers are sorted so their order in the notes does not matter. Example:
// "PAYPAL *SHOP 12,50 X" gives words {PAYPAL, SHOP} and numbers ["12.50"]. Callers pass
// upper-cased text, since the ignored set is compared as given.
TNoteTerms termsOf(const QString &upper, const QSet<QString> &ignored = {})
{
    // A number keeps its separators ("12.50", "1,234"): 12.50 and 1250 are other amounts.
    static const QRegularExpression term(QStringLiteral("\\p{L}+|\\d+(?:[.,]\\d+)*"));
    TNoteTerms terms;
    for (auto it = term.globalMatch(upper); it.hasNext();) {
        QString text = it.next().captured();
        if (text.at(0).isDigit())
            terms.numbers.append(text.replace(QLatin1Char(','), QLatin1Char('.')));
        else if (text.size() > 1 && !ignored.contains(text))
            terms.words.insert(text);
    }
    terms.numbers.sort();
    return terms;
}

QString formatted(QString pattern, const QStringList &values)
{
    // Each value replaces the first "%s" still left, so the values fill the placeholders in order.
    // Example: "Same amount earlier in this statement: %s" with ["SHOP"] ends in ": SHOP".
    for (const QString &value : values)
        pattern.replace(pattern.indexOf(QStringLiteral("%s")), 2, value);
    return pattern;
}

// Identical lines: the same day, amounts and notes as stored.
QString identicalKey(const TTransaction &t, const QString &storedNotes)
{
    // Joins the day, the in units, the out units and the stored notes with "|". Rows with equal
    // keys share one count in storedDuplicate.
    return QStringLiteral("%1|%2|%3|")
               .arg(qint64(DateOf(t.FDate)))
               .arg(t.FAmountIn.Units())
               .arg(t.FAmountOut.Units()) +
           storedNotes;
}

} // namespace

bool IsSuspectedDuplicate(TReviewReason reason)
{
    return reason == TReviewReason::LikelyDuplicate || reason == TReviewReason::RepeatedInFile;
}

bool SimilarNotes(const QString &a, const QString &b, const QString &ignored)
{
    const QString x = a.simplified().toUpper();
    const QString y = b.simplified().toUpper();
    if (x.isEmpty() || y.isEmpty())
        return false;
    // Notes equal after collapsing spaces and upper-casing are similar without looking at their
    // terms.
    if (x == y)
        return true;
    // Only the words of `ignored` are used; its numbers still have to match on both sides.
    const QSet<QString> left = termsOf(ignored.toUpper()).words;
    const TNoteTerms tx = termsOf(x, left);
    const TNoteTerms ty = termsOf(y, left);
    if (tx.numbers != ty.numbers || tx.words.isEmpty() || ty.words.isEmpty())
        return false;
    const qsizetype common = QSet<QString>(tx.words).intersect(ty.words).size();
    // Example: "AMAZON" and "AMAZON MARKETPLACE" share 1 word, which is the size of the smaller
    // set, so they are similar.
    if (common == std::min(tx.words.size(), ty.words.size()))
        return true; // one within the other
    // Example: {COFFEE, SHOP, MAIN, STREET, CITY} and {COFFEE, SHOP, MAIN, STREET, TOWN} share 4
    // of 6 words. 12 >= 12, so they are similar. With 3 of 5 shared, 9 < 10 and they are not.
    return common * 3 >= (tx.words | ty.words).size() * 2;
}

TImportReview::TImportReview(Tdm &dm)
    : m_dm(dm)
{
    // Loads the learned patterns before any row is filed by them.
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
    m_identicalLeft.clear();
    // The accounts of the statement go with its lines.
    FreeParsedAccounts();
}

bool TImportReview::ShowFile(const QString &fileName, const TCSVConfigProvider &csvConfig,
                             const TLoadCallback &progress, QString *error)
{
    // Clears first, so a failed read leaves no rows from an earlier file.
    Clear();
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable()) {
        if (error)
            *error = QStringLiteral("%1 cannot be read.").arg(fileName);
        return false;
    }
    const QString extension = info.suffix().toUpper();
    StatementName = info.fileName();
    // Taken before reading. The later store command then counts only newer tids as stored since
    // the reading.
    m_seenTid = m_dm.Imports().NewestTransactionId();
    const auto item = [this](std::unique_ptr<TParsedTransaction> parsed) {
        addParsed(std::move(parsed));
    };
    // A reader that restarts discards its rows so far. The amount index and the identical counts
    // are cleared with them, because both refer to those rows.
    const auto reset = [this] {
        // The reader starts again with the other date layout.
        DateLayoutIndex = DateLayoutIndex == 0 ? 1 : 0;
        m_rows.clear();
        m_byAmount.clear();
        m_identicalLeft.clear();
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
    // The lookups are prepared once for all lines of the statement. What is stored while it is
    // read is left to the check under the write lock, so no stored line answers two.
    m_lookup = m_dm.Imports().LineLookup(0, m_seenTid);
    // Resets the lookup on every way out, thrown errors included. Rows are therefore checked
    // against stored lines only while this file is read.
    const auto done = qScopeGuard([this] { m_lookup.reset(); });
    if (Format == StatementFormat::CSV) {
        text.clear(); // the mapping opens the file as a table
        ImportCSVFile(fileName, StatementFormatExtension(Format), DateLayoutIndex, csvConfig, reset,
                      item, progress);
    } else {
        const QList<QStringView> lines = SplitStatementLineViews(text);
        ParseStatement(lines, fileName, StatementFormatExtension(Format), QString(),
                       TDateHelper::GetDateFormatByIndex(DateLayoutIndex), reset, item, progress);
    }
    // Unreadable rows count here too, so a file with only unreadable lines is still shown.
    if (m_rows.empty()) {
        if (error)
            *error = QStringLiteral("%1 holds no transactions that Penricot can read.")
                         .arg(info.fileName());
        return false;
    }
    // With the default arguments, every row without a category is filed by the patterns. A row
    // that already has one is kept.
    ApplyRules();
    return true;
}

void TImportReview::addParsed(std::unique_ptr<TParsedTransaction> parsed)
{
    auto t = std::make_unique<TTransaction>();
    t->FDate = parsed->FDate;
    t->FTransactionType = parsed->FTransactionType;
    // The readers read amounts exactly to ten-thousandths; their lines keep them as amounts.
    t->FAmountIn = TMoney::FromUnits(MoneyFromDouble(parsed->FAmountIn));
    t->FAmountOut = TMoney::FromUnits(MoneyFromDouble(parsed->FAmountOut));
    t->FImportedCategory = parsed->FRawCategory;
    t->FNotes = parsed->GetNotes();
    t->FReference = parsed->FReference.trimmed();
    t->FAccountName = parsed->GetAccountName();
    t->FAccountType = quint8(parsed->GetAccountType());
    const bool unreadable = parsed->FParseIssues != ParseIssue::None;
    // FindOrAddCategory: the file's own category text names one of ours; none is created.
    const QString wanted = t->FImportedCategory.trimmed().toUpper();
    if (!wanted.isEmpty()) {
        for (const TCategory *c : m_dm.Categories().Categories()) {
            if (c->FId > 0 && c->FName.trimmed().toUpper() == wanted) {
                t->FCategory = c->FId;
                t->FNotes = parsed->GetNotesWithoutCategory();
                break;
            }
        }
    }
    TReviewRow added;
    added.Transaction = std::move(t);
    added.Parsed = std::move(parsed);
    m_rows.push_back(std::move(added));
    // The index of the new row. m_byAmount stores such indices, so rows must never be reordered or
    // removed one by one.
    const int row = int(m_rows.size() - 1);
    // Unreadable rows skip the duplicate checks and stay out of m_byAmount. Their FAlreadyAdded of
    // 2 leaves them under Select All.
    if (unreadable) {
        m_rows.back().Checked = false;
        m_rows.back().Reason = TReviewReason::Unreadable;
        m_rows.back().ReasonText = Texts.Unreadable;
        m_rows.back().Transaction->FAlreadyAdded = 2;
        return;
    }
    checkDuplicate(row);
}

bool TImportReview::storedDuplicate(TReviewRow &r, TStoredLineLookup &lookup,
                                    TStoredLineLookup &references,
                                    QHash<QString, int> &identicalLeft)
{
    TTransaction &t = *r.Transaction;
    const qint64 in = t.FAmountIn.Units();
    const qint64 out = t.FAmountOut.Units();
    const bool referenced = !t.FReference.trimmed().isEmpty();
    // A line with a reference is judged by the reference alone. Identical day, amounts and notes
    // are not considered for it.
    if (referenced) {
        if (references.Reference(t.FReference, t.FDate, in, out) <= 0)
            return false;
    } else {
        const QString notes = StoredNotes(t.FNotes);
        const QString key = identicalKey(t, notes);
        auto left = identicalLeft.find(key);
        // The count of identical stored lines is fetched once per key, then used up one row at a
        // time. Example: a count of 2 and three such rows marks the first two; the third stays
        // new.
        if (left == identicalLeft.end())
            left = identicalLeft.insert(key, lookup.Identical(t.FDate, in, out, notes));
        if (left.value() <= 0)
            return false;
        --left.value();
    }
    r.Checked = false;
    // 1 marks a stored duplicate, and SelectAll changes only rows with 2, so these stay unchecked.
    t.FAlreadyAdded = 1;
    r.Reason = referenced ? TReviewReason::AlreadyImported : TReviewReason::IdenticalStored;
    r.ReasonText = Texts.AlreadyImported;
    return true;
}

void TImportReview::suspect(int row)
{
    TReviewRow &r = m_rows.at(size_t(row));
    const TTransaction &t = *r.Transaction;
    const qint64 in = t.FAmountIn.Units();
    const qint64 out = t.FAmountOut.Units();
    // Words of the file's category text say nothing about the payee.
    const QString ignored =
        t.FImportedCategory + QLatin1Char(' ') + QLatin1String(CheckNumberLabel);
    // Stored lines are tried first, and the first one with similar notes sets the reason.
    for (const auto &match : m_lookup->SameAmount(t.FDate, in, out, DuplicateDays)) {
        if (!SimilarNotes(match.notes, t.FNotes, ignored))
            continue;
        r.Checked = false;
        r.Reason = TReviewReason::LikelyDuplicate;
        r.ReasonText =
            formatted(Texts.LikelyDuplicate,
                      {QLocale().toString(DateFromDouble(DateOf(match.date)), QLocale::ShortFormat),
                       match.notes});
        return;
    }
    // The current row enters m_byAmount only after this call, so the list holds earlier rows only.
    for (const int i : std::as_const(m_byAmount[{in, out}])) {
        const TTransaction &earlier = *m_rows.at(size_t(i)).Transaction;
        // The difference is taken both ways, since an earlier row may carry a later date. With
        // DuplicateDays 3, days 10 and 13 match, but 10 and 14 do not.
        if (std::abs(DateOf(earlier.FDate) - DateOf(t.FDate)) <= DuplicateDays &&
            SimilarNotes(earlier.FNotes, t.FNotes, ignored)) {
            r.Checked = false;
            r.Reason = TReviewReason::RepeatedInFile;
            r.ReasonText = formatted(Texts.RepeatedInFile, {earlier.FNotes});
            return;
        }
    }
}

void TImportReview::checkDuplicate(int row)
{
    TReviewRow &r = m_rows.at(size_t(row));
    TTransaction &t = *r.Transaction;
    // 2 means the row is not stored, until storedDuplicate says otherwise.
    t.FAlreadyAdded = 2;
    // While reading, the same lookup answers references and identical lines. Without a lookup no
    // stored check is made.
    const bool stored = m_lookup && storedDuplicate(r, *m_lookup, *m_lookup, m_identicalLeft);
    if (t.FReference.trimmed().isEmpty()) {
        if (!stored && m_lookup)
            suspect(row);
        // Rows found as stored duplicates are indexed too, so later lines of the statement are
        // still compared with them.
        m_byAmount[{t.FAmountIn.Units(), t.FAmountOut.Units()}].append(row);
    }
    // A card account's payment moves money between the user's own accounts.
    if (r.Checked && t.FAccountType == 2 &&
        t.FNotes.toUpper().contains(QStringLiteral("PAYMENT"))) {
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
    // Out-of-range rows are ignored.
    if (row >= 0 && row < int(m_rows.size()))
        m_rows.at(size_t(row)).Checked = checked;
}

void TImportReview::SelectAll(bool checked)
{
    for (TReviewRow &r : m_rows) {
        // Covers rows not stored: suspected duplicates, card payments and unreadable rows.
        if (r.Transaction->FAlreadyAdded == 2)
            r.Checked = checked;
    }
}

void TImportReview::learn(int row)
{
    const TTransaction &t = *m_rows.at(size_t(row)).Transaction;
    // Each learned choice runs as its own command, apart from the final import.
    if (Learn && !t.FNotes.trimmed().isEmpty())
        Commands::LearnImportRule(m_dm, t.FNotes, t.FCategory);
}

void TImportReview::ChooseCategory(int row, int catid)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    TReviewRow &r = m_rows.at(size_t(row));
    // Choosing a category checks the row even when it was flagged.
    r.Checked = true;
    r.Transaction->FCategory = catid;
    m_dm.Transactions().FixTransactionType(*r.Transaction);
    learn(row);
    // This row is left out, and its notes become the description. Other rows with the same notes
    // are refiled even when they already had a category.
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
        // Rows that have a category and notes other than the description are left alone.
        if (t.FCategory > 0 && t.FNotes.trimmed().toUpper() != wanted)
            continue;
        const int found = m_dm.Imports().SearchImportPattern(t.FNotes);
        if (found <= 0 && t.FCategory > 0)
            continue; // a category of the file's own is kept when no pattern says otherwise
        // Example: a row filed under 5 whose notes equal the description is moved to 8 when a
        // pattern gives 8. With no pattern it keeps 5. A row without a category takes whatever the
        // search returns.
        t.FCategory = found;
        // The type is cleared so that FixTransactionType works it out again from the new category.
        t.FTransactionType = 0;
        m_dm.Transactions().FixTransactionType(t);
    }
}

QList<int> TImportReview::AddImportedTransactions()
{
    return Commands::Run(m_dm, [this] {
        // What was stored since the statement was read counts as stored.
        const std::unique_ptr<TStoredLineLookup> lookup = m_dm.Imports().LineLookup(m_seenTid);
        // A reference is looked up among every stored line again: the file may have been
        // replaced (a compaction, a restore) while the statement was read, and a lookup made
        // then answers for the file that was there.
        const std::unique_ptr<TStoredLineLookup> references = m_dm.Imports().LineLookup(0);
        // Fresh counts: the lookup covers only newer tids, and rows matched while reading are
        // already unchecked.
        QHash<QString, int> identicalLeft;
        QList<TTransaction *> checked;
        // storedDuplicate also unchecks the rows it finds and gives them their reason.
        for (TReviewRow &r : m_rows) {
            if (r.Checked && !storedDuplicate(r, *lookup, *references, identicalLeft))
                checked.append(r.Transaction.get());
        }
        QSet<int> categories;
        for (const TTransaction *t : std::as_const(checked))
            categories.insert(t->FCategory);
        // Each distinct category is checked once, before anything is stored.
        for (const int catid : std::as_const(categories))
            Commands::RequireCategory(m_dm, catid);
        // All rows left are stored in one call, in list order.
        m_dm.Transactions().AddTransactionsToDB(checked);
        Commands::NameChange(
            m_dm,
            QStringLiteral("Import %1 from %2")
                .arg(Commands::Counted(int(checked.size()), QStringLiteral("line"),
                                       QStringLiteral("lines")),
                     StatementName.isEmpty() ? QStringLiteral("a statement") : StatementName));
        QList<int> stored;
        // Returns the FId of each row after storing, in the same order.
        for (const TTransaction *t : std::as_const(checked))
            stored.append(t->FId);
        return stored;
    });
}
