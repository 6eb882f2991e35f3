#include "control/PingServer.h"

#include "base/Diagnostics.h"

#include <QStringDecoder>

namespace {

// The whole body as UTF-8, or nothing when it holds an invalid sequence: such a body counts as
// text that carries neither state word.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void completePing(const PingHandler& handler, const HttpResult& result)
{
    if (result.isTransportError()) {
        // Refused, unreachable, reset or silent: the device is not there for the heartbeat,
        // which is a failed ping as much as an error status is.
        handler(false, QLatin1String(""));
        return;
    }
    bool ok = false;
    QString message = QLatin1String("");
    printLine(result.description());
    printLine(QStringLiteral("statusCode: ") + QString::number(result.statusCode));
    if (result.ok()) {
        ok = true;
        const std::optional<QString> text = strictUtf8(result.body);
        printLine(QStringLiteral("Ping succeeded..") + text.value_or(QString()));
        if (text && text->contains(QLatin1String("CAST_OFF")))
            message = QStringLiteral("CAST_OFF");
        else if (text && text->contains(QLatin1String("Device is busy")))
            message = QStringLiteral("DEVICE_BUSY");
    } else {
        printLine(QStringLiteral("Ping failed2.."));
    }
    handler(ok, message);
}

} // namespace

PingServer::PingServer(ControlEnvironment environment) : m_environment(std::move(environment)) {}

void PingServer::pingServerHeartbeatWithSelectedDeviceIP(
    const std::optional<QString>& selectedDeviceIP, QObject* context, PingHandler handler)
{
    const QString localAddress = m_environment.lookUpLocalAddress(selectedDeviceIP);
    if (localAddress.isEmpty()) {
        handler(false, QLatin1String(""));
        return;
    }
    if (!selectedDeviceIP)
        return;
    const QString urlText = QStringLiteral("http://") + *selectedDeviceIP +
                            QStringLiteral(":5000/pingServerWithIP?ip=") + localAddress +
                            QStringLiteral("&msg=ping");
    const std::optional<QUrl> url = controlRequestUrl(urlText);
    if (!url)
        return;
    HttpRequest request = makeControlRequest(*url, ControlMethod::Get);
    request.timeoutMs = kPingSilenceLimitMs;
    request.answerLimitMs = kPingAnswerLimitMs;
    m_environment.client().send(std::move(request), context,
                                [handler = std::move(handler)](const HttpResult& result) {
                                    completePing(handler, result);
                                });
}
