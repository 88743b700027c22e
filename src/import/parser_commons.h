#pragma once

#include "import/parsed_transaction.h"

#include <functional>
#include <memory>
#include <vector>

// How a reader reports to the one who asked for the file. Load modes of TLoadCallback.
namespace LoadMode {
enum : int
{
    Start = 0,
    Progress = 1,
    End = 2
};
}

// Mode Start once before reading; mode Progress before each unit of work with the count of
// transactions so far (reading stops when it returns false); mode End once at the end, also when
// reading stopped early or failed.
using TLoadCallback = std::function<bool(int loadmode, int progress)>;
// One finished record; the receiver takes it over.
using TImportItemCallback = std::function<void(std::unique_ptr<TParsedTransaction>)>;
// The date layout changed and the reader starts again: everything delivered so far is void.
using TImportResetCallback = std::function<void()>;

// Calls the load callback with mode End when it goes out of scope, on every path.
class TLoadEndGuard
{
public:
    explicit TLoadEndGuard(const TLoadCallback &load)
        : m_load(load)
    {}
    ~TLoadEndGuard()
    {
        if (m_load)
            m_load(LoadMode::End, 0);
    }
    TLoadEndGuard(const TLoadEndGuard &) = delete;
    TLoadEndGuard &operator=(const TLoadEndGuard &) = delete;

private:
    const TLoadCallback &m_load;
};

inline bool CallLoad(const TLoadCallback &load, int mode, int progress)
{
    return load ? load(mode, progress) : true;
}

// Hands the lines read to the receiver, each once, and lets accounts without lines go; the
// number of lines. The lines are taken out first: a receiver may free a line and with it an
// account's list entry.
template <class Accounts>
int DeliverLines(std::vector<std::unique_ptr<TParsedTransaction>> &pending,
                 const TImportItemCallback &item, Accounts &accounts)
{
    std::vector<std::unique_ptr<TParsedTransaction>> lines = std::move(pending);
    pending.clear();
    const int count = int(lines.size());
    for (auto &line : lines) {
        if (item)
            item(std::move(line));
    }
    lines.clear();
    accounts.clear(); // accounts with lines live on; empty ones go
    return count;
}
