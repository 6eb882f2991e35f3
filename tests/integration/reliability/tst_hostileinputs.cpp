#include "HostileInputsTest.h"
#include "base/Diagnostics.h"
#include "discovery/AvahiDiscovery.h"
#include "touchback/XTestMouseEventSink.h"

#include <QTest>

using namespace reliability;
using namespace hostile;

// Hostile inputs on real sockets, in one table: each row feeds the app something a hostile or
// broken network or disk can produce, and shows that the app keeps working (a well-formed input
// right after still works, the main thread never stalls past the watchdog's limit), shows
// nothing it should not, and loses nothing. The last line printed is the summary row.
//
// Runs on the app side of the namespaced network (tests/harness/netns-avahi), with a private
// Xvfb: DNS-SD names come from a real avahi-daemon on the device side; touch datagrams go to the
// real receiver on UDP 41863 from 127.0.0.2 (the paired device) and 127.0.0.3 (a stranger), and
// what they turn into is read back from the X server by a second client; the device's upload
// server listens on 127.0.0.2, a misbehaving device on 127.0.0.3, on this namespace's loopback.

namespace {
const FileIntakeTiming kFast{std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
} // namespace

void TestHostileInputs::initTestCase()
{
    if (netnsTool().isEmpty())
        QSKIP("needs tests/harness/netns-avahi run (the AVAHI test option)");
    AlertPresenter::install(&m_alerts);
    m_log = std::make_unique<DiscoveryLog>();
    m_list = std::make_unique<DeviceListPanel>(std::make_unique<AvahiDiscovery>());
    // Nothing is shown: taps must not land on the test's own windows.
    m_list->resize(400, 800);

    m_host = std::make_unique<TestUploadWindow>();
    m_host->setDeviceIP(kDevice);
    m_intake = m_host->makeIntake(kFast, &testHttpClient());

    m_device = std::make_unique<RecordingHttpServer>();
    QVERIFY2(m_device->listen(QHostAddress(kDevice), 5505), qPrintable(m_device->errorString()));
    m_device->setReply(ScriptedReply::ok("ok"));
    m_hostile = std::make_unique<HostileHttpDevice>();
    QVERIFY(m_hostile->listen(QHostAddress(kHostileDevice), 5505));
    m_hostileControl = std::make_unique<HostileHttpDevice>();
    QVERIFY(m_hostileControl->listen(QHostAddress(kHostileDevice), 5000));
    m_control = std::make_unique<RecordingHttpServer>();
    QVERIFY(m_control->listen(QHostAddress(kDevice), 5000));
    m_control->setReply(ScriptedReply::ok("CAST_OFF"));

    // The touch path as the app wires it: the receiver, MouseSimulate, the XTEST backend.
    setPrintLineSink([](const QString&) {});
    const QString error = m_listener.open();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_screen = m_listener.screenSize();
    m_touchScreens = std::make_unique<TouchScreenChoice>();
    m_receiver = std::make_unique<TouchPath>(
        [] { return std::shared_ptr<MouseEventSink>(XTestMouseEventSink::open()); },
        m_touchScreens->target(), std::make_shared<SystemTouchRoutes>());
    m_touchHost.watch(*m_receiver);
    m_receiver->setTouchWindow(kDevice);
    m_receiver->start();
    QVERIFY(m_touchHost.started);
    m_listener.take();
}

void TestHostileInputs::cleanupTestCase()
{
    m_receiver.reset();
    setPrintLineSink(nullptr);
    m_intake.reset();
    m_host.reset();
    m_list.reset();
    m_log.reset();
    AlertPresenter::install(nullptr);
    // The summary row.
    qInfo().noquote()
        << QStringLiteral("hostile inputs: cases tried %1 / passed %2").arg(m_tried).arg(m_passed);
}

void TestHostileInputs::init()
{
    m_alerts.alerts.clear();
    m_meter.reset();
    m_meter.start();
}

void TestHostileInputs::cleanup()
{
    m_meter.stop();
    ++m_tried;
    if (!QTest::currentTestFailed())
        ++m_passed;
    qInfo().noquote()
        << QStringLiteral("%1: main thread %2").arg(QTest::currentDataTag(), m_meter.summary());
}

// --- The table ------------------------------------------------------------------------------

void TestHostileInputs::hostileInput_data()
{
    QTest::addColumn<Row>("row");
    auto add = [](const char* tag, Row row) {
        QTest::newRow(tag) << row;
    };

    // Touch datagrams from the paired device (and one stranger).
    add("datagram: 0 bytes", [this] { datagramPostsNothing(QByteArray()); });
    add("datagram: 64 KiB of junk", [this] { datagramPostsNothing(QByteArray(65507, 'A')); });
    add("datagram: a touch, then 64 KiB", [this] {
        const QByteArray datagram = "DOWN,8000,8000,0;" + QByteArray(65507 - 17, ';');
        QCOMPARE(buttons(deliver(kPaired, datagram, 1, pixelAt(8000, 8000))), "press1");
        QCOMPARE(buttons(deliver(kPaired, "UP,8000,8000,0", 1, pixelAt(8000, 8000))), "release1");
        tapStillWorks();
    });
    add("datagram: NUL bytes", [this] {
        datagramPostsNothing(QByteArray("DOWN\0,100,100,0", 16));
        datagramPostsNothing(QByteArray("DOWN,100\0,100,0", 16));
        datagramPostsNothing(QByteArray(512, '\0'));
    });
    add("datagram: invalid UTF-8", [this] {
        datagramPostsNothing("\xc3\x28"
                             "DOWN,100,100,0");
        datagramPostsNothing("DOWN,100,100,0\xff");
        datagramPostsNothing("DOWN,100,100,\xed\xa0\x80");
    });
    add("datagram: 10 000 events", [this] { firstOfTenThousandEvents(); });
    add("coordinates: NaN", [this] { touchAtOddCoordinates("nan", "NaN", std::nullopt); });
    add("coordinates: inf", [this] { touchAtOddCoordinates("inf", "-inf", std::nullopt); });
    add("coordinates: -0", [this] { touchAtOddCoordinates("-0", "-0", QPoint(0, 0)); });
    add("coordinates: 1e308", [this] { touchAtOddCoordinates("1e308", "1e308", std::nullopt); });
    add("coordinates: -5", [this] { touchAtOddCoordinates("-5", "-5", QPoint(0, 0)); });
    add("coordinates: 40000", [this] {
        touchAtOddCoordinates("40000", "40000",
                              QPoint(m_screen.width() - 1, m_screen.height() - 1));
    });
    add("datagrams: foreign flood, 10 000/s for 5 s", [this] { foreignFlood(); });

    // DNS-SD service names.
    add("dns-sd: markup in the display name", [this] {
        serviceNameIsListed(QStringLiteral("Quillet|<b>Hall</b><img src=\"file:///etc\">|0A000101"),
                            QStringLiteral("<b>Hall</b><img src=\"file:///etc\">"),
                            QStringLiteral("0A000101"), QStringLiteral("10.0.1.1"));
    });
    add("dns-sd: control characters", [this] {
        serviceNameIsListed(QStringLiteral("Quillet|Tab\tBell\aDel\x7f|0A000102"),
                            QStringLiteral("Tab\tBell\aDel\x7f"), QStringLiteral("0A000102"),
                            QStringLiteral("10.0.1.2"));
    });
    add("dns-sd: 63 bytes, the longest name DNS-SD carries", [this] {
        const QString name(46, QLatin1Char('N'));
        serviceNameIsListed(QStringLiteral("Quillet|%1|0A000103").arg(name), name,
                            QStringLiteral("0A000103"), QStringLiteral("10.0.1.3"));
    });
    add("dns-sd: 1000-character fields", [this] {
        serviceNameCannotBeAnnounced(
            QStringLiteral("Quillet|%1|0A000104%2")
                .arg(QString(1000, QLatin1Char('N')), QString(992, QLatin1Char('A'))));
    });
    add("dns-sd: identifier of 6 digits", [this] { serviceNameIsIgnored("Quillet|Short|0A0001"); });
    add("dns-sd: empty identifier", [this] { serviceNameIsIgnored("Quillet|Empty|"); });
    add("dns-sd: signed pieces", [this] { serviceNameIsIgnored("Quillet|Signed|-1-1-1-1"); });
    // Non-digits decode to 0.0.0.0, which is no device's address.
    add("dns-sd: identifier of non-digits",
        [this] { serviceNameIsIgnored("Quillet|Letters|zzzzzzzz"); });
    add("dns-sd: 100 devices at once", [this] { hundredDevicesAtOnce(); });

    // File names, dropped and sent to the device.
    add("file name: CR LF", [this] {
        fileNameIsSentCleaned(QStringLiteral("evil\r\nX-Injected: 1.png"), "evilX-Injected: 1.png",
                              "evilX-Injected: 1.png");
    });
    add("file name: quotation marks", [this] {
        fileNameIsSentCleaned(QStringLiteral("say \"hi\".png"), "say \"hi\".png",
                              "say %22hi%22.png");
    });
    add("file name: ../ in the dropped URL", [this] { droppedUrlWithParentStep(); });
    add("file name: non-ASCII", [this] {
        const QString name = QStringLiteral("\u00e9t\u00e9 \u65e5\u672c.png");
        fileNameIsSentCleaned(name, name.toUtf8(), name.toUtf8());
    });
    add("file name: 255 bytes", [this] {
        const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".png");
        fileNameIsSentCleaned(name, name.toUtf8(), name.toUtf8());
    });

