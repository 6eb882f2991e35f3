#pragma once

#include <QString>
#include <chrono>

// A found DNS-SD service instance. Equal handles name the same instance.
struct NetService {
    QString name;   // the instance name, as announced
    QString type;   // "_airplay._tcp"
    QString domain; // "local"

    bool operator==(const NetService&) const = default;
};

// Receives a browser's reports, always on the main thread.
class ServiceBrowserDelegate {
public:
    virtual ~ServiceBrowserDelegate() = default;
    virtual void netServiceBrowserDidFindService(const NetService& service, bool moreComing) = 0;
    virtual void netServiceBrowserDidRemoveService(const NetService& service, bool moreComing) = 0;
    // A resolution started with resolveWithTimeout succeeded. Failures and time-outs report
    // nothing.
    virtual void netServiceDidResolveAddress(const NetService& service) = 0;
    // Whether browsing can work at all right now (on Linux: whether avahi-daemon answers).
    // Reported when it changes. While unavailable nothing is found; every service reported
    // before is reported removed first.
    virtual void netServiceBrowserAvailabilityChanged(bool available) = 0;
    // A batch of reports has been delivered (see ServiceBrowser::isDeliveringBatch).
    virtual void netServiceBrowserDidDeliverBatch() {}
};

// DNS-SD browsing behind an interface, so the device list is tested without the platform.
// One instance name is reported found once, however many interfaces and protocols carry it,
// and removed once, when the last of them goes.
class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;

    void setDelegate(ServiceBrowserDelegate* delegate) { m_delegate = delegate; }
    ServiceBrowserDelegate* delegate() const { return m_delegate; }

    // Starts the one browse of this browser; it runs until the browser is destroyed.
    virtual void searchForServicesOfType(const QString& type, const QString& domain) = 0;
    // Resolves a found service, giving up silently after `timeout`.
    virtual void resolveWithTimeout(const NetService& service,
                                    std::chrono::milliseconds timeout) = 0;

    // Whether the reports being delivered now are part of a batch, which ends with
    // netServiceBrowserDidDeliverBatch: work that every report would repeat (reloading a
    // table) can wait for that.
    bool isDeliveringBatch() const { return m_deliveringBatch; }

protected:
    void setDeliveringBatch(bool delivering) { m_deliveringBatch = delivering; }

private:
    ServiceBrowserDelegate* m_delegate = nullptr;
    bool m_deliveringBatch = false;
};
