#include "control/CurlHttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <curl/curl.h>
#include <limits>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kCancelled = QStringLiteral("The request was cancelled");
const QString kQuitting = QStringLiteral("The request was cancelled: the program is quitting");
const QString kTimedOut = QStringLiteral("The request timed out");

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Milliseconds on a clock that only moves forward.
qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// What goes into one header line: a CR, LF or NUL would end the line and start another.
QByteArray withoutLineBreaks(QByteArray text)
{
    text.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

bool hasHeader(const HttpRequest& request, const char* name)
{
    return std::any_of(request.headers.cbegin(), request.headers.cend(), [name](const auto& h) {
        return h.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The status of a line "HTTP/1.0 NNN ..." or "HTTP/1.1 NNN ...", or 0 when it is not one.
int statusOf(const QByteArray& line)
{
    if (line.size() < 12 || !(line.startsWith("HTTP/1.1 ") || line.startsWith("HTTP/1.0 ")) ||
        (line.size() > 12 && line[12] != ' '))
        return 0;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status >= 100 ? status : 0;
}

struct Pending {
    HttpRequest request;
    HttpDelivery delivery;
};

using Failure = HttpResult::Failure;

// What a failed transfer means for the caller: the connection refused, no way to the device,
// silence, or a connection that broke off.
Failure failureOf(CURLcode code, long osErrno)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        if (osErrno == ECONNREFUSED)
            return Failure::Refused;
        if (osErrno == ETIMEDOUT)
            return Failure::TimedOut;
        return Failure::Unreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return Failure::TimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return Failure::CutOff;
    default:
        return Failure::Other;
    }
}

} // namespace

// One request under way, owned by the client's thread.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    std::optional<HttpDelivery> delivery;
    std::unique_ptr<QIODevice> bodyDevice;
    qint64 bodyLength = 0;
    qint64 lastActivityMs = 0;
    int socket = -1; // the connection's, once it has one
    qint64 reportedSent = -1;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> replyHeaders;
    QByteArray replyBody = QByteArray("");
    bool replyTooLarge = false;
    bool statusSeen = false;   // the head under way has had its status line
    bool interim = false;      // the head under way is a 1xx one
    bool headComplete = false; // the answer's head has arrived to its blank line
    qint64 sentBeforeAnswer = -1;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    void touched() { lastActivityMs = nowMs(); }
    qint64 bodySent() const
    {
        curl_off_t sent = 0;
        if (easy)
            curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        return qint64(sent);
    }
    // The body bytes the device's side has acknowledged: what libcurl wrote less what still
    // waits in the socket's send queue.
    qint64 bodyAcknowledged() const
    {
        int queued = 0;
        if (socket >= 0 && ::ioctl(socket, SIOCOUTQ, &queued) != 0)
            queued = 0;
        return std::max<qint64>(0, bodySent() - queued);
    }
    qint64 replyLimit() const
    {
        return request.replyLimitBytes.value_or(HttpClient::maxReplyBytes);
    }
    // A body of announced length arrives into one buffer rather than a chain of ever larger
    // copies; an announcement past the limit reserves nothing (the body is cut off anyway).
    void reserveForAnnouncedBody()
    {
        for (const auto& [name, value] : replyHeaders) {
            if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
                continue;
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (ok && length > 0 && length <= replyLimit())
                replyBody.reserve(qsizetype(length));
            return;
        }
    }

    // True when nothing has come or gone for the request's limit. The callbacks see whole header
    // lines and body pieces only; the socket knows when the last byte of any kind arrived, so a
    // device that answers a byte at a time is slow, not silent.
    bool silentSince(qint64 now)
    {
        if (now - lastActivityMs < request.timeoutMs)
            return false;
        tcp_info info{};
        socklen_t length = sizeof info;
        if (socket >= 0 && ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0)
            lastActivityMs = std::max(lastActivityMs, now - qint64(info.tcpi_last_data_recv));
        return now - lastActivityMs >= request.timeoutMs;
    }

    static int onSocketOpened(void* self, curl_socket_t fd, curlsocktype)
    {
        static_cast<Transfer*>(self)->socket = fd;
        return CURL_SOCKOPT_OK;
    }

    static int onSocketClosing(void* self, curl_socket_t fd)
    {
        auto* t = static_cast<Transfer*>(self);
        if (t->socket == fd)
            t->socket = -1;
        return ::close(fd);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->touched();
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        if (!t->statusSeen) {
            // A status line, first or after an interim 1xx reply: whatever came before belonged
            // to that. libcurl reads a line it cannot parse as "HTTP/1.0 200"; it is no answer.
            t->statusSeen = true;
            t->status = statusOf(line);
            t->interim = t->status >= 100 && t->status < 200;
            if (!t->interim)
                t->sentBeforeAnswer = t->bodyAcknowledged();
        } else if (line.isEmpty()) {
            if (t->interim) { // the next line is a status line again
                t->statusSeen = false;
                t->replyHeaders.clear();
            } else {
                t->headComplete = true; // what follows the body is trailers
                t->reserveForAnnouncedBody();
            }
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            t->replyHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->touched();
        const qint64 n = qint64(size * count);
        if (t->replyBody.size() + n > t->replyLimit()) {
            t->replyTooLarge = true;
            return 0; // libcurl ends the transfer with a write error
        }
        t->replyBody.append(data, qsizetype(n));
        return size * count;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->touched();
        const qint64 got = t->bodyDevice->read(buffer, qint64(size * count));
        if (got < 0 || (got == 0 && size * count > 0 && !t->bodyDevice->atEnd()))
            return CURL_READFUNC_ABORT;
        return size_t(got);
    }

    static int onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                          curl_off_t sent)
    {
        auto* t = static_cast<Transfer*>(self);
        if (sent != t->reportedSent) {
            if (sent > t->reportedSent)
                t->touched();
            t->reportedSent = sent;
            if (sent > 0 && t->delivery->wantsProgress())
                t->delivery->progress(qint64(sent), t->bodyLength);
        }
        (void)downloaded; // the body callback counts incoming data
        return 0;
    }
};

