#include "EventLoopLatencyMeter.h"
#include "HostileHttpDevice.h"
#include "ReliabilitySupport.h"
#include "UploadTestSupport.h"
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "base/Diagnostics.h"
#include "control/HttpClient.h"
#include "control/HttpTouchbackRequester.h"
#include "control/PingServer.h"
#include "discovery/AvahiDiscovery.h"
#include "discovery/DeviceListPanel.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/ToggleSwitch.h"
#include "touchback/SystemTouchRoutes.h"
#include "touchback/UdpTouchReceiver.h"
#include "upload/FileIntakeController.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadProgressView.h"

#include <QApplication>
#include <QLabel>
#include <QMutex>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <mutex>
#include <unistd.h>

using namespace reliability;

// Faults, each in one row: the touch port taken, the DNS-SD daemon gone and back, a device that
// refuses, hangs, trickles or closes mid-reply (for the ping, the touchback request and the
// upload), the network link going down mid-upload, a file that goes away, and the window closed
// while an upload runs. Each ends in the protocol's behaviour or a clear message, with no crash
// and no stall of the main thread past 100 ms (the latency meter is the watchdog).
//
// Runs on the app side of tests/harness/netns-avahi: a real avahi-daemon to stop and start, a
// veth link to take down, the devices on this namespace's loopback (127.0.0.2 answers, 127.0.0.3
// misbehaves, nothing listens on 127.0.0.4) or across the link (10.77.0.2).

using Row = std::function<void()>;
Q_DECLARE_METATYPE(Row)

namespace {
constexpr double kWatchdogMs = 100.0;
const FileIntakeTiming kFast{std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
const QString kHostile = QStringLiteral("127.0.0.3");
const QString kNobody = QStringLiteral("127.0.0.4");
const char* const kChildMode = "--child-close-window-during-upload";

enum class Fault { Refuses, Hangs, Trickles, ClosesMidReply };
// How a paired panel goes away: its link falls silent, or its process ends and its port refuses.
enum class Vanish { LinkSilent, PortRefuses };
// Where an upload stands when the window closes.
enum class UploadStage { Connecting, MidBody };

// Lines of one logging category, while alive.
class CategoryLog {
public:
    explicit CategoryLog(const char* category) : m_category(category)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CategoryLog::handle);
    }
    ~CategoryLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        CategoryLog* self = s_current;
        if (self && context.category && qstrcmp(context.category, self->m_category) == 0) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines << message;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }
    static inline CategoryLog* s_current = nullptr;
    const char* m_category;
    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// Hears the receiver's starts, as the dashboard does.
class PairedHost final {
public:
    void watch(TouchReceiver& receiver)
    {
        QObject::connect(&receiver, &TouchReceiver::started, [this] { ++started; });
    }
    int started = 0;
};

// Posted to from the receiver's own thread.
class RecordingSink final : public MouseEventSink {
public:
    qsizetype eventCount() const
    {
        const std::lock_guard lock(m_mutex);
        return m_events.size();
    }
    void post(const MouseEvent& event) override
    {
        const std::lock_guard lock(m_mutex);
        m_events << event;
    }

private:
    mutable std::mutex m_mutex;
    QList<MouseEvent> m_events;
};

HostileHttpDevice::Plan planFor(Fault fault, const QByteArray& body)
{
    using B = HostileHttpDevice::Behaviour;
    HostileHttpDevice::Plan plan;
    plan.body = body;
    switch (fault) {
    case Fault::Refuses:
        break;
    case Fault::Hangs:
        plan.behaviour = B::ReadAndHang;
        break;
    case Fault::Trickles:
        // One byte a second for the first five, then the rest: a slow device, not a dead one.
        plan.behaviour = B::Trickle;
        plan.trickleIntervalMs = 1000;
        plan.trickleBytes = 5;
        break;
    case Fault::ClosesMidReply:
        plan.behaviour = B::CloseMidReply;
        break;
    }
    return plan;
}

// --- The window closed during an upload, in a process of its own --------------------------

