#include "AlertPresenter.h"
#include "AvahiServiceBrowser.h"
#include "DesktopScreen.h"
#include "DeviceTableCellView.h"
#include "DevicesListViewController.h"
#include "Diagnostics.h"
#include "DiscoveryTestSupport.h"
#include "EventLoopLatencyMeter.h"
#include "FileIntakeController.h"
#include "HDMITouchBack.h"
#include "HostileHttpDevice.h"
#include "HttpClient.h"
#include "MultipartBody.h"
#include "PingServer.h"
#include "RecordingHttpServer.h"
#include "ReliabilitySupport.h"
#include "UdpTouchReceiver.h"
#include "UploadDataToHost.h"
#include "UploadProgressView.h"
#include "UploadTestSupport.h"
#include "XRawEventListener.h"
#include "XTestMouseEventSink.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace reliability;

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

using Row = std::function<void()>;
Q_DECLARE_METATYPE(Row)

namespace {
constexpr double kWatchdogMs = 100.0;
const FileIntakeTiming kFast{std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
const QString kDevice = QStringLiteral("127.0.0.2");
const QString kHostileDevice = QStringLiteral("127.0.0.3");
const QHostAddress kPaired(QStringLiteral("127.0.0.2"));
const QHostAddress kStranger(QStringLiteral("127.0.0.3"));

class PairedHost final : public TouchReceiverHost {
public:
    std::optional<QString> selectedDeviceIPAddress() const override { return kDevice; }
    void touchBackDidStart() override { started = true; }
    bool started = false;
};

// What one ping reported, from the HTTP client's thread.
struct PingOutcome {
    QMutex mutex;
    int calls = 0;
    bool ok = false;
    QString message;
};

QByteArray boundaryOf(const RecordedRequest& request)
{
    return request.header("Content-Type").mid(int(strlen("multipart/form-data; boundary=")));
}
} // namespace

class TestHostileInputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void hostileInput_data();
    void hostileInput();

private:
    // Touch datagrams
    void sendDatagram(const QHostAddress& from, const QByteArray& datagram);
    QList<RawPointerEvent> deliver(const QHostAddress& from, const QByteArray& datagram,
                                   int buttonEvents, std::optional<QPoint> pointerAt);
    QString buttons(const QList<RawPointerEvent>& events) const;
    QPoint pixelAt(double x, double y) const;
    void datagramPostsNothing(const QByteArray& datagram);
    void touchAtOddCoordinates(const QByteArray& x, const QByteArray& y,
                               std::optional<QPoint> expected);
    void firstOfTenThousandEvents();
    void foreignFlood();
    void tapStillWorks();
    // DNS-SD
    void serviceNameIsListed(const QString& serviceName, const QString& name, const QString& hex,
                             const QString& address);
    void serviceNameIsIgnored(const QString& serviceName);
    void serviceNameCannotBeAnnounced(const QString& serviceName);
    void hundredDevicesAtOnce();
    void discoveryStillWorks();
    // Files
    void fileNameIsSentCleaned(const QString& fileName, const QByteArray& srcfilename,
                               const QByteArray& quotedName);
    void droppedUrlWithParentStep();
    void uploadStillWorks();
    std::optional<RecordedRequest> upload(const QString& path, const QString& device);
    // Device replies
    void uploadReplyIsSurvived(const HostileHttpDevice::Plan& plan);
    void pingReplyIsSurvived(const HostileHttpDevice::Plan& plan, bool beforeClose,
                             const QString& ifReported);
    void enableReplyIsSurvived(const HostileHttpDevice::Plan& plan);
    void pingStillWorks();
    ControlEnvironment controlEnvironment() const;

    QTemporaryDir m_dir;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<DiscoveryLog> m_log;
    std::unique_ptr<DevicesListViewController> m_list;
    std::unique_ptr<TestFileIntakeHost> m_host;
    std::unique_ptr<FileIntakeController> m_intake;
    std::unique_ptr<RecordingHttpServer> m_device;
    std::unique_ptr<HostileHttpDevice> m_hostile;
    std::unique_ptr<HostileHttpDevice> m_hostileControl; // 127.0.0.3:5000
    std::unique_ptr<RecordingHttpServer> m_control;      // 127.0.0.2:5000
    XRawEventListener m_listener;
    QSize m_screen;
    PairedHost m_touchHost;
    std::unique_ptr<UdpTouchReceiver> m_receiver;
    int m_taps = 0;
    EventLoopLatencyMeter m_meter;
    int m_checks = 0; // well-formed names published so far
    int m_tried = 0;
    int m_passed = 0;
};

