#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

// Measures how responsive the main thread is: a 10 ms timer on the thread that creates the meter,
// whose lateness (time between two ticks beyond the interval) is recorded for every tick. A busy
// or blocked event loop shows as late ticks; the longest one is the longest hang. Tests start it,
// do the work under test while spinning the event loop (QTest::qWait, QTRY_*), then stop it and
// read p99() and maxLatenessMs().
//
// Each tick's lateness is also kept without the time the thread spent runnable but waiting for a
// CPU (the kernel's per-thread run-queue wait): that part is the machine's load, not a hang of the
// loop. Busy work and blocking calls on the thread stay in it. The watchdog rows compare this
// "own" figure, so a test machine with two cores and daemons flooding them does not read as a
// stall of ours.
class EventLoopLatencyMeter : public QObject {
    Q_OBJECT
public:
    explicit EventLoopLatencyMeter(int intervalMs = 10, QObject* parent = nullptr);

    void start();
    // Stops the timer. A hang still under way when stop() runs counts as one more sample.
    void stop();
    void reset();

    bool isRunning() const { return m_timer.isActive(); }
    int intervalMs() const { return m_timer.interval(); }
    // How many ticks have been measured.
    int samples() const { return int(m_latenessUs.size()); }

    // Lateness in milliseconds: the nearest-rank percentile (0 < p <= 100) and the maximum.
    // 0 when nothing has been measured.
    double percentileMs(double p) const;
    double p99() const { return percentileMs(99.0); }
    double maxLatenessMs() const;
    // The longest time between two ticks: the interval plus the largest lateness, the figure that
    // a watchdog's "main thread hung for more than N ms" compares.
    double longestGapMs() const { return samples() ? maxLatenessMs() + intervalMs() : 0.0; }
    // The same two without the ticks' waits for a CPU; equal to the above where the kernel does
    // not report run-queue waits.
    double maxOwnLatenessMs() const;
    double longestOwnGapMs() const { return samples() ? maxOwnLatenessMs() + intervalMs() : 0.0; }

    // What watchdog limits are multiplied by: PELLORA_TIMING_SCALE, which the sanitizer test
    // presets set (their allocators make the toolkit's own work, such as laying out thousands of
    // rows, two to three times slower), else 1. The ci suite keeps the limits as they are.
    static double timingScale();
    // Whether the longest own gap stays within a watchdog of `limitMs`, scaled as above.
    bool withinWatchdog(double limitMs) const
    {
        return longestOwnGapMs() <= limitMs * timingScale();
    }

    // "N samples, p99 X ms, max Y ms (own Z ms)" for test logs and benchmark rows.
    QString summary() const;

private:
    void tick();
    void record(qint64 latenessNs);

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_lastWaitNs = 0;
    std::vector<qint64> m_latenessUs;
    std::vector<qint64> m_ownLatenessUs;
};