// The app's own window and dashboard, paired to 127.0.0.2 (or argv[3]), with a file dropped on
// it; once the upload shows (and, with a fourth argument, once a line comes on standard input),
// the window is closed as the user closes it. Exits as the app exits.
int closeWindowDuringUploadChild(int argc, char* argv[])
{
    QApplication app(argc, argv);
    RecordingAlertPresenter alerts; // an alert would wait for a click no one gives
    alerts.answer = true;           // "Quit anyway?": yes
    AlertPresenter::install(&alerts);
    MainWindow window;
    auto* dashboard = makeDashboard(defaultAppServices());
    window.setContent(dashboard);
    window.show();
    const QString device = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("127.0.0.2");
    dashboard->pairWith(device, QStringLiteral("7F000002"), QStringLiteral("Room"));
    emit dashboard->fileUploadView()->fileDropped(
        QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])));
    const bool onInput = argc > 4;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(false);
    const auto close = [&] {
        std::printf("closing\n");
        std::fflush(stdout);
        window.close();
    };
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        input.setEnabled(false);
        close();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (dashboard->fileUploadView()->progressView()->rowCount() == 0)
            return;
        poll.stop();
        if (!onInput)
            return close();
        std::printf("uploading\n");
        std::fflush(stdout);
        input.setEnabled(true);
    });
    poll.start(10);
    const int result = app.exec();
    std::printf("asked %d\n", int(alerts.questions.size()));
    std::printf("exited %d\n", result);
    std::fflush(stdout);
    AlertPresenter::install(nullptr);
    return result;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void fault_data();
    void fault();

private:
    void touchPortTakenAtSwitchOn();
    void avahiStoppedAndRestartedWithTheListOpen();
    void pingTo(Fault fault);
    void enableTo(Fault fault);
    void uploadTo(Fault fault);
    void interfaceDownDuringUpload();
    void fileDeletedBetweenDropAndRead();
    void fileDeletedWhileBeingSent();
    void fileShortenedWhileBeingSent();
    void windowClosedDuringUpload();
    void panelVanishesWhileTouchbackRuns(Vanish how);
    void windowClosedWhileUploading(UploadStage stage);
    // Runs the app's window in a child process, drops `path` for `device` and closes the window
    // once the upload shows; the time from the close until the process is gone, or -1.
    // With `closeWhen`, the window closes once it holds, not as soon as the upload shows.
    qint64 closeWindowDuringUploadIn(const QString& path, const QString& device,
                                     const std::function<bool()>& closeWhen = {});

    // Drops `path` on the intake for `device`; true once its row has come and gone.
    bool uploadAndWait(const QString& path, const QString& device, int timeoutMs);
    int uploadRows() const { return m_host->fileUploadView()->progressView()->rowCount(); }
    void endHostileExchanges();

    QTemporaryDir m_dir;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<TestUploadWindow> m_host;
    std::unique_ptr<FileIntakeController> m_intake;
    std::unique_ptr<HostileHttpDevice> m_control; // 127.0.0.3:5000
    std::unique_ptr<HostileHttpDevice> m_upload;  // 127.0.0.3:5505
    EventLoopLatencyMeter m_meter;
    int m_tried = 0;
    int m_passed = 0;
};

void TestFaults::initTestCase()
{
    if (netnsTool().isEmpty())
        QSKIP("needs tests/harness/netns-avahi run (the AVAHI test option)");
    setPrintLineSink([](const QString&) {});
    AlertPresenter::install(&m_alerts);
    m_host = std::make_unique<TestUploadWindow>();
    m_intake = m_host->makeIntake(kFast, &testHttpClient());
    m_control = std::make_unique<HostileHttpDevice>();
    QVERIFY(m_control->listen(QHostAddress(kHostile), 5000));
    m_upload = std::make_unique<HostileHttpDevice>();
    QVERIFY(m_upload->listen(QHostAddress(kHostile), 5505));
}

void TestFaults::cleanupTestCase()
{
    m_intake.reset();
    m_host.reset();
    AlertPresenter::install(nullptr);
    setPrintLineSink(nullptr);
    qInfo().noquote()
        << QStringLiteral("faults: cases tried %1 / passed %2").arg(m_tried).arg(m_passed);
}

void TestFaults::init()
{
    m_alerts.alerts.clear();
    m_meter.reset();
    m_meter.start();
}

void TestFaults::cleanup()
{
    m_meter.stop();
    endHostileExchanges();
    ++m_tried;
    if (!QTest::currentTestFailed())
        ++m_passed;
    qInfo().noquote()
        << QStringLiteral("%1: main thread %2").arg(QTest::currentDataTag(), m_meter.summary());
}

