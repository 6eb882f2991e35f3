// The composition root: the one place that decides which real part serves each of the
// dashboard's collaborators, and which desktop backend touches go through.
#include "app/AppServices.h"
#include "app/HeartbeatMonitor.h"
#include "app/WindowActivation.h"
#include "app/X11WindowActivation.h"
#include "base/Diagnostics.h"
#include "control/CurlHttpClient.h"
#include "control/HttpTouchbackRequester.h"
#include "control/PingServer.h"
#include "discovery/AvahiDiscovery.h"
#include "netcheck/FirewalldProbe.h"
#include "netcheck/NftablesProbe.h"
#include "netcheck/UfwProbe.h"
#include "toolkit/FreedesktopNotifier.h"
#include "toolkit/PortalFileChooser.h"
#include "toolkit/QtDialogFileChooser.h"
#include "touchback/DesktopMonitors.h"
#include "touchback/PortalMouseEventSink.h"
#include "touchback/SystemTouchRoutes.h"
#include "touchback/TouchPath.h"
#include "touchback/UnreachableMouseEventSink.h"
#include "touchback/WlrVirtualPointerSink.h"
#include "touchback/XTestMouseEventSink.h"
#include "upload/FileIntakeController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

namespace {
void logBackend(const QString& which)
{
    qCInfo(lcTouchback).noquote() << "Touch input goes to the desktop through " + which;
}

// Chosen once, from the session: on Wayland a compositor's own protocol or the desktop's portal,
// since XTest there reaches only XWayland windows; on X11, XTest. Runs on the touch thread, which
// owns the backend's connection.
std::shared_ptr<MouseEventSink> chooseMouseEventSink()
{
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         QGuiApplication::platformName().startsWith(u"wayland");
    QString whyNot;
    if (wayland) {
        if (auto wlr = WlrVirtualPointerSink::open(&whyNot)) {
            logBackend(QStringLiteral("the wlroots virtual pointer"));
            return wlr;
        }
        // GNOME and KDE: their remote-desktop portal, which asks the user when touch is first
        // turned on.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (const quint32 version = PortalMouseEventSink::remoteDesktopVersion(bus)) {
            logBackend(QStringLiteral("the RemoteDesktop portal (version %1)").arg(version));
            // KDE's portal reads positions its own way.
            return std::make_shared<PortalMouseEventSink>(
                bus, portalDialectFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP")));
        }
        whyNot += QStringLiteral("; and no remote desktop portal answers on the session bus");
        qCInfo(lcTouchback).noquote() << "No touch input on this Wayland desktop: " + whyNot;
        return std::make_shared<UnreachableMouseEventSink>(QCoreApplication::translate(
            "TouchReach",
            "Touches cannot reach the desktop: this Wayland desktop lets no other program move "
            "the pointer. Log in to an X11 session (such as \"GNOME on Xorg\"), or use GNOME, "
            "KDE Plasma or sway."));
    }
    if (auto xtest = XTestMouseEventSink::open(&whyNot)) {
        logBackend(QStringLiteral("XTest on the X11 display"));
        return xtest;
    }
    qCInfo(lcTouchback).noquote() << "No touch input: " + whyNot;
    return std::make_shared<UnreachableMouseEventSink>(QCoreApplication::translate(
        "TouchReach",
        "Touches cannot reach the desktop: no X11 or Wayland display lets this program move the "
        "pointer. Start Pellora Companion from a desktop session."));
}

// The program's one HTTP client, made at first use and never destroyed. It ends every request
// and stops its thread as the application quits: quit never waits for a device, and no result
// goes to the objects after that.
HttpClient& programHttpClient()
{
    static CurlHttpClient* client = [] {
        auto* c = new CurlHttpClient;
        c->shutdownAtQuit();
        return c;
    }();
    return *client;
}
} // namespace

std::function<std::unique_ptr<Heartbeat>()> realHeartbeat(HttpClient* http,
                                                          std::chrono::milliseconds interval)
{
    return [http, interval] {
        HeartbeatOptions options;
        options.interval = interval;
        options.makePingClient = [http] {
            return std::make_unique<PingServer>(ControlEnvironment{{}, http});
        };
        return std::make_unique<HeartbeatMonitor>(std::move(options));
    };
}

AppServices defaultAppServices()
{
    AppServices services;
    HttpClient* http = &programHttpClient();
    services.httpClient = http;
    services.touchScreens = std::make_shared<TouchScreenChoice>();
    services.remembersDisplay = true;
    services.makeTouchbackRequester = [http] {
        return std::make_unique<HttpTouchbackRequester>(ControlEnvironment{{}, http});
    };
    services.makeTouchReceiver = [screens = services.touchScreens] {
        // Chosen here at the dashboard's load, so a desktop that takes no touches is known and
        // logged at start rather than at the first touch.
        return std::make_unique<TouchPath>(chooseMouseEventSink, screens->target(),
                                           std::make_shared<SystemTouchRoutes>());
    };
    services.makeHeartbeat = realHeartbeat(http, HeartbeatOptions{}.interval);
    services.makeFileIntake = [http](DragDropView* dropArea, QLabel* arrow) {
        auto intake = std::make_unique<FileIntakeController>(dropArea, arrow);
        // After a drop the user's last input went to the drag's source, so a plain request to
        // come to the front is one a window manager may refuse.
        std::shared_ptr<WindowActivation> activation = makeWindowActivation();
        intake->setWindowRaiser(
            [activation](QWidget* window) { activation->bringToFront(window); });
        intake->setNotifier(std::make_shared<FreedesktopNotifier>());
        intake->setHttpClient(http);
        // The desktop's own chooser where a portal answers; Qt's dialog where none does.
        intake->setFileChooser(std::make_shared<PortalFileChooser>(
            QDBusConnection::sessionBus(), std::make_shared<QtDialogFileChooser>()));
        return intake;
    };
    services.makeServiceBrowser = [] {
        return std::make_unique<AvahiDiscovery>();
    };
    // The desktops' own front ends first: each drives nftables underneath, whose ruleset then
    // only repeats what the front end says (and mostly cannot be read without root).
    services.makeFirewallProbes = [] {
        FirewallProbes probes;
        probes.push_back(std::make_unique<FirewalldProbe>());
        probes.push_back(std::make_unique<UfwProbe>());
        probes.push_back(std::make_unique<NftablesProbe>());
        return probes;
    };
    return services;
}

std::unique_ptr<WindowActivation> makeWindowActivation()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11WindowActivation>();
    return std::make_unique<QtWindowActivation>();
}
