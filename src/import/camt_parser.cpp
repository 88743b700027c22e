/*
 * Turns camt.053 statement XML into parsed accounts and transaction lines, reading it piece by
 * piece. ParseText and ParseLines feed chunks of text to a CamtReader. Its drain loop pulls XML
 * tokens, keeps the stack of open element names in m_path, and collects the text of the innermost
 * element. On each closing tag, endElement routes that text by the tail of the path into the
 * current entry, its transaction details, the account fields or the balance. A closed Ntry becomes
 * one or more lines through endEntry and addLine, attached to an account that endAccount finds or
 * creates; finish hands lines and accounts to DeliverLines.
 */
#include "import/camt_parser.h"

#include "import/statement_text.h"
#include "shell/date_utils.h"
#include "shell/money.h"

#include <QDate>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

// The whole and fraction digits are counted apart and the fraction is padded to TMoney::Decimals.
// For example, were Decimals 2 and UnitsPerWhole 100, "12,5" gives whole 12 and fraction 5, padded
// to 50, so units is 1250.
bool ReadMessageAmount(QStringView text, qint64 &units)
{
    text = text.trimmed();
    qint64 whole = 0, fraction = 0;
    int decimals = 0;
    bool point = false, digits = false;
    for (const QChar c : text) {
        // Only one mark is allowed, so a grouped amount such as "1.000,50" returns false.
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (point)
                return false;
            point = true;
            continue;
        }
        // A "-" or "+" also fails here: the direction of an amount comes from its CdtDbtInd
        // indicator, not from a sign.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        digits = true;
        const int digit = c.unicode() - u'0';
        if (!point) {
            whole = whole * 10 + digit;
            // This is checked after every digit, so whole times UnitsPerWhole can never overflow
            // at the final sum.
            if (whole > TMoney::MaxUnits / TMoney::UnitsPerWhole)
                return false;
        } else if (decimals < TMoney::Decimals) {
            fraction = fraction * 10 + digit;
            ++decimals;
        } else if (digit != 0) {
            return false; // finer than the budget file keeps
        }
    }
    // An empty text or a lone mark fails, while "5." and ".5" are read.
    if (!digits)
        return false;
    for (; decimals < TMoney::Decimals; ++decimals)
        fraction *= 10;
    units = whole * TMoney::UnitsPerWhole + fraction;
    return TMoney::Fits(units);
}

namespace {

// A transaction of an entry as the message details it.
struct CamtDetails
{
    QString amount;
    QString indicator;
    QString accountServicerRef;
    QString endToEndId;
    QString debtor;
    QString creditor;
    QStringList remittance;
    QString additional;
};

// The raw texts of one Ntry, kept as strings until the entry closes; details gets one item per
// TxDtls start.
struct CamtEntry
{
    QString amount;
    QString indicator;
    QString status;
    QString bookingDate;
    QString valueDate;
    QString entryRef;
    QString accountServicerRef;
    QString additional;
    std::vector<CamtDetails> details;
};

// -1 for a debit, 1 for a credit, 0 for anything else.
int indicatorSign(const QString &indicator)
{
    if (indicator == QLatin1String("DBIT"))
        return -1;
    if (indicator == QLatin1String("CRDT"))
        return 1;
    return 0;
}

// "2024-03-14" or "2024-03-14T09:30:00+01:00": the day as the bank wrote it.
double messageDate(const QString &text)
{
    // left(10) drops the time part of a DtTm. An unreadable day gives 0.0, which addLine reports
    // as DateUnreadable.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date.isValid() ? DateToDouble(date) : 0.0;
}

// Reads the message element by element; the path of element names (namespaces aside) says where
// a text belongs.
class CamtReader
{
public:
    // The callbacks are kept by reference, so they must outlive the reader; ParseText and
    // ParseLines hold both on their stacks for the reader's whole life.
    CamtReader(const QString &fileName, const TLoadCallback &load, const TImportItemCallback &item)
        : m_fileName(fileName)
        , m_load(load)
        , m_item(item)
    {}

