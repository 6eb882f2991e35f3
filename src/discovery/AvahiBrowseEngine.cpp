#include "AvahiBrowseEngine.h"

#include "Diagnostics.h"
#include "QtAvahiPoll.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTimerEvent>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <deque>
#include <map>
#include <optional>

namespace {

class Engine;

// One resolution under way, with our own time limit.
struct Resolution {
    Engine* engine = nullptr;
    NetService service;
    AvahiServiceResolver* resolver = nullptr;
    int timerId = 0;
};

class Engine final : public QObject, public AvahiBrowseEngine {
public:
    explicit Engine(Reports reports) : m_reports(std::move(reports))
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { connectClient(); });
        m_startPending.setInterval(0);
        connect(&m_startPending, &QTimer::timeout, this, [this] { startPendingResolutions(); });
        m_deliverReports.setInterval(0);
        connect(&m_deliverReports, &QTimer::timeout, this, [this] { deliverReports(); });
    }

    ~Engine() override
    {
        m_reportsOn = false;
        closeClient();
    }

    void browse(const QString& type, const QString& domain) override
    {
        m_type = type.toUtf8();
        // avahi names the domain without the root's dot.
        m_domain = (domain.endsWith(QLatin1Char('.')) ? domain.chopped(1) : domain).toUtf8();
        m_wantBrowse = true;
        if (!m_client)
            connectClient();
        else if (m_clientUsable && !m_browser)
            startBrowse(m_client);
    }

    void resolve(const NetService& service, std::chrono::milliseconds timeout) override
    {
        if (!m_client || !m_clientUsable)
            return; // as a resolution that fails: nothing is reported
        // Starting a resolver is a blocking call to the daemon. A hundred services found in one
        // burst would stall the window if all started at once, so a few start per turn of the
        // event loop; each keeps the limit it was given.
        m_pending.push_back({service, QDeadlineTimer(timeout, Qt::PreciseTimer)});
        if (!m_startPending.isActive())
            m_startPending.start();
    }

    void startPendingResolutions()
    {
        for (int i = 0; i < kResolutionsPerTurn && !m_pending.empty(); ++i) {
            const PendingResolution next = m_pending.front();
            m_pending.pop_front();
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(next.limit.remainingTimeAsDuration());
            startResolution(next.service, std::max(std::chrono::milliseconds(1), left));
        }
        if (m_pending.empty())
            m_startPending.stop();
    }

    void startResolution(const NetService& service, std::chrono::milliseconds timeout)
    {
        if (!m_client || !m_clientUsable)
            return;
        auto resolution = std::make_unique<Resolution>();
        resolution->engine = this;
        resolution->service = service;
        resolution->resolver = avahi_service_resolver_new(
            m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, service.name.toUtf8().constData(),
            service.type.toUtf8().constData(), service.domain.toUtf8().constData(),
            AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), &Engine::onResolve, resolution.get());
        if (!resolution->resolver) {
            qCInfo(lcDiscovery).noquote() << QStringLiteral("Could not resolve %1: %2")
                                                 .arg(service.name, errorText(m_client));
            return;
        }
        resolution->timerId = startTimer(timeout, Qt::PreciseTimer);
        m_resolutions[resolution->timerId] = std::move(resolution);
    }

    void setRetryInterval(std::chrono::milliseconds interval) override
    {
        m_retryInterval = interval;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const auto it = m_resolutions.find(event->timerId());
        if (it != m_resolutions.end())
            endResolution(it->second.get()); // ran out of time: given up silently
    }

