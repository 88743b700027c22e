#pragma once

#include "shell/money.h"

#include <QLineEdit>
#include <QValidator>

// The amount in the locale's number format, right-aligned; empty reads as zero.
class TAmountEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TAmountEdit(QWidget *parent = nullptr);
    // Ten-thousandths, shown as AmountText writes them (empty for zero).
    void SetAmount(qint64 tenThousandths);
};

// Lets only what can become a storable amount be typed: the locale's digits, separators and
// at most four decimals, no sign (the kind of entry gives the direction), up to the cap.
class TAmountValidator : public QValidator
{
public:
    explicit TAmountValidator(QObject *parent = nullptr)
        : QValidator(parent)
    {}
    State validate(QString &input, int &position) const override;
    // The amount of a text the validator accepts; false for any other text.
    static bool Read(const QString &text, TMoney &amount);
};
