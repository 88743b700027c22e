/*
 * Keeps the in-memory records that statement readers produce: transactions, the accounts they
 * belong to, and a process-wide registry of securities. Each transaction points to at most one
 * account, and each account lists its transactions without owning them. A static list owns the
 * accounts. An account destroys itself when its last transaction leaves, unless a
 * TParsedAccountHold still counts it. Each account keeps a per-day tally of its records' dates,
 * which it updates on every attach, detach and redate, so FMinDate and FMaxDate stay current. The
 * security registry is created on first use by SecurityRegistry(); the Populate methods do nothing
 * until then.
 */
#include "import/parsed_transaction.h"

#include "shell/date_utils.h"
#include "shell/money.h"
#include "shell/money_text.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>

const char *const CheckNumberLabel = "Ch:";

QString StatementFieldText(const QString &value)
{
    // Tab, newline and carriage return are also Other_Control, so this test also sends texts that
    // hold only line breaks into the slow path.
    const auto control = [](QChar c) { return c.category() == QChar::Other_Control; };
    // Most texts hold none: those stay shared.
    if (std::none_of(value.cbegin(), value.cend(), control))
        return value;
    // Example: "A\tB" plus a U+0001 becomes "A B"; the tab turns into a blank and the U+0001 is
    // dropped.
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            clean.append(QLatin1Char(' '));
        else if (!control(c))
            clean.append(c);
    }
    return clean;
}

// ---------------------------------------------------------------------------------------------
// TParsedTransaction

TParsedTransaction::TParsedTransaction(TParsedAccount *account)
{
    // The new record is untouched here, so AddTransaction leaves it out of the date tally until
    // SetDate counts it.
    if (account)
        account->AddTransaction(this);
}

TParsedTransaction::~TParsedTransaction()
{
    // Parts outlive no parent link, and a part leaves its parent's list.
    for (TParsedTransaction *part : std::as_const(FSplit)) {
        // A part's owner link is cleared only if it still points here, so a part that was moved to
        // another parent keeps its new link.
        if (part->m_splitOwner == this)
            part->m_splitOwner = nullptr;
    }
    FSplit.clear();
    if (m_splitOwner)
        m_splitOwner->FSplit.removeAll(this);
    // Must come last: RemoveTransaction can delete the account, and nothing here reads it
    // afterwards.
    if (FAccount)
        FAccount->RemoveTransaction(this); // may destroy the account
}

