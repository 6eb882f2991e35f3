#include "HostileHttpDevice.h"

#include "base/MainThread.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr qint64 kEndlessPiece = 64 * 1024;
constexpr qint64 kEndlessQueued = 256 * 1024;

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray replyBytes(const HostileHttpDevice::Plan& plan)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(plan.status) + ' ' + reasonFor(plan.status) +
                      "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(plan.body.size() + plan.fillerBodyBytes) + "\r\n";
    if (plan.headerPaddingBytes > 0)
        head += "X-Padding: " + QByteArray(plan.headerPaddingBytes, 'p') + "\r\n";
    head += "\r\n";
    return head + plan.body + QByteArray(plan.fillerBodyBytes, 'f');
}

qint64 contentLengthOf(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}
} // namespace

class HostileHttpDeviceWorker : public QObject {
public:
    explicit HostileHttpDeviceWorker(HostileHttpDevice& owner) : m_owner(owner)
    {
        m_server.setParent(this); // so that it moves to the device thread with the worker
        connect(&m_server, &QTcpServer::newConnection, this, &HostileHttpDeviceWorker::accept);
    }
    ~HostileHttpDeviceWorker() override
    {
        // While the counters' owner is still whole.
        qDeleteAll(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
    }

    bool listen(const QHostAddress& address, quint16 port)
    {
        if (!m_server.listen(address, port))
            return false;
        m_owner.m_port = m_server.serverPort();
        return true;
    }

    void closeAll()
    {
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* socket : sockets)
            socket->abort();
    }

    void readAgain()
    {
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* socket : sockets) {
            disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            socket->setReadBufferSize(0); // no limit: reading resumes
            socket->readAll();
        }
    }

