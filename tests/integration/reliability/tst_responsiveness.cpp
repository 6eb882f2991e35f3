#include "Doubles.h"
#include "EventLoopLatencyMeter.h"
#include "HostileHttpDevice.h"
#include "ReliabilitySupport.h"
#include "UploadTestSupport.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "base/Diagnostics.h"
#include "control/HttpClient.h"
#include "control/HttpTouchbackRequester.h"
#include "control/PingServer.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/ToggleSwitch.h"
#include "upload/FileIntakeController.h"
#include "upload/UploadProgressView.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace reliability;

// The main thread's responsiveness while the network work is heavy or stuck: the event-loop
// latency (the lateness of a 10 ms timer) must stay below 50 ms at the 99th percentile, and no
// single stall may pass 100 ms. The work runs through the real parts: the intake and the
// HTTP client for a 1 GiB file, the ping client for 15 pings that hang (as many as a 4 s
// heartbeat would leave outstanding under a 60 s limit; each fails after the ping's 3 s of
// silence now). Private network namespace.
class TestResponsiveness : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void whileAOneGibibyteUploadRuns();
    void whileFifteenPingsHang();
    void whileBothHappenAtOnce();

private:
    void startUpload();
    bool uploadDone(const HostileHttpDevice& device, int before) const;
    void startHangingPings(int count);
    int pingsFailed() const { return m_pingsFailed->load(); }
    void report(const char* what, const EventLoopLatencyMeter& meter, const QString& extra = {});

    QTemporaryDir m_dir;
    QString m_bigFile;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<TestUploadWindow> m_host;
    std::unique_ptr<FileIntakeController> m_intake;
    std::shared_ptr<std::atomic<int>> m_pingsFailed = std::make_shared<std::atomic<int>>(0);
};

namespace {
constexpr qint64 kGiB = qint64(1) << 30;
constexpr double kP99LimitMs = 50.0;
constexpr double kWatchdogMs = 100.0;
const QString kDevice = QStringLiteral("127.0.0.2");
} // namespace

void TestResponsiveness::initTestCase()
{
    setPrintLineSink([](const QString&) {});
    AlertPresenter::install(&m_alerts);
    // Sparse: a gibibyte to send without a gibibyte of disk.
    m_bigFile = m_dir.filePath(QStringLiteral("big.mp4"));
    QFile file(m_bigFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(kGiB));
    file.close();

    m_host = std::make_unique<TestUploadWindow>();
    m_host->setDeviceIP(kDevice);
    m_intake = m_host->makeIntake(
        FileIntakeTiming{std::chrono::milliseconds(10), std::chrono::milliseconds(10)},
        &testHttpClient());
    m_host->window()->show();
}

void TestResponsiveness::cleanupTestCase()
{
    m_intake.reset();
    m_host.reset();
    AlertPresenter::install(nullptr);
    setPrintLineSink(nullptr);
}

void TestResponsiveness::startUpload()
{
    m_intake->uploadFileURL(QUrl::fromLocalFile(m_bigFile));
}

bool TestResponsiveness::uploadDone(const HostileHttpDevice& device, int before) const
{
    return device.requestsCompleted() > before &&
           m_host->fileUploadView()->progressView()->rowCount() == 0;
}

void TestResponsiveness::startHangingPings(int count)
{
    const ControlEnvironment environment = loopbackEnvironment();
    m_pingsFailed->store(0);
    for (int i = 0; i < count; ++i)
        PingServer(environment)
            .pingServerHeartbeatWithSelectedDeviceIP(
                kDevice, this, [failed = m_pingsFailed](bool ok, const QString&) {
                    if (!ok)
                        ++*failed;
                });
}

void TestResponsiveness::report(const char* what, const EventLoopLatencyMeter& meter,
                                const QString& extra)
{
    qInfo().noquote() << QStringLiteral("responsiveness %1: %2%3")
                             .arg(QLatin1String(what), meter.summary(), extra);
}

void TestResponsiveness::whileAOneGibibyteUploadRuns()
{
    HostileHttpDevice device; // reads and drops the body, then answers 200
    QVERIFY(device.listen(QHostAddress(kDevice), 5505));
    EventLoopLatencyMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    startUpload();
    QVERIFY(spinUntil([&] { return uploadDone(device, 0); }, 120000));
    meter.stop();
    const double seconds = clock.elapsed() / 1000.0;
    report(
        "1 GiB upload", meter,
        QStringLiteral(", %1 s, %2 MiB/s").arg(seconds, 0, 'f', 1).arg(1024 / seconds, 0, 'f', 0));

    QVERIFY(device.requestBodyBytes() > kGiB); // the file and the multipart framing
    QVERIFY(m_alerts.alerts.empty());
    QVERIFY2(meter.p99() < kP99LimitMs, qPrintable(meter.summary()));
    QVERIFY2(meter.withinWatchdog(kWatchdogMs), qPrintable(meter.summary()));
}