private:
    static QString errorText(AvahiClient* client)
    {
        return QString::fromUtf8(avahi_strerror(avahi_client_errno(client)));
    }

    // Reports reach the delegate from the event loop, in order, a few per turn: avahi hands over
    // a burst (a hundred devices at once) in one go, and the list reloads on each report.
    void post(std::function<void()> work)
    {
        if (!m_reportsOn)
            return;
        m_reportQueue.push_back(std::move(work));
        if (!m_deliverReports.isActive())
            m_deliverReports.start();
    }

    void deliverReports()
    {
        const QPointer<Engine> alive(this); // a report may end the browse, and this engine
        for (int i = 0; i < kReportsPerTurn && !m_reportQueue.empty(); ++i) {
            const std::function<void()> work = std::move(m_reportQueue.front());
            m_reportQueue.pop_front();
            work();
            if (!alive)
                return;
        }
        if (m_reportQueue.empty())
            m_deliverReports.stop();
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
        post([this, available] {
            if (m_reports.availabilityChanged)
                m_reports.availabilityChanged(available);
        });
    }

    void connectClient()
    {
        closeClient();
        int error = 0;
        // NO_FAIL: with no daemon the client waits for one (state CONNECTING) instead of failing.
        AvahiClient* client = avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL,
                                               &Engine::onClientState, this, &error);
        if (!client) {
            // Typically no system bus at all; nothing will tell us when one appears, so ask again.
            setAvailable(false, QString::fromUtf8(avahi_strerror(error)));
            m_retry.start(m_retryInterval);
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
                                              AvahiLookupFlags(0), &Engine::onBrowse, this);
        if (!m_browser) {
            setAvailable(false, errorText(client));
            m_retry.start(m_retryInterval);
        }
    }

    // Frees the browse and every resolution; whatever was found counts as gone.
    void dropLookups()
    {
        m_pending.clear();
        m_startPending.stop();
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
            reportRemoved(instance.service);
        m_instances.clear();
    }

    void reportRemoved(const NetService& service)
    {
        post([this, service] {
            if (m_reports.removed)
                m_reports.removed(service);
        });
    }

    void endResolution(Resolution* resolution)
    {
        killTimer(resolution->timerId);
        avahi_service_resolver_free(resolution->resolver);
        m_resolutions.erase(resolution->timerId); // deletes it
    }

    // The client may report its first state from inside avahi_client_new, before m_client is
    // set, so this works with the client it is handed.
    static void onClientState(AvahiClient* client, AvahiClientState state, void* userdata)
    {
        auto* self = static_cast<Engine*>(userdata);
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
            self->m_retry.start(error == AVAHI_ERR_DISCONNECTED ? std::chrono::milliseconds(0)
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
        auto* self = static_cast<Engine*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            const QString key = QString::fromUtf8(name);
            Instance& instance = self->m_instances[key];
            const bool first = instance.carriers.isEmpty();
            instance.carriers.insert({interface, protocol});
            if (first) {
                instance.service = {key, QString::fromUtf8(type), QString::fromUtf8(domain)};
                self->post([self, service = instance.service] {
                    if (self->m_reports.found)
                        self->m_reports.found(service);
                });
            }
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            const auto it = self->m_instances.find(QString::fromUtf8(name));
            if (it == self->m_instances.end())
                break;
            it->carriers.remove({interface, protocol});
            if (it->carriers.isEmpty()) {
                self->reportRemoved(it->service);
                self->m_instances.erase(it);
            }
            break;
        }
        case AVAHI_BROWSER_FAILURE:
            // Start over with a new client, from the event loop.
            self->m_clientUsable = false;
            self->setAvailable(false, errorText(avahi_service_browser_get_client(browser)));
            self->m_retry.start(self->m_retryInterval);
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
        // A failure is avahi's own 5 s time-out; its resolver keeps listening, and the limit
        // that counts is ours, so only success ends a resolution here.
        if (event != AVAHI_RESOLVER_FOUND)
            return;
        Engine* self = resolution->engine;
        const NetService service = resolution->service;
        self->endResolution(resolution);
        self->post([self, service] {
            if (self->m_reports.resolved)
                self->m_reports.resolved(service);
        });
    }

    struct Instance {
        NetService service;
        QSet<QPair<int, int>> carriers; // (interface, protocol) pairs that report it
    };

    Reports m_reports;
    bool m_reportsOn = true;
    QtAvahiPoll m_poll; // before every avahi object, so it outlives them
    AvahiClient* m_client = nullptr;
    bool m_clientUsable = false;
    AvahiServiceBrowser* m_browser = nullptr;
    bool m_wantBrowse = false;
    QByteArray m_type;
    QByteArray m_domain;
    QHash<QString, Instance> m_instances;
    std::map<int, std::unique_ptr<Resolution>> m_resolutions;
    struct PendingResolution {
        NetService service;
        QDeadlineTimer limit;
    };
    static constexpr int kResolutionsPerTurn = 4;
    std::deque<PendingResolution> m_pending;
    QTimer m_startPending;
    static constexpr int kReportsPerTurn = 8;
    std::deque<std::function<void()>> m_reportQueue;
    QTimer m_deliverReports;
    std::optional<bool> m_available;
    QTimer m_retry;
    std::chrono::milliseconds m_retryInterval{5000};
};

} // namespace

std::unique_ptr<AvahiBrowseEngine> AvahiBrowseEngine::create(Reports reports)
{
    return std::make_unique<Engine>(std::move(reports));
}