void TestFaults::endHostileExchanges()
{
    for (HostileHttpDevice* device : {m_control.get(), m_upload.get()}) {
        device->setPlan(HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::CloseAtOnce));
        device->closeAll();
    }
    spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 10000);
    spinUntil([this] { return uploadRows() == 0; }, 10000);
}

bool TestFaults::uploadAndWait(const QString& path, const QString& device, int timeoutMs)
{
    m_host->setDeviceIP(device);
    int shown = 0;
    const auto watch = connect(m_host->fileUploadView()->progressView(),
                               &UploadProgressView::rowsChanged, this, [&] {
                                   if (uploadRows() > 0)
                                       ++shown;
                               });
    auto unwatch = qScopeGuard([&] { disconnect(watch); });
    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    return spinUntil([&] { return shown > 0 && uploadRows() == 0; }, timeoutMs);
}

// --- The rows ----------------------------------------------------------------------------------

void TestFaults::touchPortTakenAtSwitchOn()
{
    // Another program holds the port.
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, UdpTouchReceiver::touchPort));
    CategoryLog log("pellora.touchback");
    PairedHost host;
    auto sink = std::make_shared<RecordingSink>();
    UdpTouchReceiver receiver(
        [sink] {
            return std::make_unique<MouseSimulate>(sink, [] {
                return std::optional<QSizeF>({1440, 900});
            });
        },
        std::make_shared<SystemTouchRoutes>());
    host.watch(receiver);
    receiver.setTouchWindow(QStringLiteral("127.0.0.2"));
    receiver.start();
    // As the protocol has it: the one log line, no receiving, nothing else.
    QCOMPARE(host.started, 0);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith("Error binding to port: "),
             qPrintable(log.lines().first()));
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    device.writeDatagram("DOWN,100,100,0", QHostAddress::LocalHost, UdpTouchReceiver::touchPort);
    QVERIFY(squatter.waitForReadyRead(2000));
    QTest::qWait(100);
    QCOMPARE(sink->eventCount(), 0);

    // Once the port is free, the next switch-on works.
    squatter.close();
    receiver.start();
    QCOMPARE(host.started, 1);
    QCOMPARE(log.lines().last(), QStringLiteral("Socket Ready"));
    device.writeDatagram("DOWN,100,100,0", QHostAddress::LocalHost, UdpTouchReceiver::touchPort);
    QTRY_COMPARE(sink->eventCount(), 1);
}

void TestFaults::avahiStoppedAndRestartedWithTheListOpen()
{
    DeviceListPanel list(std::make_unique<AvahiDiscovery>());
    list.resize(400, 600);
    list.show();
    const auto handle = harness({"publish", "Quillet|Fault Room|0A000201"});
    QVERIFY(handle);
    QTRY_VERIFY_WITH_TIMEOUT(list.pelloraDeviceHex().contains("0A000201"), 20000);

    QVERIFY(harness({"stop-avahi", "app"}));
    // The clear message: the list says why it cannot know the devices now.
    QTRY_COMPARE_WITH_TIMEOUT(list.headerSubLabel()->text(),
                              DeviceListPanel::unavailableSubHeaderText(), 10000);
    QTest::qWait(500);
    QVERIFY(harness({"start-avahi", "app"}));
    QTRY_COMPARE_WITH_TIMEOUT(list.headerSubLabel()->text(),
                              DeviceListPanel::availableSubHeaderText(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(list.pelloraDeviceHex().contains("0A000201"), 20000);
    QVERIFY(harness({"unpublish", *handle}));
}

// The ping: a refused, hung or cut-off exchange is a failed ping, reported once (a hung one
// after the ping's own limit of silence); a slow answer is an answer, reported when it is in.
void TestFaults::pingTo(Fault fault)
{
    m_control->setPlan(planFor(fault, "CAST_OFF"));
    const QString device = fault == Fault::Refuses ? kNobody : kHostile;
    QElapsedTimer clock;
    clock.start();
    const auto outcome = ping(device);
    const int within = fault == Fault::Trickles ? 20000
                       : fault == Fault::Hangs  ? kPingSilenceLimitMs + 2000
                                                : 1000;
    QVERIFY(spinUntil([&] { return outcome->count() > 0; }, within));
    const qint64 reportedAfter = clock.elapsed();
    {
        QMutexLocker lock(&outcome->mutex);
        QCOMPARE(outcome->ok, fault == Fault::Trickles);
        QCOMPARE(outcome->message,
                 fault == Fault::Trickles ? QStringLiteral("CAST_OFF") : QString());
    }
    if (fault == Fault::Hangs)
        QVERIFY2(reportedAfter >= kPingSilenceLimitMs - 50,
                 qPrintable(QString::number(reportedAfter)));
    QVERIFY(spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 5000));
    endHostileExchanges();
    QCOMPARE(outcome->count(), 1);
}

// The touchback request's outcome is only a diagnostic line: whatever the device does, nothing
// reaches the user and nothing is left behind.
void TestFaults::enableTo(Fault fault)
{
    m_control->setPlan(planFor(fault, "OK"));
    const int before = m_control->requestsStarted();
    HttpTouchbackRequester(loopbackEnvironment())
        .requestTouchback(true, true, fault == Fault::Refuses ? kNobody : kHostile);
    if (fault != Fault::Refuses)
        QVERIFY(spinUntil([&] { return m_control->requestsStarted() > before; }, 5000));
    if (fault == Fault::Trickles)
        QVERIFY(spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 20000));
    else
        QTest::qWait(1000);
    endHostileExchanges();
    QCOMPARE(testHttpClient().outstandingRequests(), 0);
    QVERIFY(m_alerts.alerts.empty());
}

