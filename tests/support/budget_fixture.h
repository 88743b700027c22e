/*
 * Builds, for one test, a budget in a throwaway home and offers shortcuts for filling it. The
 * constructor opens a Tdm whose settings file and budget file both sit inside `home`, creating the
 * budget if missing, then checks it and loads its categories. Rows then go in either through the
 * stores, as the program writes them, or as literal SQL for rows the stores would not produce.
 * `home` is declared before `dm`, so the temporary folder is created first and removed only after
 * the Tdm is destroyed.
 */
#pragma once

#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"
#include "shell/settings_store.h"
#include "test_support.h"

#include <QDate>
#include <QTest>

#include <memory>

// Turns a calendar date into the double form that FDate and the schedule dates use, so tests can
// write day(2024, 3, 10) instead of raw numbers.
inline double day(int y, int m, int d)
{
    return DateToDouble(QDate(y, m, d));
}

// A fresh budget file in a temporary HOME, opened and checked through Tdm, with the
// categories loaded. One per test.
class BudgetFixture
{
public:
    BudgetFixture()
    {
        dm = std::make_unique<Tdm>(
            std::make_unique<TSettingsStore>(home.file(QStringLiteral("penricot.ini"))));
        dm->SetConnectionParameters(home.file(QStringLiteral("budget.pnrc")), QString());
        dm->DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
        dm->CheckDatabase();
        dm->Categories().LoadCategories();
        // Cleared last, so a test sees Dirty set only by changes it makes itself.
        dm->Dirty = false;
    }

    int addCategory(const QString &name, int kind, const QString &group = QString())
    {
        TCategory c;
        c.FName = name;
        c.FCategoryType = kind;
        c.FBackColor = CategoryColors::clWindow;
        c.FGroupName = group;
        // Every category gets the clWindow background; only the name, kind and group vary.
        return dm->Categories().AddCategory(c, true);
    }

    // Through the store, as the quick entry panel does.
    int addTransaction(double date, int type, double amount, int catid,
                       const QString &notes = QString())
    {
        TTransaction t;
        t.FDate = date;
        t.FTransactionType = type;
        (type == ttExpense ? t.FAmountOut : t.FAmountIn) = amount;
        t.FCategory = catid;
        t.FNotes = notes;
        return dm->Transactions().AddTransactionToDB(t);
    }

    // A row exactly as given, for rows the program itself would not write.
    qint64 insertRaw(const QString &tdate, int typeId, double inflow, double outflow, int catid)
    {
        // tdate goes in as text just as given, with no date conversion, and atid is always 0.
        dm->Connection().Execute(
            QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, outflow, catid, atid) "
                           "VALUES (:d, :t, :i, :o, :c, 0)"),
            {TParam::Text(QStringLiteral("d"), tdate), TParam::Integer(QStringLiteral("t"), typeId),
             TParam::Money(QStringLiteral("i"), inflow),
             TParam::Money(QStringLiteral("o"), outflow),
             TParam::Integer(QStringLiteral("c"), catid)});
        return dm->Connection().LastInsertId();
    }

    int addSchedule(double next, double end, int stype, double inflow, double outflow,
                    int catid = 0, bool hold = false)
    {
        // An `end` of 0 is stored as NULL. typeid comes from the amounts: a positive inflow makes
        // the row income, and anything else, including all-zero amounts, makes it an expense.
        dm->Connection().Execute(
            QStringLiteral("INSERT INTO schedule (tnext, tend, stype, inflow, outflow, catid, "
                           "typeid, notes, hold) VALUES (:n, :e, :s, :i, :o, :c, :t, '', :h)"),
            {TParam::Date(QStringLiteral("n"), next),
             end == 0 ? TParam::Null(QStringLiteral("e")) : TParam::Date(QStringLiteral("e"), end),
             TParam::Integer(QStringLiteral("s"), stype),
             TParam::Money(QStringLiteral("i"), inflow),
             TParam::Money(QStringLiteral("o"), outflow),
             TParam::Integer(QStringLiteral("c"), catid),
             TParam::Integer(QStringLiteral("t"), inflow > 0 ? ttIncome : ttExpense),
             TParam::Integer(QStringLiteral("h"), hold ? 1 : 0)});
        // The row id is narrowed to int, the type the store-based helpers return.
        return int(dm->Connection().LastInsertId());
    }

    QVariant scalar(const QString &sql, const TParams &params = {})
    {
        return dm->GetOne(sql, QString(), params);
    }

    TestHome home;
    std::unique_ptr<Tdm> dm;
};
