// The device emulator as the app meets it: its real binary, real TCP and UDP sockets on the
// namespace's loopback. The emulator is 127.0.0.2, this test plays the computer at 127.0.0.1.
#include "EmulatorProcess.h"
#include "HttpTestClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>
#include <QUuid>
#include <memory>

namespace {

const QString kDevice = QStringLiteral("127.0.0.2");
const QString kComputer = QStringLiteral("127.0.0.1");
constexpr quint16 kControl = 5000;
constexpr quint16 kUpload = 5505;
constexpr quint16 kTouch = 41863;

QByteArray get(const QByteArray& target)
{
    return "GET " + target +
           " HTTP/1.1\r\nHost: 127.0.0.2:5000\r\nContent-Type: application/json; charset=utf-8\r\n"
           "Accept: application/json; charset=utf-8\r\n\r\n";
}

QByteArray enableQuery(const QString& ip, bool enable, bool hdmi)
{
    const QByteArray e = enable ? "true" : "false";
    const QByteArray h = enable ? "false" : "true";
    return "/enableWifiTouchback?ip=" + ip.toUtf8() + "&enable=" + e + "&hidemenu=" + h +
           "&isHDMI=" + (hdmi ? "true" : "false");
}

QByteArray pingQuery()
{
    return "/pingServerWithIP?ip=127.0.0.1&msg=ping";
}

QByteArray newBoundary()
{
    return "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// The body exactly as the app lays it out.
QByteArray multipartBody(const QByteArray& boundary, const QByteArray& fileName,
                         const QByteArray& fileType, const QByteArray& data)
{
    return "--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"my-file\"; filename=\"" + fileName + "\"\r\n" +
           "Content-Type: " + fileType + "\r\n\r\n" + data + "\r\n" + "--" + boundary + "--\r\n";
}

QByteArray uploadHead(const QByteArray& boundary, qint64 length, const QByteArray& srcfilename,
                      const QByteArray& filetype, const QByteArray& extra = {})
{
    return "POST /uploadfile HTTP/1.1\r\nHost: 127.0.0.2:5505\r\nContent-Type: "
           "multipart/form-data; boundary=" +
           boundary + "\r\nContent-Length: " + QByteArray::number(length) +
           "\r\nsrcfilename: " + srcfilename + "\r\nfiletype: " + filetype + "\r\n" + extra +
           "\r\n";
}

QByteArray upload(const QByteArray& fileName, const QByteArray& fileType, const QByteArray& data)
{
    const QByteArray b = newBoundary();
    const QByteArray body = multipartBody(b, fileName, fileType, data);
    return uploadHead(b, body.size(), fileName, fileType) + body;
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Awkward content: CR LF runs, a near-delimiter, dashes and every byte value.
QByteArray trickyContent(const QByteArray& boundary)
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    data += "\r\n--" + boundary.left(boundary.size() - 1) + "X\r\n--\r\n\r\n-";
    data += QByteArray(3000, '-') + "\r\n";
    return data;
}

} // namespace

class TestEmulator : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandLineErrors_data();
    void commandLineErrors();

    void pingScenarios_data();
    void pingScenarios();
    void castOffCountStartsAgainAtEnable();
    void pingHangKeepsTheConnectionSilent();
    void pingClosedDropsTheControlPort();

    void enableRecordsFlagsAndSendsTouchesFromOwnAddress();
    void disableStopsTouches();
    void streamKeepsItsRate();
    void enableRefuses_data();
    void enableRefuses();
    void wsRecordsBody();
    void routesAndMethods_data();
    void routesAndMethods();
    void malformedHttp_data();
    void malformedHttp();
    void commandsOnStandardInput();

    void uploadStoresExactBytes();
    void uploadTwiceOnOneConnectionKeepsBoth();
    void uploadExpectContinue();
    void uploadRejectsMalformed_data();
    void uploadRejectsMalformed();
    void uploadStaysInItsFolder_data();
    void uploadStaysInItsFolder();
    void uploadStatusScenario_data();
    void uploadStatusScenario();
    void uploadBrokenOffLeavesNothing();
    void uploadLargeBodyStreamsToDisk();

private:
    bool startEmulator(const QStringList& extra = {});
    QList<QByteArray> receiveTouches(int count, int timeoutMs, QHostAddress* sender = nullptr);

    std::unique_ptr<EmulatorProcess> m_emu;
    std::unique_ptr<QUdpSocket> m_touches;
};

void TestEmulator::init()
{
    m_touches = std::make_unique<QUdpSocket>();
    QVERIFY(m_touches->bind(QHostAddress(kComputer), kTouch));
}

