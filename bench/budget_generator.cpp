/*
 * Builds the budget files the benchmarks open. GenerateBudgetFile opens a new plain file through
 * Tdm and fills categories, transactions and schedule rows from one fixed-seed generator inside a
 * single SQL transaction. It then commits, builds the month totals and closes. CachedBudgetFile
 * derives a name from prefix, size and months and remembers the path for the run. It generates the
 * file only when the name is new in this run, or is missing from the cache folder when
 * PENRICOT_BENCH_CACHE is set. Generation writes a .part file that is renamed once complete, so an
 * interrupted generation never leaves a file under the final name.
 */
#include "budget_generator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

#include "data/data_module.h"
#include "shell/date_utils.h"
#include "store/month_totals_cache.h"

#include <QDate>

#include <random>

void GenerateBudgetFile(const QString &fileName, int transactions, int months)
{
    Tdm dm;
    // An empty password makes the generated file plain; sealed copies are exported from it
    // elsewhere.
    dm.SetConnectionParameters(fileName, QString());
    dm.DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
    dm.CheckDatabase();
    TSqlConnection &c = dm.Connection();
    // A fixed seed makes the same arguments draw the same categories, amounts and refunds, so a
    // file reused from the cache folder matches a fresh one.
    std::mt19937 random(20240301);
    // Every insert of the three blocks below runs inside this one transaction, which is committed
    // once before the month totals are built.
    TSqlTransaction tx(c);

    constexpr int IncomeCategories = 15;
    constexpr int Categories = 60;
    {
        TSqlStatement insert(c,
                             QStringLiteral("INSERT INTO categories (name, typeid, backcolor, "
                                            "groupname) VALUES (:name, :typeid, :color, :group)"));
        for (int i = 1; i <= Categories; ++i) {
            insert.bind(TParam::Text(QStringLiteral("name"), QStringLiteral("Category %1").arg(i)));
            // Categories 1 to 15 get typeid 2 and the rest typeid 1; the transactions below count
            // catid 1 to 15 as income, which holds while these rows take ids 1 to 60 in insertion
            // order.
            insert.bind(TParam::Integer(QStringLiteral("typeid"), i <= IncomeCategories ? 2 : 1));
            insert.bind(TParam::Text(QStringLiteral("color"), i % 3 ? QStringLiteral("clWindow")
                                                                    : QStringLiteral("$0080FF00")));
            insert.bind(
                TParam::Text(QStringLiteral("group"), QStringLiteral("Group %1").arg(i % 8)));
            insert.execute();
        }
    }
    {
        const double first = DateToDouble(QDate(GeneratedFirstYear, 1, 1));
        // Span in days from the first date. With months = 0 it runs to January of the year after
        // GeneratedLastYear, 7305 days over the 20 years. Otherwise it covers that many months, so
        // months = 1 gives 31 days.
        const double days =
            (months > 0 ? DateToDouble(QDate(GeneratedFirstYear, 1, 1).addMonths(months))
                        : DateToDouble(QDate(GeneratedLastYear + 1, 1, 1))) -
            first;
        TSqlStatement insert(
            c, QStringLiteral("INSERT INTO transactions (tdate, inflow, outflow, catid, typeid, "
                              "atid, notes, reference, stamp) VALUES (:tdate, :inflow, :outflow, "
                              ":catid, :typeid, 0, :notes, '', :stamp)"));
        // 0 is drawn alongside 1 to 60, so about one transaction in 61 is uncategorised.
        std::uniform_int_distribution<int> category(0, Categories); // 0: uncategorised
        std::uniform_int_distribution<int> cents(100, 50000);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int i = 0; i < transactions; ++i) {
            // Dates rise with i and spread evenly; with 1 000 000 transactions over 7305 days, i =
            // 500 000 falls on day floor(7305 * 500000 / 1000000) = 3652.
            const double date = first + std::floor(days * i / transactions);
            const int catid = category(random);
            const bool income = catid >= 1 && catid <= IncomeCategories;
            // Percent is drawn only for non-income rows, because of the short-circuit, so the
            // order of draws fixes the file; about 5 in 100 of those become refunds, which are
            // money in with typeid 3.
            const bool refund = !income && percent(random) < 5;
            // Whole cents from 1.00 to 500.00.
            const double amount = cents(random) / 100.0;
            insert.bind(TParam::Date(QStringLiteral("tdate"), date));
            insert.bind(TParam::Money(QStringLiteral("inflow"), income || refund ? amount : 0));
            insert.bind(TParam::Money(QStringLiteral("outflow"), income || refund ? 0 : amount));
            insert.bind(TParam::Integer(QStringLiteral("catid"), catid));
            insert.bind(TParam::Integer(QStringLiteral("typeid"), income ? 2 : refund ? 3 : 1));
            insert.bind(
                TParam::Text(QStringLiteral("notes"), QStringLiteral("Shop %1").arg(i % 997)));
            // The stamp is half a day past the transaction's date value.
            insert.bind(TParam::DateTime(QStringLiteral("stamp"), date + 0.5));
            insert.execute();
        }
    }
    {
        TSqlStatement insert(
            c, QStringLiteral("INSERT INTO schedule (tnext, tend, stype, inflow, outflow, catid, "
                              "typeid, notes, hold) VALUES (:tnext, :tend, :stype, :inflow, "
                              ":outflow, :catid, :typeid, 'recurring', 0)"));
        // Every fifth row, i = 0 included, is income of 1000 + i in category 1; the others spend
        // 20 + i in categories 21 to 49. Every fourth row ends 400 days after its next date, and
        // the rest have a null end.
        for (int i = 0; i < 30; ++i) {
            const double next = DateToDouble(QDate(2014, 1 + i % 12, 1 + i % 28));
            const bool income = i % 5 == 0;
            insert.bind(TParam::Date(QStringLiteral("tnext"), next));
            insert.bind(i % 4 == 0 ? TParam::Date(QStringLiteral("tend"), next + 400)
                                   : TParam::Null(QStringLiteral("tend")));
            insert.bind(TParam::Integer(QStringLiteral("stype"), i % 15));
            insert.bind(TParam::Money(QStringLiteral("inflow"), income ? 1000 + i : 0));
            insert.bind(TParam::Money(QStringLiteral("outflow"), income ? 0 : 20 + i));
            insert.bind(TParam::Integer(QStringLiteral("catid"), income ? 1 : 20 + i));
            insert.bind(TParam::Integer(QStringLiteral("typeid"), income ? 2 : 1));
            insert.execute();
        }
    }
    tx.Commit();
    // The rows went in directly: the month totals are built once, as the program does on the
    // first open, so that the file stands for one this version has been keeping.
    dm.MonthTotals().Ensure();
    dm.DBConnectionClose();
}