void TestHostileInputs::initTestCase()
{
    if (netnsTool().isEmpty())
        QSKIP("needs tests/harness/netns-avahi run (the AVAHI test option)");
    AlertPresenter::install(&m_alerts);
    m_log = std::make_unique<DiscoveryLog>();
    m_list = std::make_unique<DevicesListViewController>(std::make_unique<AvahiServiceBrowser>());
    // Nothing is shown: taps must not land on the test's own windows.
    m_list->resize(400, 800);

    m_host = std::make_unique<TestFileIntakeHost>();
    m_host->deviceIP = kDevice;
    m_intake = std::make_unique<FileIntakeController>(*m_host, kFast);
    m_host->fileUploadView()->setDelegate(m_intake.get());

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
    std::shared_ptr<MouseEventSink> sink = makeMouseEventSink(desktopXScreenMapping);
    m_receiver = std::make_unique<UdpTouchReceiver>(m_touchHost, [sink] {
        return std::make_unique<MouseSimulate>(sink, mainScreenSizeInPoints);
    });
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

// --- Touch datagrams -------------------------------------------------------------------------

void TestHostileInputs::sendDatagram(const QHostAddress& from, const QByteArray& datagram)
{
    QUdpSocket socket;
    QVERIFY(socket.bind(from, 0));
    QCOMPARE(socket.writeDatagram(datagram, QHostAddress::LocalHost, UdpTouchReceiver::touchPort),
             qint64(datagram.size()));
}

// Sends one datagram and collects what reaches the X server until `buttonEvents` presses and
// releases have come and the pointer stands at `pointerAt` (or, without one, for 150 ms).
QList<RawPointerEvent> TestHostileInputs::deliver(const QHostAddress& from,
                                                  const QByteArray& datagram, int buttonEvents,
                                                  std::optional<QPoint> pointerAt)
{
    sendDatagram(from, datagram);
    QList<RawPointerEvent> events;
    const auto buttonCount = [&] {
        return std::count_if(events.begin(), events.end(), [](const RawPointerEvent& e) {
            return e.kind != RawPointerEvent::Motion;
        });
    };
    QDeadlineTimer deadline(pointerAt ? 3000 : 150);
    while (!deadline.hasExpired()) {
        QTest::qWait(5);
        events += m_listener.take();
        if (pointerAt && buttonCount() >= buttonEvents && m_listener.pointer() == *pointerAt)
            break;
    }
    return events;
}

QString TestHostileInputs::buttons(const QList<RawPointerEvent>& events) const
{
    QStringList out;
    for (const RawPointerEvent& e : events) {
        if (e.kind == RawPointerEvent::Motion)
            continue;
        out << QStringLiteral("%1%2")
                   .arg(e.kind == RawPointerEvent::Press ? "press" : "release")
                   .arg(e.button);
    }
    return out.join(u' ');
}

QPoint TestHostileInputs::pixelAt(double x, double y) const
{
    const auto clampTo = [](double v, int size) {
        return std::clamp(int(v), 0, size - 1);
    };
    return QPoint(clampTo(x / 32767.0 * m_screen.width(), m_screen.width()),
                  clampTo(y / 32767.0 * m_screen.height(), m_screen.height()));
}

// A tap of the paired device still works, and nothing else arrives with it. Taps move round
// the screen, more than 50 points apart, so two of them never make a double click.
void TestHostileInputs::tapStillWorks()
{
    const int x = 3000 + 3500 * (m_taps % 8);
    const int y = 4000 + 6000 * (m_taps++ % 4);
    const QByteArray at = QByteArray::number(x) + ',' + QByteArray::number(y);
    QCOMPARE(buttons(deliver(kPaired, "DOWN," + at + ",0", 1, pixelAt(x, y))), "press1");
    QCOMPARE(buttons(deliver(kPaired, "UP," + at + ",0", 1, pixelAt(x, y))), "release1");
    QCOMPARE(m_listener.pointer(), pixelAt(x, y));
}

void TestHostileInputs::datagramPostsNothing(const QByteArray& datagram)
{
    const QPoint before = m_listener.pointer();
    const QList<RawPointerEvent> events = deliver(kPaired, datagram, 0, std::nullopt);
    QVERIFY2(events.isEmpty(), qPrintable(buttons(events)));
    QCOMPARE(m_listener.pointer(), before);
    tapStillWorks();
}

// A press and a release at odd coordinates: where the X server puts them, or nothing at all.
void TestHostileInputs::touchAtOddCoordinates(const QByteArray& x, const QByteArray& y,
                                              std::optional<QPoint> expected)
{
    const QPoint before = m_listener.pointer();
    const QList<RawPointerEvent> down =
        deliver(kPaired, "DOWN," + x + ',' + y + ",0", expected ? 1 : 0, expected);
    const QList<RawPointerEvent> up =
        deliver(kPaired, "UP," + x + ',' + y + ",0", expected ? 1 : 0, expected);
    if (expected) {
        QCOMPARE(buttons(down), "press1");
        QCOMPARE(buttons(up), "release1");
        QCOMPARE(m_listener.pointer(), *expected);
    } else {
        QVERIFY2(down.isEmpty() && up.isEmpty(), qPrintable(buttons(down + up)));
        QCOMPARE(m_listener.pointer(), before);
    }
    tapStillWorks();
}

void TestHostileInputs::firstOfTenThousandEvents()
{
    // 10 000 events fit in one datagram only when they are short: a DOWN, then 9 999 releases
    // with empty fields. Only the first event counts.
    QByteArray datagram = "DOWN,20000,20000,0";
    for (int i = 1; i < 10000; ++i)
        datagram += ";UP,,,";
    QVERIFY(datagram.size() < 65507);
    QCOMPARE(buttons(deliver(kPaired, datagram, 1, pixelAt(20000, 20000))), "press1");
    const QList<RawPointerEvent> rest =
        deliver(kPaired, "UP,20000,20000,0", 1, pixelAt(20000, 20000));
    QCOMPARE(buttons(rest), "release1");
    tapStillWorks();
}

void TestHostileInputs::foreignFlood()
{
    // A stranger sends 10 000 datagrams a second for 5 s, each a well-formed touch, from its own
    // thread; meanwhile the paired device taps four times a second.
    const QPoint foreignPixel = pixelAt(30000, 30000);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.3", &from.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(UdpTouchReceiver::touchPort);
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        const char* words[] = {"DOWN,30000,30000,0", "UP,30000,30000,0", "MOVE,30000,30000,0"};
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int tick = 0; tick < 500 && !stop; ++tick) {
            for (int i = 0; i < 100; ++i) {
                const char* w = words[(tick * 100 + i) % 3];
                if (::sendto(fd, w, strlen(w), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                    ++sent;
            }
            next.tv_nsec += 10'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        ::close(fd);
    });
    auto join = qScopeGuard([&] {
        stop = true;
        flood.join();
    });

    QList<RawPointerEvent> events;
    QElapsedTimer clock;
    clock.start();
    int taps = 0;
    while (clock.elapsed() < 5000) {
        // Two spots far apart (never a double click), below where tapStillWorks() taps.
        const int x = 4000 + 8000 * (taps % 2);
        const QByteArray at = QByteArray::number(x) + ",28000";
        events += deliver(kPaired, "DOWN," + at + ",0", 1, pixelAt(x, 28000));
        events += deliver(kPaired, "UP," + at + ",0", 1, pixelAt(x, 28000));
        ++taps;
        QTest::qWait(150);
        events += m_listener.take();
    }
    join.dismiss();
    flood.join();
    QTest::qWait(100);
    events += m_listener.take();

    QVERIFY2(sent >= 45000, qPrintable(QString::number(sent.load())));
    QStringList expected;
    for (int i = 0; i < taps; ++i)
        expected << "press1"
                 << "release1";
    // Every tap of the paired device, and not one event of the stranger's.
    QCOMPARE(buttons(events), expected.join(u' '));
    for (const RawPointerEvent& e : events)
        QVERIFY(!e.motionTo || *e.motionTo != foreignPixel);
    qInfo().noquote()
        << QStringLiteral("flood: %1 foreign datagrams, %2 taps").arg(sent.load()).arg(taps);
    tapStillWorks();
}

// --- DNS-SD ---------------------------------------------------------------------------------

void TestHostileInputs::serviceNameIsListed(const QString& serviceName, const QString& name,
                                            const QString& hex, const QString& address)
{
    QString error;
    const auto handle = harness({"publish", serviceName}, 30000, &error);
    QVERIFY2(handle, qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_list->pelloraDeviceHex().contains(hex), 20000);
    const int row = int(m_list->pelloraDeviceHex().indexOf(hex));
    QCOMPARE(m_list->pelloraDeviceNames().at(row), name);
    QCOMPARE(m_list->pelloraDeviceIPs().at(row), address);
    // Shown exactly as announced: never as markup.
    DeviceTableCellView* cell = m_list->cellAtRow(row);
    QVERIFY(cell);
    QCOMPARE(cell->deviceNameLabel()->text(), name);
    QCOMPARE(cell->deviceNameLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(cell->deviceIPLabel()->text(), hex);
    QCOMPARE(cell->deviceIPLabel()->textFormat(), Qt::PlainText);

    QVERIFY(harness({"unpublish", *handle}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_list->pelloraDeviceHex().contains(hex), 20000);
    discoveryStillWorks();
}

void TestHostileInputs::serviceNameIsIgnored(const QString& serviceName)
{
    const QStringList before = m_list->pelloraDeviceHex();
    QString error;
    const auto handle = harness({"publish", serviceName}, 30000, &error);
    QVERIFY2(handle, qPrintable(error));
    // Resolved, then left out.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_log->contains(QStringLiteral("Resolved address for service ") + serviceName), 20000);
    QTest::qWait(200);
    QCOMPARE(m_list->pelloraDeviceHex(), before);
    QVERIFY(harness({"unpublish", *handle}));
    discoveryStillWorks();
}

void TestHostileInputs::serviceNameCannotBeAnnounced(const QString& serviceName)
{
    // DNS-SD carries at most 63 bytes of instance name, so no device can announce this one; the
    // decoding's own limits for long fields are in the discovery tables and the fuzz corpus.
    QVERIFY(!harness({"publish", serviceName}));
    discoveryStillWorks();
}

void TestHostileInputs::hundredDevicesAtOnce()
{
    const int before = int(m_list->pelloraDeviceHex().size());
    // One shell starts all hundred publishers side by side, so they announce at once and the
    // test's own process starts do not cost the main thread.
    QString script = QStringLiteral("for i in $(seq 0 99); do \"$0\" publish \"Quillet|Device "
                                    "$i|0A01$(printf %04X $i)\" & done; wait");
    const auto handles = [&]() -> std::optional<QStringList> {
        QProcess shell;
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, netnsTool()});
        if (!spinUntil([&] { return shell.state() == QProcess::NotRunning; }, 90000) ||
            shell.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }();
    QVERIFY(handles);
    QCOMPARE(handles->size(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_list->pelloraDeviceHex().size()), before + 100, 30000);
    QCOMPARE(m_list->devicesTableView()->rowCount(), before + 100);
    for (int i = 0; i < 100; ++i)
        QVERIFY(m_list->pelloraDeviceNames().contains(QStringLiteral("Device %1").arg(i)));

    QProcess ending;
    const QStringList endArgs =
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("for h in \"$@\"; do \"$0\" unpublish \"$h\" & done; wait"),
                    netnsTool()} +
        *handles;
    ending.start(QStringLiteral("bash"), endArgs);
    QVERIFY(spinUntil([&] { return ending.state() == QProcess::NotRunning; }, 90000));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_list->pelloraDeviceHex().size()), before, 30000);
    discoveryStillWorks();
}

