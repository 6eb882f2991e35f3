#pragma once

#include "control/ControlRequest.h"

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
    // Returns at once; call it on the context's thread. Calls the handler at most once: before
    // returning when there is no local address, otherwise on the context's thread when the
    // request ends, answered or failed in transport; never when the device is absent or the URL
    // is invalid, nor once the context is gone.
    virtual void
    pingServerHeartbeatWithSelectedDeviceIP(const std::optional<QString>& selectedDeviceIP,
                                            QObject* context, PingHandler handler) = 0;
};

// A device on a working network answers a ping in well under a second. A ping ends as failed
// after this long without a byte (or an unanswered connect), so a panel that has gone silent is
// noticed within two heartbeats (link down to "Network error": at most 2 x 4 s + 3 s).
inline constexpr int kPingSilenceLimitMs = 3000;
// ... and after this long in all, so a device that trickles its answer cannot keep pings piling
// up: at most three are ever under way.
inline constexpr int kPingAnswerLimitMs = 10000;

// The real ping: GET /pingServerWithIP on the device's port 5000. No state between calls; the
// request's result needs nothing of the instance.
class PingServer final : public PingRequester {
public:
    explicit PingServer(ControlEnvironment environment);
    void pingServerHeartbeatWithSelectedDeviceIP(const std::optional<QString>& selectedDeviceIP,
                                                 QObject* context, PingHandler handler) override;

private:
    ControlEnvironment m_environment;
};