// Returns the same path for the same name within a run. Only the name is checked, so a file found
// in the cache folder is reused whatever produced it.
QString CachedBudgetFile(const QString &prefix, int transactions, int months)
{
    // Static, so the folder and the files in it last until the program exits.
    static QTemporaryDir folder;
    static std::map<QString, QString> made;
    // Prefix "sealed" with 1000000 transactions gives sealed-1000000.pnrc, and with months = 12 it
    // gives sealed-1000000-12m.pnrc.
    const QString name =
        months > 0 ? QStringLiteral("%1-%2-%3m.pnrc").arg(prefix).arg(transactions).arg(months)
                   : QStringLiteral("%1-%2.pnrc").arg(prefix).arg(transactions);
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    // A folder named by PENRICOT_BENCH_CACHE keeps the files between runs: the largest take
    // minutes to generate. A file is generated aside and renamed when complete.
    const QString kept = qEnvironmentVariable("PENRICOT_BENCH_CACHE");
    const QString file = kept.isEmpty() ? folder.filePath(name) : QDir(kept).filePath(name);
    if (kept.isEmpty() || !QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        const QString aside = file + QStringLiteral(".part");
        // A .part left by an earlier interrupted generation is removed first.
        QFile::remove(aside);
        GenerateBudgetFile(aside, transactions, months);
        // QFile::rename does not overwrite an existing file, so any file already under the final
        // name is removed first.
        QFile::remove(file);
        QFile::rename(aside, file);
    }
    made[name] = file;
    return file;
}
