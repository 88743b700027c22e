#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// At most one running program per user and settings folder. The first instance listens on a
// local socket; a later one hands its command line over and is told to end.
class TSingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    // `key` separates independent setups (different settings folders); by default the
    // settings folder of this user.
    explicit TSingleInstanceGuard(const QString &key = QString(), QObject *parent = nullptr);
    ~TSingleInstanceGuard() override;

    // True when this process is the first instance (and now listens). False when another
    // instance runs: the command line was handed to it and this process should exit with 0.
    bool TryBecomePrimary(const QStringList &arguments);

    QString serverName() const { return m_name; }
    // Stops listening, so that a program started next becomes the first instance.
    void Release();

    // The budget file a command line asks to open ("penricot FILE", as the desktop starts it
    // for a double-clicked file): its absolute path when it names an existing .pnrc or .mdb
    // file, else empty.
    static QString BudgetFileArgument(const QStringList &arguments);

signals:
    // Another start was attempted; its command line, file paths made absolute (bring the
    // window to the front).
    void SecondInstanceStarted(const QStringList &arguments);
    // That start named a budget file to open (after SecondInstanceStarted).
    void FileOpenRequested(const QString &fileName);

private:
    void readConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
