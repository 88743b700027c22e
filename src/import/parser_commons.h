#pragma once

#include "import/parsed_transaction.h"

#include <functional>
#include <memory>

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