    // Replies from the device's upload server.
    add("upload reply: 10 MiB", [this] {
        HostileHttpDevice::Plan plan;
        plan.fillerBodyBytes = 10 << 20;
        uploadReplyIsSurvived(plan);
    });
    add("upload reply: never ends", [this] {
        uploadReplyIsSurvived(HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::Endless));
    });
    add("upload reply: 1 MiB of headers", [this] {
        HostileHttpDevice::Plan plan;
        plan.headerPaddingBytes = 1 << 20;
        uploadReplyIsSurvived(plan);
    });
    // Replies to the ping and to the touchback request.
    HostileHttpDevice::Plan big;
    big.body = "CAST_OFF";
    big.fillerBodyBytes = 10 << 20;
    HostileHttpDevice::Plan endless =
        HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::Endless);
    HostileHttpDevice::Plan headers;
    headers.body = "CAST_OFF";
    headers.headerPaddingBytes = 1 << 20;
    add("ping reply: 10 MiB", [this, big] { pingReplyIsSurvived(big, true, "CAST_OFF"); });
    // Cut off at the client's limit, or (if the device closes first) a body without the word.
    add("ping reply: never ends", [this, endless] { pingReplyIsSurvived(endless, false, ""); });
    // A header line this long is no device's answer: the exchange fails, and the ping with it.
    add("ping reply: 1 MiB of headers",
        [this, headers] { pingReplyIsSurvived(headers, false, "CAST_OFF"); });
    add("enable reply: 10 MiB", [this, big] { enableReplyIsSurvived(big); });
    add("enable reply: never ends", [this, endless] { enableReplyIsSurvived(endless); });
    add("enable reply: 1 MiB of headers", [this, headers] { enableReplyIsSurvived(headers); });
}

void TestHostileInputs::hostileInput()
{
    QFETCH(Row, row);
    row();
    if (QTest::currentTestFailed())
        return;
    m_meter.stop();
    QVERIFY2(m_meter.withinWatchdog(kWatchdogMs), qPrintable(m_meter.summary()));
}

QTEST_MAIN(TestHostileInputs)
