#include "control/HttpClient.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <deque>
#include <tuple>

HttpResult HttpResult::answer(int statusCode, QUrl url,
                              QList<QPair<QByteArray, QByteArray>> headers, QByteArray body)
{
    HttpResult result;
    result.statusCode = statusCode;
    result.url = std::move(url);
    result.headers = std::move(headers);
    result.body = std::move(body);
    return result;
}

HttpResult HttpResult::failure(QString transportError, Failure kind)
{
    HttpResult result;
    result.transportError = std::move(transportError);
    result.failureKind = kind;
    return result;
}

QString HttpResult::description() const
{
    if (isTransportError())
        return QStringLiteral("<no HTTP response>");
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
class Relay;
} // namespace

// What the client's thread hands over, behind a std::mutex. The events Qt carries to the
// context's thread carry nothing: Qt's own locks, which ThreadSanitizer cannot see, then order
// nothing of ours.
struct HttpDelivery::State {
    std::mutex mutex;
    Relay* relay = nullptr;     // null once the result is out or the context is gone
    bool wantsProgress = false; // set before the state is shared, never after
    bool finished = false;
    int lastPermille = -1;
    std::deque<std::pair<qint64, qint64>> progress; // (sent, in all), one event each
    std::optional<HttpResult> result;
};

namespace {

// A child of the context, so it lives in the context's thread and dies with it.
class Relay final : public QObject {
    Q_OBJECT
public:
    Relay(QObject* context, std::shared_ptr<HttpDelivery::State> state, HttpHandler handler,
          std::function<void(qint64, qint64)> progress)
        : QObject(context), m_state(std::move(state)), m_handler(std::move(handler)),
          m_progress(std::move(progress))
    {
    }

    ~Relay() override
    {
        // Waits for a client thread that is posting to us right now.
        std::lock_guard lock(m_state->mutex);
        if (m_state->relay == this)
            m_state->relay = nullptr;
    }

    Q_INVOKABLE void deliverProgress()
    {
        qint64 sent = 0;
        qint64 total = 0;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->progress.empty())
                return;
            std::tie(sent, total) = m_state->progress.front();
            m_state->progress.pop_front();
        }
        // A copy: the callback may end the context, and us with it.
        const auto progress = m_progress;
        if (progress)
            progress(sent, total);
    }

    Q_INVOKABLE void deliverResult()
    {
        std::optional<HttpResult> result;
        {
            std::lock_guard lock(m_state->mutex);
            result = std::move(m_state->result);
            m_state->result.reset();
            m_state->relay = nullptr;
        }
        const HttpHandler handler = std::move(m_handler);
        m_handler = nullptr;
        m_progress = nullptr;
        // Before the handler, which may delete the context and so us: nothing of ours is
        // touched after it.
        deleteLater();
        if (result && handler)
            handler(*result);
    }

private:
    std::shared_ptr<HttpDelivery::State> m_state;
    HttpHandler m_handler;
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace

HttpDelivery::HttpDelivery(QObject* context, HttpHandler handler,
                           std::function<void(qint64, qint64)> progress)
    : m_state(std::make_shared<State>())
{
    if (!context)
        return;
    Q_ASSERT(context->thread() == QThread::currentThread());
    m_state->wantsProgress = bool(progress);
    auto* relay = new Relay(context, m_state, std::move(handler), std::move(progress));
    std::lock_guard lock(m_state->mutex);
    m_state->relay = relay;
}

bool HttpDelivery::wantsProgress() const
{
    return m_state->wantsProgress;
}

void HttpDelivery::progress(qint64 sent, qint64 total) const
{
    if (total <= 0)
        return;
    const int permille = int(sent * 1000 / total);
    std::lock_guard lock(m_state->mutex);
    if (!m_state->wantsProgress || m_state->finished || !m_state->relay ||
        permille == m_state->lastPermille)
        return;
    m_state->lastPermille = permille;
    m_state->progress.emplace_back(sent, total);
    QMetaObject::invokeMethod(m_state->relay, "deliverProgress", Qt::QueuedConnection);
}

void HttpDelivery::finish(HttpResult result) const
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->finished)
        return;
    m_state->finished = true;
    if (!m_state->relay)
        return;
    m_state->result = std::move(result);
    QMetaObject::invokeMethod(m_state->relay, "deliverResult", Qt::QueuedConnection);
}

#include "HttpClient.moc"
