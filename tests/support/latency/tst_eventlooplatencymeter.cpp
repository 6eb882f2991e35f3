#include "EventLoopLatencyMeter.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <sched.h>
#include <thread>

// The meter is the yardstick of the responsiveness and fault tests, so it must see a hang of the
// size those tests forbid, and must not invent one on an idle loop.
class TestEventLoopLatencyMeter : public QObject {
    Q_OBJECT
private slots:
    void idleLoopStaysBelowTheResponsivenessLimit()
    {
        EventLoopLatencyMeter meter;
        meter.start();
        QTest::qWait(300);
        meter.stop();
        QVERIFY2(meter.samples() >= 10, qPrintable(meter.summary()));
        QVERIFY2(meter.p99() < 50.0, qPrintable(meter.summary()));
    }

    void blockedLoopShowsAsOneLateTick_data()
    {
        QTest::addColumn<bool>("stopWhileBlocked");
        // The hang ends and the loop runs again before the meter stops.
        QTest::newRow("hang then idle") << false;
        // The hang is the last thing before stop(): it must not slip through unmeasured.
        QTest::newRow("hang right up to stop") << true;
    }
    void blockedLoopShowsAsOneLateTick()
    {
        QFETCH(bool, stopWhileBlocked);
        EventLoopLatencyMeter meter;
        meter.start();
        QTest::qWait(50);
        QThread::msleep(150);
        if (!stopWhileBlocked)
            QTest::qWait(50);
        meter.stop();
        QVERIFY2(meter.maxLatenessMs() >= 130.0, qPrintable(meter.summary()));
        QVERIFY2(meter.longestGapMs() > 100.0, qPrintable(meter.summary()));
        // A thread asleep is not waiting for a CPU: the hang is the loop's own.
        QVERIFY2(meter.longestOwnGapMs() > 100.0, qPrintable(meter.summary()));
    }

    // The loop's thread starved of its CPU by a busy thread: the ticks are late, but the time it
    // spent waiting for the CPU is not the loop's own lateness.
    void waitingForACpuIsNotTheLoopsOwn()
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        cpu_set_t before;
        QVERIFY(sched_getaffinity(0, sizeof before, &before) == 0);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            QSKIP("cannot pin this thread to one CPU");
        std::atomic<bool> spin{true};
        std::thread busy([&] {
            sched_setaffinity(0, sizeof one, &one);
            while (spin.load(std::memory_order_relaxed)) {
            }
        });
        // The lowest class: it runs only when the busy thread leaves the CPU, which is rarely.
        sched_param idle{};
        const bool lowered = sched_setscheduler(0, SCHED_IDLE, &idle) == 0;
        EventLoopLatencyMeter meter;
        meter.start();
        QTest::qWait(400);
        meter.stop();
        sched_param normal{};
        sched_setscheduler(0, SCHED_OTHER, &normal);
        spin = false;
        busy.join();
        sched_setaffinity(0, sizeof before, &before);
        if (!lowered)
            QSKIP("cannot lower this thread's scheduling class");
        if (meter.maxLatenessMs() < 30.0)
            QSKIP(qPrintable("the busy thread did not starve the loop: " + meter.summary()));
        QVERIFY2(meter.maxOwnLatenessMs() < meter.maxLatenessMs() / 2, qPrintable(meter.summary()));
    }

    void resetForgetsEarlierSamples()
    {
        EventLoopLatencyMeter meter;
        meter.start();
        QThread::msleep(120);
        QTest::qWait(30);
        meter.reset();
        QTest::qWait(100);
        meter.stop();
        QVERIFY2(meter.maxLatenessMs() < 100.0, qPrintable(meter.summary()));
    }
};

QTEST_MAIN(TestEventLoopLatencyMeter)
#include "tst_eventlooplatencymeter.moc"
