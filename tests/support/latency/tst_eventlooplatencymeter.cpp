#include "EventLoopLatencyMeter.h"

#include <QTest>
#include <QThread>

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
