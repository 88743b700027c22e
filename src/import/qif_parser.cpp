/*
 * Turns QIF lines into parsed records, reading them one at a time and treating each by the section
 * that the last "!" header line opened. In a transaction section, field lines fill one open
 * record; a "^" line closes it, numbers it, adds it to the account's running balance and hands it,
 * then its split parts, to the item callback. Security blocks are registered at their "^", and an
 * "!Account" block names the account that the next "!Type:" section fills. When the date detector
 * asks for a restart, all state is cleared, the lines are rewound and the reset callback runs
 * before reading begins again.
 */
#include "import/qif_parser.h"

#include "import/date_helper.h"
#include "import/statement_text.h"
#include "shell/date_utils.h"

#include <QFileInfo>

#include <vector>

namespace {

// A QIF line's parts as views into the line.
struct TagView
{
    QStringView Tag; // empty or one character
    QStringView SubTag;
    QStringView Value;
    // The whole text after the letter, colon included; memo lines use it, so "MRef: 12" keeps
    // "Ref: 12" instead of being cut at the colon.
    QStringView FullValue;

    bool is(char16_t letter) const { return Tag.size() == 1 && Tag.front() == QChar(letter); }
};

// Cuts one line into views without copying, so the result is valid only while the line's text
// lives. A leading quote is removed, and a trailing one with it; a line of only spaces or quotes
// gives an all-empty result.
TagView splitLine(QStringView line)
{
    TagView result;
    QStringView text = line.trimmed();
    if (text.isEmpty())
        return result;
    if (text.startsWith(QLatin1Char('"'))) {
        text = text.sliced(1);
        if (text.endsWith(QLatin1Char('"')))
            text.chop(1);
        if (text.isEmpty())
            return result;
    }
    // The first character is the tag and the rest the value, e.g. "PCorner Shop" gives Tag "P" and
    // Value "Corner Shop".
    result.Tag = text.first(1);
    result.FullValue = text.sliced(1);
    result.Value = result.FullValue;
    // Only "M" and "!" lines split at the first colon: "!Type:Bank" gives SubTag "Type" and Value
    // "Bank", both trimmed; without a colon, as in "!Account", SubTag stays empty.
    if (result.is(u'M') || result.is(u'!')) {
        const qsizetype colon = result.Value.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            result.SubTag = result.Value.first(colon).trimmed();
            result.Value = result.Value.sliced(colon + 1).trimmed();
        }
    }
    return result;
}

} // namespace

// Copies the views into owned strings, so the result outlives the argument.
TQIFParser::TagValue TQIFParser::SplitLine(const QString &line)
{
    const TagView parts = splitLine(line);
    TagValue result;
    result.Tag = parts.Tag.toString();
    result.SubTag = parts.SubTag.toString();
    result.Value = parts.Value.toString();
    result.FullValue = parts.FullValue.toString();
    return result;
}

namespace {

class QifReader
{
public:
    // Keeps references to the callbacks, so they must outlive the reader; accounts are named after
    // the file name stripped of its folder.
    QifReader(TStatementLines lines, const QString &filename, const TLoadCallback &load,
              const TImportItemCallback &view, const TImportResetCallback &reset,
              const QString &layout, const QString &currency)
        : m_lines(lines)
        , m_fileName(QFileInfo(filename).fileName())
        , m_load(load)
        , m_view(view)
        , m_reset(reset)
        , m_currency(currency)
        , m_dates(layout)
    {}

    int run();

private:
    enum class Section
    {
        None,
        Skip,
        Security,
        Account,
        Transaction
    };

    void restart();
    bool applyHeader(const TagView &tv);
    // False when the line asked for a restart.
    bool transactionLine(const TagView &tv);
    void newAccount();
    void ensureAccount()
    {
        if (!m_account)
            newAccount();
    }
    void finishAccount();
    void finishRecord(bool atEnd);

    TStatementLines m_lines;
    const QString m_fileName;
    const TLoadCallback &m_load;
    const TImportItemCallback &m_view;
    const TImportResetCallback &m_reset;
    const QString m_currency;
    TDateLayoutDetector m_dates;

