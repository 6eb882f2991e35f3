#pragma once

#include "control/ControlRequest.h"

#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

// Asks the device to start its casting application (POST /ws with {"key":"ACTION_CAST"}).
// No part of the app calls it today; it is complete for whoever does.
class TriggerCastingApp {
public:
    explicit TriggerCastingApp(ControlEnvironment environment = {});

    void triggerCastServiceWithSelectedDeviceIP(const std::optional<QString>& selectedDeviceIP);

    // The last address asked, until its answer's body replaces it. The answer is written on the
    // HTTP client's thread, so reads and writes take a lock.
    std::optional<QString> obtainedDeviceIP() const;
    void setObtainedDeviceIP(std::optional<QString> value);

    // The request body: compact JSON, 21 bytes.
    static QByteArray castRequestBody();

private:
    // Shared with pending completions, so an answer can land after the caller let go of us.
    struct State {
        mutable QMutex mutex;
        std::optional<QString> obtainedDeviceIP = QString(QLatin1String(""));
    };
    ControlEnvironment m_environment;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
