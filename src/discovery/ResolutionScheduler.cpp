#include "discovery/ResolutionScheduler.h"

#include "base/Diagnostics.h"

#include <algorithm>

using namespace std::chrono;

bool ResolutionScheduler::request(const NetService& service, milliseconds limit)
{
    if (m_wanted.contains(service.name))
        return false;
    const quint64 generation = ++m_generations;
    m_wanted.insert(service.name, generation);
    m_untried.push_back({service, generation, limit, {}, false});
    return true;
}

std::optional<ResolutionScheduler::Attempt> ResolutionScheduler::next(Clock::time_point now)
{
    if (m_backOffUntil) {
        if (now < *m_backOffUntil)
            return std::nullopt;
        m_backOffUntil.reset();
    }
    if (m_running.size() >= kMaxRunning)
        return std::nullopt;

    std::optional<Entry> picked;
    while (!picked && !m_untried.empty()) {
        if (m_newestNext) {
            picked = std::move(m_untried.back());
            m_untried.pop_back();
        } else {
            picked = std::move(m_untried.front());
            m_untried.pop_front();
        }
        m_newestNext = !m_newestNext;
        if (!isCurrent(*picked))
            picked.reset();
        else
            picked->deadline = now + picked->limit;
    }
    while (!picked && !m_retries.empty()) {
        picked = std::move(m_retries.front());
        m_retries.pop_front();
        if (!isCurrent(*picked)) {
            picked.reset();
        } else if (now >= picked->deadline) {
            giveUp(*picked);
            picked.reset();
        }
    }
    if (!picked)
        return std::nullopt;

    milliseconds length = ceil<milliseconds>(picked->deadline - now);
    if (!picked->tried)
        length = std::min(length, kFirstAttempt);
    const Attempt attempt{++m_attempts, picked->service, std::max(milliseconds(1), length)};
    m_running.emplace(attempt.id, std::move(*picked));
    return attempt;
}

void ResolutionScheduler::refused(quint64 attempt, Clock::time_point now)
{
    if (std::optional<Entry> entry = takeRunning(attempt))
        m_retries.push_front(std::move(*entry));
    m_backOffUntil = now + kRefusedBackOff;
}

std::optional<milliseconds> ResolutionScheduler::backOffLeft(Clock::time_point now) const
{
    if (!m_backOffUntil || now >= *m_backOffUntil)
        return std::nullopt;
    return ceil<milliseconds>(*m_backOffUntil - now);
}

std::optional<NetService> ResolutionScheduler::answered(quint64 attempt)
{
    // Only requests still current run: a service that goes takes its attempt with it.
    const std::optional<Entry> entry = takeRunning(attempt);
    if (!entry)
        return std::nullopt;
    forget(*entry);
    return entry->service;
}

void ResolutionScheduler::failed(quint64 attempt)
{
    if (std::optional<Entry> entry = takeRunning(attempt)) {
        entry->tried = true;
        m_retries.push_back(std::move(*entry));
    }
}

void ResolutionScheduler::timedOut(quint64 attempt, Clock::time_point now)
{
    std::optional<Entry> entry = takeRunning(attempt);
    if (!entry)
        return;
    if (now >= entry->deadline) {
        giveUp(*entry);
    } else {
        entry->tried = true;
        m_retries.push_back(std::move(*entry));
    }
}

std::optional<quint64> ResolutionScheduler::serviceGone(const QString& name)
{
    m_wanted.remove(name); // its waiting entries are skipped from now on
    const auto it = std::find_if(m_running.cbegin(), m_running.cend(), [&](const auto& running) {
        return running.second.service.name == name;
    });
    if (it == m_running.cend())
        return std::nullopt;
    const quint64 attempt = it->first;
    m_running.erase(it);
    return attempt;
}

void ResolutionScheduler::clear()
{
    m_untried.clear();
    m_retries.clear();
    m_wanted.clear();
    m_running.clear();
}

bool ResolutionScheduler::isCurrent(const Entry& entry) const
{
    const auto it = m_wanted.constFind(entry.service.name);
    return it != m_wanted.cend() && *it == entry.generation;
}

void ResolutionScheduler::forget(const Entry& entry)
{
    if (isCurrent(entry))
        m_wanted.remove(entry.service.name);
}

// The browser's user hears nothing of it, so the log is where a missing panel can be traced.
void ResolutionScheduler::giveUp(const Entry& entry)
{
    forget(entry);
    qCInfo(lcDiscovery).noquote()
        << QStringLiteral("Gave up resolving %1: no answer in time").arg(entry.service.name);
}

std::optional<ResolutionScheduler::Entry> ResolutionScheduler::takeRunning(quint64 attempt)
{
    const auto it = m_running.find(attempt);
    if (it == m_running.end())
        return std::nullopt;
    Entry entry = std::move(it->second);
    m_running.erase(it);
    return entry;
}