void TestHostileInputs::discoveryStillWorks()
{
    const QString hex =
        QStringLiteral("0A0002%1").arg(++m_checks, 2, 16, QLatin1Char('0')).toUpper();
    const QString serviceName = QStringLiteral("Quillet|Check %1|%2").arg(m_checks).arg(hex);
    const auto handle = harness({"publish", serviceName});
    QVERIFY(handle);
    QTRY_VERIFY_WITH_TIMEOUT(m_list->pelloraDeviceHex().contains(hex), 20000);
    QVERIFY(harness({"unpublish", *handle}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_list->pelloraDeviceHex().contains(hex), 20000);
}

// --- File names -----------------------------------------------------------------------------

std::optional<RecordedRequest> TestHostileInputs::upload(const QString& path, const QString& device)
{
    m_host->deviceIP = device;
    auto restore = qScopeGuard([this] { m_host->deviceIP = kDevice; });
    const int before = m_device->requestCount();
    // The upload's row comes and goes; a fast one may do both between two looks.
    UploadProgressView* rows = m_host->fileUploadView()->progressView();
    int shown = 0;
    QMetaObject::Connection watch = connect(rows, &UploadProgressView::rowsChanged, this, [&] {
        if (rows->rowCount() > 0)
            ++shown;
    });
    auto unwatch = qScopeGuard([&] { disconnect(watch); });
    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    if (!spinUntil([&] { return (shown > 0 && rows->rowCount() == 0) || !m_alerts.alerts.empty(); },
                   20000))
        return std::nullopt;
    if (!m_alerts.alerts.empty())
        return std::nullopt;
    if (device != kDevice)
        return RecordedRequest{};
    if (!spinUntil([&] { return m_device->requestCount() > before; }, 5000))
        return std::nullopt;
    return m_device->requests().last();
}

void TestHostileInputs::fileNameIsSentCleaned(const QString& fileName,
                                              const QByteArray& srcfilename,
                                              const QByteArray& quotedName)
{
    const QString path = writePatternedFile(QDir(m_dir.path()), fileName, 5000);
    QVERIFY2(!path.isEmpty(), qPrintable(fileName));
    const auto request = upload(path, kDevice);
    QVERIFY(request);
    QVERIFY(m_alerts.alerts.empty());
    QCOMPARE(request->header("srcfilename"), srcfilename);
    QCOMPARE(request->header("filetype"), QByteArray("image/png"));
    // No header line of the name's own making.
    QCOMPARE(request->headerNames(), (QList<QByteArray>{"Host", "Content-Type", "Content-Length",
                                                        "srcfilename", "filetype", "Connection"}));
    QVERIFY(request->body.contains("; filename=\"" + quotedName + "\"\r\n"));
    // Every byte of the file, in a body of the protocol's layout.
    QCOMPARE(request->body, UploadDataToHost::makeMultipartBody(
                                readAll(path), "my-file", fileName,
                                QString::fromLatin1(boundaryOf(*request)), "image/png"));
    QVERIFY(QFile::remove(path));
}

void TestHostileInputs::droppedUrlWithParentStep()
{
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath("sub"));
    const QString path = writePatternedFile(dir, "up.png", 3000);
    const auto request = upload(dir.filePath("sub/../up.png"), kDevice);
    QVERIFY(request);
    QCOMPARE(request->header("srcfilename"), QByteArray("up.png"));
    QVERIFY(request->body.contains(readAll(path)));
    QVERIFY(m_alerts.alerts.empty());
}

