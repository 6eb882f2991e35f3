#include "discovery/AvahiBrowseEngine.h"

#include "base/Diagnostics.h"
#include "base/MainThread.h"
#include "discovery/QtAvahiPoll.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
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
#include <map>
#include <optional>

// Every libavahi-client call is a blocking D-Bus call to the daemon: a frozen daemon holds each
// one for D-Bus's 25 s reply limit. So the client, its browse and its resolvers live on a thread
// of their own, with its own event loop under the avahi poll, and only plain reports cross to
// the main thread, in order.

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

// One resolution attempt under way. A service gets a short first attempt; if it does not answer
// in that time it waits behind services not tried yet, and further attempts follow until its
// limit has passed (avahi's own 5 s failure ends an attempt, not the resolution).
struct Resolution {
    Worker* worker = nullptr;
    NetService service;
    quint64 generation = 0;
    QDeadlineTimer limit;
    AvahiServiceResolver* resolver = nullptr;
    int timerId = 0;
};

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
        // One resolution per service at a time: a name reported again waits for the one there is.
        if (m_wanted.contains(service.name))
            return;
        const quint64 generation = ++m_generations;
        m_wanted.insert(service.name, generation);
        m_untried.push_back({service, generation, timeout, {}, false});
        startWaitingResolutions();
    }

    void setRetryInterval(std::chrono::milliseconds interval) { m_retryInterval = interval; }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const auto it = m_resolutions.find(event->timerId());
        if (it == m_resolutions.end())
            return;
        Resolution* resolution = it->second.get();
        if (resolution->limit.hasExpired()) {
            giveUp(resolution->service.name, resolution->generation);
            endResolution(resolution);
        } else {
            attemptEnded(resolution);
        }
        startWaitingResolutions();
    }

