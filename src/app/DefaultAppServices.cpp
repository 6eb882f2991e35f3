// The composition root: the one place that decides which real part serves each of the
// dashboard's collaborators.
#include "AppServices.h"
#include "AvahiServiceBrowser.h"
#include "DesktopScreen.h"
#include "Diagnostics.h"
#include "FileIntakeController.h"
#include "FreedesktopNotifier.h"
#include "HDMITouchBack.h"
#include "HeartbeatMonitor.h"
#include "PortalMouseEventSink.h"
#include "SystemTouchRoutes.h"
#include "UdpTouchReceiver.h"
#include "WindowActivation.h"
#include "X11WindowActivation.h"
#include "XTestMouseEventSink.h"

#include <QDBusConnection>

namespace {
// Touch turned on reaches the sink too: a backend that needs the user's consent asks for it then.
class TouchWantingReceiver final : public TouchReceiver {
public:
    TouchWantingReceiver(std::shared_ptr<MouseEventSink> sink,
                         std::unique_ptr<TouchReceiver> receiver)
        : m_sink(std::move(sink)), m_receiver(std::move(receiver))
    {
    }
    void start() override
    {
        m_sink->touchWanted();
        m_receiver->start();
    }
    void closeSocket() override { m_receiver->closeSocket(); }
    void setTouchWindow(const std::optional<QString>& deviceAddress) override
    {
        m_receiver->setTouchWindow(deviceAddress);
    }

private:
    std::shared_ptr<MouseEventSink> m_sink;
    std::unique_ptr<TouchReceiver> m_receiver;
};

// On Wayland, GNOME and KDE let other programs move the pointer only through their
// remote-desktop portal (XTest there reaches XWayland windows alone); elsewhere, XTest.
std::shared_ptr<MouseEventSink> chooseMouseEventSink()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (const quint32 version = PortalMouseEventSink::remoteDesktopVersion(bus)) {
            qCInfo(lcTouchback).noquote()
                << QStringLiteral("Touch input goes to the desktop through the RemoteDesktop "
                                  "portal (version %1)")
                       .arg(version);
            return std::make_shared<PortalMouseEventSink>(bus);
        }
    }
    return makeMouseEventSink(desktopXScreenMapping);
}
} // namespace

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
        std::shared_ptr<MouseEventSink> sink = chooseMouseEventSink();
        return std::make_unique<TouchWantingReceiver>(
            sink,
            std::make_unique<UdpTouchReceiver>(
                host,
                [sink] { return std::make_unique<MouseSimulate>(sink, mainScreenSizeInPoints); },
                std::make_shared<SystemTouchRoutes>()));
    };
    services.makeHeartbeat = [](HeartbeatHost& host) {
        return std::make_unique<HeartbeatMonitor>(host);
    };
    services.makeFileIntake = [](FileIntakeHost& host) {
        auto intake = std::make_unique<FileIntakeController>(host);
        intake->setNotifier(std::make_shared<FreedesktopNotifier>());
        return intake;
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
