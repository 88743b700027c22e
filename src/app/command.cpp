#include "app/command.h"

#include "data/data_module.h"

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

TSqlConnection &CommandConnection(Tdm &dm)
{
    return dm.Connection();
}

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

QString Counted(int count, const QString &one, const QString &many)
{
    return count == 1 ? QStringLiteral("1 ") + one
                      : QString::number(count) + QLatin1Char(' ') + many;
}

} // namespace Commands