void TestEmulator::cleanup()
{
    if (m_emu && QTest::currentTestFailed())
        qWarning().noquote() << "emulator log:\n" << m_emu->log();
    m_emu.reset();
    m_touches.reset();
}

bool TestEmulator::startEmulator(const QStringList& extra)
{
    m_emu = std::make_unique<EmulatorProcess>(
        QStringList{QStringLiteral("--address"), kDevice, QStringLiteral("--no-announce")} + extra);
    if (!m_emu->start()) {
        qWarning().noquote() << m_emu->error();
        return false;
    }
    return true;
}

QList<QByteArray> TestEmulator::receiveTouches(int count, int timeoutMs, QHostAddress* sender)
{
    QList<QByteArray> out;
    QElapsedTimer clock;
    clock.start();
    while (out.size() < count && clock.elapsed() < timeoutMs) {
        if (!m_touches->hasPendingDatagrams() &&
            !m_touches->waitForReadyRead(int(qMax<qint64>(1, timeoutMs - clock.elapsed()))))
            continue;
        while (m_touches->hasPendingDatagrams()) {
            QByteArray d(int(m_touches->pendingDatagramSize()), '\0');
            QHostAddress from;
            m_touches->readDatagram(d.data(), d.size(), &from);
            if (sender)
                *sender = from;
            out.append(d);
        }
    }
    return out;
}

void TestEmulator::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("bar in the name")
        << QStringList{"--name", "a|b"} << 2 << "may not contain \"|\"";
    QTest::newRow("unknown scenario")
        << QStringList{"--ping-scenario", "sleepy"} << 2 << "unknown ping scenario";
    QTest::newRow("cast-off without count")
        << QStringList{"--ping-scenario", "cast-off-after"} << 2 << "needs a count";
    QTest::newRow("bad touch step") << QStringList{"--touch-script", "tap:1,1 swipe:2,2"} << 2
                                    << "unknown touch step \"swipe:2,2\"";
    QTest::newRow("point off the screen")
        << QStringList{"--touch-script", "tap:40000,1"} << 2 << "outside 0 to 32767";
    QTest::newRow("address not ours")
        << QStringList{"--address", "10.99.0.1"} << 1 << "is not an address of this machine";
    QTest::newRow("name too long for DNS-SD")
        << QStringList{"--address", kDevice, "--name", QString(60, 'n')} << 1
        << "longer than the 63 bytes";
    QTest::newRow("unknown option") << QStringList{"--colour"} << 2 << "Unknown option";
}

void TestEmulator::commandLineErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess p;
    p.start(EmulatorProcess::binaryPath(), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), exitCode);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

void TestEmulator::pingScenarios_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::newRow("alive") << "alive" << QList<int>{200, 200} << QList<QByteArray>{"OK", "OK"};
    QTest::newRow("busy") << "busy" << QList<int>{200} << QList<QByteArray>{"Device is busy"};
    QTest::newRow("cast off after 2") << "cast-off-after:2" << QList<int>{200, 200, 200, 200}
                                      << QList<QByteArray>{"OK", "OK", "CAST_OFF", "CAST_OFF"};
    QTest::newRow("cast off at once")
        << "cast-off-after:0" << QList<int>{200} << QList<QByteArray>{"CAST_OFF"};
    QTest::newRow("failing status") << "fail" << QList<int>{500, 500} << QList<QByteArray>{{}, {}};
    QTest::newRow("failing status 503") << "fail:503" << QList<int>{503} << QList<QByteArray>{{}};
}

void TestEmulator::pingScenarios()
{
    QFETCH(QString, scenario);
    QFETCH(QList<int>, statuses);
    QFETCH(QList<QByteArray>, bodies);
    QVERIFY(startEmulator({"--ping-scenario", scenario}));
    // One connection, as the app's HTTP client keeps it open between pings.
    HttpTestClient client;
    QVERIFY(client.connectTo(QHostAddress(kDevice), kControl));
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        const auto a = client.exchange(get(pingQuery()));
        QVERIFY2(a, qPrintable(QStringLiteral("ping %1 unanswered").arg(i + 1)));
        QCOMPARE(a->status, statuses[i]);
        if (statuses[i] == 200)
            QCOMPARE(a->body, bodies[i]);
        else
            QVERIFY(!a->body.contains("CAST_OFF") && !a->body.contains("Device is busy"));
    }
    const auto pings = m_emu->events(QStringLiteral("ping"));
    QCOMPARE(pings.size(), statuses.size());
    QCOMPARE(pings.last().value("ip").toString(), kComputer);
    QCOMPARE(pings.last().value("msg").toString(), QStringLiteral("ping"));
}