struct CurlHttpClient::Loop : std::enable_shared_from_this<CurlHttpClient::Loop> {
    CURLM* multi = nullptr;
    std::atomic<int>* outstanding = nullptr;

    // Shared with the callers' threads.
    std::mutex mutex;
    std::vector<Pending> incoming;
    bool stopping = false;
    std::mutex wakeMutex; // curl_multi_wakeup must not meet curl_multi_cleanup
    bool awake = true;

    // The client's thread only.
    std::vector<std::unique_ptr<Transfer>> transfers;

    void wake()
    {
        std::lock_guard lock(wakeMutex);
        if (awake)
            curl_multi_wakeup(multi);
    }

    void run();
    void start(Pending pending);
    bool configure(Transfer& t);
    void finish(Transfer* t, CURLcode result);
    void complete(std::unique_ptr<Transfer> t, std::optional<QString> error,
                  Failure kind = Failure::Other);
    std::unique_ptr<Transfer> take(Transfer* t);
    int waitMs() const;
};

void CurlHttpClient::Loop::run()
{
    for (;;) {
        std::vector<Pending> arrived;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            arrived.swap(incoming);
            stop = stopping;
        }
        if (stop) {
            for (Pending& p : arrived) {
                p.delivery.finish(HttpResult::failure(kQuitting, Failure::Cancelled));
                --*outstanding;
            }
            while (!transfers.empty())
                complete(take(transfers.back().get()), kQuitting, Failure::Cancelled);
            break;
        }
        for (Pending& p : arrived)
            start(std::move(p));

        // Cancelled ones go before another byte of theirs is sent.
        for (size_t i = 0; i < transfers.size();) {
            const auto& cancellation = transfers[i]->request.cancellation;
            if (cancellation && cancellation->isCancelled())
                complete(take(transfers[i].get()), kCancelled, Failure::Cancelled);
            else
                ++i;
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            finish(t, message->data.result);
        }

        // Silence, either way or while connecting, past the request's own limit.
        const qint64 now = nowMs();
        for (size_t i = 0; i < transfers.size();) {
            Transfer& t = *transfers[i];
            if (t.silentSince(now))
                complete(take(&t), kTimedOut, Failure::TimedOut);
            else
                ++i;
        }

        curl_multi_poll(multi, nullptr, 0, waitMs(), nullptr);
    }
}

