#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

// How a request ended: the device's answer (any status, with its URL, headers and body), or a
// transport failure (refused, reset, silent, cut off, cancelled) with the reason and nothing else.
struct HttpResult {
    int statusCode = 0; // 0: no HTTP answer
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString transportError; // why there is no answer

    // Why there is no answer, in the terms a caller tells the user.
    enum class Failure { None, Refused, Unreachable, TimedOut, CutOff, Cancelled, Other };
    Failure failureKind = Failure::None;
    // Of a request with a body: how much of it went out in all, and how much the device had
    // taken when its answer began (-1: no answer began). An answer that begins before the whole
    // body is in answers a request the device never had.
    qint64 bodySent = 0;
    qint64 bodySentBeforeAnswer = -1;

    static HttpResult answer(int statusCode, QUrl url,
                             QList<QPair<QByteArray, QByteArray>> headers = {},
                             QByteArray body = QByteArray(""));
    static HttpResult failure(QString transportError, Failure kind = Failure::Other);

    bool isTransportError() const { return statusCode == 0; }
    // The device took the request: 200 is the only status it means as success.
    bool ok() const { return statusCode == 200; }

    // One line for the diagnostic log: status, URL and headers ("<no HTTP response>" without
    // an answer).
    QString description() const;
};

// Lets the caller end a request that is under way. cancel() may be called from any thread, any
// number of times. The client that runs the request installs a waker; once cancelled, the request
// ends promptly, nothing more of it is sent, and it ends as a transport failure.
class HttpCancellation {
public:
    void cancel();
    bool isCancelled() const;
    // Set by the client when it starts the request; runs at once if the request is already
    // cancelled, otherwise once on the first cancel() (on that caller's thread).
    void setWaker(std::function<void()> waker);

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::function<void()> m_waker;
};

// One request. `body` is sent as it is; for large bodies, `bodyDevice` makes a sequential device
// on the client's thread instead, and `bodyLength` gives its exact size.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers; // set in this order
    QByteArray body;
    std::function<std::unique_ptr<QIODevice>()> bodyDevice;
    qint64 bodyLength = -1;
    int timeoutMs = 60000; // no data for this long, either way or while connecting, ends it
    // > 0: the request ends after this long in all, however its data flows.
    int answerLimitMs = 0;
    // Runs on the context's thread while the body goes out (bytes sent, bytes in all), each time
    // the share sent has moved by a thousandth: a large file does not flood the context's thread
    // with events.
    std::function<void(qint64, qint64)> uploadProgress;
    // Absent: the request runs to its end.
    std::shared_ptr<HttpCancellation> cancellation;
    // A reply body past this many bytes ends the request as a transport failure. Absent:
    // HttpClient::maxReplyBytes.
    std::optional<qint64> replyLimitBytes;
};

using HttpHandler = std::function<void(const HttpResult& result)>;

// Carries one request's progress and result from the client's thread to the thread of the
// caller's context object, through that thread's event loop. Made on the context's thread; its
// progress() and finish() may be called from any thread. Nothing is delivered once the context
// is gone. The handler runs at most once, after every progress report before it.
class HttpDelivery {
public:
    HttpDelivery(QObject* context, HttpHandler handler,
                 std::function<void(qint64, qint64)> progress = {});

    // Whether the caller asked for progress: when not, the client need not report any.
    bool wantsProgress() const;
    // Passed on only when the share sent has moved by a thousandth since the last one.
    void progress(qint64 sent, qint64 total) const;
    // The first call only; later ones do nothing.
    void finish(HttpResult result) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// An HTTP client. Requests start at once and are independent: none waits behind another, none
// is resent, and only its cancellation handle ends one early.
class HttpClient {
public:
    // No device answer comes near this size. A reply that grows past it (a stream that never
    // ends) is cut off and ends as a transport failure, before it takes the memory.
    static constexpr qint64 maxReplyBytes = 32 * 1024 * 1024;

    virtual ~HttpClient() = default;
    // Call on the context's thread. The handler runs once on that thread when the request ends,
    // answered or failed in transport, and never before send() has returned; not at all if the
    // context is destroyed first. The request's uploadProgress runs on that thread too.
    virtual void send(HttpRequest request, QObject* context, HttpHandler handler) = 0;

    // How many requests have been handed over and not yet ended.
    virtual int outstandingRequests() const = 0;
};