void TestEmulator::castOffCountStartsAgainAtEnable()
{
    QVERIFY(startEmulator({"--ping-scenario", "cast-off-after:1"}));
    QCOMPARE(HttpTestClient::once(kControl, get(pingQuery()))->body, QByteArray("OK"));
    QCOMPARE(HttpTestClient::once(kControl, get(pingQuery()))->body, QByteArray("CAST_OFF"));
    QCOMPARE(HttpTestClient::once(kControl, get(enableQuery(kComputer, true, false)))->status, 200);
    QCOMPARE(HttpTestClient::once(kControl, get(pingQuery()))->body, QByteArray("OK"));
}

void TestEmulator::pingHangKeepsTheConnectionSilent()
{
    QVERIFY(startEmulator({"--ping-scenario", "hang"}));
    HttpTestClient hung;
    QVERIFY(hung.connectTo(QHostAddress(kDevice), kControl));
    QVERIFY(hung.send(get(pingQuery())));
    QVERIFY(m_emu->waitForEvent("ping"));
    QVERIFY(!hung.read(1500));
    QCOMPARE(hung.socket().state(), QAbstractSocket::ConnectedState);
    // The device as a whole still answers.
    const auto other = HttpTestClient::once(kControl, get(enableQuery(kComputer, false, true)));
    QVERIFY(other);
    QCOMPARE(other->status, 200);
}

void TestEmulator::pingClosedDropsTheControlPort()
{
    QVERIFY(startEmulator({"--ping-scenario", "closed"}));
    HttpTestClient enabled;
    QVERIFY(enabled.connectTo(QHostAddress(kDevice), kControl));
    QCOMPARE(enabled.exchange(get(enableQuery(kComputer, true, false)))->status, 200);

    HttpTestClient pinger;
    QVERIFY(pinger.connectTo(QHostAddress(kDevice), kControl));
    QVERIFY(pinger.send(get(pingQuery())));
    QVERIFY(!pinger.read(3000));
    QVERIFY(pinger.closedByPeer(1000));
    // The kept-alive connection went too, and new ones are refused.
    QVERIFY(enabled.closedByPeer(1000));
    QTcpSocket again;
    again.connectToHost(QHostAddress(kDevice), kControl);
    QVERIFY(!again.waitForConnected(2000));
    QCOMPARE(again.error(), QAbstractSocket::ConnectionRefusedError);
    // The upload server is another port and stays.
    QVERIFY(HttpTestClient::once(kUpload, upload("a.txt", "document/txt", "x")));
}

