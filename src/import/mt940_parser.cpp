#include "import/mt940_parser.h"

#include "import/camt_parser.h"
#include "import/statement_text.h"
#include "shell/date_utils.h"
#include "shell/money.h"

#include <QDate>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The tag a line opens (":61:" gives "61"), or an empty view.
QStringView tagOf(QStringView line, QStringView &rest)
{
    if (line.size() < 4 || line.at(0) != QLatin1Char(':'))
        return QStringView();
    const qsizetype end = line.indexOf(QLatin1Char(':'), 1);
    if (end < 3 || end > 4)
        return QStringView();
    const QStringView tag = line.sliced(1, end - 1);
    if (!tag.at(0).isDigit() || !tag.at(1).isDigit() || (tag.size() == 3 && !tag.at(2).isLetter()))
        return QStringView();
    rest = line.sliced(end + 1);
    return tag;
}

QDate swiftDate(QStringView yymmdd)
{
    if (yymmdd.size() != 6)
        return QDate();
    bool ok = false;
    const int value = yymmdd.toInt(&ok);
    if (!ok)
        return QDate();
    const int yy = value / 10000;
    // Two-digit years: statements are of this century and the last decades of the one before.
    const int year = yy < 80 ? 2000 + yy : 1900 + yy;
    return QDate(year, value / 100 % 100, value % 100);
}

// The statement line (":61:") and its details, as the bank wrote them.
struct SwiftLine
{
    QString statementLine;
    QString details;
};

class Mt940Reader
{
public:
    Mt940Reader(const QString &fileName, const TLoadCallback &load, const TImportItemCallback &item)
        : m_fileName(fileName)
        , m_load(load)
        , m_item(item)
    {}

    // One line of the file; false when the caller stopped the reading.
    bool line(QStringView text);
    int finish();

private:
    void field();
    void startStatement();
    TParsedAccount *account();
    void balance(QStringView value, bool closing);
    void statementLine(const QStringList &value);
    void details(const QStringList &value);

    QString m_fileName;
    const TLoadCallback &m_load;
    const TImportItemCallback &m_item;

    // The field being read: its tag and text (continuation lines joined).
    QString m_tag;
    QStringList m_value;

    QString m_accountId, m_currency;
    TParsedAccount *m_account = nullptr;
    std::vector<std::unique_ptr<TParsedAccountHold>> m_accounts;
    std::unique_ptr<TParsedTransaction> m_pending; // the last ":61:", waiting for its ":86:"
    std::vector<std::unique_ptr<TParsedTransaction>> m_lines;
};

bool Mt940Reader::line(QStringView text)
{
    // The blocks of the SWIFT envelope: "{1:...}{2:...}{4:" opens the text, "-}" ends it.
    QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('{'))) {
        const qsizetype body = trimmed.indexOf(QLatin1String("{4:"));
        field();
        if (body < 0)
            return true;
        trimmed = trimmed.sliced(body + 3).trimmed();
        if (trimmed.isEmpty())
            return true;
    }
    if (trimmed == QLatin1String("-}") || trimmed == QLatin1String("-")) {
        field();
        m_tag.clear();
        return true;
    }
    QStringView rest;
    const QStringView tag = tagOf(trimmed, rest);
    if (!tag.isEmpty()) {
        field();
        if (!CallLoad(m_load, LoadMode::Progress, int(m_lines.size())))
            return false;
        m_tag = tag.toString();
        m_value = QStringList{rest.toString()};
    } else if (!m_tag.isEmpty() && !trimmed.isEmpty()) {
        // Texts of a field run over lines of at most 65 characters.
        if (m_value.size() < 1000)
            m_value.append(text.toString());
    }
    return true;
}

TParsedAccount *Mt940Reader::account()
{
    if (m_account)
        return m_account;
    for (const auto &hold : m_accounts) {
        if (hold->get()->FAccountID == m_accountId && hold->get()->FCurrency == m_currency) {
            m_account = hold->get();
            return m_account;
        }
    }
    m_account = TParsedAccount::Create(m_fileName);
    m_accounts.push_back(std::make_unique<TParsedAccountHold>(m_account));
    m_account->FAccountID = m_accountId;
    m_account->FCurrency = m_currency;
    m_account->FAccountType = StatementAccountType::Bank;
    m_account->FAccountRawType = QStringLiteral("MT940");
    return m_account;
}

