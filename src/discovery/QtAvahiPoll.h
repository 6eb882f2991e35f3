#pragma once

#include <QObject>
#include <avahi-common/watch.h>
#include <unordered_map>
#include <vector>

// Avahi's event-loop interface on the Qt event loop of the thread that owns this object: file
// descriptor watches on QSocketNotifier, timeouts on Qt timers. Debian ships no avahi-qt.
// Everything avahi asks of it runs on that thread. Must outlive every avahi object made with it.
class QtAvahiPoll final : public QObject {
    Q_OBJECT
public:
    explicit QtAvahiPoll(QObject* parent = nullptr);
    ~QtAvahiPoll() override;

    const AvahiPoll* api() const { return &m_api; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    static AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events,
                                AvahiWatchCallback callback, void* userdata);
    static void watchUpdate(AvahiWatch* watch, AvahiWatchEvent events);
    static AvahiWatchEvent watchGetEvents(AvahiWatch* watch);
    static void watchFree(AvahiWatch* watch);
    static AvahiTimeout* timeoutNew(const AvahiPoll* api, const struct timeval* tv,
                                    AvahiTimeoutCallback callback, void* userdata);
    static void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* tv);
    static void timeoutFree(AvahiTimeout* timeout);

    void armTimeout(AvahiTimeout* timeout, const struct timeval* tv);
    void disarmTimeout(AvahiTimeout* timeout);

    AvahiPoll m_api;
    std::unordered_map<int, AvahiTimeout*> m_timersById;
    // Freed watches wait here until control is back in the event loop: a watch may be freed
    // from inside its own notifier's signal, where the notifier must not be deleted yet.
    std::vector<AvahiWatch*> m_freedWatches;
    int m_sweepTimer = 0;
};
