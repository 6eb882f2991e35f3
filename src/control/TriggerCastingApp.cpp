#include "control/TriggerCastingApp.h"

#include "base/Diagnostics.h"

#include <QJsonDocument>
#include <QJsonObject>

TriggerCastingApp::TriggerCastingApp(ControlEnvironment environment)
    : m_environment(std::move(environment))
{
}

QByteArray TriggerCastingApp::castRequestBody()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("key"), QStringLiteral("ACTION_CAST")}})
        .toJson(QJsonDocument::Compact);
}

void TriggerCastingApp::triggerCastServiceWithSelectedDeviceIP(
    const std::optional<QString>& selectedDeviceIP)
{
    setObtainedDeviceIP(selectedDeviceIP);
    if (!selectedDeviceIP)
        return;
    const QString urlText =
        QStringLiteral("http://") + *selectedDeviceIP + QStringLiteral(":5000/ws");
    const std::optional<QUrl> url = controlRequestUrl(urlText);
    if (!url)
        return;
    const QByteArray body = castRequestBody();
    printLine(QStringLiteral("Cast trigger body length: %1 bytes").arg(body.size()));
    m_environment.client().send(makeControlRequest(*url, ControlMethod::Post, body), this,
                                [this](const HttpResult& result) {
                                    if (result.isTransportError())
                                        return;
                                    printLine(result.description());
                                    // Any status: the body is the result. Invalid bytes become
                                    // U+FFFD.
                                    m_obtainedDeviceIP = QString::fromUtf8(result.body);
                                });
}
