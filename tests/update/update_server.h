#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>

class QTcpServer;
class QTcpSocket;

// A small HTTP(S) server on 127.0.0.1 that answers each path as a route says. With TLS its
// certificate is made for this run and trusted by this test process alone.
class TestUpdateServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode
    {
        Normal,
        Stall,     // accepts the request and never answers
        CutHalf,   // announces the whole body, sends half of it and closes
        StallHalf, // sends half of the body, then nothing
        Trickle,   // sends the body in small pieces over a few seconds
    };
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // a Location header (redirects)
        Mode mode = Mode::Normal;
    };

    explicit TestUpdateServer(bool tls = true, QObject *parent = nullptr);
    ~TestUpdateServer() override;

    // Makes a certificate for 127.0.0.1 (openssl) and adds it to this process's trusted
    // certificates; false with `error` when that is not possible.
    static bool TrustTestCertificate(QString *error);

    bool listen();
    quint16 port() const;
    // "https://127.0.0.1:port" (or http for a plain server); `host` replaces the address.
    QString base(const QString &host = QStringLiteral("127.0.0.1")) const;

    QHash<QString, Route> routes;
    QStringList requested; // the paths asked, in order

private:
    void accept();
    void serve(QTcpSocket *socket);

    bool m_tls;
    QTcpServer *m_server = nullptr;
};
