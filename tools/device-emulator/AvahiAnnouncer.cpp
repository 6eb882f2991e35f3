#include "AvahiAnnouncer.h"

#include "EventLog.h"

#include <QJsonObject>
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

namespace {
constexpr int kRetryMs = 2000;
const char* const kServiceType = "_airplay._tcp";
} // namespace

AvahiAnnouncer::AvahiAnnouncer(QString instanceName, quint16 port, int interfaceIndex)
    : m_name(std::move(instanceName)), m_currentName(m_name.toUtf8()), m_port(port),
      m_interface(interfaceIndex)
{
}

AvahiAnnouncer::~AvahiAnnouncer()
{
    if (!m_poll)
        return;
    avahi_threaded_poll_stop(m_poll);
    // Freeing the client frees its group, which withdraws the announcement.
    if (m_client)
        avahi_client_free(m_client);
    avahi_threaded_poll_free(m_poll);
}

void AvahiAnnouncer::report(const QString& state, const QString& text)
{
    logLine(QStringLiteral("mdns"), text);
    logEvent(QStringLiteral("announce"),
             {{QStringLiteral("state"), state},
              {QStringLiteral("name"), QString::fromUtf8(m_currentName)}});
}

bool AvahiAnnouncer::start(QString* error)
{
    m_poll = avahi_threaded_poll_new();
    if (!m_poll) {
        *error = QStringLiteral("cannot create the Avahi event thread");
        return false;
    }
    createClient();
    if (avahi_threaded_poll_start(m_poll) < 0) {
        *error = QStringLiteral("cannot start the Avahi event thread");
        return false;
    }
    return true;
}

// Runs on the main thread before the poll thread starts, and on the poll thread afterwards.
void AvahiAnnouncer::createClient()
{
    int error = 0;
    // NO_FAIL: without a daemon the client waits in CONNECTING and goes on by itself when one
    // appears on the bus.
    AvahiClient* client = avahi_client_new(
        avahi_threaded_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL,
        [](AvahiClient* c, AvahiClientState s, void* self) { clientCallback(c, int(s), self); },
        this, &error);
    if (!client) {
        report(QStringLiteral("no-bus"),
               QStringLiteral("cannot reach the system D-Bus (%1); trying again every %2 s")
                   .arg(QString::fromUtf8(avahi_strerror(error)))
                   .arg(kRetryMs / 1000));
        scheduleRetry(kRetryMs);
        return;
    }
    m_client = client;
}

void AvahiAnnouncer::scheduleRetry(int ms)
{
    const AvahiPoll* api = avahi_threaded_poll_get(m_poll);
    struct timeval tv;
    avahi_elapse_time(&tv, unsigned(ms), 0);
    if (m_retry)
        api->timeout_update(m_retry, &tv);
    else
        m_retry = api->timeout_new(api, &tv, retryCallback, this);
}

void AvahiAnnouncer::retryCallback(AvahiTimeout*, void* opaque)
{
    auto* self = static_cast<AvahiAnnouncer*>(opaque);
    const AvahiPoll* api = avahi_threaded_poll_get(self->m_poll);
    api->timeout_update(self->m_retry, nullptr);
    // A failed client is freed here, outside its own callback, and made anew.
    if (self->m_client) {
        avahi_client_free(self->m_client);
        self->m_client = nullptr;
        self->m_group = nullptr;
    }
    self->createClient();
}

