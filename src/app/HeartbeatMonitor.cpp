#include "app/HeartbeatMonitor.h"

#include "base/Diagnostics.h"
#include "base/MainThread.h"

namespace {

const Alert kDeviceBusyAlert{QStringLiteral("Device busy"),
                             QStringLiteral("Device is currently busy. Please try again."),
                             Alert::Style::Warning};
const Alert kNetworkErrorAlert{
    QStringLiteral("Network error"),
    QStringLiteral("Touchback is disabled. Please check your network connection and then retry."),
    Alert::Style::Warning};

constexpr int kFailureLimit = 2;

} // namespace

HeartbeatMonitor::HeartbeatMonitor(Options options) : m_options(std::move(options))
{
    if (!m_options.makePingClient)
        m_options.makePingClient = [] {
            return std::make_unique<PingServer>();
        };
    m_alerts = m_options.alerts ? m_options.alerts : &AlertPresenter::current();
    // A modal alert runs its own event loop, in which our timer would go on firing.
    connect(m_alerts, &AlertPresenter::alertClosed, this, &HeartbeatMonitor::onAlertClosed);
}

HeartbeatMonitor::~HeartbeatMonitor() = default;

void HeartbeatMonitor::startServerPing()
{
    if (m_pingTimer)
        return;
    qCInfo(lcApp) << "Starting server ping...";
    m_pingTimer = new QTimer(this);
    m_pingTimer->setInterval(m_options.interval);
    connect(m_pingTimer, &QTimer::timeout, this, &HeartbeatMonitor::onTimerFired);
    m_pingTimer->start(); // the first tick comes one interval from now
}

void HeartbeatMonitor::stopServerPing()
{
    if (!m_pingTimer)
        return;
    qCInfo(lcApp) << "Stopping server ping...";
    m_pingTimer->stop();
    m_pingTimer->deleteLater();
    m_pingTimer = nullptr;
    m_tickHeldBack = false;
    m_failedCount->store(0);
}

void HeartbeatMonitor::onTimerFired()
{
    if (m_alerts && m_alerts->isAlertOpen()) {
        m_tickHeldBack = true; // missed ticks are not made up: one runs after the alert
        return;
    }
    initiateServerPing(m_pingTimer);
}

void HeartbeatMonitor::onAlertClosed()
{
    if (!m_tickHeldBack || (m_alerts && m_alerts->isAlertOpen()))
        return; // nothing held back, or an alert is still open beneath the one that closed
    m_tickHeldBack = false;
    if (m_pingTimer)
        initiateServerPing(m_pingTimer);
}

void HeartbeatMonitor::initiateServerPing(QTimer* /*timer*/)
{
    qCInfo(lcApp) << "Pinging...";
    if (m_failedCount->load() >= kFailureLimit)
        return;
    std::unique_ptr<PingRequester> client = m_options.makePingClient();
    client->pingServerHeartbeatWithSelectedDeviceIP(
        m_deviceAddress,
        [count = m_failedCount, monitor = QPointer<HeartbeatMonitor>(this)](
            bool ok, const QString& message) { handlePingResult(count, monitor, ok, message); });
    // The client is let go at once; its request carries what the result needs.
}

void HeartbeatMonitor::handlePingResult(const std::shared_ptr<std::atomic<int>>& failedCount,
                                        QPointer<HeartbeatMonitor> monitor, bool ok,
                                        const QString& message)
{
    // The QPointer is only copied here and read on the main thread, where the monitor dies.
    if (ok) {
        if (message == QLatin1String("CAST_OFF")) {
            postToMainThread([monitor] {
                if (monitor)
                    monitor->react(std::nullopt);
            });
        } else if (message == QLatin1String("DEVICE_BUSY")) {
            postToMainThread([monitor] {
                if (monitor)
                    monitor->react(kDeviceBusyAlert);
            });
        }
        return;
    }
    qCInfo(lcApp) << "Ping failed";
    // The increment hands back the new value, so exactly one failure sees the limit.
    if (++*failedCount == kFailureLimit) {
        postToMainThread([monitor] {
            if (monitor)
                monitor->react(kNetworkErrorAlert);
        });
    }
}

void HeartbeatMonitor::react(const std::optional<Alert>& alert)
{
    emit touchbackEnded(); // the dashboard's answer stops the heartbeat, which resets the count
    if (alert)
        (m_alerts ? *m_alerts : AlertPresenter::current()).show(*alert);
}