// ":60F:C200101EUR1000,00": mark, date, currency, amount.
void Mt940Reader::balance(QStringView value, bool closing)
{
    value = value.trimmed();
    if (value.size() < 11)
        return;
    const int sign = value.at(0) == QLatin1Char('D') ? -1 : 1;
    const QString currency = value.sliced(7, 3).toString();
    if (!closing) {
        if (m_currency != currency)
            m_account = nullptr;
        m_currency = currency;
        return;
    }
    qint64 units = 0;
    if (!ReadMessageAmount(value.sliced(10), units))
        return;
    TParsedAccount *a = account();
    a->FBalance = MoneyToDouble(sign * units);
    a->FRawBalance = (sign < 0 ? QStringLiteral("-") : QString()) + value.sliced(10).toString();
}

void Mt940Reader::field()
{
    if (m_tag.isEmpty())
        return;
    const QString tag = std::exchange(m_tag, QString());
    const QStringList value = std::exchange(m_value, QStringList());
    if (tag == QLatin1String("20")) {
        // A new statement: the details of the last line are complete.
        if (m_pending)
            m_lines.push_back(std::move(m_pending));
    } else if (tag == QLatin1String("25")) {
        if (m_pending)
            m_lines.push_back(std::move(m_pending));
        m_accountId = value.join(QString()).trimmed();
        m_account = nullptr;
    } else if (tag == QLatin1String("60F") || tag == QLatin1String("60M")) {
        balance(value.value(0), false);
    } else if (tag == QLatin1String("62F") || tag == QLatin1String("62M")) {
        if (m_pending)
            m_lines.push_back(std::move(m_pending));
        // The final closing balance of the last statement is the account's balance.
        balance(value.value(0), true);
    } else if (tag == QLatin1String("61")) {
        if (m_pending)
            m_lines.push_back(std::move(m_pending));
        statementLine(value);
    } else if (tag == QLatin1String("86") && m_pending) {
        details(value);
        m_lines.push_back(std::move(m_pending));
    }
}

// ":61:" value date YYMMDD, [entry date MMDD], mark C, D, RC or RD, [funds code], amount with a
// decimal comma, transaction type (N, F or S and three characters), the customer's reference,
// ["//" the bank's reference], and on the next line supplementary details.
void Mt940Reader::statementLine(const QStringList &value)
{
    const QString text = value.value(0).trimmed();
    auto t = std::make_unique<TParsedTransaction>(account());
    t->SetRow(int(m_lines.size()) + 1);
    qsizetype at = 0;
    const QDate valueDate = swiftDate(QStringView(text).first(std::min<qsizetype>(6, text.size())));
    at = 6;
    QDate date = valueDate;
    // The entry (booking) date is the day the bank booked it: the one the line is of.
    if (valueDate.isValid() && text.size() >= 10 && text.at(6).isDigit()) {
        const int month = QStringView(text).sliced(6, 2).toInt();
        const int day = QStringView(text).sliced(8, 2).toInt();
        int year = valueDate.year();
        if (valueDate.month() == 12 && month == 1)
            ++year;
        else if (valueDate.month() == 1 && month == 12)
            --year;
        const QDate booked(year, month, day);
        if (booked.isValid())
            date = booked;
        at = 10;
    }
    if (date.isValid()) {
        t->SetDate(DateToDouble(date));
    } else {
        t->SetDate(0);
        t->AddParseIssue(ParseIssue::DateUnreadable);
    }
    int sign = 0;
    const QStringView rest = QStringView(text).sliced(std::min(at, text.size()));
    qsizetype k = 0;
    if (rest.startsWith(QLatin1String("RC")) || rest.startsWith(QLatin1String("RD"))) {
        // A reversal books the other way round: a reversed credit takes money out.
        sign = rest.at(1) == QLatin1Char('C') ? -1 : 1;
        k = 2;
    } else if (rest.startsWith(QLatin1Char('C')) || rest.startsWith(QLatin1Char('D'))) {
        sign = rest.at(0) == QLatin1Char('C') ? 1 : -1;
        k = 1;
    }
    // The funds code: the third letter of the currency code.
    if (k < rest.size() && rest.at(k).isLetter())
        ++k;
    qsizetype amountEnd = k;
    while (amountEnd < rest.size() &&
           (rest.at(amountEnd).isDigit() || rest.at(amountEnd) == QLatin1Char(',')))
        ++amountEnd;
    qint64 units = 0;
    if (sign == 0 || !ReadMessageAmount(rest.sliced(k, amountEnd - k), units)) {
        units = 0;
        t->AddParseIssue(ParseIssue::AmountUnreadable);
    }
    if (sign > 0 && units != 0) {
        t->SetAmountIn(MoneyToDouble(units));
        t->SetTransactionType(2);
    } else {
        t->SetAmountOut(MoneyToDouble(units));
        t->SetTransactionType(1);
    }
    const QStringView after = rest.sliced(amountEnd);
    t->SetTransType(after.first(std::min<qsizetype>(4, after.size())).toString());
    const QStringView references = after.sliced(std::min<qsizetype>(4, after.size()));
    const qsizetype slashes = references.indexOf(QLatin1String("//"));
    const QStringView customer = (slashes >= 0 ? references.first(slashes) : references).trimmed();
    const QStringView bank =
        slashes >= 0 ? references.sliced(slashes + 2).trimmed() : QStringView();
    if (!bank.isEmpty())
        t->SetReference(bank.toString());
    else if (!customer.isEmpty() && customer != QLatin1String("NONREF"))
        t->SetReference(customer.toString());
    if (value.size() > 1)
        t->SetMemo(value.mid(1).join(QLatin1Char(' ')).trimmed());
    m_pending = std::move(t);
}

