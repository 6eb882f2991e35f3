// The composition root: the one place that decides which real part serves each of the
// dashboard's collaborators. A part whose subsystem has not landed yet is served by a clearly
// named stand-in that does nothing the user could mistake for the real thing.
#include "AppServices.h"

#include "AvahiServiceBrowser.h"
#include "Diagnostics.h"
#include "FileIntakeController.h"

namespace {
class TouchbackRequestNotAvailable final : public TouchbackRequester {
public:
    void enableHDMITouchbackWithEnable(bool, bool, const std::optional<QString>&) override
    {
        qCInfo(lcApp) << "Touchback requests are not available in this build";
    }
};

class TouchReceiverNotAvailable final : public TouchReceiver {
public:
    void start() override { qCInfo(lcApp) << "The touch receiver is not available in this build"; }
    void closeSocket() override {}
};

// Keeps the running state, so the dashboard behaves the same with or without pings.
class HeartbeatNotAvailable final : public Heartbeat {
public:
    void startServerPing() override { m_running = true; }
    void stopServerPing() override { m_running = false; }
    bool isRunning() const override { return m_running; }

private:
    bool m_running = false;
};

} // namespace

AppServices defaultAppServices()
{
    AppServices services;
    services.makeTouchbackRequester = [] { return std::make_unique<TouchbackRequestNotAvailable>(); };
    services.makeTouchReceiver = [](TouchReceiverHost&) {
        return std::make_unique<TouchReceiverNotAvailable>();
    };
    services.makeHeartbeat = [](HeartbeatHost&) { return std::make_unique<HeartbeatNotAvailable>(); };
    services.makeFileIntake = [](FileIntakeHost& host) {
        return std::make_unique<FileIntakeController>(host);
    };
    services.makeServiceBrowser = [] { return std::make_unique<AvahiServiceBrowser>(); };
    return services;
}
