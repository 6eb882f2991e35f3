#include "RecordingHttpClient.h"
#include "app/HeartbeatMonitor.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>

namespace {

// Everything the monitor makes happen, in order: clean-ups and alerts.
struct Events {
    QStringList list;
};

// Stands where the dashboard stands: gives the device and answers the end of touchback.
class FakeHost final {
public:
    explicit FakeHost(Events& events) : m_events(events) {}
    std::optional<QString> device = QStringLiteral("192.168.1.50");
    HeartbeatMonitor* monitor = nullptr;
    bool cleanupStopsHeartbeat = true; // as the dashboard's clean-up does
    bool cleanupsOnMainThread = true;

    // Connected as the dashboard's wiring connects it.
    void attach(HeartbeatMonitor& heartbeat)
    {
        monitor = &heartbeat;
        heartbeat.setDeviceAddress(device);
        QObject::connect(&heartbeat, &Heartbeat::touchbackEnded, &heartbeat,
                         [this] { touchbackEnded(); });
    }
    void touchbackEnded()
    {
        cleanupsOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        m_events.list << QStringLiteral("cleanup");
        if (cleanupStopsHeartbeat && monitor)
            monitor->stopServerPing();
    }

private:
    Events& m_events;
};

// The ping client double: each ping waits until the test answers it. An answer from the test's
// own thread runs at once; one from another thread reaches the monitor as the HTTP client's
// results do, through the delivery to the context's thread.
class ScriptedPings {
public:
    struct Ping {
        std::optional<QString> device;
        PingHandler handler;
        HttpDelivery delivery;
    };

    std::function<std::unique_ptr<PingRequester>()> factory()
    {
        return [this] {
            return std::make_unique<Client>(*this);
        };
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_pings.size());
    }
    Ping at(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_pings.at(size_t(i));
    }
    void answer(int i, bool ok, const QString& message = {}) { at(i).handler(ok, message); }
    // Answers on a thread of its own, as the HTTP client does, and waits for it.
    void answerOnWorker(const std::vector<std::tuple<int, bool, QString>>& answers)
    {
        QThread* worker = QThread::create([this, answers] {
            for (const auto& [i, ok, message] : answers)
                at(i).delivery.finish(ok ? HttpResult::answer(200, QUrl(), {}, message.toUtf8())
                                         : HttpResult::failure(QString()));
        });
        worker->start();
        worker->wait();
        delete worker;
    }

private:
    class Client final : public PingRequester {
    public:
        explicit Client(ScriptedPings& owner) : m_owner(owner) {}
        void pingServerHeartbeatWithSelectedDeviceIP(const std::optional<QString>& device,
                                                     QObject* context, PingHandler handler) override
        {
            HttpDelivery delivery(context, [handler](const HttpResult& result) {
                handler(result.ok(), QString::fromUtf8(result.body));
            });
            QMutexLocker lock(&m_owner.m_mutex);
            m_owner.m_pings.push_back({device, std::move(handler), std::move(delivery)});
        }

    private:
        ScriptedPings& m_owner;
    };
    mutable QMutex m_mutex;
    std::vector<Ping> m_pings;
};

// The monitor's system-log lines.
class AppLog {
public:
    AppLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&AppLog::handle);
    }
    ~AppLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    int count(const QString& line) const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_lines.count(line));
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && qstrcmp(context.category, "pellora.app") == 0) {
            QMutexLocker lock(&s_current->m_mutex);
            s_current->m_lines << message;
        }
    }
    static inline AppLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// One monitor with its host, scripted pings and recorded alerts.
struct Rig {
    explicit Rig(std::chrono::milliseconds interval = std::chrono::milliseconds(40)) : host(events)
    {
        alerts.onPresent = [this](const Alert& alert) {
            events.list << QStringLiteral("alert:") + alert.message;
        };
        monitor = std::make_unique<HeartbeatMonitor>(
            HeartbeatOptions{interval, pings.factory(), &alerts});
        host.attach(*monitor);
    }
    Events events;
    FakeHost host;
    ScriptedPings pings;
    RecordingAlertPresenter alerts;
    std::unique_ptr<HeartbeatMonitor> monitor;
};

const QString kNetworkError = QStringLiteral("alert:Network error");
const QString kDeviceBusy = QStringLiteral("alert:Device busy");
const QString kCleanup = QStringLiteral("cleanup");

} // namespace

