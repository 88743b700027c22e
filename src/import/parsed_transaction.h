#pragma once

#include <QList>
#include <QString>

class TParsedAccount;

// One statement line as a reader delivered it.
class TParsedTransaction
{
public:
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
    QList<TParsedTransaction *> FSplit; // not owned
    bool FSplitPart = false;
    bool FSplitParent = false;
    double FSplitAmount = 0;
    double FFees = 0;
    double FMarkup = 0;
};
