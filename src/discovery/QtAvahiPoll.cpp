#include "discovery/QtAvahiPoll.h"

#include <QSocketNotifier>
#include <QTimerEvent>
#include <limits>
#include <memory>
#include <sys/time.h>

// avahi declares these two types and leaves their definition to the poll implementation.
struct AvahiWatch {
    QtAvahiPoll* poll = nullptr;
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    bool freed = false;

    void dispatch(AvahiWatchEvent event)
    {
        if (freed)
            return;
        happened = event;
        callback(this, fd, event,
                 userdata); // may free this watch (it then only waits for the sweep)
        happened = AvahiWatchEvent(0);
    }
};

struct AvahiTimeout {
    QtAvahiPoll* poll = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    int timerId = 0;
};

QtAvahiPoll::QtAvahiPoll(QObject* parent) : QObject(parent)
{
    m_api.userdata = this;
    m_api.watch_new = &QtAvahiPoll::watchNew;
    m_api.watch_update = &QtAvahiPoll::watchUpdate;
    m_api.watch_get_events = &QtAvahiPoll::watchGetEvents;
    m_api.watch_free = &QtAvahiPoll::watchFree;
    m_api.timeout_new = &QtAvahiPoll::timeoutNew;
    m_api.timeout_update = &QtAvahiPoll::timeoutUpdate;
    m_api.timeout_free = &QtAvahiPoll::timeoutFree;
}

QtAvahiPoll::~QtAvahiPoll()
{
    for (AvahiWatch* watch : m_freedWatches)
        delete watch;
}

AvahiWatch* QtAvahiPoll::watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events,
                                  AvahiWatchCallback callback, void* userdata)
{
    auto* poll = static_cast<QtAvahiPoll*>(api->userdata);
    auto* watch = new AvahiWatch;
    watch->poll = poll;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    watch->writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // poll(2) reports a hang-up or an error as readable, so the read side carries those too.
    QObject::connect(watch->readNotifier.get(), &QSocketNotifier::activated, poll,
                     [watch] { watch->dispatch(AVAHI_WATCH_IN); });
    QObject::connect(watch->writeNotifier.get(), &QSocketNotifier::activated, poll,
                     [watch] { watch->dispatch(AVAHI_WATCH_OUT); });
    watchUpdate(watch, events);
    return watch;
}

void QtAvahiPoll::watchUpdate(AvahiWatch* watch, AvahiWatchEvent events)
{
    watch->readNotifier->setEnabled(events & (AVAHI_WATCH_IN | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP));
    watch->writeNotifier->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatchEvent QtAvahiPoll::watchGetEvents(AvahiWatch* watch)
{
    return watch->happened;
}

void QtAvahiPoll::watchFree(AvahiWatch* watch)
{
    QtAvahiPoll* poll = watch->poll;
    watch->freed = true;
    watch->readNotifier->setEnabled(false);
    watch->writeNotifier->setEnabled(false);
    poll->m_freedWatches.push_back(watch);
    if (!poll->m_sweepTimer)
        poll->m_sweepTimer = poll->startTimer(0);
}

AvahiTimeout* QtAvahiPoll::timeoutNew(const AvahiPoll* api, const struct timeval* tv,
                                      AvahiTimeoutCallback callback, void* userdata)
{
    auto* poll = static_cast<QtAvahiPoll*>(api->userdata);
    auto* timeout = new AvahiTimeout;
    timeout->poll = poll;
    timeout->callback = callback;
    timeout->userdata = userdata;
    poll->armTimeout(timeout, tv);
    return timeout;
}

void QtAvahiPoll::timeoutUpdate(AvahiTimeout* timeout, const struct timeval* tv)
{
    timeout->poll->armTimeout(timeout, tv);
}

void QtAvahiPoll::timeoutFree(AvahiTimeout* timeout)
{
    timeout->poll->disarmTimeout(timeout);
    delete timeout;
}

void QtAvahiPoll::armTimeout(AvahiTimeout* timeout, const struct timeval* tv)
{
    disarmTimeout(timeout);
    if (!tv)
        return;
    // avahi gives absolute wall-clock times (gettimeofday).
    struct timeval now;
    gettimeofday(&now, nullptr);
    const qint64 usec =
        (qint64(tv->tv_sec) - now.tv_sec) * 1000000 + (qint64(tv->tv_usec) - now.tv_usec);
    const int msec =
        usec <= 0 ? 0 : int(qMin<qint64>((usec + 999) / 1000, std::numeric_limits<int>::max()));
    timeout->timerId = startTimer(msec, Qt::PreciseTimer);
    m_timersById[timeout->timerId] = timeout;
}

void QtAvahiPoll::disarmTimeout(AvahiTimeout* timeout)
{
    if (!timeout->timerId)
        return;
    killTimer(timeout->timerId);
    m_timersById.erase(timeout->timerId);
    timeout->timerId = 0;
}

void QtAvahiPoll::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == m_sweepTimer) {
        killTimer(m_sweepTimer);
        m_sweepTimer = 0;
        std::vector<AvahiWatch*> freed;
        freed.swap(m_freedWatches);
        for (AvahiWatch* watch : freed)
            delete watch;
        return;
    }
    const auto it = m_timersById.find(id);
    if (it == m_timersById.end())
        return;
    AvahiTimeout* timeout = it->second;
    // One shot: disarmed before the callback, which may re-arm or free it.
    disarmTimeout(timeout);
    timeout->callback(timeout, timeout->userdata);
}
