/*
 * Shared pieces of the command machinery. These are error conversion, the transaction start with
 * retries for a replaced file, history naming and the number of kept changes. Run in the header
 * calls RequireOpen, Begin, FinishRecording and RethrowAsCommandError in that order.
 */
#include "app/command.h"

#include "data/data_module.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"

#include <QDir>

// The message is held as UTF-8 in runtime_error, and message() turns it back into a QString.
TCommandError::TCommandError(const QString &message, Kind kind, TDatabaseError::Kind engineKind,
                             int engineCode)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_engineKind(engineKind)
    , m_engineCode(engineCode)
{}

namespace Commands {

void RequireOpen(Tdm &dm)
{
    if (!dm.CheckConnection())
        throw TCommandError(QStringLiteral("No budget file is open."), TCommandError::Kind::Engine,
                            TDatabaseError::Kind::NotConnected);
}

// Every part of a command uses this same connection, so the recorder and the work share the
// transaction opened by Begin.
TSqlConnection &CommandConnection(Tdm &dm)
{
    return dm.Connection();
}

// Turns a failed reopen into a Replaced-kind error that keeps the engine's code.
void ReopenReplaced(Tdm &dm)
{
    try {
        dm.ReopenReplacedFile();
    } catch (const TDatabaseError &e) {
        throw TCommandError(
            QStringLiteral("The budget file \"%1\" was replaced by another program (a password "
                           "change, a compaction or a restore) and the new file cannot be opened "
                           "here: %2 Nothing was saved; open the file again.")
                .arg(QDir::toNativeSeparators(dm.ConnectionParameters().FileName), e.message()),
            TCommandError::Kind::Engine, TDatabaseError::Kind::Replaced, e.engineCode());
    }
}

// Only Replaced errors are retried: attempts 1 and 2 reopen the file and try again, and on attempt
// 3 the original error is rethrown.
void Begin(Tdm &dm, std::optional<TSqlTransaction> &transaction)
{
    // A file replaced again and again (a loop of compactions) is given up on after a few tries.
    for (int attempt = 1;; ++attempt) {
        try {
            transaction.emplace(CommandConnection(dm));
            return;
        } catch (const TDatabaseError &e) {
            if (e.kind() != TDatabaseError::Kind::Replaced || attempt == 3)
                throw;
        }
        ReopenReplaced(dm);
    }
}

// Must be called from inside a catch block. Command errors pass through, engine errors keep their
// kind and code, and other std exceptions become Engine errors.
void RethrowAsCommandError()
{
    try {
        throw;
    } catch (const TCommandError &) {
        throw;
    } catch (const TDatabaseError &e) {
        throw TCommandError(e.message(), TCommandError::Kind::Engine, e.kind(), e.engineCode());
    } catch (const std::exception &e) {
        throw TCommandError(QString::fromUtf8(e.what()), TCommandError::Kind::Engine);
    }
}

int KeptChanges(Tdm &dm)
{
    const TSettingsStore *settings = dm.Settings();
    // Falls back to DefaultKeep when the data module has no settings store; the bounds 1 and
    // 100000 are passed to ReadInteger.
    return settings ? settings->ReadInteger(Ini::HistoryKeep, ChangeHistory::DefaultKeep, 1, 100000)
                    : ChangeHistory::DefaultKeep;
}

void FinishRecording(Tdm &dm, ChangeHistory::TRecorder &recorder, const QString &name)
{
    // An unnamed change is recorded as "Change".
    recorder.Finish(name.isEmpty() ? QStringLiteral("Change") : name, KeptChanges(dm));
}

void NameChange(Tdm &dm, const QString &name)
{
    // Outside a running command no recorder exists, and the call does nothing.
    if (ChangeHistory::TRecorder *recorder = ChangeHistory::TRecorder::Current(dm.Connection()))
        recorder->SetDescription(name);
}

QString Counted(int count, const QString &one, const QString &many)
{
    // Only exactly 1 takes the singular form: 0 gives "0 transactions".
    return count == 1 ? QStringLiteral("1 ") + one
                      : QString::number(count) + QLatin1Char(' ') + many;
}

} // namespace Commands
