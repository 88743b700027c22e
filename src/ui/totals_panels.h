#pragma once

#include "shell/money.h"

#include <QColor>
#include <QWidget>

class QLabel;
class TMainTexts;

// The colour of a totals shape for an income side and an expense side: green deepens as income
// exceeds expenses, red as expenses exceed income, pale yellow when they are equal.
QColor TotalsColor(double income, double expense);
// The same of exact sums (the colour is the one place they become doubles).
QColor TotalsColor(TMoneySum income, TMoneySum expense);

// The actual, expected and running totals of the month: in the side bar (three panels one above
// the other) or, in netbook mode, as the bottom panel of the Transactions page, which also
// shows the day summary's income and expenses.
class TTotalsPanels : public QWidget
{
    Q_OBJECT

public:
    enum class Place
    {
        SideBar,
        Bottom
    };
    TTotalsPanels(Place place, QWidget *parent = nullptr);

    void ShowActual(TMoneySum totalIn, TMoneySum totalOut, TMoneySum netIncome,
                    TMoneySum runningTotal);
    void ShowExpected(TMoneySum totalIn, TMoneySum totalOut, TMoneySum expectedIn,
                      TMoneySum expectedOut);
    // Bottom panel only: the day's label (" Today: "), income with refunds and expenses.
    void ShowDay(const QString &label, TMoneySum income, TMoneySum expense);
    void Retranslate(const TMainTexts &texts);

    QLabel *laIncome = nullptr;
    QLabel *laExpenses = nullptr;
    QLabel *laNetIncome = nullptr;
    QLabel *laExpectedIncome = nullptr;
    QLabel *laExpectedExpense = nullptr;
    QLabel *laExpectedTotal = nullptr;
    QLabel *laRunningTotal = nullptr;
    QLabel *laDayIncome = nullptr;
    QLabel *laDayExpense = nullptr;

private:
    QWidget *group(const QString &name, QLabel *&title);
    static void showOnShape(QLabel *label, TMoneySum value, const QColor &color);

    Place m_place;
    QLabel *m_actualTitle = nullptr;
    QLabel *m_expectedTitle = nullptr;
    QLabel *m_runningTitle = nullptr;
    QLabel *m_dayTitle = nullptr;
    QList<QLabel *> m_incomeCaptions, m_expenseCaptions, m_netCaptions;
};
