#include "discovery/AvahiDiscovery.h"

#include "base/Diagnostics.h"
#include "base/MainThread.h"
#include "discovery/QtAvahiPoll.h"
#include "discovery/ResolutionScheduler.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <deque>
#include <functional>
#include <map>
#include <optional>

// A frozen daemon holds each libavahi-client call for D-Bus's 25 s reply limit. So the client,
// its browse and its resolvers live on a thread of their own, with its own event loop under the
// avahi poll, and only plain reports cross to the main thread, in order.

namespace {

struct Report {
    enum Kind { Found, Removed, Resolved, Availability } kind;
    NetService service;
    bool available = false;
};

// The hand-over from the avahi thread to the main thread. `receiver` is cleared (under the lock)
// when the main-thread side goes, so the avahi thread never posts to an object being destroyed.
struct Mailbox {
    QMutex mutex;
    std::deque<Report> reports;
    QObject* receiver = nullptr;
    std::function<void()> wake; // runs on the receiver's thread
};

class Worker;

// One resolution attempt under way, as the scheduler handed it out.
struct Resolution {
    Worker* worker = nullptr;
    quint64 attempt = 0;
    AvahiServiceResolver* resolver = nullptr;
    int timerId = 0;
};

// Everything that touches libavahi-client, on the avahi thread.
class Worker final : public QObject {
public:
    explicit Worker(std::shared_ptr<Mailbox> mailbox) : m_mailbox(std::move(mailbox)) {}

    ~Worker() override
    {
        m_reportsOn = false;
        closeClient();
    }

    // Run on the avahi thread before anything else, so every Qt object here belongs to it.
    void init()
    {
        m_poll = std::make_unique<QtAvahiPoll>();
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, [this] { connectClient(); });
        m_backOff = new QTimer(this);
        m_backOff->setSingleShot(true);
        m_backOff->setTimerType(Qt::PreciseTimer);
        connect(m_backOff, &QTimer::timeout, this, [this] { startWaitingResolutions(); });
    }

    void browse(const QByteArray& type, const QByteArray& domain)
    {
        m_type = type;
        m_domain = domain;
        m_wantBrowse = true;
        if (!m_client)
            connectClient();
        else if (m_clientUsable && !m_browser)
            startBrowse(m_client);
    }

    void resolve(const NetService& service, std::chrono::milliseconds timeout)
    {
        if (!m_client || !m_clientUsable)
            return; // as a resolution that fails: nothing is reported
        if (m_scheduler.request(service, timeout))
            startWaitingResolutions();
    }

    void setRetryInterval(std::chrono::milliseconds interval) { m_retryInterval = interval; }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const auto it = m_resolutions.find(event->timerId());
        if (it == m_resolutions.end())
            return;
        const quint64 attempt = it->second->attempt;
        endResolution(it->second.get());
        m_scheduler.timedOut(attempt, ResolutionScheduler::Clock::now());
        startWaitingResolutions();
    }

