#include "RecordingHttpServer.h"
#include "TestHttpClient.h"
#include "app/HeartbeatMonitor.h"

#include <QTest>

// The heartbeat end to end: the real PingServer, the real HTTP client and the real local address
// lookup, against a device on 127.0.0.2:5000 in a private network namespace.
namespace {

// Stands where the dashboard stands: paired to the device, and answering the end of touchback.
class Host final {
public:
    QStringList events;
    HeartbeatMonitor* monitor = nullptr;
    void attach(HeartbeatMonitor& heartbeat)
    {
        monitor = &heartbeat;
        heartbeat.setDeviceAddress(QStringLiteral("127.0.0.2"));
        QObject::connect(&heartbeat, &Heartbeat::touchbackEnded, &heartbeat, [this] {
            events << QStringLiteral("cleanup");
            monitor->stopServerPing();
        });
    }
};

} // namespace

Q_DECLARE_METATYPE(ScriptedReply)

class TestHeartbeatDevice : public QObject {
    Q_OBJECT
private slots:
    void deviceAnswers_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("casting is off") << ScriptedReply::ok("CAST_OFF") << QStringList{"cleanup"};
        QTest::newRow("busy") << ScriptedReply::ok("Device is busy")
                              << QStringList{"cleanup", "alert:Device busy"};
        QTest::newRow("two failures") << ScriptedReply::withStatus(500, "oops")
                                      << QStringList{"cleanup", "alert:Network error"};
        QTest::newRow("alive") << ScriptedReply::ok("OK") << QStringList{};
        QTest::newRow("never answers")
            << ScriptedReply::of(ScriptedReply::Behaviour::NeverAnswer) << QStringList{};
    }

    void deviceAnswers()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QStringList, expected);
        RecordingHttpServer device;
        QVERIFY2(device.listen(QHostAddress(QStringLiteral("127.0.0.2")), 5000),
                 qPrintable(device.errorString()));
        device.setReply(reply);
        Host host;
        RecordingAlertPresenter alerts;
        alerts.onPresent = [&](const Alert& a) {
            host.events << QStringLiteral("alert:") + a.message;
        };
        HeartbeatMonitor monitor(
            HeartbeatOptions{std::chrono::milliseconds(100), makeTestPingServer, &alerts});
        host.attach(monitor);
        monitor.startServerPing();

        if (expected.isEmpty()) {
            QVERIFY(device.waitForRequests(4));
            QVERIFY(monitor.isRunning());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(host.events, expected, 5000);
            QVERIFY(!monitor.isRunning());
        }
        QTest::qWait(150);
        QCOMPARE(host.events, expected);
        const RecordedRequest first = device.requests().at(0);
        QCOMPARE(first.requestLine,
                 QByteArray("GET /pingServerWithIP?ip=127.0.0.1&msg=ping HTTP/1.1"));
        monitor.stopServerPing();
    }
};

QTEST_GUILESS_MAIN(TestHeartbeatDevice)
#include "tst_heartbeat_device.moc"
