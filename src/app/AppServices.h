#pragma once

#include "app/Heartbeat.h"
#include "control/TouchbackRequester.h"
#include "discovery/ServiceBrowser.h"
#include "touchback/DesktopMonitors.h"
#include "touchback/TouchReceiver.h"
#include "upload/FileIntake.h"

#include <functional>
#include <memory>

class HttpClient;

// The dashboard's collaborators, made through factories so tests can hand in doubles that
// record calls. defaultAppServices() wires the real parts; it is the only place that does.
struct AppServices {
    std::function<std::unique_ptr<TouchbackRequester>()> makeTouchbackRequester;
    std::function<std::unique_ptr<TouchReceiver>(TouchReceiverHost&)> makeTouchReceiver;
    std::function<std::unique_ptr<Heartbeat>(HeartbeatHost&)> makeHeartbeat;
    std::function<std::unique_ptr<FileIntake>(FileIntakeHost&)> makeFileIntake;
    std::function<std::unique_ptr<ServiceBrowser>()> makeServiceBrowser;
    // The HTTP client the real parts send through; null where none is made (tests with doubles).
    HttpClient* httpClient = nullptr;
    // The user's touch screen, which the settings panel offers; null where nothing follows the
    // desktop's monitors (tests).
    std::shared_ptr<TouchScreenChoice> touchScreens;
};

AppServices defaultAppServices();
