// The composition root: the one place that decides which real part serves each of the
// dashboard's collaborators. A part whose subsystem has not landed yet is served by a clearly
// named stand-in that does nothing the user could mistake for the real thing.
#include "AppServices.h"

#include "AvahiServiceBrowser.h"
#include "Diagnostics.h"
#include "FileIntakeController.h"
#include "HDMITouchBack.h"
#include "HeartbeatMonitor.h"

namespace {
class TouchReceiverNotAvailable final : public TouchReceiver {
public:
    void start() override { qCInfo(lcApp) << "The touch receiver is not available in this build"; }
    void closeSocket() override {}
};

} // namespace

AppServices defaultAppServices()
{
    AppServices services;
    services.makeTouchbackRequester = [] { return std::make_unique<HDMITouchBack>(); };
    services.makeTouchReceiver = [](TouchReceiverHost&) {
        return std::make_unique<TouchReceiverNotAvailable>();
    };
    services.makeHeartbeat = [](HeartbeatHost& host) {
        return std::make_unique<HeartbeatMonitor>(host);
    };
    services.makeFileIntake = [](FileIntakeHost& host) {
        return std::make_unique<FileIntakeController>(host);
    };
    services.makeServiceBrowser = [] { return std::make_unique<AvahiServiceBrowser>(); };
    return services;
}
