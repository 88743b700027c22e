// The main window on a large budget file, offscreen: opening it to the first painted window with
// the month's rows and totals, switching the month with every shown view refreshed and painted,
// and a search of the transaction list, within the month and over every date; listing and
// approving 5 000 due occurrences of recurring transactions.

#include "bench_floor.h"
#include "budget_generator.h"

#include "app/schedule_commands.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "recurring/form_approve_transactions.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "ui/data_grid.h"
#include "ui/main.h"
#include "ui/main_pages.h"
#include "ui/search_box.h"
#include "ui/side_bar.h"

#include <QAction>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Every benchmark here passes its first argument as the transaction count, under the "window" key,
// so runs with the same argument open the same file.
QString budgetFile(int transactions)
{
    return CachedBudgetFile(QStringLiteral("window"), transactions);
}

// What start-up does with a budget file: open and check it, load rule names and categories.
std::unique_ptr<Tdm> openBudget(const QString &file)
{
    auto dm = std::make_unique<Tdm>();
    dm->SetConnectionParameters(file, QString());
    dm->DBConnectionOpen();
    dm->CheckDatabase();
    dm->LoadScheduleTypes();
    dm->Categories().LoadCategories();
    return dm;
}

// The window as the first activation leaves it: on the month of the newest transaction, painted.
std::unique_ptr<TfmMain> openWindow(Tdm &dm)
{
    // The window holds a pointer to dm, so the caller must keep dm alive for as long as the window
    // exists.
    auto window = std::make_unique<TfmMain>(&dm);
    window->ActiveFirstTime = false;
    window->resize(1100, 700);
    window->show();
    // The callback hands the date it is given to the window, which moves the window to that date's
    // month before anything is painted.
    dm.Transactions().RestoreLastTransactionId(
        [&window](double date) { window->DateUpdateCallback(date); });
    // Pending show and layout events are handled first; repaint then paints at once rather than
    // queueing, so the first paint falls inside the measured call.
    QCoreApplication::processEvents();
    window->repaint();
    return window;
}

