#include "PrintedLines.h"
#include "RecordingHttpServer.h"
#include "TestHttpClient.h"
#include "control/HttpTouchbackRequester.h"
#include "control/PingServer.h"
#include "control/TriggerCastingApp.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>

// The three control requests on the wire, against a device on 127.0.0.2:5000 in a private
// network namespace, through the real HTTP client.
namespace {

const QString kDevice = QStringLiteral("127.0.0.2");
const QString kLocal = QStringLiteral("192.168.1.23"); // what the device is told; not routed
const QByteArray kJson = "application/json; charset=utf-8";

ControlEnvironment withLocalAddress(const QString& address)
{
    return {[address](const std::optional<QString>&) { return address; }, &testHttpClient()};
}

struct PingResult {
    bool ok = false;
    QString message;
    bool onMainThread = false;
};

class PingResults {
public:
    PingHandler handler(QString tag = {})
    {
        return [this, tag](bool ok, const QString& message) {
            QMutexLocker lock(&m_mutex);
            m_results.push_back(
                {ok, message, QThread::currentThread() == QCoreApplication::instance()->thread()});
            m_tags << tag;
        };
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_results.size());
    }
    PingResult at(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_results.at(size_t(i));
    }
    QStringList tags() const
    {
        QMutexLocker lock(&m_mutex);
        return m_tags;
    }

private:
    mutable QMutex m_mutex;
    std::vector<PingResult> m_results;
    QStringList m_tags;
};

// Waits until the client has nothing under way and its results have been handed over, so "no
// report" means no report.
bool settle()
{
    const bool settled =
        QTest::qWaitFor([] { return testHttpClient().outstandingRequests() == 0; }, 10000);
    QCoreApplication::processEvents();
    return settled;
}

// The two headers of every control request, in their order, and nothing more than HTTP/1.1
// asks for: Host, Connection: close (the connection ends with the request), and for a body its
// length. No Accept: */*, User-Agent, Accept-Encoding or Expect of the client's own.
void verifyControlHeaders(const RecordedRequest& r)
{
    QCOMPARE(r.header("Content-Type"), kJson);
    QCOMPARE(r.header("Accept"), kJson);
    QCOMPARE(r.header("Connection"), QByteArray("close"));
    QList<QByteArray> expected{"Host", "Content-Type", "Accept", "Connection"};
    if (r.method == "POST")
        expected << "Content-Length";
    QCOMPARE(r.headerNames(), expected);
}

} // namespace

Q_DECLARE_METATYPE(ScriptedReply)

class TestControlWire : public QObject {
    Q_OBJECT
    RecordingHttpServer* m_device = nullptr;
    // Outlives each test function: a completion may still run while the test cleans up.
    std::unique_ptr<PingResults> m_results;

private slots:
    void init()
    {
        m_results = std::make_unique<PingResults>();
        m_device = new RecordingHttpServer;
        QVERIFY2(m_device->listen(QHostAddress(kDevice), 5000),
                 qPrintable(m_device->errorString()));
    }
    void cleanup()
    {
        QVERIFY(settle());
        delete m_device;
        m_device = nullptr;
        m_results.reset();
    }