    // Feeds the next piece of the text; false once reading stopped (an error or the caller).
    bool feed(const QString &piece)
    {
        if (m_done)
            return false;
        // The data is appended to what is left, and drain reads on until it runs out; the next
        // feed continues from there.
        m_xml.addData(piece);
        drain();
        return !m_done;
    }
    int finish();

private:
    void drain();
    void endElement();
    bool at(std::initializer_list<const char *> tail) const;
    bool inside(const char *name) const;
    void endAccount();
    void endEntry();
    void addLine(const CamtEntry &entry, const CamtDetails *details, const QString &amount,
                 const QString &indicator, const QString &reference, const QString &memo);

    QString m_fileName;
    const TLoadCallback &m_load;
    const TImportItemCallback &m_item;
    QXmlStreamReader m_xml;
    QStringList m_path;
    QString m_text;
    bool m_done = false;

    // The statement being read.
    QString m_iban, m_otherId, m_currency, m_bic, m_owner;
    QString m_balanceType, m_balanceAmount, m_balanceIndicator;
    // This points into m_accounts and is null until endAccount fixes the statement's account; each
    // Stmt start resets it.
    TParsedAccount *m_account = nullptr;
    std::vector<std::unique_ptr<TParsedAccountHold>> m_accounts;
    // Null outside an Ntry, which keeps TxDtls starts and entry texts from being collected there.
    std::unique_ptr<CamtEntry> m_entry;
    // Lines in the order they were made; their count gives row numbers and the progress value.
    std::vector<std::unique_ptr<TParsedTransaction>> m_lines;
};

// Matches the innermost elements. For example, the path Document/BkToCstmrStmt/Stmt/Ntry/Amt
// matches {"Ntry","Amt"} but not {"Stmt","Amt"}. A tail longer than the path never matches.
bool CamtReader::at(std::initializer_list<const char *> tail) const
{
    if (m_path.size() < qsizetype(tail.size()))
        return false;
    qsizetype i = m_path.size() - qsizetype(tail.size());
    for (const char *name : tail) {
        if (m_path.at(i++) != QLatin1String(name))
            return false;
    }
    return true;
}

// True when the name is open at any depth, not only at the innermost element.
bool CamtReader::inside(const char *name) const
{
    for (const QString &element : m_path) {
        if (element == QLatin1String(name))
            return true;
    }
    return false;
}

void CamtReader::drain()
{
    while (!m_xml.atEnd() && !m_done) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            m_path.append(m_xml.name().toString());
            m_text.clear();
            // A new Ntry replaces any entry still held, so an unfinished one is dropped.
            if (at({"Stmt", "Ntry"})) {
                m_entry = std::make_unique<CamtEntry>();
            } else if (m_entry && at({"NtryDtls", "TxDtls"})) {
                m_entry->details.emplace_back();
            } else if (at({"Stmt", "Bal"})) {
                m_balanceType.clear();
                m_balanceAmount.clear();
                m_balanceIndicator.clear();
            } else if (at({"BkToCstmrStmt", "Stmt"})) {
                m_iban.clear();
                m_otherId.clear();
                m_currency.clear();
                m_bic.clear();
                m_owner.clear();
                m_account = nullptr;
            }
            break;
        case QXmlStreamReader::Characters:
            // Texts of elements are short; a text of megabytes is no statement's.
            if (m_text.size() < 65536)
                m_text += m_xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // This runs before the name is popped, so at() still sees the closing element as the
            // innermost.
            endElement();
            m_text.clear();
            if (!m_path.isEmpty())
                m_path.removeLast();
            break;
        default:
            break;
        }
    }
    // A premature end only means more pieces are needed. Any other error stops reading, and finish
    // still delivers the lines made so far.
    if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        m_done = true; // what was read stays
}

