#pragma once

#include "store/change_history.h"
#include "store/sql_engine.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

class Tdm;

// The one error a command raises: a message a user can read, and what kind of failure it was
// (the engine's kinds: busy, read-only, not connected ...). Refusals of the command itself
// (a category that no longer exists, an occurrence already stored) are of kind Refused.
class TCommandError : public std::runtime_error
{
public:
    enum class Kind
    {
        Refused, // the command's own check said no; nothing was changed
        Engine,  // the engine failed (see engineKind)
    };
    explicit TCommandError(const QString &message, Kind kind = Kind::Refused,
                           TDatabaseError::Kind engineKind = TDatabaseError::Kind::Engine,
                           int engineCode = 0);

    Kind kind() const { return m_kind; }
    TDatabaseError::Kind engineKind() const { return m_engineKind; }
    // The engine's own result code (0 for refusals).
    int engineCode() const { return m_engineCode; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
    TDatabaseError::Kind m_engineKind;
    int m_engineCode;
};

// What a command changed: its name as a user reads it ("Delete 3 transactions"), the ids it
// made or touched, and how many rows that is.
struct TCommandResult
{
    QString Name;
    QList<int> Ids;
    int Count = 0;
};

namespace Commands {

// Throws TCommandError (kind Engine, NotConnected) when no budget file is open.
void RequireOpen(Tdm &dm);
// The engine transaction of a command: the write lock is taken before anything is read, so every
// check the command makes still holds when it writes. Inside a running command it is a
// savepoint of that command.
TSqlConnection &CommandConnection(Tdm &dm);
[[noreturn]] void RethrowAsCommandError();
// Opens the command's engine transaction in `transaction`. When another process replaced the
// file meanwhile (a password change, a compaction, a restore), the new file is opened with the
// same password and the transaction begun there; when it cannot be opened the command fails
// with a TCommandError that says so, and nothing was written anywhere.
void Begin(Tdm &dm, std::optional<TSqlTransaction> &transaction);
// Opens the file now at the path when another process replaced the open one; throws
// TCommandError when it cannot (see Begin).
void ReopenReplaced(Tdm &dm);

// The name a command's result gives its change in the history.
inline QString ChangeName(const TCommandResult &result)
{
    return result.Name;
}
template <class Result>
QString ChangeName(const Result &)
{
    return QString();
}
// Stores the change the command made in the file's history (named `name`, unless the command
// named it with NameChange), dropping what could be redone and the oldest entries beyond the
// kept number (setting History\Keep).
void FinishRecording(Tdm &dm, ChangeHistory::TRecorder &recorder, const QString &name);
// Names the change of the running command in the history ("Import 120 lines from s.ofx").
void NameChange(Tdm &dm, const QString &name);
// The number of changes a file keeps in its history.
int KeptChanges(Tdm &dm);

// Runs `work` as one command: one engine transaction, committed when `work` returns, rolled
// back when it throws. What it changed is recorded in the file's history in the same
// transaction. Every error leaves as TCommandError.
template <class Work>
auto Run(Tdm &dm, Work &&work) -> decltype(work())
{
    try {
        RequireOpen(dm);
        std::optional<TSqlTransaction> transaction;
        Begin(dm, transaction);
        ChangeHistory::TRecorder recorder(CommandConnection(dm));
        if constexpr (std::is_void_v<decltype(work())>) {
            std::forward<Work>(work)();
            FinishRecording(dm, recorder, QString());
            transaction->Commit();
        } else {
            auto result = std::forward<Work>(work)();
            FinishRecording(dm, recorder, ChangeName(result));
            transaction->Commit();
            return result;
        }
    } catch (...) {
        RethrowAsCommandError();
    }
}

// "1 transaction", "3 transactions".
QString Counted(int count, const QString &one, const QString &many);

} // namespace Commands
