#pragma once

#include "discovery/ServiceBrowser.h"

#include <memory>

// The platform's DNS-SD browser: avahi-daemon through libavahi-client. Every libavahi-client
// call is a blocking D-Bus call to the daemon, so the client, its browse and its resolvers run
// on a thread of their own ("avahi client"); their reports reach this object's thread in order,
// from its event loop, in batches, never from inside an avahi callback: a receiver may then do
// anything, even run a modal loop. Make it on the main thread.
//
// If avahi-daemon is missing or stops, the browser reports itself unavailable (and every found
// service removed) and picks up again by itself when the daemon returns.
class AvahiDiscovery final : public ServiceBrowser {
    Q_OBJECT
public:
    explicit AvahiDiscovery(QObject* parent = nullptr);
    ~AvahiDiscovery() override;

    void browse(const QString& type, const QString& domain) override;
    void resolve(const NetService& service, std::chrono::milliseconds timeout) override;

    // How long to wait before trying again when avahi cannot be reached at all (5 s).
    void setRetryInterval(std::chrono::milliseconds interval);

private:
    // The avahi thread and the hand-over from it; avahi's headers stay in the .cpp.
    class Private;
    std::unique_ptr<Private> d;
};