int CurlHttpClient::Loop::waitMs() const
{
    long curlMs = -1;
    curl_multi_timeout(multi, &curlMs);
    qint64 wait = curlMs >= 0 ? curlMs : 10000;
    const qint64 now = nowMs();
    for (const auto& t : transfers)
        wait = std::min(wait, std::max<qint64>(0, t->lastActivityMs + t->request.timeoutMs - now));
    return int(std::clamp<qint64>(wait, 0, 10000));
}

void CurlHttpClient::Loop::start(Pending pending)
{
    auto t = std::make_unique<Transfer>();
    t->request = std::move(pending.request);
    t->delivery = std::move(pending.delivery);
    t->touched();
    if (t->request.cancellation && t->request.cancellation->isCancelled())
        return complete(std::move(t), kCancelled, Failure::Cancelled);
    if (t->request.bodyDevice) {
        t->bodyDevice = t->request.bodyDevice();
        if (!t->bodyDevice || !t->bodyDevice->isReadable())
            return complete(std::move(t), QStringLiteral("The request body could not be opened"));
    }
    if (!configure(*t))
        return complete(std::move(t), QStringLiteral("The request could not be set up"));
    if (curl_multi_add_handle(multi, t->easy) != CURLM_OK)
        return complete(std::move(t), QStringLiteral("The request could not be started"));
    if (t->request.cancellation) {
        // A cancel from any thread wakes the loop, which then drops the transfer.
        t->request.cancellation->setWaker([weak = weak_from_this()] {
            if (const auto loop = weak.lock())
                loop->wake();
        });
    }
    transfers.push_back(std::move(t));
}

bool CurlHttpClient::Loop::configure(Transfer& t)
{
    t.easy = curl_easy_init();
    if (!t.easy)
        return false;
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    bool ok = true;
    auto set = [&ok](CURLcode code) {
        ok = ok && code == CURLE_OK;
    };

    set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText));
    set(curl_easy_setopt(e, CURLOPT_URL, r.url.toString(QUrl::FullyEncoded).toUtf8().constData()));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http"));
    set(curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L));
    set(curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    // A device on the local network is reached directly, whatever http_proxy says.
    set(curl_easy_setopt(e, CURLOPT_PROXY, ""));
    // A 3xx is the device's answer; following it would send our request somewhere else.
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
    // A connection of its own, closed afterwards: a request that meets a dead connection is
    // never sent a second time.
    set(curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L));
    set(curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L));
    set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.replyLimit())));
    if (r.answerLimitMs > 0)
        set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(r.answerLimitMs)));

    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &t));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
    set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress));
    set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t));
    set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocketOpened));
    set(curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, &t));
    set(curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::onSocketClosing));
    set(curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &t));

    const bool hasBody = t.bodyDevice || !r.body.isEmpty() || r.method != "GET";
    if (hasBody) {
        set(curl_easy_setopt(e, CURLOPT_POST, 1L));
        if (t.bodyDevice) {
            t.bodyLength = r.bodyLength >= 0 ? r.bodyLength : t.bodyDevice->size();
            set(curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::onRead));
            set(curl_easy_setopt(e, CURLOPT_READDATA, &t));
            // Large reads: fewer trips through the callback for a big file.
            set(curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024));
        } else {
            t.bodyLength = r.body.size();
            set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.constData()));
        }
        set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.bodyLength)));
        if (r.method != "POST")
            set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.constData()));
    } else {
        set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
    }

    // The caller's headers in its order; values from outside cannot add lines of their own.
    for (const auto& [name, value] : r.headers) {
        const QByteArray cleanValue = withoutLineBreaks(value);
        // "Name;" is libcurl's way to send a header with an empty value.
        const QByteArray line =
            withoutLineBreaks(name) + (cleanValue.isEmpty() ? QByteArray(";") : ": " + cleanValue);
        t.headers = curl_slist_append(t.headers, line.constData());
    }
    // The connection is closed after this one request, and HTTP/1.1 asks a client that does so
    // to say it.
    if (!hasHeader(r, "Connection"))
        t.headers = curl_slist_append(t.headers, "Connection: close");
    // "Name:" removes what libcurl would add on its own.
    for (const char* own : {"Accept", "Expect", "Content-Type"}) {
        if (!hasHeader(r, own))
            t.headers = curl_slist_append(t.headers, (QByteArray(own) + ':').constData());
    }
    set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));
    return ok && t.headers;
}

