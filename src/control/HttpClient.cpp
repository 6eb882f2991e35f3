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

namespace {

// Lives on the client's thread and owns the QNetworkAccessManager there.
class NetworkWorker : public QObject {
public:
    std::atomic<int> outstanding{0};

    void start(HttpRequest request, HttpCompletion completion)
    {
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            // NSURLSession follows redirects and speaks HTTP/1.1 to a plain-http device.
            m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        QNetworkRequest qrequest(request.url);
        qrequest.setTransferTimeout(request.timeoutMs);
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
            QIODevice* raw = device.release();
            reply = m_manager->sendCustomRequest(qrequest, request.method, raw);
            raw->setParent(reply);
        } else if (!request.body.isEmpty() || request.method != "GET") {
            reply = m_manager->sendCustomRequest(qrequest, request.method, request.body);
        } else {
            reply = m_manager->get(qrequest);
        }
        ++outstanding;

        if (request.uploadProgress) {
            QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                             [progress = request.uploadProgress](qint64 sent, qint64 total) {
                                 progress(sent, total);
                             });
        }
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [this, reply, completion = std::move(completion)]() {
                             --outstanding;
                             finish(reply, completion);
                             reply->deleteLater();
                         });
    }

private:
    static void finish(QNetworkReply* reply, const HttpCompletion& completion)
    {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            completion(std::nullopt, std::nullopt, reply->errorString());
            return;
        }
        // A reply cut off after its status line (closed, timed out, malformed) is a transport
        // failure too. Error codes 201-299 and 401-499 only restate the HTTP status.
        const int error = reply->error();
        const bool transportFailure = (error >= 1 && error <= 199) || (error >= 301 && error <= 399);
        if (transportFailure) {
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
            &m_worker, [this] {
                const auto children = m_worker.children();
                qDeleteAll(children);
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
