// Whole-process runs of penricot-cli on the shared generated files: the statement command on
// 100 000-transaction OFX, QIF and CSV statements and the totals command on a budget file of
// 1 000 000 transactions. Each iteration starts the program with its output thrown away; the
// time is the wall time from start to exit, and "peak_MiB" is the largest resident size the
// program reached, "cpu_ms" its processor time (median). PENRICOT_CLI names another penricot-cli to
// measure (an older build).

#include "bench_floor.h"
#include "budget_generator.h"
#include "statement_generator.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

QString cliProgram()
{
    const char *other = std::getenv("PENRICOT_CLI");
    return other && *other ? QString::fromLocal8Bit(other) : QStringLiteral(PENRICOT_CLI_PATH);
}

struct RunResult
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // user and system time: steadier than wall time on a busy machine
    double peakMiB = 0;
};

// A child inherits the peak resident size of the process that starts it, so the programs are
// started by a small helper process forked before the benchmark grows (it has generated files of
// many megabytes by then). Requests and answers travel over two pipes.
struct Spawner
{
    int request = -1;
    int answer = -1;
};
Spawner g_spawner;

RunResult spawnAndWait(const std::vector<QByteArray> &storage)
{
    std::vector<char *> argv;
    for (const QByteArray &a : storage)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            result.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            result.peakMiB = double(usage.ru_maxrss) / 1024.0;
            result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

bool readAll(int fd, void *data, size_t size)
{
    auto *p = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const void *data, size_t size)
{
    const auto *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void startSpawner()
{
    int toSpawner[2];
    int fromSpawner[2];
    if (pipe(toSpawner) != 0 || pipe(fromSpawner) != 0)
        return;
    if (fork() == 0) {
        close(toSpawner[1]);
        close(fromSpawner[0]);
        for (;;) {
            quint32 size = 0;
            if (!readAll(toSpawner[0], &size, sizeof size))
                _exit(0);
            QByteArray text(qsizetype(size), Qt::Uninitialized);
            if (!readAll(toSpawner[0], text.data(), size))
                _exit(0);
            std::vector<QByteArray> storage;
            for (const QByteArray &a : text.split('\0'))
                storage.push_back(a);
            const RunResult r = spawnAndWait(storage);
            if (!writeAll(fromSpawner[1], &r, sizeof r))
                _exit(0);
        }
    }
    close(toSpawner[0]);
    close(fromSpawner[1]);
    g_spawner = {toSpawner[1], fromSpawner[0]};
}

// Runs the program (penricot-cli when empty) with the arguments, output to /dev/null; waits for
// it.
RunResult runOnce(const QStringList &arguments, const QString &program = QString())
{
    QByteArray text = (program.isEmpty() ? cliProgram() : program).toLocal8Bit();
    for (const QString &a : arguments)
        text += '\0' + a.toLocal8Bit();
    const quint32 size = quint32(text.size());
    RunResult r;
    if (!writeAll(g_spawner.request, &size, sizeof size) ||
        !writeAll(g_spawner.request, text.constData(), size) ||
        !readAll(g_spawner.answer, &r, sizeof r))
        return {};
    return r;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// With a floor (a program and its arguments doing the same work the plainest way), each
// iteration runs it too, and "floor_cpu_ms", "floor_peak_MiB" and "ratio" (of the processor
// times' medians) are reported beside the figures.
void measure(benchmark::State &state, const QStringList &arguments,
             const QStringList &floor = QStringList())
{
    double peak = 0;
    double floorPeak = 0;
    std::vector<double> cpu;
    std::vector<double> floorCpu;
    for (auto _ : state) {
        const RunResult r = runOnce(arguments);
        if (!r.ok) {
            state.SkipWithError("penricot-cli failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peakMiB);
        cpu.push_back(r.cpuSeconds);
        if (!floor.isEmpty()) {
            const RunResult f = runOnce(floor.mid(1), floor.first());
            if (!f.ok) {
                state.SkipWithError("the floor program failed");
                return;
            }
            floorPeak = std::max(floorPeak, f.peakMiB);
            floorCpu.push_back(f.cpuSeconds);
        }
    }
    state.counters["peak_MiB"] = peak;
    state.counters["cpu_ms"] = median(cpu) * 1000.0;
    if (!floor.isEmpty()) {
        state.counters["floor_cpu_ms"] = median(floorCpu) * 1000.0;
        state.counters["floor_peak_MiB"] = floorPeak;
        state.counters["ratio"] = median(floorCpu) > 0 ? median(cpu) / median(floorCpu) : 0.0;
    }
}

QString sqliteShell()
{
    return QStringLiteral("/usr/bin/sqlite3");
}

void BM_CliStatement(benchmark::State &state, const char *extension)
{
    const QString file = CachedStatementFile(QString::fromLatin1(extension), 100'000);
    state.counters["file_MiB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    measure(state, {QStringLiteral("statement"), file});
}

void BM_CliTotals(benchmark::State &state)
{
    const QString file = CachedBudgetFile(QStringLiteral("cli"), int(state.range(0)));
    // The first open of a generated file may build what later opens reuse; not measured.
    runOnce({QStringLiteral("totals"), file, QStringLiteral("--month"), QStringLiteral("2014-12")});
    measure(state,
            {QStringLiteral("totals"), file, QStringLiteral("--month"), QStringLiteral("2014-12")});
}

// A month of 1 000 000 transactions exported as CSV; the floor is the engine's shell writing the
// same rows and columns with ".mode csv".
void BM_CliExportMonth(benchmark::State &state)
{
    const QString file = CachedBudgetFile(QStringLiteral("cli-month"), int(state.range(0)), 1);
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("month.csv"));
    measure(
        state,
        {QStringLiteral("export"), file, QStringLiteral("--table"), QStringLiteral("transactions"),
         QStringLiteral("--month"), QStringLiteral("2005-01"), QStringLiteral("--out"), out},
        {sqliteShell(), QStringLiteral("-readonly"), QStringLiteral("-csv"), file,
         QStringLiteral("SELECT t.tdate, c.name, t.notes, t.inflow, t.outflow FROM "
                        "transactions t LEFT JOIN categories c ON c.catid=t.catid WHERE "
                        "t.tdate >= '2005-01-01' AND t.tdate < '2005-02-01' ORDER BY t.tdate")});
    state.counters["csv_MiB"] = double(QFileInfo(out).size()) / (1024.0 * 1024.0);
}

// A 100 000-line statement imported into a copy of the 1 000 000-transaction file. The floor is
// the engine's shell inserting as many rows into another copy with one prepared statement.
void BM_CliImport(benchmark::State &state)
{
    const QString source = CachedBudgetFile(QStringLiteral("cli"), int(state.range(0)));
    const QString statement = CachedStatementFile(QStringLiteral("qif"), 100'000);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("import.pnrc"));
    const QString floorSql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) INSERT "
        "INTO transactions (tdate, inflow, outflow, catid, typeid, atid, notes, reference, "
        "stamp) SELECT date('2023-01-01', '+'||(i%730)||' days'), 0, i*100, 0, 1, 0, 'PAYEE "
        "'||i, 'REF'||i, '2026-12-13 12:00:00' FROM n");
    double peak = 0;
    std::vector<double> cpu;
    std::vector<double> floorCpu;
    for (auto _ : state) {
        QFile::remove(file);
        QFile::copy(source, file);
        const RunResult r = runOnce({QStringLiteral("import"), file, statement});
        if (!r.ok) {
            state.SkipWithError("penricot-cli failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peakMiB);
        cpu.push_back(r.cpuSeconds);
        QFile::remove(file);
        QFile::copy(source, file);
        const RunResult f = runOnce({file, floorSql}, sqliteShell());
        if (!f.ok) {
            state.SkipWithError("the floor program failed");
            return;
        }
        floorCpu.push_back(f.cpuSeconds);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["cpu_ms"] = median(cpu) * 1000.0;
    state.counters["floor_cpu_ms"] = median(floorCpu) * 1000.0;
    state.counters["ratio"] = median(floorCpu) > 0 ? median(cpu) / median(floorCpu) : 0.0;
}

// The process doing nothing but starting: the fixed cost every figure above includes.
void BM_CliStartOnly(benchmark::State &state)
{
    measure(state, {QStringLiteral("--help")});
}

} // namespace

BENCHMARK_CAPTURE(BM_CliStatement, ofx, "ofx")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_CliStatement, qif, "qif")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_CliStatement, csv, "csv")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CliTotals)
    ->Apply(FileSizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CliExportMonth)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CliImport)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CliStartOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    startSpawner();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
