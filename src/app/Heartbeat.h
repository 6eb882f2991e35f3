#pragma once

#include <QString>
#include <optional>

// What the heartbeat needs from the dashboard that runs it.
class HeartbeatHost {
public:
    virtual ~HeartbeatHost() = default;
    virtual std::optional<QString> selectedDeviceIPAddress() const = 0;
    virtual void cleanUIAfterCastingOff() = 0;
};

// The dashboard's heartbeat: a ping to the paired device at a fixed interval while touchback runs.
class Heartbeat {
public:
    virtual ~Heartbeat() = default;
    // Starts the heartbeat unless one runs.
    virtual void startServerPing() = 0;
    // Stops a running heartbeat and resets the failure count; nothing if none runs.
    virtual void stopServerPing() = 0;
    virtual bool isRunning() const = 0;
};
