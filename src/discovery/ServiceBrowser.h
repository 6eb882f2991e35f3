#pragma once

#include <QObject>
#include <QString>
#include <chrono>

// A found DNS-SD service instance. Equal handles name the same instance.
struct NetService {
    QString name;   // the instance name, as announced
    QString type;   // "_airplay._tcp"
    QString domain; // "local"

    bool operator==(const NetService&) const = default;
};

// DNS-SD browsing behind an interface, so the device list is tested without the platform.
// One instance name is reported found once, however many interfaces and protocols carry it,
// and removed once, when the last of them goes. Every signal is emitted on the thread that made
// the browser (the main thread), never from inside a platform callback.
class ServiceBrowser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the one browse of this browser; it runs until the browser is destroyed.
    virtual void browse(const QString& type, const QString& domain) = 0;
    // Resolves a found service, giving up silently after `timeout`.
    virtual void resolve(const NetService& service, std::chrono::milliseconds timeout) = 0;

signals:
    void found(const NetService& service);
    void removed(const NetService& service);
    // A resolution started with resolve() succeeded. Failures and time-outs report nothing.
    void resolved(const NetService& service);
    // Whether browsing can work at all right now (on Linux: whether avahi-daemon answers).
    // Emitted when it changes. While unavailable nothing is found; every service reported
    // before is reported removed first.
    void availabilityChanged(bool available);
    // Reports that come in a burst are framed by these: work that every report would repeat
    // (reloading a table) can wait for batchEnded. A report outside them stands alone.
    void batchBegun();
    void batchEnded();
};