void TestResponsiveness::whileFifteenPingsHang()
{
    HostileHttpDevice device;
    QVERIFY(device.listen(QHostAddress(kDevice), 5000));
    device.setPlan(HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::ReadAndHang));
    EventLoopLatencyMeter meter;
    meter.start();
    // The dashboard, paired, with touch switched on through its switch: the enable goes out
    // (and hangs, as everything at this device does).
    AppDoubles doubles;
    auto restoreAlerts = qScopeGuard([this] { AlertPresenter::install(&m_alerts); });
    AppServices services = doubles.services();
    services.makeTouchbackRequester = [] {
        return std::make_unique<HttpTouchbackRequester>(loopbackEnvironment());
    };
    std::unique_ptr<Dashboard> dashboard(makeDashboard(services));
    QVERIFY(dashboard);
    auto* touchSwitch = dashboard->findChild<ToggleSwitch*>(QStringLiteral("hdmiTouchSwitch"));
    QVERIFY(touchSwitch);
    dashboard->pairWith(kDevice, QStringLiteral("7F000002"), QStringLiteral("Hanging Panel"));
    touchSwitch->click();
    QVERIFY(touchSwitch->isChecked());
    QVERIFY(spinUntil([&] { return device.requestsCompleted() == 1; }, 2000));

    startHangingPings(15);
    // All fifteen reach the device at once: none waits for a connection behind another.
    QVERIFY(spinUntil([&] { return device.requestsCompleted() == 16; }, 2000));

    // Switching touch off is not held up by them: the disable reaches the device at once.
    QElapsedTimer clock;
    clock.start();
    touchSwitch->click();
    QVERIFY(!touchSwitch->isChecked());
    QVERIFY(spinUntil([&] { return device.requestsStarted() == 17; }, 5000));
    const qint64 disableMs = clock.elapsed();
    QVERIFY(device.lastRequestHead().startsWith(
        "GET /enableWifiTouchback?ip=127.0.0.1&enable=false&hidemenu=true&isHDMI=true "));
    QCOMPARE(testHttpClient().outstandingRequests(), 17);
    QTest::qWait(1000);
    meter.stop();
    report("15 pings hanging", meter,
           QStringLiteral(", click on the touch switch to disable at the device %1 ms")
               .arg(disableMs));
    QVERIFY2(disableMs <= 100, qPrintable(QString::number(disableMs)));
    QVERIFY2(meter.p99() < kP99LimitMs, qPrintable(meter.summary()));
    QVERIFY2(meter.withinWatchdog(kWatchdogMs), qPrintable(meter.summary()));

    // Each ends as a failed ping once the device has been silent for the ping's limit.
    QVERIFY(spinUntil([&] { return pingsFailed() == 15; }, kPingSilenceLimitMs + 2000));
    device.setPlan(HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::CloseAtOnce));
    device.closeAll();
    QVERIFY(spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 10000));
}

void TestResponsiveness::whileBothHappenAtOnce()
{
    HostileHttpDevice uploadServer;
    QVERIFY(uploadServer.listen(QHostAddress(kDevice), 5505));
    HostileHttpDevice controlServer;
    QVERIFY(controlServer.listen(QHostAddress(kDevice), 5000));
    controlServer.setPlan(HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::ReadAndHang));
    EventLoopLatencyMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    startHangingPings(15);
    startUpload();
    QVERIFY(spinUntil([&] { return uploadDone(uploadServer, 0); }, 120000));
    meter.stop();
    const double seconds = clock.elapsed() / 1000.0;
    report(
        "1 GiB upload with 15 pings hanging", meter,
        QStringLiteral(", %1 s, %2 MiB/s").arg(seconds, 0, 'f', 1).arg(1024 / seconds, 0, 'f', 0));
    // The pings fail on their own, whether the upload is still running or not.
    QVERIFY(spinUntil([&] { return pingsFailed() == 15; }, kPingSilenceLimitMs + 2000));
    QVERIFY(spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 2000));

    QVERIFY(uploadServer.requestBodyBytes() > kGiB);
    QCOMPARE(controlServer.requestsCompleted(), 15);
    QVERIFY2(meter.p99() < kP99LimitMs, qPrintable(meter.summary()));
    QVERIFY2(meter.withinWatchdog(kWatchdogMs), qPrintable(meter.summary()));
    controlServer.setPlan(HostileHttpDevice::Plan::of(HostileHttpDevice::Behaviour::CloseAtOnce));
    controlServer.closeAll();
    QVERIFY(spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 10000));
}

QTEST_MAIN(TestResponsiveness)
#include "tst_responsiveness.moc"
