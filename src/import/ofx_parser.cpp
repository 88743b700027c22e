#include "import/ofx_parser.h"

#include "import/statement_text.h"
#include "shell/date_utils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <vector>

namespace {

// Reads characters [from, from + count) of `text` as digits; a missing or non-numeric piece is 0.
int datePiece(QStringView text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return 0;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

enum Tag : int
{
    tUnknown,
    tSeclist,
    tSeclistEnd,
    tSecinfo,
    tSecinfoEnd,
    tUniqueId,
    tUniqueIdType,
    tSecname,
    tTicker,
    tStmtrs,
    tCcstmtrs,
    tInvstmtrs,
    tStmtrsEnd,
    tCcstmtrsEnd,
    tInvstmtrsEnd,
    tAcctid,
    tBankid,
    tIntuBid,
    tOrg,
    tFid,
    tAccttype,
    tCurdef,
    tDtstart,
    tDtend,
    tLedgerbal,
    tLedgerbalEnd,
    tAvailbal,
    tBalamt,
    tStmttrn,
    tInvbuy,
    tInvsell,
    tIncome,
    tTransfer,
    tInvexpense,
    tStmttrnEnd,
    tInvbuyEnd,
    tInvsellEnd,
    tIncomeEnd,
    tTransferEnd,
    tInvexpenseEnd,
    tTrntype,
    tDtposted,
    tDtsettle,
    tDttrade,
    tTrnamt,
    tTotal,
    tFitid,
    tName,
    tMemo,
    tChecknum,
    tUnits,
    tUnitprice,
    tMarkup,
    tCommission,
    tFees,
};

const std::unordered_map<std::u16string_view, int> &tagTable()
{
    static const std::unordered_map<std::u16string_view, int> table = {
        {u"<SECLIST>", tSeclist},
        {u"</SECLIST>", tSeclistEnd},
        {u"<SECINFO>", tSecinfo},
        {u"</SECINFO>", tSecinfoEnd},
        {u"<UNIQUEID>", tUniqueId},
        {u"<UNIQUEIDTYPE>", tUniqueIdType},
        {u"<SECNAME>", tSecname},
        {u"<TICKER>", tTicker},
        {u"<STMTRS>", tStmtrs},
        {u"<CCSTMTRS>", tCcstmtrs},
        {u"<INVSTMTRS>", tInvstmtrs},
        {u"</STMTRS>", tStmtrsEnd},
        {u"</CCSTMTRS>", tCcstmtrsEnd},
        {u"</INVSTMTRS>", tInvstmtrsEnd},
        {u"<ACCTID>", tAcctid},
        {u"<BANKID>", tBankid},
        {u"<INTU.BID>", tIntuBid},
        {u"<ORG>", tOrg},
        {u"<FID>", tFid},
        {u"<ACCTTYPE>", tAccttype},
        {u"<CURDEF>", tCurdef},
        {u"<DTSTART>", tDtstart},
        {u"<DTEND>", tDtend},
        {u"<LEDGERBAL>", tLedgerbal},
        {u"</LEDGERBAL>", tLedgerbalEnd},
        {u"<AVAILBAL>", tAvailbal},
        {u"<BALAMT>", tBalamt},
        {u"<STMTTRN>", tStmttrn},
        {u"<INVBUY>", tInvbuy},
        {u"<INVSELL>", tInvsell},
        {u"<INCOME>", tIncome},
        {u"<TRANSFER>", tTransfer},
        {u"<INVEXPENSE>", tInvexpense},
        {u"</STMTTRN>", tStmttrnEnd},
        {u"</INVBUY>", tInvbuyEnd},
        {u"</INVSELL>", tInvsellEnd},
        {u"</INCOME>", tIncomeEnd},
        {u"</TRANSFER>", tTransferEnd},
        {u"</INVEXPENSE>", tInvexpenseEnd},
        {u"<TRNTYPE>", tTrntype},
        {u"<DTPOSTED>", tDtposted},
        {u"<DTSETTLE>", tDtsettle},
        {u"<DTTRADE>", tDttrade},
        {u"<TRNAMT>", tTrnamt},
        {u"<TOTAL>", tTotal},
        {u"<FITID>", tFitid},
        {u"<NAME>", tName},
        {u"<MEMO>", tMemo},
        {u"<CHECKNUM>", tChecknum},
        {u"<UNITS>", tUnits},
        {u"<UNITPRICE>", tUnitprice},
        {u"<MARKUP>", tMarkup},
        {u"<COMMISSION>", tCommission},
        {u"<FEES>", tFees},
    };
    return table;
}

// The number of a tag text such as "<stmttrn>"; letter case counts as QString::toUpper would
// count it. Plain ASCII tags (all real ones) are upper-cased in place without a copy.
int tagId(QStringView tag)
{
    const auto &table = tagTable();
    constexpr qsizetype longest = 16; // longer than any tag in the table
    char16_t upper[longest];
    bool ascii = true;
    for (const QChar c : tag) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        const QString text = tag.toString().toUpper();
        const auto it = table.find(std::u16string_view(
            reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
        return it != table.end() ? it->second : tUnknown;
    }
    if (tag.size() > longest)
        return tUnknown;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const char16_t c = tag.at(i).unicode();
        upper[i] = (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
    }
    const auto it = table.find(std::u16string_view(upper, size_t(tag.size())));
    return it != table.end() ? it->second : tUnknown;
}

QString decodeAmp(QStringView value)
{
    QString text = value.toString();
    if (value.contains(QLatin1Char('&')))
        text.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    return text;
}

class OfxReader
{
public:
    OfxReader(TStatementLines lines, const QString &filename, const TLoadCallback &load,
              const TImportItemCallback &view)
        : m_lines(lines)
        , m_fileName(QFileInfo(filename).fileName())
        , m_load(load)
        , m_view(view)
    {}

    int run();

private:
    struct TransactionTexts
    {
        QString kind, date, amount, reference, payee, memo, checkNum, securityId, securityIdType,
            units, unitPrice, markup, commission, fees;
    };

    bool findBody();
    bool takeLine();
    void compact();
    // Returns true when the same tag is to be handled again.
    // `value` views the buffer (or the character data) and lives only for the call.
    bool handle(int id, QStringView value);
    TParsedAccount *newAccount();
    void dropAccountIfEmpty(TParsedAccount *account);
    void commit();
    void deliver();
    // The one copy of a text many records repeat (a payee, a memo, a kind), shared by them all.
    QString shared(const QString &text);

    TStatementLines m_lines;
    const QString m_fileName;
    const TLoadCallback &m_load;
    const TImportItemCallback &m_view;

    QString m_buffer;
    qsizetype m_pos = 0;       // start of the unconsumed text
    qsizetype m_ltHint = 0;    // no "<" in [m_pos, m_ltHint)
    qsizetype m_gtHint = 0;    // no ">" in [m_pos, m_gtHint)
    qsizetype m_cdataHint = 0; // no "]]>" before this while a character data part is open
    QString m_cdata;           // character data read so far for the pending value
    QString m_joined;          // a value made of character data and plain text

    bool m_inStatement = false;
    bool m_inTransaction = false;
    bool m_commitPending = false;
    bool m_clearPending = false;
    bool m_inLedger = false;
    bool m_inSecList = false;
    bool m_securityPending = false;
    TransactionTexts m_texts;
    QString m_investmentAction;
    QString m_secId, m_secIdType, m_secName, m_secTicker;

    TParsedAccount *m_account = nullptr;
    std::vector<std::unique_ptr<TParsedAccountHold>> m_accounts; // this file's accounts, in order
    // The records made, at their row number - 1 (rows count from 1 in the order of making).
    std::vector<std::unique_ptr<TParsedTransaction>> m_owned;
    int m_counter = 0;
    // Keys view the texts they map to, which the map keeps alive.
    std::unordered_map<std::u16string_view, QString> m_shared;
};

QString OfxReader::shared(const QString &text)
{
    constexpr qsizetype Longest = 80;
    constexpr size_t MostTexts = 16384;
    if (text.size() > Longest)
        return text;
    const std::u16string_view key(reinterpret_cast<const char16_t *>(text.utf16()),
                                  size_t(text.size()));
    const auto found = m_shared.find(key);
    if (found != m_shared.end())
        return found->second;
    if (m_shared.size() >= MostTexts)
        return text;
    const QString kept = text;
    m_shared.emplace(
        std::u16string_view(reinterpret_cast<const char16_t *>(kept.utf16()), size_t(kept.size())),
        kept);
    return kept;
}

bool OfxReader::findBody()
{
    // The body starts at the first "<OFX>" tag wherever it stands: an XML declaration or a header
    // without line breaks may share its line.
    while (!m_lines.atEnd()) {
        const QStringView line = m_lines.next();
        const qsizetype at = line.indexOf(QLatin1String("<OFX>"), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            m_buffer = line.sliced(at + 5).trimmed().toString();
            return true;
        }
    }
    return false;
}

bool OfxReader::takeLine()
{
    if (m_lines.atEnd())
        return false;
    compact();
    m_buffer.append(m_lines.next().trimmed());
    return true;
}

void OfxReader::compact()
{
    // Drop consumed text now and then, so the buffer never holds much more than it must while
    // each character is still moved only a bounded number of times.
    if (m_pos < 65536 || m_pos < m_buffer.size() / 2)
        return;
    m_buffer.remove(0, m_pos);
    m_ltHint = std::max<qsizetype>(0, m_ltHint - m_pos);
    m_gtHint = std::max<qsizetype>(0, m_gtHint - m_pos);
    m_cdataHint = std::max<qsizetype>(0, m_cdataHint - m_pos);
    m_pos = 0;
}

TParsedAccount *OfxReader::newAccount()
{
    TParsedAccount *account = TParsedAccount::Create(m_fileName);
    m_accounts.push_back(std::make_unique<TParsedAccountHold>(account));
    return account;
}

void OfxReader::dropAccountIfEmpty(TParsedAccount *account)
{
    if (!account || account->HasTransactions())
        return;
    for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
        if ((*it)->get() == account) {
            if (m_account == account)
                m_account = nullptr;
            m_accounts.erase(it); // the hold goes, and the empty account with it
            return;
        }
    }
}

void OfxReader::commit()
{
    if (!m_account)
        m_account = newAccount();
    auto t = std::make_unique<TParsedTransaction>();
    // A missing or unreadable date leaves the zero date, which the record owns up to.
    double date = 0;
    if (!m_texts.date.isEmpty()) {
        date = TOFXParser::OFXStrToDate(m_texts.date);
        t->SetDate(date);
    }
    if (!m_texts.amount.isEmpty()) {
        double v = 0;
        if (!TryParseAmount(m_texts.amount, v))
            t->AddParseIssue(ParseIssue::AmountUnreadable);
        if (v > 0)
            t->SetAmountIn(v);
        else
            t->SetAmountOut(v < 0 ? -v : 0.0);
    }
    if (!m_texts.memo.isEmpty())
        t->SetMemo(shared(m_texts.memo));
    if (!m_texts.payee.isEmpty())
        t->SetPayee(shared(m_texts.payee));
    if (!m_texts.checkNum.isEmpty())
        t->SetCheckNum(m_texts.checkNum);
    if (!m_texts.reference.isEmpty())
        t->SetReference(m_texts.reference);
    if (!m_investmentAction.isEmpty())
        t->SetInvestmentAction(m_investmentAction);
    if (!m_texts.kind.isEmpty())
        t->SetTransType(shared(m_texts.kind));
    if (!m_texts.securityIdType.isEmpty())
        t->SetSecurityType(shared(m_texts.securityIdType));
    if (!m_texts.securityId.isEmpty())
        t->SetSecurityID(shared(m_texts.securityId));
    if (!m_texts.unitPrice.isEmpty())
        t->SetPrice(ParseAmount(m_texts.unitPrice));
    if (!m_texts.commission.isEmpty())
        t->SetCommission(ParseAmount(m_texts.commission));
    if (!m_texts.units.isEmpty())
        t->SetQuantity(ParseAmount(m_texts.units));
    if (!m_texts.fees.isEmpty())
        t->SetFees(ParseAmount(m_texts.fees));
    if (!m_texts.markup.isEmpty())
        t->SetMarkup(ParseAmount(m_texts.markup));
    if (!t->GetisTouched())
        return;
    if (date == 0)
        t->AddParseIssue(ParseIssue::DateUnreadable);
    t->SetRow(++m_counter);
    m_account->AddTransaction(t.get());
    m_owned.push_back(std::move(t));
}

// Longer than most: one case per tag the reader knows, so the whole of what a tag does is
// read in one table.
bool OfxReader::handle(int id, QStringView value)
{
    bool again = false;

    switch (id) {
    case tSeclist:
        m_inSecList = true;
        m_secId.clear();
        m_secIdType.clear();
        m_secName.clear();
        m_secTicker.clear();
        break;
    case tSecinfo:
        m_securityPending = false;
        break;
    case tSecinfoEnd:
        m_securityPending = true;
        break;
    case tSeclistEnd:
        m_inSecList = false;
        m_securityPending = true;
        break;
    default:
        if (m_inSecList) {
            if (id == tUniqueId)
                m_secId = value.toString();
            else if (id == tUniqueIdType)
                m_secIdType = value.toString();
            else if (id == tSecname)
                m_secName = value.toString();
            else if (id == tTicker)
                m_secTicker = value.toString();
        }
        break;
    }
    if (m_securityPending) {
        if (!m_secId.isEmpty())
            RegisterSecurityInfo(m_secId, m_secIdType, m_secName, m_secTicker);
        m_securityPending = false;
    }

    if (id == tStmtrs || id == tCcstmtrs || id == tInvstmtrs) {
        if (m_inStatement) {
            m_commitPending = true;
            m_inTransaction = false;
            m_inStatement = false;
            again = true;
        } else {
            m_inStatement = true;
            m_account = newAccount();
            if (id == tStmtrs) {
                m_account->FAccountType = StatementAccountType::Bank;
                m_account->FAccountRawType = QStringLiteral("Bank");
            } else if (id == tCcstmtrs) {
                m_account->FAccountType = StatementAccountType::CreditCard;
                m_account->FAccountRawType = QStringLiteral("Credit Card");
            } else {
                m_account->FAccountType = StatementAccountType::Investment;
                m_account->FAccountRawType = QStringLiteral("Investment");
            }
        }
        m_inLedger = false;
    } else if (id == tStmtrsEnd || id == tCcstmtrsEnd || id == tInvstmtrsEnd) {
        // A closing tag with no statement open is ignored, so later account tags never write
        // into an account that is not there.
        if (m_inStatement) {
            m_commitPending = true;
            m_inTransaction = false;
            m_inStatement = false;
        }
        m_inLedger = false;
    }

    if (m_inStatement) {
        auto ensureAccount = [this] {
            if (!m_account)
                m_account = newAccount();
            return m_account;
        };
        switch (id) {
        case tAcctid:
            ensureAccount()->FAccountID = value.toString();
            break;
        case tBankid:
            ensureAccount()->FBankID = value.toString();
            break;
        case tIntuBid:
            ensureAccount()->FIntuBID = value.toString();
            break;
        case tOrg:
            ensureAccount()->FFinancialOrganization = value.toString();
            break;
        case tFid:
            ensureAccount()->FFinancialOrganizationID = value.toString();
            break;
        case tAccttype:
            ensureAccount()->FAccountName = value.toString();
            break;
        case tCurdef:
            ensureAccount()->FCurrency = value.toString();
            break;
        case tDtstart:
        case tDtend:
            break;
        case tLedgerbal:
            m_inLedger = true;
            break;
        case tAvailbal:
        case tLedgerbalEnd:
            m_inLedger = false;
            break;
        case tBalamt:
            if (m_inLedger) {
                QString raw = value.toString();
                const QString ds = QLocale().decimalPoint();
                if (ds != QLatin1String(".")) {
                    const qsizetype point = raw.indexOf(QLatin1Char('.'));
                    if (point >= 0)
                        raw.replace(point, 1, ds);
                }
                ensureAccount()->FRawBalance = raw;
            }
            break;
        case tStmttrn:
        case tInvbuy:
        case tInvsell:
        case tIncome:
        case tTransfer:
        case tInvexpense:
            switch (id) {
            case tInvbuy:
                m_investmentAction = QStringLiteral("BUY");
                break;
            case tInvsell:
                m_investmentAction = QStringLiteral("SELL");
                break;
            case tIncome:
                m_investmentAction = QStringLiteral("INCOME");
                break;
            case tTransfer:
                m_investmentAction = QStringLiteral("TRANSFER");
                break;
            case tInvexpense:
                m_investmentAction = QStringLiteral("EXPENSE");
                break;
            default:
                m_investmentAction.clear();
                break;
            }
            if (m_inTransaction) {
                m_commitPending = true;
                m_inTransaction = false;
                again = true;
            } else {
                m_inTransaction = true;
                m_commitPending = false;
                m_clearPending = true;
            }
            break;
        case tStmttrnEnd:
        case tInvbuyEnd:
        case tInvsellEnd:
        case tIncomeEnd:
        case tTransferEnd:
        case tInvexpenseEnd:
            if (m_inTransaction) {
                m_commitPending = true;
                m_inTransaction = false;
            } else {
                m_commitPending = false;
                m_clearPending = false;
            }
            break;
        default:
            break;
        }
        if (m_commitPending) {
            m_commitPending = false;
            m_clearPending = true;
            commit();
        }
        if (m_clearPending) {
            m_clearPending = false;
            m_texts = TransactionTexts();
        }
        if (m_inTransaction) {
            switch (id) {
            case tTrntype:
                m_texts.kind = value.toString();
                break;
            case tDtposted:
            case tDtsettle:
            case tDttrade:
                m_texts.date = value.toString();
                break;
            case tTrnamt:
            case tTotal:
                m_texts.amount = value.toString();
                break;
            case tFitid:
                m_texts.reference = value.toString();
                break;
            case tName:
                m_texts.payee = decodeAmp(value);
                break;
            case tMemo:
                m_texts.memo = decodeAmp(value);
                break;
            case tChecknum:
                m_texts.checkNum = value.toString();
                break;
            case tUniqueId:
                m_texts.securityId = value.toString();
                break;
            case tUniqueIdType:
                m_texts.securityIdType = value.toString();
                break;
            case tUnits:
                m_texts.units = value.toString();
                break;
            case tUnitprice:
                m_texts.unitPrice = value.toString();
                break;
            case tMarkup:
                m_texts.markup = value.toString();
                break;
            case tCommission:
                m_texts.commission = value.toString();
                break;
            case tFees:
                m_texts.fees = value.toString();
                break;
            default:
                break;
            }
        }
    } else {
        dropAccountIfEmpty(m_account);
    }
    return again;
}

void OfxReader::deliver()
{
    for (const auto &hold : m_accounts) {
        TParsedAccount *account = hold->get();
        const QList<TParsedTransaction *> &transactions = account->FTransactions;
        if (transactions.size() >= 2) {
            const bool newestFirst = transactions.last()->FDate < transactions.first()->FDate;
            account->ApplyBalance(newestFirst, newestFirst);
        } else {
            account->ApplyBalance(false, false);
        }
        account->PopulateSecurities();
        // Taken out first: receivers that free a record change the account's list.
        std::vector<std::unique_ptr<TParsedTransaction>> batch;
        batch.reserve(size_t(transactions.size()));
        for (TParsedTransaction *t : transactions) {
            const qsizetype at = qsizetype(t->FRow) - 1;
            if (at >= 0 && at < qsizetype(m_owned.size()) && m_owned[size_t(at)].get() == t)
                batch.push_back(std::move(m_owned[size_t(at)]));
        }
        for (auto &owned : batch) {
            if (m_view)
                m_view(std::move(owned));
        }
    }
}

// Longer than most: the scan keeps its place (tag, value, character data) in locals across the
// two halves of a tag and its value; split, every step would pass them all along.
int OfxReader::run()
{
    TLoadEndGuard endGuard(m_load);
    CallLoad(m_load, LoadMode::Start, 0);
    if (!findBody())
        return 0;

    // The tag is kept as its number and the value as a view: the buffer does not change between
    // reading a value and the last handling of its tag, since only scanning takes lines.
    int tag = tUnknown;
    QStringView value;
    bool tagPresent = false;
    bool valuePresent = false;
    bool stopped = false;
    auto withCharacterData = [this](QStringView text) -> QStringView {
        if (m_cdata.isEmpty())
            return text;
        m_joined = m_cdata;
        m_joined += text;
        return m_joined;
    };
    while (!m_lines.atEnd() || m_pos < m_buffer.size()) {
        if (!CallLoad(m_load, LoadMode::Progress, m_counter)) {
            stopped = true;
            break;
        }
        if (!tagPresent) {
            const qsizetype lt = m_buffer.indexOf(QLatin1Char('<'), std::max(m_pos, m_ltHint));
            if (lt < 0) {
                m_ltHint = m_buffer.size();
                if (!takeLine())
                    m_pos = m_buffer.size(); // trailing text without a tag is dropped
                continue;
            }
            const qsizetype gt = m_buffer.indexOf(QLatin1Char('>'), std::max(m_pos, m_gtHint));
            if (gt < 0) {
                // The ">" may stand on a later line; without one the rest can hold no tag.
                m_gtHint = m_buffer.size();
                if (!takeLine())
                    m_pos = m_buffer.size();
                continue;
            }
            if (gt < lt) {
                m_pos = gt + 1;
                continue;
            }
            tag = tagId(QStringView(m_buffer).sliced(lt, gt - lt + 1));
            m_pos = gt + 1;
            tagPresent = true;
            valuePresent = false;
        }
        if (!valuePresent) {
            const QStringView buffer(m_buffer);
            const qsizetype lt = m_buffer.indexOf(QLatin1Char('<'), std::max(m_pos, m_ltHint));
            if (lt < 0) {
                m_ltHint = m_buffer.size();
                if (takeLine())
                    continue;
                value = withCharacterData(buffer.sliced(m_pos).trimmed());
                m_pos = m_buffer.size();
            } else if (buffer.sliced(lt).startsWith(QLatin1String("<![CDATA["))) {
                // Character data is part of the value, "<" and all.
                const qsizetype end =
                    m_buffer.indexOf(QLatin1String("]]>"), std::max(lt + 9, m_cdataHint));
                if (end < 0) {
                    m_cdataHint = std::max<qsizetype>(lt + 9, m_buffer.size() - 2);
                    if (takeLine())
                        continue;
                    m_joined = m_cdata;
                    m_joined += buffer.sliced(m_pos, lt - m_pos);
                    m_joined += buffer.sliced(lt + 9);
                    value = m_joined;
                    m_pos = m_buffer.size();
                } else {
                    m_cdata += buffer.sliced(m_pos, lt - m_pos);
                    m_cdata += buffer.sliced(lt + 9, end - lt - 9);
                    m_pos = end + 3;
                    m_cdataHint = 0;
                    continue;
                }
            } else {
                value = withCharacterData(buffer.sliced(m_pos, lt - m_pos));
                m_pos = lt;
            }
            value = value.trimmed();
            m_cdata.clear();
            valuePresent = true;
        }
        if (!handle(tag, value)) {
            tagPresent = false;
            valuePresent = false;
        }
    }

    // A tag that ends the file still counts (a closing tag with nothing after it).
    if (tagPresent && !stopped) {
        if (!valuePresent)
            value = QStringView();
        if (handle(tag, value))
            handle(tag, value);
    }

    // A file that ends inside a transaction (SGML leaves closing tags out; a download may stop
    // short) still gives what it holds; a missing part is flagged on the record.
    if (m_inTransaction && !stopped) {
        m_inTransaction = false;
        commit();
    }
    deliver();
    if (m_account && !m_account->HasTransactions())
        dropAccountIfEmpty(m_account);
    m_accounts.clear(); // accounts with transactions live on; empty ones go
    return m_counter;
}

// The local zone's offset from universal time at `utcMs`. Asking the system for it costs a look
// at the zone file each time, and a statement asks once per transaction: the answers are kept per
// quarter of an hour, the finest step at which zones change their offset.
int localOffsetSeconds(qint64 utcMs)
{
    static QHash<qint64, int> cache;
    const qint64 key = utcMs >= 0 ? utcMs / 900000 : (utcMs - 899999) / 900000;
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    if (cache.size() > 65536)
        cache.clear();
    const int offset = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc();
    cache.insert(key, offset);
    return offset;
}

constexpr qint64 msPerDay = 86400000;
constexpr qint64 unixEpochJulianDay = 2440588;
constexpr qint64 unixEpochDayNumber = 25569; // 1970-01-01 counted from 1899-12-30

// The day number of a moment given in milliseconds from 1970-01-01 00:00 of some clock: what
// DateTimeToDouble gives for that clock's date and time, without building a QDateTime.
double dayNumberOf(qint64 ms)
{
    qint64 days = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    if (rest < 0) {
        rest += msPerDay;
        --days;
    }
    const double day = double(days + unixEpochDayNumber);
    const double fraction = int(rest) / double(msPerDay);
    // Before the epoch the fraction still counts forward from the day's start.
    return day >= 0 ? day + fraction : day - fraction;
}

// Seconds from the digits after the point of "HHMMSS.XXX"; a plain run of digits is read without
// making a text, anything else the way the C locale reads "0." followed by it.
double fractionOfSecond(QStringView digits, bool &ok)
{
    char text[66] = {'0', '.'};
    bool plain = !digits.isEmpty() && digits.size() <= 64;
    for (qsizetype i = 0; plain && i < digits.size(); ++i) {
        const char16_t c = digits.at(i).unicode();
        plain = c >= u'0' && c <= u'9';
        text[i + 2] = char(c);
    }
    if (!plain) {
        QString number = QStringLiteral("0.");
        number += digits;
        return QLocale::c().toDouble(number, &ok);
    }
    double seconds = 0;
    const auto [end, error] = std::from_chars(text, text + digits.size() + 2, seconds);
    ok = error == std::errc() && end == text + digits.size() + 2;
    return ok ? seconds : 0.0;
}

} // namespace

int TOFXParser::ParseStrings(const QList<QStringView> &list, const QString &filename,
                             const TLoadCallback &LoadCallback,
                             const TImportItemCallback &ViewCallback)
{
    OfxReader reader(TStatementLines(list), filename, LoadCallback, ViewCallback);
    return reader.run();
}

int TOFXParser::ParseText(QStringView text, const QString &filename,
                          const TLoadCallback &LoadCallback,
                          const TImportItemCallback &ViewCallback)
{
    OfxReader reader(TStatementLines(text), filename, LoadCallback, ViewCallback);
    return reader.run();
}

int TOFXParser::ParseStrings(const QStringList &list, const QString &filename,
                             const TLoadCallback &LoadCallback,
                             const TImportItemCallback &ViewCallback)
{
    const QList<QStringView> views(list.cbegin(), list.cend());
    return ParseStrings(views, filename, LoadCallback, ViewCallback);
}

double TOFXParser::OFXStrToDate(const QString &text)
{
    const QStringView all(text);
    const qsizetype bracket = all.indexOf(QLatin1Char('['));
    QStringView datePart = bracket >= 0 ? all.first(bracket) : all;
    const QStringView zonePart = bracket >= 0 ? all.sliced(bracket + 1) : QStringView();
    datePart = datePart.trimmed();

    int ms = 0;
    const qsizetype point = datePart.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        bool ok = false;
        const double seconds = fractionOfSecond(datePart.sliced(point + 1), ok);
        if (ok && seconds >= 0 && seconds < 1)
            ms = int(seconds * 1000.0);
        datePart = datePart.first(point);
    }
    const QDate date(datePiece(datePart, 0, 4), datePiece(datePart, 4, 2),
                     datePiece(datePart, 6, 2));
    const int hour = datePiece(datePart, 8, 2);
    const int minute = datePiece(datePart, 10, 2);
    const int second = datePiece(datePart, 12, 2);
    if (!date.isValid() || date.year() < 1 || !QTime::isValid(hour, minute, second, ms))
        return 0;
    // The moment as written, in milliseconds from 1970-01-01 00:00 of its own clock.
    const qint64 written = (date.toJulianDay() - unixEpochJulianDay) * msPerDay +
                           ((hour * 60 + minute) * 60 + second) * 1000 + ms;
    // Only what a day number can carry back: a time late on 1 January of year 1 (or a zone that
    // moves it before) cannot, and counts as no date.
    auto representable = [](double day) { return DateFromDouble(day).isValid() ? day : 0.0; };
    if (zonePart.isEmpty())
        return representable(dayNumberOf(written)); // the wall time as written
    qsizetype end = zonePart.indexOf(QLatin1Char(':'));
    if (end < 0)
        end = zonePart.indexOf(QLatin1Char(']'));
    const QStringView offsetText = end >= 0 ? zonePart.first(end) : zonePart;
    bool ok = false;
    int offset = offsetText.trimmed().toInt(&ok);
    if (!ok || offset < -24 || offset > 24)
        offset = 0;
    const qint64 utc = written - qint64(offset) * 3600 * 1000;
    const qint64 local = utc + qint64(localOffsetSeconds(utc)) * 1000;
    return representable(dayNumberOf(local));
}
