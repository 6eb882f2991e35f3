#include "app/HeartbeatMonitor.h"

#include "base/Diagnostics.h"

#include <QCoreApplication>

namespace {

Alert deviceBusyAlert()
{
    return {QCoreApplication::translate("HeartbeatMonitor", "Device busy"),
            QCoreApplication::translate("HeartbeatMonitor",
                                        "Device is currently busy. Please try again."),
            Alert::Style::Warning};
}
Alert networkErrorAlert()
{
    return {QCoreApplication::translate("HeartbeatMonitor", "Network error"),
            QCoreApplication::translate("HeartbeatMonitor", "Touchback is disabled. Please check "
                                                            "your network connection and then "
                                                            "retry."),
            Alert::Style::Warning};
}

constexpr int kFailureLimit = 2;

} // namespace

HeartbeatMonitor::HeartbeatMonitor(Options options) : m_options(std::move(options))
{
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
    m_failedCount = 0;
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
    if (m_failedCount >= kFailureLimit)
        return;
    std::unique_ptr<PingRequester> client = m_options.makePingClient();
    client->pingServerHeartbeatWithSelectedDeviceIP(
        m_deviceAddress, this,
        [this](bool ok, const QString& message) { handlePingResult(ok, message); });
    // The client is let go at once; its request carries what the result needs, and the result
    // comes to us on our thread, or not at all once we are gone.
}

void HeartbeatMonitor::handlePingResult(bool ok, const QString& message)
{
    if (ok) {
        if (message == QLatin1String("CAST_OFF"))
            reactLater(std::nullopt);
        else if (message == QLatin1String("DEVICE_BUSY"))
            reactLater(deviceBusyAlert());
        else
            emit deviceAnswered();
        return;
    }
    qCInfo(lcApp) << "Ping failed";
    // The increment hands back the new value, so exactly one failure sees the limit.
    if (++m_failedCount == kFailureLimit)
        reactLater(networkErrorAlert());
}

// From the event loop, behind the results already handed over: those still count before the
// clean-up stops the heartbeat and resets the count.
void HeartbeatMonitor::reactLater(const std::optional<Alert>& alert)
{
    QMetaObject::invokeMethod(
        this, [this, alert] { react(alert); }, Qt::QueuedConnection);
}

void HeartbeatMonitor::react(const std::optional<Alert>& alert)
{
    emit touchbackEnded(); // the dashboard's answer stops the heartbeat, which resets the count
    if (alert)
        (m_alerts ? *m_alerts : AlertPresenter::current()).show(*alert);
}
