#pragma once

// A device for the fuzz targets that read replies over a real connection: one connection at a
// time, it reads the request (head and body, by its Content-Length), sends the reply it was
// given, and closes. Runs on a thread of its own for the life of the process.

#include "FuzzSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class ReplyingDevice {
public:
    // On `address` (host order) and `port`; port 0 picks a free one. False when it is taken.
    bool listen(quint32 host = INADDR_LOOPBACK, quint16 port = 0)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(host);
        address.sin_port = htons(port);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return false;
        }
        FUZZ_CHECK(::listen(m_listen, 4) == 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
        return true;
    }
    quint16 port() const { return m_port; }

    void setReply(QByteArray reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }

private:
    void serve()
    {
        for (;;) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            QByteArray request;
            char buffer[4096];
            qsizetype headEnd = -1;
            while (headEnd < 0) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
                headEnd = request.indexOf("\r\n\r\n");
            }
            const qsizetype lengthAt = request.indexOf("Content-Length: ");
            const qint64 bodyLength =
                lengthAt < 0 ? 0 : request.mid(lengthAt + 16, 20).split('\r').value(0).toLongLong();
            qint64 have = headEnd < 0 ? 0 : request.size() - headEnd - 4;
            while (have < bodyLength) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                have += n;
            }
            QByteArray reply;
            {
                std::lock_guard lock(m_mutex);
                reply = m_reply;
            }
            qsizetype sent = 0;
            while (sent < reply.size()) {
                const ssize_t n =
                    ::send(fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::shutdown(fd, SHUT_WR);
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(fd);
        }
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::mutex m_mutex;
    QByteArray m_reply;
};

// The context the HTTP client hands results to, on this thread, with the application object
// that Qt delivers no event without; made once and kept.
inline QObject& resultContext()
{
    static QObject* context = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        return new QObject;
    }();
    return *context;
}

// Runs what the HTTP client has handed to this thread (its results, and the deferred deletes
// that follow them) until `done` says so or `limitMs` has passed; false on the limit. The
// fuzzers run no event loop of their own.
template <typename Done> bool deliverPostedUntil(Done done, int limitMs = 8000)
{
    for (int i = 0; i < limitMs * 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}
