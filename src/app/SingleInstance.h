#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One copy of the app per user session. The first launch holds a lock file and listens on a
// local socket, both in a folder only this user can enter; a later launch finds the lock held,
// asks the running copy through the socket to bring its window to the front, and exits: a second
// copy could not bind the touch port, yet its window would say that touch is on. A lock or
// socket left behind by a copy that crashed is taken over.
//
// Nothing else on the machine is trusted: a folder, socket or listener of another user is never
// used, a symbolic link or other file at the socket's place is never followed, both ends check
// the other's user id, and a request is one short line read within a deadline.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's file name in the private folder.
    explicit SingleInstance(QString name = QStringLiteral("pellora-companion.socket"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy runs (and has been asked to come to the front): this one should
    // exit. Otherwise this copy now answers later launches (activationRequested()).
    bool handOverToRunningInstance();

    // Where the socket is: XDG_RUNTIME_DIR when it is this user's and private, else a private
    // folder of the app's own. Empty when no private folder could be had.
    QString socketPath() const { return m_path; }

    // How many requests may be read at the same time; more connections are closed at once.
    static constexpr int kMaxClients = 8;

signals:
    // Another launch asked for this copy's window.
    void activationRequested();

private:
    void accept(QLocalSocket* socket);
    void readRequest(QLocalSocket* socket);
    bool listen();

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    int m_clients = 0;
};
