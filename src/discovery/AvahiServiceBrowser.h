#pragma once

#include "discovery/ServiceBrowser.h"

#include <memory>

class AvahiBrowseEngine;

// The platform's DNS-SD browser: avahi-daemon through libavahi-client, on the Qt event loop.
// Make it on the main thread; every report is delivered there. If avahi-daemon is missing or
// stops, the browser reports itself unavailable (and every found service removed) and picks up
// again by itself when the daemon returns.
class AvahiServiceBrowser final : public ServiceBrowser {
public:
    AvahiServiceBrowser();
    ~AvahiServiceBrowser() override;

    void searchForServicesOfType(const QString& type, const QString& domain) override;
    void resolveWithTimeout(const NetService& service, std::chrono::milliseconds timeout) override;

    // How long to wait before trying again when avahi cannot be reached at all (5 s).
    void setRetryInterval(std::chrono::milliseconds interval);

private:
    std::unique_ptr<AvahiBrowseEngine> m_engine;
};