void TestHostileInputs::uploadStillWorks()
{
    const QString path = writePatternedFile(QDir(m_dir.path()), "check.pdf", 1234);
    const auto request = upload(path, kDevice);
    QVERIFY(request);
    QCOMPARE(request->header("srcfilename"), QByteArray("check.pdf"));
    QVERIFY(request->body.contains(readAll(path)));
    QVERIFY(m_alerts.alerts.empty());
}

// --- Device replies -------------------------------------------------------------------------

void TestHostileInputs::uploadReplyIsSurvived(const HostileHttpDevice::Plan& plan)
{
    m_hostile->setPlan(plan);
    const qint64 bytesBefore = m_hostile->requestBodyBytes();
    const qint64 memoryBefore = residentMiB();
    const QString path = writePatternedFile(QDir(m_dir.path()), "reply.mp4", 200 * 1024);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(upload(path, kHostileDevice));
    // Over in well under the 60 s inactivity limit, with the whole file at the device, nothing
    // shown (whatever the device sent, it answered), and no reply kept past what is needed.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_hostile->requestBodyBytes() - bytesBefore > 200 * 1024);
    QVERIFY(m_alerts.alerts.empty());
    QVERIFY2(residentMiB() - memoryBefore < 64,
             qPrintable(QString::number(residentMiB() - memoryBefore)));
    m_hostile->closeAll();
    uploadStillWorks();
}

