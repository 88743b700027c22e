// The main window on a large budget file, offscreen: opening it to the first painted window with
// the month's rows and totals, switching the month with every shown view refreshed and painted,
// and a search of the transaction list, within the month and over every date.

#include "budget_generator.h"

#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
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

#include <benchmark/benchmark.h>

#include <memory>

namespace {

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
    auto window = std::make_unique<TfmMain>(&dm);
    window->ActiveFirstTime = false;
    window->resize(1100, 700);
    window->show();
    dm.Transactions().RestoreLastTransactionId(
        [&window](double date) { window->DateUpdateCallback(date); });
    QCoreApplication::processEvents();
    window->repaint();
    return window;
}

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
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void BM_OpenToFilledWindow(benchmark::State &state)
{
    const QString file = budgetFile(int(state.range(0)));
    qint64 rows = 0;
    const qint64 before = statusKiB("VmRSS:");
    resetPeakMemory();
    for (auto _ : state) {
        const auto dm = openBudget(file);
        const auto window = openWindow(*dm);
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
    const QDate months[] = {QDate(2014, 11, 14), QDate(2014, 12, 14)};
    int next = 0;
    for (auto _ : state) {
        calendar->setSelectedDate(months[next]);
        next = 1 - next;
        window->repaint();
    }
    state.counters["rows"] = double(dm->Transactions().tmTransactions().RecordCount());
}

// Typing a search into the Transactions page's box: the list filtered and painted.
void BM_SearchTransactions(benchmark::State &state)
{
    const auto dm = openBudget(budgetFile(int(state.range(0))));
    const auto window = openWindow(*dm);
    TSearchBox *box = window->PageTransactions()->edSearchTransactions;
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
    page->btAllDates->setChecked(true);
    const QString searches[] = {QStringLiteral("shop 12"), QStringLiteral("shop 9")};
    int next = 0;
    for (auto _ : state) {
        page->edSearchTransactions->setText(searches[next]);
        next = 1 - next;
        window->repaint();
    }
    state.counters["shown"] = double(page->grSearch->model()->rowCount());
}

} // namespace

#define PENRICOT_WINDOW_BENCH(name)                                                                \
    BENCHMARK(name)                                                                                \
        ->Arg(100'000)                                                                             \
        ->Arg(1'000'000)                                                                           \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

PENRICOT_WINDOW_BENCH(BM_OpenToFilledWindow)->Iterations(3);
PENRICOT_WINDOW_BENCH(BM_MonthSwitch);
PENRICOT_WINDOW_BENCH(BM_SearchTransactions);
PENRICOT_WINDOW_BENCH(BM_SearchAllDates);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
