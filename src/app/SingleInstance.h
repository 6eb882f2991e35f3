#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

// One copy of the app per user session. The first launch listens on a local socket in
// XDG_RUNTIME_DIR; a later launch finds it there, asks it to bring its window to the front, and
// exits: a second copy could not bind the touch port, yet its window would say that touch is
// on. A socket left behind by a copy that crashed is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's file name in the runtime directory.
    explicit SingleInstance(QString name = QStringLiteral("pellora-companion.socket"),
                            QObject* parent = nullptr);

    // True when another copy runs and has been asked to come to the front: this one should exit.
    // Otherwise this copy now answers later launches (activationRequested()).
    bool handOverToRunningInstance();

    // Where the socket is: in XDG_RUNTIME_DIR, or the system's temporary directory without it.
    QString socketPath() const { return m_path; }

signals:
    // Another launch asked for this copy's window.
    void activationRequested();

private:
    void readRequest(QLocalSocket* socket);

    QString m_path;
    QLocalServer m_server;
};