void CamtReader::endElement()
{
    const QString value = m_text.trimmed();
    // Texts under an Ntry go only to the entry. The early return keeps them from matching the
    // statement paths below.
    if (m_entry && inside("Ntry")) {
        CamtEntry &e = *m_entry;
        // The last TxDtls is used only while the path is inside a TxDtls; other texts of the entry
        // go to the entry itself.
        CamtDetails *d = e.details.empty() || !inside("TxDtls") ? nullptr : &e.details.back();
        if (at({"Ntry"})) {
            endEntry();
        } else if (d) {
            if (at({"TxDtls", "Refs", "AcctSvcrRef"}))
                d->accountServicerRef = value;
            else if (at({"TxDtls", "Refs", "EndToEndId"}))
                d->endToEndId = value;
            else if (at({"TxDtls", "AmtDtls", "TxAmt", "Amt"}) || at({"TxDtls", "Amt"}))
                d->amount = value;
            else if (at({"TxDtls", "CdtDbtInd"}))
                d->indicator = value;
            else if (at({"RltdPties", "Dbtr", "Nm"}) || at({"RltdPties", "Dbtr", "Pty", "Nm"}))
                d->debtor = value;
            else if (at({"RltdPties", "Cdtr", "Nm"}) || at({"RltdPties", "Cdtr", "Pty", "Nm"}))
                d->creditor = value;
            else if (at({"RmtInf", "Ustrd"}) && !value.isEmpty())
                d->remittance.append(value);
            else if (at({"TxDtls", "AddtlTxInf"}))
                d->additional = value;
        } else if (at({"Ntry", "Amt"})) {
            e.amount = value;
        } else if (at({"Ntry", "CdtDbtInd"})) {
            e.indicator = value;
        } else if (at({"Ntry", "Sts"}) || at({"Ntry", "Sts", "Cd"})) {
            // When Sts/Cd closes, its code is stored. When Sts closes afterwards, its own text is
            // empty, and this check keeps the code.
            if (!value.isEmpty())
                e.status = value;
        } else if (at({"Ntry", "BookgDt", "Dt"}) || at({"Ntry", "BookgDt", "DtTm"})) {
            e.bookingDate = value;
        } else if (at({"Ntry", "ValDt", "Dt"}) || at({"Ntry", "ValDt", "DtTm"})) {
            e.valueDate = value;
        } else if (at({"Ntry", "NtryRef"})) {
            e.entryRef = value;
        } else if (at({"Ntry", "AcctSvcrRef"})) {
            e.accountServicerRef = value;
        } else if (at({"Ntry", "AddtlNtryInf"})) {
            e.additional = value;
        }
        return;
    }
    if (at({"Stmt", "Acct", "Id", "IBAN"}))
        m_iban = value;
    else if (at({"Stmt", "Acct", "Id", "Othr", "Id"}))
        m_otherId = value;
    else if (at({"Stmt", "Acct", "Ccy"}))
        m_currency = value;
    else if (at({"Stmt", "Acct", "Ownr", "Nm"}))
        m_owner = value;
    else if (at({"Acct", "Svcr", "FinInstnId", "BIC"}) ||
             at({"Acct", "Svcr", "FinInstnId", "BICFI"}))
        m_bic = value;
    else if (at({"Stmt", "Acct"}))
        endAccount();
    else if (at({"Stmt", "Bal", "Tp", "CdOrPrtry", "Cd"}))
        m_balanceType = value;
    else if (at({"Stmt", "Bal", "Amt"}))
        m_balanceAmount = value;
    else if (at({"Stmt", "Bal", "CdtDbtInd"}))
        m_balanceIndicator = value;
    else if (at({"Stmt", "Bal"})) {
        // Only a closing booked balance with a readable amount is kept. For example, "120.50" with
        // DBIT gives negative units, and FRawBalance becomes "-120.50".
        qint64 units = 0;
        // The closing booked balance is the account's balance after the statement.
        if (m_balanceType == QLatin1String("CLBD") && ReadMessageAmount(m_balanceAmount, units)) {
            if (indicatorSign(m_balanceIndicator) < 0)
                units = -units;
            endAccount();
            m_account->FBalance = MoneyToDouble(units);
            m_account->FRawBalance =
                (units < 0 ? QStringLiteral("-") : QString()) + m_balanceAmount;
        }
    }
}