void TestEmulator::enableRecordsFlagsAndSendsTouchesFromOwnAddress()
{
    QVERIFY(
        startEmulator({"--touch-script", "tap:100,200 doubletap:16383,16383 drag:0,0:32767,32767",
                       "--touch-delay", "0", "--touch-interval", "2"}));
    const auto a = HttpTestClient::once(kControl, get(enableQuery(kComputer, true, true)));
    QVERIFY(a);
    QCOMPARE(a->status, 200);
    QCOMPARE(a->body, QByteArray("OK"));

    const auto enable = m_emu->waitForEvent("enableWifiTouchback");
    QVERIFY(enable);
    QCOMPARE(enable->value("ip").toString(), kComputer);
    QCOMPARE(enable->value("enable").toString(), QStringLiteral("true"));
    QCOMPARE(enable->value("hidemenu").toString(), QStringLiteral("false"));
    QCOMPARE(enable->value("isHDMI").toString(), QStringLiteral("true"));
    const auto http = m_emu->waitForEvent("http");
    QVERIFY(http->value("headers").toArray().contains(
        QJsonArray{"Content-Type", "application/json; charset=utf-8"}));

    // tap (2) + double tap (4) + drag (DOWN, 8 MOVEs, UP)
    QHostAddress sender;
    const QList<QByteArray> got = receiveTouches(16, 5000, &sender);
    QCOMPARE(got.size(), 16);
    QCOMPARE(QHostAddress(sender.toIPv4Address()), QHostAddress(kDevice));
    const QRegularExpression format(QStringLiteral("^(DOWN|UP|MOVE),(\\d+),(\\d+),(\\d+)$"));
    QStringList words;
    QStringList points;
    for (const QByteArray& d : got) {
        const auto m = format.match(QString::fromUtf8(d));
        QVERIFY2(m.hasMatch(), d.constData());
        QVERIFY(qAbs(m.captured(4).toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        words << m.captured(1);
        points << m.captured(2) + QLatin1Char(',') + m.captured(3);
    }
    QCOMPARE(
        words.join(' '),
        QStringLiteral("DOWN UP DOWN UP DOWN UP DOWN MOVE MOVE MOVE MOVE MOVE MOVE MOVE MOVE UP"));
    QCOMPARE(points.mid(0, 7), (QStringList{"100,200", "100,200", "16383,16383", "16383,16383",
                                            "16383,16383", "16383,16383", "0,0"}));
    QCOMPARE(points.mid(7, 2), (QStringList{"4096,4096", "8192,8192"}));
    QCOMPARE(points.mid(14), (QStringList{"32767,32767", "32767,32767"}));
    QVERIFY(m_emu->waitForEvent("touch-script-done"));
}

void TestEmulator::disableStopsTouches()
{
    QVERIFY(startEmulator({"--touch-script", "stream:200", "--touch-delay", "0"}));
    QCOMPARE(HttpTestClient::once(kControl, get(enableQuery(kComputer, true, true)))->status, 200);
    QCOMPARE(receiveTouches(20, 3000).size(), 20);
    QCOMPARE(HttpTestClient::once(kControl, get(enableQuery(kComputer, false, true)))->status, 200);
    QVERIFY(m_emu->waitForEvent([](const QJsonObject& e) {
        return e.value("event") == "enableWifiTouchback" && e.value("enable") == "false";
    }));
    receiveTouches(1000, 100); // what was under way
    QCOMPARE(receiveTouches(1, 500).size(), 0);
}

void TestEmulator::streamKeepsItsRate()
{
    QVERIFY(startEmulator({"--touch-script", "stream:100:50", "--touch-delay", "0"}));
    QCOMPARE(HttpTestClient::once(kControl, get(enableQuery(kComputer, true, true)))->status, 200);
    QElapsedTimer clock;
    clock.start();
    const QList<QByteArray> got = receiveTouches(50, 5000);
    const qint64 ms = clock.elapsed();
    QCOMPARE(got.size(), 50);
    // 50 events at 100 per second: about half a second, never a burst.
    QVERIFY2(ms >= 400 && ms < 1500, qPrintable(QString::number(ms)));
    for (const QByteArray& d : got)
        QVERIFY(d.startsWith("MOVE,"));
    QCOMPARE(receiveTouches(1, 300).size(), 0);
}

void TestEmulator::enableRefuses_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no ip") << QByteArray(
                                  "/enableWifiTouchback?enable=true&hidemenu=false&isHDMI=true")
                           << 400 << "no ip";
    QTest::newRow("three octets") << enableQuery("127.0.1", true, true) << 400
                                  << "not a dotted IPv4";
    QTest::newRow("octet too big")
        << enableQuery("127.0.0.256", true, true) << 400 << "not a dotted IPv4";
    QTest::newRow("host name") << enableQuery("localhost", true, true) << 400
                               << "not a dotted IPv4";
    QTest::newRow("flag not true or false")
        << QByteArray("/enableWifiTouchback?ip=127.0.0.1&enable=yes&hidemenu=false&isHDMI=true")
        << 400 << "must each be true or false";
    QTest::newRow("another network")
        << enableQuery("10.20.30.40", true, true) << 403 << "not on this emulator's network";
    QTest::newRow("broadcast") << enableQuery("127.255.255.255", true, true) << 403 << "broadcast";
    QTest::newRow("multicast") << enableQuery("224.0.0.251", true, true) << 403
                               << "not a single host";
}

void TestEmulator::enableRefuses()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QVERIFY(startEmulator({"--touch-script", "tap:1,1", "--touch-delay", "0"}));
    const auto a = HttpTestClient::once(kControl, get(target));
    QVERIFY(a);
    QCOMPARE(a->status, status);
    QVERIFY2(a->body.contains(reason.toUtf8()), a->body.constData());
    QVERIFY(m_emu->waitForEvent("enableWifiTouchback"));
    // Nothing was sent anywhere, and a touch command has no target.
    QCOMPARE(receiveTouches(1, 300).size(), 0);
    QVERIFY(!m_emu->command("touch tap:5,5"));
    QVERIFY(m_emu->events("touch").isEmpty());
}