private:
    static QString errorText(AvahiClient* client)
    {
        return QString::fromUtf8(avahi_strerror(avahi_client_errno(client)));
    }

    void post(Report report)
    {
        if (!m_reportsOn)
            return;
        QMutexLocker lock(&m_mailbox->mutex);
        if (!m_mailbox->receiver)
            return;
        const bool wasEmpty = m_mailbox->reports.empty();
        m_mailbox->reports.push_back(std::move(report));
        if (wasEmpty)
            postTo(m_mailbox->receiver, m_mailbox->wake);
    }

    // Starts the attempts the scheduler hands out while the client can take them.
    void startWaitingResolutions()
    {
        if (!m_client || !m_clientUsable)
            return;
        const auto now = ResolutionScheduler::Clock::now();
        while (const std::optional<ResolutionScheduler::Attempt> attempt = m_scheduler.next(now)) {
            if (!startResolution(*attempt)) {
                m_scheduler.refused(attempt->id, now);
                break;
            }
        }
        if (const auto left = m_scheduler.backOffLeft(now); left && !m_backOff->isActive())
            m_backOff->start(*left);
    }

    bool startResolution(const ResolutionScheduler::Attempt& attempt)
    {
        auto resolution = std::make_unique<Resolution>();
        resolution->worker = this;
        resolution->attempt = attempt.id;
        const NetService& service = attempt.service;
        resolution->resolver = avahi_service_resolver_new(
            m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, service.name.toUtf8().constData(),
            service.type.toUtf8().constData(), service.domain.toUtf8().constData(),
            AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), &Worker::onResolve, resolution.get());
        if (!resolution->resolver) {
            qCInfo(lcDiscovery).noquote() << QStringLiteral("Could not resolve %1: %2")
                                                 .arg(service.name, errorText(m_client));
            return false;
        }
        resolution->timerId = startTimer(attempt.length, Qt::PreciseTimer);
        m_resolutions[resolution->timerId] = std::move(resolution);
        return true;
    }

    void setAvailable(bool available, const QString& reason = {})
    {
        if (m_available == available)
            return;
        m_available = available;
        if (available)
            qCInfo(lcDiscovery).noquote() << "Network discovery is available";
        else
            qCInfo(lcDiscovery).noquote()
                << QStringLiteral("Network discovery is unavailable (%1); waiting for avahi-daemon")
                       .arg(reason);
        post({Report::Availability, {}, available});
    }

    void connectClient()
    {
        closeClient();
        int error = 0;
        // NO_FAIL: with no daemon the client waits for one (state CONNECTING) instead of failing.
        AvahiClient* client = avahi_client_new(m_poll->api(), AVAHI_CLIENT_NO_FAIL,
                                               &Worker::onClientState, this, &error);
        if (!client) {
            // Typically no system bus at all; nothing will tell us when one appears, so ask again.
            setAvailable(false, QString::fromUtf8(avahi_strerror(error)));
            m_retry->start(m_retryInterval);
            return;
        }
        m_client = client;
    }

    void closeClient()
    {
        dropLookups();
        m_clientUsable = false;
        if (m_client) {
            avahi_client_free(m_client);
            m_client = nullptr;
        }
    }

    void startBrowse(AvahiClient* client)
    {
        m_browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                              m_type.constData(), m_domain.constData(),
                                              AvahiLookupFlags(0), &Worker::onBrowse, this);
        if (!m_browser) {
            setAvailable(false, errorText(client));
            m_retry->start(m_retryInterval);
        }
    }

    // Frees the browse and every resolution; whatever was found counts as gone.
    void dropLookups()
    {
        m_scheduler.clear();
        for (auto& [id, resolution] : m_resolutions) {
            killTimer(id);
            avahi_service_resolver_free(resolution->resolver);
        }
        m_resolutions.clear();
        if (m_browser) {
            avahi_service_browser_free(m_browser);
            m_browser = nullptr;
        }
        for (const Instance& instance : std::as_const(m_instances))
            post({Report::Removed, instance.service});
        m_instances.clear();
    }

    void endResolution(Resolution* resolution)
    {
        killTimer(resolution->timerId);
        avahi_service_resolver_free(resolution->resolver);
        m_resolutions.erase(resolution->timerId); // deletes it
    }

    // A service that went away needs no resolution any more.
    void dropResolutionOf(const QString& name)
    {
        const std::optional<quint64> attempt = m_scheduler.serviceGone(name);
        if (!attempt)
            return;
        for (auto it = m_resolutions.begin(); it != m_resolutions.end(); ++it) {
            if (it->second->attempt == *attempt) {
                endResolution(it->second.get());
                break;
            }
        }
    }

    // The client may report its first state from inside avahi_client_new, before m_client is
    // set, so this works with the client it is handed.
    static void onClientState(AvahiClient* client, AvahiClientState state, void* userdata)
    {
        auto* self = static_cast<Worker*>(userdata);
        switch (state) {
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_S_RUNNING:
        case AVAHI_CLIENT_S_COLLISION:
            self->m_clientUsable = true;
            self->setAvailable(true);
            if (self->m_wantBrowse && !self->m_browser)
                self->startBrowse(client);
            break;
        case AVAHI_CLIENT_CONNECTING:
            // No daemon (any more); the client notices by itself when one appears.
            self->m_clientUsable = false;
            self->dropLookups();
            self->setAvailable(false, QStringLiteral("avahi-daemon is not running"));
            break;
        case AVAHI_CLIENT_FAILURE: {
            // This client is finished (for example the daemon went away). A new one, made from
            // the event loop rather than inside this callback, waits for the daemon to return.
            const int error = avahi_client_errno(client);
            self->m_clientUsable = false;
            self->dropLookups();
            self->setAvailable(false, QString::fromUtf8(avahi_strerror(error)));
            self->m_retry->start(error == AVAHI_ERR_DISCONNECTED ? std::chrono::milliseconds(0)
                                                                 : self->m_retryInterval);
            break;
        }
        }
    }

    static void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface,
                         AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                         const char* type, const char* domain, AvahiLookupResultFlags,
                         void* userdata)
    {
        auto* self = static_cast<Worker*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            const QString key = QString::fromUtf8(name);
            Instance& instance = self->m_instances[key];
            const bool first = instance.carriers.isEmpty();
            instance.carriers.insert({interface, protocol});
            if (first) {
                instance.service = {key, QString::fromUtf8(type), QString::fromUtf8(domain)};
                self->post({Report::Found, instance.service});
            }
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            const auto it = self->m_instances.find(QString::fromUtf8(name));
            if (it == self->m_instances.end())
                break;
            it->carriers.remove({interface, protocol});
            if (it->carriers.isEmpty()) {
                self->dropResolutionOf(it->service.name);
                self->post({Report::Removed, it->service});
                self->m_instances.erase(it);
                self->startWaitingResolutions();
            }
            break;
        }
        case AVAHI_BROWSER_FAILURE:
            // Start over with a new client, from the event loop.
            self->m_clientUsable = false;
            self->setAvailable(false, errorText(avahi_service_browser_get_client(browser)));
            self->m_retry->start(self->m_retryInterval);
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    }

    static void onResolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol,
                          AvahiResolverEvent event, const char*, const char*, const char*,
                          const char*, const AvahiAddress*, uint16_t, AvahiStringList*,
                          AvahiLookupResultFlags, void* userdata)
    {
        auto* resolution = static_cast<Resolution*>(userdata);
        Worker* self = resolution->worker;
        const quint64 attempt = resolution->attempt;
        self->endResolution(resolution);
        if (event == AVAHI_RESOLVER_FOUND) {
            if (const std::optional<NetService> service = self->m_scheduler.answered(attempt))
                self->post({Report::Resolved, *service});
        } else {
            // avahi's own 5 s time-out (or another failure): the limit that counts is ours.
            self->m_scheduler.failed(attempt);
        }
        self->startWaitingResolutions();
    }

    struct Instance {
        NetService service;
        QSet<QPair<int, int>> carriers; // (interface, protocol) pairs that report it
    };

    std::shared_ptr<Mailbox> m_mailbox;
    bool m_reportsOn = true;
    std::unique_ptr<QtAvahiPoll> m_poll; // before every avahi object, so it outlives them
    AvahiClient* m_client = nullptr;
    bool m_clientUsable = false;
    AvahiServiceBrowser* m_browser = nullptr;
    bool m_wantBrowse = false;
    QByteArray m_type;
    QByteArray m_domain;
    QHash<QString, Instance> m_instances;
    ResolutionScheduler m_scheduler;
    std::map<int, std::unique_ptr<Resolution>> m_resolutions; // by timer
    QTimer* m_backOff = nullptr;
    std::optional<bool> m_available;
    QTimer* m_retry = nullptr;
    std::chrono::milliseconds m_retryInterval{5000};
};

} // namespace

