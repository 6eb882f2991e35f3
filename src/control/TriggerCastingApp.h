#pragma once

#include "control/ControlRequest.h"

#include <QObject>
#include <QString>
#include <optional>

// Asks the device to start its casting application (POST /ws with {"key":"ACTION_CAST"}).
// No part of the app calls it today; it is complete for whoever does. Main thread only: the
// answer arrives there too, and is dropped if this object has gone.
class TriggerCastingApp final : public QObject {
    Q_OBJECT
public:
    explicit TriggerCastingApp(ControlEnvironment environment);

    void triggerCastServiceWithSelectedDeviceIP(const std::optional<QString>& selectedDeviceIP);

    // The last address asked, until its answer's body replaces it.
    std::optional<QString> obtainedDeviceIP() const { return m_obtainedDeviceIP; }
    void setObtainedDeviceIP(std::optional<QString> value)
    {
        m_obtainedDeviceIP = std::move(value);
    }

    // The request body: compact JSON, 21 bytes.
    static QByteArray castRequestBody();

private:
    ControlEnvironment m_environment;
    std::optional<QString> m_obtainedDeviceIP = QString(QLatin1String(""));
};