// ":86:" details. Structured details (German banks) put "?nn" before each part: 20 to 29 and 60
// to 63 the purpose, 32 and 33 the other party's name; other details are the notes as written.
void Mt940Reader::details(const QStringList &value)
{
    TParsedTransaction &t = *m_pending;
    const QString joined = value.join(QString());
    const qsizetype first = joined.indexOf(QLatin1Char('?'));
    if (first >= 0 && first <= 3 && joined.size() > first + 2 && joined.at(first + 1).isDigit()) {
        QString purpose, name;
        const QList<QStringView> parts = QStringView(joined).split(QLatin1Char('?'));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QStringView part = parts.at(i);
            if (part.size() < 2 || !part.at(0).isDigit() || !part.at(1).isDigit())
                continue;
            const int code = part.first(2).toInt();
            const QStringView content = part.sliced(2);
            if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63))
                purpose += content;
            else if (code == 32 || code == 33)
                name += content;
        }
        if (!name.trimmed().isEmpty())
            t.SetPayee(name.trimmed());
        const QString notes = purpose.trimmed();
        if (!notes.isEmpty())
            t.SetMemo(t.FMemo.isEmpty() ? notes : t.FMemo + QLatin1Char(' ') + notes);
        return;
    }
    const QString notes = value.join(QLatin1Char(' ')).simplified();
    if (!notes.isEmpty())
        t.SetMemo(t.FMemo.isEmpty() ? notes : t.FMemo + QLatin1Char(' ') + notes);
}

int Mt940Reader::finish()
{
    field();
    if (m_pending)
        m_lines.push_back(std::move(m_pending));
    return DeliverLines(m_lines, m_item, m_accounts);
}

} // namespace

int TMT940Parser::ParseText(QStringView text, const QString &fileName,
                            const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ItemCallback)
{
    // End is called on every path, also when a callback throws.
    TLoadEndGuard endGuard(LoadCallback);
    CallLoad(LoadCallback, LoadMode::Start, 0);
    Mt940Reader reader(fileName, LoadCallback, ItemCallback);
    TStatementLines lines(text);
    while (!lines.atEnd()) {
        if (!reader.line(lines.next()))
            break;
    }
    return reader.finish();
}

int TMT940Parser::ParseLines(const QList<QStringView> &lines, const QString &fileName,
                             const TLoadCallback &LoadCallback,
                             const TImportItemCallback &ItemCallback)
{
    // End is called on every path, also when a callback throws.
    TLoadEndGuard endGuard(LoadCallback);
    CallLoad(LoadCallback, LoadMode::Start, 0);
    Mt940Reader reader(fileName, LoadCallback, ItemCallback);
    for (const QStringView line : lines) {
        if (!reader.line(line))
            break;
    }
    return reader.finish();
}