// Returns the number after a field of /proc/self/status, in kB. For example, "VmRSS:   123456 kB"
// loses its field name, is trimmed and split on spaces, and gives 123456. If the file cannot be
// opened or the field is absent, the result is 0.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The peak resident size from here on.
void resetPeakMemory()
{
    // On Linux, writing "5" here resets the process's peak resident size (VmHWM) to its current
    // size. If the file cannot be opened, the peak read later covers the whole run so far.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void BM_OpenToFilledWindow(benchmark::State &state)
{
    const QString file = budgetFile(int(state.range(0)));
    qint64 rows = 0;
    // Taken before the loop, so the peak read after the loop covers every iteration's open, window
    // and paint.
    const qint64 before = statusKiB("VmRSS:");
    resetPeakMemory();
    for (auto _ : state) {
        const auto dm = openBudget(file);
        // Declared after dm, so it is destroyed first at the end of each iteration, while dm still
        // exists.
        const auto window = openWindow(*dm);
        // Keeps the row count of the last iteration. Each iteration opens the same file, so every
        // iteration gives the same count.
        rows = dm->Transactions().tmTransactions().RecordCount();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MiB"] = double(statusKiB("VmHWM:")) / 1024.0;
    state.counters["rss_before_MiB"] = double(before) / 1024.0;
}

void BM_MonthSwitch(benchmark::State &state)
{
    const auto dm = openBudget(budgetFile(int(state.range(0))));
    const auto window = openWindow(*dm);
    TActivityCalendar *calendar = window->SideBar()->mcActivityCalendar;
    // next alternates 0, 1, 0, so every iteration selects a different month from the one shown.
    const QDate months[] = {QDate(2014, 11, 14), QDate(2014, 12, 14)};
    int next = 0;
    for (auto _ : state) {
        calendar->setSelectedDate(months[next]);
        next = 1 - next;
        window->repaint();
    }
    // The count belongs to whichever of the two months was selected last.
    state.counters["rows"] = double(dm->Transactions().tmTransactions().RecordCount());
}

// Typing a search into the Transactions page's box: the list filtered and painted.
void BM_SearchTransactions(benchmark::State &state)
{
    const auto dm = openBudget(budgetFile(int(state.range(0))));
    const auto window = openWindow(*dm);
    TSearchBox *box = window->PageTransactions()->edSearchTransactions;
    // Alternating the two texts makes each iteration change the box's text.
    const QString searches[] = {QStringLiteral("shop 12"), QStringLiteral("shop 9")};
    int next = 0;
    for (auto _ : state) {
        box->setText(searches[next]);
        next = 1 - next;
        window->repaint();
    }
    state.counters["shown"] = double(dm->Transactions().tmTransactions().RecordCount());
}

// The same with "All Dates": matches of every year, newest first, the first screen painted.
void BM_SearchAllDates(benchmark::State &state)
{
    const auto dm = openBudget(budgetFile(int(state.range(0))));
    const auto window = openWindow(*dm);
    TPageTransactions *page = window->PageTransactions();
    // Checked once, before the loop, so every timed search runs over all dates.
    page->btAllDates->setChecked(true);
    const QString searches[] = {QStringLiteral("shop 12"), QStringLiteral("shop 9")};
    int next = 0;
    for (auto _ : state) {
        page->edSearchTransactions->setText(searches[next]);
        next = 1 - next;
        window->repaint();
    }
    // Read from the search grid's model after the last search, not from the working table.
    state.counters["shown"] = double(page->grSearch->model()->rowCount());
}

// A copy of the generated file whose only active recurring transactions are ten daily ones from
// 2024-01-01: 5 000 occurrences are due on the day returned.
double prepareDue(const QString &from, const QString &copy, int rules = 10, int days = 500)
{
    QFile::remove(copy);
    QFile::copy(from, copy);
    Tdm dm;
    dm.SetConnectionParameters(copy, QString());
    dm.DBConnectionOpen();
    TSqlConnection &c = dm.Connection();
    TSqlTransaction tx(c);
    // Puts every existing rule on hold, so only the rules inserted below are due.
    c.Execute(QStringLiteral("UPDATE schedule SET hold=1"));
    const double first = DateToDouble(QDate(2024, 1, 1));
    // Rule i has outflow 10+i, category 20+i and note "Daily i". The update and the inserts are
    // committed together.
    for (int i = 0; i < rules; ++i)
        c.Execute(QStringLiteral("INSERT INTO schedule (tnext, stype, inflow, outflow, catid, "
                                 "typeid, notes, hold) VALUES (:tnext, 0, 0, :outflow, :catid, 1, "
                                 ":notes, 0)"),
                  {TParam::Date(QStringLiteral("tnext"), first),
                   TParam::Money(QStringLiteral("outflow"), 10 + i),
                   TParam::Integer(QStringLiteral("catid"), 20 + i),
                   TParam::Text(QStringLiteral("notes"), QStringLiteral("Daily %1").arg(i))});
    tx.Commit();
    // Closed so that the benchmark's own data module opens the file with these rows already in it.
    dm.DBConnectionClose();
    // With the defaults, 10 rules each due on 500 days give 5 000 occurrences. Day 1 is
    // 2024-01-01, so the returned date is first+499.
    return first + days - 1;
}

std::unique_ptr<Tdm> openForApproval(const QString &file)
{
    auto dm = openBudget(file);
    dm->Schedules().LoadrecurringToMemoryTable(0);
    return dm;
}

TProcessScheduleProc collectOn(Tdm &dm, double today)
{
    // dm is captured by reference and today by value, so dm must outlive the returned callable.
    // atid is passed through unchanged.
    return [&dm, today](const TScheduleItemCallback &callback, int atid) {
        return dm.Schedules().TryProcessSchedule(atid, callback, today);
    };
}

// The approval list filled with the due occurrences; the floor collects the same occurrences
// without a window, as "penricot-cli due" does.
void BM_ApproveList(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("due.pnrc"));
    const double today = prepareDue(budgetFile(int(state.range(0))), file);
    const auto dm = openForApproval(file);
    TFloorReport report;
    int rows = 0;
    for (auto _ : state) {
        // The floor is the CPU time of collecting the occurrences into a vector, with no dialog.
        double start = ProcessCpuSeconds();
        std::vector<std::unique_ptr<TTransaction>> due;
        dm->Schedules().TryProcessSchedule(
            0, [&due](std::unique_ptr<TTransaction> t) { due.push_back(std::move(t)); }, today);
        report.Floor(ProcessCpuSeconds() - start);
        TfmApproveTransactions dialog(dm->Schedules(), dm->ScheduleTypes);
        start = ProcessCpuSeconds();
        // The same today is used, so the dialog lists the same occurrences the floor collected.
        rows = dialog.Fill(0, collectOn(*dm, today));
        // Showing the dialog and handling its events stay inside the measured span, so the painted
        // list is counted.
        dialog.show();
        QCoreApplication::processEvents();
        report.Figure(state, ProcessCpuSeconds() - start);
    }
    // rows comes from the last iteration's Fill.
    state.counters["rows"] = rows;
    report.Report(state);
}

// Proceed with every due occurrence checked, each stored with its rule's next date; the floor
// inserts as many rows with one prepared statement in one engine transaction.
void BM_ApproveProceed(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("due.pnrc"));
    const QString source = budgetFile(int(state.range(0)));
    TFloorReport report;
    qint64 added = 0;
    for (auto _ : state) {
        // Copying the file, opening it and filling the dialog are left out of the time of each
        // iteration.
        state.PauseTiming();
        const double today = prepareDue(source, file);
        const auto dm = openForApproval(file);
        TfmApproveTransactions dialog(dm->Schedules(), dm->ScheduleTypes);
        const int rows = dialog.Fill(0, collectOn(*dm, today));
        const qint64 before =
            dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions"), QString(), {})
                .toLongLong();
        state.ResumeTiming();
        double start = ProcessCpuSeconds();
        dialog.Proceed([&dm](const QList<TTransaction *> &occurrences) {
            const TCommandResult result = Commands::ApproveOccurrences(*dm, occurrences);
            // Returns the last new id, or 0 when nothing was stored.
            return result.Ids.isEmpty() ? 0 : result.Ids.last();
        });
        report.Figure(state, ProcessCpuSeconds() - start);
        state.PauseTiming();
        // Counted before the floor's inserts, so added holds only the rows stored by Proceed.
        added = dm->GetOne(QStringLiteral("SELECT count(*) FROM transactions"), QString(), {})
                    .toLongLong() -
                before;
        {
            TSqlConnection &c = dm->Connection();
            start = ProcessCpuSeconds();
            TSqlTransaction tx(c);
            TSqlStatement insert(c, QStringLiteral("INSERT INTO transactions (tdate, inflow, "
                                                   "outflow, catid, typeid, atid, notes, stamp) "
                                                   "VALUES (:tdate, 0, :outflow, :catid, 1, "
                                                   ":atid, :notes, :stamp)"));
            // The values follow the ten rules' pattern. For example, i=13 gives outflow 13,
            // category 23 and date today-13.
            for (int i = 0; i < rows; ++i) {
                insert.bind(TParam::Date(QStringLiteral("tdate"), today - i % 500));
                insert.bind(TParam::Money(QStringLiteral("outflow"), 10 + i % 10));
                insert.bind(TParam::Integer(QStringLiteral("catid"), 20 + i % 10));
                insert.bind(TParam::Integer(QStringLiteral("atid"), 31 + i % 10));
                insert.bind(TParam::Text(QStringLiteral("notes"), QStringLiteral("Daily")));
                insert.bind(TParam::DateTime(QStringLiteral("stamp"), today));
                insert.execute();
            }
            tx.Commit();
            // Covers preparing the statement, every bound insert and the commit.
            report.Floor(ProcessCpuSeconds() - start);
        }
        state.ResumeTiming();
    }
    state.counters["added"] = double(added);
    report.Report(state);
}

} // namespace

// FileSizes supplies the arguments. Each case runs five times, and only the aggregates are
// reported.
#define PENRICOT_WINDOW_BENCH(name)                                                                \
    BENCHMARK(name)                                                                                \
        ->Apply(FileSizes)                                                                         \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

// Each iteration opens the file and the window from scratch, so three iterations are enough.
PENRICOT_WINDOW_BENCH(BM_OpenToFilledWindow)->Iterations(3);
PENRICOT_WINDOW_BENCH(BM_MonthSwitch);
PENRICOT_WINDOW_BENCH(BM_SearchTransactions);
PENRICOT_WINDOW_BENCH(BM_SearchAllDates);
// With manual time, the reported time is the time set by hand for each iteration, not the wall
// clock of the loop.
PENRICOT_WINDOW_BENCH(BM_ApproveList)->UseManualTime();
// One iteration, because each iteration rebuilds its copy of the file.
PENRICOT_WINDOW_BENCH(BM_ApproveProceed)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    // Set unconditionally before QApplication is constructed, since the platform plugin is chosen
    // at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs after QApplication has taken its own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
