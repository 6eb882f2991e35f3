#pragma once

#include "discovery/ServiceBrowser.h"

#include <QHash>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

// Which resolutions run when. avahi-daemon keeps at most 1024 objects per client, so a flood of
// names must never use them up for the browse and the resolutions that matter: at most 64 run
// at once, and the rest wait their turn. A service gets a short first attempt; if it does not
// answer in that time it waits behind services not tried yet, and further attempts follow until
// its own limit has passed (an attempt that fails ends only that attempt). A resolution given up
// at its limit is logged, since nothing else reports it.
//
// Knows nothing of avahi or threads: the caller starts and ends the attempts it is handed, tells
// it how each ended, and gives it the time.
class ResolutionScheduler {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxRunning = 64;
    static constexpr std::chrono::milliseconds kFirstAttempt{2000};
    static constexpr std::chrono::milliseconds kRefusedBackOff{500};

    // An attempt to start now. With no answer within `length`, the caller reports timedOut.
    struct Attempt {
        quint64 id = 0;
        NetService service;
        std::chrono::milliseconds length{0};
    };

    // Asks for a resolution of `service` that gives up after `limit`, counted from its first
    // attempt. One resolution per name at a time: a name asked for again while it waits or runs
    // is ignored (false).
    bool request(const NetService& service, std::chrono::milliseconds limit);

    // The next attempt to start, or nothing: 64 are running, a refusal is being waited out, or
    // nothing waits. Services never tried come first, the newest and the longest-waiting in
    // turn (so a panel that appears after a burst of names, or during one, is not held back by
    // all of them), then further attempts of those that did not answer. Call it until it gives
    // nothing.
    std::optional<Attempt> next(Clock::time_point now);

    // The attempt could not be started (the daemon's object limit, or a busy daemon): it is
    // tried again first, after kRefusedBackOff.
    void refused(quint64 attempt, Clock::time_point now);
    // While a refusal is waited out: how long is left, so the caller knows when to ask again.
    std::optional<std::chrono::milliseconds> backOffLeft(Clock::time_point now) const;

    // The attempt answered: the service to report resolved, or nothing when the answer belongs
    // to a request that has ended since (its service went, or everything was dropped).
    std::optional<NetService> answered(quint64 attempt);
    // The attempt failed before its length was up: the service waits for another.
    void failed(quint64 attempt);
    // The attempt's length passed without an answer: another attempt waits, or the resolution
    // is given up if its limit has passed.
    void timedOut(quint64 attempt, Clock::time_point now);

    // A service that went needs no resolution any more; its waiting attempts are dropped. If
    // one is running, returns it for the caller to end.
    std::optional<quint64> serviceGone(const QString& name);
    // Drops every request, waiting and running (the caller ends the running ones itself).
    void clear();

    std::size_t running() const { return m_running.size(); }

private:
    struct Entry {
        NetService service;
        quint64 generation = 0;
        std::chrono::milliseconds limit{0}; // for one never tried: its deadline starts with it
        Clock::time_point deadline;         // for one started before
        bool tried = false;
    };

    bool isCurrent(const Entry& entry) const;
    void forget(const Entry& entry);
    void giveUp(const Entry& entry);
    std::optional<Entry> takeRunning(quint64 attempt);

    QHash<QString, quint64> m_wanted; // services waiting or resolving, by the request's number
    quint64 m_generations = 0;
    quint64 m_attempts = 0;
    std::deque<Entry> m_untried;
    std::deque<Entry> m_retries;
    bool m_newestNext = true;
    std::map<quint64, Entry> m_running;
    std::optional<Clock::time_point> m_backOffUntil;
};
