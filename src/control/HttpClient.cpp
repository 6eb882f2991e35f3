#include "HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <atomic>

QString HttpResponse::description() const
{
    QStringList parts;
    for (const auto& [name, value] : headers)
        parts << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
    return QStringLiteral("<HTTP response> { URL: %1 } { Status Code: %2, Headers { %3 } }")
        .arg(url.toString(), QString::number(statusCode), parts.join(QStringLiteral("; ")));
}

void HttpCancellation::cancel()
{
    std::function<void()> waker;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        waker = std::move(m_waker);
    }
    if (waker)
        waker();
}

bool HttpCancellation::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void HttpCancellation::setWaker(std::function<void()> waker)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled) {
            m_waker = std::move(waker);
            return;
        }
    }
    if (waker)
        waker();
}

namespace {

// Lives on the client's thread and owns the QNetworkAccessManager there.
class NetworkWorker : public QObject {
public:
    std::atomic<int> outstanding{0};

    // On the client's thread, when the program shuts the client down.
    void stop()
    {
        m_stopped = true;
        qDeleteAll(children()); // the manager and, with it, every reply still under way
        m_manager = nullptr;
    }

    void start(HttpRequest request, HttpCompletion completion)
    {
        if (m_stopped) {
            --outstanding; // the program is going; nothing more goes out
            return;
        }
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            // Follow redirects that keep or raise security, as a browser-grade client does.
            m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        QNetworkRequest qrequest(request.url);
        qrequest.setTransferTimeout(request.timeoutMs);
        // The device speaks plain HTTP/1.1.
        qrequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        for (const auto& [name, value] : request.headers)
            qrequest.setRawHeader(name, value);

        QNetworkReply* reply = nullptr;
        if (request.bodyDevice) {
            // Streamed: Qt must neither buffer the device nor guess its size.
            qrequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            // setHeader() moves the field to the end: keep a Content-Length the caller placed.
            if (request.bodyLength >= 0 && !qrequest.hasRawHeader("Content-Length"))
                qrequest.setHeader(QNetworkRequest::ContentLengthHeader, request.bodyLength);
            std::unique_ptr<QIODevice> device = request.bodyDevice();
            if (!device || !device->isReadable()) {
                --outstanding;
                completion(std::nullopt, std::nullopt,
                           QStringLiteral("The request body could not be opened"));
                return;
            }
            QIODevice* raw = device.release();
            reply = m_manager->sendCustomRequest(qrequest, request.method, raw);
            raw->setParent(reply);
        } else if (!request.body.isEmpty() || request.method != "GET") {
            reply = m_manager->sendCustomRequest(qrequest, request.method, request.body);
        } else {
            reply = m_manager->get(qrequest);
        }

        // Qt keeps the whole reply in memory, and an endless one never times out: end it.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply](qint64 received, qint64) {
                             if (received > HttpClient::maxReplyBytes)
                                 reply->abort();
                         });
        if (request.uploadProgress) {
            QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                             [progress = request.uploadProgress](qint64 sent, qint64 total) {
                                 progress(sent, total);
                             });
        }
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [this, reply, completion = std::move(completion)]() {
                             finish(reply, completion);
                             --outstanding; // only once the completion has run
                             reply->deleteLater();
                         });
    }

private:
    // Qt turns an HTTP status of 400 or more into an error code too. Those codes only restate
    // the answer (400 maps to a protocol code, 407 to a proxy code); every other error means the
    // exchange itself failed: refused, closed early, cut off mid-body, or timed out.
    // Note that Qt restarts its inactivity timer on body data only, not on header bytes.
    static bool restatesStatus(const QNetworkReply* reply, QNetworkReply::NetworkError error,
                               int status)
    {
        // A redirect without a target cannot be followed, so it is the answer itself.
        if (status >= 300 && status < 400)
            return error == QNetworkReply::ProtocolUnknownError && !reply->hasRawHeader("Location");
        if (status < 400)
            return false;
        switch (error) {
        case QNetworkReply::ProtocolInvalidOperationError:    // 400
        case QNetworkReply::ProxyAuthenticationRequiredError: // 407
            return true;
        default:
            return (error >= QNetworkReply::ContentAccessDenied &&
                    error <= QNetworkReply::UnknownContentError) ||
                   (error >= QNetworkReply::InternalServerError &&
                    error <= QNetworkReply::UnknownServerError);
        }
    }

    static void finish(QNetworkReply* reply, const HttpCompletion& completion)
    {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply->error();
        if (!status.isValid() ||
            (error != QNetworkReply::NoError && !restatesStatus(reply, error, status.toInt()))) {
            completion(std::nullopt, std::nullopt, reply->errorString());
            return;
        }
        HttpResponse response;
        response.statusCode = status.toInt();
        response.url = reply->url();
        response.headers = reply->rawHeaderPairs();
        completion(reply->readAll(), response, std::nullopt);
    }

    QNetworkAccessManager* m_manager = nullptr;
    bool m_stopped = false;
};

class ThreadedHttpClient final : public HttpClient {
public:
    ThreadedHttpClient()
    {
        m_thread.setObjectName(QStringLiteral("HTTP client"));
        m_worker.moveToThread(&m_thread);
        m_thread.start();
    }

    ~ThreadedHttpClient() override { shutdown(); }

    void shutdown()
    {
        if (!m_thread.isRunning())
            return;
        // Replies and the manager must die on their own thread.
        QMetaObject::invokeMethod(
            &m_worker,
            [this] {
                m_worker.stop();
                m_worker.moveToThread(QCoreApplication::instance()
                                          ? QCoreApplication::instance()->thread()
                                          : nullptr);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void send(HttpRequest request, HttpCompletion completion) override
    {
        // Counted from the hand-over, so a request waiting for the thread counts too.
        ++m_worker.outstanding;
        QMetaObject::invokeMethod(
            &m_worker,
            [this, request = std::move(request), completion = std::move(completion)]() mutable {
                m_worker.start(std::move(request), std::move(completion));
            },
            Qt::QueuedConnection);
    }

    int outstandingRequests() const override { return m_worker.outstanding.load(); }

private:
    QThread m_thread;
    NetworkWorker m_worker;
};

} // namespace

HttpClient& HttpClient::shared()
{
    static ThreadedHttpClient* client = [] {
        auto* c = new ThreadedHttpClient;
        // Stop the thread before the application object goes, so nothing outlives it.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             [c] { c->shutdown(); });
        return c;
    }();
    return *client;
}
