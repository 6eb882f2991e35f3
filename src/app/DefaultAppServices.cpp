// The composition root: the one place that decides which real part serves each of the
// dashboard's collaborators.
#include "AppServices.h"
#include "AvahiServiceBrowser.h"
#include "DesktopScreen.h"
#include "FileIntakeController.h"
#include "HDMITouchBack.h"
#include "HeartbeatMonitor.h"
#include "SystemTouchRoutes.h"
#include "UdpTouchReceiver.h"
#include "WindowActivation.h"
#include "X11WindowActivation.h"
#include "XTestMouseEventSink.h"

#include <QGuiApplication>

AppServices defaultAppServices()
{
    AppServices services;
    services.makeTouchbackRequester = [] {
        return std::make_unique<HDMITouchBack>();
    };
    services.makeTouchReceiver = [](TouchReceiverHost& host) {
        // The desktop backend is chosen once, here at the dashboard's load, so a missing X
        // display is reported at start rather than at the first touch.
        std::shared_ptr<MouseEventSink> sink = makeMouseEventSink(desktopXScreenMapping);
        return std::make_unique<UdpTouchReceiver>(
            host, [sink] { return std::make_unique<MouseSimulate>(sink, mainScreenSizeInPoints); },
            std::make_shared<SystemTouchRoutes>());
    };
    services.makeHeartbeat = [](HeartbeatHost& host) {
        return std::make_unique<HeartbeatMonitor>(host);
    };
    services.makeFileIntake = [](FileIntakeHost& host) {
        return std::make_unique<FileIntakeController>(host);
    };
    services.makeServiceBrowser = [] {
        return std::make_unique<AvahiServiceBrowser>();
    };
    return services;
}

std::unique_ptr<WindowActivation> makeWindowActivation()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11WindowActivation>();
    return std::make_unique<QtWindowActivation>();
}
