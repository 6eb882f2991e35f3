#include "app/SingleInstance.h"

#include "base/Diagnostics.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr int kAnswerMs = 2000;

// A copy that answers on the socket, told to come to the front.
bool askRunningCopy(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    socket.disconnectFromServer();
    return true;
}
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    m_path = QDir(dir).filePath(name);
    // Only this user may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            // The line may be there already, come later, or be all that is left when the other
            // side has gone: each of these reads it.
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket] { readRequest(socket); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                readRequest(socket);
                socket->deleteLater();
            });
            readRequest(socket);
        }
    });
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        if (socket->readLine() == kActivate) {
            qCInfo(lcApp) << "Another launch asked for the window: bringing it to the front";
            emit activationRequested();
        }
    }
}

bool SingleInstance::handOverToRunningInstance()
{
    // Two launches at once must not both find no copy and both listen: the lock orders them.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kAnswerMs * 2))
        qCWarning(lcApp) << "Could not lock" << lock.fileName() << "- starting anyway";

    if (askRunningCopy(m_path)) {
        qCInfo(lcApp)
            << "Pellora Companion is already running: its window was brought to the front";
        return true;
    }
    // Nobody answers: the socket is left from a copy that ended without removing it.
    QLocalServer::removeServer(m_path);
    if (!m_server.listen(m_path))
        qCWarning(lcApp) << "Cannot listen on" << m_path << ":" << m_server.errorString()
                         << "- a second launch will start a second copy";
    return false;
}
