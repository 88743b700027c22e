#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class TParsedAccount;

// Problems a reader found in a line it still delivers. The review shows such a line and leaves it
// unchecked, so nothing is stored with an invented amount or date unless the user checks it.
namespace ParseIssue {
enum : int
{
    None = 0,
    AmountUnreadable = 1, // an amount text was there but could not be read; the amount is 0
    DateUnreadable = 2,   // the date text fit no layout; the date is a stand-in (today or 0)
};
}

// One statement line as a reader delivered it. A record may be attached to one parsed account;
// destroying the record detaches it, and an account that loses its last record destroys itself
// (unless a reader still holds it, see TParsedAccountHold).
class TParsedTransaction
{
public:
    TParsedTransaction() = default;
    // Attaches the new, untouched record to `account` (when given).
    explicit TParsedTransaction(TParsedAccount *account);
    ~TParsedTransaction();
    TParsedTransaction(const TParsedTransaction &) = delete;
    TParsedTransaction &operator=(const TParsedTransaction &) = delete;

    int FRow = 0;
    int FId = 0;
    QString FRawDate;
    double FDate = 0;
    int FTransactionType = 0;
    double FAmountIn = 0;
    double FAmountOut = 0;
    int FCategory = 0;
    QString FRawCategory;
    QString FMemo;
    QString FPayee;
    QString FReference;
    QString FCheckNum;
    QString FTransType;
    int FAlreadyAdded = 0;
    TParsedAccount *FAccount = nullptr;
    double FBalance = 0;
    QString FAddress;
    QString FCleared;
    QString FReimbursed;
    QString FInvestmentAction;
    QString FRawInvestmentAction;
    QString FSecurityName;
    QString FSecurityID;
    QString FTicker;
    QString FSecurityType;
    double FPrice = 0;
    double FQuantity = 0;
    double FCommission = 0;
    double FAmountTransferred = 0;
    bool FTouched = false;
    // Split parts of this record, not owned. A part removes itself from here when destroyed.
    QList<TParsedTransaction *> FSplit;
    bool FSplitPart = false;
    bool FSplitParent = false;
    double FSplitAmount = 0;
    double FFees = 0;
    double FMarkup = 0;
    // ParseIssue bits; not a data field, so it does not touch the record.
    int FParseIssues = ParseIssue::None;

    void SetRow(int value);
    void SetId(int value);
    // Also widens the account's date range.
    void SetDate(double value);
    void SetTransactionType(int value);
    void SetAmountIn(double value);
    void SetAmountOut(double value);
    void SetCategory(int value);
    void SetRawCategory(const QString &value);
    void SetMemo(const QString &value);
    void SetPayee(const QString &value);
    void SetReference(const QString &value);
    void SetCheckNum(const QString &value);
    void SetTransType(const QString &value);
    void SetAlreadyAdded(int value);
    void SetBalance(double value);
    void SetAddress(const QString &value);
    void SetCleared(const QString &value);
    void SetReimbursed(const QString &value);
    void SetInvestmentAction(const QString &value);
    // Stores without touching the record.
    void SetRawInvestmentAction(const QString &value);
    void SetSecurityName(const QString &value);
    void SetSecurityID(const QString &value);
    void SetTicker(const QString &value);
    void SetSecurityType(const QString &value);
    void SetPrice(double value);
    void SetQuantity(double value);
    void SetCommission(double value);
    void SetAmountTransferred(double value);
    void SetSplitPart(bool value);
    void SetSplitParent(bool value);
    void SetSplitAmount(double value);
    void SetFees(double value);
    void SetMarkup(double value);
    void SetTouched() { FTouched = true; }
    void SetNotTouched() { FTouched = false; }
    bool GetisTouched() const { return FTouched; }
    void AddParseIssue(int issue) { FParseIssues |= issue; }

    // Appends `part` to the split list (not owned) and links it back to this record.
    void AddSplitPart(TParsedTransaction *part);

    TParsedAccount *GetAccount() const { return FAccount; }
    int GetAccountType() const;
    QString GetAccountName() const;
    QString GetAccountID() const;
    QString GetBankID() const;
    QString GetCurrency() const;
    QString GetFileName() const;
    QString GetAccountRawType() const;
    QString GetIntuBID() const;
    QString GetFinancialOrganization() const;
    QString GetFinancialOrganizationID() const;

    double GetAmount() const { return FAmountIn - FAmountOut; }
    const QList<TParsedTransaction *> &GetSplit() const { return FSplit; }
    QString GetNotes() const;
    QString GetNotesWithoutCategory() const;

    void RegisterSecurityByName();
    void PopulateSecurityByName();
    void PopulateSecurityById();

private:
    friend class TParsedAccount;
    TParsedTransaction *m_splitOwner = nullptr;
    bool m_dateCounted = false; // the account's date range holds this record's date
};

// Statement account types.
namespace StatementAccountType {
enum : int
{
    Unknown = 0,
    Bank = 1,
    CreditCard = 2,
    Cash = 3,
    Investment = 4,
    OtherAsset = 5,
    OtherLiability = 6,
    CreditLine = 7,
    Savings = 8
};
}