// The account of the statement: one per account and currency, also over several statements.
void CamtReader::endAccount()
{
    // Once the account is fixed, later calls keep it; this makes the call from addLine cheap.
    if (m_account)
        return;
    // The IBAN is preferred, else Othr/Id. If both are empty, the id is empty, and such accounts
    // are still told apart by currency.
    const QString id = m_iban.isEmpty() ? m_otherId : m_iban;
    // A second statement for the same id and currency in the file reuses that account, so its
    // lines join the earlier ones.
    for (const auto &hold : m_accounts) {
        if (hold->get()->FAccountID == id && hold->get()->FCurrency == m_currency) {
            m_account = hold->get();
            return;
        }
    }
    // The new account is kept in m_accounts through a TParsedAccountHold; m_account only points at
    // it.
    m_account = TParsedAccount::Create(m_fileName);
    m_accounts.push_back(std::make_unique<TParsedAccountHold>(m_account));
    m_account->FAccountID = id;
    m_account->FCurrency = m_currency;
    m_account->FBankID = m_bic;
    m_account->FAccountName = m_owner;
    m_account->FAccountType = StatementAccountType::Bank;
    m_account->FAccountRawType = QStringLiteral("camt.053");
}

void CamtReader::endEntry()
{
    // Moving the entry out leaves m_entry null before any callback runs, even when reading stops
    // here.
    const std::unique_ptr<CamtEntry> entry = std::move(m_entry);
    // Progress is reported with the count of lines so far. A false return stops the reader, and
    // this entry is not booked.
    if (!CallLoad(m_load, LoadMode::Progress, int(m_lines.size()))) {
        m_done = true;
        return;
    }
    // Pending and information-only entries are not booked.
    if (entry->status == QLatin1String("PDNG") || entry->status == QLatin1String("INFO") ||
        entry->status == QLatin1String("FUTR"))
        return;
    // The servicer's reference is preferred over NtryRef.
    const QString entryRef =
        !entry->accountServicerRef.isEmpty() ? entry->accountServicerRef : entry->entryRef;
    // "NOTPROVIDED" counts as no end-to-end id.
    const auto ownRef = [](const CamtDetails &d) {
        if (!d.accountServicerRef.isEmpty())
            return d.accountServicerRef;
        if (!d.endToEndId.isEmpty() && d.endToEndId != QLatin1String("NOTPROVIDED"))
            return d.endToEndId;
        return QString();
    };
    // Falls back from the remittance lines (joined with blanks) to AddtlTxInf, then to the entry's
    // AddtlNtryInf.
    const auto memoOf = [&](const CamtDetails &d) {
        QString memo = d.remittance.join(QLatin1Char(' '));
        if (memo.isEmpty())
            memo = d.additional;
        return memo.isEmpty() ? entry->additional : memo;
    };
    // A batch entry that gives each transaction's amount becomes one line per transaction.
    const bool split = entry->details.size() > 1 &&
                       std::all_of(entry->details.cbegin(), entry->details.cend(),
                                   [](const CamtDetails &d) { return !d.amount.isEmpty(); });
    if (split) {
        int part = 0;
        for (const CamtDetails &d : entry->details) {
            ++part;
            QString reference = ownRef(d);
            if (reference.isEmpty() && !entryRef.isEmpty())
                reference = QStringLiteral("%1/%2").arg(entryRef).arg(part);
            addLine(*entry, &d, d.amount, d.indicator.isEmpty() ? entry->indicator : d.indicator,
                    reference, memoOf(d));
        }
        return;
    }
    // Unsplit, only the first transaction gives the payee, and its reference is used only when the
    // entry has none.
    const CamtDetails *d = entry->details.empty() ? nullptr : &entry->details.front();
    QString reference = entryRef;
    if (reference.isEmpty() && d)
        reference = ownRef(*d);
    QString memo;
    if (d) {
        QStringList memos;
        // Memos of all transactions are joined with "; ", each distinct text once: two
        // transactions that both say "Rent" give "Rent".
        for (const CamtDetails &each : entry->details) {
            const QString m = memoOf(each);
            if (!m.isEmpty() && !memos.contains(m))
                memos.append(m);
        }
        memo = memos.join(QStringLiteral("; "));
    } else {
        memo = entry->additional;
    }
    addLine(*entry, d, entry->amount, entry->indicator, reference, memo);
}