void TestEmulator::wsRecordsBody()
{
    QVERIFY(startEmulator());
    const QByteArray body = R"({"key":"ACTION_CAST"})";
    const auto a = HttpTestClient::once(
        kControl,
        "POST /ws HTTP/1.1\r\nHost: x\r\nContent-Type: application/json; charset=utf-8\r\n"
        "Content-Length: 21\r\n\r\n" +
            body);
    QVERIFY(a);
    QCOMPARE(a->status, 200);
    QCOMPARE(a->body, QByteArray("OK"));
    const auto ws = m_emu->waitForEvent("ws");
    QVERIFY(ws);
    QCOMPARE(ws->value("body").toString(), QString::fromUtf8(body));
    QCOMPARE(ws->value("bytes").toInt(), 21);
}

void TestEmulator::routesAndMethods_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown control path") << int(kControl) << get("/nothing") << 404;
    QTest::newRow("POST to a GET path")
        << int(kControl)
        << QByteArray("POST /pingServerWithIP HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n")
        << 405;
    QTest::newRow("GET /ws") << int(kControl) << get("/ws") << 405;
    QTest::newRow("GET /uploadfile") << int(kUpload) << get("/uploadfile") << 405;
    QTest::newRow("unknown upload path")
        << int(kUpload)
        << QByteArray("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n") << 404;
    QTest::newRow("HTTP/1.0 without Host")
        << int(kControl) << QByteArray("GET /pingServerWithIP?ip=1.2.3.4&msg=ping HTTP/1.0\r\n\r\n")
        << 200;
}

void TestEmulator::routesAndMethods()
{
    QFETCH(int, port);
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QVERIFY(startEmulator());
    const auto a = HttpTestClient::once(quint16(port), request);
    QVERIFY(a);
    QCOMPARE(a->status, status);
}

void TestEmulator::malformedHttp_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("junk request line") << QByteArray("HELLO\r\n\r\n") << 400;
    QTest::newRow("absolute URL") << QByteArray("GET http://x/ws HTTP/1.1\r\nHost: x\r\n\r\n")
                                  << 400;
    QTest::newRow("HTTP/2 line") << QByteArray("GET / HTTP/2.0\r\nHost: x\r\n\r\n") << 505;
    QTest::newRow("1.1 without Host") << QByteArray("GET /ws HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("bare LF lines") << QByteArray("GET /ws HTTP/1.1\nHost: x\n\r\n\r\n") << 400;
    QTest::newRow("space before colon")
        << QByteArray("GET /ws HTTP/1.1\r\nHost : x\r\n\r\n") << 400;
    QTest::newRow("chunked body")
        << QByteArray("POST /ws HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << 501;
    QTest::newRow("two lengths")
        << QByteArray(
               "POST /ws HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
        << 400;
    QTest::newRow("negative length")
        << QByteArray("POST /ws HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n") << 400;
    QTest::newRow("head too long")
        << "GET /ws HTTP/1.1\r\nHost: x\r\nX: " + QByteArray(70000, 'a') + "\r\n\r\n"
        << 431;
}

void TestEmulator::malformedHttp()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QVERIFY(startEmulator());
    HttpTestClient c;
    QVERIFY(c.connectTo(QHostAddress(kDevice), kControl));
    const auto a = c.exchange(request);
    QVERIFY(a);
    QCOMPARE(a->status, status);
    QCOMPARE(a->header("Connection").value_or(""), QByteArray("close"));
    QVERIFY(c.closedByPeer(2000));
    QVERIFY(m_emu->waitForEvent("http-error"));
}

void TestEmulator::commandsOnStandardInput()
{
    QVERIFY(startEmulator());
    QVERIFY(m_emu->command("ping-scenario busy"));
    QCOMPARE(HttpTestClient::once(kControl, get(pingQuery()))->body, QByteArray("Device is busy"));
    QVERIFY(m_emu->command("upload-status 500"));
    QCOMPARE(HttpTestClient::once(kUpload, upload("a.png", "image/png", "png"))->status, 500);
    QVERIFY(!m_emu->command("ping-scenario nap"));
    QVERIFY(m_emu->error().contains("unknown ping scenario"));

    QCOMPARE(HttpTestClient::once(kControl, get(enableQuery(kComputer, true, false)))->status, 200);
    QVERIFY(m_emu->command("touch down:10,20 up:30,40"));
    QCOMPARE(receiveTouches(2, 3000).size(), 2);
    QVERIFY(m_emu->command("touch raw:UP,1,2,3;DOWN,4,5,6"));
    const auto raw = receiveTouches(1, 3000);
    QCOMPARE(raw.value(0), QByteArray("UP,1,2,3;DOWN,4,5,6"));

    QVERIFY(m_emu->command("quit"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_emu->running(), 5000);
}

void TestEmulator::uploadStoresExactBytes()
{
    QVERIFY(startEmulator());
    const QByteArray b = newBoundary();
    const QByteArray data = trickyContent(b);
    const QByteArray body = multipartBody(b, "Résumé ☃.pdf", "document/pdf", data);
    const auto a = HttpTestClient::once(
        kUpload, uploadHead(b, body.size(), "Résumé ☃.pdf", "document/pdf") + body);
    QVERIFY(a);
    QCOMPARE(a->status, 200);
    QCOMPARE(filesIn(m_emu->uploadDir()), QStringList{QString::fromUtf8("Résumé ☃.pdf")});
    QFile stored(m_emu->uploadDir() + QString::fromUtf8("/Résumé ☃.pdf"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), data);

    const auto e = m_emu->waitForEvent("upload");
    QVERIFY(e);
    QCOMPARE(e->value("status").toInt(), 200);
    QCOMPARE(e->value("srcfilename").toString(), QString::fromUtf8("Résumé ☃.pdf"));
    QCOMPARE(e->value("partFilename").toString(), QString::fromUtf8("Résumé ☃.pdf"));
    QCOMPARE(e->value("filetype").toString(), QStringLiteral("document/pdf"));
    QCOMPARE(e->value("partContentType").toString(), QStringLiteral("document/pdf"));
    QCOMPARE(qint64(e->value("size").toDouble()), data.size());
    QCOMPARE(e->value("sha256").toString().toLatin1(), sha256(data));
}

void TestEmulator::uploadTwiceOnOneConnectionKeepsBoth()
{
    QVERIFY(startEmulator());
    HttpTestClient c;
    QVERIFY(c.connectTo(QHostAddress(kDevice), kUpload));
    QCOMPARE(c.exchange(upload("a.png", "image/png", "first"))->status, 200);
    QCOMPARE(c.exchange(upload("a.png", "image/png", "second"))->status, 200);
    QCOMPARE(c.exchange(upload("empty.txt", "document/txt", ""))->status, 200);
    QCOMPARE(filesIn(m_emu->uploadDir()), (QStringList{"a (2).png", "a.png", "empty.txt"}));
    QFile second(m_emu->uploadDir() + "/a (2).png");
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), QByteArray("second"));
    QCOMPARE(QFileInfo(m_emu->uploadDir() + "/empty.txt").size(), 0);
}

