#pragma once

#include <QString>

// Replacing the installed program by a downloaded one: the downloaded program is started with
// "setup <installed path>", copies itself over the installed file and starts it.
class TSelfUpdater
{
public:
    // Copies `source` over `destination`, up to four attempts a second apart. Only when this
    // process may replace the destination (it runs elevated, or the file is the user's own).
    static bool CopyMe(const QString &source, const QString &destination, int waitMs = 1000);
    // Starts the program at `path` when it exists.
    static bool StartMe(const QString &path, int waitMs = 500);
};