std::unique_ptr<Transfer> CurlHttpClient::Loop::take(Transfer* t)
{
    const auto it = std::find_if(transfers.begin(), transfers.end(),
                                 [t](const auto& owned) { return owned.get() == t; });
    if (it == transfers.end())
        return nullptr;
    std::unique_ptr<Transfer> owned = std::move(*it);
    transfers.erase(it);
    // Removing a transfer that is under way closes its connection: nothing more goes out.
    curl_multi_remove_handle(multi, owned->easy);
    return owned;
}

void CurlHttpClient::Loop::finish(Transfer* t, CURLcode result)
{
    std::unique_ptr<Transfer> owned = take(t);
    if (!owned)
        return; // already ended (cancelled or silent) in this turn
    if (result != CURLE_OK) {
        QString error = QString::fromUtf8(curl_easy_strerror(result));
        if (owned->replyTooLarge)
            error = QStringLiteral("The reply is larger than any device answer");
        else if (owned->errorText[0])
            error += QStringLiteral(": ") + QString::fromUtf8(owned->errorText);
        long osErrno = 0;
        curl_easy_getinfo(owned->easy, CURLINFO_OS_ERRNO, &osErrno);
        return complete(std::move(owned), error, failureOf(result, osErrno));
    }
    // libcurl takes a head cut off by the close as an answer; it is none.
    if (!owned->headComplete)
        return complete(std::move(owned),
                        QStringLiteral("The device closed the connection in the middle of its "
                                       "answer's head"),
                        Failure::CutOff);
    if (owned->status == 0)
        return complete(std::move(owned), QStringLiteral("The device's answer is not HTTP"));
    complete(std::move(owned), std::nullopt);
}

void CurlHttpClient::Loop::complete(std::unique_ptr<Transfer> t, std::optional<QString> error,
                                    Failure kind)
{
    if (t->request.cancellation)
        t->request.cancellation->setWaker({}); // the handle may outlive the client
    const qint64 bodySent = t->bodySent();
    // Close the connection and the body before the result goes out, so what its handler sees
    // as ended has ended on the wire as well.
    if (t->easy) {
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    t->bodyDevice.reset();
    HttpResult result =
        error ? HttpResult::failure(std::move(*error), kind)
              : HttpResult::answer(t->status, t->request.url, std::move(t->replyHeaders),
                                   std::move(t->replyBody));
    result.bodySent = bodySent;
    result.bodySentBeforeAnswer = t->sentBeforeAnswer;
    t->delivery->finish(std::move(result));
    --*outstanding;
}

CurlHttpClient::CurlHttpClient() : m_loop(std::make_shared<Loop>())
{
    initialiseCurlOnce();
    m_loop->multi = curl_multi_init();
    m_loop->outstanding = &m_outstanding;
    m_thread = std::thread([loop = m_loop] {
        // A large upload keeps this thread busy for as long as it lasts; touches and the window
        // go first when the CPU is short. Requests wait seconds for their answers, so a lower
        // priority costs them nothing noticeable.
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
        loop->run();
        std::lock_guard lock(loop->wakeMutex);
        loop->awake = false;
        curl_multi_cleanup(loop->multi);
    });
}

CurlHttpClient::~CurlHttpClient()
{
    shutdown();
}

void CurlHttpClient::shutdown()
{
    std::call_once(m_shutdownOnce, [this] {
        {
            std::lock_guard lock(m_loop->mutex);
            m_loop->stopping = true;
        }
        m_loop->wake();
        if (m_thread.joinable())
            m_thread.join();
    });
}

void CurlHttpClient::shutdownAtQuit()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { shutdown(); });
}

void CurlHttpClient::send(HttpRequest request, QObject* context, HttpHandler handler)
{
    {
        std::lock_guard lock(m_loop->mutex);
        if (m_loop->stopping)
            return; // the program is going; nothing more goes out
    }
    // Made here, on the context's thread, and outside the lock: the context hears of its new
    // child at once. The loop only hands it the progress and the result.
    HttpDelivery delivery(context, std::move(handler),
                          std::exchange(request.uploadProgress, nullptr));
    {
        std::lock_guard lock(m_loop->mutex);
        if (m_loop->stopping)
            return; // shut down from another thread meanwhile
        // Counted from the hand-over, so a request waiting for the thread counts too.
        ++m_outstanding;
        m_loop->incoming.push_back({std::move(request), std::move(delivery)});
    }
    m_loop->wake();
}