void TestEmulator::uploadExpectContinue()
{
    QVERIFY(startEmulator());
    const QByteArray b = newBoundary();
    const QByteArray body = multipartBody(b, "v.mp4", "video/mp4", QByteArray(5000, 'v'));
    HttpTestClient c;
    QVERIFY(c.connectTo(QHostAddress(kDevice), kUpload));
    QVERIFY(c.send(uploadHead(b, body.size(), "v.mp4", "video/mp4", "Expect: 100-continue\r\n")));
    QVERIFY(c.socket().waitForReadyRead(3000));
    QCOMPARE(c.socket().read(25), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    QVERIFY(c.send(body));
    QCOMPARE(c.read()->status, 200);
}

void TestEmulator::uploadRejectsMalformed_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    const QByteArray b = "Boundary-1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
    const QByteArray good = multipartBody(b, "a.png", "image/png", "data");
    auto with = [&b](const QByteArray& body, const QByteArray& src = "a.png",
                     const QByteArray& type = "image/png") {
        return uploadHead(b, body.size(), src, type) + body;
    };
    auto headWithType = [](const QByteArray& contentType, const QByteArray& body) {
        return "POST /uploadfile HTTP/1.1\r\nHost: x\r\nContent-Type: " + contentType +
               "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nsrcfilename: a.png\r\nfiletype: image/png\r\n\r\n" + body;
    };
    QByteArray noSrc = with(good);
    noSrc.replace("srcfilename: a.png\r\n", "");
    QByteArray noType = with(good);
    noType.replace("filetype: image/png\r\n", "");
    QByteArray noLength = with(good);
    noLength.replace("Content-Length: " + QByteArray::number(good.size()) + "\r\n", "");
    QByteArray emptyName = with(good, "");

    QTest::newRow("no srcfilename header") << noSrc << 400 << "no srcfilename header";
    QTest::newRow("empty srcfilename") << emptyName << 400 << "no srcfilename header";
    QTest::newRow("no filetype header") << noType << 400 << "no filetype header";
    QTest::newRow("no Content-Length") << noLength << 411 << "Content-Length";
    QTest::newRow("not multipart")
        << headWithType("application/octet-stream", good) << 415 << "not multipart/form-data";
    QTest::newRow("no boundary") << headWithType("multipart/form-data", good) << 415
                                 << "no boundary";
    QTest::newRow("boundary with a bad character")
        << headWithType("multipart/form-data; boundary=a\"b", good) << 415 << "";
    QTest::newRow("boundary of 71 characters")
        << headWithType("multipart/form-data; boundary=" + QByteArray(71, 'b'), good) << 415
        << "1 to 70";
    QTest::newRow("other boundary in the body")
        << headWithType("multipart/form-data; boundary=Other", good) << 400
        << "does not begin with";
    QTest::newRow("preamble") << with("preamble\r\n" + good) << 400 << "does not begin with";
    QTest::newRow("part named otherwise")
        << with(QByteArray(good).replace("name=\"my-file\"", "name=\"file\"")) << 400
        << "not \"my-file\"";
    QTest::newRow("no filename") << with(QByteArray(good).replace("; filename=\"a.png\"", ""))
                                 << 400 << "has no filename";
    QTest::newRow("no part Content-Type")
        << with(QByteArray(good).replace("Content-Type: image/png\r\n", "")) << 400
        << "has no Content-Type";
    QTest::newRow("not form-data")
        << with(QByteArray(good).replace("form-data;", "attachment;")) << 400 << "not form-data";
    QTest::newRow("quote left open")
        << with(QByteArray(good).replace("filename=\"a.png\"", "filename=\"a.png")) << 400
        << "unterminated";
    QTest::newRow("quote inside the name")
        << with(QByteArray(good).replace("filename=\"a.png\"", "filename=\"a\".png\"")) << 400
        << "after a quoted value";
    QTest::newRow("two parts")
        << with(QByteArray(good).replace(
               "--" + b + "--\r\n",
               "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"x\"\r\n\r\ny\r\n--" + b +
                   "--\r\n"))
        << 400 << "more than one part";
    QTest::newRow("no part at all") << with("--" + b + "--\r\n") << 400 << "no \"my-file\" part";
    QTest::newRow("no closing delimiter")
        << with(good.left(good.size() - (b.size() + 6))) << 400 << "before the closing delimiter";
    QTest::newRow("data after closing")
        << with(good + "junk") << 400 << "after the closing delimiter";
    QTest::newRow("LF only in part headers")
        << with(QByteArray(good).replace("image/png\r\n\r\n", "image/png\n\r\n")) << 400
        << "does not end in CR LF";
    QTest::newRow("delimiter followed by junk")
        << with(QByteArray(good).replace("data\r\n--" + b + "--", "data\r\n--" + b + "xx")) << 400
        << "is followed by";
}

