#pragma once

#include <QByteArray>
#include <QString>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;
struct AvahiTimeout;

// Announces the emulated device on _airplay._tcp through the running avahi-daemon, with an
// entry group on libavahi-client's threaded poll (all Avahi work happens on that thread).
// A missing daemon is not an error: the announcement waits and goes out when the daemon
// appears, and again after the daemon restarts.
class AvahiAnnouncer {
public:
    // interfaceIndex < 0 announces on every interface the daemon uses.
    AvahiAnnouncer(QString instanceName, quint16 port, int interfaceIndex);
    ~AvahiAnnouncer(); // withdraws the announcement

    AvahiAnnouncer(const AvahiAnnouncer&) = delete;
    AvahiAnnouncer& operator=(const AvahiAnnouncer&) = delete;

    bool start(QString* error);

private:
    static void clientCallback(AvahiClient* client, int state, void* self);
    static void groupCallback(AvahiEntryGroup* group, int state, void* self);
    static void retryCallback(AvahiTimeout* timeout, void* self);

    void createClient();
    void addService(AvahiClient* client);
    void scheduleRetry(int ms);
    void report(const QString& state, const QString& text);

    QString m_name;
    QByteArray m_currentName; // after collisions, the name avahi suggested
    quint16 m_port;
    int m_interface;
    AvahiThreadedPoll* m_poll = nullptr;
    AvahiClient* m_client = nullptr;
    AvahiEntryGroup* m_group = nullptr;
    AvahiTimeout* m_retry = nullptr;
    bool m_waitingLogged = false;
};
