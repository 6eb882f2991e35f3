#include "app/SingleInstance.h"

#include "base/Diagnostics.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr int kAnswerMs = 2000;
// A request is one short line; anything longer is not one of ours.
constexpr qint64 kMaxRequest = 64;

// A real folder (not a link to one) of this user that no one else may enter.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// Makes `path` with mode 0700 unless it is there already; one of ours with looser rights is
// tightened. Anything else at that place (another user's folder, a link) is not used.
bool makePrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return isPrivateFolder(path);
}

// The runtime folder when it is ours and private (as the desktop makes it), else a folder of the
// app's own in the temporary folder, else in the user's cache. Without XDG_RUNTIME_DIR a shared
// /tmp is where another user could otherwise stand in for the running copy.
QString privateFolder(const QString& socketName)
{
    const auto fits = [&](const QString& dir) {
        return QFile::encodeName(QDir(dir).filePath(socketName)).size() <
               qsizetype(sizeof(sockaddr_un::sun_path));
    };
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (isPrivateFolder(QFile::encodeName(runtime)) && fits(runtime))
            return runtime;
        qCWarning(lcApp).noquote()
            << "XDG_RUNTIME_DIR" << runtime
            << "is not a private folder of this user: not used for the single-instance socket";
    }
    const QString own = QStringLiteral("pellora-companion-%1").arg(::geteuid());
    const QString inTemp = QDir(QDir::tempPath()).filePath(own);
    if (fits(inTemp) && makePrivateFolder(QFile::encodeName(inTemp)))
        return inTemp;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString inCache = QDir(cache).filePath(QStringLiteral("pellora-companion"));
    if (!cache.isEmpty() && QDir().mkpath(cache) && fits(inCache) &&
        makePrivateFolder(QFile::encodeName(inCache)))
        return inCache;
    return {};
}

std::optional<uid_t> peerUid(qintptr descriptor)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return std::nullopt;
    return cred.uid;
}

// A socket of this user at `path`: never a link, a file or a folder put in its place.
bool isOurSocket(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == ::geteuid();
}

// A copy of this user that answers on the socket, told to come to the front.
bool askRunningCopy(const QString& path)
{
    if (!isOurSocket(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    if (peerUid(socket.socketDescriptor()) != ::geteuid()) {
        qCWarning(lcApp).noquote()
            << "The listener on" << path << "belongs to another user: not asked";
        socket.abort();
        return false;
    }
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

// Whatever is at the socket's place and is not a socket (a link, a file, a folder) is moved out
// of the way without being followed; a socket there is left from a copy that has gone.
void clearSocketPlace(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return;
    if (S_ISSOCK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        if (!S_ISSOCK(st.st_mode))
            qCWarning(lcApp).noquote() << path << "is not a socket: removed, not followed";
        ::unlink(name.constData());
        return;
    }
    const QByteArray aside = name + ".not-a-socket-" + QByteArray::number(::getpid());
    qCWarning(lcApp).noquote() << path << "is a folder, not a socket: moved to"
                               << QFile::decodeName(aside);
    ::rename(name.constData(), aside.constData());
}
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent)
{
    const QString folder = privateFolder(name);
    if (!folder.isEmpty())
        m_path = QDir(folder).filePath(name);
    // Only this user may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            accept(socket);
    });
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::accept(QLocalSocket* socket)
{
    const std::optional<uid_t> uid = peerUid(socket->socketDescriptor());
    if (uid != ::geteuid() || m_clients >= kMaxClients) {
        if (uid != ::geteuid())
            qCWarning(lcApp) << "Refused a connection on the single-instance socket from user id"
                             << (uid ? qint64(*uid) : -1);
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_clients;
    connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
    // Qt buffers no more than a request's length; the rest waits in the kernel.
    socket->setReadBufferSize(kMaxRequest);
    // The line may be there already, come later, or be all that is left when the other side has
    // gone: each of these reads it. A sender that never finishes its line is cut off.
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        readRequest(socket);
        socket->deleteLater();
    });
    QTimer::singleShot(kAnswerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    readRequest(socket);
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        if (socket->readLine(kMaxRequest + 1) == kActivate) {
            qCInfo(lcApp) << "Another launch asked for the window: bringing it to the front";
            emit activationRequested();
        }
    }
    if (socket->bytesAvailable() >= kMaxRequest) {
        socket->abort();
        socket->deleteLater();
    }
}

bool SingleInstance::listen()
{
    clearSocketPlace(m_path);
    if (m_server.listen(m_path))
        return true;
    qCWarning(lcApp) << "Cannot listen on" << m_path << ":" << m_server.errorString()
                     << "- later launches cannot bring this window to the front";
    return false;
}

bool SingleInstance::handOverToRunningInstance()
{
    if (m_path.isEmpty()) {
        qCWarning(lcApp) << "No private folder for the single-instance socket - a second launch "
                            "will start a second copy";
        return false;
    }
    // The lock is held as long as this copy runs: a later launch knows from it alone that a copy
    // runs, whatever happens to the socket. A copy that ended without unlocking leaves a lock
    // naming a process that is gone, which is taken over.
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        if (askRunningCopy(m_path)) {
            // A copy that did not lock (it ran before the lock was kept).
            qCInfo(lcApp)
                << "Pellora Companion is already running: its window was brought to the front";
            return true;
        }
        listen();
        return false;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcApp) << "Could not lock" << m_lock->fileName() << "- starting anyway";
        listen();
        return false;
    }
    // The copy that holds the lock may still be starting: ask it for a while.
    const QDeadlineTimer deadline(kAnswerMs * 2);
    do {
        if (askRunningCopy(m_path)) {
            qCInfo(lcApp)
                << "Pellora Companion is already running: its window was brought to the front";
            return true;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    qCWarning(lcApp) << "Pellora Companion is already running, but its window did not answer";
    return true;
}
