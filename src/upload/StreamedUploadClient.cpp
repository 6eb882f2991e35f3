#include "StreamedUploadClient.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 kChunk = 1 << 20;
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxBody = 1 << 20; // the reply body is only tested for presence

QString systemError(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

// Waits until the socket is ready for `events`; false on timeout or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int rc = 0;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

std::optional<QString> sendAll(int fd, const char* data, qint64 size, int timeoutMs)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, timeoutMs))
                return QStringLiteral("The request timed out");
            continue;
        }
        return systemError("Sending failed", errno);
    }
    return std::nullopt;
}

// Reads what is there (waiting up to the timeout for something); 0 at the end of the stream.
qint64 receiveSome(int fd, QByteArray& into, int timeoutMs, QString& error)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n >= 0) {
            into.append(buffer, n);
            return n;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(fd, POLLIN, timeoutMs)) {
                error = QStringLiteral("The request timed out");
                return -1;
            }
            continue;
        }
        error = systemError("Receiving failed", errno);
        return -1;
    }
}

// Lets a cancellation reach the request's socket from another thread: it shuts the socket down,
// which wakes the request's thread from any wait, and makes the close abortive, so what still
// sits in the send buffer is dropped and the device sees a reset.
class SocketCanceller {
public:
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        if (m_fd >= 0) {
            const linger abortive{1, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            ::shutdown(m_fd, SHUT_RDWR);
        }
    }
    bool isCancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    // False when the request is cancelled already; the caller then closes the socket.
    bool attach(int fd)
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return false;
        m_fd = fd;
        return true;
    }
    // Before the socket is closed, so a late cancel never touches a reused descriptor.
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_fd = -1;
    }

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    int m_fd = -1;
};

const QString kCancelled = QStringLiteral("Operation canceled");

int connectTo(const QUrl& url, int timeoutMs, SocketCanceller& canceller, QString& error)
{
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    const QByteArray port = QByteArray::number(url.port(80));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); rc != 0) {
        error = QStringLiteral("Host %1 not found: %2")
                    .arg(QString::fromLatin1(host), QString::fromLocal8Bit(gai_strerror(rc)));
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (!canceller.attach(fd)) {
            error = kCancelled;
            ::close(fd);
            fd = -1;
            break;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        int soError = errno;
        if (soError == EINPROGRESS) {
            if (waitFor(fd, POLLOUT, timeoutMs)) {
                socklen_t length = sizeof soError;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            } else {
                soError = ETIMEDOUT;
            }
        }
        if (soError == 0 && !canceller.isCancelled())
            break;
        error = canceller.isCancelled() ? kCancelled : systemError("Connecting failed", soError);
        canceller.detach();
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

struct ParsedHead {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 contentLength = -1;
    bool chunked = false;
};

std::optional<ParsedHead> parseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    // "HTTP/1.1 200 OK"
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ')
        return std::nullopt;
    bool ok = false;
    ParsedHead parsed;
    parsed.status = statusLine.mid(9, 3).toInt(&ok);
    if (!ok || parsed.status < 100)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        parsed.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            parsed.contentLength = value.toLongLong();
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 &&
            value.toLower().contains("chunked"))
            parsed.chunked = true;
    }
    return parsed;
}

// True once a chunked body has reached its last chunk.
bool chunkedBodyComplete(const QByteArray& raw, QByteArray& decoded)
{
    decoded.clear();
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = raw.indexOf("\r\n", at);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        const qint64 size =
            raw.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
        // Malformed, or a chunk larger than any answer we keep (whose end would not even be a
        // number): take what we have.
        if (!ok || size < 0 || size > kMaxBody)
            return true;
        if (size == 0)
            return true;
        if (raw.size() < lineEnd + 2 + size + 2)
            return false;
        decoded += raw.mid(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

} // namespace

StreamedUploadClient& StreamedUploadClient::shared()
{
    static StreamedUploadClient* client = [] {
        auto* c = new StreamedUploadClient;
        // Uploads must not outlive the application object they post to.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             [c] { c->shutdown(); });
        return c;
    }();
    return *client;
}

StreamedUploadClient::~StreamedUploadClient()
{
    shutdown();
}

void StreamedUploadClient::shutdown()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    for (const int fd : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
    m_idle.wait(lock, [this] { return m_outstanding.load() == 0; });
}

void StreamedUploadClient::send(HttpRequest request, HttpCompletion completion)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        ++m_outstanding;
    }
    std::thread([this, request = std::move(request), completion = std::move(completion)]() mutable {
        run(std::move(request), std::move(completion));
        std::lock_guard lock(m_mutex);
        --m_outstanding;
        m_idle.notify_all();
    }).detach();
}

