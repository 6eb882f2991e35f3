#pragma once

// DNS-SD browsing behind an interface, so the device list is tested without the platform.
// (Filled in by the discovery subsystem.)
class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;
};