void TestEmulator::uploadRejectsMalformed()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QVERIFY(startEmulator());
    HttpTestClient c;
    QVERIFY(c.connectTo(QHostAddress(kDevice), kUpload));
    const auto a = c.exchange(request);
    QVERIFY(a);
    QCOMPARE(a->status, status);
    QVERIFY2(a->body.contains(reason.toUtf8()), a->body.constData());
    const auto e = m_emu->waitForEvent("upload-rejected");
    QVERIFY(e);
    QCOMPARE(e->value("status").toInt(), status);
    QVERIFY(filesIn(m_emu->uploadDir()).isEmpty());
    QCOMPARE(HttpTestClient::once(kUpload, upload("ok.png", "image/png", "fine"))->status, 200);
    QCOMPARE(filesIn(m_emu->uploadDir()), QStringList{"ok.png"});
}

void TestEmulator::uploadStaysInItsFolder_data()
{
    QTest::addColumn<QByteArray>("srcfilename");
    QTest::addColumn<QString>("stored");
    QTest::newRow("parent folders") << QByteArray("../../x") << "x";
    QTest::newRow("absolute path") << QByteArray("/etc/passwd") << "passwd";
    QTest::newRow("backslashes") << QByteArray("..\\..\\win.ini") << "win.ini";
    QTest::newRow("dot dot") << QByteArray("..") << "upload";
    QTest::newRow("trailing slash") << QByteArray("../") << "upload";
    QTest::newRow("hidden") << QByteArray(".bashrc") << "_bashrc";
    QTest::newRow("tab in the name") << QByteArray("a\tb.txt") << "ab.txt";
    QTest::newRow("very long") << QByteArray(300, 'n') + ".png" << QString(196, 'n') + ".png";
}

