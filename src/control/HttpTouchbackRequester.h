#pragma once

#include "control/ControlRequest.h"
#include "control/TouchbackRequester.h"

#include <QString>
#include <optional>

// Asks the device to start or stop sending touch datagrams to this computer. The flags travel
// as the texts "true" and "false"; they are kept in the properties, rewritten on every call that
// finds a local address, and read back to build the query. Main thread only.
class HttpTouchbackRequester final : public TouchbackRequester {
public:
    explicit HttpTouchbackRequester(ControlEnvironment environment);

    void requestTouchback(bool enable, bool fromHDMI,
                          const std::optional<QString>& selectedDeviceIP) override;

    std::optional<QString> obtainedDeviceIP() const { return m_obtainedDeviceIP; }
    void setObtainedDeviceIP(std::optional<QString> value)
    {
        m_obtainedDeviceIP = std::move(value);
    }
    std::optional<QString> enableHDMITouchback() const { return m_enableHDMITouchback; }
    void setEnableHDMITouchback(std::optional<QString> value)
    {
        m_enableHDMITouchback = std::move(value);
    }
    std::optional<QString> hideMenu() const { return m_hideMenu; }
    void setHideMenu(std::optional<QString> value) { m_hideMenu = std::move(value); }
    std::optional<QString> isHDMI() const { return m_isHDMI; }
    void setIsHDMI(std::optional<QString> value) { m_isHDMI = std::move(value); }

private:
    ControlEnvironment m_environment;
    std::optional<QString> m_obtainedDeviceIP = QString(QLatin1String(""));
    std::optional<QString> m_enableHDMITouchback = QStringLiteral("true");
    std::optional<QString> m_hideMenu = QStringLiteral("true");
    std::optional<QString> m_isHDMI = QStringLiteral("true");
};
