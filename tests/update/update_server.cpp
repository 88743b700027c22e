/*
 * Runs a local HTTP or HTTPS server whose replies come from the public routes table, keyed by
 * request path. For TLS, TrustTestCertificate must succeed before listen, because listen copies
 * the certificate and key it leaves in the file-scope globals. Each accepted socket feeds serve,
 * which buffers bytes until the header ends, appends the path to requested and writes a reply
 * shaped by the route's mode. Paths with no route get a 404.
 */
#include "update_server.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
QSslCertificate g_certificate;
QSslKey g_key;
QTemporaryDir *g_folder = nullptr;
} // namespace

TestUpdateServer::TestUpdateServer(bool tls, QObject *parent)
    : QObject(parent)
    , m_tls(tls)
{}

TestUpdateServer::~TestUpdateServer() = default;

bool TestUpdateServer::TrustTestCertificate(QString *error)
{
    // Only the first successful call generates anything; later calls return at once because the
    // certificate stays in the global.
    if (!g_certificate.isNull())
        return true;
    // Static, so the PEM files outlive this call and last until the process exits.
    static QTemporaryDir folder;
    g_folder = &folder;
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    const QString cert = folder.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Fails if openssl runs past 60 seconds or exits non-zero, passing on its stderr text.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl could not make a certificate: ") +
                 QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    QFile certFile(cert), keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificate");
        return false;
    }
    g_certificate = QSslCertificate(&certFile, QSsl::Pem);
    g_key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    if (g_certificate.isNull() || g_key.isNull()) {
        *error = QStringLiteral("the certificate or key does not load");
        return false;
    }
    // Changing the process-wide default makes later sockets built from it accept this certificate,
    // and listen copies the same default.
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(g_certificate);
    QSslConfiguration::setDefaultConfiguration(trusted);
    return true;
}

bool TestUpdateServer::listen()
{
    if (m_tls) {
        auto *server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(g_certificate);
        config.setPrivateKey(g_key);
        server->setSslConfiguration(config);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestUpdateServer::accept);
    // No port is given, so the system picks a free one on loopback; port() reports it.
    return m_server->listen(QHostAddress::LocalHost);
}

quint16 TestUpdateServer::port() const
{
    return m_server->serverPort();
}

QString TestUpdateServer::base(const QString &host) const
{
    return QStringLiteral("%1://%2:%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port());
}

void TestUpdateServer::accept()
{
    // Loops because a single signal can stand for several waiting connections.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        // Bytes that arrived before readyRead was connected would not raise it again, so they are
        // served now.
        if (socket->bytesAvailable() > 0)
            serve(socket);
    }
}

void TestUpdateServer::serve(QTcpSocket *socket)
{
    // The socket property carries a partial request across readyRead calls until the blank line
    // ends the headers.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    // Cleared so a later request on the same socket starts from empty.
    socket->setProperty("request", QByteArray());
    // "GET /a?x=1 HTTP/1.1" gives path "/a?x=1", so a query string must be part of the route key.
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = first.size() > 1 ? QString::fromLatin1(first.at(1)) : QString();
    requested << path;
    const auto found = routes.constFind(path);
    const Route route =
        found != routes.constEnd() ? *found : Route{404, "not here", {}, Mode::Normal};
    // The path is already recorded, but no reply is written and the socket stays open.
    if (route.mode == Mode::Stall)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
    // Always the full body length, so in the half modes the client sees a short body.
    head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    if (!route.location.isEmpty())
        head += "Location: " + route.location + "\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    socket->write(head);
    if (route.mode == Mode::Trickle) {
        auto *timer = new QTimer(socket);
        // Shared so the copied lambda keeps one running count across timeouts.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, body = route.body, sent, timer] {
            // A 40 KiB body goes out as 16, 16 and 8 KiB, 20 ms apart, then the socket closes.
            socket->write(body.mid(*sent, 16 * 1024));
            *sent += 16 * 1024;
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(20);
        return;
    }
    if (route.mode == Mode::CutHalf || route.mode == Mode::StallHalf) {
        // Odd sizes round down, so a 5-byte body sends 2 bytes.
        socket->write(route.body.left(route.body.size() / 2));
        socket->flush();
        if (route.mode == Mode::CutHalf)
            socket->disconnectFromHost();
        return;
    }
    socket->write(route.body);
    socket->disconnectFromHost();
}