private:
    struct Request {
        QByteArray head;
        bool headDone = false;
        qint64 bodyLeft = 0;
        qint64 ration = 0; // > 0: at most this much per call
    };

    HostileHttpDevice::Plan plan() const
    {
        QMutexLocker lock(&m_owner.m_mutex);
        return m_owner.m_plan;
    }

    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            ++m_owner.m_connections;
            ++m_owner.m_open;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QObject::destroyed, this, [this] { --m_owner.m_open; });
            connect(socket, &QTcpSocket::bytesWritten, this,
                    [this](qint64 n) { m_owner.m_bytesSent += n; });
            const HostileHttpDevice::Plan p = plan();
            if (p.behaviour == HostileHttpDevice::Behaviour::CloseAtOnce) {
                socket->disconnectFromHost();
                continue;
            }
            if (p.behaviour == HostileHttpDevice::Behaviour::Hang) {
                // Qt stops taking bytes from the kernel once this buffer is full, so the
                // sender's window closes, as with a device that has stopped reading.
                socket->setReadBufferSize(16 * 1024);
                continue;
            }
            auto request = std::make_shared<Request>();
            if (p.readBytesPerSecond > 0) {
                // A slow reader: Qt's buffer stays small, so the kernel's window closes on the
                // sender, and a timer takes a ration every 10 ms.
                socket->setReadBufferSize(64 * 1024);
                request->ration = std::max<qint64>(1, p.readBytesPerSecond / 100);
                auto* timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket,
                        [this, socket, request] { readSome(socket, *request); });
                timer->start(10);
                continue;
            }
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, request] { readSome(socket, *request); });
        }
    }

    void readSome(QTcpSocket* socket, Request& request)
    {
        const qint64 ration = request.ration;
        qint64 taken = 0;
        while (socket->bytesAvailable() > 0 && (ration == 0 || taken < ration)) {
            if (!request.headDone) {
                request.head += socket->read(64 * 1024);
                const int end = request.head.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                const QByteArray rest = request.head.mid(end + 4);
                request.head.truncate(end + 4);
                request.headDone = true;
                request.bodyLeft = contentLengthOf(request.head);
                ++m_owner.m_requestsStarted;
                {
                    QMutexLocker lock(&m_owner.m_mutex);
                    m_owner.m_lastHead = request.head;
                }
                const qint64 first = std::min<qint64>(rest.size(), request.bodyLeft);
                request.bodyLeft -= first;
                m_owner.m_bodyBytes += first;
            } else if (request.bodyLeft > 0) {
                qint64 want = std::min<qint64>(request.bodyLeft, 1 << 20);
                if (ration > 0)
                    want = std::min(want, ration - taken);
                const QByteArray chunk = socket->read(want);
                request.bodyLeft -= chunk.size();
                m_owner.m_bodyBytes += chunk.size();
                taken += chunk.size();
            } else {
                break;
            }
            if (request.headDone && request.bodyLeft == 0) {
                ++m_owner.m_requestsCompleted;
                request = Request{QByteArray(), false, 0, ration};
                respond(socket, plan());
            }
        }
    }

    void respond(QTcpSocket* socket, const HostileHttpDevice::Plan& p)
    {
        using B = HostileHttpDevice::Behaviour;
        switch (p.behaviour) {
        case B::Answer:
            socket->write(replyBytes(p));
            break;
        case B::ReadAndHang:
        case B::Hang:
        case B::CloseAtOnce:
            break;
        case B::CloseMidReply: {
            const QByteArray bytes = replyBytes(p);
            socket->write(bytes.left(bytes.size() / 2));
            socket->disconnectFromHost();
            break;
        }
        case B::Trickle:
            trickle(socket, replyBytes(p), p.trickleBytes < 0 ? qint64(1) << 62 : p.trickleBytes,
                    p.trickleIntervalMs);
            break;
        case B::Endless:
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { feedEndless(socket); });
            feedEndless(socket);
            break;
        }
    }

    static void feedEndless(QTcpSocket* socket)
    {
        static const QByteArray piece(kEndlessPiece, 'e');
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < kEndlessQueued)
            socket->write(piece);
    }

    void trickle(QTcpSocket* socket, QByteArray bytes, qint64 slowBytes, int intervalMs)
    {
        auto* timer = new QTimer(socket);
        QPointer<QTcpSocket> guard(socket);
        auto left = std::make_shared<QByteArray>(std::move(bytes));
        auto slow = std::make_shared<qint64>(slowBytes);
        connect(timer, &QTimer::timeout, socket, [guard, timer, left, slow] {
            if (!guard || left->isEmpty()) {
                timer->stop();
                return;
            }
            if (*slow > 0) {
                guard->write(left->left(1));
                left->remove(0, 1);
                --*slow;
            } else {
                guard->write(*left);
                left->clear();
            }
        });
        timer->start(intervalMs);
    }

    HostileHttpDevice& m_owner;
    QTcpServer m_server;
};

HostileHttpDevice::HostileHttpDevice() : m_worker(std::make_unique<HostileHttpDeviceWorker>(*this))
{
    m_thread.setObjectName(QStringLiteral("hostile device"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

HostileHttpDevice::~HostileHttpDevice()
{
    // Sockets, timers and the server belong to the device's thread and must go there.
    runOn(m_worker.get(), [this] { m_worker.reset(); });
    m_thread.quit();
    m_thread.wait();
}

bool HostileHttpDevice::listen(const QHostAddress& address, quint16 port)
{
    bool ok = false;
    runOn(m_worker.get(), [&] { ok = m_worker->listen(address, port); });
    return ok;
}

void HostileHttpDevice::setPlan(const Plan& plan)
{
    QMutexLocker lock(&m_mutex);
    m_plan = plan;
}

QByteArray HostileHttpDevice::lastRequestHead() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastHead;
}

void HostileHttpDevice::closeAll()
{
    runOn(m_worker.get(), [this] { m_worker->closeAll(); });
}

void HostileHttpDevice::readAgain()
{
    runOn(m_worker.get(), [this] { m_worker->readAgain(); });
}