// The main-thread side: forwards requests to the avahi thread and hands its reports on, in
// order, a bounded slice of time per turn of the event loop.
class AvahiDiscovery::Private {
public:
    explicit Private(AvahiDiscovery* owner) : q(owner), m_mailbox(std::make_shared<Mailbox>())
    {
        m_mailbox->receiver = q;
        m_mailbox->wake = [this] {
            collectReports();
        };
        m_deliver.setInterval(0);
        QObject::connect(&m_deliver, &QTimer::timeout, q, [this] { deliverReports(); });

        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("avahi client"));
        worker = new Worker(m_mailbox);
        worker->moveToThread(m_thread);
        m_thread->start();
        Worker* w = worker;
        postTo(w, [w] { w->init(); });
    }

    ~Private()
    {
        {
            QMutexLocker lock(&m_mailbox->mutex);
            m_mailbox->receiver = nullptr;
            m_mailbox->reports.clear();
        }
        Worker* w = worker;
        QThread* thread = m_thread;
        postTo(w, [w, thread] {
            delete w; // frees the avahi objects on their own thread
            thread->quit();
        });
        // A frozen daemon can hold the clean-up for D-Bus's reply limit: the window does not
        // wait that long. The thread then finishes on its own, or with the process.
        if (thread->wait(QDeadlineTimer(kCleanUpWait)))
            delete thread;
        else
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }

    Worker* worker = nullptr;

