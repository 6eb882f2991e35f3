#include "AlertPresenter.h"
#include "AvahiServiceBrowser.h"
#include "DeviceTableCellView.h"
#include "DevicesListViewController.h"
#include "DiscoveryTestSupport.h"
#include "EventLoopLatencyMeter.h"
#include "FileIntakeController.h"
#include "HostileHttpDevice.h"
#include "MultipartBody.h"
#include "RecordingHttpServer.h"
#include "ReliabilitySupport.h"
#include "UploadDataToHost.h"
#include "UploadProgressView.h"
#include "UploadTestSupport.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace reliability;

// Hostile inputs on real sockets, in one table: each row feeds the app something a hostile or
// broken network or disk can produce, and shows that the app keeps working (a well-formed input
// right after still works, the main thread never stalls past the watchdog's limit), shows
// nothing it should not, and loses nothing. The last line printed is the summary row.
//
// Runs on the app side of the namespaced network (tests/harness/netns-avahi): DNS-SD names come
// from a real avahi-daemon on the device side; the device's upload server listens on 127.0.0.2
// and a misbehaving one on 127.0.0.3, on this namespace's own loopback.

using Row = std::function<void()>;
Q_DECLARE_METATYPE(Row)

namespace {
constexpr double kWatchdogMs = 100.0;
const FileIntakeTiming kFast{std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
const QString kDevice = QStringLiteral("127.0.0.2");
const QString kHostileDevice = QStringLiteral("127.0.0.3");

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

    QTemporaryDir m_dir;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<DiscoveryLog> m_log;
    std::unique_ptr<DevicesListViewController> m_list;
    std::unique_ptr<TestFileIntakeHost> m_host;
    std::unique_ptr<FileIntakeController> m_intake;
    std::unique_ptr<RecordingHttpServer> m_device;
    std::unique_ptr<HostileHttpDevice> m_hostile;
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
    m_list->resize(400, 800);
    m_list->show();

    m_host = std::make_unique<TestFileIntakeHost>();
    m_host->deviceIP = kDevice;
    m_intake = std::make_unique<FileIntakeController>(*m_host, kFast);
    m_host->fileUploadView()->setDelegate(m_intake.get());
    m_host->window()->show();

    m_device = std::make_unique<RecordingHttpServer>();
    QVERIFY2(m_device->listen(QHostAddress(kDevice), 5505), qPrintable(m_device->errorString()));
    m_device->setReply(ScriptedReply::ok("ok"));
    m_hostile = std::make_unique<HostileHttpDevice>();
    QVERIFY(m_hostile->listen(QHostAddress(kHostileDevice), 5505));
}

void TestHostileInputs::cleanupTestCase()
{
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

// --- The table ------------------------------------------------------------------------------

void TestHostileInputs::hostileInput_data()
{
    QTest::addColumn<Row>("row");
    auto add = [](const char* tag, Row row) {
        QTest::newRow(tag) << row;
    };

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
