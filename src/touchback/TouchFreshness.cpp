#include "touchback/TouchFreshness.h"

#include <algorithm>
#include <cstdlib>

TouchFreshness::Verdict TouchFreshness::judge(std::optional<qint64> arrivalMs, qint64 nowMs,
                                              qint64 deviceMs)
{
    const qint64 arrival = arrivalMs.value_or(nowMs);
    if (nowMs - arrival > kBoundMs)
        return {true, nowMs - arrival};
    if (deviceMs == 0)
        return {};
    if (!m_related) {
        relate(arrival, deviceMs);
        return {};
    }
    const qint64 gap = arrival - deviceMs;
    m_smallestGap = std::min(m_smallestGap, gap);
    const qint64 delay = gap - m_smallestGap;
    if (delay <= kBoundMs) {
        m_delayedSince.reset();
        return {};
    }
    if (!m_delayedSince)
        m_delayedSince = arrival;
    if (arrival - *m_delayedSince > kRelateAfterMs) {
        reset();
        relate(arrival, deviceMs);
        return {};
    }
    return {true, delay};
}

void TouchFreshness::relate(qint64 arrival, qint64 deviceMs)
{
    if (!m_anchorArrival || deviceMs < m_anchorDevice) {
        m_anchorArrival = arrival;
        m_anchorDevice = deviceMs;
        return;
    }
    const qint64 span = arrival - *m_anchorArrival;
    if (span < kRateSpanMs)
        return;
    const qint64 deviceSpan = deviceMs - m_anchorDevice;
    if (std::llabs(deviceSpan - span) <= span / 20 + 20) {
        m_related = true;
        m_smallestGap = std::min(arrival - deviceMs, *m_anchorArrival - m_anchorDevice);
        m_delayedSince.reset();
    } else {
        m_anchorArrival = arrival;
        m_anchorDevice = deviceMs;
    }
}