private:
    static constexpr std::chrono::milliseconds kCleanUpWait{1000};
    static constexpr std::chrono::milliseconds kDeliverySlice{5};

    void collectReports()
    {
        {
            QMutexLocker lock(&m_mailbox->mutex);
            for (Report& report : m_mailbox->reports)
                m_queue.push_back(std::move(report));
            m_mailbox->reports.clear();
        }
        if (!m_queue.empty() && !m_deliver.isActive())
            m_deliver.start();
    }

    // A flood hands over thousands of reports at once; each may change the list. They go out
    // in one batch per turn, for a bounded slice of time, so the window keeps answering.
    void deliverReports()
    {
        const QPointer<AvahiDiscovery> alive(q); // a receiver may end the browse, and this
        QElapsedTimer slice;
        slice.start();
        emit q->batchBegun();
        if (!alive)
            return;
        while (!m_queue.empty()) {
            const Report report = std::move(m_queue.front());
            m_queue.pop_front();
            deliver(report);
            if (!alive)
                return;
            if (slice.elapsed() >= kDeliverySlice.count())
                break;
        }
        emit q->batchEnded();
        if (alive && m_queue.empty())
            m_deliver.stop();
    }

    void deliver(const Report& report)
    {
        switch (report.kind) {
        case Report::Found:
            emit q->found(report.service);
            break;
        case Report::Removed:
            emit q->removed(report.service);
            break;
        case Report::Resolved:
            emit q->resolved(report.service);
            break;
        case Report::Availability:
            emit q->availabilityChanged(report.available);
            break;
        }
    }

    AvahiDiscovery* q;
    std::shared_ptr<Mailbox> m_mailbox;
    std::deque<Report> m_queue;
    QTimer m_deliver;
    QThread* m_thread = nullptr;
};

AvahiDiscovery::AvahiDiscovery(QObject* parent)
    : ServiceBrowser(parent), d(std::make_unique<Private>(this))
{
}

AvahiDiscovery::~AvahiDiscovery() = default;

void AvahiDiscovery::browse(const QString& type, const QString& domain)
{
    // avahi names the domain without the root's dot.
    const QByteArray t = type.toUtf8();
    const QByteArray dn = (domain.endsWith(QLatin1Char('.')) ? domain.chopped(1) : domain).toUtf8();
    Worker* worker = d->worker;
    postTo(worker, [worker, t, dn] { worker->browse(t, dn); });
}

void AvahiDiscovery::resolve(const NetService& service, std::chrono::milliseconds timeout)
{
    Worker* worker = d->worker;
    postTo(worker, [worker, service, timeout] { worker->resolve(service, timeout); });
}

void AvahiDiscovery::setRetryInterval(std::chrono::milliseconds interval)
{
    Worker* worker = d->worker;
    postTo(worker, [worker, interval] { worker->setRetryInterval(interval); });
}