void AvahiAnnouncer::clientCallback(AvahiClient* client, int state, void* opaque)
{
    auto* self = static_cast<AvahiAnnouncer*>(opaque);
    // This may run inside avahi_client_new, before it has returned the client.
    self->m_client = client;
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        self->m_waitingLogged = false;
        self->addService(client);
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The daemon is (re)registering its host name; our entries go up again once it runs.
        if (self->m_group)
            avahi_entry_group_reset(self->m_group);
        break;
    case AVAHI_CLIENT_CONNECTING:
        // The daemon is gone (or not started yet); its entry group went with it.
        if (self->m_group) {
            avahi_entry_group_free(self->m_group);
            self->m_group = nullptr;
        }
        if (!self->m_waitingLogged) {
            self->m_waitingLogged = true;
            self->report(QStringLiteral("waiting"),
                         QStringLiteral("avahi-daemon is not running; the announcement of \"%1\" "
                                        "goes out when it starts")
                             .arg(QString::fromUtf8(self->m_currentName)));
        }
        break;
    case AVAHI_CLIENT_FAILURE:
        self->m_group = nullptr;
        self->report(QStringLiteral("failure"),
                     QStringLiteral("Avahi client failed (%1); trying again in %2 s")
                         .arg(QString::fromUtf8(avahi_strerror(avahi_client_errno(client))))
                         .arg(kRetryMs / 1000));
        self->scheduleRetry(kRetryMs);
        break;
    }
}

void AvahiAnnouncer::addService(AvahiClient* client)
{
    if (!m_group) {
        m_group = avahi_entry_group_new(
            client,
            [](AvahiEntryGroup* g, AvahiEntryGroupState s, void* self) {
                groupCallback(g, int(s), self);
            },
            this);
        if (!m_group) {
            report(QStringLiteral("failure"),
                   QStringLiteral("cannot create an Avahi entry group: %1")
                       .arg(QString::fromUtf8(avahi_strerror(avahi_client_errno(client)))));
            return;
        }
    }
    if (!avahi_entry_group_is_empty(m_group))
        return;
    for (;;) {
        const int rc = avahi_entry_group_add_service(
            m_group, m_interface < 0 ? AVAHI_IF_UNSPEC : AvahiIfIndex(m_interface),
            AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), m_currentName.constData(), kServiceType,
            nullptr, nullptr, m_port, nullptr);
        if (rc == AVAHI_ERR_COLLISION) {
            char* alt = avahi_alternative_service_name(m_currentName.constData());
            report(QStringLiteral("collision"),
                   QStringLiteral("the name \"%1\" is taken on the network; trying \"%2\"")
                       .arg(QString::fromUtf8(m_currentName), QString::fromUtf8(alt)));
            m_currentName = alt;
            avahi_free(alt);
            continue;
        }
        if (rc < 0) {
            report(QStringLiteral("failure"), QStringLiteral("cannot announce \"%1\": %2")
                                                  .arg(QString::fromUtf8(m_currentName),
                                                       QString::fromUtf8(avahi_strerror(rc))));
            avahi_entry_group_reset(m_group);
            return;
        }
        break;
    }
    const int rc = avahi_entry_group_commit(m_group);
    if (rc < 0)
        report(QStringLiteral("failure"),
               QStringLiteral("cannot announce \"%1\": %2")
                   .arg(QString::fromUtf8(m_currentName), QString::fromUtf8(avahi_strerror(rc))));
}

void AvahiAnnouncer::groupCallback(AvahiEntryGroup* group, int state, void* opaque)
{
    auto* self = static_cast<AvahiAnnouncer*>(opaque);
    switch (AvahiEntryGroupState(state)) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        self->report(QStringLiteral("established"),
                     QStringLiteral("announced \"%1\" on %2, port %3")
                         .arg(QString::fromUtf8(self->m_currentName), QLatin1String(kServiceType))
                         .arg(self->m_port));
        break;
    case AVAHI_ENTRY_GROUP_COLLISION: {
        char* alt = avahi_alternative_service_name(self->m_currentName.constData());
        self->report(QStringLiteral("collision"),
                     QStringLiteral("the name \"%1\" is taken on the network; trying \"%2\"")
                         .arg(QString::fromUtf8(self->m_currentName), QString::fromUtf8(alt)));
        self->m_currentName = alt;
        avahi_free(alt);
        avahi_entry_group_reset(group);
        self->addService(avahi_entry_group_get_client(group));
        break;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
        self->report(QStringLiteral("failure"),
                     QStringLiteral("announcement failed: %1")
                         .arg(QString::fromUtf8(avahi_strerror(
                             avahi_client_errno(avahi_entry_group_get_client(group))))));
        break;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
}
