#pragma once

#include "app/Heartbeat.h"
#include "control/PingServer.h"
#include "toolkit/AlertPresenter.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

// The dashboard's heartbeat: while touchback runs, one ping to the paired device per interval.
// "CAST_OFF" ends touchback quietly, "DEVICE_BUSY" ends it with an alert, and the second reported
// failure of a heartbeat's life ends it with another. A device that stops answering altogether
// fails its pings in transport, within the ping's short answer limit, and so ends it too.
//
// Everything runs on the main thread: ticks, start and stop, and the ping results, which the
// ping client hands to the monitor there (or drops once it is gone).
struct HeartbeatOptions {
    std::chrono::milliseconds interval{4000};
    // Makes the client for one ping (required); the program's makes a real PingServer.
    std::function<std::unique_ptr<PingRequester>()> makePingClient;
    // Where the alerts go, and whose open alerts hold ticks back; default: the current one.
    AlertPresenter* alerts = nullptr;
};

class HeartbeatMonitor final : public Heartbeat {
    Q_OBJECT
public:
    using Options = HeartbeatOptions;

    explicit HeartbeatMonitor(Options options = {});
    ~HeartbeatMonitor() override;

    void startServerPing() override;
    void stopServerPing() override;
    bool isRunning() const override { return m_pingTimer != nullptr; }
    void setDeviceAddress(const std::optional<QString>& deviceAddress) override
    {
        m_deviceAddress = deviceAddress;
    }

    // One tick: a ping unless two failures have been counted already.
    void initiateServerPing(QTimer* timer);

    int serverPingFailedCount() const { return m_failedCount; }

private:
    void onTimerFired();
    void onAlertClosed();
    void handlePingResult(bool ok, const QString& message);
    void reactLater(const std::optional<Alert>& alert);
    void react(const std::optional<Alert>& alert);

    Options m_options;
    std::optional<QString> m_deviceAddress;
    QPointer<AlertPresenter> m_alerts;
    QTimer* m_pingTimer = nullptr; // present exactly while a heartbeat runs
    bool m_tickHeldBack = false;   // a tick fell due while an alert was open
    // Results of pings sent before a stop still count after it.
    int m_failedCount = 0;
};