// One account of a statement. Accounts are owned by the process-wide list ParsedAccounts(): they
// enter it when made with TParsedAccount::Create and leave it when destroyed.
class TParsedAccount
{
public:
    // Makes a new account in ParsedAccounts() and returns it (owned by the list).
    static TParsedAccount *Create(const QString &fileName);
    ~TParsedAccount();
    TParsedAccount(const TParsedAccount &) = delete;
    TParsedAccount &operator=(const TParsedAccount &) = delete;

    double FMinDate = 0;
    double FMaxDate = 0;
    QString FAccountName;
    QString FBankID;
    QString FAccountID;
    QString FAccountRawType;
    quint8 FAccountType = 0;
    QString FCurrency;
    QString FRawBalance;
    double FBalance = 0;
    QList<TParsedTransaction *> FTransactions; // not owned
    QString FFileName;
    QString FIntuBID;
    QString FFinancialOrganization;
    QString FFinancialOrganizationID;
    QString FTargetAccountLabel;

    void AddTransaction(TParsedTransaction *t);
    // Detaches `t`. An account left without transactions and not held destroys itself: the
    // caller must not use the account afterwards unless it holds it.
    void RemoveTransaction(TParsedTransaction *t);
    bool HasTransactions() const { return !FTransactions.isEmpty(); }
    void ApplyBalance(bool fromBeginning, bool backwards);
    void PopulateSecurities();
    // Destroys the account now (its attached transactions are detached, not destroyed).
    void Destroy();

private:
    friend class TParsedTransaction;
    friend class TParsedAccountHold;
    friend void FreeParsedAccounts();
    explicit TParsedAccount(const QString &fileName);
    void countDate(TParsedTransaction *t);
    void uncountDate(TParsedTransaction *t);
    void updateDateRange();
    // Dates of the dated transactions with how many carry each: statements repeat few days.
    std::map<double, int> m_dates;
    int m_holds = 0;
    bool m_freeing = false;
};

// Keeps an account alive while a reader fills it, even when its last transaction goes. On
// release an account without transactions is destroyed; one with transactions lives on.
class TParsedAccountHold
{
public:
    TParsedAccountHold() = default;
    explicit TParsedAccountHold(TParsedAccount *account) { reset(account); }
    ~TParsedAccountHold() { reset(nullptr); }
    TParsedAccountHold(const TParsedAccountHold &) = delete;
    TParsedAccountHold &operator=(const TParsedAccountHold &) = delete;

    void reset(TParsedAccount *account);
    TParsedAccount *get() const { return m_account; }
    TParsedAccount *operator->() const { return m_account; }
    explicit operator bool() const { return m_account != nullptr; }

private:
    TParsedAccount *m_account = nullptr;
};

// The live accounts, in creation order (not a copy: accounts leave it as they are destroyed).
const QList<TParsedAccount *> &ParsedAccounts();
// Destroys every live account, last first. Transactions are always owned by a reader or a review
// row, never by their account, so the ones still attached are detached here and freed by their
// owner: each account and each transaction is destroyed exactly once. Runs at program end.
void FreeParsedAccounts();

class TSecurity
{
public:
    QString ID;
    QString TypeID;
    QString Name;
    QString Ticker;
};

// Text-keyed (case-insensitive) list of securities that owns its records and lives for the run.
class TSecurityRegistry
{
public:
    // Position of `key`, or -1.
    int indexOf(const QString &key) const;
    TSecurity *at(int index) const { return m_items.at(size_t(index)).second.get(); }
    QString keyAt(int index) const { return m_items.at(size_t(index)).first; }
    int count() const { return int(m_items.size()); }
    int add(const QString &key, std::unique_ptr<TSecurity> security);
    void replace(int index, std::unique_ptr<TSecurity> security);
    void clear();

private:
    std::vector<std::pair<QString, std::unique_ptr<TSecurity>>> m_items;
    QHash<QString, int> m_index; // upper-cased key -> position
};

TSecurityRegistry &SecurityRegistry();
bool SecurityRegistryExists();
// Takes ownership of `security`.
void RegisterSecurity(std::unique_ptr<TSecurity> security);
void RegisterSecurityInfo(const QString &id, const QString &typeId, const QString &name,
                          const QString &ticker);

// Reads an amount as statements write it ("(1,234.56)", "$ 12.50", "1.234,56", "12,50"): the
// Statement form of MoneyGrammar (money.h) under the default QLocale. Never throws: false and 0
// when the text does not convert. For the readers' prices and quantities, which are no amounts
// of the ledger.
bool TryParseAmount(const QString &text, double &value);
bool TryParseAmount(QStringView text, double &value);
double ParseAmount(const QString &text);

extern const char *const CheckNumberLabel;

// A statement's text as a field of a line: line breaks and tabs become blanks, and NUL and other
// control characters go, so none of them reaches the budget file.
QString StatementFieldText(const QString &value);