void CamtReader::addLine(const CamtEntry &entry, const CamtDetails *details, const QString &amount,
                         const QString &indicator, const QString &reference, const QString &memo)
{
    // This creates the account when no Acct closed before the first entry.
    endAccount();
    auto t = std::make_unique<TParsedTransaction>(m_account);
    // The booking date is preferred over the value date.
    const double date =
        messageDate(entry.bookingDate.isEmpty() ? entry.valueDate : entry.bookingDate);
    t->SetDate(date);
    if (date == 0)
        t->AddParseIssue(ParseIssue::DateUnreadable);
    qint64 units = 0;
    const int sign = indicatorSign(indicator);
    // Without a readable indicator the direction is unknown: no amount is guessed.
    if (!ReadMessageAmount(amount, units) || sign == 0) {
        units = 0;
        t->AddParseIssue(ParseIssue::AmountUnreadable);
    }
    // Only a nonzero credit is booked as money in, with type 2. Everything else becomes money out
    // with type 1, including zero and unknown direction: CRDT "0.00" gives out 0.
    if (sign > 0 && units != 0) {
        t->SetAmountIn(MoneyToDouble(units));
        t->SetTransactionType(2);
    } else {
        t->SetAmountOut(MoneyToDouble(units));
        t->SetTransactionType(1);
    }
    if (details) {
        // The other party: who was paid for a debit, who paid for a credit.
        const QString &first = sign < 0 ? details->creditor : details->debtor;
        t->SetPayee(first.isEmpty() ? (sign < 0 ? details->debtor : details->creditor) : first);
    }
    t->SetMemo(memo);
    t->SetReference(reference);
    t->SetTransType(indicator);
    // Rows are numbered from 1 in the order the lines were made.
    t->SetRow(int(m_lines.size()) + 1);
    m_lines.push_back(std::move(t));
}

int CamtReader::finish()
{
    // Its result is what ParseText and ParseLines return.
    return DeliverLines(m_lines, m_item, m_accounts);
}

} // namespace

int TCAMTParser::ParseText(QStringView text, const QString &fileName,
                           const TLoadCallback &LoadCallback,
                           const TImportItemCallback &ItemCallback)
{
    // End is called on every path, also when a callback throws.
    TLoadEndGuard endGuard(LoadCallback);
    CallLoad(LoadCallback, LoadMode::Start, 0);
    CamtReader reader(fileName, LoadCallback, ItemCallback);
    // Fed in pieces, so the reader never holds a second copy of a large file.
    constexpr qsizetype piece = 64 * 1024;
    for (qsizetype at = 0; at < text.size(); at += piece) {
        // Only one piece at a time is copied into a QString. When the reader stops, the rest of
        // the text is not fed.
        if (!reader.feed(text.sliced(at, std::min(piece, text.size() - at)).toString()))
            break;
    }
    return reader.finish();
}

int TCAMTParser::ParseLines(const QList<QStringView> &lines, const QString &fileName,
                            const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ItemCallback)
{
    // End is called on every path, also when a callback throws.
    TLoadEndGuard endGuard(LoadCallback);
    CallLoad(LoadCallback, LoadMode::Start, 0);
    CamtReader reader(fileName, LoadCallback, ItemCallback);
    QString piece;
    // Lines are joined with "\n" into pieces of at least 64K characters, and the last line always
    // flushes. An empty list feeds nothing.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        piece += lines.at(i);
        piece += QLatin1Char('\n');
        if (piece.size() >= 64 * 1024 || i + 1 == lines.size()) {
            if (!reader.feed(piece))
                break;
            piece.clear();
        }
    }
    return reader.finish();
}
