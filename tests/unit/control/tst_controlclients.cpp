#include "PrintedLines.h"
#include "RecordingHttpClient.h"
#include "control/HttpTouchbackRequester.h"
#include "control/PingServer.h"
#include "control/TriggerCastingApp.h"

#include <QTest>
#include <QThread>

namespace {

const QString kDevice = QStringLiteral("192.168.1.50");
const QString kLocal = QStringLiteral("192.168.1.23");

// A local address lookup that answers `address` and remembers what it was asked.
struct FakeLocalAddress {
    explicit FakeLocalAddress(QString a) : address(std::move(a)) {}
    QString address;
    int calls = 0;
    std::optional<QString> askedFor;
};

ControlEnvironment environment(FakeLocalAddress& local, RecordingHttpClient& client)
{
    return {[&local](const std::optional<QString>& device) {
                ++local.calls;
                local.askedFor = device;
                return local.address;
            },
            &client};
}

struct PingResult {
    bool ok = false;
    QString message;
    QThread* thread = nullptr;
};

} // namespace

// The clients' own rules, with the HTTP client replaced by a double: what they send or refuse
// to send, and what they do with completions that the network could hardly produce on demand.
class TestControlClients : public QObject {
    Q_OBJECT
private slots:
    void touchbackFreshProperties()
    {
        RecordingHttpClient client;
        HttpTouchbackRequester touchback(ControlEnvironment{{}, &client});
        QCOMPARE(touchback.obtainedDeviceIP(), std::optional<QString>(QString()));
        QVERIFY(touchback.obtainedDeviceIP().has_value());
        QCOMPARE(touchback.enableHDMITouchback(), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(touchback.hideMenu(), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(touchback.isHDMI(), std::optional<QString>(QStringLiteral("true")));
    }

    void touchbackWithoutLocalAddressKeepsTheFlags()
    {
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        HttpTouchbackRequester touchback(environment(local, client));
        touchback.requestTouchback(true, false, kDevice);
        QCOMPARE(client.sentCount(), 1);

        local.address.clear();
        touchback.requestTouchback(false, true, QStringLiteral("10.0.0.9"));
        QCOMPARE(client.sentCount(), 1);
        QCOMPARE(touchback.obtainedDeviceIP(), std::optional<QString>(QStringLiteral("10.0.0.9")));
        QCOMPARE(touchback.enableHDMITouchback(), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(touchback.hideMenu(), std::optional<QString>(QStringLiteral("false")));
        QCOMPARE(touchback.isHDMI(), std::optional<QString>(QStringLiteral("false")));
    }

    void touchbackWithAbsentDeviceWritesFlagsAndSendsNothing()
    {
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        HttpTouchbackRequester touchback(environment(local, client));
        touchback.requestTouchback(false, false, std::nullopt);
        QCOMPARE(client.sentCount(), 0);
        QVERIFY(!touchback.obtainedDeviceIP().has_value());
        QCOMPARE(touchback.enableHDMITouchback(), std::optional<QString>(QStringLiteral("false")));
        QCOMPARE(touchback.hideMenu(), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(touchback.isHDMI(), std::optional<QString>(QStringLiteral("false")));
        QCOMPARE(local.calls, 1); // looked up all the same, before anything else is decided
    }

    void touchbackAsksForTheAddressTowardsTheDevice()
    {
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        HttpTouchbackRequester(environment(local, client)).requestTouchback(true, true, kDevice);
        QCOMPARE(local.askedFor, std::optional<QString>(kDevice));
    }

    // An invalid URL text sends nothing, from any client, and logs nothing.
    void invalidUrlSendsNothing()
    {
        PrintedLines lines;
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        const QString bad = QStringLiteral("192.168.1 .50");
        HttpTouchbackRequester touchback(environment(local, client));
        touchback.requestTouchback(true, true, bad);
        QCOMPARE(touchback.obtainedDeviceIP(), std::optional<QString>(bad));
        bool called = false;
        PingServer(environment(local, client))
            .pingServerHeartbeatWithSelectedDeviceIP(bad, this,
                                                     [&](bool, const QString&) { called = true; });
        TriggerCastingApp cast(environment(local, client));
        cast.triggerCastServiceWithSelectedDeviceIP(bad);
        QCOMPARE(cast.obtainedDeviceIP(), std::optional<QString>(bad));
        QCOMPARE(client.sentCount(), 0);
        QVERIFY(!called);
        QVERIFY(lines.lines().isEmpty());
    }

    void pingWithoutLocalAddressFailsBeforeReturning()
    {
        FakeLocalAddress local{QString()};
        RecordingHttpClient client;
        std::vector<PingResult> results;
        PingServer(environment(local, client))
            .pingServerHeartbeatWithSelectedDeviceIP(kDevice, this, [&](bool ok, const QString& m) {
                results.push_back({ok, m, QThread::currentThread()});
            });
        QCOMPARE(results.size(), size_t(1));
        QCOMPARE(results[0].ok, false);
        QVERIFY(results[0].message.isEmpty());
        QCOMPARE(results[0].thread, QThread::currentThread());
        QCOMPARE(client.sentCount(), 0);
    }

    void pingWithAbsentDeviceSendsNothingAndReportsNothing()
    {
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        bool called = false;
        PingServer(environment(local, client))
            .pingServerHeartbeatWithSelectedDeviceIP(std::nullopt, this,
                                                     [&](bool, const QString&) { called = true; });
        QVERIFY(!called);
        QCOMPARE(client.sentCount(), 0);
    }

    // The result comes later, on the thread the ping was asked from, even when the client ends
    // the request from a thread of its own.
    void pingAnswerThatIsNotHttpIsAFailure()
    {
        PrintedLines lines;
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        std::vector<PingResult> results;
        PingServer(environment(local, client))
            .pingServerHeartbeatWithSelectedDeviceIP(kDevice, this, [&](bool ok, const QString& m) {
                results.push_back({ok, m, QThread::currentThread()});
            });
        QCOMPARE(client.sentCount(), 1);
        QThread* worker = QThread::create([&] {
            client.complete(0,
                            HttpResult::failure(QStringLiteral("The device's answer is not HTTP")));
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(results.empty());
        QTRY_COMPARE(results.size(), size_t(1));
        QCOMPARE(results[0].ok, false);
        QVERIFY(results[0].message.isEmpty());
        QCOMPARE(results[0].thread, QThread::currentThread());
        QVERIFY(lines.lines().isEmpty());
    }

    // A transport failure, whatever its reason, does nothing but the ping's report of a failure.
    void unusableCompletionsDoNothing_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << QStringLiteral("Couldn't connect to server");
        QTest::newRow("no reason given") << QString();
    }

    void unusableCompletionsDoNothing()
    {
        QFETCH(QString, error);
        PrintedLines lines;
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        QList<QPair<bool, QString>> pinged;
        HttpTouchbackRequester(environment(local, client)).requestTouchback(true, true, kDevice);
        PingServer(environment(local, client))
            .pingServerHeartbeatWithSelectedDeviceIP(kDevice, this,
                                                     [&](bool ok, const QString& message) {
                                                         pinged.append({ok, message});
                                                     });
        TriggerCastingApp cast(environment(local, client));
        cast.triggerCastServiceWithSelectedDeviceIP(kDevice);
        QCOMPARE(client.sentCount(), 3);
        lines.clear();
        for (int i = 0; i < 3; ++i)
            client.complete(i, HttpResult::failure(error));
        // Nothing is logged or stored; only the ping reports, and as a failed one.
        QTRY_COMPARE(pinged, (QList<QPair<bool, QString>>{{false, QString()}}));
        QVERIFY(lines.lines().isEmpty());
        QCOMPARE(cast.obtainedDeviceIP(), std::optional<QString>(kDevice));
    }

    void castTriggerNeedsNoLocalAddress()
    {
        FakeLocalAddress local{QString()};
        RecordingHttpClient client;
        TriggerCastingApp cast(environment(local, client));
        cast.triggerCastServiceWithSelectedDeviceIP(kDevice);
        QCOMPARE(client.sentCount(), 1);
        QCOMPARE(local.calls, 0);
        const HttpRequest request = client.request(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QByteArray(R"({"key":"ACTION_CAST"})"));
        QCOMPARE(request.body.size(), 21);
    }

    void castTriggerWithAbsentDevice()
    {
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        TriggerCastingApp cast(environment(local, client));
        QCOMPARE(cast.obtainedDeviceIP(), std::optional<QString>(QString()));
        QVERIFY(cast.obtainedDeviceIP().has_value());
        cast.triggerCastServiceWithSelectedDeviceIP(std::nullopt);
        QVERIFY(!cast.obtainedDeviceIP().has_value());
        QCOMPARE(client.sentCount(), 0);
    }

    // The answer's body replaces the address, on the caller's thread; an answer that comes
    // after the caller let go is dropped.
    void castTriggerAnswerOutlivesTheInstance()
    {
        PrintedLines lines;
        FakeLocalAddress local(kLocal);
        RecordingHttpClient client;
        {
            TriggerCastingApp cast(environment(local, client));
            cast.triggerCastServiceWithSelectedDeviceIP(kDevice);
            client.complete(0, HttpResult::answer(404, QUrl(QStringLiteral("http://x/ws")), {},
                                                  QByteArray("OK \xff")));
            QTRY_COMPARE(cast.obtainedDeviceIP(),
                         std::optional<QString>(QStringLiteral("OK \ufffd")));
            cast.triggerCastServiceWithSelectedDeviceIP(kDevice);
        }
        QThread* worker = QThread::create(
            [&] { client.complete(1, HttpResult::answer(200, QUrl(), {}, QByteArray("OK"))); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTest::qWait(20);
        QCOMPARE(lines.lines().count(QStringLiteral(
                     "<HTTP response> { URL: http://x/ws } { Status Code: 404, Headers {  } }")),
                 1);
        QCOMPARE(lines.lines().filter(QStringLiteral("Status Code: 200")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestControlClients)
#include "tst_controlclients.moc"
