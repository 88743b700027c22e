/*
 * Lets one running copy of the program per user and settings scope receive the command lines of
 * later starts over a local socket. The constructor derives the socket name. TryBecomePrimary
 * either forwards the arguments to a listening instance and returns false, or starts listening and
 * returns true. readConnection reads each forwarded list and emits signals for it, and Release
 * stops listening.
 */
#include "shell/single_instance.h"

#include "shell/utils.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int timeoutMs = 3000;
}

TSingleInstanceGuard::TSingleInstanceGuard(const QString &key, QObject *parent)
    : QObject(parent)
{
    // The name joins the user id with the first 16 hex digits of the SHA-1 of the key, or of the
    // config folder when there is no key. Other users and other config folders therefore get their
    // own socket.
    const QString scope = key.isEmpty() ? GetConfigFolder() : key;
    const QByteArray hash =
        QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_name = QStringLiteral("penricot-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

TSingleInstanceGuard::~TSingleInstanceGuard() = default;

bool TSingleInstanceGuard::TryBecomePrimary(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (socket.waitForConnected(timeoutMs)) {
        // The running instance has another working folder: hand over files as absolute paths.
        QStringList handed = arguments;
        // Index 0, the program, is skipped. Options starting with "-" and names of files that do
        // not exist are passed on unchanged.
        for (qsizetype i = 1; i < handed.size(); ++i) {
            const QFileInfo file(handed.at(i));
            if (!handed.at(i).startsWith(QLatin1Char('-')) && file.exists())
                handed[i] = file.absoluteFilePath();
        }
        QByteArray payload;
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << handed;
        socket.write(payload);
        socket.waitForBytesWritten(timeoutMs);
        // Wait for the first instance to take it before ending.
        socket.waitForReadyRead(timeoutMs);
        socket.disconnectFromServer();
        return false;
    }
    // No one answers: a socket left by a crashed instance may still be there.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    // Only the same user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return true; // cannot guard; run anyway rather than refuse to start
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstanceGuard::readConnection);
    return true;
}

void TSingleInstanceGuard::Release()
{
    if (m_server)
        m_server->close();
}

void TSingleInstanceGuard::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket]() {
            QDataStream stream(socket);
            // The transaction rolls back on a partial list, so the handler runs again on each
            // readyRead until the whole list has arrived.
            stream.startTransaction();
            QStringList arguments;
            stream >> arguments;
            if (!stream.commitTransaction())
                return; // not all of it yet
            // This reply ends the sender's wait in TryBecomePrimary.
            socket->write("ok");
            socket->flush();
            emit SecondInstanceStarted(arguments);
            const QString file = BudgetFileArgument(arguments);
            if (!file.isEmpty())
                emit FileOpenRequested(file);
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        // Bytes that arrived before readyRead was connected are handled now.
        if (socket->bytesAvailable() > 0)
            handle();
    }
}

QString TSingleInstanceGuard::BudgetFileArgument(const QStringList &arguments)
{
    // Only a single argument after the program counts: {"app", "/b/Home.PNRC"} gives
    // "/b/Home.PNRC". An option, a missing file or another suffix gives an empty text.
    if (arguments.size() != 2)
        return {};
    const QFileInfo file(arguments.at(1));
    const QString suffix = file.suffix().toLower();
    if (arguments.at(1).startsWith(QLatin1Char('-')) || !file.isFile() ||
        (suffix != QLatin1String("pnrc") && suffix != QLatin1String("mdb")))
        return {};
    return file.absoluteFilePath();
}