    void touchbackQueryTails_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("fromHDMI");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("switch on")
            << true << true << QByteArray("&enable=true&hidemenu=false&isHDMI=true");
        QTest::newRow("switch off")
            << false << true << QByteArray("&enable=false&hidemenu=true&isHDMI=true");
        QTest::newRow("cast start")
            << true << false << QByteArray("&enable=true&hidemenu=false&isHDMI=false");
        QTest::newRow("cast stop")
            << false << false << QByteArray("&enable=false&hidemenu=true&isHDMI=false");
    }

    void touchbackQueryTails()
    {
        QFETCH(bool, enable);
        QFETCH(bool, fromHDMI);
        QFETCH(QByteArray, tail);
        PrintedLines lines;
        HttpTouchbackRequester touchback(withLocalAddress(kLocal));
        touchback.requestTouchback(enable, fromHDMI, kDevice);
        QVERIFY(m_device->waitForRequests(1));

        const RecordedRequest r = m_device->requests().at(0);
        QCOMPARE(r.requestLine,
                 "GET /enableWifiTouchback?ip=" + kLocal.toLatin1() + tail + " HTTP/1.1");
        verifyControlHeaders(r);
        QVERIFY(r.body.isEmpty());
        QCOMPARE(touchback.hideMenu(), std::optional<QString>(enable ? "false" : "true"));
        QCOMPARE(touchback.isHDMI(), std::optional<QString>(fromHDMI ? "true" : "false"));
        QCOMPARE(touchback.obtainedDeviceIP(), std::optional<QString>(kDevice));
        QTRY_COMPARE(lines.lines().size(), 1);
    }

    // Whatever the status, the answer is one diagnostic line and nothing else.
    void touchbackAnswerIsOnlyLogged_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }

    void touchbackAnswerIsOnlyLogged()
    {
        QFETCH(int, status);
        m_device->setReply(ScriptedReply::withStatus(status, "whatever"));
        PrintedLines lines;
        HttpTouchbackRequester(withLocalAddress(kLocal)).requestTouchback(false, false, kDevice);
        QVERIFY(settle());
        QCOMPARE(lines.lines().size(), 1);
        const QString line = lines.lines().at(0);
        QVERIFY2(line.contains(QString::number(status)), qPrintable(line));
        QVERIFY(line.contains(QLatin1String("http://127.0.0.2:5000/enableWifiTouchback?ip=")));
    }

    // With the real lookup, the device is told the address of the interface that reaches it.
    void touchbackCarriesTheAddressTowardsTheDevice()
    {
        HttpTouchbackRequester(ControlEnvironment{{}, &testHttpClient()})
            .requestTouchback(true, true, kDevice);
        QVERIFY(m_device->waitForRequests(1));
        QVERIFY2(m_device->requests().at(0).target.startsWith(
                     "/enableWifiTouchback?ip=127.0.0.1&enable="),
                 m_device->requests().at(0).target.constData());
    }

    void pingRequest()
    {
        PingResults& results = *m_results;
        PingServer(withLocalAddress(kLocal))
            .pingServerHeartbeatWithSelectedDeviceIP(kDevice, this, results.handler());
        QVERIFY(m_device->waitForRequests(1));
        const RecordedRequest r = m_device->requests().at(0);
        QCOMPARE(r.requestLine,
                 "GET /pingServerWithIP?ip=" + kLocal.toLatin1() + "&msg=ping HTTP/1.1");
        verifyControlHeaders(r); // Content-Type on a GET that has no body
        QVERIFY(r.body.isEmpty());
    }

    // Every way the device can answer, and what the heartbeat is told.
    void pingAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastLine");

        QTest::newRow("CAST_OFF") << 200 << QByteArray("CAST_OFF") << true << "CAST_OFF"
                                  << "Ping succeeded..CAST_OFF";
        QTest::newRow("CAST_OFF inside text")
            << 200 << QByteArray("state=CAST_OFF;") << true << "CAST_OFF"
            << "Ping succeeded..state=CAST_OFF;";
        QTest::newRow("both words: CAST_OFF wins")
            << 200 << QByteArray("Device is busy|CAST_OFF") << true << "CAST_OFF"
            << "Ping succeeded..Device is busy|CAST_OFF";
        QTest::newRow("busy") << 200 << QByteArray("Sorry, Device is busy now") << true
                              << "DEVICE_BUSY"
                              << "Ping succeeded..Sorry, Device is busy now";
        QTest::newRow("the message word is not the device's word")
            << 200 << QByteArray("DEVICE_BUSY") << true << ""
            << "Ping succeeded..DEVICE_BUSY";
        QTest::newRow("lower case cast_off") << 200 << QByteArray("cast_off") << true << ""
                                             << "Ping succeeded..cast_off";
        QTest::newRow("lower case device is busy")
            << 200 << QByteArray("device is busy") << true << ""
            << "Ping succeeded..device is busy";
        QTest::newRow("empty body") << 200 << QByteArray() << true << ""
                                    << "Ping succeeded..";
        QTest::newRow("not UTF-8, though CAST_OFF is in it")
            << 200 << QByteArray("CAST_OFF \xff\xfe") << true << ""
            << "Ping succeeded..";
        QTest::newRow("201") << 201 << QByteArray("CAST_OFF") << false << ""
                             << "Ping failed2..";
        QTest::newRow("204") << 204 << QByteArray() << false << ""
                             << "Ping failed2..";
        QTest::newRow("404") << 404 << QByteArray("CAST_OFF") << false << ""
                             << "Ping failed2..";
        QTest::newRow("500") << 500 << QByteArray("Device is busy") << false << ""
                             << "Ping failed2..";
    }

    void pingAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, lastLine);
        m_device->setReply(ScriptedReply::withStatus(status, body));
        PrintedLines lines;
        PingResults& results = *m_results;
        PingServer(withLocalAddress(kLocal))
            .pingServerHeartbeatWithSelectedDeviceIP(kDevice, this, results.handler());
        QTRY_COMPARE(results.count(), 1);
        QVERIFY(settle());
        QCOMPARE(results.count(), 1); // once
        QCOMPARE(results.at(0).ok, ok);
        QCOMPARE(results.at(0).message, message);
        QVERIFY(results.at(0).onMainThread);

        const QStringList printed = lines.lines();
        QCOMPARE(printed.size(), 3);
        QVERIFY2(printed[0].contains(QLatin1String("/pingServerWithIP?ip=")),
                 qPrintable(printed[0]));
        QCOMPARE(printed[1], QStringLiteral("statusCode: %1").arg(status));
        QCOMPARE(printed[2], lastLine);
    }

    // A device that is off, hangs up, resets or stays silent: a failed ping, reported once and
    // without a line (there is no answer to describe), within the ping's own answer limit.
    void pingTransportFailuresAreFailedPings_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<int>("withinMs");
        QTest::newRow("port closed") << QStringLiteral("127.0.0.3") << ScriptedReply() << 1000;
        QTest::newRow("hangs up at once")
            << kDevice << ScriptedReply::of(ScriptedReply::Behaviour::CloseAtOnce) << 1000;
        ScriptedReply cut = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
        cut.body = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nCAST_OFF";
        QTest::newRow("half an answer") << kDevice << cut << 1000;
        QTest::newRow("silent") << kDevice
                                << ScriptedReply::of(ScriptedReply::Behaviour::NeverAnswer)
                                << kPingSilenceLimitMs + 1000;
    }

    void pingTransportFailuresAreFailedPings()
    {
        QFETCH(QString, device);
        QFETCH(ScriptedReply, reply);
        QFETCH(int, withinMs);
        m_device->setReply(reply);
        PrintedLines lines;
        PingResults& results = *m_results;
        QElapsedTimer clock;
        clock.start();
        PingServer(withLocalAddress(kLocal))
            .pingServerHeartbeatWithSelectedDeviceIP(device, this, results.handler());
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, withinMs);
        QVERIFY(settle());
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).ok, false);
        QCOMPARE(results.at(0).message, QString());
        QVERIFY(results.at(0).onMainThread);
        QVERIFY(lines.lines().isEmpty());
        if (reply.behaviour == ScriptedReply::Behaviour::NeverAnswer)
            QVERIFY2(clock.elapsed() >= kPingSilenceLimitMs - 50,
                     qPrintable(QString::number(clock.elapsed())));
    }

    // Each ping reports for itself; an old ping's late answer still comes after newer ones.
    void overlappingPingsReportSeparately()
    {
        m_device->setResponder([](const RecordedRequest& r) {
            if (r.target.contains("ip=10.0.0.1&")) {
                ScriptedReply late = ScriptedReply::ok("CAST_OFF");
                late.delayMs = 500;
                return late;
            }
            return ScriptedReply::ok("Device is busy");
        });
        PingResults& results = *m_results;
        PingServer(withLocalAddress(QStringLiteral("10.0.0.1")))
            .pingServerHeartbeatWithSelectedDeviceIP(kDevice, this,
                                                     results.handler(QStringLiteral("first")));
        QVERIFY(m_device->waitForRequests(1));
        PingServer(withLocalAddress(QStringLiteral("10.0.0.2")))
            .pingServerHeartbeatWithSelectedDeviceIP(kDevice, this,
                                                     results.handler(QStringLiteral("second")));
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, 5000);
        QCOMPARE(results.tags(), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        QCOMPARE(results.at(0).message, QStringLiteral("DEVICE_BUSY"));
        QCOMPARE(results.at(1).message, QStringLiteral("CAST_OFF"));
    }

    void castTriggerRequest()
    {
        PrintedLines lines;
        TriggerCastingApp cast(withLocalAddress(kLocal));
        cast.triggerCastServiceWithSelectedDeviceIP(kDevice);
        QCOMPARE(cast.obtainedDeviceIP(), std::optional<QString>(kDevice));
        QVERIFY(m_device->waitForRequests(1));
        const RecordedRequest r = m_device->requests().at(0);
        QCOMPARE(r.requestLine, QByteArray("POST /ws HTTP/1.1"));
        QCOMPARE(r.body, QByteArray(R"({"key":"ACTION_CAST"})"));
        QCOMPARE(r.header("Content-Length"), QByteArray("21"));
        verifyControlHeaders(r);
        QVERIFY(settle());
        QCOMPARE(lines.lines().size(), 2);
        QVERIFY2(lines.lines()[0].contains(QLatin1String("21")), qPrintable(lines.lines()[0]));
    }

    // Whatever the status, the answer's body becomes the result; bad bytes become U+FFFD.
    void castTriggerAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("stored");
        QTest::newRow("OK") << 200 << QByteArray("OK") << "OK";
        QTest::newRow("empty") << 200 << QByteArray() << "";
        QTest::newRow("invalid UTF-8") << 200
                                       << QByteArray("a\xff"
                                                     "b")
                                       << QString::fromUtf8("a\xEF\xBF\xBD"
                                                            "b");
        QTest::newRow("500") << 500 << QByteArray("broken") << "broken";
    }

    void castTriggerAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, stored);
        m_device->setReply(ScriptedReply::withStatus(status, body));
        TriggerCastingApp cast(withLocalAddress(kLocal));
        cast.triggerCastServiceWithSelectedDeviceIP(kDevice);
        QVERIFY(settle());
        QVERIFY(cast.obtainedDeviceIP().has_value());
        QCOMPARE(*cast.obtainedDeviceIP(), stored);
    }

    void castTriggerUnansweredKeepsTheAddress()
    {
        TriggerCastingApp cast(withLocalAddress(kLocal));
        cast.triggerCastServiceWithSelectedDeviceIP(QStringLiteral("127.0.0.3")); // port closed
        QTest::qWait(50);
        QVERIFY(settle());
        QCOMPARE(cast.obtainedDeviceIP(), std::optional<QString>(QStringLiteral("127.0.0.3")));
    }
};

QTEST_GUILESS_MAIN(TestControlWire)
#include "tst_controlwire.moc"
