#pragma once

#include "ControlRequest.h"

#include <QString>
#include <functional>
#include <optional>

// The result of one heartbeat: ok, and the device's state word ("CAST_OFF", "DEVICE_BUSY" or
// empty text).
using PingHandler = std::function<void(bool ok, const QString& message)>;

// One heartbeat to the device. The heartbeat monitor makes a new one per tick and lets it go at
// once, so it is an interface that tests can script.
class PingRequester {
public:
    virtual ~PingRequester() = default;
    // Returns at once. Calls the handler at most once: before returning when there is no local
    // address, otherwise on the HTTP client's thread when the device answers; never when the
    // device is absent, the URL is invalid or the request fails in transport.
    virtual void
    pingServerHeartbeatWithSelectedDeviceIP(const std::optional<QString>& selectedDeviceIP,
                                            PingHandler handler) = 0;
};

// The real ping: GET /pingServerWithIP on the device's port 5000. No state between calls; the
// request's completion needs nothing of the instance.
class PingServer final : public PingRequester {
public:
    explicit PingServer(ControlEnvironment environment = {});
    void pingServerHeartbeatWithSelectedDeviceIP(const std::optional<QString>& selectedDeviceIP,
                                                 PingHandler handler) override;

private:
    ControlEnvironment m_environment;
};
