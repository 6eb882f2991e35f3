#include "control/TriggerCastingApp.h"

#include "base/Diagnostics.h"

#include <QJsonDocument>
#include <QJsonObject>

TriggerCastingApp::TriggerCastingApp(ControlEnvironment environment)
    : m_environment(std::move(environment))
{
}

std::optional<QString> TriggerCastingApp::obtainedDeviceIP() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->obtainedDeviceIP;
}

void TriggerCastingApp::setObtainedDeviceIP(std::optional<QString> value)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->obtainedDeviceIP = std::move(value);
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
    m_environment.client().send(makeControlRequest(*url, ControlMethod::Post, body),
                                [state = m_state](std::optional<QByteArray> answer,
                                                  std::optional<HttpResponse> response,
                                                  std::optional<QString> error) {
                                    if (!isUsableCompletion(answer, error))
                                        return;
                                    printLine(describeResponse(response));
                                    // Any status: the body is the result. Invalid bytes become
                                    // U+FFFD.
                                    const QString text = QString::fromUtf8(*answer);
                                    QMutexLocker lock(&state->mutex);
                                    state->obtainedDeviceIP = text;
                                });
}
