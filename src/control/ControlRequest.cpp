#include "control/ControlRequest.h"

#include "control/LocalAddress.h"

std::optional<QUrl> controlRequestUrl(const QString& urlText)
{
    // Strict parsing refuses what a tolerant parser would silently percent-encode.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("http") ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

HttpRequest makeControlRequest(const QUrl& url, ControlMethod method,
                               const std::optional<QByteArray>& body)
{
    HttpRequest request;
    request.url = url;
    request.method =
        method == ControlMethod::Post ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    request.headers = {{QByteArrayLiteral("Content-Type"), kControlContentType},
                       {QByteArrayLiteral("Accept"), kControlContentType}};
    if (body)
        request.body = *body;
    request.timeoutMs = kControlRequestTimeoutMs;
    return request;
}

bool sendControlRequest(HttpClient& client, const QString& urlText, ControlMethod method,
                        const std::optional<QByteArray>& body, QObject* context,
                        HttpHandler handler)
{
    const std::optional<QUrl> url = controlRequestUrl(urlText);
    if (!url)
        return false;
    client.send(makeControlRequest(*url, method, body), context, std::move(handler));
    return true;
}

QString ControlEnvironment::lookUpLocalAddress(const std::optional<QString>& deviceAddress) const
{
    return localIPAddress ? localIPAddress(deviceAddress) : ::localIPAddress(deviceAddress);
}
