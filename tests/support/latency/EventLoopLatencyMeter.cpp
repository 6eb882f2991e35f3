#include "EventLoopLatencyMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// The calling thread's time spent runnable but not running, in ns (the second field of
// /proc/thread-self/schedstat); 0 where the kernel does not report it.
qint64 runQueueWaitNs()
{
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "re");
    if (!file)
        return 0;
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? qint64(waiting) : 0;
}

qint64 maxOf(const std::vector<qint64>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
} // namespace

EventLoopLatencyMeter::EventLoopLatencyMeter(int intervalMs, QObject* parent) : QObject(parent)
{
    // A coarse timer may fire up to 5 % early or late by design; that would be noise here.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &EventLoopLatencyMeter::tick);
}

void EventLoopLatencyMeter::start()
{
    m_clock.start();
    m_lastNs = 0;
    m_lastWaitNs = runQueueWaitNs();
    m_timer.start();
}

void EventLoopLatencyMeter::stop()
{
    if (!m_timer.isActive())
        return;
    // If the loop is blocked right up to stop(), the tick that should have come is missing; count
    // the hang so far as its lateness, so a test cannot stop a meter "just in time".
    const qint64 late = m_clock.nsecsElapsed() - m_lastNs - qint64(m_timer.interval()) * 1000000;
    if (late > 0)
        record(late);
    m_timer.stop();
}

void EventLoopLatencyMeter::reset()
{
    m_latenessUs.clear();
    m_ownLatenessUs.clear();
    m_clock.restart();
    m_lastNs = 0;
    m_lastWaitNs = runQueueWaitNs();
}

void EventLoopLatencyMeter::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    record(now - m_lastNs - qint64(m_timer.interval()) * 1000000);
    m_lastNs = now;
}

void EventLoopLatencyMeter::record(qint64 latenessNs)
{
    const qint64 waitNs = runQueueWaitNs();
    const qint64 waited = waitNs - m_lastWaitNs;
    m_lastWaitNs = waitNs;
    m_latenessUs.push_back(std::max<qint64>(0, latenessNs) / 1000);
    m_ownLatenessUs.push_back(std::max<qint64>(0, latenessNs - waited) / 1000);
}

double EventLoopLatencyMeter::percentileMs(double p) const
{
    if (m_latenessUs.empty())
        return 0.0;
    std::vector<qint64> sorted = m_latenessUs;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = size_t(std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * double(sorted.size())));
    return double(sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1]) / 1000.0;
}

double EventLoopLatencyMeter::maxLatenessMs() const
{
    return double(maxOf(m_latenessUs)) / 1000.0;
}

double EventLoopLatencyMeter::maxOwnLatenessMs() const
{
    return double(maxOf(m_ownLatenessUs)) / 1000.0;
}

double EventLoopLatencyMeter::timingScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("PELLORA_TIMING_SCALE").toDouble(&ok);
    return ok && scale >= 1.0 ? scale : 1.0;
}

QString EventLoopLatencyMeter::summary() const
{
    return QStringLiteral("%1 samples, p99 %2 ms, max %3 ms (own %4 ms)")
        .arg(samples())
        .arg(p99(), 0, 'f', 1)
        .arg(maxLatenessMs(), 0, 'f', 1)
        .arg(maxOwnLatenessMs(), 0, 'f', 1);
}