void TestHostileInputs::pingStillWorks()
{
    auto outcome = std::make_shared<PingOutcome>();
    PingServer(controlEnvironment())
        .pingServerHeartbeatWithSelectedDeviceIP(kDevice,
                                                 [outcome](bool ok, const QString& message) {
                                                     QMutexLocker lock(&outcome->mutex);
                                                     ++outcome->calls;
                                                     outcome->ok = ok;
                                                     outcome->message = message;
                                                 });
    QVERIFY(spinUntil(
        [&] {
            QMutexLocker lock(&outcome->mutex);
            return outcome->calls > 0;
        },
        5000));
    QMutexLocker lock(&outcome->mutex);
    QVERIFY(outcome->ok);
    QCOMPARE(outcome->message, QStringLiteral("CAST_OFF"));
}

ControlEnvironment TestHostileInputs::controlEnvironment() const
{
    ControlEnvironment environment;
    environment.localIPAddress = [](const std::optional<QString>&) {
        return QStringLiteral("127.0.0.1");
    };
    return environment;
}

// A ping whose reply is hostile. `beforeClose`: the answer must be reported while the device
// keeps the connection open. `ifReported`: the only state word it may report at all, once the
// device has closed the connection (a body without a length ends there), if it reports.
void TestHostileInputs::pingReplyIsSurvived(const HostileHttpDevice::Plan& plan, bool beforeClose,
                                            const QString& ifReported)
{
    m_hostileControl->setPlan(plan);
    const qint64 memoryBefore = residentMiB();
    const int requestsBefore = m_hostileControl->requestsStarted();
    auto outcome = std::make_shared<PingOutcome>();
    PingServer(controlEnvironment())
        .pingServerHeartbeatWithSelectedDeviceIP(kHostileDevice,
                                                 [outcome](bool ok, const QString& message) {
                                                     QMutexLocker lock(&outcome->mutex);
                                                     ++outcome->calls;
                                                     outcome->ok = ok;
                                                     outcome->message = message;
                                                 });
    const auto calls = [&] {
        QMutexLocker lock(&outcome->mutex);
        return outcome->calls;
    };
    QVERIFY(spinUntil([&] { return m_hostileControl->requestsStarted() > requestsBefore; }, 5000));
    if (beforeClose)
        QVERIFY(spinUntil([&] { return calls() > 0; }, 10000));
    // Whatever else comes, the ping never takes the memory with it.
    QTest::qWait(1500);
    QVERIFY2(residentMiB() - memoryBefore < 100,
             qPrintable(QString::number(residentMiB() - memoryBefore)));
    m_hostileControl->closeAll();
    QVERIFY(spinUntil([] { return HttpClient::shared().outstandingRequests() == 0; }, 5000));
    QTest::qWait(50);
    {
        QMutexLocker lock(&outcome->mutex);
        QVERIFY(outcome->calls <= 1);
        if (outcome->calls == 1) {
            QVERIFY(outcome->ok);
            QCOMPARE(outcome->message, ifReported);
        }
    }
    pingStillWorks();
}