// The upload as the protocol has it: a refused, hung or cut-off exchange ends its row with one
// "Failure" that says the file did not reach the display, or that the display did not confirm
// it; a slow answer of 200 shows nothing; the file reaches the device whenever the device reads
// it.
void TestFaults::uploadTo(Fault fault)
{
    m_upload->setPlan(planFor(fault, "ok"));
    const QString path = writePatternedFile(QDir(m_dir.path()), "fault.png", 300 * 1024);
    const qint64 bytesBefore = m_upload->requestBodyBytes();
    if (fault == Fault::Hangs) {
        m_host->setDeviceIP(kHostile);
        m_intake->uploadFileURL(QUrl::fromLocalFile(path));
        QVERIFY(spinUntil([&] { return m_upload->requestsCompleted() > 0; }, 5000));
        QTest::qWait(2000);
        QCOMPARE(uploadRows(), 1); // waiting for the answer, as it may for 60 s
        endHostileExchanges();
    } else {
        QVERIFY(uploadAndWait(path, fault == Fault::Refuses ? kNobody : kHostile, 20000));
    }
    QCOMPARE(uploadRows(), 0);
    if (fault == Fault::Trickles) {
        QVERIFY(m_alerts.alerts.empty());
    } else {
        QVERIFY(spinUntil([&] { return !m_alerts.alerts.empty(); }, 5000));
        QCOMPARE(m_alerts.alerts.size(), size_t(1));
        QCOMPARE(m_alerts.alerts[0].message, QStringLiteral("Failure"));
        const QString said = m_alerts.alerts[0].informativeText;
        QVERIFY2(said.contains(u"did not reach the display") || said.contains(u"did not confirm"),
                 qPrintable(said));
    }
    if (fault != Fault::Refuses)
        QVERIFY(m_upload->requestBodyBytes() - bytesBefore > 300 * 1024);
}

void TestFaults::interfaceDownDuringUpload()
{
    // The device across the link, taking the body at 16 MiB/s, so a 64 MiB upload lasts a while.
    QProcess device;
    device.start(netnsTool(), {"exec", "device", QStringLiteral(PELLORA_HOSTILE_DEVICE_TOOL),
                               "10.77.0.2", "5505", "--read-rate", QString::number(16 << 20)});
    auto stopDevice = qScopeGuard([&] {
        device.closeWriteChannel();
        if (!spinUntil([&] { return device.state() == QProcess::NotRunning; }, 5000))
            device.kill();
    });
    QVERIFY(
        spinUntil([&] { return device.readAllStandardOutput().startsWith("listening"); }, 10000));

    const QString path = m_dir.filePath("link.mp4");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(64 << 20));
    }
    const qint64 bodyLength =
        UploadDataToHost::makeMultipartBody({}, "my-file", "link.mp4",
                                            QString(45, QLatin1Char('B')), "video/mp4")
            .size() +
        (64 << 20);
    m_host->setDeviceIP(QStringLiteral("10.77.0.2"));
    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    QVERIFY(spinUntil([&] { return uploadRows() == 1; }, 5000));
    QTest::qWait(800);

    QVERIFY(runCommand("ip", {"link", "set", "pv-app", "down"}));
    auto linkUp = qScopeGuard([] { runCommand("ip", {"link", "set", "pv-app", "up"}); });
    QTest::qWait(1000);
    UploadProgressView* rows = m_host->fileUploadView()->progressView();
    // The one row's bar (rows of finished uploads are gone).
    const auto sentSoFar = [&] {
        return rows->findChild<QProgressBar*>();
    };
    QVERIFY(sentSoFar());
    const int stalledAt = sentSoFar()->value();
    QTest::qWait(1000);
    // While the link is down: the upload waits where it stopped (its row stays), nothing shows.
    QCOMPARE(uploadRows(), 1);
    QCOMPARE(sentSoFar()->value(), stalledAt);
    QVERIFY(stalledAt < sentSoFar()->maximum());
    QVERIFY(m_alerts.alerts.empty());
    QVERIFY(runCommand("ip", {"link", "set", "pv-app", "up"}));
    linkUp.dismiss();

    // Back up: the upload goes on where it stopped and every byte arrives.
    QByteArray seen;
    QVERIFY(spinUntil(
        [&] {
            seen += device.readAllStandardOutput();
            return seen.contains("completed 1 body");
        },
        30000));
    QVERIFY2(seen.contains("completed 1 body " + QByteArray::number(bodyLength)), seen.constData());
    QVERIFY(spinUntil([&] { return uploadRows() == 0; }, 10000));
    QVERIFY(m_alerts.alerts.empty());
}

