#pragma once

#include "discovery/ServiceBrowser.h"

#include <chrono>
#include <functional>
#include <memory>

// Everything that touches libavahi-client. It sits apart from AvahiServiceBrowser because
// avahi's C headers declare a struct of that very name, so the two never meet in one file.
//
// avahi runs on a thread of its own (each of its calls is a blocking D-Bus call); reports arrive
// on the thread that made the engine (the main thread), in order, from its event loop, never
// from inside an avahi callback: a handler may then do anything, even run a modal loop.
// Resolutions run a bounded number at a time; the rest wait their turn.
class AvahiBrowseEngine {
public:
    struct Reports {
        std::function<void(const NetService&)> found;
        std::function<void(const NetService&)> removed;
        std::function<void(const NetService&)> resolved;
        std::function<void(bool available)> availabilityChanged;
    };

    static std::unique_ptr<AvahiBrowseEngine> create(Reports reports);
    virtual ~AvahiBrowseEngine() = default;

    virtual void browse(const QString& type, const QString& domain) = 0;
    virtual void resolve(const NetService& service, std::chrono::milliseconds timeout) = 0;
    // How long to wait before trying again when avahi cannot be reached at all (no system bus).
    virtual void setRetryInterval(std::chrono::milliseconds interval) = 0;
    // Called around each batch of reports delivered in one turn of the event loop.
    virtual void setBatchHandlers(std::function<void()> begin, std::function<void()> end) = 0;
};