void TestEmulator::uploadStaysInItsFolder()
{
    QFETCH(QByteArray, srcfilename);
    QFETCH(QString, stored);
    QVERIFY(startEmulator());
    const QString parent = QFileInfo(m_emu->uploadDir()).absolutePath();
    const QStringList before =
        QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QByteArray b = newBoundary();
    const QByteArray body = multipartBody(b, srcfilename, "document/txt", "content");
    const auto a = HttpTestClient::once(
        kUpload, uploadHead(b, body.size(), srcfilename, "document/txt") + body);
    QVERIFY(a);
    QCOMPARE(a->status, 200);
    QCOMPARE(filesIn(m_emu->uploadDir()), QStringList{stored});
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    QCOMPARE(m_emu->waitForEvent("upload")->value("storedAs").toString(),
             m_emu->uploadDir() + '/' + stored);
}

void TestEmulator::uploadStatusScenario_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("server error") << 500;
    QTest::newRow("not found") << 404;
    QTest::newRow("created") << 201;
}

void TestEmulator::uploadStatusScenario()
{
    QFETCH(int, status);
    QVERIFY(startEmulator({"--upload-status", QString::number(status)}));
    const auto a = HttpTestClient::once(kUpload, upload("a.png", "image/png", "data"));
    QVERIFY(a);
    QCOMPARE(a->status, status);
    const auto e = m_emu->waitForEvent("upload");
    QVERIFY(e);
    QCOMPARE(e->value("status").toInt(), status);
    QCOMPARE(e->value("sha256").toString().toLatin1(), sha256("data"));
    QVERIFY(filesIn(m_emu->uploadDir()).isEmpty());
}

void TestEmulator::uploadBrokenOffLeavesNothing()
{
    QVERIFY(startEmulator());
    const QByteArray b = newBoundary();
    const QByteArray body = multipartBody(b, "big.bin", "document/bin", QByteArray(1 << 20, 'z'));
    {
        HttpTestClient c;
        QVERIFY(c.connectTo(QHostAddress(kDevice), kUpload));
        QVERIFY(c.send(uploadHead(b, body.size(), "big.bin", "document/bin") +
                       body.left(body.size() / 2)));
        QVERIFY(m_emu->waitForEvent("http"));
        QTest::qWait(200);
        c.socket().abort();
    }
    const auto e = m_emu->waitForEvent("upload-abandoned");
    QVERIFY(e);
    QCOMPARE(qint64(e->value("contentLength").toDouble()), body.size());
    QVERIFY(filesIn(m_emu->uploadDir()).isEmpty());
}

void TestEmulator::uploadLargeBodyStreamsToDisk()
{
    // Under AddressSanitizer freed memory waits in a quarantine (256 MiB by default) before reuse,
    // which would count as peak memory here; a small one keeps the bound meaningful.
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=8");
    const bool started = startEmulator({"--quiet"});
    qputenv("ASAN_OPTIONS", asan);
    QVERIFY(started);
    constexpr qint64 kSize = 256LL << 20;
    const QByteArray b = newBoundary();
    const QByteArray head =
        "--" + b +
        "\r\nContent-Disposition: form-data; name=\"my-file\"; filename=\"big.mov\"\r\n"
        "Content-Type: video/mov\r\n\r\n";
    const QByteArray tail = "\r\n--" + b + "--\r\n";
    HttpTestClient c;
    QVERIFY(c.connectTo(QHostAddress(kDevice), kUpload));
    QVERIFY(
        c.send(uploadHead(b, head.size() + kSize + tail.size(), "big.mov", "video/mov") + head));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(4 << 20, '\0');
    for (qint64 sent = 0; sent < kSize; sent += chunk.size()) {
        for (qsizetype i = 0; i < chunk.size(); i += 4096)
            chunk[i] = char((sent + i) >> 12);
        hash.addData(chunk);
        QVERIFY(c.send(chunk));
    }
    QVERIFY(c.send(tail));
    const auto a = c.read(60000);
    QVERIFY(a);
    QCOMPARE(a->status, 200);
    QCOMPARE(QFileInfo(m_emu->uploadDir() + "/big.mov").size(), kSize);
    QCOMPARE(m_emu->waitForEvent("upload")->value("sha256").toString().toLatin1(),
             hash.result().toHex());

    // The body went to disk as it came: the emulator's peak memory stays far below its size.
    QFile status(QStringLiteral("/proc/%1/status").arg(m_emu->pid()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpressionMatch hwm =
        QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(text);
    QVERIFY(hwm.hasMatch());
    QVERIFY2(hwm.captured(1).toLongLong() < 96 * 1024, qPrintable(hwm.captured(0)));
}

QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"