void TestFaults::fileDeletedBetweenDropAndRead()
{
    // The file is opened at the drop: deleting its name in the half second before it is read
    // loses nothing, and what goes is the file that was dropped, whole.
    HostileHttpDevice::Plan answer;
    answer.body = "ok";
    m_upload->setPlan(answer);
    const qint64 before = m_upload->requestBodyBytes();
    const int completed = m_upload->requestsCompleted();
    const QString path = writePatternedFile(QDir(m_dir.path()), "gone.pdf", 1000);
    m_host->setDeviceIP(kHostile);
    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    QVERIFY(QFile::remove(path)); // within the half second before the file is read
    QVERIFY(spinUntil(
        [&] { return m_upload->requestsCompleted() > completed && uploadRows() == 0; }, 5000));
    // 181 bytes of multipart framing, the name, the type text and the contents.
    QCOMPARE(m_upload->requestBodyBytes() - before, qint64(181 + 8 + 12 + 1000));
    QVERIFY(m_alerts.alerts.empty());
}

void TestFaults::fileDeletedWhileBeingSent()
{
    // Once open, the file is ours until it is sent: deleting its name loses nothing.
    HostileHttpDevice::Plan slow;
    slow.body = "ok";
    slow.readBytesPerSecond = 8 << 20;
    m_upload->setPlan(slow);
    const QString path = writePatternedFile(QDir(m_dir.path()), "deleted.mov", 16 << 20);
    m_meter.reset(); // the watchdog watches the app, not the writing of the file
    const qint64 before = m_upload->requestBodyBytes();
    m_host->setDeviceIP(kHostile);
    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    QVERIFY(spinUntil([&] { return m_upload->requestBodyBytes() > before; }, 5000));
    QVERIFY(QFile::remove(path));
    QVERIFY(
        spinUntil([&] { return m_upload->requestsCompleted() > 0 && uploadRows() == 0; }, 20000));
    QVERIFY(m_upload->requestBodyBytes() - before > (16 << 20));
    QVERIFY(m_alerts.alerts.empty());
}

void TestFaults::fileShortenedWhileBeingSent()
{
    // Cut short under the upload: the device cannot get the bytes promised, and the user is
    // told why rather than left with a silent failure.
    HostileHttpDevice::Plan slow;
    slow.body = "ok";
    slow.readBytesPerSecond = 8 << 20;
    m_upload->setPlan(slow);
    const QString path = writePatternedFile(QDir(m_dir.path()), "short.mov", 16 << 20);
    m_meter.reset(); // the watchdog watches the app, not the writing of the file
    const qint64 before = m_upload->requestBodyBytes();
    m_host->setDeviceIP(kHostile);
    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    QVERIFY(spinUntil([&] { return m_upload->requestBodyBytes() > before; }, 5000));
    QVERIFY(QFile::resize(path, 1024));
    QVERIFY(spinUntil([&] { return !m_alerts.alerts.empty(); }, 20000));
    QCOMPARE(m_alerts.alerts[0].message, QStringLiteral("Failure"));
    QVERIFY2(
        m_alerts.alerts[0].informativeText.contains("could not be read while it was being sent"),
        qPrintable(m_alerts.alerts[0].informativeText));
    QVERIFY(spinUntil([&] { return uploadRows() == 0; }, 10000));
}