void TParsedTransaction::SetRow(int value)
{
    FRow = value;
    FTouched = true;
}
void TParsedTransaction::SetId(int value)
{
    FId = value;
    FTouched = true;
}
void TParsedTransaction::SetDate(double value)
{
    // The old date is uncounted before FDate changes, because uncountDate looks the day up by the
    // current FDate; otherwise the old day would stay in the tally and keep the range too wide.
    if (FAccount)
        FAccount->uncountDate(this);
    FDate = value;
    FTouched = true;
    if (FAccount)
        FAccount->countDate(this);
}
void TParsedTransaction::SetTransactionType(int value)
{
    FTransactionType = value;
    FTouched = true;
}
void TParsedTransaction::SetAmountIn(double value)
{
    FAmountIn = value;
    FTouched = true;
}
void TParsedTransaction::SetAmountOut(double value)
{
    FAmountOut = value;
    FTouched = true;
}
void TParsedTransaction::SetCategory(int value)
{
    FCategory = value;
    FTouched = true;
}
void TParsedTransaction::SetRawCategory(const QString &value)
{
    FRawCategory = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetMemo(const QString &value)
{
    FMemo = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetPayee(const QString &value)
{
    FPayee = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetReference(const QString &value)
{
    FReference = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetCheckNum(const QString &value)
{
    FCheckNum = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetTransType(const QString &value)
{
    FTransType = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetAlreadyAdded(int value)
{
    FAlreadyAdded = value;
    FTouched = true;
}
void TParsedTransaction::SetBalance(double value)
{
    FBalance = value;
    FTouched = true;
}
void TParsedTransaction::SetAddress(const QString &value)
{
    FAddress = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetCleared(const QString &value)
{
    FCleared = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetReimbursed(const QString &value)
{
    FReimbursed = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetInvestmentAction(const QString &value)
{
    FInvestmentAction = value;
    FTouched = true;
}
// Unlike every other setter, this one leaves FTouched as it is.
void TParsedTransaction::SetRawInvestmentAction(const QString &value)
{
    FRawInvestmentAction = value;
}
void TParsedTransaction::SetSecurityName(const QString &value)
{
    FSecurityName = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetSecurityID(const QString &value)
{
    FSecurityID = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetTicker(const QString &value)
{
    FTicker = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetSecurityType(const QString &value)
{
    FSecurityType = StatementFieldText(value);
    FTouched = true;
}
void TParsedTransaction::SetPrice(double value)
{
    FPrice = value;
    FTouched = true;
}
void TParsedTransaction::SetQuantity(double value)
{
    FQuantity = value;
    FTouched = true;
}
void TParsedTransaction::SetCommission(double value)
{
    FCommission = value;
    FTouched = true;
}
void TParsedTransaction::SetAmountTransferred(double value)
{
    FAmountTransferred = value;
    FTouched = true;
}
void TParsedTransaction::SetSplitPart(bool value)
{
    FSplitPart = value;
    FTouched = true;
}
void TParsedTransaction::SetSplitParent(bool value)
{
    FSplitParent = value;
    FTouched = true;
}
void TParsedTransaction::SetSplitAmount(double value)
{
    FSplitAmount = value;
    FTouched = true;
}
void TParsedTransaction::SetFees(double value)
{
    FFees = value;
    FTouched = true;
}
void TParsedTransaction::SetMarkup(double value)
{
    FMarkup = value;
    FTouched = true;
}

void TParsedTransaction::AddSplitPart(TParsedTransaction *part)
{
    // Null, self and duplicate parts are ignored, so calling this twice with the same part is
    // harmless.
    if (!part || part == this || FSplit.contains(part))
        return;
    // A part has one parent at a time: it leaves its previous owner's list before it is linked
    // here.
    if (part->m_splitOwner)
        part->m_splitOwner->FSplit.removeAll(part);
    part->m_splitOwner = this;
    FSplit.append(part);
}

int TParsedTransaction::GetAccountType() const
{
    return FAccount ? FAccount->FAccountType : 0;
}

QString TParsedTransaction::GetAccountName() const
{
    if (!FAccount)
        return QString();
    // If the account has no name, its raw type text is shown instead.
    return FAccount->FAccountName.isEmpty() ? FAccount->FAccountRawType : FAccount->FAccountName;
}

QString TParsedTransaction::GetAccountID() const
{
    return FAccount ? FAccount->FAccountID : QString();
}
QString TParsedTransaction::GetBankID() const
{
    return FAccount ? FAccount->FBankID : QString();
}
QString TParsedTransaction::GetCurrency() const
{
    return FAccount ? FAccount->FCurrency : QString();
}
QString TParsedTransaction::GetFileName() const
{
    return FAccount ? FAccount->FFileName : QString();
}
QString TParsedTransaction::GetAccountRawType() const
{
    return FAccount ? FAccount->FAccountRawType : QString();
}
QString TParsedTransaction::GetIntuBID() const
{
    return FAccount ? FAccount->FIntuBID : QString();
}
QString TParsedTransaction::GetFinancialOrganization() const
{
    return FAccount ? FAccount->FFinancialOrganization : QString();
}
QString TParsedTransaction::GetFinancialOrganizationID() const
{
    return FAccount ? FAccount->FFinancialOrganizationID : QString();
}

QString TParsedTransaction::GetNotesWithoutCategory() const
{
    QString text;
    QString separator;
    // The separator is set only once something precedes it, so a lone payee gives "Landlord", not
    // "Landlord: ".
    if (!FMemo.isEmpty()) {
        text = FMemo;
        separator = QStringLiteral(": ");
    }
    if (!FPayee.isEmpty())
        text = FPayee + separator + text;
    return text;
}

QString TParsedTransaction::GetNotes() const
{
    QString text;
    QString separator;
    if (!FMemo.isEmpty()) {
        text = FMemo;
        separator = QStringLiteral(": ");
    }
    if (!FPayee.isEmpty()) {
        text = FPayee + separator + text;
        separator = QStringLiteral(": ");
    }
    if (!FRawCategory.isEmpty()) {
        text = FRawCategory + separator + text;
        separator = QStringLiteral(": ");
    }
    // Example: category "Housing", payee "Landlord", memo "Rent", check "101" gives "Housing:
    // Landlord: Rent: Ch: 101". A check number alone gives "Ch: 101".
    if (!FCheckNum.isEmpty())
        text = text + separator +
               QStringLiteral("%1 %2").arg(QLatin1String(CheckNumberLabel), FCheckNum);
    return text;
}

namespace {
QString nameKey(const QString &name)
{
    return name.trimmed().toUpper();
}
} // namespace

void TParsedTransaction::RegisterSecurityByName()
{
    // Names are matched trimmed and upper-cased, so " abc " and "ABC" find the same entry.
    const QString key = nameKey(FSecurityName);
    if (key.isEmpty())
        return;
    TSecurityRegistry &registry = SecurityRegistry();
    int at = registry.indexOf(key);
    // A new entry gets a 1-based ID (the count plus one) and type "INTERNAL", and it keeps this
    // record's ticker. When the entry already exists, its ticker replaces this record's ticker.
    if (at < 0) {
        auto security = std::make_unique<TSecurity>();
        security->ID = QString::number(registry.count() + 1);
        security->TypeID = QStringLiteral("INTERNAL");
        security->Name = FSecurityName;
        security->Ticker = FTicker;
        at = registry.add(key, std::move(security));
    } else {
        SetTicker(registry.at(at)->Ticker);
    }
    SetSecurityID(registry.at(at)->ID);
    SetSecurityType(registry.at(at)->TypeID);
}

void TParsedTransaction::PopulateSecurityByName()
{
    if (!SecurityRegistryExists())
        return;
    // An empty name clears any earlier ID and type, so no stale link remains.
    if (FSecurityName.isEmpty()) {
        SetSecurityID(QString());
        SetSecurityType(QString());
        return;
    }
    const TSecurityRegistry &registry = SecurityRegistry();
    const int at = registry.indexOf(nameKey(FSecurityName));
    if (at >= 0) {
        SetSecurityID(registry.at(at)->ID);
        SetSecurityType(registry.at(at)->TypeID);
        SetTicker(registry.at(at)->Ticker);
    }
}

void TParsedTransaction::PopulateSecurityById()
{
    if (!SecurityRegistryExists() || FSecurityID.isEmpty())
        return;
    const TSecurityRegistry &registry = SecurityRegistry();
    // The key has the "type:ID" form that RegisterSecurity and RegisterSecurityInfo build. A miss
    // leaves the record unchanged.
    const int at = registry.indexOf(FSecurityType + QLatin1Char(':') + FSecurityID);
    if (at >= 0) {
        SetSecurityName(registry.at(at)->Name);
        SetTicker(registry.at(at)->Ticker);
    }
}

// ---------------------------------------------------------------------------------------------
// TParsedAccount and the list of live accounts

namespace {
struct AccountList
{
    QList<TParsedAccount *> accounts;
    // Runs at static destruction, so every account still live is freed at program end.
    ~AccountList() { FreeParsedAccounts(); }
};

AccountList &accountList()
{
    static AccountList list;
    return list;
}
} // namespace

const QList<TParsedAccount *> &ParsedAccounts()
{
    return accountList().accounts;
}

TParsedAccount::TParsedAccount(const QString &fileName)
    : FFileName(fileName)
{}

TParsedAccount *TParsedAccount::Create(const QString &fileName)
{
    // The list is the owner: the account is freed only through Destroy.
    auto *account = new TParsedAccount(fileName);
    accountList().accounts.append(account);
    return account;
}

TParsedAccount::~TParsedAccount()
{
    for (TParsedTransaction *t : std::as_const(FTransactions)) {
        t->FAccount = nullptr;
        // Detached records lose their counted flag, so joining another account later counts their
        // date afresh.
        t->m_dateCounted = false;
    }
    FTransactions.clear();
}

void TParsedAccount::Destroy()
{
    QList<TParsedAccount *> &accounts = accountList().accounts;
    // If the account is not in the list, it is still deleted.
    const qsizetype at = accounts.lastIndexOf(this);
    if (at >= 0)
        accounts.removeAt(at);
    delete this;
}

void FreeParsedAccounts()
{
    QList<TParsedAccount *> &accounts = accountList().accounts;
    while (!accounts.isEmpty()) {
        // The account is taken out of the list before delete, so the list never holds a freed
        // pointer, even while the destructor runs.
        TParsedAccount *account = accounts.takeLast();
        delete account;
    }
}

void TParsedAccount::countDate(TParsedTransaction *t)
{
    if (!t->m_dateCounted) {
        // Example: records dated 45000, 45000 and 45002 give {45000: 2, 45002: 1}, so the range is
        // 45000 to 45002.
        ++m_dates[t->FDate];
        t->m_dateCounted = true;
    }
    // Refreshed on every call, even when the record was already counted.
    updateDateRange();
}

void TParsedAccount::uncountDate(TParsedTransaction *t)
{
    if (t->m_dateCounted) {
        const auto it = m_dates.find(t->FDate);
        // A day is erased when its count reaches zero. Removing the 45002 record from the example
        // above shrinks the maximum to 45000, and an empty tally gives 0 for both ends.
        if (it != m_dates.end() && --it->second == 0)
            m_dates.erase(it);
        t->m_dateCounted = false;
    }
    updateDateRange();
}

void TParsedAccount::updateDateRange()
{
    FMinDate = m_dates.empty() ? 0 : m_dates.begin()->first;
    FMaxDate = m_dates.empty() ? 0 : m_dates.rbegin()->first;
}

void TParsedAccount::AddTransaction(TParsedTransaction *t)
{
    // Adding a record to the account it already belongs to does nothing, so it is never listed
    // twice.
    if (!t || t->FAccount == this)
        return;
    if (t->FAccount) {
        TParsedAccount *old = t->FAccount;
        // Leaving the old account can destroy that account if it is then empty and not held.
        old->RemoveTransaction(t);
    }
    FTransactions.append(t);
    t->FAccount = this;
    // A fresh record has no date yet; it joins the range when it is dated.
    if (t->GetisTouched())
        countDate(t);
}

void TParsedAccount::RemoveTransaction(TParsedTransaction *t)
{
    // Receivers free their records front to back (a review clearing its rows) or back to front
    // (a reader dropping its newest): both ends cost nothing.
    if (!FTransactions.isEmpty() && FTransactions.first() == t) {
        FTransactions.removeFirst();
    } else {
        const qsizetype at = FTransactions.lastIndexOf(t);
        if (at < 0)
            return;
        FTransactions.removeAt(at);
    }
    // The date is uncounted before FAccount is cleared, while the record still holds the date that
    // was counted.
    uncountDate(t);
    t->FAccount = nullptr;
    // After Destroy, `this` is freed; nothing may follow this line.
    if (FTransactions.isEmpty() && m_holds == 0)
        Destroy();
}

void TParsedAccount::ApplyBalance(bool fromBeginning, bool backwards)
{
    // Exact: the balance and the amounts are ten-thousandths while they are added up.
    TMoney raw;
    // A readable raw balance text wins over FBalance and overwrites it; otherwise the FBalance
    // already set is used.
    if (MoneyGrammar::ReadMoney(FRawBalance, MoneyGrammar::TForm::Statement, raw))
        FBalance = MoneyToDouble(raw.Units());
    qint64 value = MoneyFromDouble(FBalance);
    const auto amount = [](const TParsedTransaction *t) {
        return MoneyFromDouble(t->FAmountIn) - MoneyFromDouble(t->FAmountOut);
    };
    // Each record gets the running value from before its own amount. Example: balance 100, amounts
    // +20 then -5, forward and not backwards, gives 100 and 120. Walking from the end instead, the
    // last record gets 100 and the first gets 105.
    if (fromBeginning) {
        for (TParsedTransaction *t : std::as_const(FTransactions)) {
            t->SetBalance(MoneyToDouble(value));
            value += backwards ? -amount(t) : amount(t);
        }
    } else {
        for (qsizetype i = FTransactions.size() - 1; i >= 0; --i) {
            TParsedTransaction *t = FTransactions.at(i);
            t->SetBalance(MoneyToDouble(value));
            value += backwards ? amount(t) : -amount(t);
        }
    }
}

void TParsedAccount::PopulateSecurities()
{
    if (!SecurityRegistryExists())
        return;
    for (TParsedTransaction *t : std::as_const(FTransactions))
        t->PopulateSecurityById();
}

void TParsedAccountHold::reset(TParsedAccount *account)
{
    if (account == m_account)
        return;
    // The new account is counted before the old one is released, so a held account is never
    // briefly at zero holds.
    if (account)
        ++account->m_holds;
    TParsedAccount *old = m_account;
    m_account = account;
    // An old account that still has transactions survives the release. It then ends when its last
    // transaction is removed.
    if (old && --old->m_holds == 0 && !old->HasTransactions())
        old->Destroy();
}

// ---------------------------------------------------------------------------------------------
// Security registry

namespace {
std::unique_ptr<TSecurityRegistry> &registryInstance()
{
    static std::unique_ptr<TSecurityRegistry> instance;
    return instance;
}
} // namespace

int TSecurityRegistry::indexOf(const QString &key) const
{
    // Keys are stored upper-cased, which makes lookups case-insensitive.
    return m_index.value(key.toUpper(), -1);
}

int TSecurityRegistry::add(const QString &key, std::unique_ptr<TSecurity> security)
{
    const int at = int(m_items.size());
    m_items.emplace_back(key, std::move(security));
    // A repeated key points the index at the newest position; earlier entries stay in m_items but
    // can no longer be found.
    m_index.insert(key.toUpper(), at);
    return at;
}

void TSecurityRegistry::replace(int index, std::unique_ptr<TSecurity> security)
{
    // The record that was there is freed by this assignment.
    m_items.at(size_t(index)).second = std::move(security);
}

void TSecurityRegistry::clear()
{
    m_items.clear();
    m_index.clear();
}

TSecurityRegistry &SecurityRegistry()
{
    auto &instance = registryInstance();
    // Created on first call. SecurityRegistryExists reports false until then, so readers that only
    // populate never create it.
    if (!instance)
        instance = std::make_unique<TSecurityRegistry>();
    return *instance;
}

bool SecurityRegistryExists()
{
    return registryInstance() != nullptr;
}

void RegisterSecurityInfo(const QString &id, const QString &typeId, const QString &name,
                          const QString &ticker)
{
    TSecurityRegistry &registry = SecurityRegistry();
    const QString key = typeId + QLatin1Char(':') + id;
    int at = registry.indexOf(key);
    if (at < 0) {
        auto security = std::make_unique<TSecurity>();
        // This ID comes from the count before adding, so it is 0-based, unlike the IDs made in
        // RegisterSecurity and RegisterSecurityByName.
        security->ID = QString::number(registry.count());
        security->TypeID = QStringLiteral("INTERNAL");
        at = registry.add(key, std::move(security));
    }
    // Name and ticker are overwritten whether the entry is new or already present.
    registry.at(at)->Name = name;
    registry.at(at)->Ticker = ticker;
}

void RegisterSecurity(std::unique_ptr<TSecurity> security)
{
    if (!security)
        return;
    TSecurityRegistry &registry = SecurityRegistry();
    const QString key = security->TypeID + QLatin1Char(':') + security->ID;
    // The raw pointer stays valid after the move because the registry now owns the record.
    TSecurity *record = security.get();
    int at = registry.indexOf(key);
    if (at < 0)
        at = registry.add(key, std::move(security));
    else if (registry.at(at) != record)
        registry.replace(at, std::move(security));
    // The key keeps the original "type:ID", but the record itself is renumbered. Example: "ISIN:X"
    // stored at position 0 gets ID "1" and type "INTERNAL".
    record->ID = QString::number(at + 1);
    record->TypeID = QStringLiteral("INTERNAL");
}

// ---------------------------------------------------------------------------------------------
// Amount texts

bool TryParseAmount(QStringView text, double &value)
{
    TMoney money;
    const bool ok = MoneyGrammar::ReadMoney(text, MoneyGrammar::TForm::Statement, money);
    // The value is written even when reading fails; callers must check the result.
    value = MoneyToDouble(money.Units());
    return ok;
}

bool TryParseAmount(const QString &text, double &value)
{
    return TryParseAmount(QStringView(text), value);
}

double ParseAmount(const QString &text)
{
    double value = 0;
    // Whether the text could be read is discarded, so the caller cannot tell an unreadable text
    // from a real zero.
    TryParseAmount(text, value);
    return value;
}
