#include "control/HttpClient.h"

#include "control/CurlHttpClient.h"

#include <QCoreApplication>
#include <QStringList>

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

HttpClient& HttpClient::shared()
{
    static CurlHttpClient* client = [] {
        auto* c = new CurlHttpClient;
        // End every request and stop the thread before the application object goes: quit
        // never waits for a device, and no completion outlives the objects it posts to.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             [c] { c->shutdown(); });
        return c;
    }();
    return *client;
}