// The child that plays the app. ThreadSanitizer waits a second at exit while other threads still
// live (the log writers do, to the end): its time, not the app's, so the child skips that wait.
static void startChild(QProcess& app, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("TSAN_OPTIONS")))
        env.insert(QStringLiteral("TSAN_OPTIONS"), env.value(QStringLiteral("TSAN_OPTIONS")) +
                                                       QStringLiteral(":atexit_sleep_ms=0"));
    app.setProcessEnvironment(env);
    app.start(QCoreApplication::applicationFilePath(), args);
}

void TestFaults::windowClosedDuringUpload()
{
    // The device stops reading, so the upload is stuck in a send when the window closes.
    HostileHttpDevice device;
    QVERIFY(device.listen(QHostAddress(QStringLiteral("127.0.0.2")), 5505));
    device.setPlan(HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::Hang));
    const QString path = m_dir.filePath("closing.mp4");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(256 << 20));
    }
    QProcess app;
    startChild(app, {QLatin1String(kChildMode), path});
    QByteArray out;
    QVERIFY(spinUntil(
        [&] {
            out += app.readAllStandardOutput();
            return out.contains("closing") || app.state() == QProcess::NotRunning;
        },
        20000));
    QVERIFY2(out.contains("closing"), app.readAllStandardError().constData());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(spinUntil([&] { return app.state() == QProcess::NotRunning; }, 10000));
    const qint64 quitMs = clock.elapsed();
    out += app.readAllStandardOutput();
    const QByteArray errors = app.readAllStandardError();
    qInfo().noquote()
        << QStringLiteral("window closed during upload: the app quit in %1 ms").arg(quitMs);
    // It quits at once, cleanly, and the device is left with a closed connection.
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY2(out.contains("exited 0"), out.constData());
    QVERIFY2(out.contains("asked 1"), out.constData()); // the user confirmed the quit

    QVERIFY2(!errors.contains("runtime error") && !errors.contains("ERROR: "), errors.constData());
    QVERIFY2(quitMs < 2000, qPrintable(QString::number(quitMs)));
    // A close that the app's side queued behind bytes the device never took reaches the device
    // only once it reads again; then nothing of the app holds the connection open.
    device.readAgain();
    QVERIFY(spinUntil([&] { return device.openConnections() == 0; }, 5000));
}