// The touchback request's answer is only ever logged, whatever it is.
void TestHostileInputs::enableReplyIsSurvived(const HostileHttpDevice::Plan& plan)
{
    m_hostileControl->setPlan(plan);
    const qint64 memoryBefore = residentMiB();
    const int requestsBefore = m_hostileControl->requestsStarted();
    HDMITouchBack(controlEnvironment()).enableHDMITouchbackWithEnable(true, true, kHostileDevice);
    QVERIFY(spinUntil([&] { return m_hostileControl->requestsStarted() > requestsBefore; }, 5000));
    QTest::qWait(1500);
    QVERIFY2(residentMiB() - memoryBefore < 100,
             qPrintable(QString::number(residentMiB() - memoryBefore)));
    QVERIFY(m_hostileControl->lastRequestHead().startsWith(
        "GET /enableWifiTouchback?ip=127.0.0.1&enable=true"));
    m_hostileControl->closeAll();
    QVERIFY(spinUntil([] { return HttpClient::shared().outstandingRequests() == 0; }, 5000));
    QVERIFY(m_alerts.alerts.empty());
    pingStillWorks();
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
    add("dns-sd: identifier of non-digits", [this] {
        serviceNameIsListed("Quillet|Letters|zzzzzzzz", "Letters", "zzzzzzzz", "0.0.0.0");
    });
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
    // Qt holds a reply with a header line this long until the device closes the connection (or
    // the 60 s inactivity limit): late, but never wrong.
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
    QVERIFY2(m_meter.longestGapMs() <= kWatchdogMs, qPrintable(m_meter.summary()));
}

QTEST_MAIN(TestHostileInputs)
#include "tst_hostileinputs.moc"
