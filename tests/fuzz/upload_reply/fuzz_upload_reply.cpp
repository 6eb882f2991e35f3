// The upload client's reading of the device's reply: whatever bytes a device sends back (then
// closing the connection), over a real loopback connection. The completion must come exactly
// once, as an answer (a status of three digits, a body no larger than the client keeps) or as a
// transport failure (an error, nothing else), and the framing arithmetic must hold for any
// length or chunk size (UBSan watches it).
//
// Input: the reply's bytes.

#include "FuzzSupport.h"
#include "HttpClient.h"
#include "StreamedUploadClient.h"

#include <QBuffer>
#include <arpa/inet.h>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A one-connection-at-a-time device on 127.0.0.1: reads the request (head and body), sends the
// reply it was given, closes.
class ReplyingDevice {
public:
    ReplyingDevice()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FUZZ_CHECK(::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        FUZZ_CHECK(::listen(m_listen, 4) == 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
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

// Threads of this process, from /proc.
int threadCount()
{
    DIR* tasks = ::opendir("/proc/self/task");
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        count += entry->d_name[0] != '.';
    ::closedir(tasks);
    return count;
}

struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    std::optional<QByteArray> body;
    std::optional<HttpResponse> response;
    std::optional<QString> error;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ReplyingDevice device;
    static StreamedUploadClient client;
    device.setReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/uploadfile").arg(device.port()));
    request.method = "POST";
    request.timeoutMs = 2000;
    request.bodyLength = 4;
    request.bodyDevice = [] {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData("body");
        buffer->open(QIODevice::ReadOnly);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    };
    auto outcome = std::make_shared<Outcome>();
    const int threadsBefore = threadCount();
    client.send(std::move(request),
                [outcome](std::optional<QByteArray> body, std::optional<HttpResponse> response,
                          std::optional<QString> error) {
                    std::lock_guard lock(outcome->mutex);
                    ++outcome->calls;
                    outcome->body = std::move(body);
                    outcome->response = std::move(response);
                    outcome->error = std::move(error);
                    outcome->done.notify_all();
                });
    {
        std::unique_lock lock(outcome->mutex);
        FUZZ_CHECK(outcome->done.wait_for(lock, std::chrono::seconds(8),
                                          [&] { return outcome->calls > 0; }));
    }
    // The request's thread has ended (and Qt's data for it is gone) before the next input, so
    // libFuzzer's malloc/free count, and its leak check, see one whole exchange.
    for (int i = 0;
         i < 20000 && (client.outstandingRequests() > 0 || threadCount() > threadsBefore); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    std::unique_lock lock(outcome->mutex);
    FUZZ_CHECK(outcome->calls == 1);
    if (outcome->error) {
        FUZZ_CHECK(!outcome->body && !outcome->response);
    } else {
        FUZZ_CHECK(outcome->body && outcome->response);
        FUZZ_CHECK(outcome->response->statusCode >= 100 && outcome->response->statusCode <= 999);
        // Never more of the reply than is needed: the reply's bytes are all there is.
        FUZZ_CHECK(outcome->body->size() <= qsizetype(size));
    }
    return 0;
}
