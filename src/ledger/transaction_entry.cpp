/*
 * Checks a typed transaction entry field by field, collecting an Issue for each value that cannot
 * be stored as it stands. It also reads the amount text into ten-thousandths through the money
 * grammar of the given locale.
 */
#include "ledger/transaction_entry.h"

#include "shell/money.h"

namespace TransactionEntry {

QDate FirstDate()
{
    return QDate(1900, 1, 1);
}

QDate LastDate()
{
    return QDate(9998, 12, 31);
}

Field FieldOf(Problem problem)
{
    switch (problem) {
    case Problem::DateUnreadable:
    case Problem::DateOutOfRange:
        return Field::Date;
    case Problem::NoCategory:
        return Field::Category;
    case Problem::NotesTooLong:
        return Field::Notes;
    // Every amount problem falls here, so a new problem of another field needs its own case.
    default:
        return Field::Amount;
    }
}

QList<Issue> Check(const Input &input, const QLocale &locale, qint64 &amount)
{
    QList<Issue> issues;
    const auto add = [&issues](Problem p) { issues.append(Issue{FieldOf(p), p}); };
    if (!input.date.isValid())
        add(Problem::DateUnreadable);
    else if (input.date < FirstDate() || input.date > LastDate())
        add(Problem::DateOutOfRange);
    if (input.categoryId < 0)
        add(Problem::NoCategory);
    if (input.notes.size() > NotesLength)
        add(Problem::NotesTooLong);
    // `amount` is written only when the text is empty (0) or reads as a non-negative sum; on any
    // amount issue the caller's value is left as it was.
    TMoney read;
    switch (MoneyGrammar::Read(input.amountText, MoneyGrammar::TForm::Locale, read, locale)) {
    case MoneyGrammar::TRead::Ok:
        // The kind of transaction says which way the money goes.
        if (read.IsNegative())
            add(Problem::AmountNegative);
        else
            amount = read.Units();
        break;
    case MoneyGrammar::TRead::Empty:
        amount = 0;
        break;
    case MoneyGrammar::TRead::Unreadable:
        add(Problem::AmountUnreadable);
        break;
    case MoneyGrammar::TRead::TooManyDecimals:
        add(Problem::AmountTooManyDecimals);
        break;
    case MoneyGrammar::TRead::TooLarge:
        add(Problem::AmountTooLarge);
        break;
    }
    return issues;
}

} // namespace TransactionEntry
