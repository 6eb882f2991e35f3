#pragma once

#include "app/Heartbeat.h"
#include "control/TouchbackRequester.h"
#include "discovery/ServiceBrowser.h"
#include "netcheck/ConnectionCheck.h"
#include "netcheck/FirewallProbe.h"
#include "touchback/DesktopMonitors.h"
#include "touchback/TouchReceiver.h"
#include "upload/FileIntake.h"

#include <chrono>
#include <functional>
#include <memory>

class DragDropView;
class HttpClient;
class QLabel;

// The dashboard's collaborators, made through factories so tests can hand in doubles that
// record calls. defaultAppServices() chooses the real parts; it is the only place that does.
// What they say to each other is connected by connectDashboard() (DashboardWiring.h).
struct AppServices {
    std::function<std::unique_ptr<TouchbackRequester>()> makeTouchbackRequester;
    std::function<std::unique_ptr<TouchReceiver>()> makeTouchReceiver;
    std::function<std::unique_ptr<Heartbeat>()> makeHeartbeat;
    // The upload side, driving the dashboard's drop area and its arrow.
    std::function<std::unique_ptr<FileIntake>(DragDropView* dropArea, QLabel* arrow)>
        makeFileIntake;
    std::function<std::unique_ptr<ServiceBrowser>()> makeServiceBrowser;
    // The HTTP client the real parts send through; null where none is made (tests with doubles).
    HttpClient* httpClient = nullptr;
    // Whether the last display paired with is remembered across runs (RememberedDisplay) and
    // paired with again at the next start; off where tests hand in doubles.
    bool remembersDisplay = false;
    // The user's touch screen, which the settings panel offers; null where nothing follows the
    // desktop's monitors (tests).
    std::shared_ptr<TouchScreenChoice> touchScreens;
    // The firewalls asked when touch turns on and by "Check connection", in order; null: none
    // is asked and nothing is said about them.
    std::function<FirewallProbes()> makeFirewallProbes;
    // Limits of "Check connection" (its firewalls: makeFirewallProbes).
    ConnectionCheck::Options connectionCheck;
    // How long touch is on, the heartbeat answering, before the window says that no touches
    // have arrived yet.
    std::chrono::milliseconds noTouchesBound{20000};
};

AppServices defaultAppServices();

// The real heartbeat's factory: a HeartbeatMonitor that pings through `http` every `interval`
// (the program uses the shipped one; tests and the soak shorten it).
std::function<std::unique_ptr<Heartbeat>()> realHeartbeat(HttpClient* http,
                                                          std::chrono::milliseconds interval);
