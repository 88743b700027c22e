/*
 * Test helper that records what a statement reader hands back through its callbacks, and writes
 * input files into a temporary directory. The callbacks capture the harness by pointer, so the
 * harness must outlive the reading it is passed to. The reset callback empties the collected
 * items, and the load callback can cut a reading short.
 */
#pragma once

#include "import/parser_commons.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Collects what a reader delivers, as the review dialog would.
struct ReaderHarness
{
    std::vector<std::unique_ptr<TParsedTransaction>> items;
    int resets = 0;
    QList<int> loadModes;
    int stopAfterProgress = -1; // answer false to the n-th progress call (0-based)
    int progressCalls = 0;

    TImportItemCallback item()
    {
        return [this](std::unique_ptr<TParsedTransaction> t) { items.push_back(std::move(t)); };
    }
    TImportResetCallback reset()
    {
        return [this] {
            ++resets;
            items.clear();
        };
    }
    TLoadCallback load()
    {
        return [this](int mode, int) {
            loadModes.append(mode);
            if (mode != LoadMode::Progress)
                return true;
            // With stopAfterProgress 2, calls 0 and 1 answer true and call 2 answers false. A
            // negative value never stops, and progressCalls is then never counted.
            return stopAfterProgress < 0 || progressCalls++ < stopAfterProgress;
        };
    }
    const TParsedTransaction &at(size_t i) const { return *items.at(i); }
};

// Returns an empty string if the file cannot be opened for writing, otherwise its full path inside
// dir.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return path;
}
