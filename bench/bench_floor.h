#pragma once

// A figure beside its floor: the same work done the plainest way the engine allows, measured in
// the same run, so that the ratio holds on a busy machine where the times themselves do not.

#include <benchmark/benchmark.h>

extern char **environ;

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Processor time of the whole process in seconds: steadier than wall time on a shared machine.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The file sizes of the benchmarks that show a cost not growing with the file: 100 000 and
// 1 000 000 transactions, and 10 000 000 with PENRICOT_BENCH_10M=1 (its file takes minutes to
// generate; keep it between runs with PENRICOT_BENCH_CACHE).
inline void FileSizes(benchmark::internal::Benchmark *b)
{
    b->Arg(100'000)->Arg(1'000'000);
    if (qEnvironmentVariableIntValue("PENRICOT_BENCH_10M") > 0)
        b->Arg(10'000'000);
}

// A program run to completion with its output thrown away: processor seconds (user and system)
// and peak resident MiB; a negative time when it failed. A child starts with the resident size of
// the process that starts it, so the peak is only meaningful from a small process.
struct TProgramRun
{
    double cpuSeconds = -1;
    double peakMiB = 0;
};

inline TProgramRun RunProgram(const QStringList &arguments)
{
    std::vector<QByteArray> storage;
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    TProgramRun result;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0) {
            result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            result.peakMiB = double(usage.ru_maxrss) / 1024.0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// Collects the processor seconds of each iteration (as the benchmark's manual time) and of the
// floor; reports "floor_ms" and "ratio", the medians' quotient.
class TFloorReport
{
public:
    void Figure(benchmark::State &state, double seconds)
    {
        state.SetIterationTime(seconds);
        m_figures.push_back(seconds);
    }
    void Floor(double seconds) { m_floors.push_back(seconds); }
    void Report(benchmark::State &state)
    {
        const double figure = median(m_figures);
        const double floor = median(m_floors);
        state.counters["floor_ms"] = floor * 1000.0;
        state.counters["ratio"] = floor > 0 ? figure / floor : 0.0;
    }

private:
    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::vector<double> m_figures;
    std::vector<double> m_floors;
};
