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

// What the HTTP client knows of a reply: its status, URL and headers.
struct HttpResponse {
    int statusCode = 0;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;

    // One line for the diagnostic log: status, URL and headers.
    QString description() const;
};

// Lets the caller end a request that is under way. cancel() may be called from any thread, any
// number of times. The client that runs the request installs a waker; once cancelled, the request
// ends promptly, nothing more of it is sent, and its completion runs once with an error.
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
    // Called on the client's thread while the body goes out (bytes sent, bytes in all).
    std::function<void(qint64, qint64)> uploadProgress;
    // Absent: the request runs to its end.
    std::shared_ptr<HttpCancellation> cancellation;
    // A reply body past this many bytes ends the request as a transport failure. Absent:
    // HttpClient::maxReplyBytes.
    std::optional<qint64> replyLimitBytes;
};

// The completion: body, response and error, each absent or present. As with the platform's
// session API, any HTTP reply (whatever its status) comes with a body and no error; a transport
// failure comes with an error only.
using HttpCompletion =
    std::function<void(std::optional<QByteArray> body, std::optional<HttpResponse> response,
                       std::optional<QString> error)>;

// The one HTTP client of the program. Requests start at once and are independent: none waits
// behind another, none is resent, and only its cancellation handle ends one early. The
// completion runs once, on the client's own thread.
class HttpClient {
public:
    static HttpClient& shared();

    // No device answer comes near this size. A reply that grows past it (a stream that never
    // ends) is cut off and ends as a transport failure, before it takes the memory.
    static constexpr qint64 maxReplyBytes = 32 * 1024 * 1024;

    virtual ~HttpClient() = default;
    virtual void send(HttpRequest request, HttpCompletion completion) = 0;

    // How many requests have been handed over and not yet completed.
    virtual int outstandingRequests() const = 0;
};

// A usable completion has a body and no error; every control completion tests this first.
inline bool isUsableCompletion(const std::optional<QByteArray>& body,
                               const std::optional<QString>& error)
{
    return body.has_value() && !error.has_value();
}
