/*
 * Shows amounts in a right-aligned line edit and checks what is typed. SetAmount writes a value
 * through AmountText and leaves zero as an empty field, so the zero placeholder shows. The
 * validator accepts texts that MoneyGrammar reads, in the default locale, as empty or
 * non-negative. It sorts every other text into Intermediate or Invalid.
 */
#include "shell/amount_edit.h"

#include "shell/amount_text.h"

#include <QLocale>

TAmountEdit::TAmountEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setPlaceholderText(AmountText::Format(0, QLocale()));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void TAmountEdit::SetAmount(qint64 tenThousandths)
{
    setText(tenThousandths == 0 ? QString() : AmountText::Format(tenThousandths, QLocale()));
}

bool TAmountValidator::Read(const QString &text, TMoney &amount)
{
    TMoney read;
    switch (MoneyGrammar::Read(text, MoneyGrammar::TForm::Locale, read, QLocale())) {
    case MoneyGrammar::TRead::Ok:
        if (read.IsNegative())
            return false;
        amount = read;
        return true;
    // An empty text is a valid zero amount.
    case MoneyGrammar::TRead::Empty:
        amount = TMoney();
        return true;
    default:
        return false;
    }
}

QValidator::State TAmountValidator::validate(QString &input, int &) const
{
    TMoney amount;
    if (Read(input, amount))
        return Acceptable;
    const QLocale locale;
    // Characters other than digits, spaces and the first characters of the decimal point and group
    // separator can never become an amount, so a sign is refused here.
    for (const QChar c : input)
        if (!c.isDigit() && !c.isSpace() && c != locale.decimalPoint().front() &&
            c != locale.groupSeparator().front())
            return Invalid;
    // A text on its way to an amount ("12." as typed) is let through; one that no further
    // digit can mend (a fifth decimal, past the cap) is not.
    TMoney probe;
    switch (
        MoneyGrammar::Read(input + QLatin1Char('0'), MoneyGrammar::TForm::Locale, probe, locale)) {
    case MoneyGrammar::TRead::TooManyDecimals:
    case MoneyGrammar::TRead::TooLarge:
        return Invalid;
    default:
        return Intermediate;
    }
}
