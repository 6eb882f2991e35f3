#pragma once

#include "control/HttpClient.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// How every request to the device's control server (port 5000) is built and sent. Requests are
// fire-and-forget: started at once, never retried, cancelled or awaited.

inline constexpr int kControlRequestTimeoutMs = 60000; // no data for this long ends a request
inline const QByteArray kControlContentType = QByteArrayLiteral("application/json; charset=utf-8");

// The URL text of a control request read as a URL, or nothing when it is not a valid absolute
// http URL with a host (a space in the device address, for one). The text was built by plain
// concatenation and is not repaired here: a repaired URL would reach some other resource.
std::optional<QUrl> controlRequestUrl(const QString& urlText);

enum class ControlMethod { Get, Post };

// The request as it goes to the HTTP client: the method, "Content-Type" then "Accept" (also on
// GETs, which the device expects), the body if any, and the 60 s inactivity timeout.
HttpRequest makeControlRequest(const QUrl& url, ControlMethod method,
                               const std::optional<QByteArray>& body = std::nullopt);

// Builds and sends one control request; its result goes to `handler` on the context's thread.
// An invalid URL text sends nothing, logs nothing and the handler never runs; the return value
// says whether it went out (for tests and callers that care, the device's clients ignore it).
bool sendControlRequest(HttpClient& client, const QString& urlText, ControlMethod method,
                        const std::optional<QByteArray>& body, QObject* context,
                        HttpHandler handler);

// What the control clients take from the system: the HTTP client they send through, which
// the program's composition root (or a test) hands in, and the local address, by default the
// real one.
struct ControlEnvironment {
    // The computer's own IPv4 address as text (empty when there is none), looked up afresh for
    // each request; it is given the device's address so it can pick the interface towards it.
    std::function<QString(const std::optional<QString>& deviceAddress)> localIPAddress;
    HttpClient* httpClient = nullptr; // required before anything is sent

    QString lookUpLocalAddress(const std::optional<QString>& deviceAddress) const;
    HttpClient& client() const
    {
        Q_ASSERT(httpClient);
        return *httpClient;
    }
};