class TestHeartbeatMonitor : public QObject {
    Q_OBJECT
private slots:
    void firstRequestComesOneIntervalAfterStart()
    {
        Rig rig(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        rig.monitor->startServerPing();
        QVERIFY(rig.monitor->isRunning());
        QCoreApplication::processEvents();
        QCOMPARE(rig.pings.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.pings.count() >= 1, 3000);
        QVERIFY2(clock.elapsed() >= 280, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.pings.at(0).device, std::optional<QString>(QStringLiteral("192.168.1.50")));
    }

    // Results come from the HTTP client's thread in quick succession, each from its own ping.
    void resultSequences_data()
    {
        QTest::addColumn<QStringList>("results"); // "fail" or "ok:<message>"
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("failure, success, failure: the success does not reset the count")
            << QStringList{"fail", "ok:", "fail"} << QStringList{kCleanup, kNetworkError};
        QTest::newRow("three quick failures bring one alert")
            << QStringList{"fail", "fail", "fail"} << QStringList{kCleanup, kNetworkError};
        QTest::newRow("one failure changes nothing") << QStringList{"fail"} << QStringList{};
        QTest::newRow("CAST_OFF ends touchback silently")
            << QStringList{"ok:CAST_OFF"} << QStringList{kCleanup};
        QTest::newRow("DEVICE_BUSY ends touchback with an alert")
            << QStringList{"ok:DEVICE_BUSY"} << QStringList{kCleanup, kDeviceBusy};
        QTest::newRow("other words, lower case included, change nothing")
            << QStringList{"ok:cast_off", "ok:device_busy", "ok:Device is busy", "ok:"}
            << QStringList{};
        QTest::newRow("a failure's message is not read")
            << QStringList{"fail:CAST_OFF"} << QStringList{};
    }

    void resultSequences()
    {
        QFETCH(QStringList, results);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.monitor->startServerPing();
        QTRY_VERIFY_WITH_TIMEOUT(rig.pings.count() >= results.size(), 5000);
        std::vector<std::tuple<int, bool, QString>> answers;
        for (int i = 0; i < results.size(); ++i) {
            const QString r = results[i];
            answers.emplace_back(i, r.startsWith(QLatin1String("ok:")),
                                 r.section(QLatin1Char(':'), 1));
        }
        rig.pings.answerOnWorker(answers);
        QTRY_COMPARE(rig.events.list, expected);
        QTest::qWait(200); // no second reaction follows
        QCOMPARE(rig.events.list, expected);
        QVERIFY(rig.host.cleanupsOnMainThread);
        if (!expected.isEmpty()) {
            QVERIFY(!rig.monitor->isRunning());
            QCOMPARE(rig.monitor->serverPingFailedCount(), 0);
        }
    }

    // Results from the HTTP client's thread are handed over: clean-up and alert run later, on the
    // main thread, in that order.
    void reactionsArePostedToTheMainThread()
    {
        Rig rig;
        rig.monitor->startServerPing();
        QTRY_VERIFY(rig.pings.count() >= 1);
        rig.pings.answerOnWorker({{0, true, QStringLiteral("DEVICE_BUSY")}});
        QVERIFY(rig.events.list.isEmpty());
        QTRY_COMPARE(rig.events.list, (QStringList{kCleanup, kDeviceBusy}));
        QVERIFY(rig.host.cleanupsOnMainThread);
    }

    void atTheLimitTicksOnlyLog()
    {
        AppLog log;
        Rig rig;
        rig.host.cleanupStopsHeartbeat = false; // keep it ticking to watch the limit
        rig.monitor->startServerPing();
        QTRY_VERIFY(rig.pings.count() >= 2);
        rig.pings.answer(0, false);
        rig.pings.answer(1, false);
        QCOMPARE(rig.monitor->serverPingFailedCount(), 2);
        const int pingsAtLimit = rig.pings.count();
        const int logged = log.count(QStringLiteral("Pinging..."));
        QTRY_VERIFY(log.count(QStringLiteral("Pinging...")) >= logged + 3);
        QCOMPARE(rig.pings.count(), pingsAtLimit);
        QCOMPARE(rig.events.list, (QStringList{kCleanup, kNetworkError}));
        QCOMPARE(log.count(QStringLiteral("Ping failed")), 2);
    }

    void startTwiceAndStopTwice()
    {
        AppLog log;
        Rig rig(std::chrono::milliseconds(100));
        QElapsedTimer clock;
        clock.start();
        rig.monitor->startServerPing();
        rig.monitor->startServerPing();
        QCOMPARE(log.count(QStringLiteral("Starting server ping...")), 1);
        QTest::qWait(450);
        // One timer: never more ticks than intervals gone by (two timers would give twice that).
        const qint64 intervals = clock.elapsed() / 100;
        QVERIFY2(
            rig.pings.count() >= 1 && rig.pings.count() <= intervals,
            qPrintable(
                QStringLiteral("%1 pings in %2 intervals").arg(rig.pings.count()).arg(intervals)));

        rig.monitor->stopServerPing();
        rig.pings.answer(0, false); // a late failure of a ping sent before the stop
        QCOMPARE(rig.monitor->serverPingFailedCount(), 1);
        rig.monitor->stopServerPing(); // nothing runs: the count stays
        QCOMPARE(rig.monitor->serverPingFailedCount(), 1);
        QCOMPARE(log.count(QStringLiteral("Stopping server ping...")), 1);
        const int pings = rig.pings.count();
        QTest::qWait(250);
        QCOMPARE(rig.pings.count(), pings);
    }

    void lateFailureAfterStopCarriesOver()
    {
        Rig rig;
        rig.monitor->startServerPing();
        QTRY_VERIFY(rig.pings.count() >= 1);
        rig.monitor->stopServerPing();
        const int sentBeforeStop = rig.pings.count();
        rig.pings.answerOnWorker({{0, false, QString()}});
        QTRY_COMPARE(rig.monitor->serverPingFailedCount(), 1);
        QTest::qWait(50);
        QVERIFY(rig.events.list.isEmpty());

        rig.monitor->startServerPing();
        QTRY_VERIFY(rig.pings.count() > sentBeforeStop);
        rig.pings.answerOnWorker({{sentBeforeStop, false, QString()}});
        QTRY_COMPARE(rig.events.list, (QStringList{kCleanup, kNetworkError}));
    }

    // With the real ping client: no local address fails each tick at once, sending nothing.
    void noLocalAddressAlertsOnTheSecondTick()
    {
        Events events;
        FakeHost host(events);
        RecordingAlertPresenter alerts;
        alerts.onPresent = [&](const Alert& a) {
            events.list << QStringLiteral("alert:") + a.message;
        };
        RecordingHttpClient network;
        const ControlEnvironment noAddress{[](const std::optional<QString>&) { return QString(); },
                                           &network};
        HeartbeatMonitor monitor(HeartbeatOptions{
            std::chrono::milliseconds(150),
            [noAddress] { return std::make_unique<PingServer>(noAddress); }, &alerts});
        host.attach(monitor);
        QElapsedTimer clock;
        clock.start();
        monitor.startServerPing();
        QTRY_COMPARE_WITH_TIMEOUT(events.list, (QStringList{kCleanup, kNetworkError}), 3000);
        QVERIFY2(clock.elapsed() >= 280, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(network.sentCount(), 0);
    }

    // A modal alert holds ticks back; the one that fell due runs once when it closes.
    void noTickWhileAnAlertIsOpen()
    {
        Rig rig(std::chrono::milliseconds(50));
        rig.monitor->startServerPing();
        int pingsDuring = -1;
        rig.alerts.onPresent = [&](const Alert&) {
            const int before = rig.pings.count();
            QTest::qWait(300); // six intervals, in the alert's own event loop
            pingsDuring = rig.pings.count() - before;
        };
        const int before = rig.pings.count();
        rig.alerts.show(
            {QStringLiteral("Touchback is enabled now."), QString(), Alert::Style::Informational});
        QCOMPARE(pingsDuring, 0);
        QCOMPARE(rig.pings.count(), before + 1);      // the held-back tick, at once
        QTRY_VERIFY(rig.pings.count() >= before + 2); // then the timer goes on
    }

    // Results still under way when the dashboard goes must not reach it.
    void resultsAfterTheMonitorIsGone()
    {
        Rig rig;
        rig.monitor->startServerPing();
        QTRY_VERIFY(rig.pings.count() >= 2);
        rig.host.monitor = nullptr;
        rig.monitor.reset();
        rig.pings.answerOnWorker({{0, false, QString()}, {1, false, QString()}});
        rig.pings.answerOnWorker({{0, true, QStringLiteral("CAST_OFF")}});
        QTest::qWait(50);
        QVERIFY(rig.events.list.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHeartbeatMonitor)
#include "tst_heartbeatmonitor.moc"