    // Rows handed out in this pass: each delivered record and part takes the next number from 1,
    // and run() returns the last one.
    int m_counter = 0;
    Section m_section = Section::None;
    TParsedAccountHold m_account;
    std::unique_ptr<TParsedTransaction> m_record;
    std::vector<std::unique_ptr<TParsedTransaction>> m_parts; // the open record's split parts
    TParsedTransaction *m_split = nullptr;                    // current split part
    std::unique_ptr<TSecurity> m_security;                    // pending security record
};

void QifReader::newAccount()
{
    TParsedAccount *account = TParsedAccount::Create(m_fileName);
    account->FCurrency = m_currency;
    m_account.reset(account);
}

// Called when "!Account" begins another account and once at the end of run(); afterwards no
// account is held, so the next record line makes a fresh one through ensureAccount().
void QifReader::finishAccount()
{
    // The running balances start at the account's oldest record, its opening balance, so the
    // newest holds the sum of them all; a file may list an account newest first.
    if (m_account && m_account->HasTransactions()) {
        // E.g. dates 10 March, 5 March, 1 March: the last is older than the first, so the list
        // counts as newest first; a single record never does.
        const QList<TParsedTransaction *> &list = m_account->FTransactions;
        const bool newestFirst = list.size() >= 2 && list.last()->FDate < list.first()->FDate;
        m_account->ApplyBalance(newestFirst, newestFirst);
    }
    m_account.reset(nullptr); // an account without transactions goes with its hold
}

// Clears the split pointer before the parts it points into, then every other piece of state, and
// rewinds the lines, so the next pass reads the file from its first line with rows starting again
// at 1.
void QifReader::restart()
{
    m_split = nullptr;
    m_parts.clear();
    m_record.reset();
    m_security.reset();
    m_account.reset(nullptr);
    m_section = Section::None;
    m_counter = 0;
    m_lines.rewind();
    // Runs last, once no stale state is left, so the receiver can drop what it was given before.
    if (m_reset)
        m_reset();
}

// The record and its parts are moved out first, so m_record and m_parts are empty for the next
// record even when this one is dropped or a callback throws.
void QifReader::finishRecord(bool atEnd)
{
    std::unique_ptr<TParsedTransaction> record = std::move(m_record);
    std::vector<std::unique_ptr<TParsedTransaction>> parts = std::move(m_parts);
    m_parts.clear();
    m_split = nullptr;
    if (!record || !record->GetisTouched())
        return; // an untouched record (and its parts) is dropped
    // The record takes its row before its parts, so a parent's parts follow it in row order.
    record->SetRow(++m_counter);
    // E.g. balance 100.00 and a record with T-25.50 (amount out 25.50) give a new balance of
    // 74.50, which the record also keeps.
    if (m_account) {
        // Added up exactly, in ten-thousandths.
        m_account->FBalance =
            MoneyToDouble(MoneyFromDouble(m_account->FBalance) +
                          MoneyFromDouble(record->FAmountIn) - MoneyFromDouble(record->FAmountOut));
        record->SetBalance(m_account->FBalance);
    }
    if (atEnd)
        record->PopulateSecurityByName();
    else
        record->RegisterSecurityByName();
    // Read before the move, since record is empty once the callback has it.
    const bool parent = record->FSplitParent;
    if (m_view)
        m_view(std::move(record));
    // Parts of a record that is not a split parent are freed with the local vector, never
    // delivered.
    if (!parent)
        return;
    for (auto &part : parts) {
        part->SetRow(++m_counter);
        if (m_view)
            m_view(std::move(part));
    }
}

// Compares the line's parts in capitals; true when the line was a header it knows, false to let
// run() treat it as an ordinary line of the current section.
bool QifReader::applyHeader(const TagView &tv)
{
    const QString sub = tv.SubTag.toString().toUpper();
    const QString value = tv.Value.toString().toUpper();
    // AutoSwitch ends a transaction or skipped section, the Clear form a security section too; the
    // line is consumed even when the section stays.
    if (value == QLatin1String("AUTOSWITCH") &&
        (sub == QLatin1String("OPTION") || sub == QLatin1String("CLEAR"))) {
        if (m_section == Section::Transaction || m_section == Section::Skip ||
            (sub == QLatin1String("CLEAR") && m_section == Section::Security))
            m_section = Section::None;
        return true;
    }
    // A bare "!Account" ends the current account and opens a new one, whose name the following N
    // line sets.
    if (sub.isEmpty() && value == QLatin1String("ACCOUNT")) {
        finishAccount();
        newAccount();
        m_section = Section::Account;
        return true;
    }
    if (sub != QLatin1String("TYPE"))
        return false;
    static const QStringList skipped = {QStringLiteral("CAT"),     QStringLiteral("MEMORIZED"),
                                        QStringLiteral("CLASS"),   QStringLiteral("TAG"),
                                        QStringLiteral("PRICES"),  QStringLiteral("BUDGET"),
                                        QStringLiteral("INVITEM"), QStringLiteral("TEMPLATE")};
    if (skipped.contains(value)) {
        m_section = Section::Skip;
        return true;
    }
    if (value == QLatin1String("SECURITY")) {
        m_section = Section::Security;
        return true;
    }
    // Any other type is a transaction list: it fills the account opened by "!Account" if one is
    // held, else a new one, and keeps the type as written.
    ensureAccount();
    m_account->FAccountRawType = tv.Value.toString();
    m_section = Section::Transaction;
    static const QHash<QString, int> kinds = {
        {QStringLiteral("BANK"), StatementAccountType::Bank},
        {QStringLiteral("CCARD"), StatementAccountType::CreditCard},
        {QStringLiteral("CASH"), StatementAccountType::Cash},
        {QStringLiteral("INVST"), StatementAccountType::Investment},
        {QStringLiteral("OTH A"), StatementAccountType::OtherAsset},
        {QStringLiteral("OTH L"), StatementAccountType::OtherLiability}};
    // Known kinds, e.g. "!Type:Invst" as INVST, set the account type; an unknown kind leaves the
    // type the account had.
    const auto kind = kinds.constFind(value);
    if (kind != kinds.constEnd())
        m_account->FAccountType = quint8(kind.value());
    return true;
}

// Longer than most: one case per field letter of a transaction record, read as one table.
bool QifReader::transactionLine(const TagView &tv)
{
    ensureAccount();
    if (tv.is(u'^')) {
        finishRecord(false);
        return true;
    }
    // The first line after "^" opens the next record, a blank line too; such a record is dropped
    // at "^" unless something marks it touched.
    if (!m_record) {
        m_record = std::make_unique<TParsedTransaction>(m_account.get());
        m_split = nullptr;
    }
    TParsedTransaction &r = *m_record;
    if (tv.Tag.isEmpty())
        return true;
    switch (tv.Tag.front().unicode()) {
    case 'D': {
        double date = 0;
        switch (m_dates.convert(tv.Value.trimmed(), date)) {
        case TDateLayoutDetector::Result::Restart:
            restart();
            // Returns at once: r refers to the record restart() has just destroyed.
            return false;
        case TDateLayoutDetector::Result::Converted:
            r.SetDate(date);
            break;
        case TDateLayoutDetector::Result::Failed:
            // An unreadable date still gives the record today's date, with an issue flagged.
            r.SetDate(Today());
            r.AddParseIssue(ParseIssue::DateUnreadable);
            break;
        }
        break;
    }
    case 'M':
        r.SetMemo(tv.FullValue.toString());
        break;
    case 'P':
        r.SetPayee(tv.Value.toString());
        break;
    case 'N':
        // The account type comes from the "!Type:" header, so in an investment list N is the
        // action, elsewhere the check number.
        if (m_account->FAccountType == StatementAccountType::Investment) {
            r.SetInvestmentAction(tv.Value.toString());
            r.SetRawInvestmentAction(tv.Value.toString());
        } else {
            r.SetCheckNum(tv.Value.toString());
        }
        break;
    case 'T': {
        double v = 0;
        if (!TryParseAmount(tv.Value, v) && !tv.Value.trimmed().isEmpty())
            r.AddParseIssue(ParseIssue::AmountUnreadable);
        // The sign picks the side: "-12.50" gives in 0 and out 12.50, "40" gives in 40 and out 0,
        // zero gives 0 on both.
        r.SetAmountIn(v > 0 ? v : 0.0);
        r.SetAmountOut(v > 0 ? 0.0 : (v < 0 ? -v : 0.0));
        break;
    }
    case 'A':
        // Each A line is appended to the address so far, with nothing put between them.
        r.SetAddress(r.FAddress + tv.Value.toString());
        break;
    case 'L':
        r.SetRawCategory(tv.Value.toString());
        break;
    case 'C':
        r.SetCleared(tv.Value.toString());
        break;
    case 'F':
        r.SetReimbursed(tv.Value.toString());
        break;
    case 'Y':
        r.SetSecurityName(tv.Value.toString());
        break;
    case 'I':
        r.SetPrice(ParseAmount(tv.Value.toString()));
        break;
    case 'Q':
        r.SetQuantity(ParseAmount(tv.Value.toString()));
        break;
    case 'O':
        r.SetCommission(ParseAmount(tv.Value.toString()));
        break;
    case 'S': {
        if (!r.FSplitPart)
            r.SetSplitParent(true);
        // A part takes the record's date and payee as they stand now, so D or P lines after the
        // first S do not reach it. The record points to the part; m_parts owns it until
        // finishRecord().
        auto part = std::make_unique<TParsedTransaction>(r.FAccount);
        part->SetDate(r.FDate);
        part->SetPayee(r.FPayee);
        part->SetSplitPart(true);
        part->SetRawCategory(tv.Value.toString());
        r.AddSplitPart(part.get());
        m_split = part.get();
        m_parts.push_back(std::move(part));
        r.SetTouched();
        break;
    }
    // E and $ go to the latest part; an E before any S is dropped, while a $ before any S is the
    // record's transferred amount.
    case 'E':
        if (m_split)
            m_split->SetMemo(tv.Value.toString());
        break;
    case '$':
        if (m_split)
            m_split->SetSplitAmount(ParseAmount(tv.Value.toString()));
        else
            r.SetAmountTransferred(ParseAmount(tv.Value.toString()));
        break;
    default:
        break;
    }
    return true;
}

// Closes the last record before the account, since closing a record adds to the account's balance.
int QifReader::run()
{
    // Declared before the Start call so that End follows on every way out, a Progress refusal and
    // an exception from a callback included.
    TLoadEndGuard endGuard(m_load);
    CallLoad(m_load, LoadMode::Start, 0);
    while (!m_lines.atEnd()) {
        // A false answer ends the reading; the open record and account are still closed as at the
        // end of the file.
        if (!CallLoad(m_load, LoadMode::Progress, m_counter))
            break;
        const TagView tv = splitLine(m_lines.next());
        // A header line carries no field (the account section would ignore "!" anyway).
        if (tv.is(u'!') && applyHeader(tv))
            continue;
        switch (m_section) {
        case Section::None:
        case Section::Skip:
            break;
        case Section::Security:
            if (tv.is(u'^')) {
                if (m_security)
                    RegisterSecurity(std::move(m_security));
                m_security.reset();
            } else if (tv.is(u'N') || tv.is(u'S') || tv.is(u'T')) {
                if (!m_security)
                    m_security = std::make_unique<TSecurity>();
                if (tv.is(u'N'))
                    m_security->Name = tv.Value.toString();
                else if (tv.is(u'S'))
                    m_security->Ticker = tv.Value.toString();
                else
                    m_security->TypeID = tv.Value.toString();
            }
            break;
        case Section::Account:
            if (tv.is(u'N'))
                m_account->FAccountName = tv.Value.toString();
            else if (tv.is(u'^'))
                m_section = Section::None;
            break;
        case Section::Transaction:
            // A restart's false return needs no handling here: the lines were rewound, so the loop
            // goes on from the first line.
            transactionLine(tv);
            break;
        }
    }
    finishRecord(true);
    finishAccount();
    return m_counter;
}

} // namespace

int TQIFParser::ParseStrings(const QList<QStringView> &list, const QString &filename,
                             const TLoadCallback &LoadCallback,
                             const TImportItemCallback &ViewCallback,
                             const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                             const QString &aCurrency)
{
    QifReader reader(TStatementLines(list), filename, LoadCallback, ViewCallback, ResetCallback,
                     aDateFormat, aCurrency);
    return reader.run();
}

int TQIFParser::ParseText(QStringView text, const QString &filename,
                          const TLoadCallback &LoadCallback,
                          const TImportItemCallback &ViewCallback,
                          const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                          const QString &aCurrency)
{
    QifReader reader(TStatementLines(text), filename, LoadCallback, ViewCallback, ResetCallback,
                     aDateFormat, aCurrency);
    return reader.run();
}

int TQIFParser::ParseStrings(const QStringList &list, const QString &filename,
                             const TLoadCallback &LoadCallback,
                             const TImportItemCallback &ViewCallback,
                             const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                             const QString &aCurrency)
{
    // Views into the caller's strings, valid for this call.
    const QList<QStringView> views(list.cbegin(), list.cend());
    return ParseStrings(views, filename, LoadCallback, ViewCallback, ResetCallback, aDateFormat,
                        aCurrency);
}