// A paired panel that goes away while touchback runs is noticed: its pings fail in transport
// (at once when the port refuses, after the ping's silence limit when the link is silent), and
// the second failure puts the dashboard back to its paired panels, then says "Network error".
// The fault comes right after a ping was answered, the worst moment: two ticks must pass.
void TestFaults::panelVanishesWhileTouchbackRuns(Vanish how)
{
    QProcess device;
    device.start(netnsTool(), {"exec", "device", QStringLiteral(PELLORA_HOSTILE_DEVICE_TOOL),
                               "10.77.0.2", "5000"});
    auto stopDevice = qScopeGuard([&] {
        device.closeWriteChannel();
        if (!spinUntil([&] { return device.state() == QProcess::NotRunning; }, 5000))
            device.kill();
    });
    QVERIFY(
        spinUntil([&] { return device.readAllStandardOutput().startsWith("listening"); }, 10000));

    QMutex linesMutex;
    QStringList lines;
    setPrintLineSink([&](const QString& line) {
        QMutexLocker lock(&linesMutex);
        lines << line;
    });
    auto quiet = qScopeGuard([] { setPrintLineSink([](const QString&) {}); });
    const auto pingsAnswered = [&] {
        QMutexLocker lock(&linesMutex);
        return int(lines.filter(QStringLiteral("Ping succeeded..")).size());
    };

    AppServices services = defaultAppServices();
    HttpClient* const http = services.httpClient;
    std::unique_ptr<Dashboard> dashboard(makeDashboard(services));
    QVERIFY(dashboard);
    auto* touchSwitch = dashboard->findChild<ToggleSwitch*>(QStringLiteral("hdmiTouchSwitch"));
    QVERIFY(touchSwitch);
    dashboard->pairWith(QStringLiteral("10.77.0.2"), QStringLiteral("0A4D0002"),
                        QStringLiteral("Vanishing Panel"));
    touchSwitch->click();
    QVERIFY(touchSwitch->isChecked());
    m_alerts.alerts.clear();
    QVERIFY(spinUntil([&] { return pingsAnswered() == 1; }, 6000));

    QElapsedTimer clock;
    clock.start();
    auto linkUp = qScopeGuard([] {
        harness({"exec", "device", "ip", "link", "set", "pv-dev", "up"});
    });
    if (how == Vanish::LinkSilent) {
        // The far end's link goes down: what is sent towards it is lost, and nothing answers.
        QVERIFY(harness({"exec", "device", "ip", "link", "set", "pv-dev", "down"}));
    } else {
        linkUp.dismiss();
        // The device's process ends; its port now refuses.
        device.closeWriteChannel();
        QVERIFY(spinUntil([&] { return device.state() == QProcess::NotRunning; }, 5000));
    }
    QVERIFY(spinUntil([&] { return !m_alerts.alerts.empty(); }, 20000));
    const qint64 noticedMs = clock.elapsed();
    qInfo().noquote()
        << QStringLiteral("panel %1: paired panels back and \u201cNetwork error\u201d after %2 ms")
               .arg(how == Vanish::LinkSilent ? "link silent" : "port refuses")
               .arg(noticedMs);
    QCOMPARE(m_alerts.alerts.size(), size_t(1));
    QCOMPARE(m_alerts.alerts[0].message, QStringLiteral("Network error"));
    QCOMPARE(m_alerts.alerts[0].informativeText,
             QStringLiteral("Touchback is disabled. Please check your network connection and then "
                            "retry."));
    // The clean-up came first: touch is off and the paired panels are back.
    QVERIFY(!touchSwitch->isChecked());
    QVERIFY(!dashboard->isCastingInProgress());
    QVERIFY(dashboard->selectedDeviceIPAddress().has_value());
    // Two ticks of 4 s must pass after an answered ping, and the silent link's second ping its
    // 3 s of silence on top (11 s). The heartbeat's timer is a coarse one, which may fire up to
    // 5% late: 8.4 s at most when the port refuses.
    const qint64 limitMs = how == Vanish::LinkSilent ? 12000 : 8400;
    QVERIFY2(noticedMs <= limitMs, qPrintable(QString::number(noticedMs)));
    m_alerts.alerts.clear();
    dashboard.reset();
    spinUntil([http] { return http->outstandingRequests() == 0; }, 10000);
}

qint64 TestFaults::closeWindowDuringUploadIn(const QString& path, const QString& device,
                                             const std::function<bool()>& closeWhen)
{
    QProcess app;
    QStringList args{QLatin1String(kChildMode), path, device};
    if (closeWhen)
        args << QStringLiteral("--close-on-input");
    startChild(app, args);
    QByteArray out;
    if (closeWhen) {
        if (!spinUntil(
                [&] {
                    out += app.readAllStandardOutput();
                    return (out.contains("uploading") && closeWhen()) ||
                           app.state() == QProcess::NotRunning;
                },
                20000))
            return -1;
        app.write("close\n");
    }
    if (!spinUntil(
            [&] {
                out += app.readAllStandardOutput();
                return out.contains("closing") || app.state() == QProcess::NotRunning;
            },
            20000) ||
        !out.contains("closing")) {
        qWarning() << app.readAllStandardError();
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    if (!spinUntil([&] { return app.state() == QProcess::NotRunning; }, 10000)) {
        app.kill();
        return -1;
    }
    const qint64 quitMs = clock.elapsed();
    out += app.readAllStandardOutput();
    const QByteArray errors = app.readAllStandardError();
    if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0 ||
        !out.contains("exited 0") || errors.contains("runtime error") ||
        errors.contains("ERROR: ")) {
        qWarning() << out << errors;
        return -1;
    }
    return quitMs;
}