void StreamedUploadClient::run(HttpRequest request, HttpCompletion completion)
{
    auto canceller = std::make_shared<SocketCanceller>();
    if (request.cancellation)
        request.cancellation->setWaker([canceller] { canceller->cancel(); });
    // Once cancelled, every way this ends is the cancellation.
    auto fail = [&](const QString& error) {
        completion(std::nullopt, std::nullopt, canceller->isCancelled() ? kCancelled : error);
    };
    if (request.url.scheme() != QLatin1String("http") || request.url.host().isEmpty())
        return fail(QStringLiteral("Only plain http URLs are supported"));
    const int timeoutMs = request.timeoutMs;

    QString error;
    const int fd = connectTo(request.url, timeoutMs, *canceller, error);
    if (fd < 0)
        return fail(error);
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            return fail(QStringLiteral("Operation canceled"));
        }
        m_sockets.insert(fd);
    }
    auto forget = qScopeGuard([&] {
        canceller->detach();
        std::lock_guard lock(m_mutex);
        m_sockets.erase(fd);
        ::close(fd);
    });

    std::unique_ptr<QIODevice> device = request.bodyDevice ? request.bodyDevice() : nullptr;
    const qint64 bodyLength = device
                                  ? (request.bodyLength >= 0 ? request.bodyLength : device->size())
                                  : request.body.size();

    QByteArray head = request.method + ' ' + request.url.path(QUrl::FullyEncoded).toLatin1();
    if (head.endsWith(' '))
        head += '/';
    if (request.url.hasQuery())
        head += '?' + request.url.query(QUrl::FullyEncoded).toLatin1();
    head += " HTTP/1.1\r\nHost: " + request.url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : request.headers) {
        head += name + ": " + value + "\r\n";
        hasLength |= name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength && (bodyLength > 0 || request.method != "GET"))
        head += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n";
    head += "Connection: close\r\n\r\n";

    // Head and body go out together, so a small request is one segment.
    QByteArray chunk = head;
    qint64 sent = 0;
    std::optional<QString> sendError;
    bool first = true;
    while (!sendError && (first || sent < bodyLength)) {
        first = false;
        const qint64 want = std::min(kChunk, bodyLength - sent);
        if (want > 0) {
            const qsizetype start = chunk.size();
            if (device) {
                chunk.resize(start + want);
                const qint64 got = device->read(chunk.data() + start, want);
                if (got <= 0) {
                    sendError =
                        QStringLiteral("Reading the body failed: %1").arg(device->errorString());
                    break;
                }
                chunk.resize(start + got);
            } else {
                chunk.append(request.body.constData() + sent, want);
            }
            sent += chunk.size() - start;
        }
        sendError = sendAll(fd, chunk.constData(), chunk.size(), timeoutMs);
        chunk.clear();
        if (!sendError && request.uploadProgress)
            request.uploadProgress(sent, bodyLength);
    }

    // A device may answer (and close) before it has read the whole body; its answer still counts.
    QByteArray received;
    qsizetype headEnd = -1;
    while (headEnd < 0 && received.size() < kMaxHead) {
        QString receiveError;
        const qint64 n = receiveSome(
            fd, received, sendError ? std::min(timeoutMs, 1000) : timeoutMs, receiveError);
        if (n <= 0) {
            if (sendError)
                return fail(*sendError);
            return fail(n == 0 ? QStringLiteral("The device closed the connection before answering")
                               : receiveError);
        }
        headEnd = received.indexOf("\r\n\r\n");
    }
    const std::optional<ParsedHead> parsed =
        headEnd >= 0 ? parseHead(received.left(headEnd)) : std::nullopt;
    if (!parsed)
        return fail(QStringLiteral("The device's answer is not HTTP"));

    // The body: by its length, its chunks, or up to the close, and never more than we need.
    QByteArray raw = received.mid(headEnd + 4);
    QByteArray body;
    for (;;) {
        if (parsed->contentLength >= 0 && raw.size() >= parsed->contentLength) {
            body = raw.left(parsed->contentLength);
            break;
        }
        if (parsed->chunked && chunkedBodyComplete(raw, body))
            break;
        if (raw.size() > kMaxBody || parsed->status == 204 || parsed->status == 304 ||
            parsed->contentLength == 0) {
            body = parsed->contentLength == 0 ? QByteArray("") : raw;
            break;
        }
        QString receiveError;
        const qint64 n = receiveSome(fd, raw, timeoutMs, receiveError);
        if (n < 0)
            return fail(receiveError);
        if (n == 0) {
            // A close before the promised length is a cut-off answer.
            if (parsed->contentLength >= 0 || parsed->chunked)
                return fail(QStringLiteral("The device closed the connection mid-answer"));
            body = raw;
            break;
        }
    }
    if (canceller->isCancelled())
        return fail(kCancelled);
    HttpResponse response;
    response.statusCode = parsed->status;
    response.url = request.url;
    response.headers = parsed->headers;
    completion(body.isNull() ? QByteArray("") : body, response, std::nullopt);
}
