#include "shell/settings_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A write flushes the whole file; this shows what one write costs with a realistic file.
static void BM_SettingsWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    TSettingsStore store(dir.filePath(QStringLiteral("penricot.ini")));
    store.AutoFlush = false;
    for (int i = 0; i < state.range(0); ++i)
        store.WriteString(QStringLiteral("Section%1\\Key").arg(i % 40) + QString::number(i),
                          QStringLiteral("value %1").arg(i));
    store.AutoFlush = true;
    int n = 0;
    for (auto _ : state)
        store.WriteInteger(QStringLiteral("launches"), ++n);
}
BENCHMARK(BM_SettingsWrite)->Arg(100)->Arg(2000);

BENCHMARK_MAIN();
