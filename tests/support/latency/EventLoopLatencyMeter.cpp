#include "EventLoopLatencyMeter.h"

#include <algorithm>
#include <cmath>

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
        m_latenessUs.push_back(late / 1000);
    m_timer.stop();
}

void EventLoopLatencyMeter::reset()
{
    m_latenessUs.clear();
    m_clock.restart();
    m_lastNs = 0;
}

void EventLoopLatencyMeter::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 late = now - m_lastNs - qint64(m_timer.interval()) * 1000000;
    m_latenessUs.push_back(std::max<qint64>(0, late) / 1000);
    m_lastNs = now;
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
    if (m_latenessUs.empty())
        return 0.0;
    return double(*std::max_element(m_latenessUs.begin(), m_latenessUs.end())) / 1000.0;
}

QString EventLoopLatencyMeter::summary() const
{
    return QStringLiteral("%1 samples, p99 %2 ms, max %3 ms")
        .arg(samples())
        .arg(p99(), 0, 'f', 1)
        .arg(maxLatenessMs(), 0, 'f', 1);
}
