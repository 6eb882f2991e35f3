#include "control/HttpTouchbackRequester.h"

#include "base/Diagnostics.h"

#include <QCoreApplication>

namespace {
QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

HttpTouchbackRequester::HttpTouchbackRequester(ControlEnvironment environment)
    : m_environment(std::move(environment))
{
}

void HttpTouchbackRequester::requestTouchback(bool enable, bool fromHDMI,
                                              const std::optional<QString>& selectedDeviceIP)
{
    m_obtainedDeviceIP = selectedDeviceIP;
    const QString localAddress = m_environment.lookUpLocalAddress(selectedDeviceIP);
    if (localAddress.isEmpty())
        return; // the device could not send touches anywhere; the flags keep their values
    m_enableHDMITouchback = flagText(enable);
    m_hideMenu = flagText(!enable);
    m_isHDMI = flagText(fromHDMI);
    if (!selectedDeviceIP)
        return;

    // The values are read back from the properties, which a caller may have rewritten.
    const QString urlText = QStringLiteral("http://") + *selectedDeviceIP +
                            QStringLiteral(":5000/enableWifiTouchback?ip=") + localAddress +
                            QStringLiteral("&enable=") + m_enableHDMITouchback.value_or(QString()) +
                            QStringLiteral("&hidemenu=") + m_hideMenu.value_or(QString()) +
                            QStringLiteral("&isHDMI=") + m_isHDMI.value_or(QString());
    // Whatever the status, the answer is only worth a diagnostic line, written whenever it
    // comes: it goes to the application rather than to us.
    sendControlRequest(m_environment.client(), urlText, ControlMethod::Get, std::nullopt,
                       QCoreApplication::instance(), [](const HttpResult& result) {
                           if (result.isTransportError())
                               return;
                           printLine(result.description());
                       });
}