private:
    // Well below avahi-daemon's 1024 objects per client, so a flood of names can never use them
    // up for the browse and the resolutions that matter.
    static constexpr std::size_t kMaxResolutions = 64;
    static constexpr std::chrono::milliseconds kFirstAttempt{2000};
    static constexpr std::chrono::milliseconds kRefusedBackOff{500};

    struct Waiting {
        NetService service;
        quint64 generation;
        std::chrono::milliseconds timeout; // for one never tried: its limit starts at its start
        QDeadlineTimer limit;              // for one tried before
        bool tried;
    };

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

    bool isCurrent(const QString& name, quint64 generation) const
    {
        const auto it = m_wanted.constFind(name);
        return it != m_wanted.cend() && *it == generation;
    }

    void forget(const QString& name, quint64 generation)
    {
        if (isCurrent(name, generation))
            m_wanted.remove(name);
    }

    // A service whose limit passed without an answer is not listed; the delegate hears nothing,
    // so the log is where a missing panel can be traced.
    void giveUp(const QString& name, quint64 generation)
    {
        forget(name, generation);
        qCInfo(lcDiscovery).noquote()
            << QStringLiteral("Gave up resolving %1: no answer in time").arg(name);
    }

    // Starts waiting resolutions while there is room: services never tried first, the newest and
    // the longest-waiting in turn (so a panel that appears after a burst of names, or during
    // one, is not held back by all of them), then further attempts of those that did not answer.
    void startWaitingResolutions()
    {
        if (m_backOff->isActive())
            return;
        while (m_client && m_clientUsable && m_resolutions.size() < kMaxResolutions) {
            std::optional<Waiting> next;
            while (!next && !m_untried.empty()) {
                if (m_newestNext) {
                    next = m_untried.back();
                    m_untried.pop_back();
                } else {
                    next = m_untried.front();
                    m_untried.pop_front();
                }
                m_newestNext = !m_newestNext;
                if (!isCurrent(next->service.name, next->generation))
                    next.reset();
                else
                    next->limit = QDeadlineTimer(next->timeout, Qt::PreciseTimer);
            }
            while (!next && !m_retries.empty()) {
                next = m_retries.front();
                m_retries.pop_front();
                if (!isCurrent(next->service.name, next->generation))
                    next.reset();
                else if (next->limit.hasExpired()) {
                    giveUp(next->service.name, next->generation);
                    next.reset();
                }
            }
            if (!next)
                return;
            if (!startResolution(*next)) {
                // Refused (the daemon's object limit, or a busy daemon): try it again shortly.
                m_retries.push_front(*next);
                m_backOff->start(kRefusedBackOff);
                return;
            }
        }
    }

    bool startResolution(const Waiting& waiting)
    {
        auto resolution = std::make_unique<Resolution>();
        resolution->worker = this;
        resolution->service = waiting.service;
        resolution->generation = waiting.generation;
        resolution->limit = waiting.limit;
        resolution->resolver = avahi_service_resolver_new(
            m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            waiting.service.name.toUtf8().constData(), waiting.service.type.toUtf8().constData(),
            waiting.service.domain.toUtf8().constData(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0),
            &Worker::onResolve, resolution.get());
        if (!resolution->resolver) {
            qCInfo(lcDiscovery).noquote() << QStringLiteral("Could not resolve %1: %2")
                                                 .arg(waiting.service.name, errorText(m_client));
            return false;
        }
        auto left =
            std::chrono::ceil<std::chrono::milliseconds>(waiting.limit.remainingTimeAsDuration());
        if (!waiting.tried)
            left = std::min(left, kFirstAttempt);
        resolution->timerId =
            startTimer(std::max(std::chrono::milliseconds(1), left), Qt::PreciseTimer);
        m_resolutions[resolution->timerId] = std::move(resolution);
        return true;
    }

    // An attempt that got no answer: its service waits for another while its limit lasts.
    void attemptEnded(Resolution* resolution)
    {
        m_retries.push_back(
            {resolution->service, resolution->generation, {}, resolution->limit, true});
        endResolution(resolution);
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
        m_untried.clear();
        m_retries.clear();
        m_wanted.clear();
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
        m_wanted.remove(name); // its waiting entries are skipped from now on
        for (auto it = m_resolutions.begin(); it != m_resolutions.end(); ++it) {
            if (it->second->service.name == name) {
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
        if (event == AVAHI_RESOLVER_FOUND) {
            const NetService service = resolution->service;
            self->forget(service.name, resolution->generation);
            self->endResolution(resolution);
            self->post({Report::Resolved, service});
        } else {
            // avahi's own 5 s time-out (or another failure): the limit that counts is ours.
            self->attemptEnded(resolution);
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
    std::map<int, std::unique_ptr<Resolution>> m_resolutions;
    QHash<QString, quint64> m_wanted; // services waiting or resolving, by the request's number
    quint64 m_generations = 0;
    std::deque<Waiting> m_untried;
    std::deque<Waiting> m_retries;
    bool m_newestNext = true;
    QTimer* m_backOff = nullptr;
    std::optional<bool> m_available;
    QTimer* m_retry = nullptr;
    std::chrono::milliseconds m_retryInterval{5000};
};

// The main-thread side: forwards requests to the avahi thread and hands its reports on, in
// order, a bounded slice of time per turn of the event loop.
class Engine final : public QObject, public AvahiBrowseEngine {
public:
    explicit Engine(Reports reports)
        : m_reports(std::move(reports)), m_mailbox(std::make_shared<Mailbox>())
    {
        m_mailbox->receiver = this;
        m_mailbox->wake = [this] {
            collectReports();
        };
        m_deliver.setInterval(0);
        connect(&m_deliver, &QTimer::timeout, this, [this] { deliverReports(); });

        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("avahi client"));
        m_worker = new Worker(m_mailbox);
        m_worker->moveToThread(m_thread);
        m_thread->start();
        Worker* worker = m_worker;
        postTo(worker, [worker] { worker->init(); });
    }

    ~Engine() override
    {
        {
            QMutexLocker lock(&m_mailbox->mutex);
            m_mailbox->receiver = nullptr;
            m_mailbox->reports.clear();
        }
        Worker* worker = m_worker;
        QThread* thread = m_thread;
        postTo(worker, [worker, thread] {
            delete worker; // frees the avahi objects on their own thread
            thread->quit();
        });
        // A frozen daemon can hold the clean-up for D-Bus's reply limit: the window does not
        // wait that long. The thread then finishes on its own, or with the process.
        if (thread->wait(QDeadlineTimer(kCleanUpWait)))
            delete thread;
        else
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }

    void browse(const QString& type, const QString& domain) override
    {
        // avahi names the domain without the root's dot.
        const QByteArray t = type.toUtf8();
        const QByteArray d =
            (domain.endsWith(QLatin1Char('.')) ? domain.chopped(1) : domain).toUtf8();
        Worker* worker = m_worker;
        postTo(worker, [worker, t, d] { worker->browse(t, d); });
    }

    void resolve(const NetService& service, std::chrono::milliseconds timeout) override
    {
        Worker* worker = m_worker;
        postTo(worker, [worker, service, timeout] { worker->resolve(service, timeout); });
    }

    void setRetryInterval(std::chrono::milliseconds interval) override
    {
        Worker* worker = m_worker;
        postTo(worker, [worker, interval] { worker->setRetryInterval(interval); });
    }

    void setBatchHandlers(std::function<void()> begin, std::function<void()> end) override
    {
        m_batchBegin = std::move(begin);
        m_batchEnd = std::move(end);
    }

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
        const QPointer<Engine> alive(this); // a report may end the browse, and this engine
        QElapsedTimer slice;
        slice.start();
        if (m_batchBegin)
            m_batchBegin();
        while (!m_queue.empty()) {
            const Report report = std::move(m_queue.front());
            m_queue.pop_front();
            deliver(report);
            if (!alive)
                return;
            if (slice.elapsed() >= kDeliverySlice.count())
                break;
        }
        if (m_batchEnd)
            m_batchEnd();
        if (alive && m_queue.empty())
            m_deliver.stop();
    }

    void deliver(const Report& report)
    {
        switch (report.kind) {
        case Report::Found:
            if (m_reports.found)
                m_reports.found(report.service);
            break;
        case Report::Removed:
            if (m_reports.removed)
                m_reports.removed(report.service);
            break;
        case Report::Resolved:
            if (m_reports.resolved)
                m_reports.resolved(report.service);
            break;
        case Report::Availability:
            if (m_reports.availabilityChanged)
                m_reports.availabilityChanged(report.available);
            break;
        }
    }

    Reports m_reports;
    std::shared_ptr<Mailbox> m_mailbox;
    std::deque<Report> m_queue;
    QTimer m_deliver;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    std::function<void()> m_batchBegin;
    std::function<void()> m_batchEnd;
};

} // namespace

std::unique_ptr<AvahiBrowseEngine> AvahiBrowseEngine::create(Reports reports)
{
    return std::make_unique<Engine>(std::move(reports));
}
