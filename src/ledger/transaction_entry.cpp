#include "ledger/transaction_entry.h"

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
    switch (AmountText::Parse(input.amountText, locale, amount)) {
    case AmountText::Result::Ok:
        break;
    case AmountText::Result::Unreadable:
        add(Problem::AmountUnreadable);
        break;
    case AmountText::Result::Negative:
        add(Problem::AmountNegative);
        break;
    case AmountText::Result::TooManyDecimals:
        add(Problem::AmountTooManyDecimals);
        break;
    case AmountText::Result::TooLarge:
        add(Problem::AmountTooLarge);
        break;
    }
    return issues;
}

} // namespace TransactionEntry
