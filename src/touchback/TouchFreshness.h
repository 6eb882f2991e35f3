#pragma once

#include <QtGlobal>
#include <optional>

// Whether a touch is still fresh enough to act on. A touch that waited (the program was stopped
// or suspended, the desktop stalled, the network held it) must not fire late at wherever the
// finger was seconds ago. Two measures, each against the same bound:
// - the wait since the kernel received the datagram;
// - once the device's clock is related to ours, the delay before it arrived: the gap between
//   its timestamp and its arrival, beyond the smallest such gap seen (the clocks' offset plus
//   the quickest trip).
// The clock is related only after it has been seen to run at our rate, within 5 %, over half a
// second: timestamps that stand still, count datagrams or run at another rate relate to nothing.
// A delay that lasts longer than kRelateAfterMs is a step of the device's clock, not a wait: the
// clock is related anew from there.
class TouchFreshness {
public:
    static constexpr qint64 kBoundMs = 300;
    static constexpr qint64 kRelateAfterMs = 2000;
    static constexpr qint64 kRateSpanMs = 500;

    struct Verdict {
        bool stale = false;
        // How long it waited, by the measure that judged it (0 when fresh).
        qint64 waitedMs = 0;
    };

    // Times in milliseconds of the wall clock; `arrivalMs` absent when the kernel did not say;
    // `deviceMs` 0 when the datagram's timestamp was not a number.
    Verdict judge(std::optional<qint64> arrivalMs, qint64 nowMs, qint64 deviceMs);
    // A new stream (another device, touch turned on again): nothing is related yet.
    void reset() { *this = {}; }
    bool deviceClockRelated() const { return m_related; }

private:
    void relate(qint64 arrival, qint64 deviceMs);

    bool m_related = false;
    // Where the rate check started: an arrival and its device time.
    std::optional<qint64> m_anchorArrival;
    qint64 m_anchorDevice = 0;
    qint64 m_smallestGap = 0;
    // Arrival of the first datagram of the current run of delayed ones.
    std::optional<qint64> m_delayedSince;
};