// Quit never waits for a device: the window closed while the upload is still connecting (its
// SYN goes unanswered) or halfway through the body, and the process is gone within a second.
// The device is left with a broken-off upload, never one that looks complete.
void TestFaults::windowClosedWhileUploading(UploadStage stage)
{
    const QString path = m_dir.filePath("quitting.mp4");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(64 << 20));
    }
    std::unique_ptr<HostileHttpDevice> device;
    QString address = QStringLiteral("127.0.0.2");
    bool routed = false;
    auto unroute = qScopeGuard([&] {
        if (routed)
            runCommand("ip", {"route", "del", "10.99.0.0/24"});
    });
    if (stage == UploadStage::Connecting) {
        // Towards the device side, which forwards nothing: the SYN is lost and never answered.
        address = QStringLiteral("10.99.0.9");
        QVERIFY(runCommand("ip", {"route", "add", "10.99.0.0/24", "via", "10.77.0.2"}));
        routed = true;
    } else {
        device = std::make_unique<HostileHttpDevice>();
        QVERIFY(device->listen(QHostAddress(address), 5505));
        HostileHttpDevice::Plan slow;
        slow.body = "ok";
        slow.readBytesPerSecond = 16 << 20; // 64 MiB take four seconds
        device->setPlan(slow);
    }
    const qint64 quitMs = stage == UploadStage::Connecting
                              ? closeWindowDuringUploadIn(path, address)
                              : closeWindowDuringUploadIn(path, address, [&] {
                                    return device->requestBodyBytes() > (4 << 20);
                                });
    qInfo().noquote() << QStringLiteral("window closed, upload %1: the process was gone in %2 ms")
                             .arg(stage == UploadStage::Connecting ? "connecting" : "mid-body")
                             .arg(quitMs);
    QVERIFY(quitMs >= 0);
    QVERIFY2(quitMs <= 1000, qPrintable(QString::number(quitMs)));
    if (device) {
        QVERIFY(spinUntil([&] { return device->openConnections() == 0; }, 5000));
        QCOMPARE(device->requestsStarted(), 1);
        QCOMPARE(device->requestsCompleted(), 0); // broken off: the body never came in full
        QVERIFY(device->requestBodyBytes() < (64 << 20));
    }
}

// --- The table ------------------------------------------------------------------------------

void TestFaults::fault_data()
{
    QTest::addColumn<Row>("row");
    auto add = [](const char* tag, Row row) {
        QTest::newRow(tag) << row;
    };
    add("port 41863 taken at switch-on", [this] { touchPortTakenAtSwitchOn(); });
    add("avahi-daemon stopped and restarted, list open",
        [this] { avahiStoppedAndRestartedWithTheListOpen(); });
    const std::pair<const char*, Fault> faults[] = {{"refuses", Fault::Refuses},
                                                    {"hangs", Fault::Hangs},
                                                    {"trickles 1 byte/s", Fault::Trickles},
                                                    {"closes mid-reply", Fault::ClosesMidReply}};
    for (const auto& [name, f] : faults) {
        const Fault fault = f;
        QTest::newRow(qPrintable(QStringLiteral("ping: device %1").arg(QLatin1String(name))))
            << Row([this, fault] { pingTo(fault); });
        QTest::newRow(qPrintable(QStringLiteral("enable: device %1").arg(QLatin1String(name))))
            << Row([this, fault] { enableTo(fault); });
        QTest::newRow(qPrintable(QStringLiteral("upload: device %1").arg(QLatin1String(name))))
            << Row([this, fault] { uploadTo(fault); });
    }
    add("network interface down during an upload", [this] { interfaceDownDuringUpload(); });
    add("file deleted between drop and read: sent whole",
        [this] { fileDeletedBetweenDropAndRead(); });
    add("file deleted while being sent", [this] { fileDeletedWhileBeingSent(); });
    add("file shortened while being sent", [this] { fileShortenedWhileBeingSent(); });
    add("window closed during an upload", [this] { windowClosedDuringUpload(); });
    add("window closed while an upload is connecting",
        [this] { windowClosedWhileUploading(UploadStage::Connecting); });
    add("window closed halfway through an upload's body",
        [this] { windowClosedWhileUploading(UploadStage::MidBody); });
    add("paired panel's link goes silent while touch is on",
        [this] { panelVanishesWhileTouchbackRuns(Vanish::LinkSilent); });
    add("paired panel's process ends while touch is on",
        [this] { panelVanishesWhileTouchbackRuns(Vanish::PortRefuses); });
}

void TestFaults::fault()
{
    QFETCH(Row, row);
    row();
    if (QTest::currentTestFailed())
        return;
    m_meter.stop();
    QVERIFY2(m_meter.withinWatchdog(kWatchdogMs), qPrintable(m_meter.summary()));
}

int main(int argc, char* argv[])
{
    if (argc > 2 && qstrcmp(argv[1], kChildMode) == 0)
        return closeWindowDuringUploadChild(argc, argv);
    QApplication app(argc, argv);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
