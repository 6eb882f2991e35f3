#pragma once

#include "app/Heartbeat.h"
#include "control/PingServer.h"
#include "toolkit/AlertPresenter.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The dashboard's heartbeat: while touchback runs, one ping to the paired device per interval.
// "CAST_OFF" ends touchback quietly, "DEVICE_BUSY" ends it with an alert, and the second reported
// failure of a heartbeat's life ends it with another. A device that stops answering altogether
// fails its pings in transport, within the ping's short answer limit, and so ends it too.
//
// Ticks, start and stop run on the main thread; ping results may arrive on the HTTP client's
// thread and touch only the failure count and what they post to the main thread.
struct HeartbeatOptions {
    std::chrono::milliseconds interval{4000};
    // Makes the client for one ping; the default makes a real PingServer.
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

    int serverPingFailedCount() const { return m_failedCount->load(); }

private:
    void onTimerFired();
    void onAlertClosed();
    // The result handler: may run on any thread.
    static void handlePingResult(const std::shared_ptr<std::atomic<int>>& failedCount,
                                 QPointer<HeartbeatMonitor> monitor, bool ok,
                                 const QString& message);
    void react(const std::optional<Alert>& alert);

    Options m_options;
    std::optional<QString> m_deviceAddress;
    QPointer<AlertPresenter> m_alerts;
    QTimer* m_pingTimer = nullptr; // present exactly while a heartbeat runs
    bool m_tickHeldBack = false;   // a tick fell due while an alert was open
    // Shared with results still under way, which may land after a stop or after we are gone.
    std::shared_ptr<std::atomic<int>> m_failedCount = std::make_shared<std::atomic<int>>(0);
};
